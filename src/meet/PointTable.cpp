/*
 * Computes swimming points from a base time and a swum time with four integer or floating
 * formulas, and inverts them to find the time needed for a given score. TRBFPointTable parses a
 * text file of sections, where each section is a gender plus an optional age list mapping
 * discipline keys to base times in hundredths. TQQXTable serves built-in International Point Score
 * blocks by year and pool. Tables are opened by bare file name, from the definitions directory
 * first and then from resource files. sharedPointTable caches opened tables under a mutex and
 * reopens a file when its path, size or modification time changes.
 */
#include "meet/PointTable.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <tuple>

namespace wavelo::meet {

namespace {

// 128-bit integers hold products such as 1000 × B³ without overflow for base times up to the
// maximum swim time in hundredths.
__extension__ typedef __int128 i128;

// floor(num / den) for den > 0.
i128 floorDiv(i128 num, i128 den) {
    // C++ division truncates toward zero, so a negative quotient with a remainder is lowered by
    // one. For example, -7 / 2 gives -3, which becomes -4.
    i128 q = num / den;
    if ((num % den != 0) && (num < 0))
        --q;
    return q;
}

int clampInt(i128 v) {
    // This keeps the result inside int; values beyond ±1e9 are clamped rather than wrapped.
    if (v > 1000000000)
        return 1000000000;
    if (v < -1000000000)
        return -1000000000;
    return static_cast<int>(v);
}

} // namespace

// ---- formulas ----

int dsvPoints(std::int64_t base, std::int64_t time) {
    // A negative base is treated by its absolute value. A zero base or a non-positive time gives 0
    // points.
    if (base == 0 || time <= 0)
        return 0;
    const i128 b = base < 0 ? -base : base;
    const i128 t = time;
    // r = min(B / T, 3): from 3 × T on the cube is 27000, beyond the cap anyway.
    if (b >= 3 * t)
        return 9999;
    // x = 1000 B³ / T³; its fraction decides whether the half-hundredth step applies.
    const i128 num = 1000 * b * b * b, den = t * t * t;
    // For base 100 and time 101, num / den is 970.59. The fraction is at least one half, so the
    // half-step is used: 8e9 / 201³ = 985.
    i128 points = num / den;
    if (2 * (num % den) >= den) {
        // 1000 × (B / (T - 0.5))³ = 1000 × (2B)³ / (2T - 1)³, again at most 3 × 3 × 3.
        const i128 b2 = 2 * b, t2 = 2 * t - 1;
        points = b2 >= 3 * t2 ? 27000 : (1000 * b2 * b2 * b2) / (t2 * t2 * t2);
    }
    // The cap is 9999, so the 27000 from the half-step branch also ends at 9999.
    return static_cast<int>(std::min<i128>(points, 9999));
}

int lifesavingPoints(std::int64_t base, std::int64_t time) {
    if (base == 0 || time <= 0)
        return 0;
    // d = T / B, or -B / T for an inverted base: d = n / m.
    const i128 n = base > 0 ? time : -base;
    const i128 m = base > 0 ? base : time;
    // e = p / q exactly, then rounded half to even.
    i128 p = 0, q = 1;
    // The three pieces cover d ≤ 2, 2 < d ≤ 2.5 and 2.5 < d < 3, and d ≥ 3 gives 0. With time
    // equal to base, p = 3000 m² and q = 3 m², which gives exactly 1000.
    if (n <= 2 * m) {
        p = 1672 * n * n - 7416 * n * m + 8744 * m * m;
        q = 3 * m * m;
    } else if (2 * n <= 5 * m) {
        p = 680 * m - 240 * n;
        q = m;
    } else if (n < 3 * m) {
        p = 480 * m - 160 * n;
        q = m;
    } else {
        return 0;
    }
    i128 whole = floorDiv(p, q);
    // rest2 compares twice the remainder with q, so exact halves can be detected without
    // fractions. For example, 2.5 stays 2 and 3.5 becomes 4.
    const i128 rest2 = 2 * (p - whole * q); // 2 × fraction × q
    if (rest2 > q || (rest2 == q && whole % 2 != 0))
        ++whole;
    return clampInt(whole);
}

int worldAquaticsPoints(std::int64_t base, std::int64_t time) {
    if (base <= 0 || time <= 0)
        return 0;
    const i128 b = base, t = time;
    // The result is floored, not rounded: base 5000 with time 5000 gives 1000, and any slower time
    // gives less.
    return clampInt((1000 * b * b * b) / (t * t * t));
}

namespace {

// 1000 - h with h from x⁴ + x + L = 0 by Newton steps in h = 975 x.
double ipsRaw(double b, double t) {
    // b and t are in seconds. Newton's iteration starts from h = -975 l and stops after a step of
    // at most 1, or after 200 steps.
    const double k = 0.0007 * b;
    const double l = (b - t) / (k * 975);
    double h = -975 * l;
    for (int i = 0; i < 200; ++i) {
        const double x = h / 975;
        const double step = 975 * (x * x * x * x + x + l) / (4 * x * x * x + 1);
        h -= step;
        if (std::fabs(step) <= 1)
            break;
    }
    return h;
}

} // namespace

int ipsPoints(std::int64_t base, std::int64_t time) {
    if (base <= 0 || time <= 0)
        return 0;
    // T < 0.93 × B, in hundredths and integers: 100 T < 93 B.
    if (100 * time < 93 * base)
        return 0;
    // nearbyint uses the current rounding mode, which by default rounds halves to even. Results
    // below 0 points are raised to 0.
    const double h = std::nearbyint(ipsRaw(base / 100.0, time / 100.0)); // halves to even
    return std::max(0, 1000 - static_cast<int>(h));
}

std::int64_t ipsTimeForPoints(std::int64_t base, int points) {
    // Only 1 to 1100 points can be inverted, and any other value returns 0.
    if (base <= 0 || points < 1 || points > 1100)
        return 0;
    const double b = base / 100.0, k = 0.0007 * b, d = 1000 - points;
    // The closed-form time is only an estimate, corrected by the stepping loops below.
    const double t = b + d * (std::pow(d / 975, 3) + 1) * k;
    std::int64_t h = std::llround(t * 100);
    // The estimate lands beside the answer; step to the slowest time that still gives the points.
    while (h > 1 && ipsPoints(base, h) < points)
        --h;
    while (ipsPoints(base, h + 1) == points)
        ++h;
    // If no time gives exactly the wanted score, for example because the score is skipped between
    // two hundredths, the result is 0.
    return ipsPoints(base, h) == points ? h : 0;
}

namespace {

// The slowest time (hundredths) whose points are at least `points`, for a formula that falls as the
// time grows; 0 when even the fastest time gives less.
std::int64_t slowestTimeFor(const std::function<int(std::int64_t)>& f, int points, std::int64_t hi) {
    std::int64_t lo = 2; // one hundredth reads as no time
    if (f(lo) < points)
        return 0;
    // This is a binary search for the largest t in [2, hi] with f(t) ≥ points, assuming f does not
    // rise with t. Rounding mid up keeps lo moving: with lo 2 and hi 3, mid is 3.
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (f(mid) >= points)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

constexpr std::int64_t kMaxHundredths = core::toHundredths(core::kMaxTime);

core::SwimTime toSwimTime(std::int64_t hundredths) {
    // Non-positive hundredths, the "no time" results above, map to a SwimTime of 0.
    return hundredths <= 0 ? 0 : core::fromHundredths(static_cast<std::int32_t>(hundredths));
}

// The index is the stroke number, and these texts are the last part of every discipline key.
const std::array<const char*, 6> kStrokeKeys = {"fr", "de", "ba", "br", "me", "bt"};

} // namespace

std::string formulaName(PointFormula f) {
    switch (f) {
    case PointFormula::Dsv: return "DSV";
    case PointFormula::LifeSaving: return "LIFESAVING";
    case PointFormula::WorldAquatics: return "WORLDAQUATICS";
    case PointFormula::Ips: return "IPS";
    }
    // Reached only for a value outside the listed enumerators, which is then named DSV.
    return "DSV";
}

std::string disciplineKey(const Discipline& d) {
    // Free disciplines are keyed by their id, for example "id_57", independent of distance and
    // stroke.
    if (d.stroke == core::FreeDiscipline)
        return "id_" + std::to_string(d.id);
    const int meters = core::distanceMeters(d.distanceIndex);
    if (meters <= 0 || d.stroke < 0 || d.stroke >= static_cast<int>(kStrokeKeys.size()))
        return {};
    std::string key = std::to_string(meters) + "_" + kStrokeKeys[static_cast<size_t>(d.stroke)];
    if (d.relayKind > 0)
        key = std::to_string(core::relaySwimmers(d.relayKind)) + "_" + key;
    return key;
}

std::optional<Discipline> parseDisciplineText(const std::string& text) {
    std::string t = core::toLowerUtf8(core::trim(text));
    Discipline d;
    // "4x100 fr", "4 x 100 fr"
    if (const auto x = t.find('x'); x != std::string::npos && x > 0 && x < 4 &&
                                    std::isdigit(static_cast<unsigned char>(core::trim(t.substr(0, x))[0]))) {
        const std::string count = core::trim(t.substr(0, x));
        int c = 0;
        auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), c);
        if (ec != std::errc() || ptr != count.data() + count.size())
            return std::nullopt;
        d.relayKind = -1;
        // If several relay kinds share a swimmer count, the highest k wins.
        for (int k = 1; k < core::kFactorCount; ++k)
            if (core::relaySwimmers(k) == c)
                d.relayKind = k;
        if (d.relayKind < 0)
            return std::nullopt;
        t = core::trim(t.substr(x + 1));
    }
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    int meters = 0;
    if (i == 0 || std::from_chars(t.data(), t.data() + i, meters).ec != std::errc())
        return std::nullopt;
    d.distanceIndex = core::distanceIndexOf(meters);
    if (d.distanceIndex < 0)
        return std::nullopt;
    std::string rest = core::trim(t.substr(i));
    // A lone "m" or "y" unit letter after the distance is dropped, as in "100 m free". A word
    // starting with m, such as "medley", is kept because a blank must follow the letter.
    if (!rest.empty() && (rest[0] == 'm' || rest[0] == 'y') && (rest.size() == 1 || rest[1] == ' '))
        rest = core::trim(rest.substr(1));
    static const std::map<std::string, int> words = {
        {"free", 0},       {"freestyle", 0}, {"fly", 1},          {"butterfly", 1}, {"back", 2},
        {"backstroke", 2}, {"breast", 3},    {"breaststroke", 3}, {"medley", 4},    {"kick", 5}};
    if (auto it = words.find(rest); it != words.end())
        d.stroke = it->second;
    else
        d.stroke = core::parseStroke(rest);
    // A free discipline cannot be named in text, because its key depends on an id.
    if (d.stroke < 0 || d.stroke == core::FreeDiscipline)
        return std::nullopt;
    return d;
}

