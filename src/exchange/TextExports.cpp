/*
 * Writes tab-separated text exports (results, participants, club addresses, accreditation lists)
 * from the open meet and base databases. exportText checks that the databases are open and asks
 * before replacing a file. For the first three kinds it opens the file before anything is
 * computed, lets a Writer add lines, and commits only if the run was not cancelled. Accreditation
 * works differently: it computes every line first, grouped by person type, then writes one file
 * per group and asks about each one. OutFile keeps all lines in memory and writes them in one
 * QSaveFile commit, so an existing file is replaced only by a complete one.
 */
#include "exchange/TextExports.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/RankedList.h"
#include "meet/TRennTable.h"
#include "store/base/AddressText.h"
#include "store/base/BaseData.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace wavelo::exchange {

using store::Value;

namespace {

// A null value reads as 0 here and as an empty text in textOf, so optional columns need no checks
// of their own.
int intOf(const Value& v) { return v.isNull() ? 0 : static_cast<int>(v.toInt()); }
std::string textOf(const Value& v) { return v.isNull() ? std::string() : v.toText(); }
// Only the first 10 characters (yyyy-MM-dd) are parsed, so a stored text with a time part still
// gives its date; anything else gives an invalid date, which dateText prints as empty.
QDate dateOf(const Value& v) { return QDate::fromString(QString::fromStdString(textOf(v)).left(10), Qt::ISODate); }
std::string dateText(const QDate& d) { return d.isValid() ? d.toString("dd.MM.yyyy").toStdString() : std::string(); }
// A positional parameter with no name, bound to the ?1 placeholders of the queries below.
store::Param prm(Value v) { return store::Param{"", std::move(v)}; }

// Items separated by ",", ";" or blanks.
std::vector<std::string> items(const std::string& text) {
    // The blank appended to the text flushes the last item, and runs of separators add no empty
    // items: "ATH, OFF;;PRE" gives ATH, OFF, PRE.
    std::vector<std::string> out;
    std::string cur;
    for (char c : text + " ") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// Comparison ignores case, so a type or zone typed as "ath" matches a stored "ATH".
bool sameItem(const std::string& a, const std::string& b) { return core::toUpperUtf8(a) == core::toUpperUtf8(b); }

// The first `n` lines of a text, missing lines empty, joined by tabs.
std::string firstLines(const std::string& text, int n) {
    std::vector<std::string> lines;
    std::string cur;
    // Line ends are split on LF and CR is dropped, so CRLF and LF texts give the same lines.
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    // A last line without a line end is kept, while a text ending in a line end adds no empty
    // line.
    if (!cur.empty())
        lines.push_back(cur);
    std::string out;
    // Always exactly `n` fields, and lines beyond `n` are dropped: "A\nB" with n = 4 gives
    // "A\tB\t\t".
    for (int i = 0; i < n; ++i)
        out += (i ? "\t" : "") + tabField(i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : "");
    return out;
}

// A file opened before anything is computed (so a file that cannot be written is refused first)
// and committed only when everything was written.
class OutFile {
public:
    explicit OutFile(const std::string& path) : m_path(path), m_file(QString::fromStdString(path)) {}
    // QSaveFile writes to a temporary file, so opening does not touch an existing file at the
    // path; failure gives G78 with the path.
    Status open() {
        if (!m_file.open(QIODevice::WriteOnly))
            return makeError(m_path + "\n" + core::text("G78"), {}, "G78");
        return {};
    }
    // Lines only collect in memory; nothing reaches the disk before commit.
    void line(const std::string& s) { m_bytes += s + "\r\n"; }
    // A short write or a failed commit gives G41. An OutFile destroyed without commit leaves the
    // target as it was.
    Status commit() {
        if (m_file.write(m_bytes.data(), static_cast<qint64>(m_bytes.size())) != static_cast<qint64>(m_bytes.size()) ||
            !m_file.commit())
            return makeError(core::text("G41"), m_path, "G41");
        return {};
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    QSaveFile m_file;
    std::string m_bytes;
};

// State of one export run. It keeps references to the options and the report, which must outlive
// it; m_meet is used unchecked by results, participants and accreditation, so those need an open
// meet.
class Writer {
public:
    Writer(store::MeetStore& store, const TextExportOptions& o, TextExportReport& r)
        : m_store(store), m_opt(o), m_report(r), m_meet(store.meet().dbMeeting()), m_base(store.base().dbStamm()) {}

    Status results(OutFile& f);
    Status participants(OutFile& f);
    Status addresses(OutFile& f);
    // Lines of the chosen persons, by type (all under "" without a file per type).
    Outcome<std::map<std::string, std::vector<std::string>>> accreditation(const std::vector<std::string>& zones);

private:
    // Counts each written line in the report. Every 10th line calls the progress callback: with
    // items at 10 it calls progress(10), and a false sets cancelled, so the caller stops and
    // returns a success status that exportText must check.
    bool counted() {
        ++m_report.items;
        if (m_opt.progress && m_report.items % 10 == 0 && !m_opt.progress(m_report.items)) {
            m_report.cancelled = true;
            return false;
        }
        return true;
    }
    std::string club(const std::string& code, int kind) {
        // The 0x1f separator keeps keys apart: code "A" with kind 12 and code "A1" with kind 2
        // would both be "A12" without it.
        const auto key = code + "\x1f" + std::to_string(kind);
        auto it = m_clubs.find(key);
        if (it == m_clubs.end())
            it = m_clubs.emplace(key, store::clubDesignation(m_base, code, kind)).first;
        return it->second;
    }
    std::string clubFields(const std::string& code) {
        // Kinds 0, 4 and 5 fill the CLUB, REGION and NATION columns, in the order of the headers.
        return tabField(club(code, 0)) + "\t" + tabField(club(code, 4)) + "\t" + tabField(club(code, 5));
    }

    store::MeetStore& m_store;
    const TextExportOptions& m_opt;
    TextExportReport& m_report;
    store::Database* m_meet;
    const store::Database* m_base;
    std::map<std::string, std::string> m_clubs;
};

Status Writer::results(OutFile& f) {
    f.line(textExportHeader(TextExportKind::Results));
    meet::TRennTable rn(*m_meet, m_base, m_store.meetingIni());
    // Selects the events chosen in the options.
    rn.select(m_opt.events, false, true);
    // An event number met twice in the selection is written only once.
    std::set<int> done;
    struct Person {
        QDate birth;
        int gender = 0;
        bool relay = false;
    };
    // Birthdate, gender and relay flag of every swimmer are loaded once, so each result row is
    // looked up without a query of its own.
    std::map<std::int64_t, Person> persons;
    auto rows = m_meet->select("SELECT \"SW-ID\", Birthdate, IFNULL(Geschlecht, 0), IFNULL(IstStaffel, 0) FROM "
                               "schwimmer");
    if (!rows)
        return rows.error();
    for (const auto& r : rows->rows)
        persons[r[0].toInt()] = {dateOf(r[1]), intOf(r[2]), intOf(r[3]) != 0};
    while (rn.next()) {
        const int number = rn.number();
        if (!done.insert(number).second)
            continue;
        const std::string discipline = rn.disciplineText();
        auto groups = meet::rankedEvent(m_store, number, meet::ListOptions{});
        if (!groups)
            return groups.error();
        for (const auto& g : *groups) {
            for (const auto& row : g.rows) {
                // operator[] gives a default Person for an id not loaded: no birthdate and sex
                // "X".
                const Person& p = persons[row.swId];
                const std::string time = core::trim(row.timeText);
                // A status text wins. Otherwise a place is shown only with a time, taken from
                // placeText or else sortRank (3 gives "3."); a row with neither status nor time
                // has an empty rank.
                std::string rank;
                if (!row.statusText.empty())
                    rank = row.statusText;
                else if (!time.empty())
                    rank = !row.placeText.empty() ? row.placeText
                                                  : (row.sortRank > 0 ? std::to_string(row.sortRank) + "." : "");
                const char* sex = p.gender == core::Men ? "M" : p.gender == core::Women ? "F" : "X";
                // Relays get no birthdate, TIME_N is plain seconds from the hundredths, and 0
                // points print as an empty field.
                f.line(tabField(row.name) + "\t" + (p.relay || row.relay ? "" : dateText(p.birth)) + "\t" + sex + "\t" +
                       clubFields(row.club) + "\t" + tabField(time) + "\t" +
                       (time.empty() ? "" : secondsText(core::toHundredths(row.time))) + "\t" +
                       (row.points != 0 ? std::to_string(row.points) : "") + "\t" + tabField(rank) + "\t" +
                       std::to_string(number) + "\t" + tabField(discipline) + "\t" + tabField(g.ageText));
                // On cancel the status is success; the cancelled flag in the report keeps the file
                // from being committed.
                if (!counted())
                    return {};
            }
        }
    }
    return {};
}

Status Writer::participants(OutFile& f) {
    f.line(textExportHeader(TextExportKind::Participants));
    // Discipline text of every event.
    std::map<int, std::string> disciplines;
    {
        meet::TRennTable rn(*m_meet, m_base, m_store.meetingIni());
        rn.select("", false, true);
        while (rn.next())
            disciplines.emplace(rn.number(), rn.disciplineText());
    }
    struct Combined {
        std::string title;
        bool points = false, rankAll = false;
    };
    std::map<std::string, Combined> combined;
    // A failed query leaves the map empty, and unknown combined rankings then fall back to the
    // defaults below.
    if (auto mk = m_meet->select("SELECT \"MK-ID\", Bezeichnung, IFNULL(SumType, 0), IFNULL(RankAll, 0) FROM "
                                 "mkstruc")) {
        for (const auto& r : mk->rows)
            combined[textOf(r[0])] = {textOf(r[1]), intOf(r[2]) == 1, intOf(r[3]) != 0};
    }
    // The mask is matched against "club,region,nation", the same three kinds as clubFields.
    const core::TVelMask mask(m_opt.clubMask);
    auto swimmers = m_meet->select("SELECT \"SW-ID\", Name, Vorname, Birthdate, KlubAbk FROM schwimmer WHERE "
                                   "IFNULL(IstStaffel, 0) = 0 ORDER BY KlubAbk, Name, Vorname, \"SW-ID\"");
    if (!swimmers)
        return swimmers.error();
    for (const auto& s : swimmers->rows) {
        const std::string code = textOf(s[4]);
        if (!mask.isEmpty() && !mask.matches(code + "," + club(code, 4) + "," + club(code, 5)))
            continue;
        // The queries below run once per swimmer.
        const auto id = s[0].toInt();
        // Only swims with a result count: an entry not swum yet has neither time nor place to print.
        auto rows = m_meet->select("SELECT Nummer, IFNULL(Rang, 0), Zeit FROM meldung WHERE \"SW-ID\" = ?1 AND "
                                   "IFNULL(SortCode, 0) IN (0, 1) AND IFNULL(Zeit, 0) >= 11 ORDER BY Nummer, RecType, "
                                   "KatCode",
                                   {prm(Value(id))});
        if (!rows)
            return rows.error();
        struct Slot {
            int event = 0, rank = 0;
            core::SwimTime time = 0;
        };
        // At most 9 events per swimmer, the 9 STYLE/TIME/PLACE groups of the header, in event
        // number order.
        std::vector<Slot> slots;
        for (const auto& r : rows->rows) {
            const int event = intOf(r[0]), rank = intOf(r[1]);
            const auto time = static_cast<core::SwimTime>(intOf(r[2]));
            auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& sl) { return sl.event == event; });
            if (it == slots.end()) {
                // A tenth distinct event is dropped, while later rows of events already held still
                // merge into their slot.
                if (slots.size() == 9)
                    continue;
                slots.push_back({event, rank, time});
                continue;
            }
            // A rank of 0 means none. With slot rank 0 a new 4 is taken; with slot rank 4 a new 2
            // replaces it; a new 0 never does.
            if (rank > 0 && (it->rank <= 0 || rank < it->rank))
                it->rank = rank;
            if (time < it->time)
                it->time = time;
        }
        // A swimmer without any result gets no line at all.
        if (slots.empty())
            continue;
        std::string line = tabField(core::swimmerName(textOf(s[1]), textOf(s[2]), store::ruleContext().nameStyle)) +
                           "\t" + dateText(dateOf(s[3])) + "\t" + tabField(club(code, 1)) + "\t" + tabField(code);
        // Unused groups get three empty fields each, so every line has the header's column count.
        for (std::size_t i = 0; i < 9; ++i) {
            if (i < slots.size()) {
                const Slot& sl = slots[i];
                line += "\t" + tabField(disciplines[sl.event]) + "\t" +
                        tabField(core::trim(core::formatTime(sl.time))) + "\t" +
                        (sl.rank > 0 ? std::to_string(sl.rank) + "." : "");
            } else {
                line += "\t\t\t";
            }
        }
        // At most 3 combined rankings with a rank, matching the three MKTITLE/MKTOTAL/MKPLACE
        // groups.
        auto mk = m_meet->select("SELECT \"MK-ID\", IFNULL(Summe, 0), IFNULL(Rang, 0), IFNULL(ResCount, 0) FROM mkref "
                                 "WHERE \"SW-ID\" = ?1 AND IFNULL(Rang, 0) > 0 AND IFNULL(SortCode, 0) = 0 ORDER BY "
                                 "\"MK-ID\" LIMIT 3",
                                 {prm(Value(id))});
        int written = 0;
        if (mk) {
            for (const auto& r : mk->rows) {
                // An unknown id gives an empty title, and its total is then formatted as a time.
                const Combined& c = combined[textOf(r[0])];
                const int sum = intOf(r[1]);
                std::string total;
                // The total shows only when ResCount is 0 or the ranking ranks all. A points sum
                // prints as 10000 minus the stored sum, never below 0 (8766 gives 1234); otherwise
                // the sum is hundredths formatted as a time.
                if (intOf(r[3]) == 0 || c.rankAll)
                    total = c.points ? std::to_string(std::max(0, 10000 - sum))
                                     : core::trim(core::formatTime(core::fromHundredths(sum)));
                line += "\t" + tabField(c.title) + "\t" + total + "\t" + std::to_string(intOf(r[2])) + ".";
                ++written;
            }
        }
        for (; written < 3; ++written)
            line += "\t\t\t";
        f.line(line);
        if (!counted())
            return {};
    }
    return {};
}

Status Writer::addresses(OutFile& f) {
    // The contact columns need both an open meet and the option, and the header is built with the
    // same flag.
    const bool meetOpen = m_meet != nullptr && m_opt.withMeetAddress;
    f.line(textExportHeader(TextExportKind::Addresses, {}, meetOpen));
    std::set<std::string> withEntries;
    // The club filter applies only with an open meet; without one, every club matching the mask is
    // written.
    const bool onlyMeet = m_opt.onlyMeetClubs && m_meet;
    if (onlyMeet) {
        auto r = m_meet->select("SELECT KlubAbk FROM statistik WHERE IFNULL(HasMeldungen, 0) <> 0");
        if (!r)
            return r.error();
        for (const auto& row : r->rows)
            withEntries.insert(textOf(row[0]));
    }
    const core::TVelMask mask(m_opt.regionMask);
    auto clubs = m_base->select("SELECT KlubAbk, AbkLang, Region, Name60, Name30, Nation FROM klub ORDER BY KlubAbk");
    if (!clubs)
        return clubs.error();
    for (const auto& c : clubs->rows) {
        const std::string code = textOf(c[0]), region = textOf(c[2]), nation = textOf(c[5]);
        if (!mask.isEmpty() && !mask.matches(region + "," + nation))
            continue;
        if (onlyMeet && !withEntries.count(code))
            continue;
        std::string line;
        // Each of the six club columns ends with a tab, so the first address block follows
        // directly.
        for (int i = 0; i < 6; ++i)
            line += tabField(textOf(c[static_cast<std::size_t>(i)])) + "\t";
        // Always four fields: a club with no address of that kind gets four empty fields, and
        // lines beyond the fourth are dropped.
        auto block = [&](store::AddressKind kind) {
            const auto a = store::clubAddress(m_base, m_meet, code, kind);
            if (!a.found)
                return firstLines("", 4);
            const store::AddressFields fields{a.name, a.strasse, a.strasse2, a.plz, a.ort, a.state};
            return firstLines(store::addressBlockWithName(fields, nation, m_opt.homeNation, textOf(c[3]), textOf(c[4]),
                                                          false, store::ClubAddressNoName),
                              4);
        };
        line += block(store::AddressKind::Official);
        // Contact columns only when the header has them, keeping fields and column names aligned.
        if (meetOpen)
            line += "\t" + block(store::AddressKind::Contact);
        f.line(line);
        if (!counted())
            return {};
    }
    return {};
}

Outcome<std::map<std::string, std::vector<std::string>>> Writer::accreditation(const std::vector<std::string>& zones) {
    // An empty type list selects every person who has a type.
    const auto chosen = items(m_opt.types);
    std::map<std::string, std::vector<std::string>> out;
    auto persons = m_meet->select("SELECT Name, Vorname, Birthdate, KlubAbk, AcType, AcZones FROM schwimmer WHERE "
                                  "IFNULL(AcType, '') <> '' ORDER BY Name, Vorname, \"SW-ID\"");
    if (!persons)
        return persons.error();
    for (const auto& p : persons->rows) {
        const std::string type = textOf(p[4]);
        // A person whose type matches none of the chosen types, ignoring case, is left out.
        if (!chosen.empty() &&
            std::none_of(chosen.begin(), chosen.end(), [&](const std::string& t) { return sameItem(t, type); }))
            continue;
        const auto held = items(textOf(p[5]));
        std::string line = tabField(textOf(p[0])) + "\t" + tabField(textOf(p[1])) + "\t" + dateText(dateOf(p[2])) +
                           "\t" + clubFields(textOf(p[3])) + "\t" + tabField(type);
        // One column per zone, in the zone order of the header: with zones A and B and a person
        // holding "b", the line ends in "\t-\tB".
        for (const auto& z : zones) {
            const bool has =
                std::any_of(held.begin(), held.end(), [&](const std::string& h) { return sameItem(h, z); });
            // The "-" of a zone not held is this file's own marker, not a text of the person.
            line += "\t" + (has ? tabField(z) : std::string("-"));
        }
        // Without a file per type, every line goes under the empty key. The map sorts types, so
        // files are written in type order.
        out[m_opt.filePerType ? type : std::string()].push_back(line);
        // The partial map is returned; the caller sees report.cancelled and writes nothing.
        if (!counted())
            return out;
    }
    return out;
}

// `meet` must not be null. Without an acZone table the list is empty, and the header then has only
// its seven fixed columns.
Outcome<std::vector<std::string>> accreditationZones(const store::Database* meet) {
    auto exists = meet->select("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'acZone'");
    if (!exists)
        return exists.error();
    std::vector<std::string> zones;
    if (exists->rows.empty())
        return zones; // accreditation never used in this meet
    auto r = meet->select("SELECT Id FROM acZone ORDER BY Id");
    if (!r)
        return r.error();
    for (const auto& row : r->rows)
        zones.push_back(textOf(row[0]));
    return zones;
}

// Unlike the other kinds, every line is computed before any file is opened or any question is
// asked.
Outcome<TextExportReport> exportAccreditation(store::MeetStore& store, const TextExportOptions& o,
                                              const std::string& path, core::Prompter& ask) {
    TextExportReport report;
    auto zones = accreditationZones(store.meet().dbMeeting());
    if (!zones)
        return zones.error();
    Writer w(store, o, report);
    auto byType = w.accreditation(*zones);
    if (!byType)
        return byType.error();
    if (report.cancelled)
        return report;
    // operator[] adds an empty group, so the single file is written even with no persons; with a
    // file per type, no persons means no file.
    if (!o.filePerType)
        (*byType)[std::string()]; // the one file, with its header even without persons
    const std::string header = textExportHeader(TextExportKind::Accreditation, *zones);
    for (const auto& [type, lines] : *byType) {
        const std::string file = o.filePerType ? fileForType(path, type) : path;
        // Each existing file is asked about separately: cancel stops, and files already written
        // stay written and listed in report.files; no skips only this file.
        if (QFileInfo::exists(QString::fromStdString(file))) {
            const auto a = ask.askYesNoCancel(core::textFmt("G10", file));
            if (a == core::Answer::Cancel) {
                report.cancelled = true;
                return report;
            }
            if (a == core::Answer::No) {
                report.skipped.push_back(file);
                continue;
            }
        }
        OutFile f(file);
        // A failed open or commit returns an error, and files written before it stay in place.
        if (auto st = f.open(); !st)
            return st.error();
        f.line(header);
        for (const auto& l : lines)
            f.line(l);
        if (auto st = f.commit(); !st)
            return st.error();
        report.files.push_back(file);
    }
    return report;
}

} // namespace

