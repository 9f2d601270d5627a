// Record lists between the meet's record lines and Lenex files of both dialects.

#include "exchange/RecordLists.h"
#include "exchange/Lenex.h"
#include "meet/EventStructure.h"
#include "meet/Records.h"
#include "store/lifecycle/MeetStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Men's 50 m freestyle (open and 10-12) and 4 x 100 m freestyle relay, long course. The 50 m list
// has a record with an unreadable time in the 10-12 list and a split at 1550 m.
const char* const kRecords = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <RECORDLISTS>
    <RECORDLIST course="LCM" gender="M" name="World Records" type="WR" updated="2025-01-01">
      <RECORDS>
        <RECORD swimtime="00:00:20.91">
          <SWIMSTYLE distance="50" relaycount="1" stroke="FREE" />
          <ATHLETE lastname="Fast" firstname="Felix" birthdate="1990-02-03" nation="BRA"><CLUB code="FFC" /></ATHLETE>
          <MEETINFO date="2009-12-18" name="Open" city="Sao Paulo" nation="BRA"><POOL name="Pool A" /></MEETINFO>
          <SPLITS><SPLIT distance="1550" swimtime="00:00:10.00" /></SPLITS>
        </RECORD>
        <RECORD swimtime="00:03:08.24">
          <SWIMSTYLE distance="100" relaycount="4" stroke="FREE" />
          <RELAY name="National team"><CLUB code="USA" nation="USA" /></RELAY>
        </RECORD>
      </RECORDS>
    </RECORDLIST>
    <RECORDLIST course="LCM" gender="M" name="Meet Records 10-12" type="MR">
      <AGEGROUP agemin="10" agemax="12" />
      <RECORDS>
        <RECORD swimtime="not a time">
          <SWIMSTYLE distance="50" relaycount="1" stroke="FREE" />
        </RECORD>
      </RECORDS>
    </RECORDLIST>
    <RECORDLIST course="SCM" gender="M" name="World Records SC" type="WR">
      <RECORDS>
        <RECORD swimtime="00:00:19.90"><SWIMSTYLE distance="50" relaycount="1" stroke="FREE" /></RECORD>
      </RECORDS>
    </RECORDLIST>
  </RECORDLISTS>
</LENEX>
)";

// Builds a new meet in a temporary store, adds event 1 (discipline 1, open and 10-12 age groups)
// and event 2 (discipline 24), creates its WR and MR record lines and writes kRecords to
// records.lef for the tests to import.
class RecordListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        store::MainData d = m_store->mainData();
        // The meet's date and name are saved before the events are added.
        ASSERT_TRUE(d.set("edtDatum", "2025-06-01").ok());
        ASSERT_TRUE(d.set("edtBez", "Home Meet").ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
        meet::EventStructure es(*m_store);
        meet::NewEvent free50;
        free50.number = 1;
        free50.disciplineId = 1;
        // The order of these age groups gives the codes the tests pass to line(): 1 for the open
        // group, 2 for 10-12.
        free50.ages = {{0, 99}, {10, 12}};
        ASSERT_TRUE(es.addEvent(free50).ok());
        meet::NewEvent relay;
        relay.number = 2;
        relay.disciplineId = 24;
        ASSERT_TRUE(es.addEvent(relay).ok());
        // The import fills existing lines, so they must exist first; they start without a time,
        // which AFileThatFailsChangesNothing checks as 0.
        ASSERT_TRUE(meet::Records(*m_store).generate({"WR", "MR"}, "", true, 2).ok());
        writeFile("records.lef", kRecords);
    }
    std::string path(const char* name) const { return (m_tmp.path() + "/" + name).toStdString(); }
    void writeFile(const char* name, const std::string& text) {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // Returns the first line of the given type for the event and age code; when none exists it
    // records a failure and returns a default line, so the caller goes on with blank values.
    meet::RecordLine line(int event, int code, const std::string& type) {
        meet::Records r(*m_store);
        for (const auto& l : r.lines(r.rnIdOf(event), code))
            if (l.type == type)
                return l;
        ADD_FAILURE() << "no line " << type << " in event " << event << "/" << code;
        return {};
    }
    // Each file type is mapped onto the meet type of the same name; the overwrite rule defaults to
    // Replace.
    RecordImportOptions options(RecordImportOptions::Overwrite o = RecordImportOptions::Overwrite::Replace) {
        RecordImportOptions opt;
        opt.mapping = {{"WR", "WR"}, {"MR", "MR"}};
        opt.overwrite = o;
        return opt;
    }
    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

// Of the four records, only the long-course 50 m WR and the relay WR fill lines: the 10-12 MR time
// cannot be read, the open WR list does not fill the 10-12 line, and the short-course record fills
// none.
TEST_F(RecordListsTest, ImportFillsLinesByPoolGenderAgesAndDiscipline) {
    auto r = importRecordFile(*m_store, path("records.lef"), options());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->added, 2);
    EXPECT_EQ(r->replaced, 0);
    // The unreadable time is named with the file and its line; the other records are kept.
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_NE(r->warnings[0].where.find("records.lef, line 21"), std::string::npos) << r->warnings[0].text();
    const auto wr = line(1, 1, "WR");
    EXPECT_EQ(wr.time, core::parseTime("20.91"));
    EXPECT_EQ(wr.name, "Fast");
    EXPECT_EQ(wr.firstName, "Felix");
    EXPECT_EQ(wr.yearOfBirth, 1990);
    EXPECT_EQ(wr.club, "FFC");
    EXPECT_EQ(wr.place, "Sao Paulo");
    EXPECT_EQ(wr.poolName, "Pool A");
    EXPECT_EQ(wr.date, QDate(2009, 12, 18));
    EXPECT_FALSE(wr.hasSplitRow); // the split at 1550 m is past the 30 split fields
    const auto relay = line(2, 1, "WR");
    EXPECT_EQ(relay.time, core::parseTime("3:08.24"));
    EXPECT_EQ(relay.name, "National team");
    // The relay record has no ATHLETE, so no year of birth is set.
    EXPECT_EQ(relay.yearOfBirth, 0);
    EXPECT_EQ(line(1, 2, "WR").time, 0); // 10-12: the open list does not fit exactly
    EXPECT_EQ(line(1, 1, "MR").time, 0);
}

