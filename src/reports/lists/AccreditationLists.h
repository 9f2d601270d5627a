#pragma once
// Accreditation cards (one per accredited person, eight to an A4 sheet with cut marks: the meet,
// the person type in large letters, name, club and year, and the zones the card opens) and the
// accreditation statistics (persons per type and per zone, the zones each type opens).

#include "meet/Accreditation.h"
#include "reports/TVelReport.h"

#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

// The words of the cards and the statistics, one language text; English when it is short.
std::vector<std::string> accreditationLabels();

class AccreditationCards {
public:
    // `types`: the person types printed (empty: all).
    AccreditationCards(store::MeetStore& store, std::vector<std::string> types);
    void setup(TVelReport& report);
    int produced() const { return static_cast<int>(m_persons.size()); }

private:
    void printCard(TVelReport& r, const meet::AccreditedPerson& p, int x, int y, int w, int h);
    store::MeetStore& m_store;
    std::vector<std::string> m_types;
    std::vector<meet::AccreditedPerson> m_persons;
    std::vector<meet::AccessZone> m_zones;
    std::vector<meet::AccessType> m_typeList;
};

class AccreditationStatistics {
public:
    explicit AccreditationStatistics(store::MeetStore& store);
    void setup(TVelReport& report);

private:
    store::MeetStore& m_store;
    std::vector<meet::AccreditedPerson> m_persons;
    std::vector<meet::AccessZone> m_zones;
    std::vector<meet::AccessType> m_types;
};

} // namespace wavelo::reports
