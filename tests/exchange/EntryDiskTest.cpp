/*
 * Tests the club entry-disk import from end to end. It covers the fixed-width field codec and a
 * helper that writes a whole disk set the way a club program would. A fixture imports such sets
 * into a small meet, then checks the swimmers, entries, addresses and club row that result. Other
 * cases spoil one file at a time: a bad disk must be refused whole with M119, and an unreadable
 * time must become a warning. The last tests cover the transfer-folder helpers, which work on
 * names in any case, and the format registry, which checks the club code before any reader runs.
 */
#include "exchange/EntryDisk.h"
#include "SmallMeetFixture.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/SschvDisk.h"
#include "exchange/VelBinFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Each time is written to an 8-character text field and read back. The cases show the last two
// makeTime arguments as tenths and hundredths: (1,2,3,4) gives " 1.02.34". A zero minute is left
// out, as in "   28.61", and a zero time is all blanks.
TEST(VelBinFile, FieldsReadAndWrite) {
    struct Case {
        core::SwimTime time;
        const char* field;
    } times[] = {{core::makeTime(1, 2, 3, 4), " 1.02.34"},
                 {core::makeTime(0, 28, 6, 1), "   28.61"},
                 {core::makeTime(16, 5, 0, 0), "16.05.00"},
                 {0, "        "}};
    for (const auto& c : times) {
        TVelBinFile w(false);
        w.writeTime(c.time);
        EXPECT_EQ(w.bytes(), c.field);
        TVelBinFile r(c.field, false);
        EXPECT_EQ(r.readTime(), c.time) << c.field;
    }
    TVelBinFile w(true);
    w.writeInt(1234);
    w.writeInt(-2);
    // 70000 does not fit the field and reads back at the third readInt as 32767.
    w.writeInt(70000); // cut to the field's range
    w.writeText("Müller", 8);
    w.writeText("Abcdefghij", 4);
    // 18 bytes: three ints of two bytes each, "Müller" padded with blanks to 8 (the ü stored as
    // one byte), and "Abcdefghij" cut to its first 4 characters.
    EXPECT_EQ(w.bytes(), std::string("\xD2\x04\xFE\xFF\xFF\x7F"
                                     "M\x81ller  Abcd",
                                     18));
    TVelBinFile r(w.bytes(), true);
    EXPECT_EQ(r.readInt(), 1234);
    EXPECT_EQ(r.readInt(), -2);
    EXPECT_EQ(r.readInt(), 32767);
    // On reading, the one-byte ü comes back as UTF-8 and the padding blanks are kept.
    EXPECT_EQ(r.readText(8), "Müller  ");
    // shortRead turns true only once a read runs past the end, which happens on the next calls.
    EXPECT_FALSE(r.shortRead());
    // Past the end: blanks, 0 and no time, and the short read is noticed.
    EXPECT_EQ(r.readText(6), "Abcd  ");
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_EQ(r.readTime(), 0);
    EXPECT_TRUE(r.shortRead());
    // A character the DOS code page lacks costs only itself.
    EXPECT_EQ(toOem("a€b"), "a?b");
}

// A set as a club program writes it.
struct DiskSwimmer {
    // Text fields for lizenz.dat: birth as "dd.mm.yyyy" and sex as one letter, "D" or "H" in the
    // cases below.
    std::string surname, firstName, birth, sex;
    int licence = 0;
    // A slot missing from the map is written as time 0 and event 0.
    std::map<int, std::pair<core::SwimTime, int>> slots; // slot -> time, event number
};
struct DiskRelay {
    std::string name, sex;
    int code = 0, age = 0;
    core::SwimTime time = 0;
};