// ---- file tables ----

bool TRBFPointTable::Section::fits(int g, int age) const {
    // A section with gender -1 fits both genders, and a section with no age ranges fits every age.
    // Ranges include both ends.
    if (gender >= 0 && gender != g)
        return false;
    if (ages.empty())
        return true;
    return std::any_of(ages.begin(), ages.end(), [&](const auto& r) { return age >= r.first && age <= r.second; });
}

namespace {

bool sameText(const std::string& a, const std::string& b) { return core::toLowerUtf8(a) == core::toLowerUtf8(b); }

// A key that repeats keeps the larger value, or the smaller one when the new value is 0 or negative.
void keep(std::map<std::string, std::int64_t>& table, const std::string& key, std::int64_t value) {
    auto [it, inserted] = table.emplace(key, value);
    if (inserted)
        return;
    // An existing 3000 followed by a new 3500 keeps 3500, and a new -2000 then replaces it because
    // min(3500, -2000) is -2000.
    it->second = value <= 0 ? std::min(it->second, value) : std::max(it->second, value);
}

bool validKey(const std::string& key) {
    const auto parts = core::splitList(key, '_');
    const auto number = [](const std::string& s) {
        // A number must be written canonically: to_string must reproduce it, so "010" and "+5" are
        // refused. This also makes the later std::stoi calls unable to throw.
        int v = 0;
        return !s.empty() && std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc() &&
               std::to_string(v) == s;
    };
    const auto stroke = [](const std::string& s) {
        return std::find(kStrokeKeys.begin(), kStrokeKeys.end(), s) != kStrokeKeys.end();
    };
    if (parts.size() == 2 && parts[0] == "id")
        return number(parts[1]);
    // Two parts are either "id_N" or "meters_stroke" with a known distance. Three parts are
    // "count_meters_stroke", where count must be some relay kind's swimmer count.
    if (parts.size() == 2)
        return number(parts[0]) && core::distanceIndexOf(std::stoi(parts[0])) >= 0 && stroke(parts[1]);
    if (parts.size() == 3) {
        if (!number(parts[0]) || !number(parts[1]) || !stroke(parts[2]))
            return false;
        const int count = std::stoi(parts[0]);
        bool relay = false;
        for (int k = 1; k < core::kFactorCount; ++k)
            relay = relay || core::relaySwimmers(k) == count;
        return relay && core::distanceIndexOf(std::stoi(parts[1])) >= 0;
    }
    return false;
}

// "10-11", "25;30;35", "0-29"; false when a part is not an age or a range.
bool parseAges(const std::string& text, std::vector<std::pair<int, int>>& out) {
    for (const std::string& raw : core::splitList(text, ';')) {
        const std::string part = core::trim(raw);
        if (part.empty())
            continue;
        const auto dash = part.find('-');
        const std::string a = core::trim(part.substr(0, dash));
        const std::string b = dash == std::string::npos ? a : core::trim(part.substr(dash + 1));
        int lo = 0, hi = 0;
        // A part without a dash is a single age, so "25" becomes the range 25–25. Leftover
        // characters, empty sides and lo > hi make the whole list invalid, while empty parts
        // between semicolons are skipped.
        if (std::from_chars(a.data(), a.data() + a.size(), lo).ptr != a.data() + a.size() || a.empty() ||
            std::from_chars(b.data(), b.data() + b.size(), hi).ptr != b.data() + b.size() || b.empty() || lo > hi)
            return false;
        out.emplace_back(lo, hi);
    }
    return true;
}

} // namespace

