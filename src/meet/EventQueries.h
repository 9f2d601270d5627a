#pragma once
// What the event pages and dialogs read of the event structure, as plain values: the screens hold
// no SQL of their own, and notice a change of the structure by one counter.

#include <QDate>

#include <cstdint>
#include <vector>

namespace wavelo::store {
class Database;
}

namespace wavelo::meet {

// What the editors of one event need to know to enable their commands.
struct EventFacts {
    int gender = 0;
    int ageGroups = 0;
    bool oneOpenAgeGroup = false; // a single age group of all ages
};

class EventQueries {
public:
    explicit EventQueries(const store::Database& meet) : m_db(meet) {}

    // Moves whenever a period, event, further stage or age group changes (through any writer);
    // never repeats, not even for another meet.
    std::uint64_t structureSerial() const;

    EventFacts facts(int rnId) const;
    // The event a new event of `period` inherits from: the period's first, else the meet's last
    // (RN-ID; 0 when the meet has none).
    int inheritFrom(int period) const;
    QDate periodDate(int period) const; // invalid when the period has none
    std::vector<int> periodNumbers() const;
    int eventCount() const;
    int disciplineOf(int eventNumber) const; // 0 when the event does not exist

private:
    const store::Database& m_db;
};

} // namespace wavelo::meet