// Each tab, CR and LF becomes a blank, and an empty text stays empty.
std::string tabField(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    // A formula sign in front gets an apostrophe: "-5" gives "'-5".
    if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@'))
        s.insert(0, 1, '\'');
    return s;
}

std::string secondsText(int hundredths) {
    // The sign is taken off first so the remainder is never negative: -5 gives "-0.05".
    const bool negative = hundredths < 0;
    const int h = negative ? -hundredths : hundredths;
    const int cents = h % 100;
    return (negative ? "-" : "") + std::to_string(h / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

std::string fileForType(const std::string& path, const std::string& type) {
    const QFileInfo fi(QString::fromStdString(path));
    // Only the last suffix counts: "a.tar.gz" with type T gives "a.tar_T.gz", and "out" with no
    // suffix gives "out_T".
    const QString suffix = fi.suffix();
    QString base = QString::fromStdString(path);
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    // A type is a short code typed by the user; it must not lead the file into another directory.
    QString safe = QString::fromStdString(type);
    // Separators of directories and drives become "_": type "A/B" gives "out_A_B".
    for (QChar& c : safe)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return (base + "_" + safe + (suffix.isEmpty() ? QString() : "." + suffix)).toStdString();
}

// The column lists must match what the writers put on each line: 9 event groups and 3 combined
// groups for participants, and one column per zone id for accreditation.
std::string textExportHeader(TextExportKind kind, const std::vector<std::string>& zones, bool meetOpen) {
    switch (kind) {
    case TextExportKind::Results:
        return "NAME\tBIRTHDATE\tSEX\tCLUB\tREGION\tNATION\tTIME\tTIME_N\tPOINTS\tRANK\tEV_NUMBER\tEV_NAME\tCATEGORY";
    case TextExportKind::Participants: {
        std::string h = "NAME\tBIRTHDATE\tLONGKLUB\tSHORTKLUB";
        for (int n = 1; n <= 9; ++n) {
            const auto i = std::to_string(n);
            h += "\tSTYLE" + i + "\tTIME" + i + "\tPLACE" + i;
        }
        for (int n = 1; n <= 3; ++n) {
            const auto i = std::to_string(n);
            h += "\tMKTITLE" + i + "\tMKTOTAL" + i + "\tMKPLACE" + i;
        }
        return h;
    }
    case TextExportKind::Addresses:
        return std::string("KLUBABK\tABKLANG\tREGION\tNAME60\tNAME30\tNATION\tADRESSE1\tADRESSE2\tADRESSE3\tADRESSE4") +
               (meetOpen ? "\tKS_ADRESSE1\tKS_ADRESSE2\tKS_ADRESSE3\tKS_ADRESSE4" : "");
    case TextExportKind::Accreditation: {
        std::string h = "Name\tFirstname\tBirthdate\tClub\tRegion\tNation\tType";
        for (const auto& z : zones)
            h += "\tZone" + z;
        return h;
    }
    }
    return {};
}

Outcome<TextExportReport> exportText(store::MeetStore& store, const TextExportOptions& o, const std::string& path,
                                     core::Prompter& ask) {
    // The base data are needed by every kind, the meet by all but addresses.
    if (!store.base().dbStamm())
        return makeError("the base data are not open");
    if (o.kind != TextExportKind::Addresses && !store.meet().dbMeeting())
        return makeError("no meet is open");
    if (o.kind == TextExportKind::Accreditation)
        return exportAccreditation(store, o, path, ask);

    TextExportReport report;
    // Answering no is returned as an error, not as a report.
    if (QFileInfo::exists(QString::fromStdString(path)) && !ask.askYesNo(core::textFmt("G10", path)))
        return makeError("the file already there was left unchanged", path);
    // The file is opened before the Writer runs, so a path that cannot be written fails before any
    // query.
    OutFile f(path);
    if (auto st = f.open(); !st)
        return st.error();
    Writer w(store, o, report);
    Status st;
    switch (o.kind) {
    case TextExportKind::Results: st = w.results(f); break;
    case TextExportKind::Participants: st = w.participants(f); break;
    // Every kind other than Results and Participants that gets here is Addresses, since
    // accreditation returned above.
    default: st = w.addresses(f); break;
    }
    if (!st)
        return st.error();
    // Leaving without commit discards the QSaveFile's temporary file.
    if (report.cancelled)
        return report; // the file already there stays as it was
    if (auto c = f.commit(); !c)
        return c.error();
    report.files.push_back(path);
    return report;
}

} // namespace wavelo::exchange
