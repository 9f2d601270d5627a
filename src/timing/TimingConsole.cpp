/*
 * Sits between a timing driver and the open meet. It turns the system's event and heat numbers
 * into the meet's, either by decoding coded numbers or through the translation table. When
 * automatic writing is on, `handle` gets every record the driver stores and writes a heat once its
 * arrivals are complete or a summary closes it. `saveHeat` is the manual write for both driver
 * modes. The heat writer does the writing, and `m_written` counts heats written.
 */
#include "timing/TimingConsole.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"

namespace wavelo::timing {

TimingConsole::TimingConsole(store::MeetStore& store, ConsoleOptions options)
    : m_store(store), m_options(std::move(options)), m_writer(store) {
    m_writer.setPenaltyFee(m_options.penaltyFee);
}

void TimingConsole::attach(chron::TClock& driver) {
    // The lambda keeps `this` and `driver` by reference, so both must outlive the subscription.
    driver.Subscribe([this, &driver](const chron::TLineRec& rec) { handle(driver, rec); });
}

bool TimingConsole::PoolHasLaneZero() { return m_store.mainData().firstLane() == 0; }

void TimingConsole::TranslateEventHeat(std::int32_t& eventNo, std::string& heatText) {
    heatText = core::trim(heatText);
    // Coded numbering replaces the translation table. If decoding fails, the trimmed numbers pass
    // on unchanged and the table is not applied.
    if (m_options.codedEventNumbers && m_store.meet().isOpen()) {
        meet::TRennTable events(*m_store.meet().dbMeeting(), m_store.base().dbStamm());
        auto lookup = [&](int event) -> std::optional<CodedEventFacts> {
            if (!events.gotoEvent(event))
                return std::nullopt;
            // Called before the heat counts and designation lists are read from the current event.
            events.highestHeat();
            CodedEventFacts f;
            f.mainHeats = events.mainHeatCount() > 0;
            f.mainHeatList = events.heatDesignations(core::stage::Prelim);
            f.finalList = events.heatDesignations(core::stage::Final);
            f.semiList = events.heatDesignations(core::stage::Semi);
            f.remainingHeatList = events.heatDesignations(0);
            return f;
        };
        if (auto decoded = decodeCodedEvent(eventNo, heatText, lookup)) {
            eventNo = decoded->first;
            heatText = decoded->second;
        }
        return;
    }
    heatText = m_options.translation.apply(heatText);
}

void TimingConsole::handle(chron::TClock& driver, const chron::TLineRec& rec) {
    if (rec.Kind == chron::kind::KeepAlive)
        return;
    if (onRecord)
        onRecord(rec);
    // Automatic writing needs split mode and an open meet; `onRecord` has already been told either
    // way.
    if (!m_options.autoWrite || driver.mode() != chron::ModeSplit || !m_store.meet().isOpen())
        return;
    const bool summary = rec.Kind == chron::kind::Summary;
    if (!summary && rec.Kind != chron::kind::Arrival)
        return;
    // An empty event set means every event is written.
    if (!m_options.events.empty() && !m_options.events.count(rec.EventNo))
        return;
    auto heat = m_writer.heatOf(rec);
    if (!heat) {
        // A heat the meet does not hold stays in the buffer, said once on its summary.
        if (summary && onWarning)
            onWarning(heat.error().text());
        return;
    }
    // An arrival writes only once its heat is complete; a summary forces the write.
    if (!summary && !m_writer.heatComplete(driver.buffer(), rec, *heat))
        return;
    auto written = m_writer.writeHeat(driver.buffer(), rec, *heat, summary);
    if (!written) {
        if (onWarning)
            onWarning(written.error().text());
        return;
    }
    if (written->written)
        ++m_written;
    // A call that wrote nothing and left no log line is not reported.
    if (onHeat && (written->written || !written->log.empty()))
        onHeat(rec, *written);
}

Outcome<HeatWrite> TimingConsole::saveHeat(chron::TClock& driver) {
    if (driver.mode() == chron::ModeSplit) {
        chron::TChronDataBuf& buffer = driver.buffer();
        // Only the first arrival or split record counts: its heat is written or its error
        // returned, and the loop never reaches a second record.
        for (int i = 0; i < buffer.count(); ++i) {
            const chron::TLineRec rec = buffer.recordAt(i);
            if (rec.Kind != chron::kind::Arrival && rec.Kind != chron::kind::Split)
                continue;
            auto heat = m_writer.heatOf(rec);
            if (!heat)
                return heat.error();
            auto written = m_writer.writeHeat(buffer, rec, *heat, true);
            if (written && written->written)
                ++m_written;
            return written;
        }
        return HeatWrite{};
    }
    if (driver.mode() != chron::ModeHeat || !driver.HasData())
        return HeatWrite{};
    // The heat is the one of the lane with the greatest time (the last to finish).
    std::optional<chron::TLineRec> last;
    for (int lane = 0; lane < chron::kLaneCount; ++lane)
        if (auto r = driver.LaneRecord(lane); r && r->Time > 10 && (!last || r->Time > last->Time))
            last = r;
    if (!last)
        return HeatWrite{};
    auto heat = m_writer.heatOf(*last);
    if (!heat)
        return heat.error();
    meet::Results results(m_store);
    std::vector<meet::LaneResult> lanes;
    HeatWrite out;
    for (const auto& row : results.laneRows(*heat)) {
        auto r = driver.LaneRecord(row.lane);
        if (row.rowid == 0 || !r)
            continue;
        meet::LaneResult lr{row.lane, row.zeit, row.sortCode, meet::judgePlace(row.zeit), row.mReuegeld};
        // A lane with a time takes it with judge place 0. An idle lane gets sort code 3 and keeps
        // its old time. Any other lane is listed as a problem and left out of the save.
        if (r->Time > 10) {
            lr.time = r->Time;
            lr.judge = 0;
        } else if (r->LaneIdle) {
            lr.sortCode = 3;
        } else {
            out.problems += (out.problems.empty() ? "- " : "\n- ") + core::textFmt("M363", row.lane);
            continue;
        }
        lanes.push_back(lr);
    }
    if (Status s = results.saveLanes(*heat, lanes); !s)
        return s.error();
    // The driver's first heat is consumed and counted even when no lane was saved.
    driver.ConsumeFirst();
    ++m_written;
    out.written = true;
    out.log = core::textFmt("M365", last->EventNo, last->HeatText);
    return out;
}

} // namespace wavelo::timing
