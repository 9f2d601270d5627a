#pragma once
// The timing console without its windows: it stands between a running timing driver and the open
// meet. It translates the system's event and heat numbers into the meet's, follows the running
// heat, and in automatic mode writes every heat into the results as soon as it is complete (or
// when the system closes it with a summary record).

#include "chron/Clock.h"
#include "timing/HeatWriter.h"
#include "timing/TimingRules.h"

#include <functional>
#include <set>
#include <string>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

struct ConsoleOptions {
    HeatTranslation translation = HeatTranslation::defaults(); // `memTransTable`
    bool codedEventNumbers = false;                            // `ChkDoSTNumbering`
    bool takeEventHeat = true;                                 // `chkTakeEventHeat`
    bool autoWrite = false;                                    // `ChronAutoAktiv`
    int penaltyFee = 0;                                        // `ChronAutoForfReuegeld`
    std::set<int> events;                                      // empty: every event
};

class TimingConsole : public chron::IChronHost {
public:
    TimingConsole(store::MeetStore& store, ConsoleOptions options);

    // Subscribes to the driver: every record it stores passes through `handle`.
    void attach(chron::TClock& driver);
    void handle(chron::TClock& driver, const chron::TLineRec& rec);

    // IChronHost
    bool TakeEventHeat() override { return m_options.takeEventHeat; }
    void TranslateEventHeat(std::int32_t& eventNo, std::string& heatText) override;
    bool PoolHasLaneZero() override;

    // Told about each record, each heat write (written or not, with its log line) and each problem.
    std::function<void(const chron::TLineRec&)> onRecord;
    std::function<void(const chron::TLineRec&, const HeatWrite&)> onHeat;
    std::function<void(const std::string&)> onWarning;

    // The operator's "save heat": in heat mode the first completed heat's lane times (an idle lane
    // as not started), in split mode every buffered record of the first record's heat, written
    // whatever the entries already hold. Nothing to save gives an empty HeatWrite.
    Outcome<HeatWrite> saveHeat(chron::TClock& driver);

    int heatsWritten() const { return m_written; }

private:
    store::MeetStore& m_store;
    ConsoleOptions m_options;
    HeatWriter m_writer;
    int m_written = 0;
};

} // namespace wavelo::timing
