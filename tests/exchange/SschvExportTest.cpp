#include "exchange/SschvExport.h"
#include "SmallMeetFixture.h"
#include "exchange/EntryDisk.h"
#include "exchange/EntryDiskTransfer.h"

#include <QDir>
#include <QFile>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Events: 1 100 m free women, 2 800 m free women, 3 4 x 100 m medley relay women, 4 400 m free
// women. Club SCB (SUI) and a German club whose swimmer never enters a Swiss set.
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Sommermeeting" city="Bern" course="LCM" nation="SUI">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="800" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="13" number="3" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="MEDLEY" relaycount="4" /></EVENT>
            <EVENT eventid="14" number="4" gender="F" round="TIM"><SWIMSTYLE distance="400" stroke="FREE" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Schwimmclub Bern" code="SCB" nation="SUI">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="1998-03-15" license="1234">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:05.30" /><ENTRY eventid="12" /><ENTRY eventid="14" entrytime="00:04:40.00" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Berg" firstname="Bea" gender="F" birthdate="1999-05-06">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:02.00" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Cord" firstname="Cleo" gender="F" birthdate="2000-07-08" />
            <ATHLETE athleteid="4" lastname="Dorn" firstname="Dana" gender="F" birthdate="2001-01-01" />
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="F" name="SCB Damen"><ENTRIES><ENTRY eventid="13" entrytime="00:04:30.00" /></ENTRIES></RELAY>
          </RELAYS>
        </CLUB>
        <CLUB name="SV Aachen" code="SVA" nation="GER">
          <ATHLETES>
            <ATHLETE athleteid="5" lastname="Ernst" firstname="Eva" gender="F" birthdate="1998-01-01">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:01.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

class SschvExportFixture : public testsupport::SmallMeetFixture {
protected:
    void SetUp() override {
        makeMeet(kMeet, "Sommermeeting");
        setMain("edtDatum", "2026-12-13");
        ASSERT_TRUE(m_store->base().dbStamm()->exec("UPDATE klub SET Region = 'ROS' WHERE KlubAbk = 'SCB'").ok());
        muster = std::to_string(swId("Muster"));
        const std::string relay = std::to_string(swId("SCB Damen"));
        // Results: 100 m free heats 1:05.00 (3rd) and final 1:04.50 (2nd); 800 m free 9:10.00
        // with 4:30.00 at 400 m; 400 m free 4:25.00; the relay 4:20.00 with Muster's first
        // (backstroke) leg 1:08.00.
        exec("UPDATE meldung SET Zeit = 650000, Rang = 3, SortCode = 0 WHERE Nummer = 1 AND \"SW-ID\" = " + muster);
        exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Zeit, SortCode, Rang) VALUES (" + muster +
             ", 1, 10, 0, 645000, 0, 2)");
        exec("UPDATE meldung SET Zeit = 5500000, Rang = 1, SortCode = 0 WHERE Nummer = 2");
        exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split08, Split16) VALUES (" + muster +
             ", 2, 99, 0, 2700000, 5500000)");
        exec("UPDATE meldung SET Zeit = 2650000, Rang = 4, SortCode = 0 WHERE Nummer = 4");
        exec("UPDATE meldung SET Zeit = 2600000, Rang = 1, SortCode = 0 WHERE Nummer = 3");
        exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01, SwID02, SwID03, SwID04, Split02) "
             "VALUES (" +
             relay + ", 3, 99, 0, " + muster + ", " + std::to_string(swId("Berg")) + ", " +
             std::to_string(swId("Cord")) + ", " + std::to_string(swId("Dorn")) + ", 680000)");
    }
    std::map<std::string, std::string> build(SschvSet set, const std::string& club = "SCB") {
        SschvExportOptions o;
        o.set = set;
        o.clubCode = club;
        SschvExportReport r;
        auto files = buildSschvSet(*m_store, o, r);
        EXPECT_TRUE(files.ok()) << files.error().text();
        report = r;
        return files.ok() ? *files : std::map<std::string, std::string>{};
    }
    // Slot k (1..23) of record r in a file of `slotSize`-byte slots.
    static std::string slot(const std::string& file, int r, int k, std::size_t size) {
        return file.substr(static_cast<std::size_t>(r) * 23 * size + static_cast<std::size_t>(k - 1) * size, size);
    }
    static std::string le(int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    }

    std::string muster;
    SschvExportReport report;
};

