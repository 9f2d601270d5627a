/*
 * Exports the open meet as a set of semicolon-separated text files for a timing system.
 * writeAresFiles checks that a meet is open and runs a Writer. Writer::run collects rounds from
 * rennen and rennenX, keeps only the chosen sessions and events, and sorts them. For each round it
 * adds a race line, its start lines and the event's record lines. Lengths and rounds get ids by
 * their position in m_lengths and m_rounds, which are pre-filled so fixed ids come first.
 * Competitors are listed last, and each file is then encoded to Windows-1252 and written.
 */
#include "timing/AresExport.h"

#include "core/Prompter.h"
#include "core/settings/SafeFile.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/Splits.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <QTime>

#include <algorithm>
#include <map>

namespace wavelo::timing {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Wraps a field in double quotes and swaps any double quote inside it for a single quote, so `a"b`
// becomes `"a'b"`.
std::string q(const std::string& s) {
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? '\'' : c; // a quote inside a field would end it early
    return out + "\"";
}

// Part n (from 1) of a ';'-separated language text, with the words used when no language is loaded.
std::string part(const char* id, int n, const char* fallback) {
    // A lookup that hands back its own id means no text is loaded, and the built-in list is used
    // instead.
    std::string t = core::text(id);
    if (t == id)
        t = fallback;
    const auto parts = core::splitList(t, ';');
    // A part number outside 1 to the count of parts gives an empty string; for example part 3 of
    // kM199 is "FI".
    return n >= 1 && static_cast<size_t>(n) <= parts.size() ? parts[static_cast<size_t>(n - 1)] : std::string();
}
constexpr const char* kM198 = "Preliminaries;Semi-final;Final;Heats;Swim-off;Timed heats";
constexpr const char* kM199 = "PR;SF;FI;HE;SO;TH";

// Pads to at least two characters with a trailing blank ("7" becomes "7 "); longer text is kept as
// it is.
std::string pad2(const std::string& s) { return s.size() >= 2 ? s : s + std::string(2 - s.size(), ' '); }

std::string withoutBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Swim time in thousandths of a second, as the timing system counts.
long long millis(int zeit) {
    // Values of 10 or less count as no time and give 0.
    if (zeit <= 10)
        return 0;
    // Worked example: 1234567 gives 2 minutes and a rest of 34567. That yields 120000 + 3 × 1000 +
    // 4 × 100 + 6 × 10 = 123460.
    const long long minutes = zeit / 600000, rest = zeit % 600000;
    return minutes * 60000 + (rest / 10000) * 1000 + ((rest / 1000) % 10) * 100 + ((rest / 10) % 10) * 10;
}

std::string timeText(int zeit) {
    if (zeit <= 10)
        return {};
    const long long ms = millis(zeit);
    char buf[32];
    // For example, 123460 ms prints as "2:03.46" and 59990 ms as "59.99".
    if (ms >= 60000)
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", ms / 60000, (ms / 1000) % 60, (ms / 10) % 100);
    else
        std::snprintf(buf, sizeof buf, "%lld.%02lld", ms / 1000, (ms / 10) % 100);
    return buf;
}

std::string dateText(const QDate& d) {
    // Invalid dates and years up to 1904 print as empty text.
    return d.isValid() && d.year() > 1904 ? d.toString("dd/MM/yy").toStdString() : "";
}

// Tries the form with milliseconds first. A null value becomes empty text, which gives an invalid
// QTime that hhmm shows as "00:00".
QTime timeOf(const store::Value& v) {
    const QString s = QString::fromStdString(v.isNull() ? std::string() : v.toText());
    QTime t = QTime::fromString(s, "HH:mm:ss.zzz");
    return t.isValid() ? t : QTime::fromString(s, "HH:mm:ss");
}

std::string hhmm(const QTime& t) { return t.isValid() ? t.toString("HH:mm").toStdString() : "00:00"; }

// One scheduled round: event number, race id, stage (RecType), session (ANummer), position in the
// session (Sort) and start time.
struct Round {
    int event = 0, rnId = 0, stage = 0, period = 0, sort = 0;
    QTime time;
};

class Writer {
public:
    // Dereferences dbMeeting, which writeAresFiles has already checked. m_base may be null, and
    // abbreviation allows for that.
    Writer(store::MeetStore& store, const AresOptions& o, core::Prompter& ask)
        : m_store(store), m_db(*store.meet().dbMeeting()), m_base(store.base().dbStamm()), m_opt(o), m_ask(ask),
          m_events(m_db, m_base, store.meetingIni()) {}

