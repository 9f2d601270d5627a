/*
 * Reads facts about a meet's periods, events, further stages and age groups through short SQL
 * queries on the shared database reference. Results come back as plain values; when nothing
 * matches, the caller gets 0, an empty list or an invalid date.
 */
#include "meet/EventQueries.h"

#include "meet/QueryRows.h"
#include "store/engine/Database.h"

#include <algorithm>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

std::uint64_t EventQueries::structureSerial() const {
    std::uint64_t serial = 0;
    // Serials come from one sequence: the largest moves whenever any of them does.
    for (const char* t : {"abschnitte", "rennen", "rennenX", "kategorie"})
        serial = std::max(serial, m_db.tableSerial(t));
    return serial;
}

EventFacts EventQueries::facts(int rnId) const {
    EventFacts f;
    // The aggregate gives one row even for an unknown event. The subquery gives the event's
    // gender, count(*) its age groups, and the sum how many of those groups span all ages. A
    // missing MinJahr is read as 0 and a missing MaxJahr as 99.
    const auto r = rows(m_db,
                        "SELECT (SELECT Geschlecht FROM rennen WHERE \"RN-ID\" = ?1), count(*), "
                        "sum(ifnull(MinJahr, 0) = 0 AND ifnull(MaxJahr, 99) = 99) FROM kategorie WHERE \"RN-ID\" = ?1",
                        {p(rnId)});
    if (!r.empty()) {
        f.gender = intOf(r[0][0]);
        f.ageGroups = intOf(r[0][1]);
        f.oneOpenAgeGroup = f.ageGroups == 1 && intOf(r[0][2]) == 1;
    }
    return f;
}

int EventQueries::inheritFrom(int period) const {
    // Makes the same choice addEvent makes for a new event's source: the period's event with the
    // lowest Sort and then Nummer, or else the meet's highest event number.
    auto r = rows(m_db, "SELECT \"RN-ID\" FROM rennen WHERE ANummer = ?1 ORDER BY Sort, Nummer LIMIT 1", {p(period)});
    if (r.empty())
        r = rows(m_db, "SELECT \"RN-ID\" FROM rennen ORDER BY Nummer DESC LIMIT 1");
    return r.empty() ? 0 : intOf(r[0][0]);
}

QDate EventQueries::periodDate(int period) const {
    const auto r = rows(m_db, "SELECT Datum FROM abschnitte WHERE Nummer = ?1", {p(period)});
    return r.empty() ? QDate() : QDate::fromString(QString::fromStdString(r[0][0].toText()), Qt::ISODate);
}

std::vector<int> EventQueries::periodNumbers() const {
    std::vector<int> out;
    for (const auto& r : rows(m_db, "SELECT Nummer FROM abschnitte ORDER BY Nummer"))
        out.push_back(intOf(r[0]));
    return out;
}

int EventQueries::eventCount() const {
    const auto r = rows(m_db, "SELECT count(*) FROM rennen");
    return r.empty() ? 0 : intOf(r[0][0]);
}

int EventQueries::disciplineOf(int eventNumber) const {
    const auto r = rows(m_db, "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(eventNumber)});
    return r.empty() ? 0 : intOf(r[0][0]);
}

} // namespace wavelo::meet