TEST_F(SschvExportFixture, EntriesSetRecords) {
    auto f = build(SschvSet::Entries);
    const std::string& id = f["id.dat"];
    EXPECT_EQ(id.substr(0, 19), "MELDE-TRANSFER/V4.5");
    EXPECT_EQ(id.substr(83, 13), "Sommermeeting");
    EXPECT_EQ(id.substr(143, 11), "13.12.20262"); // date and the 50 m course
    EXPECT_EQ(id.size(), 287u);
    // Swimmers in the entry order (by id): Muster, Berg; the German club is not in the set.
    const std::string& liz = f["lizenz.dat"];
    ASSERT_EQ(liz.size(), 2 * 56u);
    EXPECT_EQ(liz.substr(0, 56), std::string("ROS\xD2\x04", 5) + "Muster" + std::string(14, ' ') + "Anna" +
                                     std::string(16, ' ') + "01.01.1998D");
    const std::string& mel = f["melden.dat"];
    ASSERT_EQ(mel.size(), 2 * 230u);
    EXPECT_EQ(slot(mel, 0, 2, 10), " 1.05.30" + le(1));
    EXPECT_EQ(slot(mel, 0, 6, 10), "   01.00" + le(2)); // no entry time: one second, so the slot is not empty
    EXPECT_EQ(slot(mel, 0, 5, 10), " 4.40.00" + le(4));
    EXPECT_EQ(slot(mel, 0, 1, 10), std::string(10, ' '));
    EXPECT_EQ(slot(mel, 1, 2, 10), " 1.02.00" + le(1));
    const std::string& sta = f["staffel.mel"];
    ASSERT_EQ(sta.size(), 44u);
    EXPECT_EQ(sta.substr(0, 31), "SCB Damen" + std::string(21, ' ') + "D");
    EXPECT_EQ(sta.substr(31, 2), le(40)); // 4 x 100 m medley
    EXPECT_EQ(sta.substr(35), " 4.30.00 ");
    EXPECT_EQ(f["melden.sta"], le(4) + le(1) + le(0) + le(2));
    EXPECT_EQ(f["adressen.dat"].size(), sschv::kAddresses);
    EXPECT_EQ(f["adressen.dat"].substr(0, 20), "Schwimmclub Bern    ");
}

TEST_F(SschvExportFixture, ClubResultsSlotsKeepTheBestTimeAndTheFinalsPlace) {
    auto f = build(SschvSet::ClubResults);
    EXPECT_EQ(f["id.dat"].substr(0, 22), "RESULTAT-TRANSFER/V4.5");
    EXPECT_EQ(f["id.dat"].substr(290, 4 + 16), "SCB Schwimmclub Bern");
    const std::string& res = f["resultat.dat"];
    EXPECT_EQ(slot(res, 0, 2, 10), " 1.04.50" + le(2)); // the final's time and place over the heat's
    EXPECT_EQ(slot(res, 0, 6, 10), " 9.10.00" + le(1));
    EXPECT_EQ(slot(res, 0, 5, 10), " 4.25.00" + le(4));  // the 400 m race beats the 800 m's split
    EXPECT_EQ(slot(res, 0, 10, 10), " 1.08.00" + le(0)); // the relay's first (backstroke) leg
    // The relay's legs by record number + 1: Muster 1, then Berg (no result of her own), Cord and
    // Dorn added for the relay.
    const std::string& sr = f["staffel.res"];
    ASSERT_EQ(sr.size(), 30u + 1 + 2 + 8 + 2 + 20);
    EXPECT_EQ(sr.substr(30, 1 + 2 + 8 + 2), "D" + le(40) + " 4.20.00" + le(1));
    EXPECT_EQ(sr.substr(43, 8), le(1) + le(2) + le(3) + le(4));
    EXPECT_EQ(sr.substr(51), std::string(12, '\0'));
    EXPECT_EQ(f["lizenz.dat"].size(), 4 * 56u);
}