    Outcome<AresReport> run();

private:
    std::string abbreviation(const std::string& club, const std::string& nation);
    int lengthId(int distance, int factor);
    int roundId(const std::vector<std::string>& list, int titlePart);
    void race(int number, int round, const Round& r, int lengthId, int styleId, int gender, const std::string& time);
    void startLines(int number, int round, int event, const std::vector<int>& stages,
                    const std::vector<std::string>& list, bool swimOff);
    void recordLines(int idLen, int idStyle, int gender, int distanceTotal);

    store::MeetStore& m_store;
    store::Database& m_db;
    const store::Database* m_base;
    AresOptions m_opt;
    core::Prompter& m_ask;
    meet::TRennTable m_events;
    AresReport m_report;

    // The index of a pair is the idLen written to lstlong.txt and to the race and record lines.
    std::vector<std::pair<int, int>> m_lengths;                             // (distance code, factor)
    // Rounds are matched by their designation list; the index is the idRound, and the text is the
    // finished lstround.txt row.
    std::vector<std::pair<std::vector<std::string>, std::string>> m_rounds; // list, row text
    std::vector<std::string> m_race, m_title, m_start, m_rec;
    // Pairs of (event number, round id) that already have a race line; this keeps races and their
    // start lines from being written twice.
    std::set<std::pair<int, int>> m_racesWritten;
};

// Option 2 uses the swimmer's nation, or the club's nation when that is empty. Option 1 uses the
// club's Region from the base, but only when a base is open; otherwise the club abbreviation is
// used. The result is padded to three characters with blanks.
std::string Writer::abbreviation(const std::string& club, const std::string& nation) {
    std::string a;
    if (m_opt.abbreviation == 2) {
        a = !nation.empty() ? nation : store::clubNation(m_base, club);
    } else if (m_opt.abbreviation == 1 && m_base) {
        const auto r = rows(*m_base, "SELECT IFNULL(Region, '') FROM klub WHERE KlubAbk = ?1", {p(club)});
        a = r.empty() ? std::string() : r[0][0].toText();
    } else {
        a = club;
    }
    return a.size() < 3 ? a + std::string(3 - a.size(), ' ') : a;
}

// Linear search; a new pair is appended. After the nine pre-filled pairs, the first new pair gets
// id 9.
int Writer::lengthId(int distance, int factor) {
    for (size_t i = 0; i < m_lengths.size(); ++i)
        if (m_lengths[i] == std::make_pair(distance, factor))
            return static_cast<int>(i);
    m_lengths.emplace_back(distance, factor);
    return static_cast<int>(m_lengths.size() - 1);
}

// An existing list returns its id whatever titlePart is, so the title of a list's first use stays.
// The sequence joins each designation, blanks removed and padded to two characters, with single
// spaces: {"A 1", "B 1"} gives "A1 B1". An empty list gives 1 to 99.
int Writer::roundId(const std::vector<std::string>& list, int titlePart) {
    for (size_t i = 0; i < m_rounds.size(); ++i)
        if (m_rounds[i].first == list)
            return static_cast<int>(i);
    std::string seq;
    if (list.empty()) {
        for (int n = 1; n <= 99; ++n)
            seq += (n > 1 ? " " : "") + pad2(std::to_string(n));
    } else {
        for (size_t i = 0; i < list.size(); ++i)
            seq += (i ? " " : "") + pad2(withoutBlanks(list[i]));
    }
    const int id = static_cast<int>(m_rounds.size());
    const std::string title = part("M198", titlePart, kM198);
    m_rounds.emplace_back(list, std::to_string(id) + ";" + q(title) + ";" + q(part("M199", titlePart, kM199)) + ";" +
                                    q(title) + ";" + q(seq));
    return id;
}

void Writer::race(int number, int round, const Round& r, int idLen, int idStyle, int gender, const std::string& time) {
    if (!m_racesWritten.insert({number, round}).second)
        return;
    // The date comes from the event m_events last moved to, so gotoEvent must be called before
    // this.
    m_race.push_back(std::to_string(number) + ";" + std::to_string(round) + ";0;" + std::to_string(idLen) + ";" +
                     std::to_string(idStyle) + ";" + q(core::genderLetter(gender)) + ";" +
                     q(dateText(m_events.date())) + ";" + q(time) + ";");
    (void)r;
    ++m_report.races;
}

// Heat designator of a row: heat number, final letter, "H" + semi number, then the age group.
std::string designator(int stage, int heat, int katCode, bool coded) {
    std::string d;
    switch (stage) {
    case core::stage::Prelim: return std::to_string(heat);
    case core::stage::Final: d = coded ? "F" : "A"; break;
    case core::stage::FinalA: d = "A"; break;
    case core::stage::FinalB: d = "B"; break;
    case core::stage::FinalC: d = "C"; break;
    case core::stage::Semi: d = "H" + std::to_string(heat); break;
    default: d = std::to_string(heat); break;
    }
    return d + " " + std::to_string(katCode);
}

// Writes one line per entry with relay position 0 and the entry's SW-ID. For a relay it adds one
// line per filled leg from resultate. Swim-off heats are indexed into the X1..X9, Y1..Y9 list:
// SwimOffSemi heat 2 gives 1 + 9 = 10, which is "Y2".
void Writer::startLines(int number, int round, int event, const std::vector<int>& stages,
                        const std::vector<std::string>& list, bool swimOff) {
    std::string in;
    for (int s : stages)
        in += (in.empty() ? "" : ", ") + std::to_string(s);
    // The LEFT JOIN keeps entries whose swimmer row is absent; they count as non-relay because
    // IstStaffel falls back to 0. Only entries with Lauf above 0 are listed.
    const auto entries = rows(m_db,
                              "SELECT m.\"SW-ID\", m.RecType, IFNULL(m.Lauf, 0), IFNULL(m.Bahn, 0), m.KatCode, "
                              "IFNULL(m.SortCode, 0), IFNULL(s.IstStaffel, 0) FROM meldung m LEFT JOIN schwimmer s "
                              "ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType IN (" +
                                  in + ") AND m.Lauf > 0 ORDER BY m.RecType, m.Lauf, m.Bahn",
                              {p(event)});
    for (const auto& e : entries) {
        const int stage = intOf(e[1]), heat = intOf(e[2]), lane = intOf(e[3]), kat = intOf(e[4]);
        std::string index;
        if (swimOff) {
            index = std::to_string(heat - 1 + (stage == core::stage::SwimOffSemi ? 9 : 0));
        } else if (intOf(e[5]) != 3) {
            const int i = aresHeatIndex(list, designator(stage, heat, kat, m_opt.codedEventNumbers));
            if (i >= 0)
                index = std::to_string(i);
        }
        const std::string head =
            std::to_string(number) + ";" + std::to_string(round) + ";" + index + ";" + std::to_string(lane) + ";";
        m_start.push_back(head + "0;" + std::to_string(e[0].toInt()) + ";");
        ++m_report.startLines;
        if (intOf(e[6]) == 0)
            continue;
        std::string cols;
        for (int i = 1; i <= 10; ++i)
            cols += (i > 1 ? ", " : "") + QString("SwID%1").arg(i, 2, 10, QChar('0')).toStdString();
        const auto legs = rows(m_db,
                               "SELECT " + cols +
                                   " FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND "
                                   "KatCode = ?4",
                               {p(e[0].toInt()), p(event), p(stage), p(kat)});
        // Column i is leg position i + 1. Null or zero ids are skipped, so positions may have
        // gaps.
        for (size_t i = 0; !legs.empty() && i < legs[0].size(); ++i) {
            const std::int64_t id = legs[0][i].isNull() ? 0 : legs[0][i].toInt();
            if (id > 0) {
                m_start.push_back(head + std::to_string(i + 1) + ";" + std::to_string(id) + ";");
                ++m_report.startLines;
            }
        }
    }
}

// Uses the first age group's code (1 when there are none) and at most three of the chosen record
// types. For each type it takes the first record with a time above 10, and idRec is the type's
// position plus 1.
void Writer::recordLines(int idLen, int idStyle, int gender, int distanceTotal) {
    const auto groups = m_events.ageGroups();
    const int kat = groups.empty() ? 1 : groups.front().code;
    const auto records = m_events.records(kat);
    const size_t types = std::min<size_t>(3, m_opt.recordTypes.size());
    for (size_t t = 0; t < types; ++t) {
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const meet::RecordRow& r) { return r.type == m_opt.recordTypes[t] && r.time > 10; });
        if (it == records.end())
            continue;
        std::string holder = it->name + (it->firstName.empty() ? "" : ", " + it->firstName);
        std::string line = std::to_string(idLen) + ";" + std::to_string(idStyle) + ";" + std::to_string(t + 1) + ";" +
                           q(core::genderLetter(gender)) + ";" + std::to_string(millis(it->time)) + ";" + q(holder) +
                           ";" + q(dateText(it->date)) + ";" + q(it->place);
        std::string cols;
        for (int i = 1; i <= 30; ++i)
            cols += (i > 1 ? ", " : "") + QString("Split%1").arg(i, 2, 10, QChar('0')).toStdString();
        const auto splits = rows(m_db, "SELECT " + cols + " FROM rsplit WHERE \"REK-ID\" = ?1", {p(it->id)});
        // Splits are every 50 metres up to the total distance, clamped to 1–30 positions. For 200
        // m that is 4, giving 50, 100, 150 and 200. A split equal to the record time, or of 10 or
        // less, is left out.
        const int positions = std::clamp(distanceTotal / 50, 1, 30);
        for (int i = 0; !splits.empty() && i < positions; ++i) {
            const int s = intOf(splits[0][static_cast<size_t>(i)]);
            if (s > 10 && s != it->time)
                line += ";" + std::to_string((i + 1) * 50) + ";" + q(timeText(s));
        }
        m_rec.push_back(line);
        ++m_report.records;
    }
}

