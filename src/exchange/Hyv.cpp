/*
 * Writes the open meet's events as Hy-Tek invitation text and reads such text back into events.
 * buildHyv queries the meet and base databases for the meet's name, dates, pool, disciplines and
 * events with their age groups, and joins fields with ";" into CR LF lines. exportHyv writes that
 * text under the name hyvFileName derives. parseHyv splits bytes into lines, takes the first line
 * that is not blank as the header and each later one as an event, and collects a warning for each
 * line or field it leaves out. importHyv groups the parsed events by number and discipline and
 * adds them inside one transaction on each database.
 */
#include "exchange/Hyv.h"

#include "core/settings/SafeFile.h"
#include "core/values/SwimCodes.h"
#include "exchange/Sdif.h"
#include "meet/EventStructure.h"
#include "store/base/BaseData.h"
#include "store/data/DmoBase.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#ifndef WAVELO_VERSION
// Used only in the header's program field; a build that defines no version writes "Wavelo Meet 0".
#define WAVELO_VERSION "0"
#endif

namespace wavelo::exchange {

using store::Param;
using store::Value;

namespace {

// Wraps a value as a parameter without a name, so the queries below bind by position through ?1,
// ?2.
Param p(Value v) { return Param{"", std::move(v)}; }

// Strips spaces and tabs at both ends only; other whitespace stays, and an all-blank text gives an
// empty string.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// An invalid date, as when the meet has no periods, gives an empty field rather than text.
std::string dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")).toStdString() : "";
}

// Text that does not match MM/dd/yyyy gives an invalid QDate; callers test isValid rather than
// expecting an error.
QDate parseDate(const std::string& t) {
    return QDate::fromString(QString::fromStdString(trimmed(t)), QStringLiteral("MM/dd/yyyy"));
}

// A fee in the currency unit with two decimals and a point: "12.50", "0" for none.
std::string feeText(core::Money m) {
    // Zero and negative amounts both write "0", the file's value for no fee.
    if (m.units <= 0)
        return "0";
    // The two divisions turn units into cents and then into whole amount and cents: 125000 units
    // are 1250 cents, written "12.50"; any remainder below a cent is dropped.
    const std::int64_t cents = m.units / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// At most six digits keeps the std::stoi calls in parseHyv from throwing or overflowing; an empty
// text fails too.
bool digitsOnly(const std::string& s) {
    return !s.empty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the leading digits only, so "1A" and "1B" both give 1 and "A1" gives 0; more than five
// digits also give 0, which keeps std::stoi in range.
int numberOf(const std::string& text) {
    std::string d;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        d += c;
    }
    return d.empty() || d.size() > 5 ? 0 : std::stoi(d);
}

// Each ";" starts a new field, so a line with n separators gives n + 1 fields, an empty line one
// empty field, and a trailing ";" an empty last field.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto semi = line.find(';', start);
        out.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return out;
}

// Fields may not carry the separator: it would shift every field after it.
std::string field(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ';', ',');
    // CR and LF become blanks because parseHyv splits lines at LF; one left in a field would end
    // its line early.
    std::replace(t.begin(), t.end(), '\r', ' ');
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}

} // namespace

// A path whose extension is already hyv, in any case, comes back unchanged; otherwise the last
// extension is replaced, so "out/meet.txt" gives "out/meet.hyv" and "meet" gives "meet.hyv".
std::string hyvFileName(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (info.suffix().compare(QLatin1String("hyv"), Qt::CaseInsensitive) == 0)
        return path;
    const QString dir = info.path();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // A bare name has the directory "." in QFileInfo; it stays bare instead of gaining "./".
    return ((dir == QLatin1String(".") && path.find('/') == std::string::npos ? QString() : dir + "/") + base + ".hyv")
        .toStdString();
}

