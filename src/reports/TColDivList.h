#pragma once
// A column layout: items "L40;R20;C300;D100" — an alignment letter and a width in thousandths of
// the text column. Columns follow each other from 0; a layout that is too wide is cut at 1000 and
// one that is too narrow gets a left-aligned column for the rest.

#include "core/Outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::reports {

enum class Align : char { Left = 'L', Right = 'R', Center = 'C', Decimal = 'D' };

struct ColDiv {
    Align align = Align::Left;
    int start = 0; // thousandths of the text column
    int width = 0;
    int end() const { return start + width; }
};

class TColDivList {
public:
    TColDivList(); // one left-aligned column of width 1000
    // Reads a layout; an unknown letter or a width that is not a positive number is an error naming
    // the item, so a typo in a list's layout never prints columns on top of each other.
    static Outcome<TColDivList> parse(std::string_view text);
    // For layouts written in code: a malformed text is a programming error and falls back to one column.
    static TColDivList of(std::string_view text);

    std::string text() const;
    int count() const { return static_cast<int>(m_cols.size()); }
    const ColDiv& at(int i) const { return m_cols.at(static_cast<size_t>(i)); }
    const std::vector<ColDiv>& columns() const { return m_cols; }
    // The first column that starts at or after x (thousandths); -1 when none.
    int columnAtOrAfter(int x) const;
    bool operator==(const TColDivList& o) const { return text() == o.text(); }

private:
    std::vector<ColDiv> m_cols;
};

} // namespace wavelo::reports
