/*
 * Reads and writes the Aquabec club transfer format, a directory of .dbf tables. AquabecDisk::open
 * finds the club, swimmer and relay tables. AquabecSource::build turns their records into club,
 * persons, relays and entries of a DbfEntryTree. storeExtras runs the base class step, then writes
 * the collected CLE keys onto the meet's swimmers. The format registers itself under "aquabec", so
 * importAquabecDirectory goes through the generic entry disk import. exportAquabecResults goes the
 * other way: it fills four result tables and a res.txt header from the meet database, and removes
 * the files it has written if a later write fails.
 */
#include "exchange/Aquabec.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/LenexImport.h"
#include "meet/Splits.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <map>

namespace wavelo::exchange {

using store::Param;
using store::Value;

namespace {

// Builds an unnamed parameter; the queries here refer to their parameters by position (?1, ?2).
Param p(Value v) { return Param{"", std::move(v)}; }

// Trims only blanks and tabs, which is what pads the fixed-width character fields read here.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// Reads a leading whole number and ignores anything from a decimal point on: "12.0" gives 12. It
// returns -1 when there is no digit or when another character follows the digits: "12a" and ""
// both give -1. Digits stop being read once the value reaches one million, so a digit run long
// enough to stop there also gives -1.
int numberOf(const std::string& text) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 1000000)
        v = v * 10 + (t[i++] - '0');
    return i == 0 || (i < t.size() && t[i] != '.') ? -1 : static_cast<int>(v);
}

// The first `n` characters of UTF-8 text (characters, not bytes).
std::string leftChars(const std::string& s, int n) { return QString::fromStdString(s).left(n).toStdString(); }

// RecType values that export treats as heats (kPrelimRounds) or as finals (kFinalRounds). Entries
// in any other round are skipped.
constexpr int kPrelimRounds[] = {core::stage::Prelim, 50, 8, 49};
constexpr int kFinalRounds[] = {9, 10, 20, 30, 40};

} // namespace

// Each entry holds the Aquabec column code, the discipline id, the column width and the distance
// in metres. The width sets both the DBF field length in resultFieldList and the cut in
// aquabecResultField.
const std::vector<AquabecCode>& aquabecIndividualCodes() {
    static const std::vector<AquabecCode> codes = {
        {"L25", 41, 9, 25},    {"L50", 1, 9, 50},     {"L100", 2, 17, 100},    {"L200", 3, 35, 200},
        {"L400", 5, 35, 400},  {"L800", 6, 71, 800},  {"L1500", 8, 134, 1500}, {"D25", 42, 9, 25},
        {"D50", 9, 9, 50},     {"D100", 10, 17, 100}, {"D200", 11, 35, 200},   {"B25", 43, 9, 25},
        {"B50", 12, 9, 50},    {"B100", 13, 17, 100}, {"B200", 14, 35, 200},   {"P25", 44, 9, 25},
        {"P50", 15, 9, 50},    {"P100", 16, 17, 100}, {"P200", 17, 35, 200},   {"Q100", 20, 9, 100},
        {"Q200", 18, 35, 200}, {"Q400", 19, 35, 400}};
    return codes;
}

// The distance here is the leg length, used as the split index on export. build reads only the
// first five entries. The last two have discipline id 0, which export leaves out of its map, so
// they get export columns but never a value.
const std::vector<AquabecCode>& aquabecRelayCodes() {
    static const std::vector<AquabecCode> codes = {
        {"R200L", 21, 35, 50},  {"R400L", 24, 35, 100}, {"R800L", 26, 35, 200}, {"R200Q", 36, 35, 50},
        {"R400Q", 37, 35, 100}, {"R100L", 0, 35, 25},   {"R100Q", 0, 35, 25}};
    return codes;
}

