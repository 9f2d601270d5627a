/*
 * Walks the timing buffer one record at a time for the operator. `step()` looks only at the first
 * buffered record. Starts, new heats, take-overs, reactions, out-of-range lanes and non-time
 * records are dealt with and removed at once. A time record stays first in the buffer as
 * `m_waiting` until `saveSplit`, `saveHeat` or `dropCurrent` ends the wait. State shared across
 * calls: the remembered event and heat (so a heat is asked about once), the start-seen flag,
 * per-lane reaction texts held for the lane's next saved split, and the idle check that
 * `saveSplit` arms and the next new-heat record runs.
 */
#include "timing/SplitReview.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Splits.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "timing/TimingRules.h"

namespace wavelo::timing {

namespace {

// Only arrival and split records are times; every other kind that reaches the end of `step()` is
// dropped unread.
bool isTime(char kind) { return kind == chron::kind::Arrival || kind == chron::kind::Split; }

// Scans the heat's lane rows for `lane` and gives nothing when no row has it. A row with `rowid` 0
// is still returned, and each caller treats it as a lane without an entry.
std::optional<meet::LaneRow> laneRow(store::MeetStore& store, const meet::HeatRef& heat, int lane) {
    meet::Results results(store);
    for (auto& row : results.laneRows(heat))
        if (row.lane == lane)
            return row;
    return std::nullopt;
}

} // namespace

SplitReview::SplitReview(store::MeetStore& store, chron::TChronDataBuf& buffer, ReviewHost& host, bool takeEventHeat,
                         std::function<void()> consumed)
    : m_store(store), m_buffer(buffer), m_host(host), m_takeEventHeat(takeEventHeat), m_consumed(std::move(consumed)) {}

// Out-of-range lanes get a reference to a function-static empty string, so the returned reference
// stays valid after the call.
const std::string& SplitReview::reactionText(int lane) const {
    static const std::string none;
    return lane >= 0 && lane < chron::kLaneCount ? m_reaction[static_cast<size_t>(lane)] : none;
}

// Resets only the wait and the remembered heat. The start flag, the reaction texts and a pending
// idle check carry over from an earlier review.
void SplitReview::open() {
    m_waiting.reset();
    m_rememberedEvent = 0;
    m_rememberedHeat.clear();
    if (auto shown = m_host.shownHeat()) {
        m_rememberedEvent = shown->event;
        m_rememberedHeat = heatLabel(*shown);
    }
}

std::string SplitReview::heatLabel(const meet::HeatRef& heat) const {
    return core::trim(core::stageLongText(heat.round, heat.heat));
}

// `m_waiting` is always a copy of the first buffered record, so deleting the first record here is
// what drops the waiting time. The empty check keeps a second call harmless.
void SplitReview::consume() {
    if (!m_buffer.empty())
        m_buffer.deleteFirst();
    m_waiting.reset();
    if (m_consumed)
        m_consumed();
}

// The cheap comparison against the remembered event and trimmed heat text comes first. Only then
// is the record's designation resolved against the meet and compared with the shown heat. With no
// heat shown, only the remembered match counts.
bool SplitReview::sameHeat(const chron::TLineRec& rec, const std::optional<meet::HeatRef>& shown) {
    if (rec.EventNo == m_rememberedEvent && core::trim(rec.HeatText) == m_rememberedHeat)
        return true;
    if (!shown)
        return false;
    meet::Results results(m_store);
    auto heat = results.heatFromDesignation(rec.EventNo, rec.HeatText);
    return heat && *heat == *shown;
}

void SplitReview::follow(int eventNo, const std::string& heatText) {
    // Following is off, or the record carries no usable event or heat; the screen is left as it
    // is.
    if (!m_takeEventHeat || eventNo <= 0 || core::trim(heatText).empty())
        return;
    meet::TRennTable events(*m_store.meet().dbMeeting(), m_store.base().dbStamm());
    if (!events.gotoEvent(eventNo)) {
        m_host.status(core::textFmt("M171", eventNo));
        return;
    }
    meet::Results results(m_store);
    auto heat = results.heatFromDesignation(eventNo, heatText);
    if (!heat) {
        m_host.status(core::textFmt("M171", eventNo) + ",  " + core::trim(heatText));
        return;
    }
    // The screen is switched only when it shows another heat or none; callers re-read
    // `shownHeat()` afterwards rather than trusting the switch.
    if (auto shown = m_host.shownHeat(); !shown || !(*shown == *heat))
        m_host.showHeat(*heat);
}

// A new heat begins: lanes of the heat just reviewed that brought no time are either idle (did
// not start) or the operator says whether the swimmer started.
void SplitReview::newHeat() {
    auto shown = m_host.shownHeat();
    // Runs only after a split was saved and while a heat is shown. The flag is cleared in both
    // cases, so one saved split leads to at most one question round.
    if (!m_idleCheck || !shown) {
        m_idleCheck = false;
        return;
    }
    meet::Results results(m_store);
    std::vector<meet::LaneResult> notStarted;
    for (const auto& row : results.laneRows(*shown)) {
        // Skipped: lanes without an entry, lanes that already hold a valid time, and lanes whose
        // sort code is anything but 0 or 1.
        if (row.rowid == 0 || meet::isValidResult(row.zeit) || (row.sortCode != 0 && row.sortCode != 1))
            continue;
        // An empty lane mask means the system reported none, so every candidate lane is asked
        // about instead of being judged idle.
        const bool idle = !m_idleMask.empty() && !chron::laneActive(m_idleMask, row.lane);
        if (idle || m_host.askYesNo(row.name + "\n" + core::text("M174")))
            notStarted.push_back({row.lane, row.zeit, 3, meet::judgePlace(row.zeit), row.mReuegeld});
    }
    // Cleared before saving, so a failed save is reported once and not retried on the next new
    // heat.
    m_idleCheck = false;
    if (!notStarted.empty())
        if (Status s = results.saveLanes(*shown, notStarted); !s)
            m_host.status(s.error().text());
}

SplitReview::Step SplitReview::step() {
    // A waiting time blocks the buffer: the same record is not looked at again until it is saved
    // or dropped.
    if (m_waiting)
        return Step::Waiting;
    if (m_buffer.empty())
        return Step::Empty;
    const chron::TLineRec r = m_buffer.firstRecord();
    if (r.Kind != chron::kind::NewHeat)
        m_info = "Event " + std::to_string(r.EventNo) + "\nHeat " + r.HeatText;

    if (r.Kind == chron::kind::NewHeat) {
        // A new-heat record while a start is running belongs to that heat (a false start, a
        // restart): the lanes stay as they are.
        if (m_startSeen) {
            m_host.status(core::text("M173"));
        } else {
            // The idle check reads the heat shown now, before any later record can make the screen
            // follow another heat.
            newHeat();
            m_reaction = {};
            m_host.status(core::text("M175"));
        }
        consume();
        return Step::Taken;
    }
    // A start clears the reactions and remembers its heat. Later records of that heat then pass
    // `sameHeat` without a question.
    if (r.Kind == chron::kind::Start) {
        m_host.status(core::text("M172"));
        m_startSeen = true;
        m_reaction = {};
        follow(r.EventNo, r.HeatText);
        m_rememberedEvent = r.EventNo;
        m_rememberedHeat = core::trim(r.HeatText);
        consume();
        return Step::Taken;
    }

    const auto& md = m_store.mainData();
    // The last two tests keep `r.Lane` a valid index into `m_reaction` even when the pool's lane
    // range is wider.
    if (r.Lane < md.firstLane() || r.Lane > md.lastLane() || r.Lane < 0 || r.Lane >= chron::kLaneCount) {
        consume();
        return Step::Taken;
    }
    auto shown = m_host.shownHeat();
    if (m_takeEventHeat && !sameHeat(r, shown)) {
        // Button 0 follows the record's heat and button 1 keeps the shown heat. Any other answer
        // closes without consuming, so the record is still first on the next review.
        const int choice = m_host.askChoice(core::textFmt("M176", r.EventNo, core::trim(r.HeatText)),
                                            {core::text("M187"), core::text("M188"), core::text("G94")});
        if (choice == 0) {
            follow(r.EventNo, r.HeatText);
            shown = m_host.shownHeat();
        } else if (choice != 1) {
            return Step::Close;
        }
        // Remembering the record's heat after either answer stops the same question from coming
        // back for each further record of that heat.
        m_rememberedEvent = r.EventNo;
        m_rememberedHeat = core::trim(r.HeatText);
    }
    const auto lane = static_cast<size_t>(r.Lane);
    if (r.Kind == chron::kind::TakeOver) {
        if (shown) {
            meet::TRennTable event(*m_store.meet().dbMeeting(), m_store.base().dbStamm());
            const bool found = event.gotoEvent(shown->event);
            // An event that cannot be found counts as one swimmer, for which `relayLeg` gives 0,
            // so nothing is saved. Example: 4×100 with 50 m splits, lap 2 gives leg 2.
            const int leg =
                relayLeg(r.LapCount, found ? event.legs() : 1, found ? event.legDistance() : 0, md.splitLength());
            auto row = laneRow(m_store, *shown, r.Lane);
            auto value = meet::parseTakeOver(r.Remark);
            if (leg >= 2 && leg <= meet::kMaxLegs && row && row->rowid != 0 && value) {
                meet::Splits splits(m_store);
                std::array<std::string, meet::kMaxLegs> values;
                // The stored take-overs are loaded first, so saving one leg keeps the others.
                if (auto d = splits.findForEntry(row->rowid, false))
                    values = d->takeOvers;
                values[static_cast<size_t>(leg - 1)] = *value;
                if (Status s = splits.saveTakeOvers(row->rowid, values); !s)
                    m_host.status(s.error().text());
            }
        }
        // A take-over leaves the buffer whether or not it could be saved.
        consume();
        return Step::Taken;
    }
    if (r.Kind == chron::kind::Reaction) {
        // Held until this lane's next split is saved, where it becomes the first take-over value.
        m_reaction[lane] = r.Remark;
        consume();
        return Step::Taken;
    }
    if (!isTime(r.Kind)) {
        consume();
        return Step::Taken;
    }
    // A time ends the start phase, so a later new-heat record is taken as a real new heat again.
    m_startSeen = false;
    // With 25 m laps only the even lengths end at a 50 m split.
    if (md.splitLength() == 25 && r.LapCount % 2 != 0) {
        consume();
        return Step::Taken;
    }
    // Lane has no entry: button 0 drops the time, and any other answer closes with the record
    // kept.
    auto row = shown ? laneRow(m_store, *shown, r.Lane) : std::nullopt;
    if (!row || row->rowid == 0) {
        const int choice = m_host.askChoice(core::textFmt("M178", r.Lane), {core::text("M188"), core::text("G94")});
        if (choice != 0)
            return Step::Close;
        consume();
        return Step::Taken;
    }
    m_waiting = r;
    return Step::Waiting;
}

Outcome<std::string> SplitReview::saveSplit(core::SwimTime clockTime, int lap) {
    // Nothing waiting is not an error: an empty text comes back and nothing is written.
    if (!m_waiting)
        return std::string();
    auto shown = m_host.shownHeat();
    if (!shown)
        return makeError(core::text("M166"));
    const auto& md = m_store.mainData();
    meet::Splits splits(m_store);
    const int n = splits.positions(shown->event);
    // Example: 4 positions, 25 m splits and lap 8 give split 4, the finish.
    const int s = splitIndex(lap, n, md.splitLength());
    // Returned before anything is written, with `m_waiting` untouched, so the time can be saved
    // again with another lap.
    if (s < 1 || s > meet::kMaxSplits)
        return makeError(core::text("M179"));
    const chron::TLineRec r = *m_waiting;
    auto row = laneRow(m_store, *shown, r.Lane);
    if (!row || row->rowid == 0)
        return makeError(core::textFmt("M178", r.Lane));

    meet::Results results(m_store);
    // The splits, the lane's result and the take-overs are written inside one transaction that is
    // committed only after all of them succeed.
    store::Transaction tx(*m_store.meet().dbMeeting());
    if (!tx.status())
        return tx.status().error();
    auto details = splits.findForEntry(row->rowid, false);
    std::array<core::SwimTime, meet::kMaxSplits> values{};
    if (details)
        values = details->splits;
    values[static_cast<size_t>(s - 1)] = clockTime;
    // The finish split is also saved as the lane's result, keeping its sort code and fee and
    // setting the judge place to 0.
    if (s == n) {
        meet::LaneResult lr{row->lane, clockTime, row->sortCode, 0, row->mReuegeld};
        if (Status st = results.saveLanes(*shown, {lr}); !st)
            return st.error();
    } else {
        // The finish split stands for the lane's time.
        values[static_cast<size_t>(n - 1)] = row->zeit;
    }
    if (Status st = splits.saveSplits(row->rowid, values); !st)
        return st.error();
    const std::string& reaction = m_reaction[static_cast<size_t>(r.Lane)];
    if (!reaction.empty()) {
        if (auto value = meet::parseTakeOver(reaction)) {
            std::array<std::string, meet::kMaxLegs> takeOvers;
            if (details)
                takeOvers = details->takeOvers;
            // Leg 1 has no take-over from a previous swimmer, so slot 0 carries the start
            // reaction.
            takeOvers[0] = *value;
            if (Status st = splits.saveTakeOvers(row->rowid, takeOvers); !st)
                return st.error();
        }
    }
    if (Status st = tx.commit(); !st)
        return st.error();
    // Once committed, the reaction is used up. The record's lane mask arms the idle check for the
    // next new-heat record.
    m_reaction[static_cast<size_t>(r.Lane)].clear();
    m_idleCheck = true;
    m_idleMask = r.LaneMask;
    // The distance in the message is `s * 50`; for example, split 3 reads as 150 with the meet's
    // unit.
    std::string text = core::textFmt("M180", r.Lane, s * 50, std::string(1, md.distanceUnit()));
    m_host.status(text);
    consume();
    return text;
}

Outcome<HeatWrite> SplitReview::saveHeat() {
    auto shown = m_host.shownHeat();
    if (!shown)
        return makeError(core::text("M166"));
    std::optional<chron::TLineRec> r = m_waiting;
    // With no time waiting, the first buffered record chooses the heat to write.
    if (!r && !m_buffer.empty())
        r = m_buffer.firstRecord();
    if (!r)
        return HeatWrite{};
    m_host.status(core::text("M181") + core::text("S18") + std::to_string(shown->event) + " - " + heatLabel(*shown));
    HeatWriter writer(m_store);
    auto written = writer.writeHeat(m_buffer, *r, *shown, true);
    // `consume()` is not called here: on a real write only the wait is cleared and the callback
    // runs. A failed or empty write leaves the wait as it was.
    if (written && written->written) {
        m_waiting.reset();
        if (m_consumed)
            m_consumed();
    }
    return written;
}

void SplitReview::dropCurrent() {
    // `consume()` removes the first buffered record, which is the waiting one when there is a
    // wait.
    if (m_waiting || !m_buffer.empty()) {
        consume();
        m_host.status(core::text("M182"));
    }
}

} // namespace wavelo::timing