// Creates dir, then writes ID.DAT, adressen.dat, lizenz.dat, melden.dat and, unless told not to,
// staffel.mel. A failing ASSERT here leaves only this helper, so the calling test carries on with
// an incomplete set.
void writeSet(const QString& dir, const std::vector<DiskSwimmer>& swimmers, const std::vector<DiskRelay>& relays,
              bool withRelayFile = true) {
    QDir().mkpath(dir);
    const std::string d = dir.toStdString();
    TVelBinFile id(true);
    sschv::writeHeader(id, sschv::kEntries, "Club program", "Winter Gala", QDate(2026, 12, 13), '2', "Bern",
                       {"Max Meier", "Weg 1", "Bern", "031 111"});
    ASSERT_TRUE(writeTransferFile(d, "ID.DAT", id.bytes()).ok());
    // The address record is a fixed sequence of fields; the check after the last field requires
    // their widths to add up to sschv::kAddresses.
    TVelBinFile adr(true);
    adr.writeText("Schwimmclub Bern", 60);
    adr.writeText("scb", 4);
    for (const char* f : {"SC Bern", "Postfach 7"})
        adr.writeText(f, 20);
    adr.writeText("", 8);
    adr.writeText("3000", 8);
    adr.writeText("Bern", 20);
    for (const char* f : {"Leiter", "Lea", "Gasse 2"})
        adr.writeText(f, 20);
    // The import joins this country with the postcode as "D-79100" for the leader, but the
    // contact's "CH" gives a bare "3011" (see the statistik queries in the first fixture test).
    adr.writeText("D", 8);
    adr.writeText("79100", 8);
    adr.writeText("Freiburg", 20);
    // Of the two numbers written here, TelefonG ends up holding the second, "031 333".
    adr.writeText("031 222", 13);
    adr.writeText("031 333", 13);
    adr.writeText("Kontakt Karl", 20);
    adr.writeText("Strasse 3", 20);
    adr.writeText("CH", 8);
    adr.writeText("3011", 8);
    adr.writeText("Bern", 20);
    adr.writeText("031 444", 13);
    adr.writeText("031 555", 13);
    ASSERT_EQ(adr.size(), sschv::kAddresses);
    ASSERT_TRUE(writeTransferFile(d, "adressen.dat", adr.bytes()).ok());
    // lizenz.dat gets one 56-byte record per swimmer (3+2+20+20+10+1), matching the "bytes 1 to
    // 56" messages below. melden.dat gets kSlots time/event pairs per swimmer, so record i in each
    // file belongs to swimmer i.
    TVelBinFile liz(true), mel(false);
    for (const auto& s : swimmers) {
        liz.writeText("ROS", 3);
        liz.writeInt(s.licence);
        liz.writeText(s.surname, 20);
        liz.writeText(s.firstName, 20);
        liz.writeText(s.birth, 10);
        liz.writeText(s.sex, 1);
        // Every slot from 1 to kSlots is written, filled or not, so each swimmer takes the same
        // number of bytes in melden.dat.
        for (int k = 1; k <= sschv::kSlots; ++k) {
            auto it = s.slots.find(k);
            mel.writeTime(it == s.slots.end() ? 0 : it->second.first);
            mel.writeInt(it == s.slots.end() ? 0 : it->second.second);
        }
    }
    ASSERT_TRUE(writeTransferFile(d, "lizenz.dat", liz.bytes()).ok());
    ASSERT_TRUE(writeTransferFile(d, "melden.dat", mel.bytes()).ok());
    // Returning here leaves no staffel.mel at all, which the import accepts as a disk with no
    // relays.
    if (!withRelayFile)
        return;
    TVelBinFile sta(true);
    for (const auto& r : relays) {
        sta.writeText(r.name, 30);
        sta.writeText(r.sex, 1);
        sta.writeInt(r.code);
        sta.writeInt(r.age);
        sta.writeTime(r.time);
        sta.writeText("", 1);
    }
    ASSERT_TRUE(writeTransferFile(d, "staffel.mel", sta.bytes()).ok());
}

// Events: 1 100 m free women up to 20, 2 50 m back women, 3 4 x 50 m free relay mixed, 4 100 m
// free men, 5 100 m free women from 21.
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Disk" city="Bern" course="LCM" nation="SUI">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="BACK" relaycount="1" /></EVENT>
            <EVENT eventid="13" number="3" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
            <EVENT eventid="14" number="4" gender="M" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="15" number="5" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Works on the meet built from kMeet. SetUp opens event 1 to ages up to 20 and event 5 to ages
