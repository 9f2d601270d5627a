/*
 * Builds a medal table by reading the ranked results of each selected event, turning each placed
 * row's club into a group key, and counting first, second and third places per key. Club-to-key
 * lookups are cached in keyOfClub for one call, so each club is looked up in the master database
 * only once. Names are looked up once per group after all events are counted, and rankMedalLines
 * then orders and ranks the lines. groupKeyOfClub and groupName read the club table in the master
 * database and the swimmer table in the meeting database.
 */
#include "meet/Medals.h"
#include "meet/Fees.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"

#include "core/values/Nations.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

std::string groupKeyOfClub(store::MeetStore& store, const std::string& club, Grouping grouping) {
    // A club with no code is its own key. A club code that is missing from the club table gives an
    // empty key, so all such clubs end up in one group.
    if (grouping == Grouping::Club || club.empty())
        return club;
    const auto r = rows(*store.base().dbStamm(),
                        "SELECT IFNULL(Region, ''), IFNULL(Nation, '') FROM klub WHERE KlubAbk = ?1", {p(club)});
    if (r.empty())
        return {};
    // Column 0 holds the region and column 1 the nation. NULL columns come back as empty text.
    return r[0][grouping == Grouping::Region ? 0 : 1].toText();
}

std::string groupName(store::MeetStore& store, const std::string& key, Grouping grouping) {
    std::string name;
    switch (grouping) {
    case Grouping::Club: {
        const auto r =
            rows(*store.base().dbStamm(), "SELECT IFNULL(Name60, '') FROM klub WHERE KlubAbk = ?1", {p(key)});
        if (!r.empty())
            name = r[0][0].toText();
        break;
    }
    case Grouping::Region: name = core::Nations::instance().regionName(key, store.mainData().nation()); break;
    case Grouping::Nation: name = core::Nations::instance().nationName(key); break;
    // A Person key is a swimmer id in decimal text. std::atoll turns text that is not a number
    // into 0.
    case Grouping::Person: {
        const auto r = rows(*store.meet().dbMeeting(),
                            "SELECT IFNULL(Name, ''), IFNULL(Vorname, '') FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(static_cast<std::int64_t>(std::atoll(key.c_str())))});
        if (!r.empty())
            name = r[0][1].toText().empty() ? r[0][0].toText() : r[0][0].toText() + ", " + r[0][1].toText();
        break;
    }
    }
    return name.empty() ? std::string("???") : name;
}

void rankMedalLines(std::vector<MedalLine>& lines, bool withMedalsOnly) {
    // Tuples compare element by element, so (2,0,0) sorts above (1,5,9): one gold outweighs any
    // number of silvers.
    auto counts = [](const MedalLine& l) { return std::make_tuple(l.medals[0], l.medals[1], l.medals[2]); };
    // stable_sort plus the name-then-key tiebreak makes the order fully determined by the counts,
    // names and keys.
    std::stable_sort(lines.begin(), lines.end(), [&](const MedalLine& a, const MedalLine& b) {
        if (counts(a) != counts(b))
            return counts(a) > counts(b);
        if (a.name != b.name)
            return a.name < b.name;
        return a.key < b.key;
    });
    if (withMedalsOnly)
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const MedalLine& l) { return counts(l) == std::make_tuple(0, 0, 0); }),
                    lines.end());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Counts (3,1,0), (2,2,2), (2,2,2), (1,0,0) give ranks 1, 2, 2, 4, and only the third line
        // is marked tied.
        lines[i].tied = i > 0 && counts(lines[i]) == counts(lines[i - 1]);
        lines[i].rank = lines[i].tied ? lines[i - 1].rank : static_cast<int>(i) + 1;
    }
}

Outcome<std::vector<MedalLine>> medalTable(store::MeetStore& store, const MedalOptions& options,
                                           const std::function<bool(const std::string&)>& progress) {
    if (options.grouping == Grouping::Person)
        return makeError("the medal table groups by club, region or nation", "grouping");
    auto events = selectedEvents(store, options.events);
    if (!events)
        return events.error();
    std::map<std::string, MedalLine> byKey;
    std::map<std::string, std::string> keyOfClub;
    for (int event : *events) {
        if (progress) {
            // The discipline text is read only when a progress callback is present. A false return
            // from the callback ends the whole table with the error code "CANCEL".
            const auto d = rows(*store.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(event)});
            const std::string discipline = d.empty() ? std::string()
                                                     : store::disciplineTextById(store.base().dbStamm(), intOf(d[0][0]),
                                                                                 store.mainData().distanceUnit());
            if (!progress(core::text("S18") + std::to_string(event) + "  " + discipline))
                return makeError("cancelled", "", "CANCEL");
        }
        auto groups = rankedEvent(store, event);
        if (!groups)
            return groups.error();
        for (const auto& g : *groups)
            for (const auto& row : g.rows) {
                // A rank above 9999 stops the loop over this group's remaining rows, and ranks of
                // 0 or below are skipped. Any other placed row creates a line for its group even
                // without a medal, so withMedalsOnly=false also lists groups that have no medals.
                if (row.sortRank > 9999)
                    break;
                if (row.sortRank <= 0)
                    continue;
                auto k = keyOfClub.find(row.club);
                if (k == keyOfClub.end())
                    k = keyOfClub.emplace(row.club, groupKeyOfClub(store, row.club, options.grouping)).first;
                MedalLine& line = byKey[k->second];
                line.key = k->second;
                // Rank 1 to 3 indexes medals[0] to medals[2]. A row with a nonzero status counts
                // no medal.
                if (row.sortRank <= 3 && row.status == 0)
                    ++line.medals[row.sortRank - 1];
            }
    }
    std::vector<MedalLine> lines;
    // std::map iterates in key order, and each key appears once. The line is moved out of the map,
    // which is not used afterwards.
    for (auto& [key, line] : byKey) {
        line.name = groupName(store, key, options.grouping);
        if (options.grouping == Grouping::Club)
            line.nation = store::clubNation(store.base().dbStamm(), key);
        lines.push_back(std::move(line));
    }
    rankMedalLines(lines, options.withMedalsOnly);
    return lines;
}

} // namespace wavelo::meet
