// What the screens read through meet: the structure counter and the rows of the entries page.

#include "MeetTestFixture.h"

#include "core/values/SwimCodes.h"
#include "meet/EntryQueries.h"
#include "meet/EventQueries.h"
#include "meet/EventStructure.h"

namespace wavelo::meet::test {

namespace {
class MeetQueriesTest : public MeetTest {};
} // namespace

// The event page rebuilds its tree when the counter moves: any change of periods, events, further
// stages or age groups moves it, whoever wrote; results and entries do not.
TEST_F(MeetQueriesTest, StructureCounterMovesWithTheStructureOnly) {
    EventStructure structure(store(), nullptr, false);
    NewEvent e;
    e.number = 1;
    e.disciplineId = 1;
    e.period = 1;
    ASSERT_TRUE(structure.addEvent(e).ok());
    const EventQueries events(db());
    struct Step {
        const char* what;
        std::string sql;
        bool moves;
    };
    const Step steps[] = {
        {"an entry", "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 1, 99, 0)", false},
        {"a result", "UPDATE meldung SET Zeit = 612340", false},
        {"a period title", "UPDATE abschnitte SET Titel = 'Morning'", true},
        {"an event's gender", "UPDATE rennen SET Geschlecht = 1", true},
        {"a further stage", "INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort) VALUES (1, 9, 1, 1)", true},
        {"an age group", "UPDATE kategorie SET MaxJahr = 12", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const auto before = events.structureSerial();
        exec(s.sql);
        EXPECT_EQ(events.structureSerial() != before, s.moves);
    }
    EXPECT_EQ(events.facts(1).ageGroups, 1);
    EXPECT_FALSE(events.facts(1).oneOpenAgeGroup);
    EXPECT_EQ(events.inheritFrom(1), 1);
    EXPECT_EQ(events.periodNumbers(), std::vector<int>{1});
}

// The entries page lists the heats entries of a swimmer, not the copies in further age groups nor
// the later stages.
TEST_F(MeetQueriesTest, EntriesOfASwimmerAreItsHeatsEntries) {
    addSwimmer(1, "Muster", 1, "2010-03-04");
    exec("INSERT INTO rennen (Nummer, \"RN-ID\", DiszipID) VALUES (3, 3, 1)");
    exec("INSERT INTO kategorie (\"RN-ID\", Code, MinJahr, MaxJahr) VALUES (3, 1, 0, 12), (3, 2, 13, 99)");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, RiZeit) VALUES "
         "(1, 3, 99, 1, 2, 4, 612340), (1, 3, 99, 2, -2, 0, 612340), (1, 3, 10, 1, 1, 4, 612340)");
    const auto lines = EntryQueries(db()).entriesOf(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].event, 3);
    EXPECT_EQ(lines[0].katMax, 12);
    EXPECT_EQ(lines[0].lauf, 2);
    EXPECT_EQ(lines[0].sortCode, 0); // the default of a new entry
    const auto swimmers = EntryQueries(db()).swimmers(EntryQueries::Individuals, EntryQueries::ByName, false);
    ASSERT_EQ(swimmers.size(), 1u);
    EXPECT_EQ(swimmers[0].name, "Muster");
    EXPECT_TRUE(EntryQueries(db()).swimmersOfKind(true).empty());
}

} // namespace wavelo::meet::test