core::SwimTime aquabecTime(std::string_view field) {
    // Only the first eight characters of the field hold the time.
    std::string t = trimmed(std::string(field.substr(0, std::min<std::size_t>(8, field.size()))));
    // A field starting with N9, in either case, gives kMaxTime. A time that does not parse, or is
    // not positive, gives 0, which the readers treat as no entry.
    if (t.size() >= 2 && std::toupper(static_cast<unsigned char>(t[0])) == 'N' && t[1] == '9')
        return core::kMaxTime;
    // A status letter in place of the tens of minutes ("Q2:10.45") is not part of the time.
    if (!t.empty() && !std::isdigit(static_cast<unsigned char>(t[0])))
        t[0] = '0';
    const core::SwimTime v = core::parseTime(t);
    return v > 0 ? v : 0;
}

// Fills the nine-character cell "MM:SS.hh " and leaves blanks for leading parts that are zero.
// 65.30 s is 6530 hundredths: 1 minute, 5 seconds and 30, giving " 1:05.30 ". 0.45 s gives "  :
// .45 ".
std::string aquabecCell(core::SwimTime t) {
    std::string c = "  :  .   ";
    if (t <= 0)
        return c;
    const int h = core::toHundredths(t);
    const int minutes = h / 6000, seconds = (h / 100) % 60, frac = h % 100;
    c[6] = static_cast<char>('0' + frac / 10);
    c[7] = static_cast<char>('0' + frac % 10);
    if (h >= 100) {
        c[3] = static_cast<char>('0' + seconds / 10);
        c[4] = static_cast<char>('0' + seconds % 10);
    }
    if (minutes >= 1)
        c[1] = static_cast<char>('0' + minutes % 10);
    if (minutes >= 10)
        c[0] = static_cast<char>('0' + (minutes / 10) % 10);
    return c;
}

// Maps a result sort code to the letter that overwrites the first character of the main cell; 0
// means no letter.
char aquabecStatusLetter(int sortCode) {
    switch (sortCode) {
    case 1: return 'E';
    case 2:
    case 5:
    case 7:
    case 8: return 'Q';
    case 4: return 'A';
    default: return 0;
    }
}

