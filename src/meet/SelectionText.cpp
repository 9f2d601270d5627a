/*
 * Builds ordered lists of event items from a selection text and an EventStructureView.
 * buildSelection rewrites club-team texts to plain numbers, splits the text into tokens and
 * gathers the number tokens under the latest '@' period token. Each group goes to resolve, which
 * either lists the numbers as typed or filters the period's running order by them. Every item then
 * gets its event's facts, and the list may be stably sorted by selectionSortKey. visitedItems
 * thins such a list to what a walk over the events visits.
 */
#include "meet/SelectionText.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"

#include <algorithm>
#include <cstdio>

namespace wavelo::meet {

using core::expandNumberList;
using core::toUpperUtf8;

// Linear scan: with duplicate numbers the first event in `events` wins.
const EventStructureView::Event* EventStructureView::eventByNumber(int number) const {
    for (const auto& e : events)
        if (e.number == number)
            return &e;
    return nullptr;
}

const EventStructureView::Event* EventStructureView::eventByRnId(int rnId) const {
    for (const auto& e : events)
        if (e.rnId == rnId)
            return &e;
    return nullptr;
}

// Starts at 0, so a view without events, or with no positive number, gives 0.
int EventStructureView::highestEventNumber() const {
    int n = 0;
    for (const auto& e : events)
        n = std::max(n, e.number);
    return n;
}

namespace {

bool isSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; }

// A run of separators counts as one, and leading or trailing separators add no empty token, so
// every token returned has at least one character.
std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (isSeparator(c)) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Items whose event is missing keep their -1 facts, which makes selectionSortKey put them last.
void fillFacts(TEventListKey& k, const EventStructureView& view) {
    if (const auto* e = view.eventByNumber(k.event)) {
        k.gender = e->gender;
        k.disciplineId = e->disciplineId;
        k.factor = e->factor;
        k.distance = e->distance;
        k.stroke = e->stroke;
    }
}

// The children of a period in running order: by position, then event number; an event before
// its further stages, the stages in the order they are swum.
std::vector<TEventListKey> periodItems(int period, const EventStructureView& view) {
    struct Row {
        TEventListKey key;
        int stageOrder;
    };
    std::vector<Row> rows;
    for (const auto& e : view.events)
        if (e.period == period)
            rows.push_back({TEventListKey{period, e.number, e.sort, -1}, 0});
    for (const auto& s : view.stages) {
        if (s.period != period)
            continue;
        const auto* e = view.eventByRnId(s.rnId);
        if (!e)
            continue; // a stage without its event has no number to select it by
        // Prelims come before semis and any other stage code after both; this only decides between
        // rows with the same position and event number.
        const int order = s.stage == core::stage::Prelim ? 1 : s.stage == core::stage::Semi ? 2 : 3;
        rows.push_back({TEventListKey{period, e->number, s.sort, s.stage}, order});
    }
    // Stable, so rows that tie on all three keys keep the view's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.key.position != b.key.position)
            return a.key.position < b.key.position;
        if (a.key.event != b.key.event)
            return a.key.event < b.key.event;
        return a.stageOrder < b.stageOrder;
    });
    std::vector<TEventListKey> out;
    for (auto& r : rows)
        out.push_back(r.key);
    return out;
}

void resolve(const std::vector<std::string>& gathered, int period, const EventStructureView& view,
             std::vector<TEventListKey>& out) {
    // The gathered tokens are joined with commas so that expandNumberList reads them as one list.
    std::string joined;
    for (const auto& g : gathered)
        joined += g + ",";
    const std::vector<int> numbers = expandNumberList(joined);
    // Period 0 means no '@' token came first: items are the numbers in typed order, not checked
    // against the view, with period, position and stage -1.
    if (period == 0) {
        for (int n : numbers)
            out.push_back(TEventListKey{-1, n, -1, -1});
        return;
    }
    // A period the view does not list gives no items, whatever numbers follow it.
    if (!view.periods.count(period))
        return;
    // Order comes from the period's running order, not the typed order: "@1 5 4" gives 4 first
    // when 4 runs first. Every stage of a matched event is taken, and with no numbers after the
    // '@' token the whole period is.
    for (const auto& k : periodItems(period, view))
        if (gathered.empty() || std::find(numbers.begin(), numbers.end(), k.event) != numbers.end())
            out.push_back(k);
}

} // namespace