Outcome<std::string> buildHyv(store::MeetStore& store, const HyvExportOptions& options, HyvExportReport& report) {
    store::Database* meetDb = store.meet().dbMeeting();
    store::Database* baseDb = store.base().dbStamm();
    if (!meetDb || !baseDb)
        return makeError("No meet is open");
    const store::MainData main = store.mainData();
    QDate first, last;
    // The first and last days are the earliest and latest period dates; with no periods or a
    // failed query both stay invalid and are written empty.
    if (auto d = meetDb->select("SELECT MIN(Datum), MAX(Datum) FROM abschnitte"); d && !d->rows.empty()) {
        first = QDate::fromString(QString::fromStdString(d->rows[0][0].toText()), Qt::ISODate);
        last = QDate::fromString(QString::fromStdString(d->rows[0][1].toText()), Qt::ISODate);
    }
    const int pool = main.poolIndex();
    // Eleven header fields; pool index 0 writes S, 2 writes Y and any other value L, and the
    // allowConverted option chooses between BY and BN.
    std::vector<std::string> header = {field(main.name()),
                                       dateText(first),
                                       dateText(last),
                                       dateText(main.ageDate()),
                                       pool == 0   ? "S"
                                       : pool == 2 ? "Y"
                                                   : "L",
                                       field(main.place()),
                                       "",
                                       "Mar-Tide Software",
                                       std::string("Wavelo Meet ") + WAVELO_VERSION,
                                       options.allowConverted ? "BY" : "BN",
                                       "0"};
    std::string out;
    // Joins the fields with ";" and no trailing separator, converts the line to Windows-1252 and
    // ends it with CR LF before appending it to out.
    auto line = [&](const std::vector<std::string>& fields) {
        std::string l;
        for (std::size_t i = 0; i < fields.size(); ++i)
            l += (i ? ";" : "") + fields[i];
        out += toWindows1252(l) + "\r\n";
    };
    line(header);

    // Discipline ID to factor, distance index and stroke, read once for all events; an event whose
    // discipline is missing here writes zeros for all three.
    std::map<std::int64_t, std::tuple<int, int, int>> disc;
    if (auto d = baseDb->select("SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0) FROM disziplin"))
        for (const auto& row : d->rows)
            disc[row[0].toInt()] = {static_cast<int>(row[1].toInt()), static_cast<int>(row[2].toInt()),
                                    static_cast<int>(row[3].toInt())};
    // Ordered by number so the lines come out in event order; a failure here ends the export,
    // whereas a failure of the discipline or age group queries only leaves values at zero.
    auto evs = meetDb->select("SELECT Nummer, \"RN-ID\", IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), "
                              "IFNULL(MinAlter, 0), IFNULL(MaxAlter, 99), IFNULL(Startgeld, 0) FROM rennen "
                              "ORDER BY Nummer");
    if (!evs)
        return evs.error();
    for (const auto& row : evs->rows) {
        const auto rnId = row[1];
        bool finals = false;
        core::SwimTime qualifying = 0;
        // Finals is set when any age group of the event has finals; the qualifying time comes from
        // an age group with Code 1 spanning 0 to 99, the last such row winning.
        if (auto cats = meetDb->select("SELECT Code, IFNULL(Finals, 0), IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99), "
                                       "IFNULL(Limite1, 0) FROM kategorie WHERE \"RN-ID\" = ?1",
                                       {p(rnId)}))
            for (const auto& c : cats->rows) {
                finals = finals || c[1].toInt() != 0;
                if (c[0].toInt() == 1 && c[2].toInt() == 0 && c[3].toInt() == 99)
                    qualifying = static_cast<core::SwimTime>(c[4].toInt());
            }
        int factor = 0, distance = 0, stroke = 0;
        if (auto it = disc.find(row[2].toInt()); it != disc.end())
            std::tie(factor, distance, stroke) = it->second;
        const int gender = static_cast<int>(row[3].toInt());
        // Maps the meet's stroke code, used as index, to the file's digit; parseHyv's strokes
        // table is its inverse, and a code outside 0 to 4 writes "1".
        static const char* const digits[] = {"1", "4", "2", "3", "5"};
        const int maxAge = static_cast<int>(row[5].toInt());
        std::string limit;
        // No qualifying time and the maximum time both give an empty field.
        if (core::hasTime(qualifying) && qualifying < core::kMaxTime)
            limit = trimmed(core::formatTime(qualifying));
        // Twelve fields. A top age of 99 or more writes 0, which parseHyv reads back as 99. The
        // distance is the whole race: when relaySwimmers gives 4 and the leg is 50 m, 200 is
        // written, and parseHyv divides relay distances by 4 again.
        line({std::to_string(row[0].toInt()), finals ? "P" : "F",
              gender == 0   ? "M"
              : gender == 1 ? "F"
                            : "X",
              core::isRelayFactor(factor) ? "R" : "I", std::to_string(row[4].toInt()),
              std::to_string(maxAge >= 99 ? 0 : maxAge),
              std::to_string(core::relaySwimmers(factor) * core::distanceMeters(distance)),
              stroke >= 0 && stroke < 5 ? digits[stroke] : "1", "", limit, "", feeText(core::Money{row[6].toInt()})});
        ++report.events;
    }
    return out;
}

