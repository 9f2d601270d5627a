/*
 * Writes a selection's event list as HTML, one file per event plus an index. EventTitles reads the
 * selection's events only to learn their numbers and titles. For each event, the caller's setup
 * fills a fresh report for that event alone, writeReport renders it, and addBackLink rewrites the
 * written file so it leads back to the index. The index lists the events in the order read and is
 * written last, so it appears only once every event file has been written.
 */
#include "reports/lists/HtmlPerEvent.h"

#include "core/settings/SafeFile.h"
#include "core/values/Texts.h"
#include "reports/ReportOutput.h"
#include "reports/lists/ListFrame.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace wavelo::reports {

namespace {

// The events of the selection with their title texts, as the lists print them.
class EventTitles : public EventListFrame {
public:
    explicit EventTitles(store::MeetStore& s) : EventListFrame(s, EventListOptions{}) {}
    std::string title(const EventInfo& e) const { return eventTitleText(e); }

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}
};

std::string escape(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped().toStdString(); }

// A part file leads back to its index right under the top anchor.
Status addBackLink(const std::string& path, const std::string& indexName) {
    // Without an "<a name=_top>" anchor the link goes at the very start of the file; either way,
    // the whole file is rewritten through writeFileAtomically.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read " + path, path);
    QByteArray text = f.readAll();
    f.close();
    const QByteArray anchor = "<a name=_top>";
    const QByteArray link = "<a href=\"" + QByteArray::fromStdString(indexName) + "\">&lt;&lt; BACK &gt;&gt;</a><br>";
    const int at = text.indexOf(anchor);
    if (at < 0)
        text.prepend(link);
    else
        text.insert(at + anchor.size(), link);
    return core::writeFileAtomically(path, text.toStdString());
}

} // namespace

// Zero-padded to five digits, so event 12 gives "event_00012.htm".
std::string eventHtmlFileName(int event) {
    return QString("event_%1.htm").arg(event, 5, 10, QLatin1Char('0')).toStdString();
}

Outcome<HtmlPerEventResult> writeHtmlPerEvent(store::MeetStore& store, const std::string& selection,
                                              const std::string& dir, const std::string& indexName,
                                              const std::string& title, const EventListSetup& setup) {
    EventTitles titles(store);
    if (auto st = titles.readEvents(selection); !st)
        return st.error();
    const std::string index = indexName.empty() ? std::string("index.html") : indexName;
    const QDir folder(QString::fromStdString(dir));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return makeError("cannot create the folder " + dir, dir);
    HtmlPerEventResult result;
    std::string links;
    for (const auto& e : titles.events()) {
        const std::string name = eventHtmlFileName(e.number);
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        TVelReport report;
        // `keep` holds what setup returns until this iteration ends, so the objects the report
        // calls back stay alive through writeReport.
        auto keep = setup(report, std::to_string(e.number));
        if (auto st = writeReport(report, OutputFormat::Html, path, store.definitionsDir()); !st)
            return st.error();
        if (auto st = addBackLink(path, index); !st)
            return st.error();
        result.files.push_back(path);
        result.pages += report.pagesProduced();
        // Links use the bare file name, relative to the index in the same folder; titles are
        // escaped.
        links += "<li><a href=\"" + name + "\">" + escape(titles.title(e)) + "</a></li>\n";
    }
    const std::string meet = store.mainData().name();
    // A meet named "Spring Meet" with the title "Results" gives "Spring Meet - Results"; a meet
    // without a name leaves the title alone.
    const std::string head = meet.empty() ? title : meet + " - " + title;
    const std::string html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + escape(head) +
                             "</title></head><body>\n<h1>" + escape(head) + "</h1>\n<ul>\n" + links +
                             "</ul>\n</body></html>\n";
    const std::string indexPath = folder.filePath(QString::fromStdString(index)).toStdString();
    // When the index fails, the event files already written stay on disk and their paths are not
    // returned.
    if (auto st = core::writeFileInFolder(dir, index, html); !st)
        return makeError(st.error().message + "\n" + core::text("G78"), indexPath);
    result.files.push_back(indexPath);
    return result;
}

} // namespace wavelo::reports
