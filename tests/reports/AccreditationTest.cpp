// Accreditation zones, person types and persons of a meet, the cards and the statistics; the
// referee's report with the disqualifications of the meet taken from the results.

#include "meet/Accreditation.h"
#include "ReportTestUtil.h"
#include "meet/ResultsFixture.h"
#include "reports/TextTarget.h"
#include "reports/lists/AccreditationLists.h"
#include "reports/lists/RefereeReport.h"

#include <QRegularExpression>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;

class AccreditationTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // The referee report is expected to print this meet name.
        setMain("edtBez", "Access Meet");
    }
    // The date is fixed so the rendered text does not change from run to run. If a status pointer
    // is given, the run's status is handed back instead of asserted, so a test can check a refused
    // run.
    std::string run(TVelReport& r, Status* status = nullptr) {
        r.dateText = "01.06.2024";
        TextTarget t;
        auto st = r.run(t);
        if (status)
            *status = st;
        else
            EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        return t.text();
    }
    void zonesAndTypes() {
        meet::Accreditation acc(store());
        // Zone "a" is stored as "A", which is the id the ATH type refers to.
        ASSERT_TRUE(acc.saveZones({{"a", "Pool deck"}, {"B", "Call room"}, {"C", "Press"}}).ok());
        ASSERT_TRUE(acc.saveTypes({{"ATH", "Athlete", {"A", "B"}}, {"PRS", "Press", {"C"}}}).ok());
    }
};

