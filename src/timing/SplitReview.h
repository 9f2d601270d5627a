#pragma once
// The operator's split-by-split review of the timing buffer on the result screen (split mode):
// each buffered record is looked at in turn; a start or a new heat is taken by itself, a time
// waits until the operator saves it into the shown heat (as the split its lap stands for) or drops
// it. Questions go to the host: a record of another heat than the one shown (follow it, take it
// for the shown heat, or stop), a time in a lane without an entry, and, when the next heat begins,
// whether an active lane that brought no time did not start.
//
// The review knows no widgets; the result page is its host, the tests answer for it.

#include "chron/ChronDataBuf.h"
#include "chron/LineRec.h"
#include "core/Outcome.h"
#include "meet/Results.h"
#include "timing/HeatWriter.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

// What the review asks of the result screen and of the operator.
class ReviewHost {
public:
    virtual ~ReviewHost() = default;
    // The heat the result screen shows; nothing when it shows none.
    virtual std::optional<meet::HeatRef> shownHeat() = 0;
    // Switches the screen to `heat`; false when the screen refused (pending edits it cannot store).
    virtual bool showHeat(const meet::HeatRef& heat) = 0;
    // The status bar.
    virtual void status(const std::string& text) = 0;
    virtual bool askYesNo(const std::string& question) = 0;
    // The index of the chosen button.
    virtual int askChoice(const std::string& question, const std::vector<std::string>& buttons) = 0;
};

class SplitReview {
public:
    // What one look at the buffer came to.
    enum class Step {
        Empty,   // nothing buffered
        Taken,   // a record was dealt with; look again
        Waiting, // a time waits for the operator (`waiting()`)
        Close,   // the operator chose to stop: close the panel
    };

    // `consumed` is called after the first record left the buffer (the driver refreshes its status).
    SplitReview(store::MeetStore& store, chron::TChronDataBuf& buffer, ReviewHost& host, bool takeEventHeat,
                std::function<void()> consumed = {});

    // Starts a review: the screen's heat is the one the records are remembered against.
    void open();
    Step step();

    // The time waiting for the operator, with its lane's entry row (0: none).
    const std::optional<chron::TLineRec>& waiting() const { return m_waiting; }
    // Saves the waiting time (the clock time as the operator left it) as the split its `lap`
    // stands for, in the shown heat; the finish split is also the lane's time. Refused with M179
    // when the lap has no split; nothing is saved then and the time keeps waiting.
    Outcome<std::string> saveSplit(core::SwimTime clockTime, int lap);
    // Writes every buffered record of the waiting (or first) record's heat into the shown heat,
    // whatever the entries hold already.
    Outcome<HeatWrite> saveHeat();
    // Drops the waiting (or first) record.
    void dropCurrent();

    bool startSeen() const { return m_startSeen; }
    bool idleCheckPending() const { return m_idleCheck; }
    const std::string& reactionText(int lane) const;
    // "Event %d\nHeat %s" of the last record looked at.
    const std::string& info() const { return m_info; }

private:
    void consume();
    bool sameHeat(const chron::TLineRec& rec, const std::optional<meet::HeatRef>& shown);
    void follow(int eventNo, const std::string& heatText);
    void newHeat();
    std::string heatLabel(const meet::HeatRef& heat) const;

    store::MeetStore& m_store;
    chron::TChronDataBuf& m_buffer;
    ReviewHost& m_host;
    bool m_takeEventHeat;
    std::function<void()> m_consumed;

    int m_rememberedEvent = 0;
    std::string m_rememberedHeat;
    bool m_startSeen = false;
    bool m_idleCheck = false;
    std::string m_idleMask;
    std::array<std::string, chron::kLaneCount> m_reaction;
    std::optional<chron::TLineRec> m_waiting;
    std::string m_info;
};

} // namespace wavelo::timing