// from 21, with 0 as no bound. An entry placed by discipline and age therefore has just one 100 m
// free women's event to land in.
class EntryDiskFixture : public testsupport::SmallMeetFixture {
protected:
    void SetUp() override {
        makeMeet(kMeet, "Disk");
        exec("UPDATE rennen SET MinAlter = 0, MaxAlter = 20 WHERE Nummer = 1");
        exec("UPDATE rennen SET MinAlter = 21, MaxAlter = 0 WHERE Nummer = 5");
    }
    Outcome<EntryDiskReport> importDir(const QString& dir) {
        return importEntryDiskDir(*m_store, sschvEntryDiskFormat(), dir.toStdString());
    }
    // Joins columns with "|" and ends each row with a newline. A failed query returns its error
    // text, so a bad SQL statement shows up in the test's mismatch.
    std::string rows(const std::string& sql) {
        auto r = m_store->meet().dbMeeting()->select(sql);
        if (!r)
            return r.error().text();
        std::string out;
        for (const auto& row : r->rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + row[i].toText();
            out += "\n";
        }
        return out;
    }
    // Sorted by name and event number so the expected string does not depend on insert order.
    std::string entries() {
        return rows("SELECT s.Name, s.Vorname, m.Nummer, m.RiZeit FROM meldung m JOIN schwimmer s USING (\"SW-ID\") "
                    "ORDER BY s.Name, m.Nummer");
    }
    QString dir(const char* name) const { return m_tmp.path() + "/" + name; }

    // makeTime(1,5,3,0) is stored as 653000 and makeTime(0,58,0,0) as 580000, as the expected
    // entries show. Anna, born 1990, is 36 in the meet year, so her slot 2 time goes to event 5.
    const std::vector<DiskSwimmer> m_swimmers = {
        // 100 m free (slot 2) named with the number of the 50 m back event: taken by discipline
        // and age instead (event 5); 50 m back (slot 9) as numbered.
        {"MUSTER", "anna", "05.11.1990", "D", 1234, {{2, {core::makeTime(1, 5, 3, 0), 2}}, {9, {320000, 2}}}},
        // 50 m free (slot 1): no such event, an invalid entry.
        {"Graf", "Gus", "01.01.2005", "H", 0, {{1, {250000, 0}}, {2, {core::makeTime(0, 58, 0, 0), 4}}}},
    };
    // The only relay, expected in event 3 (the single relay event) with time 1190000.
    const std::vector<DiskRelay> m_relays = {{"SC Bern 1", "X", 24, 40, core::makeTime(1, 59, 0, 0)}};
};

