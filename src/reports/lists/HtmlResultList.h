#pragma once
// The compact HTML result list for publishing: one small page per event whose ranking lists are
// preformatted text (no table per result, so the pages stay small on a phone connection), and an
// index page linking them when there is more than one event. Head and foot come from templates in
// the definitions directory so a meet can give the pages its own look.

#include "core/Outcome.h"
#include "reports/lists/ListFrame.h"

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {
class Prompter;
}

namespace wavelo::reports {

struct HtmlResultOptions {
    std::string events;         // selection text; empty: every event
    EventListOptions list;      // age-group range, rank limit, points column, club designation
    bool splits = false;        // ChkDoSplits
    bool relaySwimmers = false; // ChkDoStafNamen
    bool publishOrder = false;  // ChkDoPublishOrder: index by gender and stroke, titles with the gender first
    bool rankFirst = true;      // run the heats ranking over the selection before reading
    core::Prompter* ask = nullptr;
};

struct HtmlResultSummary {
    std::string directory;
    std::string indexFile;          // empty with a single event
    std::vector<std::string> files; // the event pages, in selection order
};

// "event_00007.htm"
std::string htmlEventFileName(int event);
// Markup characters of a data text as entities; everything else (UTF-8 letters) stays as it is,
// the pages declare their charset.
std::string htmlEscape(std::string_view text);

// Writes the pages into `directory` (created when missing). Each page is written whole or not at
// all; a page already there is replaced.
Outcome<HtmlResultSummary> writeHtmlResults(store::MeetStore& store, const HtmlResultOptions& options,
                                            const std::string& directory);

} // namespace wavelo::reports
