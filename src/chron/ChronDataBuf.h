#pragma once
// The timing buffer: heats in heat mode, single records in split and test mode.

#include "chron/LineRec.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wavelo::chron {

// One heat in heat mode: the last arrival per lane and the lane's reaction-time text.
struct THeatRec {
    std::array<TLineRec, kLaneCount> Lanes{};
    std::array<std::string, kLaneCount> Remarks{};

    THeatRec() {
        for (int i = 0; i < kLaneCount; ++i)
            Lanes[i].Lane = i;
    }
    // True when some lane holds a time.
    bool hasTime() const;
};

// Ordered, owning list. Which kind of item it holds follows the driver's mode; asking for the
// other kind is a programming error ("Wrong datatype!", thrown as std::logic_error).
class TChronDataBuf {
public:
    void clear();
    void deleteFirst();
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }

    // heat mode
    THeatRec& appendHeat();
    THeatRec& firstHeat();
    THeatRec& lastHeat();
    // split and test modes
    void appendRecord(const TLineRec& rec);
    const TLineRec& firstRecord() const;
    const TLineRec& recordAt(int i) const;

    bool Contains(int eventNo, const std::string& heatText) const;
    void Select(int eventNo, const std::string& heatText);
    std::optional<TLineRec> NextSelected(bool remove);
    void DeleteSelected();
    int PendingTimes() const;

private:
    using Item = std::variant<THeatRec, TLineRec>;
    const TLineRec* recordOf(const Item& item) const;

    std::deque<Item> m_items;
    int m_selEvent = 0;
    std::string m_selHeat;
    size_t m_cursor = 0;
};

// First in, first out.
class TLineRecQueue {
public:
    void add(TLineRec rec) { m_items.push_back(std::move(rec)); }
    std::optional<TLineRec> take();
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }

private:
    std::deque<TLineRec> m_items;
};

} // namespace wavelo::chron
