#include "exchange/LenexToSschv.h"

#include "CorpusGuard.h"
#include "core/values/SwimTime.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/Lenex.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// A German club first (its swimmer swims the third leg of the Swiss relay), then a Swiss club:
// Muster with 100 m free (2nd) and 800 m free 9:10.00 (1st) with 4:30.00 at 400 m; Berg with
// 400 m free 4:25.00 (4th) and 800 m free with a slower 400 m split; Cord who only swam the first
// (backstroke) leg of the 4 x 100 m medley relay; Dorn, disqualified. Two sessions: the later date
// is the meet's.
const char* const kResults = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Test Cup" city="Bern" course="LCM" nation="SUI">
      <SESSIONS>
        <SESSION number="1" date="2026-06-01">
          <EVENTS>
            <EVENT eventid="1" number="1" gender="F"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" />
              <AGEGROUPS><AGEGROUP agegroupid="1" agemin="-1" agemax="-1"><RANKINGS>
                <RANKING place="1" resultid="109" /><RANKING place="2" resultid="101" />
              </RANKINGS></AGEGROUP></AGEGROUPS></EVENT>
            <EVENT eventid="2" number="2" gender="F"><SWIMSTYLE distance="800" stroke="FREE" relaycount="1" />
              <AGEGROUPS><AGEGROUP agegroupid="2" agemin="-1" agemax="-1"><RANKINGS>
                <RANKING place="1" resultid="102" />
              </RANKINGS></AGEGROUP></AGEGROUPS></EVENT>
          </EVENTS>
        </SESSION>
        <SESSION number="2" date="2026-06-02">
          <EVENTS>
            <EVENT eventid="3" number="3" gender="F"><SWIMSTYLE distance="100" stroke="MEDLEY" relaycount="4" />
              <AGEGROUPS><AGEGROUP agegroupid="3" agemin="-1" agemax="-1"><RANKINGS>
                <RANKING place="3" resultid="201" />
              </RANKINGS></AGEGROUP></AGEGROUPS></EVENT>
            <EVENT eventid="4" number="4" gender="F"><SWIMSTYLE distance="400" stroke="FREE" relaycount="1" />
              <AGEGROUPS><AGEGROUP agegroupid="4" agemin="-1" agemax="-1"><RANKINGS>
                <RANKING place="4" resultid="103" />
              </RANKINGS></AGEGROUP></AGEGROUPS></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="SV Aachen" code="SVA" nation="GER">
          <ATHLETES>
            <ATHLETE athleteid="9" lastname="Ernst" firstname="Eva" gender="F" birthdate="1998-01-01" license="777">
              <RESULTS><RESULT resultid="109" eventid="1" swimtime="00:00:58.00" /></RESULTS>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
        <CLUB name="Schwimmclub Bern" code="SCBE" nation="SUI">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="2008-03-15" license="12345">
              <RESULTS>
                <RESULT resultid="101" eventid="1" swimtime="00:01:02.50" />
                <RESULT resultid="102" eventid="2" swimtime="00:09:10.00">
                  <SPLITS><SPLIT distance="400" swimtime="00:04:30.00" /></SPLITS>
                </RESULT>
              </RESULTS>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Berg" firstname="Bea" gender="F" birthdate="2009-05-06" license="CH-77">
              <RESULTS>
                <RESULT resultid="104" eventid="2" swimtime="00:09:30.00">
                  <SPLITS><SPLIT distance="400" swimtime="00:04:35.00" /></SPLITS>
                </RESULT>
                <RESULT resultid="103" eventid="4" swimtime="00:04:25.00" />
              </RESULTS>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Cord" firstname="Cleo" gender="F" birthdate="2010-01-01" license="99999" />
            <ATHLETE athleteid="4" lastname="Dorn" firstname="Dana" gender="F" birthdate="2010-02-02">
              <RESULTS><RESULT resultid="105" eventid="1" status="DSQ" swimtime="00:01:01.00" /></RESULTS>
            </ATHLETE>
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="F">
              <RESULTS>
                <RESULT resultid="201" eventid="3" swimtime="00:04:40.00">
                  <SPLITS>
                    <SPLIT distance="50" swimtime="00:00:33.00" />
                    <SPLIT distance="100" swimtime="00:01:10.00" />
                    <SPLIT distance="200" swimtime="00:02:25.00" />
                  </SPLITS>
                  <RELAYPOSITIONS>
                    <RELAYPOSITION number="1" athleteid="3" />
                    <RELAYPOSITION number="2" athleteid="1" />
                    <RELAYPOSITION number="3" athleteid="9" />
                    <RELAYPOSITION number="4" athleteid="2" />
                  </RELAYPOSITIONS>
                </RESULT>
              </RESULTS>
            </RELAY>
          </RELAYS>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

class LenexToSschvFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        auto s = SschvSlots::fromBase(*m_store->base().dbStamm());
        ASSERT_TRUE(s.ok()) << s.error().text();
        slots = *s;
    }
    std::map<std::string, std::string> convert(const char* lenex) {
        load(lenex);
        auto files = buildLenexToSschv(doc, slots, {}, report);
        EXPECT_TRUE(files.ok()) << files.error().text();
        return files.ok() ? *files : std::map<std::string, std::string>{};
    }
    void load(const char* lenex) {
        doc.clear();
        ASSERT_TRUE(doc.loadFromBytes(lenex, "results.lef")) << ::testing::PrintToString(doc.errors());
    }
    std::string dir(const char* name) const { return (m_tmp.path() + "/" + name).toStdString(); }

    // Slot k (1..23) of record r.
    static core::SwimTime timeIn(const std::string& resultat, int r, int k) {
        TVelBinFile f(resultat, false);
        f.seek(static_cast<std::size_t>(r) * 23 * 8 + static_cast<std::size_t>(k - 1) * 8);
        return f.readTime();
    }
    static std::string placeIn(const std::string& rang, int r, int k) {
        return rang.substr(static_cast<std::size_t>(r) * 92 + static_cast<std::size_t>(k - 1) * 4, 4);
    }
    static std::string le(int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    }
    static int intAt(const std::string& bytes, std::size_t at) {
        TVelBinFile f(bytes, false);
        f.seek(at);
        return f.readInt();
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
    SschvSlots slots;
    TLenex doc;
    LenexToSschvReport report;
};

} // namespace

TEST_F(LenexToSschvFixture, TheCatalogueGivesTheSlotsTheFilesUse) {
    EXPECT_EQ(slots.slotOf(1, 100, "FR"), 2);
    EXPECT_EQ(slots.slotOf(1, 400, "FR"), 5);
    EXPECT_EQ(slots.slotOf(1, 800, "FR"), 6);
    EXPECT_EQ(slots.slotOf(1, 100, "BA"), 10);
    EXPECT_EQ(slots.slotOf(4, 100, "IM"), 40);
    EXPECT_EQ(slots.slotOf(1, 75, "FR"), 0); // no such distance
    EXPECT_EQ(slots.slotOf(3, 100, "FR"), 0);
    EXPECT_EQ(slots.slotOf(1, 100, "XX"), 0);
}

TEST_F(LenexToSschvFixture, SwissSwimmersWithTheirBestTimesPlacesAndRelayLegs) {
    auto f = convert(kResults);
    EXPECT_EQ(report.clubs, 1);
    EXPECT_EQ(report.swimmers, 4);
    EXPECT_EQ(report.relays, 1);

    // The German club is left out entirely.
    const std::string& liz = f["lizenz.dat"];
    ASSERT_EQ(liz.size(), 4 * 62u);
    EXPECT_EQ(liz.find("Ernst"), std::string::npos);
    EXPECT_EQ(liz.substr(0, 62), std::string(3, ' ') + le(12345) + "Muster" + std::string(14, ' ') + "Anna" +
                                     std::string(16, ' ') + "01.01.2008D" + le(3) + "SCBE");
    // A licence that is no number is 0; one above the field's range is held at 32000.
    EXPECT_EQ(intAt(liz, 62 + 3), 0);
    EXPECT_EQ(intAt(liz, 2 * 62 + 3), 32000);
    EXPECT_EQ(intAt(liz, 3 * 62 + 3), 0);
    EXPECT_EQ(intAt(liz, 62 + 56), 2); // Berg: 400 m and 800 m

    const std::string& res = f["resultat.dat"];
    const std::string& rang = f["rang.dat"];
    ASSERT_EQ(res.size(), 4 * 23 * 8u);
    // rang.dat has the records of the central results export of a meet: 23 x (int + 2 blanks).
    ASSERT_EQ(rang.size(), 4 * 92u);
    // Muster: 100 m free with its place; 800 m with its place and the 400 m split without one.
    EXPECT_EQ(timeIn(res, 0, 2), core::parseTime("1:02.50"));
    EXPECT_EQ(placeIn(rang, 0, 2), le(2) + "  ");
    EXPECT_EQ(timeIn(res, 0, 6), core::parseTime("9:10.00"));
    EXPECT_EQ(placeIn(rang, 0, 6), le(1) + "  ");
    EXPECT_EQ(timeIn(res, 0, 5), core::parseTime("4:30.00"));
    EXPECT_EQ(placeIn(rang, 0, 5), le(0) + "  ");
    EXPECT_EQ(placeIn(rang, 0, 1), "    ");
    EXPECT_EQ(res.substr(0, 8), std::string(8, ' '));
    // Berg: her own, faster 400 m keeps its time and place over the split.
    EXPECT_EQ(timeIn(res, 1, 5), core::parseTime("4:25.00"));
    EXPECT_EQ(placeIn(rang, 1, 5), le(4) + "  ");
    // Cord swam the first leg of the medley relay: its split fills the 100 m backstroke slot.
    EXPECT_EQ(timeIn(res, 2, 10), core::parseTime("1:10.00"));
    EXPECT_EQ(placeIn(rang, 2, 10), le(0) + "  ");
    // Dorn was disqualified: no result.
    EXPECT_EQ(res.substr(3 * 23 * 8), std::string(23 * 8, ' '));

    // The relay: club name and code, gender, code 40, time, place; legs by record number + 1, the
    // German swimmer (never written) 0.
    const std::string& sta = f["staffel.res"];
    ASSERT_EQ(sta.size(), 67u);
    EXPECT_EQ(sta.substr(0, 35), "Schwimmclub Bern" + std::string(14, ' ') + "SCBE" + "D");
    EXPECT_EQ(sta.substr(35, 2), le(40));
    EXPECT_EQ(sta.substr(37, 8), " 4.40.00");
    EXPECT_EQ(sta.substr(45, 2), le(3));
    EXPECT_EQ(sta.substr(47, 8), le(3) + le(1) + le(0) + le(2));
    EXPECT_EQ(sta.substr(55), std::string(12, '\0'));

    // id.dat: the signature, the converter, the meet, its last day, the 50 m course, and the counts.
    const std::string& id = f["id.dat"];
    EXPECT_EQ(id.substr(0, 24), "RESULTATE-AN-CENTRO/V4.5");
    EXPECT_EQ(id.substr(24, 25), "LENEX to CENTRO Converter");
    EXPECT_EQ(id.substr(88, 8), "Test Cup");
    EXPECT_EQ(id.substr(148, 11), "02.06.20262");
    EXPECT_EQ(id.substr(159, 3), "...");
    ASSERT_EQ(id.size(), 292u + 25 * 2);
    EXPECT_EQ(intAt(id, 292), 4);
    EXPECT_EQ(intAt(id, 294), 6);         // results: Muster 3, Berg 2, Cord 1
    EXPECT_EQ(intAt(id, 296 + 2 * 4), 2); // slot 5 (400 m free): Muster's split and Berg's race
}

