#pragma once
// The points of results: computed with the meet's points table (`PointFile` of the main data) and
// kept with each entry row (`meldung.Punkte`), so lists, exports and scores read one value. Every
// writer of a time or a status recomputes the rows it wrote; a change of the table, the pool or the
// "times for points" setting recomputes the whole meet.
//
// Points of a row: the time (cut to tenths when the meet asks for it) through the table for the
// event's discipline, the swimmer's gender and age; then the status rule (5 loses all, 7 a tenth,
// 8 a fifth).

#include "core/Outcome.h"
#include "core/values/SwimTime.h"
#include "meet/PointTable.h"
#include "store/engine/Database.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
class MainData;
} // namespace wavelo::store

namespace wavelo::meet {

// Points of an entry over its rounds, by mode:
//   0 the best of the row and its previous rounds, 1 the heat's, 2 the semi-final's when above 0,
//   else the heat's, 3 the latest round's (final, else semi-final, else heat), 4 the entry time's.
struct RoundPoints {
    int heat = 0, semi = 0, final = 0, entryTime = 0;
};
int pointsOverRounds(int mode, const RoundPoints& p);

class Points {
public:
    explicit Points(store::MeetStore& store);

    // The meet's table, loaded on first use. A name that cannot be used leaves an empty table (every
    // points value 0) and the reason in loadError().
    const TPointTable& table();
    const std::optional<Error>& loadError();

    // Points of one swim of the meet, with the status rule.
    int pointsOf(int event, int gender, int age, core::SwimTime zeit, int sortCode);
    // The same with the age from a stored birth date ("yyyy-MM-dd"; none: age 0).
    int pointsFor(int event, int gender, const std::string& birthdate, core::SwimTime zeit, int sortCode) {
        return pointsOf(event, gender, age(birthdate), zeit, sortCode);
    }

    // Recomputes and stores the points of the entry rows that meet `where` (SQL on meldung as m;
    // empty: every row), in one transaction; rows whose points did not change are not written.
    // Returns the number of rows written.
    Outcome<int> recompute(const std::string& where = {}, const std::vector<store::Param>& params = {});
    // A file table without a single base time (an empty or broken file, or one not found) would
    // turn every stored value into 0; an error naming the file, for callers that recompute the
    // whole meet on the user's word and must refuse before writing.
    Status checkHasBaseTimes();
    Outcome<int> recomputeEvent(int event);
    Outcome<int> recomputeRows(const std::vector<std::int64_t>& rowids);

private:
    struct EventFacts {
        Discipline discipline;
        bool known = false;
    };
    const EventFacts& event(int number);
    int age(const std::string& birthdate);

    store::MeetStore& m_store;
    std::shared_ptr<const TPointTable> m_table;
    std::optional<Error> m_loadError;
    bool m_loaded = false;
    std::map<int, EventFacts> m_events;
    std::map<std::string, int> m_ages;
    QDate m_ageDate; // read once: every row's age needs it
    bool m_tenths = false, m_tenthsRead = false;
    int m_ageRule = 0;
};

// What the writers of times and statuses call after writing the rows (inside their transaction).
Status refreshPoints(store::MeetStore& store, const std::vector<std::int64_t>& rowids);
Status refreshPoints(store::MeetStore& store, const std::string& where, const std::vector<store::Param>& params);
// The rows of these swimmers or relay teams, after their gender or birth date changed.
Status refreshPointsOfSwimmers(store::MeetStore& store, const std::vector<std::int64_t>& swIds);
// The gender and birth date of every swimmer of the meet, taken before an editor opens, and the
// recomputation of the rows of those whose gender or birth date differ once it closed.
using SwimmerFacts = std::map<std::int64_t, std::pair<int, std::string>>;
SwimmerFacts swimmerFacts(store::MeetStore& store);
Status refreshPointsAfterSwimmerEdits(store::MeetStore& store, const SwimmerFacts& before);

// Saves the main data (as MeetStore::saveMainData does) and, when the points table, the pool or the
// "times for points" setting changed, recomputes every points value of the meet.
Status saveMainData(store::MeetStore& store, const store::MainData& data,
                    const std::function<bool(const std::string&)>& moveDates = {});

} // namespace wavelo::meet