// The expectations cover the whole import. Names are normalised ("MUSTER anna" becomes "Muster
// Anna"), the birth date is turned into ISO form, and "D" is stored as 1. The club code "scb" from
// adressen.dat is upper-cased. Graf's slot 1 has no matching event and is reported as invalid
// rather than imported. swimmersNew is 3 because the relay is stored as a swimmer row too.
TEST_F(EntryDiskFixture, ImportsClubSwimmersRelaysAndEntries) {
    writeSet(dir("disk"), m_swimmers, m_relays);
    auto r = importDir(dir("disk"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->clubCode, "SCB");
    EXPECT_EQ(entries(), "Graf|Gus|4|580000\n"
                         "Muster|Anna|2|320000\n"
                         "Muster|Anna|5|653000\n"
                         "SC Bern 1||3|1190000\n");
    EXPECT_EQ(rows("SELECT Birthdate, Geschlecht, Liznum, KlubAbk FROM schwimmer WHERE Name = 'Muster'"),
              "1990-11-05|1|1234|SCB\n");
    ASSERT_EQ(r->invalidEntries.size(), 1u);
    EXPECT_EQ(r->invalidEntries[0].substr(0, 14), "Graf Gus\t2005\t");
    EXPECT_EQ(r->swimmersNew(), 3);
    // The club's addresses for the meet, from adressen.dat; its region from lizenz.dat.
    EXPECT_EQ(rows("SELECT a.Name, a.PLZ, a.TelefonG FROM statistik s JOIN adressen a ON a.\"AD-ID\" = s.MSChefAdr"),
              "Leiter Lea|D-79100|031 333\n");
    EXPECT_EQ(rows("SELECT a.Name, a.PLZ FROM statistik s JOIN adressen a ON a.\"AD-ID\" = s.KontaktAdr"),
              "Kontakt Karl|3011\n");
    auto region = m_store->base().dbStamm()->select("SELECT Region, Name60 FROM klub WHERE KlubAbk = 'SCB'");
    ASSERT_TRUE(region.ok() && region->rows.size() == 1);
    EXPECT_EQ(region->rows[0][0].toText(), "ROS");
    EXPECT_EQ(region->rows[0][1].toText(), "Schwimmclub Bern");

    // Read again: everything exists, nothing is made.
    auto again = importDir(dir("disk"));
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(again->swimmersNew(), 0);
    EXPECT_EQ(again->swimmersExisting(), 3);
    EXPECT_EQ(again->import.entriesNew, 0);
    // Four existing entries: three individual ones plus the relay.
    EXPECT_EQ(again->import.entriesExisting, 4);
    EXPECT_NE(entryDiskSummary(*again).find("SCB - Schwimmclub Bern"), std::string::npos);
}

// Without staffel.mel the import still succeeds: only the three individual entries are made, and
// no relay swimmer row exists.
TEST_F(EntryDiskFixture, WithoutRelayFileOnlyIndividualEntries) {
    writeSet(dir("disk"), m_swimmers, m_relays, false);
    auto r = importDir(dir("disk"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meldung"), "3\n");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM schwimmer WHERE IstStaffel = 1"), "0\n");
}

// Each case writes a fresh set in its own folder, spoils one file, and expects M119 with a message
// naming the problem. The final count of swimmers proves that no case imported anything, not even
// the records that were still valid.
TEST_F(EntryDiskFixture, BadDisksImportNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* message;
    } cases[] = {
        {"no id.dat", [](const std::string& d) { QFile::remove(QString::fromStdString(d + "/ID.DAT")); }, "id.dat"},
        {"foreign signature",
         [](const std::string& d) { (void)writeTransferFile(d, "ID.DAT", "RESULTAT-TRANSFER/V4.5 ..."); },
         "MELDE-TRANSFER"},
        {"short licence record",
         [](const std::string& d) {
             // Dropping one byte leaves 111, which is not a whole number of 56-byte records.
             auto b = readTransferFile(d, "lizenz.dat");
             (void)writeTransferFile(d, "lizenz.dat", b->substr(0, b->size() - 1));
         },
         "lizenz.dat holds 111 bytes"},
        {"short entries file",
         [](const std::string& d) {
             // Cut to 300 bytes, melden.dat no longer holds the slots that two licence records
             // need.
             auto b = readTransferFile(d, "melden.dat");
             (void)writeTransferFile(d, "melden.dat", b->substr(0, 300));
         },
         "melden.dat holds 300 bytes"},
        {"short relay record",
         [](const std::string& d) { (void)writeTransferFile(d, "staffel.mel", std::string(43, ' ')); }, "staffel.mel"},
        {"short address file", [](const std::string& d) { (void)writeTransferFile(d, "adressen.dat", "SC"); },
         "adressen.dat"},
        // Bytes of the right length that are no licence records: refused, not made swimmers.
        {"random licence bytes",
         [](const std::string& d) {
             // Two records' worth of xorshift bytes: the length is right, so only the checks on
             // the contents can refuse the file.
             std::string b(2 * sschv::kLicence, '\0');
             std::uint32_t x = 2463534242u;
             for (auto& c : b) {
                 x ^= x << 13;
                 x ^= x >> 17;
                 x ^= x << 5;
                 c = static_cast<char>(x & 0xFF);
             }
             (void)writeTransferFile(d, "lizenz.dat", b);
         },
         "record 1 (bytes 1 to 56): the "},
        {"NUL in a name",
         [](const std::string& d) {
             // kLicence+7 is byte 8 of record 2, inside the surname field, which starts after the
             // 3-byte region and 2-byte licence.
             auto b = readTransferFile(d, "lizenz.dat");
             (*b)[sschv::kLicence + 7] = '\0';
             (void)writeTransferFile(d, "lizenz.dat", *b);
         },
         "record 2 (bytes 57 to 112): the surname holds the control character 0x00 at byte 8"},
        {"impossible birth date",
         [](const std::string& d) {
             auto b = readTransferFile(d, "lizenz.dat");
             // Offset 45 (3+2+20+20) is where record 1's 10-byte birth field starts, and 31
             // February does not exist.
             b->replace(45, 10, "31.02.2010");
             (void)writeTransferFile(d, "lizenz.dat", *b);
         },
         "record 1 (bytes 1 to 56): the birth date \"31.02.2010\" is no day"},
    };
    for (const auto& c : cases) {
        const QString d = dir(c.what);
        writeSet(d, m_swimmers, m_relays);
        c.spoil(d.toStdString());
        auto r = importDir(d);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().textId, "M119") << c.what;
        EXPECT_NE(r.error().text().find(c.message), std::string::npos) << c.what << ": " << r.error().text();
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM schwimmer"), "0\n");
}