// Every case first writes its before-time into the open WR line and then imports again, so the
// cases do not depend on each other's outcome.
TEST_F(RecordListsTest, OverwriteRules) {
    meet::Records records(*m_store);
    auto wr = line(1, 1, "WR");
    const struct {
        const char* what;
        core::SwimTime before;
        RecordImportOptions::Overwrite rule;
        core::SwimTime after;
    } cases[] = {
        {"keep-existing leaves a line with a time", core::parseTime("21.50"),
         RecordImportOptions::Overwrite::KeepExisting, core::parseTime("21.50")},
        {"keep-existing fills an empty line", 0, RecordImportOptions::Overwrite::KeepExisting,
         core::parseTime("20.91")},
        {"only-better keeps a faster line", core::parseTime("20.50"), RecordImportOptions::Overwrite::OnlyBetter,
         core::parseTime("20.50")},
        {"only-better takes a faster file", core::parseTime("21.50"), RecordImportOptions::Overwrite::OnlyBetter,
         core::parseTime("20.91")},
        {"replace takes the file", core::parseTime("20.50"), RecordImportOptions::Overwrite::Replace,
         core::parseTime("20.91")},
    };
    for (const auto& c : cases) {
        wr.time = c.before;
        ASSERT_TRUE(records.update(wr).ok());
        ASSERT_TRUE(importRecordFile(*m_store, path("records.lef"), options(c.rule)).ok()) << c.what;
        EXPECT_EQ(line(1, 1, "WR").time, c.after) << c.what;
    }
}

TEST_F(RecordListsTest, AgeRulesAndMapping) {
    RecordImportOptions o = options();
    // OpenOnly lets the open WR list fill the 10-12 line as well, unlike the default rule in the
    // first test.
    o.ages = RecordImportOptions::Ages::OpenOnly;
    ASSERT_TRUE(importRecordFile(*m_store, path("records.lef"), o).ok());
    EXPECT_EQ(line(1, 2, "WR").time, core::parseTime("20.91")); // open lists serve every age group
    // A type not ticked is not imported.
    meet::Records records(*m_store);
    auto wr = line(1, 1, "WR");
    // The open line is cleared so that a WR import, if one happened, would show up as a time.
    wr.time = 0;
    ASSERT_TRUE(records.update(wr).ok());
    o.mapping = {{"MR", "MR"}};
    ASSERT_TRUE(importRecordFile(*m_store, path("records.lef"), o).ok());
    EXPECT_EQ(line(1, 1, "WR").time, 0);
}

TEST_F(RecordListsTest, AFileThatFailsChangesNothing) {
    // The first 400 bytes end partway through the XML, so the file does not parse.
    writeFile("cut.lef", std::string(kRecords).substr(0, 400));
    auto r = importRecordFile(*m_store, path("cut.lef"), options());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().textId, "S43");
    // The line is still 0, so no record before the cut is written either.
    EXPECT_EQ(line(1, 1, "WR").time, 0);
}

