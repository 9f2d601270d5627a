#pragma once
// Colorado System 5 / 4000a: the program asks, the system answers (the frames are described in
// ColoradoS5Protocol.h). 9600 baud, 8 data bits, odd parity, 1 stop bit. The driver is not
// polled; the timing console reads a heat's results and uploads the meet's events on command.
//
// Read as a capture (`timing decode`), the driver takes the system's answers one after another;
// each race result becomes a new-heat record and, per lane and split, a time: kind "I" for the
// splits and "A" for the last one, with the split number as lap. Answers with a bad checksum or
// a length below 4 are dropped with a warning.

#include "chron/ChronDataBuf.h"
#include "chron/Clock.h"
#include "chron/ColoradoS5Protocol.h"

#include <functional>

namespace wavelo::chron {

class TClockColoradoS5 : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    bool HasResults() const override { return active(); }
    std::optional<TLineRec> ReadRecord() override;

    // One request and its answer. Fails (with language text M351) when no valid answer came.
    Outcome<colorado::Answer> Exchange(std::string_view command);
    const std::string& lastPayload() const { return m_payload; }
    std::uint16_t lastStatus() const { return m_status; }

    // Connection test: the software version ("???" when the system does not answer).
    std::string version();
    Outcome<colorado::RaceHeader> currentMeet();
    // Next or previous stored meet; a status of 7 or more is refused (M352).
    Outcome<colorado::RaceHeader> stepMeet(bool next);
    // The 8 event sequences as "n: name".
    Outcome<std::vector<std::string>> sequences();
    // A race's results by race number (> 0), else by heat and event. Status 50 is
    // "Heat not found in timing system !".
    Outcome<colorado::RaceResults> readResults(int raceNo, int heat, int eventNo);

    struct Upload {
        int sequence = 6; // 1 to 8
        std::string sequenceName;
        colorado::PoolSettings pool;
        std::vector<colorado::NameRecord> names;
        std::vector<colorado::EventDef> events;
    };
    // The whole event upload; `progress` receives the status texts ("%d. event..." per event).
    // Stops at the first failed exchange.
    Status uploadEvents(const Upload& upload, const std::function<void(const std::string&)>& progress = {});

    static constexpr int kAnswerTicks = 25;

private:
    std::string m_payload;
    std::uint16_t m_status = 0;
    TLineRecQueue m_queue;
};

// Records of one race read from the system: a new heat, then per lane its split times.
std::vector<TLineRec> raceRecords(const colorado::RaceResults& race, int eventNo = 0, const std::string& heatText = {});

} // namespace wavelo::chron