TEST_F(AccreditationTest, ZonesAndTypesAreCheckedAndStoredWhole) {
    meet::Accreditation acc(store());
    auto none = acc.zones();
    ASSERT_TRUE(none.ok());
    // Before anything is saved the tables are missing, yet zones() is expected to succeed with an
    // empty list.
    EXPECT_TRUE(none->empty()) << "no tables yet: no zones, no error";
    zonesAndTypes();
    auto zones = acc.zones();
    ASSERT_EQ(zones->size(), 3u);
    EXPECT_EQ((*zones)[0].id, "A") << "ids kept in upper case";
    struct Case {
        std::vector<meet::AccessZone> zones;
        std::string message;
    } bad[] = {{{{"A", "x"}, {"a", "y"}}, "twice"},
               {{{"", "no id"}}, "1 to 6"},
               {{{"TOOLONG", "x"}}, "1 to 6"},
               {{{"A B", "x"}}, "blanks"},
               {{{"A", std::string(31, 'x')}}, "30 characters"}};
    for (const auto& c : bad) {
        auto st = acc.saveZones(c.zones);
        ASSERT_FALSE(st.ok()) << c.message;
        EXPECT_NE(st.error().text().find(c.message), std::string::npos) << st.error().text();
        EXPECT_EQ(acc.zones()->size(), 3u) << "a refused list leaves the stored one whole";
    }
    // A type that refers to zone Z, which does not exist, is refused with 'Z' named in the error,
    // and the two stored types stay.
    auto unknown = acc.saveTypes({{"COA", "Coach", {"Z"}}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().text().find("'Z'"), std::string::npos);
    EXPECT_EQ(acc.types()->size(), 2u);
}

TEST_F(AccreditationTest, PersonsTakeTheirTypesZonesUnlessTheyHaveTheirOwn) {
    zonesAndTypes();
    swimmers(3);
    meet::Accreditation acc(store());
    // Type ids are matched without regard to case. Person 1 takes the ATH zones A,B, while person
    // 2 keeps its own zones, stored in upper case as A,C and marked ownZones.
    ASSERT_TRUE(acc.setPerson(1, "ath").ok());
    ASSERT_TRUE(acc.setPerson(2, "ATH", {"a", "c"}).ok());
    ASSERT_TRUE(acc.setPerson(3, "PRS").ok());
    EXPECT_FALSE(acc.setPerson(3, "XYZ").ok()) << "an unknown type";
    EXPECT_FALSE(acc.setPerson(3, "PRS", {"Q"}).ok()) << "an unknown zone";
    EXPECT_FALSE(acc.setPerson(99, "PRS").ok()) << "not a swimmer of the meet";
    auto persons = acc.persons();
    ASSERT_TRUE(persons.ok());
    ASSERT_EQ(persons->size(), 3u);
    EXPECT_EQ(meet::zoneText((*persons)[0].zones), "A,B");
    EXPECT_EQ(meet::zoneText((*persons)[1].zones), "A,C");
    EXPECT_TRUE((*persons)[1].ownZones);
    // The filter on types also ignores case, so "prs" finds the one press person.
    EXPECT_EQ(acc.persons({"prs"})->size(), 1u);
    // Removing zone C leaves the press type and swimmer 2 without it.
    ASSERT_TRUE(acc.saveZones({{"A", "Pool deck"}, {"B", "Call room"}}).ok());
    EXPECT_EQ(meet::zoneText((*acc.types())[1].zones), "");
    EXPECT_EQ(meet::zoneText((*acc.persons())[1].zones), "A");
    // An empty type removes the person's accreditation, so two persons remain.
    ASSERT_TRUE(acc.setPerson(1, "").ok()) << "no type: no accreditation";
    EXPECT_EQ(acc.persons()->size(), 2u);
}

TEST_F(AccreditationTest, CardsAndStatistics) {
    zonesAndTypes();
    swimmers(10);
    meet::Accreditation acc(store());
    // Persons 1-8 get ATH and person 9 gets PRS, while swimmer 10 gets no accreditation.
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(acc.setPerson(i, i == 9 ? "PRS" : "ATH").ok());
    TVelReport cards;
    AccreditationCards all(store(), {});
    all.setup(cards);
    const std::string text = run(cards);
    // Nine cards at eight to a sheet fill two pages.
    EXPECT_EQ(cards.pagesProduced(), 2) << "eight cards to a sheet";
    EXPECT_NE(text.find("Athlete"), std::string::npos);
    EXPECT_NE(text.find("A  B"), std::string::npos) << "the zones of the card";
    TVelReport press;
    AccreditationCards onlyPress(store(), {"PRS"});
    onlyPress.setup(press);
    run(press);
    // The PRS filter gives exactly one card.
    EXPECT_EQ(onlyPress.produced(), 1);
    TVelReport none;
    AccreditationCards nobody(store(), {"XYZ"});
    nobody.setup(none);
    Status st;
    // Type XYZ matches nobody, so the run is expected to fail; the status is collected rather than
    // asserted.
    run(none, &st);
    EXPECT_FALSE(st.ok()) << "no person of the chosen types: a message, not an empty sheet";

    TVelReport stats;
    AccreditationStatistics statistics(store());
    statistics.setup(stats);
    const QString s = QString::fromStdString(run(stats));
    // The statistics line for ATH shows 8 persons and zones A,B; zone A counts the 8 athletes and
    // zone C the 1 press person.
    EXPECT_TRUE(s.contains(QRegularExpression("ATH\\s+Athlete\\s+8\\s+A,B"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QRegularExpression("A\\s+Pool deck\\s+8")));
    EXPECT_TRUE(s.contains(QRegularExpression("C\\s+Press\\s+1")));
}

TEST_F(AccreditationTest, RefereeReportListsTheDisqualificationsOfTheResults) {
    addEvent(1, k100Free);
    addEvent(2, k100Free);
    swimmers(5);
    // Of five entries, swimmer 2 is disqualified, 3 did not start, 4 is disqualified with status 8
    // and 5 did not finish.
    entry(1, 1, 1, 1, t(1, 0, 0));
    entry(2, 1, 1, 2, t(1, 1, 0), 2, 99, 1); // disqualified, with a reason; in age group 1
    entry(3, 1, 1, 3, 0, 3);                 // did not start
    entry(4, 2, 1, 4, t(1, 2, 0), 8);        // disqualified with a 20 % deduction
    entry(5, 2, 1, 5, 0, 4);                 // did not finish
    // The reason is taken from the Kommentar of the matching result row.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (2, 1, 99, 0, "
         "'SW 7.6 false start')");
    RefereeReport report(store());
    auto list = report.read("");
    ASSERT_TRUE(list.ok());
    // Only the two disqualifications are listed; swimmer 2 swam in heat 1, lane 2, which is shown
    // as "1/2".
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].reason, "SW 7.6 false start");
    EXPECT_EQ((*list)[0].heatLane, "1/2");
    EXPECT_EQ((*list)[1].event, 2);
    // Starts are 4: the five entries less the one that did not start.
    EXPECT_EQ(report.figures().starts, 4);
    EXPECT_EQ(report.figures().notStarted, 1);
    EXPECT_EQ(report.figures().notFinished, 1);
    EXPECT_EQ(report.figures().disqualified, 2);
    // Passing "1" limits the list to event 1, where only swimmer 2 was disqualified.
    EXPECT_EQ(report.read("1")->size(), 1u) << "the selected events only";
    TVelReport r;
    report.setup(r, "");
    const std::string text = run(r);
    EXPECT_NE(text.find("SW 7.6 false start"), std::string::npos);
    EXPECT_NE(text.find("Access Meet"), std::string::npos);
}

} // namespace
} // namespace wavelo::reports
