/*
 * Reads and imports a Swiss Timing entry file. parseSwissTiming splits the bytes into lines and
 * the broken-bar fields, decodes each line with lineFields and checks every swimmer line before
 * anything is stored. importSwissTiming then maps each time field to a discipline through its
 * SSCHV code and picks a meet event that fits the swimmer's gender and age. It runs one
 * transaction on the meet and one on the base data, which the Rollback guards undo on any early
 * return. readSwissTimingFile and importSwissTimingFile chain the file read, the parse and the
 * import.
 */
#include "exchange/SwissTiming.h"

#include "core/settings/SafeFile.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/CodePages.h"
#include "exchange/ContactFields.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstdio>
#include <map>
#include <set>

namespace wavelo::exchange {

namespace {

using store::Value;

// SSCHV codes of the time fields 6 to 23; 0 marks the two fields whose discipline depends on the
// gender.
constexpr std::array<int, kSwissTimingTimes> kCodes = {1, 2, 3, 5, 0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 18, 19, 0};

// The decoded text is thrown away; only the decoder's error flag matters, so any byte sequence
// that is not valid UTF-8 gives false.
bool isUtf8(const std::string& s) {
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
    return !dec.hasError();
}

// Always returns at least one element: an empty string or one without `sep` gives a single field,
// and a trailing separator gives an empty last field.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

// Strips only space, tab, CR and LF; this is also what removes the CR left by splitting CRLF files
// at "\n".
std::string trimmed(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && blank(s[b]))
        ++b;
    return s.substr(b);
}

bool allDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A transaction guard: the destructor rolls back only a transaction whose begin succeeded and that
// was never handed to commit, so each early return in importSwissTiming undoes its writes.
struct Rollback {
    store::Database& db;
    bool open = false;
    explicit Rollback(store::Database& d) : db(d) {}
    Status begin() {
        auto st = db.begin();
        open = st.ok();
        return st;
    }
    // `open` is cleared before the commit, so the destructor never rolls back after commit has
    // been called, whatever commit returns.
    Status commit() {
        open = false;
        return db.commit();
    }
    ~Rollback() {
        if (open)
            (void)db.rollback();
    }
};

} // namespace

// Fields 10 and 23 hold the 0 entries of kCodes, so they are settled by gender here before the
// table lookup. Men (0) get 8 in field 10 and 6 in field 23, women the reverse. Field 7 gives
// kCodes[1] = 2, and a field outside 6 to 23 gives 0.
int swissTimingSschvCode(int field, int gender) {
    if (field == 10)
        return gender == 0 ? 8 : 6;
    if (field == 23)
        return gender == 0 ? 6 : 8;
    if (field < 6 || field > 23)
        return 0;
    return kCodes[static_cast<std::size_t>(field - 6)];
}

// Worked cases: "07" gives 2007, "85" gives 1985, "2010" gives 2010. An empty text, "5x" or five
// or more digits gives `noYear`.
int swissTimingYear(const std::string& field, int noYear) {
    const std::string t = trimmed(field);
    if (!allDigits(t) || t.size() > 4)
        return noYear;
    const int v = std::stoi(t);
    if (v < 21)
        return 2000 + v;
    if (v <= 99)
        return 1900 + v;
    return v;
}

namespace {

// Windows-1252 is tried first, then ISO-8859-1; if neither decoder gives a result, the raw bytes
// are kept.
std::string fromLegacy(const std::string& bytes) {
    if (auto d = decodeCodePage(bytes, "CP1252"))
        return *d;
    if (auto d = decodeCodePage(bytes, "ISO-8859-1"))
        return *d;
    return bytes;
}

// The fields of one line. Files come in UTF-8 or Windows-1252, and files pieced together from
// both exist: a line that is valid UTF-8 is read so; any other line is split at the separator of
// its own encoding and each field taken as UTF-8 when it is, else as Windows-1252, so a stray byte
// spoils at most the field it sits in.
std::vector<std::string> lineFields(const std::string& raw) {
    // A line that is valid UTF-8 can only carry the two-byte form of the separator, so it is split
    // on that alone.
    if (isUtf8(raw))
        return split(raw, "\xC2\xA6");
    // The two-byte separator is looked for first, so a mixed line that still uses the UTF-8
    // separator is not split on the lone 0xA6 byte inside it.
    std::vector<std::string> fields =
        raw.find("\xC2\xA6") != std::string::npos ? split(raw, "\xC2\xA6") : split(raw, "\xA6");
    for (auto& f : fields)
        if (!isUtf8(f))
            f = fromLegacy(f);
    return fields;
}

} // namespace

