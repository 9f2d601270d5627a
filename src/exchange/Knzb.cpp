/*
 * Reads and writes KNZB entry disks: directories of dBASE tables, one for individual entries and
 * one for relays that may be absent. KnzbDisk::open reads every .dbf file in a directory and
 * assigns tables by the fields they carry; KnzbSource::build turns their records into a club,
 * swimmers, relays and entries in a DbfEntryTree, checking each entry against the meet's events. A
 * registrar makes the format available under the key "knzb", through which importKnzbDirectory
 * imports. exportKnzb queries one club's entries from the meet and writes a persons table and a
 * relay table into a transfer directory. Times in both directions pass through knzbTime and
 * knzbTimeText, which use dots where the meet's text uses a colon.
 */
#include "exchange/Knzb.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/LenexImport.h"
#include "meet/EntryQueries.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

namespace wavelo::exchange {

using store::Param;
using store::Value;

// Field lists as name, type and width separated by ";", handed to dbfFieldList together with
// kNumericWidth; the newer layout has STARTNO and split name fields, the older STARTNR and a
// 23-character club field.
const char* const kKnzbIndividualNew =
    "VERENIG,C,24;NAAM,C,24;STARTNO,C,7;MJ,C,1;PROGNR,N,0;AB,C,2;SLAG,C,2;AFSTAND,N,0;INTIJD,C,8;PLAATS,C,15;"
    "BAANLEN,N,0;DATUM,D,0;JR,C,2;VOORN,C,15;TUSVOEGSEL,C,10;ACHTERN,C,25;RES,L,0;BM,L,0;DEPOTNO,C,6";
const char* const kKnzbIndividualOld = "VERENIG,C,23;NAAM,C,24;STARTNR,C,7;PROGNR,N,0;AB,C,2;INTIJD,C,8;PLAATS,C,"
                                       "15;DATUM,C,10;BAAN,N,0;JR,C,2;MJ,C,1;SLAG,C,2;AFSTAND,N,0";

namespace {

Param p(Value v) { return Param{"", std::move(v)}; }

// Meet event numbers go up to four digits; the N fields get room for five.
constexpr int kNumericWidth = 5;

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Byte by byte through unsigned char, as std::toupper requires; the result is used only for
// case-blind comparison keys.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "12", "12.0" or " 12" as 12; 0 when no number.
int numberOf(const std::string& text) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    int v = 0;
    // The bound on v stops adding digits before int could overflow.
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000)
        v = v * 10 + (t[i++] - '0');
    // No leading digit, or digits followed by anything but a dot, give 0: "12a" is 0, "12.0" is
    // 12.
    if (i == 0 || (i < t.size() && t[i] != '.'))
        return 0;
    return v;
}

// First word and the rest: "Jan de Vries" is Jan and de Vries.
std::pair<std::string, std::string> splitName(const std::string& naam) {
    const std::string t = trimmed(naam);
    const auto blank = t.find(' ');
    // A name without a blank is all first name with an empty surname.
    if (blank == std::string::npos)
        return {t, std::string()};
    return {t.substr(0, blank), trimmed(t.substr(blank + 1))};
}