// Joins the main cell with its split cells, cuts the text to the field width and drops trailing
// blanks. A 100 m field of width 17 holds the time and one split. aquabecTime turns the status
// letter in the first character back into '0' on import.
std::string aquabecResultField(core::SwimTime t, int sortCode, const std::vector<core::SwimTime>& splits, int width) {
    std::string text = aquabecCell(t);
    if (const char letter = aquabecStatusLetter(sortCode))
        text[0] = letter;
    for (core::SwimTime s : splits)
        text += aquabecCell(s);
    text = text.substr(0, static_cast<std::size_t>(width));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Always writes four blocks of 18 characters, 72 in all. Each block is the name cut or padded to
// 14, the age right-aligned in 3 (blank when not positive, capped at 999) and a blank. Missing
// legs show ".", and the whole text is upper-cased.
std::string aquabecMembers(const std::vector<std::pair<std::string, int>>& legs) {
    std::string out;
    for (std::size_t k = 0; k < 4; ++k) {
        QString name = k < legs.size() ? QString::fromStdString(legs[k].first) : QStringLiteral(".");
        name = name.left(14).leftJustified(14, QLatin1Char(' '));
        QString age =
            k < legs.size() && legs[k].second > 0 ? QString::number(std::min(legs[k].second, 999)) : QString();
        out += (name + age.rightJustified(3, QLatin1Char(' ')) + QLatin1Char(' ')).toUpper().toStdString();
    }
    return out;
}

// ---- reader ----

Outcome<AquabecDisk> AquabecDisk::open(const std::string& dir) {
    QDir d(QString::fromStdString(dir));
    if (!d.exists())
        return makeError(core::text("M119") + " (the directory does not exist)", dir, "M119");
    AquabecDisk disk;
    disk.dir = dir;
    const QStringList names = d.entryList(QDir::Files);
    // Looks for "<stem>.dbf" among the directory's files without regard to case and reads the
    // first match. A read failure or a missing file yields M119 with the reason.
    auto table = [&](const char* stem, std::optional<DbfTable>& into) -> Status {
        for (const QString& n : names)
            if (n.compare(QStringLiteral("%1.dbf").arg(QLatin1String(stem)), Qt::CaseInsensitive) == 0) {
                auto t = DbfTable::readFile(d.filePath(n).toStdString());
                if (!t)
                    return makeError(core::text("M119") + "\n" + t.error().text(), dir, "M119");
                into = std::move(t.value());
                return Status::success();
            }
        return makeError(core::text("M119") + " (" + stem + ".dbf is missing)", dir, "M119");
    };
    // The first table that fails stops the open, so club, swimmers and relays are all set whenever
    // open succeeds.
    for (auto [stem, into] :
         {std::pair{"insclub", &disk.club}, std::pair{"insnag", &disk.swimmers}, std::pair{"insrel", &disk.relays}})
        if (auto st = table(stem, *into); !st)
            return st.error();
    // clubCode comes from the first club record, so an empty club table or an empty COURT is
    // rejected here.
    if (disk.club->size() == 0 || disk.clubCode().empty())
        return makeError(core::text("M119") + "\n" + disk.club->fileName() + ": no club code (COURT)", dir, "M119");
    return disk;
}

// Only the first club record is read; build and the disk address use record 0 as well.
std::string AquabecDisk::clubCode() const { return club->size() > 0 ? club->text(0, "COURT") : std::string(); }

std::string AquabecDisk::infoText() const {
    return club->fileName() + ", " + swimmers->fileName() + " (" + std::to_string(swimmers->size()) + "), " +
           relays->fileName() + " (" + std::to_string(relays->size()) + ")";
}

// Fills the tree with the club first, then each swimmer and its entries, then the relays. When the
// base knows the disk's club code, the stored spelling and name replace it. m_code keeps that code
// for storeExtras, and m_keys is rebuilt on each call.
Status AquabecSource::build(DbfEntryTree& tree) {
    const DbfTable& club = *m_disk.club;
    const store::Database& base = *m_store.base().dbStamm();
    DbfClub c;
    c.code = m_disk.clubCode();
    c.name = "?";
    if (auto k = base.select("SELECT IFNULL(Name60, ''), KlubAbk FROM klub WHERE upper(KlubAbk) = upper(?1)",
                             {p(Value(c.code))});
        k && !k->rows.empty()) {
        c.name = k->rows[0][0].toText();
        c.code = k->rows[0][1].toText();
    }
    m_code = c.code;
    c.contact = LenexImport::properCase(club.text(0, "QUI"));
    c.street = LenexImport::properCase(club.text(0, "ADR"));
    c.place = LenexImport::properCase(club.text(0, "VILL"));
    c.zip = club.text(0, "PC");
    tree.club(c);
    const QDate ageDate = tree.ageDate();
    m_keys.clear();

    const DbfTable& sw = *m_disk.swimmers;
    for (std::size_t r = 0; r < sw.size(); ++r) {
        const int line = sw.recordNumber(r);
        const std::string surname = sw.text(r, "NOM"), first = sw.text(r, "PNOM");
        // A licence of "0" counts as no licence, so no birth date lookup is tried.
        std::string licence = sw.text(r, "AFNO");
        if (licence == "0")
            licence.clear();
        // The parsed gender is reduced to 0 or 1, and negative results become 0.
        const int gender = std::max(0, core::parseGender(sw.text(r, "SEX")) % 2);
        // An unreadable AGE gives -1 from numberOf, which becomes age 0.
        int age = std::max(0, numberOf(sw.text(r, "AGE")));
        // Without a stored birth date the swimmer is placed on January 1 of the age date's year
        // minus AGE: age 12 in year Y gives January 1 of Y-12.
        QDate birth(ageDate.year() - age, 1, 1);
        // A licensed swimmer found in the base under the same club and names takes the stored
        // birth date, and the age is recomputed from it with the meet's age rule.
        if (!licence.empty())
            if (auto b = base.select("SELECT Birthdate FROM schwimmer WHERE LizNum = ?1 AND upper(KlubAbk) = "
                                     "upper(?2) AND upper(Name) = upper(?3) AND upper(Vorname) = upper(?4) AND "
                                     "Birthdate IS NOT NULL LIMIT 1",
                                     {p(Value(licence)), p(Value(c.code)), p(Value(surname)), p(Value(first))});
                b && !b->rows.empty()) {
                const QDate known =
                    QDate::fromString(QString::fromStdString(b->rows[0][0].toText().substr(0, 10)), Qt::ISODate);
                if (known.isValid()) {
                    birth = known;
                    age = core::swimmerAge(birth, ageDate, tree.ageRule());
                }
            }
        TLnxObject* person = tree.person(surname, first, gender, birth, licence, line);
        if (const std::string cle = sw.text(r, "CLE"); !cle.empty()) {
            // Only the first five characters of CLE are kept, both for the tree and for
            // storeExtras.
            m_keys.push_back({surname, first, leftChars(cle, 5), gender, birth});
            tree.setQuebecKey(person, leftChars(cle, 5));
        }
        for (const auto& code : aquabecIndividualCodes()) {
            if (!sw.hasField(code.code))
                continue;
            const core::SwimTime t = aquabecTime(sw.text(r, code.code));
            // Times of 10 or less count as no entry; aquabecTime already returns 0 for blank or
            // unreadable fields.
            if (t <= 10)
                continue;
            // When no event matches the discipline, gender and age, the time is reported through
            // invalid and no entry is made.
            const DbfEvent* e = tree.eventFor(code.discId, gender, age);
            if (!e) {
                tree.invalid(LenexImport::properCase(surname) + " " + LenexImport::properCase(first), birth.year(),
                             tree.disciplineName(code.discId), t);
                continue;
            }
            tree.entry(person, e->number, t, line);
        }
    }

    const DbfTable& rel = *m_disk.relays;
    std::map<std::string, TLnxObject*> relays;
    for (std::size_t r = 0; r < rel.size(); ++r) {
        const int line = rel.recordNumber(r);
        const std::string name = rel.text(r, "NOM");
        const int gender = core::parseGender(rel.text(r, "SEX"));
        const int age = std::max(0, numberOf(rel.text(r, "AGE")));
        // Relay rows with the same upper-cased name, gender and age share one relay object, so
        // each such row adds its entries to it.
        TLnxObject*& relay = relays[upper(name) + "\t" + std::to_string(gender) + "\t" + std::to_string(age)];
        if (!relay)
            relay = tree.relay(name, gender, ageDate.year() - age, line);
        for (std::size_t k = 0; k < 5; ++k) {
            const auto& code = aquabecRelayCodes()[k];
            if (!rel.hasField(code.code))
                continue;
            const core::SwimTime t = aquabecTime(rel.text(r, code.code));
            if (t <= 10)
                continue;
            const DbfEvent* e = tree.eventFor(code.discId, gender, age);
            if (!e) {
                tree.invalid(name, ageDate.year() - age, tree.disciplineName(code.discId), t);
                continue;
            }
            tree.entry(relay, e->number, t, line);
        }
    }
    return Status::success();
}

// Runs the shared DbfDiskSource step first. It then sets QuebecCle on non-relay swimmers that
// match the club, the proper-cased names, the gender and the birth year. A key with no matching
// row changes nothing, and the first failing update returns its error.
Status AquabecSource::storeExtras(store::MeetStore& store, LenexImportReport& report) {
    if (auto st = DbfDiskSource::storeExtras(store, report); !st)
        return st;
    store::Database& meet = *store.meet().dbMeeting();
    for (const auto& k : m_keys)
        if (auto st = meet.exec("UPDATE schwimmer SET QuebecCle = ?1 WHERE upper(KlubAbk) = upper(?2) AND Name = ?3 "
                                "AND Vorname = ?4 AND Geschlecht = ?5 AND IFNULL(IstStaffel, 0) = 0 AND "
                                "substr(Birthdate, 1, 4) = ?6",
                                {p(Value(k.cle)), p(Value(m_code)), p(Value(LenexImport::properCase(k.surname))),
                                 p(Value(LenexImport::properCase(k.firstName))), p(Value(k.gender)),
                                 p(Value(std::to_string(k.birth.year())))});
            !st)
            return st;
    return Status::success();
}

namespace {

// Opens the disk once and shares it through a shared_ptr with the build callback, so the tables
// live as long as the returned disk. With a store, the code and name shown come from the base;
// otherwise they are the disk's code and "?".
Outcome<std::unique_ptr<TMeldDisk>> openAquabecMeldDisk(const EntryDiskParams& params) {
    auto disk = AquabecDisk::open(params.directory);
    if (!disk)
        return withoutM119(disk.error());
    auto shared = std::make_shared<AquabecDisk>(std::move(disk.value()));
    std::string code = shared->clubCode(), name = "?";
    if (params.meet && params.meet->store)
        if (auto k = params.meet->store->base().dbStamm()->select(
                "SELECT KlubAbk, IFNULL(Name60, '') FROM klub WHERE upper(KlubAbk) = upper(?1)", {p(Value(code))});
            k && !k->rows.empty()) {
            code = k->rows[0][0].toText();
            name = k->rows[0][1].toText();
        }
    const DbfTable& club = *shared->club;
    EntryDiskAddress a;
    a.name = LenexImport::properCase(club.text(0, "QUI"));
    a.street = LenexImport::properCase(club.text(0, "ADR"));
    a.place = LenexImport::properCase(club.text(0, "VILL"));
    a.postalCode = club.text(0, "PC");
    // The callback builds a new AquabecSource over the shared disk on each call.
    auto build = [shared](DbfEntryTree& tree) {
        AquabecSource source(*shared, tree.store());
        return source.build(tree);
    };
    return std::unique_ptr<TMeldDisk>(
        std::make_unique<DbfMeldDisk>(code, name, a, shared->infoText(), std::move(build)));
}

// Constructed during static initialisation, under the key "aquabec" that importAquabecDirectory
// looks up.
const EntryDiskRegistrar aquabecFormat({"CAN Quebec - Aquabec Meldungen", "aquabec", 30, false, openAquabecMeldDisk});

} // namespace

Outcome<LenexImportReport> importAquabecDirectory(store::MeetStore& store, const std::string& dir,
                                                  const LenexImportOptions& options) {
    (void)options;
    // Uses the registered "aquabec" format with the generic entry disk import, then turns its
    // result into a LENEX import report.
    auto format = findEntryDiskFormat("aquabec");
    if (!format)
        return makeError("the Aquabec format is not registered", dir);
    auto r = importEntryDiskDir(store, *format, dir);
    if (!r)
        return r.error();
    return lenexReportOf(r.value());
}

// ---- result export ----

namespace {

// Builds the "NAME,TYPE,LENGTH;..." text for dbfFieldList. Individual tables get PNOM, one column
// per individual code with that code's width, seven K columns and CLE. Relay tables get MEMBRES
// and, for each relay code, its result column, an M column and an F column.
std::string resultFieldList(bool relay) {
    std::string list = "NOM,C,15;NONAG,N,0;CLUB,C,10;SEX,C,1;AGE,N,0;AFNO,N,0;FINNO,N,0;OSEX,C,1;KAG,C,1";
    if (!relay) {
        list += ";PNOM,C,13";
        for (const auto& c : aquabecIndividualCodes())
            list += ";" + std::string(c.code) + ",C," + std::to_string(c.width);
        for (const char* k : {"K1", "K2", "K5", "K10", "K15", "K25", "KX"})
            list += ";" + std::string(k) + ",C,9";
        list += ";CLE,C,5";
    } else {
        list += ";MEMBRES,C,76";
        for (const auto& c : aquabecRelayCodes())
            list += ";" + std::string(c.code) + ",C,35;M" + c.code + ",C,76;F" + c.code + ",C,1";
    }
    return list;
}

// Split cells of an individual distance: the positions (Part numbering: after n x 50 m).
std::vector<int> splitPositions(int distance) {
    // Values are 1-based split numbers: 200 m keeps splits 1 to 3, and 1500 m keeps every second
    // split from 2 to 28. Distances not listed, such as 25 and 50, have no split cells.
    switch (distance) {
    case 100: return {1};
    case 200: return {1, 2, 3};
    case 400: return {2, 4, 6};
    case 800: return {2, 4, 6, 8, 10, 12, 14};
    case 1500: {
        std::vector<int> v;
        for (int k = 2; k <= 28; k += 2)
            v.push_back(k);
        return v;
    }
    default: return {};
    }
}

// One record being built: the times held per field, so a later round compares with the time and not
// with the text (whose first character may be a status letter).
struct OpenRecord {
    // Set once this swimmer's row in the table has been added; later entries fill the same row.
    bool open = false;
    // The time already written for each column, keyed by code; a missing key reads as 0.
    std::map<std::string, core::SwimTime> held;
};

} // namespace

// Each swimmer or relay gets at most one row per table: heats go to resseri or resserr, finals to
// resfini or resfinr. Entries are read by number, higher RecType first. In each column the first
// time stays unless a later one is positive and faster; a held 0 is replaced by any later time.
Outcome<AquabecExportReport> exportAquabecResults(store::MeetStore& store, const AquabecExportOptions& options,
                                                  const std::string& dir) {
    const store::Database& base = *store.base().dbStamm();
    store::Database& meet = *store.meet().dbMeeting();
    const std::string code = trimmed(options.clubCode);
    // An empty club code exports every club; a given code must exist in the base, or M138 is
    // returned.
    if (!code.empty()) {
        auto k = base.select("SELECT 1 FROM klub WHERE upper(KlubAbk) = upper(?1)", {p(Value(code))});
        if (!k || k->rows.empty())
            return makeError(core::text("M138"), code, "M138");
    }
    const QDate ageDate = store.mainData().ageDate();
    const int rule = store.mainData().ageRule();

    // Maps event number to discipline id, so each entry can find its column through indCode or
    // relCode.
    std::map<int, std::int64_t> discOf;
    if (auto ev = meet.select("SELECT Nummer, IFNULL(DiszipID, 0) FROM rennen"))
        for (const auto& row : ev->rows)
            discOf[static_cast<int>(row[0].toInt())] = row[1].toInt();
    std::map<std::int64_t, const AquabecCode*> indCode, relCode;
    for (const auto& c : aquabecIndividualCodes())
        indCode[c.discId] = &c;
    for (const auto& c : aquabecRelayCodes())
        if (c.discId > 0)
            relCode[c.discId] = &c;

    // The index is relay*2 + final: 0 individual heats, 1 individual finals, 2 relay heats, 3
    // relay finals. names follows the same order.
    DbfRows tables[4] = {DbfRows(dbfFieldList(resultFieldList(false))), DbfRows(dbfFieldList(resultFieldList(false))),
                         DbfRows(dbfFieldList(resultFieldList(true))), DbfRows(dbfFieldList(resultFieldList(true)))};
    const char* names[4] = {"resseri.dbf", "resfini.dbf", "resserr.dbf", "resfinr.dbf"};

    auto swimmers = meet.select(
        "SELECT \"SW-ID\", IFNULL(Name, ''), IFNULL(Vorname, ''), IFNULL(KlubAbk, ''), IFNULL(Geschlecht, 0), "
        "IFNULL(Birthdate, ''), IFNULL(LizNum, ''), IFNULL(QuebecCle, ''), IFNULL(IstStaffel, 0) FROM schwimmer "
        "WHERE (?1 = '' OR upper(KlubAbk) = upper(?1)) ORDER BY KlubAbk, Name, Vorname, \"SW-ID\"",
        {p(Value(code))});
    if (!swimmers)
        return swimmers.error();
    meet::Splits splits(store);
    AquabecExportReport report;
    for (const auto& s : swimmers->rows) {
        const std::int64_t swId = s[0].toInt();
        const bool relay = s[8].toInt() != 0;
        const QDate birth = QDate::fromString(QString::fromStdString(s[5].toText().substr(0, 10)), Qt::ISODate);
        auto entries = meet.select("SELECT rowid, Nummer, RecType, IFNULL(Zeit, 0), IFNULL(SortCode, 0) FROM meldung "
                                   "WHERE \"SW-ID\" = ?1 ORDER BY Nummer, RecType DESC, rowid",
                                   {p(Value(swId))});
        if (!entries)
            return entries.error();
        OpenRecord open[4];
        for (const auto& e : entries->rows) {
            const int round = static_cast<int>(e[2].toInt());
            const bool prelim =
                std::find(std::begin(kPrelimRounds), std::end(kPrelimRounds), round) != std::end(kPrelimRounds);
            const bool final =
                std::find(std::begin(kFinalRounds), std::end(kFinalRounds), round) != std::end(kFinalRounds);
            if (!prelim && !final)
                continue;
            const int ti = (relay ? 2 : 0) + (final ? 1 : 0);
            DbfRows& t = tables[ti];
            // A row is opened and counted as soon as the first heat or final entry arrives, even
            // if that entry later finds no column.
            if (!open[ti].open) {
                open[ti].open = true;
                t.addRow();
                t.set("CLUB", s[3].toText());
                // NONAG holds the swimmer id, capped at 9999.
                t.set("NONAG", std::to_string(std::min<std::int64_t>(swId, 9999)));
                // Gender 0 is written M, 1 is written F, and any other value X.
                t.set("SEX", s[4].toInt() == 0 ? "M" : s[4].toInt() == 1 ? "F" : "X");
                if (relay) {
                    t.set("NOM", upper(s[1].toText()));
                    t.set("AGE", std::to_string(
                                     std::clamp(core::relayAge(birth.isValid() ? birth.year() : 0, ageDate), 0, 999)));
                    ++report.relays;
                } else {
                    const std::string name = s[1].toText(), first = s[2].toText();
                    t.set("NOM", upper(name));
                    t.set("PNOM", upper(first));
                    t.set("AGE", std::to_string(std::clamp(core::swimmerAge(birth, ageDate, rule), 0, 99)));
                    const int afno = numberOf(s[6].toText());
                    // A licence that is not a whole number in 0..99999 is written as 0.
                    t.set("AFNO", std::to_string(afno < 0 || afno > 99999 ? 0 : afno));
                    std::string cle = s[7].toText();
                    // Without a stored key, CLE is three letters of the family name plus one of
                    // the first name, upper-cased: Martin, Julie gives MARJ.
                    if (cle.empty())
                        cle = upper(leftChars(name, 3) + leftChars(first, 1));
                    t.set("CLE", cle);
                    ++report.swimmers;
                }
            }
            const int number = static_cast<int>(e[1].toInt());
            const auto& table = relay ? relCode : indCode;
            // Entries whose event has no discipline, or whose discipline has no code in this
            // table, are skipped.
            auto it = discOf.count(number) ? table.find(discOf[number]) : table.end();
            if (it == table.end())
                continue;
            const AquabecCode& c = *it->second;
            const core::SwimTime zeit = static_cast<core::SwimTime>(e[3].toInt());
            core::SwimTime& held = open[ti].held[c.code];
            // A positive held time is only replaced by a positive, faster one; the row then keeps
            // the faster result with its splits.
            if (held > 0 && !(zeit > 0 && zeit < held))
                continue;
            held = zeit;
            // Split details come from the entry's stored splits; without details every split cell
            // stays blank.
            auto details = splits.findForEntry(e[0].toInt(), false);
            std::vector<core::SwimTime> cells;
            if (!relay) {
                for (int pos : splitPositions(c.distance))
                    cells.push_back(details ? details->splits[static_cast<std::size_t>(pos - 1)] : 0);
            } else {
                // A relay has one split cell, taken after the first leg: a 100 m leg gives pos 2
                // and reads split 2. The two other cells stay blank.
                const int pos = c.distance / 50;
                cells.push_back(details && pos >= 1 ? details->splits[static_cast<std::size_t>(pos - 1)] : 0);
                cells.push_back(0);
                cells.push_back(0);
                std::vector<std::pair<std::string, int>> legs;
                for (int k = 0; k < 4; ++k) {
                    std::pair<std::string, int> leg{".", 0};
                    // Each leg with a swimmer id is shown as first initial, ".", then family name,
                    // with the swimmer's age; an unknown leg stays "." with no age.
                    if (details && details->legs[static_cast<std::size_t>(k)] > 0)
                        if (auto l = meet.select("SELECT IFNULL(Name, ''), IFNULL(Vorname, ''), Birthdate FROM "
                                                 "schwimmer WHERE \"SW-ID\" = ?1",
                                                 {p(Value(details->legs[static_cast<std::size_t>(k)]))});
                            l && !l->rows.empty()) {
                            const QDate lb = QDate::fromString(
                                QString::fromStdString(l->rows[0][2].toText().substr(0, 10)), Qt::ISODate);
                            leg = {leftChars(l->rows[0][1].toText(), 1) + "." + l->rows[0][0].toText(),
                                   lb.isValid() ? core::swimmerAge(lb, ageDate, rule) : 0};
                        }
                    legs.push_back(leg);
                }
                // The members go into the code's M column, next to its result column.
                t.set(std::string("M") + c.code, aquabecMembers(legs));
            }
            t.set(c.code, aquabecResultField(zeit, static_cast<int>(e[4].toInt()), cells, c.width));
            ++report.results;
        }
    }

    // The directory is prepared only after every row is built, so a failing query returns before
    // anything in it changes.
    auto prepared = prepareTransferDir(dir, options.clear);
    if (!prepared)
        return prepared.error();
    const QDir d(QString::fromStdString(dir));
    for (int i = 0; i < 4; ++i) {
        const std::string path = d.filePath(QString::fromLatin1(names[i])).toStdString();
        DbfWriteReport w;
        // On a write failure, the files already written in this call are deleted before the error
        // is returned.
        if (auto st = writeDbfFile(path, tables[i], &w); !st) {
            for (const auto& f : report.files)
                QFile::remove(QString::fromStdString(f));
            return st.error();
        }
        // Characters that Windows-1252 lacks are written as "?" and reported as warnings rather
        // than errors.
        for (const auto& r : w.replaced)
            report.warnings.push_back("\"" + r + "\" has characters Windows-1252 lacks; written with \"?\"");
        report.files.push_back(path);
    }
    static const char* const pools[] = {"25m", "50m", "25y"};
    // The pool index is clamped to 0..2 so it always picks one of the three labels.
    const int pool = std::clamp(store.mainData().poolIndex(), 0, 2);
    const QDate first = store.mainData().ageDate();
    std::string text;
    // res.txt lines: two empty lines, the club heading and code (or "all clubs"), the meet
    // heading, the indented meet name, the age date as yyyy.MM.dd and the pool label. Each line
    // ends with CRLF.
    for (const std::string& line :
         {std::string(), std::string(), std::string("RESULTATS DU CLUB :"),
          code.empty() ? std::string("all clubs") : code, std::string("POUR LA COMPETITION :"),
          "      " + store.mainData().name(), first.toString(QStringLiteral("yyyy.MM.dd")).toStdString(),
          std::string(pools[pool])})
        text += line + "\r\n";
    const std::string resPath = d.filePath(QStringLiteral("res.txt")).toStdString();
    QFile f(QString::fromStdString(resPath));
    // A failed open or a short write removes every DBF file written before and returns G41.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        for (const auto& p2 : report.files)
            QFile::remove(QString::fromStdString(p2));
        return makeError(core::text("G41"), resPath, "G41");
    }
    report.files.push_back(resPath);
    return report;
}

} // namespace wavelo::exchange
