/*
 * Parses, prints and searches column layouts. parse keeps a running start so each column begins
 * where the previous one ends, and text() writes only letters and widths because the starts follow
 * from the order.
 */
#include "reports/TColDivList.h"

#include <charconv>

namespace wavelo::reports {

TColDivList::TColDivList() { m_cols.push_back({Align::Left, 0, 1000}); }

Outcome<TColDivList> TColDivList::parse(std::string_view text) {
    TColDivList out;
    out.m_cols.clear();
    int pos = 0;
    size_t from = 0;
    // Looping while from equals the size still reads the item after the last ';'; empty items, as
    // in "L40;;R20" or after a trailing ';', are skipped.
    while (from <= text.size()) {
        size_t semi = text.find(';', from);
        if (semi == std::string_view::npos)
            semi = text.size();
        std::string_view item = text.substr(from, semi - from);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        from = semi + 1;
        if (item.empty())
            continue;
        // Clearing bit 0x20 turns 'r' into 'R'; the letter's code is the Align value cast below.
        const char letter = static_cast<char>(item[0] & ~0x20); // upper case
        if (letter != 'L' && letter != 'R' && letter != 'C' && letter != 'D')
            return makeError("column layout: item '" + std::string(item) + "' does not start with L, R, C or D",
                             std::string(text));
        int width = 0;
        const auto digits = item.substr(1);
        // The width must use up every character after the letter: "L", "L4x" and "L0" all fail.
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
        if (ec != std::errc() || p != digits.data() + digits.size() || width <= 0)
            return makeError("column layout: item '" + std::string(item) + "' needs a width above 0",
                             std::string(text));
        // Example "L600;R600;C100": L starts at 0, R at 600 is cut to 400, then C is read and
        // checked before the loop stops, giving "L600;R400"; "L300" alone gets a filler and prints
        // "L300;L700".
        if (pos >= 1000)
            break; // everything after the column that reached 1000 is ignored
        if (pos + width > 1000)
            width = 1000 - pos;
        out.m_cols.push_back({static_cast<Align>(letter), pos, width});
        pos += width;
    }
    if (pos < 1000)
        out.m_cols.push_back({Align::Left, pos, 1000 - pos});
    return out;
}

TColDivList TColDivList::of(std::string_view text) {
    auto r = parse(text);
    return r ? *r : TColDivList();
}

std::string TColDivList::text() const {
    std::string s;
    for (const auto& c : m_cols) {
        if (!s.empty())
            s += ';';
        s += static_cast<char>(c.align);
        s += std::to_string(c.width);
    }
    return s;
}

// Starts rise with the index, so the first hit is the nearest: for "L300;R700", x 1 gives 1 and x
// 800 gives -1.
int TColDivList::columnAtOrAfter(int x) const {
    for (int i = 0; i < count(); ++i)
        if (m_cols[static_cast<size_t>(i)].start >= x)
            return i;
    return -1;
}

} // namespace wavelo::reports
