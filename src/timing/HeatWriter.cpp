#include "timing/HeatWriter.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Splits.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "timing/TimingRules.h"

#include <algorithm>
#include <array>
#include <set>

namespace wavelo::timing {

namespace {

constexpr int kNoSplit = meet::kMaxSplits + 1;

// What the buffer holds for one heat, per lane 0..10.
struct LaneTimes {
    std::array<core::SwimTime, meet::kMaxSplits> splits{}; // index s - 1
    int firstSplit = kNoSplit;
    std::array<std::string, meet::kMaxLegs> takeOvers; // [0] reaction, [k - 1] leg k
    bool anyTakeOver = false;
};

bool validLane(int lane) { return lane >= 0 && lane < chron::kLaneCount; }

} // namespace

HeatWriter::HeatWriter(store::MeetStore& store) : m_store(store) {}

// The results page reads what a person types forgivingly: no text is heat 1, a final's letter in
// an event without finals is heat 1 as well. Timing data is never placed by such a guess: a record
// whose heat text is missing or names a round the event does not hold would overwrite a heat that
// was swum, so it stays in the buffer for the operator.
Outcome<meet::HeatRef> HeatWriter::heatOf(const chron::TLineRec& rec) {
    const std::string text = core::trim(rec.HeatText);
    const auto unplaced = [&] { return Error{core::textFmt("M367", rec.EventNo, rec.HeatText), "", "M367"}; };
    if (text.empty())
        return unplaced();
    const std::string first = text.substr(0, text.find_first_of(" ,"));
    const bool number = std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
    meet::Results results(m_store);
    auto heat = results.heatFromDesignation(rec.EventNo, text);
    if (!heat)
        return unplaced();
    if ((heat->round == core::stage::Prelim) != number)
        return unplaced();
    return heat;
}

bool HeatWriter::heatComplete(chron::TChronDataBuf& buffer, const chron::TLineRec& rec, const meet::HeatRef& heat) {
    meet::Splits splits(m_store);
    const int n = splits.positions(heat.event);
    const int splitLength = m_store.mainData().splitLength();
    // Distinct split positions per lane: a second touch of the same lap (a back-up button) must not
    // count as another split.
    std::array<std::set<int>, chron::kLaneCount> seen;
    buffer.Select(rec.EventNo, rec.HeatText);
    while (auto r = buffer.NextSelected(false)) {
        if (r->Kind != chron::kind::Arrival && r->Kind != chron::kind::Split)
            continue;
        const int s = splitIndex(r->LapCount, n, splitLength);
        if (s >= 1 && s <= meet::kMaxSplits && validLane(r->Lane))
            seen[static_cast<size_t>(r->Lane)].insert(s);
    }
    // With 25 m laps only every second length has a 50 m position, so 25 m and 50 m expect the same.
    const size_t expected = static_cast<size_t>(splitLength == 100 ? (n + 1) / 2 : n);
    meet::Results results(m_store);
    for (const auto& lane : results.laneRows(heat)) {
        if (!validLane(lane.lane))
            continue;
        const auto& got = seen[static_cast<size_t>(lane.lane)];
        if (lane.rowid == 0) {
            if (!got.empty())
                return false;
        } else if (!chron::laneActive(rec.LaneMask, lane.lane) && !rec.LaneMask.empty()) {
            continue; // idle
        } else if (got.size() < expected) {
            return false;
        }
    }
    return true;
}

Outcome<HeatWrite> HeatWriter::writeHeat(chron::TChronDataBuf& buffer, const chron::TLineRec& rec,
                                         const meet::HeatRef& heat, bool force) {
    HeatWrite out;
    if (!buffer.Contains(rec.EventNo, rec.HeatText))
        return out;
    meet::Results results(m_store);
    meet::Splits splitStore(m_store);
    const auto lanes = results.laneRows(heat);
    const bool anyEntry = std::any_of(lanes.begin(), lanes.end(), [](const auto& l) { return l.rowid != 0; });
    if (!anyEntry) {
        out.log = core::textFmt("M367", rec.EventNo, rec.HeatText);
        return out;
    }

    const int n = splitStore.positions(heat.event);
    const int splitLength = m_store.mainData().splitLength();
    meet::TRennTable event(*m_store.meet().dbMeeting(), m_store.base().dbStamm());
    const bool eventFound = event.gotoEvent(heat.event);
    const int swimmers = eventFound ? event.legs() : 1;
    const int legDistance = eventFound ? event.legDistance() : 0;
    std::array<LaneTimes, chron::kLaneCount> got;
    bool anyTime = false;
    buffer.Select(rec.EventNo, rec.HeatText);
    while (auto r = buffer.NextSelected(false)) {
        if (!validLane(r->Lane))
            continue;
        LaneTimes& lane = got[static_cast<size_t>(r->Lane)];
        if (r->Kind == chron::kind::Arrival || r->Kind == chron::kind::Split) {
            const int s = splitIndex(r->LapCount, n, splitLength);
            if (s < 1 || s > meet::kMaxSplits)
                continue;
            lane.splits[static_cast<size_t>(s - 1)] = r->Time;
            lane.firstSplit = std::min(lane.firstSplit, s);
            anyTime = true;
        } else if (r->Kind == chron::kind::TakeOver || r->Kind == chron::kind::Reaction) {
            const int leg =
                r->Kind == chron::kind::Reaction ? 1 : relayLeg(r->LapCount, swimmers, legDistance, splitLength);
            if (leg < 1 || leg > meet::kMaxLegs || (r->Kind == chron::kind::TakeOver && leg < 2))
                continue;
            lane.takeOvers[static_cast<size_t>(leg - 1)] = r->Remark;
            lane.anyTakeOver = true;
        }
    }
    if (!anyTime)
        return out;

    if (!force) {
        for (const auto& lane : lanes) {
            if (lane.rowid == 0 || !validLane(lane.lane))
                continue;
            const int from = std::min(got[static_cast<size_t>(lane.lane)].firstSplit, meet::kMaxSplits);
            auto details = splitStore.findForEntry(lane.rowid, false);
            bool existing = lane.zeit > 10 && from <= n;
            for (int s = from; details && !existing && s <= meet::kMaxSplits; ++s)
                existing = details->splits[static_cast<size_t>(s - 1)] > 10;
            if (existing) {
                out.log = core::textFmt("M366", rec.EventNo, rec.HeatText);
                return out;
            }
        }
    }

    const char unit = m_store.mainData().distanceUnit();
    std::string problems;
    // Each item of a problem text starts a line with "- ".
    auto note = [](std::string& to, const std::string& item) { to += (to.empty() ? "- " : "\n- ") + item; };
    store::Database& db = *m_store.meet().dbMeeting();
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    for (const auto& lane : lanes) {
        if (!validLane(lane.lane))
            continue;
        const LaneTimes& t = got[static_cast<size_t>(lane.lane)];
        if (lane.rowid == 0) {
            int count = 0;
            for (int j = 1; j <= std::min(n, meet::kMaxSplits); ++j)
                count += t.splits[static_cast<size_t>(j - 1)] > 10 ? 1 : 0;
            if (count > 0)
                note(problems, core::textFmt("M364", lane.lane, count));
            continue;
        }
        // Splits the buffer lacks keep what is stored: a missed touch never wipes a typed back-up.
        auto details = splitStore.findForEntry(lane.rowid, false);
        std::array<core::SwimTime, meet::kMaxSplits> splits{};
        if (details)
            splits = details->splits;
        bool timed = false;
        std::string laneNotes;
        for (int j = std::max(1, t.firstSplit); j <= std::min(n, meet::kMaxSplits); ++j) {
            const core::SwimTime v = t.splits[static_cast<size_t>(j - 1)];
            if (v > 10)
                splits[static_cast<size_t>(j - 1)] = v;
            const bool counted = splitLength < 100 || j % 2 == 0 || j == n;
            if (v > 10 && counted)
                timed = true;
            else if (v <= 10 && j == n)
                note(laneNotes, core::textFmt("M361", lane.lane));
            else if (v <= 10 && counted)
                note(laneNotes, core::textFmt("M362", lane.lane, j * 50, std::string(1, unit)));
        }
        meet::LaneResult result;
        result.lane = lane.lane;
        result.time = lane.zeit;
        result.judge = meet::judgePlace(lane.zeit);
        result.sortCode = lane.sortCode;
        result.feeLevel = lane.mReuegeld;
        bool changed = false;
        const core::SwimTime finish = n >= 1 && n <= meet::kMaxSplits ? t.splits[static_cast<size_t>(n - 1)] : 0;
        if (n >= t.firstSplit && finish > 10) {
            result.time = finish;
            result.judge = 0;
            changed = true;
        }
        if (timed) {
            if (!laneNotes.empty())
                problems += (problems.empty() ? "" : "\n") + laneNotes;
        } else if (!rec.LaneMask.empty() && !chron::laneActive(rec.LaneMask, lane.lane)) {
            if (lane.sortCode != 3) {
                result.sortCode = 3;
                result.feeLevel = m_penaltyFee;
                changed = true;
            }
        } else {
            note(problems, core::textFmt("M363", lane.lane));
        }
        // The time first: the stored finish split follows the lane's time.
        if (changed)
            if (Status s = results.saveLanes(heat, {result}); !s)
                return s.error();
        // The finish split stands for the lane's time when the split row is saved: without a touch
        // at the finish it must carry the time the lane already has.
        if (n >= 1 && n <= meet::kMaxSplits && splits[static_cast<size_t>(n - 1)] <= 10)
            splits[static_cast<size_t>(n - 1)] = result.time;
        if (t.firstSplit != kNoSplit)
            if (Status s = splitStore.saveSplits(lane.rowid, splits); !s)
                return s.error();
        if (t.anyTakeOver) {
            std::array<std::string, meet::kMaxLegs> values;
            if (details)
                values = details->takeOvers;
            for (int k = 0; k < meet::kMaxLegs; ++k) {
                const std::string& v = t.takeOvers[static_cast<size_t>(k)];
                if (v.empty())
                    continue;
                if (auto stored = meet::parseTakeOver(v))
                    values[static_cast<size_t>(k)] = *stored;
            }
            if (Status s = splitStore.saveTakeOvers(lane.rowid, values); !s)
                return s.error();
        }
    }
    if (Status s = tx.commit(); !s)
        return s.error();
    buffer.Select(rec.EventNo, rec.HeatText);
    buffer.DeleteSelected();
    out.written = true;
    out.problems = problems;
    out.log = core::textFmt("M365", rec.EventNo, rec.HeatText);
    return out;
}

} // namespace wavelo::timing
