/*
 * Turns stored result details into the texts that event lists print: the relay team members and
 * the split lines. Details come through a meet::Splits lookup. Swimmer names and birth years are
 * read from the schwimmer table once per id and then cached for the object's lifetime, so reusing
 * one object across a list queries each swimmer only once.
 */
#include "reports/lists/DetailLines.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QString>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

DetailLines::DetailLines(store::MeetStore& store) : m_store(store), m_splits(store) {}

// names and own differ only in the last argument passed to Splits::find.
std::optional<meet::ResultDetails> DetailLines::names(std::int64_t swId, int event, int round, int katCode) {
    return m_splits.find(swId, event, round, katCode, true);
}

std::optional<meet::ResultDetails> DetailLines::own(std::int64_t swId, int event, int round, int katCode) {
    return m_splits.find(swId, event, round, katCode, false);
}

// The returned reference stays valid because std::map does not move elements when others are
// inserted.
const DetailLines::Swimmer& DetailLines::swimmer(std::int64_t id) {
    auto it = m_swimmers.find(id);
    if (it != m_swimmers.end())
        return it->second;
    Swimmer s;
    // The year is Jahrgang, or, when that is 0 or null, the first four characters of Birthdate
    // read as a number.
    const auto r = rows(*m_store.meet().dbMeeting(),
                        "SELECT Name, Vorname, COALESCE(NULLIF(Jahrgang, 0), CAST(substr(Birthdate, 1, 4) AS "
                        "INTEGER)) FROM schwimmer WHERE \"SW-ID\" = ?1",
                        {p(id)});
    if (!r.empty()) {
        const std::string first = r[0][1].toText();
        // Without a first name the family name stands alone; a missing row shows as "?" and the
        // id, such as "?42".
        s.name = first.empty() ? r[0][0].toText()
                               : core::swimmerName(r[0][0].toText(), first, store::ruleContext().nameStyle);
        s.year = intOf(r[0][2]);
    } else {
        s.name = "?" + std::to_string(id);
    }
    return m_swimmers.emplace(id, std::move(s)).first->second;
}

std::string DetailLines::relayNames(const meet::ResultDetails& d, int legs, bool takeOvers) {
    std::string out;
    // Legs are capped at kMaxLegs, and empty legs (id 0) are dropped without leaving a gap in the
    // text.
    for (int k = 1; k <= legs && k <= meet::kMaxLegs; ++k) {
        const std::int64_t id = d.legs[static_cast<size_t>(k - 1)];
        if (id == 0)
            continue;
        const Swimmer& s = swimmer(id);
        std::string item = s.name;
        if (takeOvers) {
            const std::string t = meet::takeOverText(d.takeOvers[static_cast<size_t>(k - 1)]);
            // The first leg never shows a take-over; the value is trimmed and put in brackets.
            if (k > 1 && !t.empty())
                item += " (" + QString::fromStdString(t).trimmed().toStdString() + ")";
        } else if (s.year > 0) {
            // Two-digit year: 2005 prints "05" and 1994 prints "94".
            item += " " + QString::number(s.year % 100).rightJustified(2, '0').toStdString();
        }
        out += (out.empty() ? "" : ", ") + item;
    }
    return out;
}

std::vector<std::string> DetailLines::splitCells(const meet::ResultDetails& d, int positions, int every,
                                                 bool cumulative) {
    std::vector<std::string> out;
    // With every == 100 only even positions print, plus the finish: 4 positions print 100m and
    // 200m, and 3 positions print 100m and the 150m finish.
    const int step = every == 100 ? 2 : 1;
    bool any = false;
    int previous = 0; // the position of the previous printed split
    for (int k = 1; k <= positions && k <= meet::kMaxSplits; ++k) {
        if (k % step != 0 && k != positions)
            continue;
        const core::SwimTime s = d.splits[static_cast<size_t>(k - 1)];
        std::string value;
        if (s > 0) {
            // Only splits before the finish set any, so a result whose only split is the finish
            // produces no line.
            any = any || k != positions;
            core::SwimTime shown = meet::withoutJudge(s);
            // A lap is measured from the previous printed position, not from the previous 50 m. If
            // that split is unset, this lap shows "-".
            if (!cumulative && previous > 0) {
                const core::SwimTime before = d.splits[static_cast<size_t>(previous - 1)];
                shown = before > 0 ? meet::lapTime(s, before) : 0;
            }
            if (shown > 0)
                value = QString::fromStdString(core::formatTime(shown)).trimmed().toStdString();
        }
        // Position k is 50 times k metres: k = 4 gives "200m: ".
        out.push_back(std::to_string(50 * k) + "m: " + (value.empty() ? std::string("-") : value));
        previous = k;
    }
    // A finish alone is the result's time: no split line for it.
    if (!any)
        out.clear();
    return out;
}

} // namespace wavelo::reports