// Offset 80 is where slot 9 of the first swimmer starts, at 10 bytes a slot ((9-1)*10). Its
// unreadable time must drop only that entry, with a warning that names the slot.
TEST_F(EntryDiskFixture, UnreadableTimesAreNamedAndSkipped) {
    writeSet(dir("disk"), m_swimmers, m_relays);
    auto bytes = readTransferFile(dir("disk").toStdString(), "melden.dat");
    bytes->replace(80, 8, "  xx.yy "); // Muster, slot 9
    ASSERT_TRUE(writeTransferFile(dir("disk").toStdString(), "melden.dat", *bytes).ok());
    auto r = importDir(dir("disk"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meldung WHERE Nummer = 2"), "0\n");
    ASSERT_FALSE(r->import.warnings.empty());
    EXPECT_NE(r->import.warnings[0].find("slot 9"), std::string::npos) << r->import.warnings[0];
}

// findTransferFile matches names in any case; when two files match, it returns the one that sorts
// first. clearTransferSet deletes every case variant of the listed names but leaves look-alikes
// such as "melden.dat.bak".
TEST(EntryDiskTransfer, ClearsOnlyTheSetAndFindsNamesInAnyCase) {
    QTemporaryDir tmp;
    const std::string d = tmp.path().toStdString();
    for (const char* name : {"ID.DAT", "id.dat", "Lizenz.Dat", "notes.txt", "melden.dat.bak", "Mar-Tide.id"}) {
        QFile f(tmp.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(findTransferFile(d, "id.dat"), d + "/ID.DAT"); // sorted: upper case first
    EXPECT_EQ(findTransferFile(d, "adressen.dat"), "");
    ASSERT_TRUE(clearTransferSet(d, {"id.dat", "lizenz.dat", "melden.dat"}).ok());
    QStringList left = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left.join(","), "melden.dat.bak,notes.txt");
    // The writability probe must leave nothing behind: the file count stays at 2.
    EXPECT_TRUE(checkTransferDirWritable(d).ok());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
    // A new folder is made; one that cannot exist (below a file) is refused, even for root.
    EXPECT_TRUE(checkTransferDirWritable(d + "/new/set").ok());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(d + "/new/set")).isDir());
    auto bad = checkTransferDirWritable(d + "/notes.txt/set");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().textId, "G24");
    ASSERT_TRUE(writeTransferLabel(d, "Entries", "Winter Gala, 13.12.2026  (SCB)").ok());
    // The label file always has the fixed size kTransferLabelSize, whatever the length of the
    // text.
    EXPECT_EQ(readTransferFile(d, kTransferLabelFile)->size(), kTransferLabelSize);
    EXPECT_NE(describeTransferDir(d).find("Winter Gala"), std::string::npos);
}

// Formats can be found by name or key in any case, and the SSCHV one is listed first. The test
// format's reader always fails with "never"; once it is allowed to run, that failure comes back as
// M119.
TEST(EntryDiskFormats, RegistryOffersSschvAndTakesOthers) {
    ASSERT_TRUE(findEntryDiskFormat("SSCH").has_value());
    EXPECT_EQ(findEntryDiskFormat("ssch")->name, "SSCHV Meldediskette");
    registerEntryDiskFormat({"Test Format", "testfmt", 90, true, [](const EntryDiskParams&) {
                                 return Outcome<std::unique_ptr<TMeldDisk>>(makeError("never"));
                             }});
    auto all = entryDiskFormats();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front().key, "ssch");
    auto f = findEntryDiskFormat("Test Format");
    ASSERT_TRUE(f.has_value());
    // A format that needs a club code is refused without one (M138), before its reader runs.
    auto opened = openEntryDisk(*f, {"/nowhere", "", nullptr});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().textId, "M138");
    opened = openEntryDisk(*f, {"/nowhere", "ABC", nullptr});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().textId, "M119");
}

} // namespace