TEST_F(RecordListsTest, Lenex3ExportRoundTripsAndReplacesOrAdds) {
    ASSERT_TRUE(importRecordFile(*m_store, path("records.lef"), options()).ok());
    RecordExportOptions o;
    o.types = {"WR"};
    // The last argument is true here and false in the old-dialect test.
    auto first = exportRecordFile(*m_store, path("out.lef"), o, true);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ(first->records, 3); // WR of both age groups of event 1 and of the relay (10-12 has no time)
    QFile f(QString::fromStdString(path("out.lef")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray once = f.readAll();
    f.close();
    EXPECT_TRUE(once.contains("RECORDLISTS"));
    EXPECT_TRUE(once.contains("swimtime=\"00:00:20.91\""));
    // The export holds record lists only, with no MEETS section.
    EXPECT_FALSE(once.contains("MEETS"));
    // Replacing again gives the same lists; adding finds the records by legs, distance and stroke.
    ASSERT_TRUE(exportRecordFile(*m_store, path("out.lef"), o, true).ok());
    o.replace = false;
    ASSERT_TRUE(exportRecordFile(*m_store, path("out.lef"), o, true).ok());
    // The file was closed above, so opening it again reads what the last export wrote.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray again = f.readAll();
    EXPECT_EQ(again.count("<RECORD "), once.count("<RECORD "));
    // A second meet reads what the first wrote.
    auto other = std::make_unique<store::MeetStore>((m_tmp.path() + "/other").toStdString());
    ASSERT_TRUE(other->startUp().ok());
    ASSERT_TRUE(other->openMeet(-1).ok());
    meet::EventStructure es(*other);
    meet::NewEvent free50;
    free50.number = 1;
    free50.disciplineId = 1;
    ASSERT_TRUE(es.addEvent(free50).ok());
    ASSERT_TRUE(meet::Records(*other).generate({"WR"}, "", true, 2).ok());
    auto back = importRecordFile(*other, path("out.lef"), options());
    ASSERT_TRUE(back.ok()) << back.error().text();
    meet::Records r(*other);
    const auto lines = r.lines(r.rnIdOf(1), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].time, core::parseTime("20.91"));
    EXPECT_EQ(lines[0].firstName, "Felix");
    EXPECT_EQ(lines[0].place, "Sao Paulo");
}

TEST_F(RecordListsTest, OldDialectNeedsAnExistingFileAndMergesIntoIt) {
    // In the old dialect an export to a file that does not exist fails with S43 rather than
    // creating it.
    auto missing = exportRecordFile(*m_store, path("none.lxf"), {}, false);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().textId, "S43");
    // An old-dialect record file: the 3.0 lists read, saved in the dialect.
    TLenex doc;
    ASSERT_TRUE(doc.loadFromFile(path("records.lef")));
    // The import below reads dialect.lxf, so saving dialect.lef in the Zip container produces a
    // file under that name.
    ASSERT_TRUE(TLenex::saveToFile(*doc.root(), path("dialect.lef"), LnxContainer::Zip).ok());
    ASSERT_TRUE(importRecordFile(*m_store, path("dialect.lxf"), options()).ok());
    EXPECT_EQ(line(1, 1, "WR").time, core::parseTime("20.91"));
    auto wr = line(1, 1, "WR");
    wr.time = core::parseTime("20.80");
    ASSERT_TRUE(meet::Records(*m_store).update(wr).ok());
    RecordExportOptions o;
    o.types = {"WR"};
    // This export writes into the existing file, changing only the WR lists.
    auto r = exportRecordFile(*m_store, path("dialect.lxf"), o, false);
    ASSERT_TRUE(r.ok()) << r.error().text();
    TLenex merged;
    ASSERT_TRUE(merged.loadFromFile(path("dialect.lxf")));
    const auto types = recordListTypes(*merged.root());
    EXPECT_EQ(types.count("WR"), 1u);
    EXPECT_EQ(types.count("MR"), 1u); // lists the export did not touch stay
    // The short-course list stays as it was; the long-course open list has the new time.
    bool found = false;
    auto* lists = merged.root()->findCollection(lnx::RECORDLISTS);
    for (std::size_t i = 0; i < lists->count(); ++i) {
        auto* rl = lists->item(i);
        // Only long-course (PL 50) WR lists without a minimum age are searched; the short-course
        // and 10-12 lists are skipped.
        if (rl->integer(lnx::PL) != 50 || rl->text(lnx::TYPE) != "WR" || rl->integer(lnx::MINAGE) > 0)
            continue;
        auto* recs = rl->findCollection(lnx::RECORDS);
        for (std::size_t k = 0; k < recs->count(); ++k)
            found = found || recs->item(k)->swimTime(lnx::TIME, 'A') == core::parseTime("20.80");
    }
    EXPECT_TRUE(found);
}

} // namespace