Outcome<SwissTimingFile> parseSwissTiming(const std::string& bytes, const std::string& fileName, int ageYear) {
    std::string text = bytes;
    // A leading UTF-8 byte order mark would otherwise glue itself to the first id and make that
    // line look like a header.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    SwissTimingFile file;
    std::set<std::int64_t> ids;
    const auto lines = split(text, "\n");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line = trimmed(lines[n]);
        if (line.empty())
            continue;
        const int lineNo = static_cast<int>(n) + 1;
        const std::string at = fileName + ", line " + std::to_string(lineNo);
        // The untrimmed line is split and each field is trimmed on its own. fields[0] always
        // exists because split returns at least one element.
        const auto fields = lineFields(lines[n]);
        const std::string idText = trimmed(fields[0]);
        // A first field that is not a positive number of at most 9 digits marks a line that is
        // skipped and not an error. Only the first 20 such line numbers are kept.
        if (!allDigits(idText) || idText.size() > 9 || std::stoll(idText) <= 0) {
            ++file.skippedLines; // a header or comment line
            if (file.skippedLineNumbers.size() < 20)
                file.skippedLineNumbers.push_back(lineNo);
            continue;
        }
        if (fields.size() < 5)
            return makeError("only " + std::to_string(fields.size()) +
                                 " fields separated by \xC2\xA6 where at least 5 (id, name, club, year, gender) are "
                                 "expected",
                             at);
        // With 18 times, 5 to 23 fields are accepted; missing trailing time fields leave those
        // times untouched.
        if (fields.size() > 5 + kSwissTimingTimes)
            return makeError(std::to_string(fields.size()) + " fields where at most " +
                                 std::to_string(5 + kSwissTimingTimes) + " are expected",
                             at);
        SwissTimingSwimmer s;
        s.line = lineNo;
        s.id = std::stoll(idText);
        if (!ids.insert(s.id).second)
            return makeError("the swimmer id " + idText + " comes twice", at);
        // "Muster, Anna" gives the surname "Muster" (capitalized) and the first name "Anna". A
        // second comma cuts off what follows it, and a name without a comma has no first name.
        const std::string name = trimmed(fields[1]);
        const auto comma = name.find(',');
        s.surname = core::capitalizeName(trimmed(name.substr(0, comma)));
        if (comma != std::string::npos) {
            const std::string rest = name.substr(comma + 1);
            s.firstName = trimmed(rest.substr(0, rest.find(',')));
        }
        if (s.surname.empty())
            return makeError("the swimmer " + idText + " has no name", at);
        s.club = core::toUpperUtf8(trimmed(fields[2]));
        // A year that is not a number falls back to ageYear - kNoBirthAge, so the swimmer counts
        // as that age in the meet's year.
        s.birthYear = swissTimingYear(fields[3], ageYear - core::kNoBirthAge);
        // Only "H" gives 0 (men); any other text, empty included, gives 1.
        s.gender = trimmed(fields[4]) == "H" ? 0 : 1;
        for (std::size_t i = 5; i < fields.size(); ++i) {
            const std::string t = trimmed(fields[i]);
            if (t.empty())
                continue;
            const std::string problem = core::timeTextProblem(t);
            // A time may hold only digits, ':', '.' and ','. The reported field number counts from
            // 1, so times[0] is field 6.
            if (t.find_first_not_of("0123456789:.,") != std::string::npos || !problem.empty())
                return makeError("field " + std::to_string(i + 1) + " \"" + t + "\" is no time" +
                                     (problem.empty() ? std::string() : " (" + problem + ")"),
                                 at);
            s.times[i - 5] = core::parseTime(t);
        }
        file.swimmers.push_back(std::move(s));
    }
    // Without one swimmer line the file is none of these (an empty file, another format, bytes of
    // something else); taking it would empty the meet.
    if (file.swimmers.empty())
        return makeError(core::text("M423"), fileName, "M423");
    return file;
}