Outcome<HyvExportReport> exportHyv(store::MeetStore& store, const HyvExportOptions& options, const std::string& path) {
    HyvExportReport report;
    // The text is built in full first, so a failed build writes no file.
    auto text = buildHyv(store, options, report);
    if (!text)
        return text.error();
    // The reported file is the derived .hyv name, which may differ from path.
    report.file = hyvFileName(path);
    if (auto st = core::writeFileAtomically(report.file, text.value()); !st)
        return st.error();
    return report;
}

Outcome<HyvFile> parseHyv(const std::string& bytes, const std::string& fileName) {
    HyvFile f;
    // Only the last path component goes into messages.
    f.fileName = QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
    auto at = [&](int line) { return f.fileName + ", line " + std::to_string(line) + ": "; };
    std::size_t start = 0;
    int number = 0;
    bool headerRead = false;
    while (start < bytes.size()) {
        // Lines end at LF and the CR of CR LF is dropped below, so both endings read; the last
        // line needs no LF. Line numbers count every line, blank ones included.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Blank lines and a line holding only the byte 0x1A are passed over without a warning.
        if (trimmed(raw).empty() || raw == "\x1a")
            continue;
        // The line is decoded from Windows-1252 before it is split at ";".
        const std::vector<std::string> fl = splitFields(fromWindows1252(singleByteLine(raw)));
        // Missing fields read as empty, so optional trailing fields may be absent.
        auto get = [&](std::size_t i) { return i < fl.size() ? trimmed(fl[i]) : std::string(); };
        // The first line that is not blank is the header; fewer than five fields refuse the whole
        // file, while later header fields may be missing.
        if (!headerRead) {
            headerRead = true;
            if (fl.size() < 5)
                return makeError("the header line has " + std::to_string(fl.size()) +
                                     " fields where 11 are expected: not a Hy-Tek invitation file",
                                 at(number));
            f.name = get(0);
            f.first = parseDate(get(1));
            f.last = parseDate(get(2));
            f.ageDate = parseDate(get(3));
            // The course is kept only when field 4 is a single character, otherwise 0.
            f.course = get(4).size() == 1 ? get(4)[0] : 0;
            f.place = get(5);
            // Dates that are present but do not read stay invalid and add a warning; they do not
            // refuse the file.
            for (int i : {1, 2, 3})
                if (!get(static_cast<std::size_t>(i)).empty() && !parseDate(get(static_cast<std::size_t>(i))).isValid())
                    f.warnings.push_back(at(number) + "date \"" + get(static_cast<std::size_t>(i)) +
                                         "\" does not read (MM/DD/YYYY); left out");
            continue;
        }
        // An event line that fails a check is skipped with a warning; the lines after it are still
        // read.
        auto bad = [&](const std::string& why) { f.warnings.push_back(at(number) + why + "; the event is skipped"); };
        // Fields 8 and 10 are not read and 9 and 11 are optional, so eight fields suffice.
        if (fl.size() < 8) {
            bad(std::to_string(fl.size()) + " fields where 12 are expected");
            continue;
        }
        HyvEvent e;
        e.line = number;
        e.number = get(0);
        // The number is kept as written, letters included; only its leading digits must give a
        // positive number.
        if (numberOf(e.number) <= 0) {
            bad("event number \"" + e.number + "\" does not read");
            continue;
        }
        e.finals = get(1) == "P";
        const std::string sex = get(2);
        // Six letters are accepted: M and B map to 0, X to 2, and F, W and G to 1.
        if (sex != "M" && sex != "F" && sex != "X" && sex != "W" && sex != "B" && sex != "G") {
            bad("gender \"" + sex + "\" is none of M, F, X");
            continue;
        }
        e.gender = sex == "M" || sex == "B" ? 0 : sex == "X" ? 2 : 1;
        if (get(3) != "I" && get(3) != "R") {
            bad("type \"" + get(3) + "\" is neither I nor R");
            continue;
        }
        e.relay = get(3) == "R";
        // digitsOnly limits each text to six digits, so the std::stoi calls below cannot throw.
        if (!digitsOnly(get(4)) || !digitsOnly(get(5)) || !digitsOnly(get(6))) {
            bad("ages or distance do not read");
            continue;
        }
        // Ages are capped at 99, and a top age of 0 or of 99 and above is stored as 99.
        e.minAge = std::min(std::stoi(get(4)), 99);
        const int maxAge = std::stoi(get(5));
        e.maxAge = maxAge == 0 || maxAge >= 99 ? 99 : maxAge;
        e.distance = std::stoi(get(6));
        static const std::map<std::string, int> strokes = {{"1", 0}, {"2", 2}, {"3", 3}, {"4", 1}, {"5", 4}};
        auto st = strokes.find(get(7));
        if (st == strokes.end()) {
            bad("stroke \"" + get(7) + "\" is none of 1 to 5");
            continue;
        }
        e.stroke = st->second;
        // A relay line gives the whole distance, so it must divide by 4 and its quarter must be a
        // known distance: 200 reads as 50 m legs, while 150 is refused.
        const int legDistance = e.relay ? e.distance / 4 : e.distance;
        if (core::distanceIndexOf(legDistance) < 0 || (e.relay && e.distance % 4 != 0)) {
            bad("distance " + get(6) + " is not known");
            continue;
        }
        // An unreadable qualifying time or fee is left out with a warning, but the event itself is
        // kept.
        if (const std::string q = get(9); !q.empty()) {
            const core::SwimTime t = core::parseTime(q);
            if (!core::hasTime(t) || !core::timeTextProblem(q).empty())
                f.warnings.push_back(at(number) + "qualifying time \"" + q + "\" does not read; left out");
            else
                e.qualifying = t;
        }
        if (const std::string fee = get(11); !fee.empty()) {
            auto m = core::parseMoney(fee);
            if (!m || m->units < 0)
                f.warnings.push_back(at(number) + "fee \"" + fee + "\" does not read; left out");
            else
                e.fee = *m;
        }
        f.events.push_back(e);
    }
    // No header means the bytes held no line other than blanks or 0x1A.
    if (!headerRead)
        return makeError("the file is empty: not a Hy-Tek invitation file", f.fileName);
    // A file whose event lines all fail is refused, with the first warning added to the message.
    if (f.events.empty())
        return makeError("no event line reads" + (f.warnings.empty() ? std::string() : "\n" + f.warnings.front()),
                         f.fileName);
    return f;
}