std::string twoDigits(int v) {
    // Keeps the last two digits, also for negative values: 2011 gives "11" and -3 gives "97".
    v = ((v % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

} // namespace

// Twelve fixed fields, then NAAMn and STRNRn for legs 1 to 10, plus PERSTYDn in the newer layout
// only.
std::string knzbRelayFields(bool oldFormat) {
    std::string list = "PROGNR,N,0;AB,C,2;DEPOTNO,C,6;VERENIG,C,24;ESTINT,C,8;AKK,C,1;BAAN,N,0;SERIE,N,0;STRVOL,C,5;"
                       "AFD,C,2;DEEL,N,0;STARTNO,C,7";
    for (int n = 1; n <= 10; ++n) {
        list += ";NAAM" + std::to_string(n) + ",C,24;STRNR" + std::to_string(n) + ",C,7";
        if (!oldFormat)
            list += ";PERSTYD" + std::to_string(n) + ",C,50";
    }
    return list;
}

// An empty text and a text parseTime rejects both give 0, no time.
core::SwimTime knzbTime(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty())
        return 0;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = t.find('.', start);
        parts.push_back(t.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Each of the first two parts is cut to two characters and padded on the left to two.
    auto two = [](std::string s) {
        s = s.substr(0, 2);
        return std::string(2 - s.size(), ' ') + s;
    };
    // Parts are read as minutes, seconds and the rest: "1.05.32" becomes " 1:05.32", while a
    // two-part "58.40" becomes "58:40." and reads as minutes and seconds.
    const std::string joined = two(parts[0]) + ":" + two(parts.size() > 1 ? parts[1] : std::string()) + "." +
                               (parts.size() > 2 ? parts[2] : std::string());
    const core::SwimTime v = core::parseTime(joined);
    return core::hasTime(v) ? v : 0;
}

std::string knzbTimeText(core::SwimTime t, bool relay) {
    // No time or the maximum time writes nothing for a relay and "0." for an individual entry.
    if (!core::hasTime(t) || t >= core::kMaxTime)
        return relay ? std::string() : std::string("0.");
    std::string text = trimmed(core::formatTime(t));
    text.erase(std::remove(text.begin(), text.end(), '*'), text.end());
    // Any "*" is stripped, and a time of a minute or more swaps its colon for a dot: "1:05.32" is
    // written "1.05.32".
    if (text.find(':') != std::string::npos) {
        std::replace(text.begin(), text.end(), ':', '.');
        return text;
    }
    // Under a minute: a leading "0." keeps the three parts the reader splits (also for relays, whose
    // two-part text would read back as minutes and seconds).
    return "0." + text;
}

int knzbBirthYear(std::string_view startNumber, int refYear) {
    // The first two characters of the start number must be digits; otherwise the year is 0,
    // unknown.
    const std::string t = trimmed(startNumber);
    if (t.size() < 2 || !std::isdigit(static_cast<unsigned char>(t[0])) ||
        !std::isdigit(static_cast<unsigned char>(t[1])))
        return 0;
    const int yy = (t[0] - '0') * 10 + (t[1] - '0');
    // The year is taken in this century unless that would pass refYear: with refYear 2024, "12"
    // gives 2012 and "85" gives 1985.
    return 2000 + yy <= refYear ? 2000 + yy : 1900 + yy;
}

Outcome<KnzbDisk> KnzbDisk::open(const std::string& dir) {
    QDir d(QString::fromStdString(dir));
    // A missing directory is refused with M119.
    if (!d.exists())
        return makeError(core::text("M119") + " (the directory does not exist)", dir, "M119");
    // Three spellings of the extension, sorted by name without regard to case, so the first table
    // of each kind is found in a fixed order.
    const QStringList names = d.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF"), QStringLiteral("*.Dbf")},
                                          QDir::Files, QDir::Name | QDir::IgnoreCase);
    KnzbDisk disk;
    disk.dir = dir;
    std::vector<DbfTable> tables;
    std::vector<std::string> reasons;
    for (const QString& n : names) {
        auto t = DbfTable::readFile(d.filePath(n).toStdString());
        // A table that does not read is refused as a whole rather than passed over: it may be the
        // very table the club sent, and half a disk must not go in.
        if (!t)
            return makeError(core::text("M119") + "\n" + t.error().text(), dir, "M119");
        tables.push_back(std::move(t.value()));
    }
    for (auto& t : tables) {
        // The first table with the individual fields becomes the individual table, with STARTNR
        // chosen over STARTNO when both exist; each table takes at most one role.
        if (!disk.individual && t.hasFields({"VERENIG", "NAAM", "PROGNR", "INTIJD", "MJ"}) &&
            (t.hasField("STARTNR") || t.hasField("STARTNO"))) {
            disk.startField = t.hasField("STARTNR") ? "STARTNR" : "STARTNO";
            disk.individual = std::move(t);
            continue;
        }
        std::vector<std::string> relayFields = {"VERENIG", "PROGNR", "ESTINT", "STRVOL"};
        for (int n = 1; n <= 10; ++n) {
            relayFields.push_back("NAAM" + std::to_string(n));
            relayFields.push_back("STRNR" + std::to_string(n));
        }
        // A table that matches neither role, or a role already taken, is noted rather than
        // refused.
        if (!disk.relay && t.hasFields(relayFields))
            disk.relay = std::move(t);
        else
            reasons.push_back(t.fileName() + ": not a KNZB entries table (its fields do not match)");
    }
    // Without an individual table the disk is refused, naming each table that did not match; a
    // missing relay table is allowed.
    if (!disk.individual) {
        std::string why = names.isEmpty() ? std::string(" (no *.dbf file)") : std::string();
        for (const auto& r : reasons)
            why += "\n" + r;
        return makeError(core::text("M119") + why, dir, "M119");
    }
    disk.notes = reasons;
    return disk;
}

std::string KnzbDisk::infoText() const {
    // Requires an individual table, which open guarantees for any disk it returns.
    std::string t = core::text("M243") + individual->fileName();
    if (relay)
        t += ", " + relay->fileName();
    return t;
}

Status KnzbSource::build(DbfEntryTree& tree) {
    const DbfTable& ind = *m_disk.individual;
    store::Database& meet = *m_store.meet().dbMeeting();
    DbfClub c;
    c.code = m_code;
    // The club code is matched without case; when found, the stored spelling and long name replace
    // the given ones.
    if (auto k = m_store.base().dbStamm()->select(
            "SELECT IFNULL(Name60, ''), KlubAbk FROM klub WHERE upper(KlubAbk) = upper(?1)", {p(Value(m_code))});
        k && !k->rows.empty()) {
        c.name = k->rows[0][0].toText();
        c.code = k->rows[0][1].toText();
    }
    // An unknown club gets the name its files give it rather than none.
    if (c.name.empty() && ind.size() > 0)
        c.name = ind.text(0, "VERENIG");
    tree.club(c);
    // The tree's reference year turns two-digit start number prefixes into birth years.
    const int refYear = tree.refYear();

    // Checks of one entry; the message of the first that fails, "" when it may be stored.
    auto check = [&](int number, int& gender, bool relay) -> std::string {
        const DbfEvent* e = tree.event(number);
        if (!e)
            return core::textFmt("M230", number);
        // A relay whose gender is still unknown takes the event's gender, but never more than 1.
        if (gender < 0)
            gender = std::min(1, e->gender);
        if (!core::genderFits(gender, e->gender))
            return core::textFmt("M229", number);
        // Only a known discipline can reject an entry for being of the wrong kind; an unknown one
        // accepts individuals and relays alike.
        const bool relayEvent = e->discKnown && core::relaySwimmers(e->factor) > 1;
        if (!relay && relayEvent)
            return core::textFmt("M245", number);
        if (relay && e->discKnown && !relayEvent)
            return core::textFmt("M244", number);
        return {};
    };

    // Swimmers: one per NAAM and start number, in the order of their first record.
    std::map<std::string, TLnxObject*> persons;
    // Names differing only in case join; the same name with another start number is another
    // swimmer. Relay legs use the same map, so a leg who also swims alone is one person.
    auto personKey = [](const std::string& naam, const std::string& start) { return upper(naam) + "\t" + start; };
    const bool newFormat = ind.hasField("VOORN") && ind.hasField("ACHTERN");
    for (std::size_t r = 0; r < ind.size(); ++r) {
        const std::string naam = ind.text(r, "NAAM"), start = ind.text(r, m_disk.startField);
        const int line = ind.recordNumber(r);
        // A new key inserts a null pointer, so the swimmer is created from its first record and
        // later records reuse it unchanged.
        TLnxObject*& person = persons[personKey(naam, start)];
        auto [first, surname] = splitName(naam);
        // The newer layout names first name and surname apart; a first name of two words stays whole.
        if (newFormat && !ind.text(r, "ACHTERN").empty()) {
            first = ind.text(r, "VOORN");
            surname = ind.text(r, "ACHTERN");
        }
        // J in either case gives 0, anything else 1; exportKnzb writes "j" for 0 and "m"
        // otherwise.
        const int gender = upper(ind.text(r, "MJ")) == "J" ? 0 : 1;
        const int year = knzbBirthYear(start, refYear);
        if (!person)
            person = tree.person(surname, first, gender, year > 0 ? QDate(year, 1, 1) : QDate(1900, 1, 1), start, line);
        const int number = numberOf(ind.text(r, "PROGNR"));
        const core::SwimTime t = knzbTime(ind.text(r, "INTIJD"));
        int g = gender;
        const std::string problem = check(number, g, false);
        // The swimmer already exists in the tree, so one whose entries all fail still appears; the
        // failed entry is listed with its time but not stored.
        if (!problem.empty()) {
            tree.invalid(LenexImport::properCase(surname) + " " + LenexImport::properCase(first), year, problem, t);
            continue;
        }
        tree.entry(person, number, t, line);
    }

    if (!m_disk.relay)
        return Status::success();
    const DbfTable& rel = *m_disk.relay;
    // Accepted relays per event: a club's second relay in an event is named with " 2" after the
    // club text, the third with " 3"; failed relays do not count.
    std::map<int, int> relaysOfEvent;
    std::map<std::string, TLnxObject*> relays;
    // The gender of the first meet swimmer of each licence, read once rather than once a relay.
    const auto genderOfLicence = meet::EntryQueries(meet).genderOfLicences();
    for (std::size_t r = 0; r < rel.size(); ++r) {
        const int line = rel.recordNumber(r);
        const int number = numberOf(rel.text(r, "PROGNR"));
        const core::SwimTime t = knzbTime(rel.text(r, "ESTINT"));
        std::string name = rel.text(r, "VERENIG");
        if (relaysOfEvent[number] > 0)
            name += " " + std::to_string(relaysOfEvent[number] + 1);
        // The first leg's licence looked up among meet swimmers gives the relay's gender;
        // otherwise check takes it from the event.
        int gender = -1;
        const std::string first = rel.text(r, "STRNR1");
        if (!first.empty())
            if (auto it = genderOfLicence.find(first); it != genderOfLicence.end())
                gender = it->second;
        const std::string problem = check(number, gender, true);
        if (!problem.empty()) {
            // A failed relay is listed with the year refYear - 99.
            tree.invalid(name, refYear - 99, problem, t);
            continue;
        }
        ++relaysOfEvent[number];
        // Keyed by name and gender, so a club's first relay in several events is one relay with
        // one entry per event.
        TLnxObject*& relay = relays[name + "\t" + std::to_string(gender)];
        if (!relay)
            relay = tree.relay(name, gender, refYear - 99, line);
        TLnxObject* en = tree.entry(relay, number, t, line);
        // By now check has set gender, so new leg swimmers get the relay's gender; legs seen
        // before keep their own.
        for (int n = 1; n <= 10; ++n) {
            const std::string naam = rel.text(r, "NAAM" + std::to_string(n));
            if (naam.empty())
                continue;
            const std::string start = rel.text(r, "STRNR" + std::to_string(n));
            TLnxObject*& person = persons[personKey(naam, start)];
            if (!person) {
                const auto [legFirst, legSurname] = splitName(naam);
                const int year = knzbBirthYear(start, refYear);
                person = tree.person(legSurname, legFirst, gender, year > 0 ? QDate(year, 1, 1) : QDate(1900, 1, 1),
                                     start, line);
            }
            // Positions take the slot number n, so an empty NAAM2 leaves a gap at position 2.
            TLnxObject* pos = en->collection(lnx::POSITIONS, true)->addItem();
            pos->setLine(line);
            pos->setInteger(lnx::NUM, n);
            pos->setInteger(lnx::PID, person->id());
        }
    }
    return Status::success();
}

namespace {

Outcome<std::unique_ptr<TMeldDisk>> openKnzbMeldDisk(const EntryDiskParams& params) {
    auto disk = KnzbDisk::open(params.directory);
    if (!disk)
        return withoutM119(disk.error());
    // The disk is shared because the build function below keeps a copy of the pointer and may run
    // after this function returns.
    auto shared = std::make_shared<KnzbDisk>(std::move(disk.value()));
    std::string code = trimmed(params.clubCode), name;
    EntryDiskAddress address;
    // The club code and name are resolved the same way build does, falling back to the club text
    // of the first individual record.
    if (params.meet && params.meet->store)
        if (auto k = params.meet->store->base().dbStamm()->select(
                "SELECT KlubAbk, IFNULL(Name60, '') FROM klub WHERE upper(KlubAbk) = upper(?1)", {p(Value(code))});
            k && !k->rows.empty()) {
            code = k->rows[0][0].toText();
            name = k->rows[0][1].toText();
        }
    if (name.empty() && shared->individual->size() > 0)
        name = shared->individual->text(0, "VERENIG");
    auto build = [shared, code](DbfEntryTree& tree) {
        KnzbSource source(*shared, tree.store(), code);
        return source.build(tree);
    };
    return std::unique_ptr<TMeldDisk>(
        std::make_unique<DbfMeldDisk>(code, name, address, shared->infoText(), std::move(build)));
}

// Registers the format under "knzb" when the program loads, before importKnzbDirectory looks it
// up.
const EntryDiskRegistrar knzbFormat({"KNZB Meldungen DBF-Dateien", "knzb", 20, true, openKnzbMeldDisk});

} // namespace

Outcome<LenexImportReport> importKnzbDirectory(store::MeetStore& store, const std::string& dir,
                                               const std::string& clubCode, const LenexImportOptions& options) {
    (void)options;
    // A blank club code is refused with M138 before the directory is read.
    if (trimmed(clubCode).empty())
        return makeError(core::text("M138"), dir, "M138");
    auto format = findEntryDiskFormat("knzb");
    if (!format)
        return makeError("the KNZB format is not registered", dir);
    // The code is passed trimmed; the import runs through the same registered format as an entry
    // disk chosen by the user.
    auto r = importEntryDiskDir(store, *format, dir, trimmed(clubCode));
    if (!r)
        return r.error();
    return lenexReportOf(r.value());
}

// ---- writer ----

Outcome<KnzbExportReport> exportKnzb(store::MeetStore& store, const KnzbExportOptions& options,
                                     const std::string& dir) {
    // Both databases must be open; the function reads the club from the base data and the entries
    // from the meet.
    const store::Database& base = *store.base().dbStamm();
    store::Database& meet = *store.meet().dbMeeting();
    auto k = base.select("SELECT KlubAbk, IFNULL(Name60, ''), IFNULL(Name30, ''), IFNULL(Region, '') FROM klub "
                         "WHERE upper(KlubAbk) = upper(?1)",
                         {p(Value(trimmed(options.clubCode)))});
    // A blank code is refused even if the query found a row.
    if (!k || k->rows.empty() || trimmed(options.clubCode).empty())
        return makeError(core::text("M138"), options.clubCode, "M138");
    const std::string code = k->rows[0][0].toText();
    std::string club = k->rows[0][1].toText();
    if (club.empty())
        club = "??";
    // The field holds 23 characters in the older layout; the short name fits where the long does not.
    if (club.size() > 23 && !k->rows[0][2].toText().empty())
        club = k->rows[0][2].toText();
    // QString::left counts UTF-16 units, not bytes, so a UTF-8 name is not cut inside a multibyte
    // character.
    club = QString::fromStdString(club).left(23).toStdString();
    // The club's region goes into each relay's DEPOTNO field.
    const std::string region = k->rows[0][3].toText();

    KnzbExportReport report;
    DbfRows ind(dbfFieldList(options.oldFormat ? kKnzbIndividualOld : kKnzbIndividualNew, kNumericWidth));
    DbfRows rel(dbfFieldList(knzbRelayFields(options.oldFormat), kNumericWidth));
    const int ageMode = store.mainData().ageDisplayMode();
    const QDate ageDate = store.mainData().ageDate();
    // A licence number gives the start number, cut to seven characters; otherwise the last two
    // digits of the birth year, or of the age at the age date when ageDisplayMode is not 0, plus
    // "00000": born 2011 gives "1100000".
    auto startNumber = [&](const std::string& liz, const std::string& birth) {
        if (!trimmed(liz).empty())
            return trimmed(liz).substr(0, 7);
        const QDate b = QDate::fromString(QString::fromStdString(birth.substr(0, 10)), Qt::ISODate);
        const int year = b.isValid() ? b.year() : 0;
        return twoDigits(ageMode != 0 ? core::ageFromYear(year, ageDate) : year) + "00000";
    };

    // Individuals come before relays and each swimmer's rows are adjacent, which the swimmer count
    // below relies on.
    auto rows = meet.select(
        "SELECT s.\"SW-ID\", IFNULL(s.Name, ''), IFNULL(s.Vorname, ''), IFNULL(s.LizNum, ''), "
        "IFNULL(s.Birthdate, ''), IFNULL(s.Geschlecht, 0), IFNULL(s.IstStaffel, 0), m.Nummer, IFNULL(m.RiZeit, 0) "
        "FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE upper(s.KlubAbk) = upper(?1) AND "
        "m.RecType = 99 ORDER BY s.IstStaffel, s.Name, s.Vorname, s.\"SW-ID\", m.Nummer",
        {p(Value(code))});
    if (!rows)
        return rows.error();
    // Event number to discipline factor, one base query per event; events whose discipline is not
    // found are absent.
    std::map<int, int> factorOf;
    if (auto ev = meet.select("SELECT Nummer, IFNULL(DiszipID, 0) FROM rennen"))
        for (const auto& row : ev->rows)
            if (auto d = base.select("SELECT IFNULL(Faktor, 0) FROM disziplin WHERE ID = ?1", {p(row[1])});
                d && !d->rows.empty())
                factorOf[static_cast<int>(row[0].toInt())] = static_cast<int>(d->rows[0][0].toInt());
    std::int64_t lastSwimmer = -1;
    for (const auto& row : rows->rows) {
        const std::int64_t swId = row[0].toInt();
        const std::string name = row[1].toText(), first = row[2].toText();
        const int number = static_cast<int>(row[7].toInt());
        const core::SwimTime t = static_cast<core::SwimTime>(row[8].toInt());
        if (row[6].toInt() == 0) {
            // A swimmer is counted when the SW-ID changes, which the ordering makes once per
            // swimmer.
            if (swId != lastSwimmer)
                ++report.swimmers;
            lastSwimmer = swId;
            ++report.entries;
            ind.addRow();
            ind.set("VERENIG", club);
            ind.set("NAAM", trimmed(first + " " + name));
            ind.set("VOORN", first);
            ind.set("ACHTERN", name);
            ind.set(options.oldFormat ? "STARTNR" : "STARTNO", startNumber(row[3].toText(), row[4].toText()));
            ind.set("PROGNR", std::to_string(number));
            ind.set("INTIJD", knzbTimeText(t, false));
            ind.set("MJ", row[5].toInt() == 0 ? "j" : "m");
            continue;
        }
        // Every relay row is written with AKK "j" and STRVOL "12345", whatever the relay.
        ++report.relays;
        rel.addRow();
        rel.set("VERENIG", club);
        rel.set("PROGNR", std::to_string(number));
        rel.set("ESTINT", knzbTimeText(t, true));
        rel.set("AKK", "j");
        rel.set("STRVOL", "12345");
        rel.set("DEPOTNO", region);
        // An event without a known factor falls back to factor 1; at most ten legs fit the table.
        const int legs = core::relaySwimmers(factorOf.count(number) ? factorOf[number] : 1);
        auto res = meet.select("SELECT * FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = 99",
                               {p(Value(swId)), p(Value(number))});
        // The loop ends at once when the result query failed or found no row, leaving all legs
        // blank.
        for (int n = 1; n <= std::min(legs, 10) && res && !res->rows.empty(); ++n) {
            // Columns SwID01 to SwID09 and SwID10, matched without case because the query selects
            // every column: leg 3 reads "SwID03".
            const std::string field = (n < 10 ? "SwID0" : "SwID") + std::to_string(n);
            int col = -1;
            for (std::size_t i = 0; i < res->columns.size(); ++i)
                if (upper(res->columns[i]) == upper(field))
                    col = static_cast<int>(i);
            if (col < 0 || res->rows[0][static_cast<std::size_t>(col)].isNull())
                continue;
            auto leg = meet.select("SELECT IFNULL(Name, ''), IFNULL(Vorname, ''), IFNULL(LizNum, ''), "
                                   "IFNULL(Birthdate, '') FROM schwimmer WHERE \"SW-ID\" = ?1",
                                   {p(res->rows[0][static_cast<std::size_t>(col)])});
            // A leg whose swimmer is missing or has no name stays blank; the legs after it are
            // still filled.
            if (!leg || leg->rows.empty() || leg->rows[0][0].toText().empty())
                continue;
            const auto& l = leg->rows[0];
            rel.set("NAAM" + std::to_string(n), trimmed(l[1].toText() + " " + l[0].toText()));
            rel.set("STRNR" + std::to_string(n), startNumber(l[2].toText(), l[3].toText()));
        }
        // STARTNO copies STRNR1 of the row just filled, so it stays as set there when leg 1 was
        // not written.
        rel.set("STARTNO", rel.get(rel.rows().size() - 1, "STRNR1"));
    }

    // The directory is prepared, and cleared when options.clear is set, only after all rows are
    // built, so a failed query touches no files.
    auto prepared = prepareTransferDir(dir, options.clear);
    if (!prepared)
        return prepared.error();
    const QDir d(QString::fromStdString(dir));
    // At most the first four characters of the club code name the files: code "ABCDE" writes
    // persABCD.dbf and esABCD.dbf.
    const std::string stem = code.substr(0, std::min<std::size_t>(4, code.size()));
    report.individualFile = d.filePath(QString::fromStdString("pers" + stem + ".dbf")).toStdString();
    report.relayFile = d.filePath(QString::fromStdString("es" + stem + ".dbf")).toStdString();
    DbfWriteReport w1, w2;
    // Both tables are written even when one has no rows.
    if (auto st = writeDbfFile(report.individualFile, ind, &w1); !st)
        return st.error();
    if (auto st = writeDbfFile(report.relayFile, rel, &w2); !st) {
        // The individual file is removed when the relay file fails, so a disk is left complete or
        // not at all.
        QFile::remove(QString::fromStdString(report.individualFile));
        return st.error();
    }
    // Characters Windows-1252 lacks are written as "?" and named once for each replacement a write
    // reports.
    for (const auto* w : {&w1, &w2})
        for (const auto& r : w->replaced)
            report.warnings.push_back("\"" + r + "\" has characters Windows-1252 lacks; written with \"?\"");
    return report;
}

} // namespace wavelo::exchange
