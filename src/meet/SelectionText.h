#pragma once
// Selection texts: the short text by which the user names the events a list, calculation or
// export works on.
//
//   "1-3,7"      events 1, 2, 3, 7 in that order
//   "@2"         all of period 2 in its running order, further stages included
//   "@1 4 5 @2"  events 4 and 5 of period 1 (with their further stages), then all of period 2
//   "VM-HD 1-3"  club-team slots: 1, 101, 2, 102, 3, 103 ("VM-DH"/"CC-DM": women's event first)
//
// Building the list is a pure function of the text and a view of the event structure, so the
// event cursor, the command line and tests share it.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::meet {

// One item of a selection.
struct TEventListKey {
    int period = -1;   // -1 when the item was given by number
    int event = -1;    // event number; -1 for a token that is not a number
    int position = -1; // Sort within the period
    int stage = -1;    // -1 for the event itself, else the further stage's code
    // Facts of the event when it exists; -1 each otherwise (and for a missing discipline).
    int gender = -1, disciplineId = -1, factor = -1, distance = -1, stroke = -1;
    bool operator==(const TEventListKey&) const = default;
};

// What a selection needs to know about the meet's events, further stages and periods.
struct EventStructureView {
    struct Event {
        int number = 0, rnId = 0, period = 0, sort = 0, gender = 0, disciplineId = 0;
        int factor = -1, distance = -1, stroke = -1; // of the discipline; -1 when missing
    };
    struct Stage {
        int rnId = 0, stage = 0, period = 0, sort = 0;
    };
    std::vector<Event> events;
    std::vector<Stage> stages;
    std::set<int> periods;

    const Event* eventByNumber(int number) const;
    const Event* eventByRnId(int rnId) const;
    int highestEventNumber() const; // 0 without events
};

// Rewrites a text with "VM-" or "CC-" to plain event numbers joined by ';'; other texts unchanged.
std::string rewriteTeamSelection(std::string_view text);

// 0 freestyle, 1 backstroke, 2 breaststroke, 3 butterfly, 4 medley, 5 kick, 6 free discipline.
int strokeOrder(int stroke);
// "%d%d%d%.4d" of gender, factor index, stroke order and distance index. Items whose discipline
// is missing sort after all others.
std::string selectionSortKey(const TEventListKey& key);

// The selection list in order. `sorted` orders by selectionSortKey (stable).
std::vector<TEventListKey> buildSelection(std::string_view text, bool sorted, bool allWhenEmpty,
                                          const EventStructureView& view);

// The items a walk visits: items whose event exists, and with `sorted` each event once.
std::vector<TEventListKey> visitedItems(const std::vector<TEventListKey>& items, bool sorted,
                                        const EventStructureView& view);

} // namespace wavelo::meet