Outcome<HyvFile> readHyvFile(const std::string& path) {
    // The whole path is passed as the name; parseHyv keeps only its last component.
    auto bytes = core::readWholeFile(path);
    if (!bytes)
        return bytes.error();
    return parseHyv(bytes.value(), path);
}

Outcome<HyvImportReport> importHyv(store::MeetStore& store, const HyvFile& file) {
    store::Database* meetDb = store.meet().dbMeeting();
    store::Database* baseDb = store.base().dbStamm();
    if (!meetDb || !baseDb)
        return makeError("No meet is open");
    HyvImportReport report;
    report.warnings = file.warnings;
    auto at = [&](int line) { return file.fileName + ", line " + std::to_string(line) + ": "; };

    // Numbers the meet already holds; file events with these numbers are skipped.
    std::set<int> used;
    if (auto r = meetDb->select("SELECT Nummer FROM rennen"))
        for (const auto& row : r->rows)
            used.insert(static_cast<int>(row[0].toInt()));
    // Lines of one number and discipline: one event; their ages its age groups.
    struct Group {
        int number = 0;
        const HyvEvent* first = nullptr;
        std::vector<const HyvEvent*> lines;
    };
    std::vector<Group> groups;
    // Number, gender, relay, distance and stroke identify one event; lines sharing all five, such
    // as "1A" and "1B" with different ages, become one group.
    std::map<std::tuple<int, int, bool, int, int>, std::size_t> byKey;
    std::set<int> taken;
    // Moved numbers start above the highest number in the file and in the meet, so they clash with
    // neither.
    int highest = 0;
    for (const auto& e : file.events)
        highest = std::max(highest, numberOf(e.number));
    for (const auto& n : used)
        highest = std::max(highest, n);
    for (const auto& e : file.events) {
        const auto key = std::make_tuple(numberOf(e.number), e.gender, e.relay, e.distance, e.stroke);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            Group g;
            g.number = numberOf(e.number);
            g.first = &e;
            if (used.count(g.number)) {
                report.warnings.push_back(at(e.line) + "event " + std::to_string(g.number) +
                                          " is in the meet already; skipped");
                ++report.eventsSkipped;
                // The key is marked with -1, so later lines of the same event join no group and
                // are not warned about again.
                byKey[key] = static_cast<std::size_t>(-1);
                continue;
            }
            // The number already belongs to a group of another discipline in this file: with
            // numbers up to 10 in file and meet, a second discipline under 3 becomes 11, a further
            // clash 12.
            if (taken.count(g.number)) {
                const int to = ++highest;
                report.warnings.push_back(at(e.line) + "event " + e.number + " takes the number " + std::to_string(to) +
                                          ": the file gives its number another discipline");
                g.number = to;
            }
            taken.insert(g.number);
            // Groups are indexed by position; the pointers into file.events stay valid because
            // file is not changed here.
            it = byKey.emplace(key, groups.size()).first;
            groups.push_back(g);
        }
        if (it->second != static_cast<std::size_t>(-1))
            groups[it->second].lines.push_back(&e);
    }

    // Each database gets one transaction, opened before any write; every error below returns
    // before either commit.
    store::Transaction baseTx(*baseDb);
    store::Transaction meetTx(*meetDb);
    if (!baseTx.status())
        return baseTx.status().error();
    if (!meetTx.status())
        return meetTx.status().error();
    meet::EventStructure structure(store);
    // A meet without periods gets period 1, dated from the file's first day or today, but only
    // when there is an event to put in it.
    if (auto periods = meetDb->select("SELECT COUNT(*) FROM abschnitte");
        periods && !periods->rows.empty() && periods->rows[0][0].toInt() == 0 && !groups.empty())
        if (auto st = structure.addPeriod(1, file.first.isValid() ? file.first : QDate::currentDate()); !st)
            return st.error();
    // Every new event goes into the lowest-numbered period, or 1 when none can be read.
    int period = 1;
    if (auto r = meetDb->select("SELECT MIN(Nummer) FROM abschnitte"); r && !r->rows.empty() && !r->rows[0][0].isNull())
        period = static_cast<int>(r->rows[0][0].toInt());
    for (const auto& g : groups) {
        const HyvEvent& e = *g.first;
        // Factor 1 for a relay and 0 otherwise, with the leg's distance index and the stroke,
        // selects the discipline; several matches take the lowest ID, and none adds a user
        // discipline after refreshing the table.
        const int factor = e.relay ? 1 : 0;
        const int distance = core::distanceIndexOf(e.relay ? e.distance / 4 : e.distance);
        int disc = 0;
        if (auto d = baseDb->select("SELECT ID FROM disziplin WHERE Faktor = ?1 AND Distanz = ?2 AND Lage = ?3 "
                                    "ORDER BY ID",
                                    {p(Value(factor)), p(Value(distance)), p(Value(e.stroke))});
            d && !d->rows.empty()) {
            disc = static_cast<int>(d->rows[0][0].toInt());
        } else {
            store.base().tblDiszip().refresh();
            auto added = store::addUserDiscipline(store.base(), factor, distance, e.stroke);
            if (!added)
                return Error{added.error().message, at(e.line) + "event " + e.number, added.error().textId};
            disc = added.value();
        }
        meet::NewEvent ne;
        ne.number = g.number;
        ne.disciplineId = disc;
        ne.gender = e.gender;
        ne.period = period;
        // Finals if any line of the group says so; each distinct age range becomes one age group,
        // in the order of its first line.
        ne.finals = std::any_of(g.lines.begin(), g.lines.end(), [](const HyvEvent* l) { return l->finals; }) ? 1 : 0;
        for (const HyvEvent* l : g.lines) {
            const std::pair<int, int> range{l->minAge, l->maxAge};
            if (std::find(ne.ages.begin(), ne.ages.end(), range) == ne.ages.end())
                ne.ages.push_back(range);
        }
        auto rn = structure.addEvent(ne);
        if (!rn)
            return Error{rn.error().message, at(e.line) + "event " + e.number, rn.error().textId};
        ++report.eventsCreated;
        report.ageGroups += static_cast<int>(ne.ages.size());
        // The fee comes from the group's first line only and is set on the event row once it
        // exists; a zero fee leaves the row as addEvent made it.
        if (!e.fee.isZero())
            if (auto st = meetDb->exec("UPDATE rennen SET Startgeld = ?1 WHERE Nummer = ?2",
                                       {p(Value(e.fee.units)), p(Value(g.number))});
                !st)
                return st.error();
        // Each line's qualifying time goes to the new event's age group with the same range; a
        // range with no such row changes nothing.
        for (const HyvEvent* l : g.lines)
            if (core::hasTime(l->qualifying))
                if (auto st = meetDb->exec("UPDATE kategorie SET Limite1 = ?1 WHERE \"RN-ID\" = ?2 AND "
                                           "IFNULL(MinJahr, 0) = ?3 AND IFNULL(MaxJahr, 99) = ?4",
                                           {p(Value(static_cast<std::int64_t>(l->qualifying))), p(Value(rn.value())),
                                            p(Value(l->minAge)), p(Value(l->maxAge))});
                    !st)
                    return st.error();
    }
    // The meet is committed before the base data, which may hold disciplines added above.
    if (auto st = meetTx.commit(); !st)
        return st.error();
    if (auto st = baseTx.commit(); !st)
        return st.error();
    return report;
}

} // namespace wavelo::exchange