TEST_F(LenexToSschvFixture, ACompetitionWithoutClubsIsRefused) {
    const char* empty = R"(<LENEX version="3.0"><MEETS><MEET name="Leer" course="SCM"><SESSIONS>
        <SESSION number="1" date="2026-06-01" /></SESSIONS></MEET></MEETS></LENEX>)";
    load(empty);
    auto files = buildLenexToSschv(doc, slots, {}, report);
    ASSERT_FALSE(files.ok());
    EXPECT_EQ(files.error().textId, "M418");
}

TEST_F(LenexToSschvFixture, WritingReplacesAnEarlierSetAndKeepsOtherFiles) {
    const std::string out = dir("out");
    QDir().mkpath(QString::fromStdString(out));
    ASSERT_TRUE(writeTransferFile(out, "MELDEN.DAT", "old entries").ok());
    ASSERT_TRUE(writeTransferFile(out, "notes.txt", "mine").ok());
    load(kResults);
    auto r = writeLenexToSschv(doc, slots, {}, out);
    ASSERT_TRUE(r.ok()) << r.error().text();
    for (const auto& name : lenexToSschvFiles())
        EXPECT_FALSE(findTransferFile(out, name).empty()) << name;
    EXPECT_TRUE(findTransferFile(out, "melden.dat").empty());
    EXPECT_FALSE(findTransferFile(out, "notes.txt").empty());
    EXPECT_NE(describeTransferDir(out).find("Test Cup"), std::string::npos);

    // A folder that cannot be written: G24, nothing else tried.
    QFile::setPermissions(QString::fromStdString(out), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto refused = writeLenexToSschv(doc, slots, {}, out);
    QFile::setPermissions(QString::fromStdString(out),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().textId, "G24");
    }
}

// A real results file of a meet with Swiss clubs: every record has its layout's length and the
// counts in id.dat add up.
TEST_F(LenexToSschvFixture, CorpusResultsFileConverts) {
    const std::string path = std::string(WAVELO_CORPUS_DIR) + "/lenex/innsbruck_2016_results.lef";
    WAVELO_NEED_CORPUS(path);
    ASSERT_TRUE(doc.loadFromFile(path)) << ::testing::PrintToString(doc.errors());
    auto f = buildLenexToSschv(doc, slots, {}, report);
    ASSERT_TRUE(f.ok()) << f.error().text();
    EXPECT_GT(report.clubs, 0);
    EXPECT_GT(report.swimmers, 0);
    EXPECT_GT(report.results, 0);
    const auto n = static_cast<std::size_t>(report.swimmers);
    EXPECT_EQ((*f)["lizenz.dat"].size(), n * 62);
    EXPECT_EQ((*f)["resultat.dat"].size(), n * 23 * 8);
    EXPECT_EQ((*f)["rang.dat"].size(), n * 92);
    EXPECT_EQ((*f)["staffel.res"].size(), static_cast<std::size_t>(report.relays) * 67);
    EXPECT_EQ(intAt((*f)["id.dat"], 292), report.swimmers);
    EXPECT_EQ(intAt((*f)["id.dat"], 294), report.results);
}
