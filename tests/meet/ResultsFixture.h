#pragma once
// An open meet with events added through the event structure and entry rows written directly, so
// a test states heats, lanes, times and statuses in one line each.

#include "MeetTestFixture.h"

#include "core/values/SwimTime.h"
#include "meet/EventStructure.h"

#include <string>
#include <utility>
#include <vector>

namespace wavelo::meet::test {

// Disciplines of the standard catalogue.
constexpr int k100Free = 2, k200Free = 3, k400Free = 4, k4x100FreeRelay = 24;

class ResultsTest : public MeetTest {
protected:
    void addEvent(int number, int discipline, std::vector<std::pair<int, int>> ages = {}, int finals = 0,
                  int gender = 0) {
        EventStructure es(store());
        NewEvent e;
        e.number = number;
        e.disciplineId = discipline;
        e.gender = gender;
        e.ages = std::move(ages);
        e.finals = finals;
        auto r = es.addEvent(e);
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // An entry row of the event; returns its rowid.
    std::int64_t entry(int swId, int event, int heat, int lane, core::SwimTime zeit = 0, int status = 0, int round = 99,
                       int katCode = 0) {
        auto st = db().exec(
            "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, "
            "RiZeit, MReuegeld, IstVM) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 35999090, 0, 0)",
            {{"", swId}, {"", event}, {"", round}, {"", katCode}, {"", heat}, {"", lane}, {"", zeit}, {"", status}});
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        return sqlInt("SELECT max(rowid) FROM meldung");
    }
    // Swimmers 1..n, men born in 2010 (14 on the age date), club SCA.
    void swimmers(int n, int firstId = 1, const std::string& birth = "2010-01-01", int gender = 0) {
        for (int i = firstId; i < firstId + n; ++i)
            addSwimmer(i, "Swimmer" + std::to_string(i), gender, birth);
    }
    static core::SwimTime t(int minutes, int seconds, int hundredths, int judge = 0) {
        return core::makeTime(minutes, seconds, hundredths / 10, hundredths % 10) + judge;
    }
};

} // namespace wavelo::meet::test