std::unique_ptr<TRBFPointTable> TRBFPointTable::parse(const std::string& text, const std::string& fileName,
                                                      const std::string& language) {
    auto table = std::make_unique<TRBFPointTable>();
    // Warnings collect parse problems with the file name and line number. Parsing continues, so a
    // table is always returned.
    const auto warn = [&](int line, const std::string& what) {
        table->warnings.push_back(makeError(what, fileName + ", line " + std::to_string(line)));
    };
    std::map<std::string, std::string> header;
    Section* section = nullptr;
    bool inHeader = false, seenSection = false;
    int lineNo = 0;
    for (std::string line : core::splitList(text, '\n')) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // This strips a UTF-8 byte order mark on the first line only, before trimming.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        line = core::trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                warn(lineNo, "a section name needs a closing ']'");
                section = nullptr;
                inHeader = false;
                continue;
            }
            const std::string name = core::trim(line.substr(1, line.size() - 2));
            // [Header] is recognised only as the first section. A later one is read as a section
            // of base times with gender -1.
            if (!seenSection && sameText(name, "Header")) {
                inHeader = true;
                seenSection = true;
                section = nullptr;
                continue;
            }
            inHeader = false;
            seenSection = true;
            const auto blank = name.find(' ');
            const std::string word = core::toUpperUtf8(name.substr(0, blank));
            Section s;
            s.name = name;
            if (word.empty() || word == "$") {
                warn(lineNo, "'" + name + "' is not a section of base times (a gender word first)");
                section = nullptr;
                continue;
            }
            // Any first word other than MEN or WOMEN gives gender -1, a section that fits both
            // genders.
            s.gender = word == "MEN" ? 0 : word == "WOMEN" ? 1 : -1;
            if (blank != std::string::npos && !parseAges(name.substr(blank + 1), s.ages)) {
                warn(lineNo, "'" + name + "': the ages are not a list like 10-11 or 25;30;35");
                section = nullptr;
                continue;
            }
            table->sections.push_back(std::move(s));
            // The pointer into sections is taken right after push_back, and only the newest
            // element is used, so growing the vector never leaves it pointing at a moved element.
            section = &table->sections.back();
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            warn(lineNo, "'" + line + "' is not a line KEY=VALUE");
            continue;
        }
        const std::string key = core::trim(line.substr(0, eq));
        const std::string value = core::trim(line.substr(eq + 1));
        if (inHeader) {
            header[core::toLowerUtf8(key)] = value;
            continue;
        }
        if (!section) {
            if (!seenSection)
                warn(lineNo, "a base time before the first section");
            // With seenSection set, a null section means the last section header was refused, so
            // its lines are dropped without a warning per line.
            continue; // the lines of a refused section go with it
        }
        const std::string lkey = core::toLowerUtf8(key);
        if (!validKey(lkey)) {
            warn(lineNo, "'" + key + "' is not a discipline key (like 100_fr, 4_100_me or id_57)");
            continue;
        }
        // A leading '-' marks an inverted base, stored as negative hundredths. Only LIFESAVING
        // keeps it; other formulas drop it after parsing.
        const bool negative = !value.empty() && value[0] == '-';
        const std::string timeText = core::trim(negative ? value.substr(1) : value);
        const std::string why = core::timeTextProblem(timeText);
        const core::SwimTime v = why.empty() ? core::parseTime(timeText) : 0;
        if (!why.empty() || v <= 0 || v > core::kMaxTime) {
            warn(lineNo, lkey + ": '" + value + "' is not a base time" + (why.empty() ? "" : " (" + why + ")"));
            continue;
        }
        const std::int64_t hundredths = core::toHundredths(v);
        if (hundredths <= 0) {
            warn(lineNo, lkey + ": a base time of 0 gives no points");
            continue;
        }
        // Repeated keys within a section are merged by keep: larger positive values win, and a
        // non-positive value wins by the minimum.
        keep(section->base, lkey, negative ? -hundredths : hundredths);
    }
    // The formula is read last: a negative base is only meaningful to LIFESAVING.
    const auto h = [&](const char* k) {
        auto it = header.find(k);
        // A missing or empty header entry reads as "?". Title, info and the Lenex fields keep that
        // "?" as their text.
        return it == header.end() || it->second.empty() ? std::string("?") : it->second;
    };
    const std::string formula = core::toUpperUtf8(h("formula"));
    table->formula = formula == "LIFESAVING"      ? PointFormula::LifeSaving
                     : formula == "WORLDAQUATICS" ? PointFormula::WorldAquatics
                     : formula == "IPS"           ? PointFormula::Ips
                                                  : PointFormula::Dsv;
    // An unknown formula name falls back to DSV with a warning, while a missing one falls back
    // without a warning.
    if (formula != "?" && formula != "DSV" && table->formula == PointFormula::Dsv)
        table->warnings.push_back(
            makeError("formula '" + h("formula") + "' is not known; the DSV formula applies", fileName));
    table->title = h("title");
    table->info = h("info");
    table->lenexName = h("lenexname");
    table->lenexVersion = h("lenexversion");
    table->course = core::toUpperUtf8(h("course") == "?" ? std::string() : h("course"));
    std::string caption;
    // The caption is chosen in this order: the language-specific cbxtitle, the plain cbxtitle, the
    // title, and finally the bare file name.
    if (!language.empty())
        if (auto it = header.find("cbxtitle_" + core::toLowerUtf8(language)); it != header.end())
            caption = it->second;
    if (caption.empty())
        if (auto it = header.find("cbxtitle"); it != header.end())
            caption = it->second;
    if (caption.empty() && table->title != "?")
        caption = table->title;
    table->caption = caption.empty() ? QFileInfo(QString::fromStdString(fileName)).fileName().toStdString() : caption;
    if (table->formula != PointFormula::LifeSaving) {
        for (auto& s : table->sections) {
            for (auto it = s.base.begin(); it != s.base.end();) {
                if (it->second < 0) {
                    table->warnings.push_back(makeError("[" + s.name + "] " + it->first +
                                                            ": a negative base time is only read by LIFESAVING tables",
                                                        fileName));
                    it = s.base.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // combined merges every section with the same keep rule, so pointsAnyGender sees, per key, the
    // largest positive base over all genders and ages.
    for (const auto& s : table->sections)
        for (const auto& [k, v] : s.base)
            keep(table->combined, k, v);
    // Empty or unreadable text yields no sections, and the table is returned with an error text as
    // its title and caption rather than as a failure.
    if (table->sections.empty()) {
        table->title =
            QFileInfo(QString::fromStdString(fileName)).fileName().toStdString() + " file not found or wrong data!";
        table->caption = table->title;
    }
    return table;
}

int TRBFPointTable::pointsForBase(std::int64_t base, core::SwimTime time) const {
    // Very short times, 10 or less in SwimTime units, and a zero base give 0 before conversion to
    // hundredths.
    if (time <= 10 || base == 0)
        return 0;
    const std::int64_t t = core::toHundredths(time);
    switch (formula) {
    case PointFormula::Dsv: return dsvPoints(base, t);
    case PointFormula::LifeSaving: return lifesavingPoints(base, t);
    case PointFormula::WorldAquatics: return worldAquaticsPoints(base, t);
    case PointFormula::Ips: return ipsPoints(base, t);
    }
    return 0;
}

std::int64_t TRBFPointTable::baseFor(const Discipline& d, int gender, int age) const {
    const std::string key = disciplineKey(d);
    if (key.empty())
        return 0;
    // Only the first section that fits decides. If that section lacks the key, the result is 0
    // even when a later fitting section has it, so section order in the file matters.
    for (const auto& s : sections)
        if (s.fits(gender, age)) {
            auto it = s.base.find(key);
            return it == s.base.end() ? 0 : it->second;
        }
    return 0;
}

int TRBFPointTable::pointsAnyGender(const Discipline& d, core::SwimTime time) const {
    auto it = combined.find(disciplineKey(d));
    return it == combined.end() ? 0 : pointsForBase(it->second, time);
}

int TRBFPointTable::points(const Discipline& d, int gender, core::SwimTime time, int age) const {
    return pointsForBase(baseFor(d, gender, age), time);
}

core::SwimTime TRBFPointTable::timeForPoints(const Discipline& d, int gender, int points, int age) const {
    const std::int64_t base = baseFor(d, gender, age);
    if (base == 0 || points < 1)
        return 0;
    // IPS has its own inverse. The other formulas are inverted by binary search over hundredths up
    // to the maximum swim time.
    if (formula == PointFormula::Ips)
        return toSwimTime(ipsTimeForPoints(base, points));
    return toSwimTime(slowestTimeFor([&](std::int64_t t) { return pointsForBase(base, core::fromHundredths(t)); },
                                     points, kMaxHundredths));
}

// ---- International Point Score ----

namespace {

// Slots: relay kind × 100 + stroke × 10 + distance index, 34 per gender.
constexpr std::array<int, 34> kIpsSlots = {1,   2,   3,   5,   6,   8,   21,  22,  23,  31,  32,  33,
                                           11,  12,  13,  42,  43,  45,  101, 102, 103, 401, 402, 121,
                                           122, 123, 131, 132, 133, 111, 112, 113, 141, 142};

struct IpsBlock {
    int year;
    int pool; // 0 25 m, 1 50 m, 2 25 yd
    std::array<double, 68> base;
};

// Base times in seconds. Only the values published with the formula's description are known to
// this program; every other slot is 0 and gives 0 points, never an invented value.
std::vector<IpsBlock> ipsBlocks() {
    std::vector<IpsBlock> blocks;
    const auto pools = [](int year) -> std::vector<int> {
        if (year <= 2002)
            return {1, 0, 2};
        if (year <= 2008)
            return {1, 0};
        return {0};
    };
    // 2001–2002 have three pools, 2003–2008 two and 2009 only the 25 m pool, which makes 19 blocks
    // in all.
    for (int year = 2001; year <= 2009; ++year)
        for (int pool : pools(year)) {
            IpsBlock b{year, pool, {}};
            b.base.fill(0);
            if (year == 2009 && pool == 0) {
                b.base[0] = 21.07; // men 50 m freestyle
                b.base[1] = 46.38; // men 100 m freestyle
            }
            if (year == 2001 && pool == 1) {
                b.base[0] = 21.87;      // men 50 m freestyle
                b.base[34 + 0] = 24.65; // women 50 m freestyle
            }
            blocks.push_back(b);
        }
    return blocks;
}

int ipsSlot(const Discipline& d, int pool) {
    int dist = d.distanceIndex;
    // For a 25-yard pool, the yard distances are mapped to the metre distances whose slots they
    // share before the code is formed.
    if (pool == 2) {
        // 500, 1000 and 1650 yards use the slots of 400, 800 and 1500.
        if (dist == core::distanceIndexOf(500))
            dist = core::distanceIndexOf(400);
        else if (dist == core::distanceIndexOf(1000))
            dist = core::distanceIndexOf(800);
        else if (dist == core::distanceIndexOf(1650))
            dist = core::distanceIndexOf(1500);
    }
    const int code = d.relayKind * 100 + d.stroke * 10 + dist;
    const auto it = std::find(kIpsSlots.begin(), kIpsSlots.end(), code);
    // A discipline missing from the slot list returns -1, which every caller turns into 0 points.
    return it == kIpsSlots.end() ? -1 : static_cast<int>(it - kIpsSlots.begin());
}

const char* ipsPoolText(int pool) { return pool == 1 ? "LC" : pool == 2 ? "SCY" : "SC"; }

} // namespace

TQQXTable::TQQXTable(int year, int pool) : m_year(year) { reload(pool); }

// These texts name the table after its pool and year; the pool chosen here decides which block
// baseFor reads.
void TQQXTable::reload(int pool) {
    m_pool = pool;
    title = "IPS " + std::string(ipsPoolText(pool)) + " " + std::to_string(m_year);
    lenexName = "International Point Score";
    lenexVersion = std::string(ipsPoolText(pool)) + " " + std::to_string(m_year);
    info = title;
}

std::int64_t TQQXTable::baseFor(const Discipline& d, int gender) const {
    // Only genders 0 and 1 have slots, and any other gender gives base 0.
    if (gender != 0 && gender != 1)
        return 0;
    const int slot = ipsSlot(d, m_pool);
    if (slot < 0)
        return 0;
    // The blocks are built once, on first use, by a thread-safe static initialisation.
    static const std::vector<IpsBlock> blocks = ipsBlocks();
    const IpsBlock* found = nullptr;
    for (const auto& b : blocks)
        if (b.year == m_year && b.pool == m_pool)
            found = &b;
    // A pool without a block of its own for the year reads the 25 m block, so a 2009 long-course
    // table uses the 2009 25 m values.
    if (!found) // a pool without its own block uses the year's 25 m block
        for (const auto& b : blocks)
            if (b.year == m_year && b.pool == 0)
                found = &b;
    if (!found)
        return 0;
    // Seconds are converted to rounded hundredths, and a slot holding 0 gives base 0 and therefore
    // 0 points.
    return std::llround(found->base[static_cast<size_t>(gender * 34 + slot)] * 100);
}

int TQQXTable::pointsAnyGender(const Discipline& d, core::SwimTime time) const {
    const int slot = ipsSlot(d, m_pool);
    if (slot < 0 || time <= 10)
        return 0;
    static const std::vector<IpsBlock> blocks = ipsBlocks();
    double base = 0;
    for (const auto& b : blocks)
        base = std::max({base, b.base[static_cast<size_t>(slot)], b.base[static_cast<size_t>(34 + slot)]});
    return ipsPoints(std::llround(base * 100), core::toHundredths(time));
}

int TQQXTable::points(const Discipline& d, int gender, core::SwimTime time, int) const {
    if (time <= 10)
        return 0;
    return ipsPoints(baseFor(d, gender), core::toHundredths(time));
}

core::SwimTime TQQXTable::timeForPoints(const Discipline& d, int gender, int points, int) const {
    // A base of 0 is refused inside ipsTimeForPoints, which then returns 0, and 0 hundredths
    // become a SwimTime of 0.
    return toSwimTime(ipsTimeForPoints(baseFor(d, gender), points));
}

// ---- choosing a table ----

namespace {

std::string readAll(const QString& path) {
    QFile f(path);
    // An unopenable file reads as empty text, which the parser turns into a table without
    // sections.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// The file of the definitions directory named `name`, compared without case; empty when none.
QString findInDirectory(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return {};
    QDir d(QString::fromStdString(dir));
    const QString wanted = QString::fromStdString(name);
    // The comparison ignores case, so "LenPunkte.LEN" is found for "lenpunkte.len", and the first
    // match in listing order wins.
    for (const QString& f : d.entryList(QDir::Files))
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return d.filePath(f);
    return {};
}

} // namespace

Outcome<std::shared_ptr<const TPointTable>> sharedPointTable(const std::string& stored,
                                                             const std::string& definitionsDir, int pool) {
    struct Kept {
        QString file;
        qint64 size = -1;
        QDateTime changed;
        std::shared_ptr<const TPointTable> table;
    };
    static std::mutex guard;
    static std::map<std::tuple<std::string, std::string, int>, Kept> kept;
    Kept now;
    // IPS names have no file, so their size stays -1 and their time stays null, and a cached IPS
    // table is reused for as long as the process runs.
    if (stored.rfind(kIpsPrefix, 0) != 0)
        if (now.file = findInDirectory(definitionsDir, stored); !now.file.isEmpty()) {
            const QFileInfo info(now.file);
            now.size = info.size();
            now.changed = info.lastModified();
        }
    const auto key = std::make_tuple(stored, definitionsDir, pool);
    {
        std::lock_guard lock(guard);
        // A cached entry counts only if the file path, size and modification time all still match;
        // any change reopens the table.
        if (auto it = kept.find(key); it != kept.end() && it->second.file == now.file && it->second.size == now.size &&
                                      it->second.changed == now.changed)
            return it->second.table;
    }
    // The lock is released while the table is opened, so concurrent callers may each open it, and
    // the later store replaces the earlier one.
    auto opened = openPointTable(stored, definitionsDir, pool);
    if (!opened)
        return opened.error();
    now.table = std::shared_ptr<const TPointTable>(std::move(*opened));
    std::lock_guard lock(guard);
    kept[key] = now;
    return now.table;
}

const std::map<std::string, std::string>& shippedPointFiles() {
    // The resource files are read once, on first call, and kept as text keyed by file name.
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> out;
        QDir d(":/wavelo/defs");
        for (const QString& f : d.entryList({"*.len"}, QDir::Files))
            out[f.toStdString()] = readAll(d.filePath(f));
        return out;
    }();
    return files;
}

std::vector<std::string> installShippedPointFiles(const std::string& definitionsDir) {
    std::vector<std::string> written;
    if (definitionsDir.empty())
        return written;
    for (const auto& [name, text] : shippedPointFiles()) {
        if (!findInDirectory(definitionsDir, name).isEmpty())
            continue;
        QFile f(QDir(QString::fromStdString(definitionsDir)).filePath(QString::fromStdString(name)));
        // NewOnly refuses to replace a file that appeared since the check. A name is reported only
        // when its whole text was written.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
            f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()))
            written.push_back(name);
    }
    return written;
}

std::vector<PointTableChoice> pointTableChoices(const std::string& definitionsDir, const std::string& language) {
    std::vector<PointTableChoice> out;
    std::set<std::string> seen;
    if (!definitionsDir.empty()) {
        QDir d(QString::fromStdString(definitionsDir));
        for (const QString& f : d.entryList({"*.len", "*.LEN"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            const std::string name = f.toStdString();
            // Names already seen, compared without case, are skipped, so a directory file hides a
            // resource file of the same name.
            if (!seen.insert(core::toLowerUtf8(name)).second)
                continue;
            // Each file is parsed completely just to get its caption.
            auto t = TRBFPointTable::parse(readAll(d.filePath(f)), name, language);
            out.push_back({name, t->caption, false});
        }
    }
    for (const auto& [name, text] : shippedPointFiles())
        if (seen.insert(core::toLowerUtf8(name)).second)
            out.push_back({name, TRBFPointTable::parse(text, name, language)->caption, true});
    // One choice is offered per IPS year, with the pools that year's blocks provide.
    for (int year = 2001; year <= 2009; ++year) {
        const char* pools = year <= 2002 ? "LC,SC,SCY" : year <= 2008 ? "LC,SC" : "SC";
        out.push_back({kIpsPrefix + std::to_string(year),
                       "International Point Score " + std::to_string(year) + " (" + pools + ")", false});
    }
    return out;
}

Status checkPointTableName(const std::string& stored) {
    if (stored.rfind(kIpsPrefix, 0) == 0)
        return {};
    // Slashes, backslashes, colons, "." and ".." are refused so that a stored name cannot reach
    // outside the definitions directory.
    const bool path = stored.find('/') != std::string::npos || stored.find('\\') != std::string::npos ||
                      stored.find(':') != std::string::npos || stored == "." || stored == "..";
    if (stored.empty() || path)
        return makeError("a points table is named by its bare file name in the definitions directory "
                         "(like lenpunkte.len), not by a path",
                         "'" + stored + "'");
    return {};
}

Outcome<std::unique_ptr<TPointTable>> openPointTable(const std::string& stored, const std::string& definitionsDir,
                                                     int pool, const std::string& language) {
    if (auto st = checkPointTableName(stored); !st)
        return st.error();
    if (stored.rfind(kIpsPrefix, 0) == 0) {
        int year = 0;
        const std::string y = stored.substr(std::string(kIpsPrefix).size());
        // A year that cannot be read stays 0 and so fails the range check below.
        std::from_chars(y.data(), y.data() + y.size(), year);
        if (year < 2001 || year > 2009)
            return makeError("no International Point Score table of that year (2001 to 2009)", "'" + stored + "'");
        std::unique_ptr<TPointTable> t = std::make_unique<TQQXTable>(year, pool);
        return t;
    }
    std::string text;
    std::string shown = stored;
    // A file in the definitions directory wins over a resource file of the same name. Warnings
    // then carry the full path.
    if (const QString path = findInDirectory(definitionsDir, stored); !path.isEmpty()) {
        text = readAll(path);
        shown = path.toStdString();
    } else {
        for (const auto& [name, body] : shippedPointFiles())
            if (sameText(name, stored))
                text = body;
    }
    // When neither source has the name, the text stays empty and a table without sections is
    // returned as success.
    auto table = TRBFPointTable::parse(text, shown, language);
    table->reload(pool);
    std::unique_ptr<TPointTable> t = std::move(table);
    return t;
}

} // namespace wavelo::meet
