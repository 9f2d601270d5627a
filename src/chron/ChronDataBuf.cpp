/*
 * Keeps the timing buffer as a deque of variants holding either heats or single line records, and
 * a small first-in, first-out queue of line records. The front item decides which kind the whole
 * buffer accepts. Heat accessors hand out mutable references into the deque and record accessors
 * const ones. Select stores a selection of event number and heat text, which drives NextSelected
 * and DeleteSelected. m_cursor remembers where NextSelected stopped, so repeated calls walk the
 * matching records in order.
 */
#include "chron/ChronDataBuf.h"

#include <stdexcept>

namespace wavelo::chron {

namespace {
// Every type mismatch and every out-of-range index in this file ends here rather than returning a
// default.
[[noreturn]] void wrongType() { throw std::logic_error("Wrong datatype!"); }
} // namespace

bool THeatRec::hasTime() const {
    // A lane with Time 0 or below counts as empty, so a heat holding only remarks reports no time.
    for (const auto& r : Lanes)
        if (r.Time > 0)
            return true;
    return false;
}

void TChronDataBuf::clear() {
    m_items.clear();
    m_cursor = 0;
}

void TChronDataBuf::deleteFirst() {
    if (m_items.empty())
        return;
    m_items.pop_front();
    // Keeps the cursor on the same item after the front one is gone; a cursor at 0 stays at 0.
    if (m_cursor > 0)
        --m_cursor;
}

THeatRec& TChronDataBuf::appendHeat() {
    // Only the front item is checked: an empty buffer takes either kind, and the first append
    // fixes the kind until clear.
    if (!m_items.empty() && !std::holds_alternative<THeatRec>(m_items.front()))
        wrongType();
    m_items.emplace_back(THeatRec{});
    return std::get<THeatRec>(m_items.back());
}

THeatRec& TChronDataBuf::firstHeat() {
    if (m_items.empty() || !std::holds_alternative<THeatRec>(m_items.front()))
        wrongType();
    return std::get<THeatRec>(m_items.front());
}

THeatRec& TChronDataBuf::lastHeat() {
    if (m_items.empty() || !std::holds_alternative<THeatRec>(m_items.back()))
        wrongType();
    return std::get<THeatRec>(m_items.back());
}

void TChronDataBuf::appendRecord(const TLineRec& rec) {
    if (!m_items.empty() && !std::holds_alternative<TLineRec>(m_items.front()))
        wrongType();
    m_items.emplace_back(rec);
}

const TLineRec& TChronDataBuf::firstRecord() const { return recordAt(0); }

const TLineRec& TChronDataBuf::recordAt(int i) const {
    // An index outside 0..count()-1 throws the same logic_error as a heat found where a record is
    // asked for.
    if (i < 0 || i >= count() || !std::holds_alternative<TLineRec>(m_items[i]))
        wrongType();
    return std::get<TLineRec>(m_items[i]);
}

const TLineRec* TChronDataBuf::recordOf(const Item& item) const { return std::get_if<TLineRec>(&item); }

bool TChronDataBuf::Contains(int eventNo, const std::string& heatText) const {
    for (const auto& item : m_items)
        if (auto* r = recordOf(item); r && r->EventNo == eventNo && r->HeatText == heatText)
            return true;
    return false;
}

void TChronDataBuf::Select(int eventNo, const std::string& heatText) {
    m_selEvent = eventNo;
    m_selHeat = heatText;
    m_cursor = 0;
}

std::optional<TLineRec> TChronDataBuf::NextSelected(bool remove) {
    // Resumes at the cursor, so the first call after Select starts at the front.
    for (size_t i = m_cursor; i < m_items.size(); ++i) {
        auto* r = recordOf(m_items[i]);
        if (!r || r->EventNo != m_selEvent || r->HeatText != m_selHeat)
            continue;
        TLineRec copy = *r;
        if (remove) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            // With remove the next item has slid into slot i, so the cursor stays at i; without
            // remove it moves past the match.
            m_cursor = i;
        } else {
            m_cursor = i + 1;
        }
        return copy;
    }
    // With no further match the cursor parks at the end, and later calls return nothing until
    // Select or clear resets it.
    m_cursor = m_items.size();
    return std::nullopt;
}

void TChronDataBuf::DeleteSelected() {
    for (size_t i = 0; i < m_items.size();) {
        auto* r = recordOf(m_items[i]);
        if (r && r->EventNo == m_selEvent && r->HeatText == m_selHeat) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            // A removal before the cursor shifts the cursor's item down by one; removals at or
            // after it leave the cursor alone.
            if (m_cursor > i)
                --m_cursor;
        } else {
            ++i;
        }
    }
}

int TChronDataBuf::PendingTimes() const {
    int n = 0;
    for (const auto& item : m_items) {
        auto* r = recordOf(item);
        if (!r)
            continue;
        // Counts every record whose kind is not one of these six marker kinds.
        switch (r->Kind) {
        case kind::NewHeat:
        case kind::TakeOver:
        case kind::Reaction:
        case kind::Start:
        case kind::KeepAlive:
        case kind::Summary: break;
        default: ++n;
        }
    }
    return n;
}

// An empty queue gives nullopt; otherwise the oldest record is moved out and dropped from the
// queue.
std::optional<TLineRec> TLineRecQueue::take() {
    if (m_items.empty())
        return std::nullopt;
    TLineRec r = std::move(m_items.front());
    m_items.pop_front();
    return r;
}

} // namespace wavelo::chron