TEST_F(SschvExportFixture, CentralSetCountsResultsAndPlaces) {
    // The 400 m split is written when no better 400 m time is there.
    exec("DELETE FROM meldung WHERE Nummer = 4");
    auto f = build(SschvSet::Central);
    const std::string& id = f["id.dat"];
    EXPECT_EQ(id.substr(0, 24), "RESULTATE-AN-CENTRO/V4.5");
    const std::size_t counts = 24 + 64 + 60 + 10 + 1 + 30 + 103;
    ASSERT_EQ(id.size(), counts + 2 * 25);
    // Muster's results: 100 m and 800 m free, the 400 m split and the relay's first leg.
    const std::string& liz = f["lizenz.dat"];
    ASSERT_EQ(liz.size() % 62, 0u);
    EXPECT_EQ(liz.substr(56, 6), le(4) + "SCB ");
    EXPECT_EQ(id.substr(counts, 2), le(static_cast<int>(liz.size() / 62)));
    EXPECT_EQ(id.substr(counts + 2, 2), le(4));
    EXPECT_EQ(id.substr(counts + 4 + 2 * 4, 2), le(1)); // slot 5: one result
    const std::string& res = f["resultat.dat"];
    EXPECT_EQ(slot(res, 0, 2, 8), " 1.04.50");
    EXPECT_EQ(slot(res, 0, 5, 8), " 4.30.00");
    const std::string& rang = f["rang.dat"];
    EXPECT_EQ(rang.size(), liz.size() / 62 * 92);
    EXPECT_EQ(slot(rang, 0, 2, 4), le(2) + "  ");
    EXPECT_EQ(slot(rang, 0, 6, 4), le(1) + "  ");
    EXPECT_EQ(slot(rang, 0, 1, 4), "    ");
    EXPECT_TRUE(f["staffel.res"].substr(30, 4) == "SCB ");
}

TEST_F(SschvExportFixture, EntriesSetReadBackGivesTheSameEntries) {
    auto entries = [&] {
        auto r = m_store->meet().dbMeeting()->select(
            "SELECT s.Name, s.Vorname, substr(s.Birthdate, 1, 4), s.Geschlecht, s.IstStaffel, s.KlubAbk, m.Nummer, "
            "m.RiZeit FROM meldung m JOIN schwimmer s USING (\"SW-ID\") WHERE m.RecType = 99 AND s.KlubAbk = 'SCB' "
            "ORDER BY 1, 2, 7");
        std::string out;
        for (const auto& row : r->rows) {
            for (const auto& v : row)
                out += v.toText() + "|";
            out += "\n";
        }
        return out;
    };
    // Entries without a time go out as one second; give them one so both sides compare.
    exec("UPDATE meldung SET RiZeit = 5400000 WHERE Nummer = 2");
    const std::string before = entries();
    SschvExportOptions o;
    o.clubCode = "scb";
    const QString dir = m_tmp.path() + "/disk";
    QDir().mkpath(dir);
    QFile foreign(dir + "/notes.txt");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    auto r = exportSschvSet(*m_store, o, dir.toStdString());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(QFile::exists(dir + "/notes.txt"));
    EXPECT_TRUE(QFile::exists(dir + "/Mar-Tide.id"));
    exec("DELETE FROM meldung");
    exec("DELETE FROM resultate");
    exec("DELETE FROM schwimmer");
    auto back = importEntryDiskDir(*m_store, sschvEntryDiskFormat(), dir.toStdString());
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_TRUE(back->invalidEntries.empty());
    EXPECT_EQ(entries(), before);
}

TEST_F(SschvExportFixture, UnknownClubIsRefused) {
    SschvExportOptions o;
    o.clubCode = "XYZ";
    SschvExportReport r;
    auto f = buildSschvSet(*m_store, o, r);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().textId, "M138");
}

} // namespace