Outcome<AresReport> Writer::run() {
    const QString dir = QString::fromStdString(m_opt.directory);
    if (m_opt.directory.empty())
        return makeError(core::text("G107"), "ARES directory");
    // The directory is created only when the user agrees. If it is still missing afterwards, the
    // export ends with an error.
    if (!QDir(dir).exists()) {
        if (m_ask.askYesNo(core::textFmt("G106", m_opt.directory)))
            QDir().mkpath(dir);
        if (!QDir(dir).exists())
            return makeError(core::text("G107"), m_opt.directory);
    }
    // Declining to overwrite ends the export before anything is written.
    if (QFile::exists(QDir(dir).filePath("lstcat.txt")) && !m_ask.askYesNo(core::text("G98")))
        return makeError("the files already there were left unchanged", QDir(dir).filePath("lstcat.txt").toStdString());
    m_ask.setStatusText(core::text("M200"));

    // Sessions and the rounds they hold, in session order.
    std::set<int> sessions;
    // An empty session set keeps every session; a null events option keeps every event.
    for (int n : core::expandNumberList(m_opt.sessions))
        sessions.insert(n);
    std::vector<Round> rounds;
    // Each rennen row stands for the event's Prelim round. The rennenX query adds the other stages
    // and excludes Prelim and both swim-off stages, which are handled separately.
    for (const auto& r : rows(m_db, "SELECT Nummer, \"RN-ID\", IFNULL(ANummer, 0), IFNULL(Sort, 0), Zeit FROM rennen"))
        rounds.push_back({intOf(r[0]), intOf(r[1]), core::stage::Prelim, intOf(r[2]), intOf(r[3]), timeOf(r[4])});
    for (const auto& r : rows(m_db, "SELECT e.Nummer, x.\"RN-ID\", x.RecType, IFNULL(x.ANummer, 0), IFNULL(x.Sort, 0), "
                                    "x.Zeit FROM rennenX x JOIN rennen e ON e.\"RN-ID\" = x.\"RN-ID\" WHERE x.RecType "
                                    "NOT IN (" +
                                        meet::detail::sqlStages({core::stage::Prelim, core::stage::SwimOffPrelim,
                                                                 core::stage::SwimOffSemi}) +
                                        ")"))
        rounds.push_back({intOf(r[0]), intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4]), timeOf(r[5])});
    std::erase_if(rounds, [&](const Round& r) {
        return (!sessions.empty() && !sessions.count(r.period)) || (m_opt.events && !m_opt.events->count(r.event));
    });
    // The sort is stable, so rounds that tie keep query order, with rennen rows before rennenX
    // rows.
    std::stable_sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) {
        return std::tie(a.period, a.sort, a.event) < std::tie(b.period, b.sort, b.event);
    });

    // Rounds 0 and 1: swim-offs and numbered heats.
    {
        // Claims round ids 0 (swim-offs, title part 5) and 1 (heats 1 to 20, title part 6) before
        // any event. A later list equal to "1" to "20" reuses id 1.
        std::vector<std::string> x;
        for (char c : {'X', 'Y'})
            for (int i = 1; i <= 9; ++i)
                x.push_back(std::string(1, c) + std::to_string(i));
        roundId(x, 5);
        std::vector<std::string> n;
        for (int i = 1; i <= 20; ++i)
            n.push_back(std::to_string(i));
        roundId(n, 6);
    }
    // Claims length ids 0 to 8 in this order, so they are the same in every export.
    for (auto [d, f] : std::initializer_list<std::pair<int, int>>{
             {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {8, 0}, {1, 1}, {2, 1}, {3, 1}})
        lengthId(d, f);
    // Style ids 0..5 stand for the stroke codes 0, 2, 3, 1, 4, 5.
    auto styleId = [](int stroke) {
        static const int ids[] = {0, 3, 1, 2, 4, 5};
        // Stroke codes outside 0–5 map to id 0.
        return stroke >= 0 && stroke < 6 ? ids[stroke] : 0;
    };

    // Record lines are written once per event, however many rounds it has.
    std::set<int> recordsDone;
    for (const auto& r : rounds) {
        if (!m_events.gotoEvent(r.event))
            continue;
        int discipline = 0;
        if (auto d = rows(m_db, "SELECT IFNULL(DiszipID, 0) FROM rennen WHERE Nummer = ?1", {p(r.event)}); !d.empty())
            discipline = intOf(d[0][0]);
        // Negative codes from the discipline are clamped to 0 before they become ids.
        const auto codes = store::disciplineCodes(m_base, discipline);
        const int idLen = lengthId(std::max(codes.distance, 0), std::max(codes.factor, 0));
        const int idStyle = styleId(codes.stroke);
        const std::string designations = m_events.heatDesignations(r.stage);
        auto list = core::splitList(designations, ';');
        // Heats without designations of their own are numbered: the system gets 1 to 99, so every
        // start line has its heat.
        if (core::trim(designations).empty()) {
            list.clear();
            for (int i = 1; i <= 99; ++i)
                list.push_back(std::to_string(i));
        }
        const bool final = r.stage == core::stage::Final || r.stage == core::stage::FinalA ||
                           r.stage == core::stage::FinalB || r.stage == core::stage::FinalC;
        // Finals take title part 3, semis 2, Prelim 4 and any other stage 1. With no language
        // loaded, part 3 is "Final".
        const int titlePart = final ? 3 : r.stage == core::stage::Semi ? 2 : r.stage == core::stage::Prelim ? 4 : 1;
        const int round = roundId(list, titlePart);
        int number = r.event;
        // With coded numbers, semis add 200 and every other stage adds 100, so event 7 becomes 207
        // as a semi and 107 otherwise.
        if (m_opt.codedEventNumbers)
            number += r.stage == core::stage::Semi ? 200 : 100;
        // Checked before race() records the pair, so start lines follow only the first race line
        // of a number and round.
        const bool fresh = !m_racesWritten.count({number, round});
        race(number, round, r, idLen, idStyle, m_events.gender(), hhmm(r.time));
        if (fresh)
            startLines(number, round, r.event, {r.stage}, list, false);
        if (m_opt.codedEventNumbers && r.stage == core::stage::Prelim) {
            bool checkFinal = false;
            if (auto c = rows(m_db, "SELECT IFNULL(CheckFinal, 0) FROM rennen WHERE Nummer = ?1", {p(r.event)});
                !c.empty())
                checkFinal = intOf(c[0][0]) != 0;
            // The swim-off race is number event + 300 in round 1, timed at 22 plus the event
            // number capped at 59 minutes; event 12 gives 312 at "22:12".
            if (checkFinal) {
                const int off = r.event + 300;
                char t[16];
                std::snprintf(t, sizeof t, "22:%02d", std::min(r.event, 59));
                if (!m_racesWritten.count({off, 1})) {
                    race(off, 1, r, idLen, idStyle, m_events.gender(), t);
                    startLines(off, 1, r.event, {core::stage::SwimOffPrelim, core::stage::SwimOffSemi}, {}, true);
                }
            }
        }
        if (recordsDone.insert(r.event).second)
            recordLines(idLen, idStyle, m_events.gender(),
                        core::totalDistance(std::max(codes.factor, 0), std::max(codes.distance, 0)));
    }

    // Competitors.
    std::vector<std::string> conc;
    for (const auto& s : rows(m_db, "SELECT \"SW-ID\", IFNULL(LizNum, ''), IFNULL(Name, ''), IFNULL(Vorname, ''), "
                                    "Birthdate, IFNULL(KlubAbk, ''), IFNULL(Nation, ''), IFNULL(Geschlecht, 0), "
                                    "IFNULL(IstStaffel, 0) FROM schwimmer ORDER BY \"SW-ID\"")) {
        const std::string abbr = q(abbreviation(s[5].toText(), s[6].toText()));
        const std::string letter = q(core::genderLetter(intOf(s[7])));
        // Relays get empty bib, first name and year fields.
        if (intOf(s[8]) != 0) {
            conc.push_back(std::to_string(s[0].toInt()) + ";\"\";" + q(s[2].toText()) + ";\"\";\"\";" + abbr + ";" +
                           letter + ";");
        } else {
            const std::string birth = s[4].isNull() ? std::string() : s[4].toText();
            // Takes the third and fourth characters of the birth date text; shorter text gives an
            // empty year.
            const std::string yy = birth.size() >= 4 ? birth.substr(2, 2) : std::string();
            conc.push_back(std::to_string(s[0].toInt()) + ";" + q(s[1].toText()) + ";" + q(s[2].toText()) + ";" +
                           q(s[3].toText()) + ";" + q(yy) + ";" + abbr + ";" + letter + ";");
        }
        // Status is updated every tenth competitor.
        if (++m_report.competitors % 10 == 0)
            m_ask.setStatusText(core::textFmt("M22", m_report.competitors));
    }

    // The files, each whole or not at all.
    std::map<std::string, std::vector<std::string>> files;
    files["lstcat.txt"] = {"Category;AbrevCat"};
    for (int g = 0; g <= 2; ++g)
        files["lstcat.txt"].push_back(q(core::genderName(g)) + ";" + q(core::genderLetter(g)));
    files["lstlong.txt"] = {"idLength;Longueur;Mlongueur;Relais"};
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        const auto [d, f] = m_lengths[i];
        files["lstlong.txt"].push_back(
            std::to_string(i) + ";" + q(core::factorLabel(f) + std::to_string(core::distanceMeters(d))) + ";" +
            std::to_string(core::totalDistance(f, d)) + ";" + std::to_string(core::relaySwimmers(f)));
    }
    files["lststyle.txt"] = {"idStyle;Style;StyleAbrev"};
    for (int stroke : {0, 2, 3, 1, 4, 5})
        files["lststyle.txt"].push_back(std::to_string(styleId(stroke)) + ";" + q(core::strokeName(stroke)) + ";" +
                                        q(core::strokeShort(stroke)));
    files["lstconc.txt"] = {"id;bib;lastname;firstname;birthyear;abNat;abCat"};
    files["lstconc.txt"].insert(files["lstconc.txt"].end(), conc.begin(), conc.end());
    // A fixed test race 999 in round 1 always comes first.
    files["lstrace.txt"] = {"event;round;nbHeat;idLen;idStyle;abCat;date;time", "999;1;10;0;0;\"H\";\"\";\"23:59\";"};
    files["lstrace.txt"].insert(files["lstrace.txt"].end(), m_race.begin(), m_race.end());
    files["lsttitpr.txt"] = {"event;round;text", "999;1;\"TIMING TEST: THIS IS NOT AN OFFICIAL RACE\";\"\";\"\""};
    // Fields 0 and 1 of a race line are its number and round; each race gets the meet name as its
    // title.
    for (const auto& r : m_race) {
        const auto f = core::splitList(r, ';');
        files["lsttitpr.txt"].push_back(f[0] + ";" + f[1] + ";" + q(m_store.mainData().name()) + ";\"\";\"\"");
    }
    files["lststart.txt"] = {"event;round;heat;lane;relais;idBib"};
    files["lststart.txt"].insert(files["lststart.txt"].end(), m_start.begin(), m_start.end());
    files["lstround.txt"] = {"idRound;TITLE;RoundAbrev;roundtext;sequence"};
    for (const auto& r : m_rounds)
        files["lstround.txt"].push_back(r.second);
    files["lstrec.txt"] = {"idLen;idStyle;idRec;abCat;time;name;date;place"};
    files["lstrec.txt"].insert(files["lstrec.txt"].end(), m_rec.begin(), m_rec.end());

    for (const auto& [name, lines] : files) {
        std::string bytes;
        for (const auto& l : lines)
            bytes += toWindows1252(l) + "\n";
        const std::string path = QDir(dir).filePath(QString::fromStdString(name)).toStdString();
        if (Status s = core::writeFileInFolder(dir.toStdString(), name, bytes); !s)
            return s.error();
        m_report.files.push_back(path);
    }
    m_ask.setStatusText(core::textFmt("M24", m_report.startLines));
    return m_report;
}

} // namespace

