#pragma once
// The combined-event list: per combined event and age group the members ranked by their sums, with
// one column per event when asked; and the list of the combined-event definitions.

#include "meet/Combined.h"
#include "reports/TVelReport.h"

#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

class CombinedList {
public:
    CombinedList(store::MeetStore& store, meet::CombinedOptions options, int firstPage = 1);
    // Computes the sums when the report starts unless `recompute` is false (the stored sums are
    // printed again).
    void setup(TVelReport& report, bool recompute = true);
    const std::vector<meet::CombinedBlock>& blocks() const { return m_blocks; }

private:
    void printBlock(TVelReport& r, const meet::CombinedBlock& b);
    store::MeetStore& m_store;
    meet::CombinedOptions m_options;
    int m_firstPage = 1;
    std::vector<meet::CombinedBlock> m_blocks;
};

class CombinedDefinitionsList {
public:
    explicit CombinedDefinitionsList(store::MeetStore& store) : m_store(store) {}
    void setup(TVelReport& report);

private:
    store::MeetStore& m_store;
};

} // namespace wavelo::reports