std::string rewriteTeamSelection(std::string_view text) {
    const std::string upper = toUpperUtf8(text);
    // Matched on the upper-cased text, so "vm-hd" counts too.
    if (upper.find("VM-") == std::string::npos && upper.find("CC-") == std::string::npos)
        return std::string(text);
    const auto toks = tokens(upper);
    const std::string first = toks.empty() ? std::string() : toks.front();
    // Only the first token picks a pairing; any other first token is expanded with the rest as
    // plain numbers, in typed order.
    const bool menFirst = first == "VM-HD" || first == "CC-MD";
    const bool womenFirst = first == "VM-DH" || first == "CC-DM";
    std::string rest;
    for (size_t i = (menFirst || womenFirst) ? 1 : 0; i < toks.size(); ++i)
        rest += toks[i] + ",";
    std::vector<int> out;
    for (int n : expandNumberList(rest)) {
        if (!menFirst && !womenFirst) {
            out.push_back(n);
            continue;
        }
        // Numbers are cut to a slot of 1 to 99: 105 becomes 5 and gives 5;105; multiples of 100
        // and non-positive numbers are dropped.
        n %= 100;
        if (n <= 0)
            continue;
        if (menFirst) {
            out.push_back(n);
            out.push_back(n + 100);
        } else {
            out.push_back(n + 100);
            out.push_back(n);
        }
    }
    std::string s;
    for (int n : out)
        s += (s.empty() ? "" : ";") + std::to_string(n);
    return s;
}

int strokeOrder(int stroke) {
    switch (stroke) {
    case core::Freestyle: return 0;
    case core::Backstroke: return 1;
    case core::Breaststroke: return 2;
    case core::Butterfly: return 3;
    case core::Medley: return 4;
    case core::Kick: return 5;
    case core::FreeDiscipline: return 6;
    default: return 9;
    }
}

// Example: gender 1, factor 0, freestyle, distance 3 gives "1000003". "~" sorts after every key
// that starts with a digit.
std::string selectionSortKey(const TEventListKey& k) {
    if (k.gender < 0 || k.factor < 0 || k.distance < 0 || k.stroke < 0)
        return "~";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d%d%d%.4d", k.gender, k.factor, strokeOrder(k.stroke), k.distance);
    return buf;
}

std::vector<TEventListKey> buildSelection(std::string_view textIn, bool sorted, bool allWhenEmpty,
                                          const EventStructureView& view) {
    std::string text = rewriteTeamSelection(textIn);
    // An empty text with allWhenEmpty becomes "1-N", N being the highest event number.
    if (core::trim(text).empty() && allWhenEmpty)
        text = "1-" + std::to_string(view.highestEventNumber());
    std::vector<TEventListKey> out;
    std::vector<std::string> gathered;
    int period = 0;
    bool hadPeriod = false;
    for (const auto& tok : tokens(text)) {
        // tok[0] exists since tokens never returns an empty one. A '@' token flushes the numbers
        // gathered under the previous period and opens the next: "@1 4 5 @2" resolves {4, 5} in
        // period 1, then an empty group, the whole period, in period 2.
        if (tok[0] == '@') {
            if (hadPeriod || !gathered.empty())
                resolve(gathered, period, view, out);
            gathered.clear();
            const auto n = expandNumberList(tok.substr(1));
            period = n.empty() ? -1 : n.front();
            hadPeriod = true;
            continue;
        }
        gathered.push_back(tok);
    }
    // Flushes the last group; a blank text with no '@' token gives an empty list.
    if (hadPeriod || !gathered.empty())
        resolve(gathered, period, view, out);
    for (auto& k : out)
        fillFacts(k, view);
    if (sorted)
        std::stable_sort(out.begin(), out.end(), [](const TEventListKey& a, const TEventListKey& b) {
            return selectionSortKey(a) < selectionSortKey(b);
        });
    return out;
}

std::vector<TEventListKey> visitedItems(const std::vector<TEventListKey>& items, bool sorted,
                                        const EventStructureView& view) {
    std::vector<TEventListKey> out;
    std::set<int> seen;
    for (const auto& k : items) {
        if (!view.eventByNumber(k.event))
            continue;
        // Keeps only the first item of each event number, so further stages of an event already
        // seen are dropped.
        if (sorted && !seen.insert(k.event).second)
            continue;
        out.push_back(k);
    }
    return out;
}

} // namespace wavelo::meet