SwissTimingReplaced swissTimingReplaced(store::MeetStore& store) {
    SwissTimingReplaced r;
    // All three counts come from one query; if it fails, the report stays at zero and any() is
    // false.
    if (auto q = store.meet().dbMeeting()->select("SELECT (SELECT count(*) FROM schwimmer), (SELECT count(*) FROM "
                                                  "meldung), (SELECT count(*) FROM resultate)");
        q && !q->rows.empty()) {
        r.swimmers = static_cast<int>(q->rows[0][0].toInt());
        r.entries = static_cast<int>(q->rows[0][1].toInt());
        r.resultDetails = static_cast<int>(q->rows[0][2].toInt());
    }
    return r;
}

std::string swissTimingQuestion(const SwissTimingReplaced& r) { return core::textFmt("M422", r.swimmers, r.entries); }

Outcome<SwissTimingReport> importSwissTiming(store::MeetStore& store, const SwissTimingFile& file) {
    if (file.swimmers.empty())
        return makeError(core::text("M423"), "", "M423");
    store::Database& meet = *store.meet().dbMeeting();
    store::Database& base = *store.base().dbStamm();
    const QDate ageDate = store.mainData().ageDate();
    const int ageRule = store.mainData().ageRule();
    std::map<int, int> disciplineOfCode;
    // Rows are ordered by ID and only the first ID per code is stored, so when several disciplines
    // share an SSCHV code the lowest ID wins.
    if (auto d = base.select("SELECT ID, IFNULL(SSCHV, 0) FROM disziplin ORDER BY ID"))
        for (const auto& row : d->rows)
            if (const int code = static_cast<int>(row[1].toInt()); code > 0 && !disciplineOfCode.count(code))
                disciplineOfCode[code] = static_cast<int>(row[0].toInt());
    struct Ev {
        int number, disc, gender, minAge, maxAge;
    };
    std::vector<Ev> events;
    // This order decides which event is taken: for a discipline, the first fitting event in it is
    // used in the loop below.
    if (auto ev = meet.select("SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), IFNULL(MinAlter, 0), "
                              "IFNULL(MaxAlter, 0) FROM rennen ORDER BY DiszipID, MinAlter, Nummer"))
        for (const auto& r : ev->rows)
            events.push_back({static_cast<int>(r[0].toInt()), static_cast<int>(r[1].toInt()),
                              static_cast<int>(r[2].toInt()), static_cast<int>(r[3].toInt()),
                              static_cast<int>(r[4].toInt())});

    // Both transactions begin before deleteParts, so a failure anywhere restores the deleted
    // swimmers and entries as well as the base clubs.
    Rollback baseTx(base), meetTx(meet);
    if (auto st = baseTx.begin(); !st)
        return st.error();
    if (auto st = meetTx.begin(); !st)
        return st.error();
    store::DeleteParts parts;
    parts.entries = parts.swimmers = true;
    if (auto st = store.deleteParts(parts); !st)
        return st.error();
    SwissTimingReport report;
    for (const auto& s : file.swimmers) {
        const std::string at = "line " + std::to_string(s.line);
        // Only the year is known, so every birth date is January 1 of it, and that date feeds
        // swimmerAge.
        const QDate birth(s.birthYear, 1, 1);
        if (auto st = meet.exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, KlubAbk, Birthdate, Geschlecht, "
                                "IstStaffel) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)",
                                {{"", Value(s.id)},
                                 {"", Value(cutChars(s.surname, 60))},
                                 {"", Value(cutChars(s.firstName, 30))},
                                 {"", Value(cutChars(s.club, 6))},
                                 {"", Value(birth.toString(Qt::ISODate).toStdString())},
                                 {"", Value(s.gender)}});
            !st)
            return Error{st.error().message, at, st.error().textId};
        if (!s.club.empty()) {
            // The club code is compared case-insensitively; an unknown one is added to the base
            // club list with nothing but its code.
            auto k = base.select("SELECT 1 FROM klub WHERE upper(KlubAbk) = ?1", {{"", Value(s.club)}});
            if (!k)
                return k.error();
            if (k->rows.empty())
                if (auto st = base.exec("INSERT INTO klub (KlubAbk) VALUES (?1)", {{"", Value(cutChars(s.club, 6))}});
                    !st)
                    return Error{st.error().message, at, st.error().textId};
        }
        const int age = core::swimmerAge(birth, ageDate, ageRule);
        std::set<int> entered;
        for (int i = 0; i < kSwissTimingTimes; ++i) {
            const core::SwimTime t = s.times[static_cast<std::size_t>(i)];
            // A time of 10 or less is not taken as an entry.
            if (t <= 10)
                continue;
            auto disc = disciplineOfCode.find(swissTimingSschvCode(i + 6, s.gender));
            const Ev* found = nullptr;
            if (disc != disciplineOfCode.end())
                for (const auto& e : events)
                    if (e.disc == disc->second && core::genderFits(s.gender, e.gender) &&
                        (e.minAge <= 0 || age >= e.minAge) && (e.maxAge <= 0 || age <= e.maxAge)) {
                        found = &e;
                        break;
                    }
            // A time whose code has no discipline, or no event that fits, is dropped. So is a
            // second time landing on an event the swimmer already has, because each swimmer is
            // entered at most once per event.
            if (!found || !entered.insert(found->number).second) {
                ++report.dropped;
                continue;
            }
            if (auto st = meet.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (?1, ?2, "
                                    "99, 0, ?3)",
                                    {{"", Value(s.id)}, {"", Value(found->number)}, {"", Value(t)}});
                !st)
                return Error{st.error().message, at, st.error().textId};
        }
    }
    // The counts are read inside the transaction, after all inserts, so they describe the meet as
    // it will be committed.
    if (auto r = meet.select("SELECT (SELECT count(*) FROM schwimmer), (SELECT count(*) FROM meldung)");
        r && !r->rows.empty()) {
        report.swimmers = static_cast<int>(r->rows[0][0].toInt());
        report.entries = static_cast<int>(r->rows[0][1].toInt());
    }
    // The meet commits before the base data. The base guard is still open at that point, so a
    // failed meet commit also rolls the base back.
    if (auto st = meetTx.commit(); !st)
        return st.error();
    if (auto st = baseTx.commit(); !st)
        return st.error();
    // The views are refreshed only after both commits, so they never show rows that a rollback
    // removes.
    for (const char* c : {"TblMeld", "TblRes", "TblSwim", "TblSwimShow"})
        if (store::Table* t = store.meet().table(c))
            t->refresh();
    return report;
}

Outcome<SwissTimingFile> readSwissTimingFile(store::MeetStore& store, const std::string& path) {
    auto bytes = core::readWholeFile(path);
    if (!bytes)
        return makeError("the file can not be read", path);
    const QDate ageDate = store.mainData().ageDate();
    // Without a valid age date, the current year stands in for the meet's year.
    return parseSwissTiming(*bytes, path, ageDate.isValid() ? ageDate.year() : QDate::currentDate().year());
}

Outcome<SwissTimingReport> importSwissTimingFile(store::MeetStore& store, const std::string& path) {
    auto file = readSwissTimingFile(store, path);
    if (!file)
        return file.error();
    return importSwissTiming(store, *file);
}

std::string swissTimingSummary(const SwissTimingReport& report) {
    char buf[64];
    // Two ints and the fixed text fit well within the 64-byte buffer.
    std::snprintf(buf, sizeof buf, "%d swimers, %d entries", report.swimmers, report.entries);
    return buf;
}

} // namespace wavelo::exchange
