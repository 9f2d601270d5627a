#pragma once
// An event list written as HTML with one file per event ("event_00012.htm", each with a link back
// to the index) and an index file linking them in selection order.

#include "reports/TVelReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

// Sets a report up for the one event of `selection`; what it returns lives until the file is
// written (the list object the report's events call).
using EventListSetup = std::function<std::shared_ptr<void>(TVelReport& report, const std::string& selection)>;

struct HtmlPerEventResult {
    std::vector<std::string> files; // the event files written, then the index
    int pages = 0;
};

// "event_" + the event number with five digits + ".htm".
std::string eventHtmlFileName(int event);

// Writes every event of `selection` (empty: all) into `dir`, then `indexName` (empty: "index.html")
// titled `title`. An event whose list fails stops the run with its error; an index that cannot be
// written is an error naming its path and language text G78, the event files staying.
Outcome<HtmlPerEventResult> writeHtmlPerEvent(store::MeetStore& store, const std::string& selection,
                                              const std::string& dir, const std::string& indexName,
                                              const std::string& title, const EventListSetup& setup);

} // namespace wavelo::reports