// Searches from the end, so the last matching entry wins. If any entry contains a blank, the whole
// designator must match. Otherwise only the part before the first blank is compared: list
// {"1","2","3"} and "2 5" give index 1.
int aresHeatIndex(const std::vector<std::string>& list, const std::string& designator) {
    if (designator.empty())
        return -1;
    // A list of plain designators ("1;2;3", "A;B") names no age group; compare the first part only.
    const bool withAgeGroups =
        std::any_of(list.begin(), list.end(), [](const std::string& s) { return s.find(' ') != std::string::npos; });
    const std::string wanted = withAgeGroups ? designator : designator.substr(0, designator.find(' '));
    for (size_t i = list.size(); i-- > 0;)
        if (core::trim(list[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

std::string toWindows1252(const std::string& utf8) {
    static const std::map<char32_t, unsigned char> special = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    std::string out;
    // ASCII and U+00A0 to U+00FF keep their value as one byte, and the code points in the table
    // map to their listed byte. Anything else, including U+0080 to U+009F, becomes '?'.
    for (char32_t c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
        } else if (auto it = special.find(c); it != special.end()) {
            out += static_cast<char>(it->second);
        } else {
            out += '?';
        }
    }
    return out;
}

// Without an open meet database nothing is asked and nothing is written.
Outcome<AresReport> writeAresFiles(store::MeetStore& store, const AresOptions& options, core::Prompter& ask) {
    if (!store.meet().dbMeeting())
        return makeError("no meet is open", "ARES export");
    Writer w(store, options, ask);
    return w.run();
}

} // namespace wavelo::timing
