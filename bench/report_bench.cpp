// A result book of the synthetic meet (results ranked, ~400 pages) written as PDF through the
// report engine, against raw QPainter drawing of the same text runs and rules on a QPdfWriter
// (target: the engine at most 2x the raw drawing). Peak RSS is reported with each run.

#include "meet/SyntheticMeet.h"

#include "meet/Ranking.h"
#include "reports/PaintTarget.h"
#include "reports/TVelDocument.h"
#include "reports/TVelReport.h"
#include "reports/lists/ResultList.h"
#include "store/lifecycle/MeetStore.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace wavelo;

namespace {

// Built once by meetOnce: the synthetic meet with results, ranked here before any timing, so
// setupBook can switch the list's own ranking off; any failure in start-up, opening, filling or
// ranking aborts the program.
struct Meet {
    QTemporaryDir dir;
    std::unique_ptr<store::MeetStore> store;
    Meet() {
        store = std::make_unique<store::MeetStore>(dir.path().toStdString());
        meet::SyntheticOptions o;
        o.results = true;
        if (!store->startUp() || !store->openMeet(-1) || !meet::fillSyntheticMeet(*store, o).ok())
            std::abort();
        meet::Ranking ranking(*store);
        if (!ranking.heatsRanking("").ok())
            std::abort();
    }
};

// A function-local static, so both benchmarks share one meet, built on the first call before that
// benchmark's timing loop.
Meet& meetOnce() {
    static Meet m;
    return m;
}

// ru_maxrss is the process's high-water mark in kilobytes on Linux, so dividing by 1024 gives MB;
// because it never falls, the second benchmark's figure also covers the first's peak.
double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Keeps what the engine draws, to replay it raw.
class RecordingTarget : public reports::PaintTarget {
public:
    using PaintTarget::PaintTarget;
    // One recorded page in draw order; each line holds x1, y1, x2, y2 and the thickness, as the
    // replay reads them by index 0 to 4.
    struct Page {
        std::vector<reports::TextRun> runs;
        std::vector<std::array<double, 5>> lines;
    };
    std::vector<Page> pages;
    // Copied in begin so the replay can give its own writer the same page layout.
    reports::TVelDocument doc;
    Status begin(const reports::TVelDocument& d, const reports::PageGeometry& g, const std::string& t) override {
        doc = d;
        return PaintTarget::begin(d, g, t);
    }
    // Opens the page that text and line append to through pages.back(), so every run or rule needs
    // a beginPage before it.
    Status beginPage(int, int) override {
        pages.emplace_back();
        return {};
    }
    void text(const reports::TextRun& r) override { pages.back().runs.push_back(r); }
    void line(double x1, double y1, double x2, double y2, double t) override {
        pages.back().lines.push_back({x1, y1, x2, y2, t});
    }
    // Neither call draws anything; the recording only keeps runs and rules in memory.
    Status endPage() override { return {}; }
    Status finish() override { return {}; }
};

// rankFirst stays false because Meet's constructor already ranked the meet, so only the book
// itself is timed.
void setupBook(reports::TVelReport& report, reports::ResultList& list) {
    list.rankFirst = false; // ranked once in the set-up
    list.setup(report, "");
}

// Each pass builds a fresh report, list and PDF target and rewrites the same book.pdf; pages keeps
// the count of the last pass.
void BM_ResultBookPdf(benchmark::State& state) {
    Meet& m = meetOnce();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        reports::TVelReport report;
        reports::ResultList list(*m.store, {});
        setupBook(report, list);
        reports::PdfTarget pdf(out.filePath("book.pdf").toStdString());
        if (!report.run(pdf))
            state.SkipWithError("the result book failed");
        pages = report.pagesProduced();
    }
    state.counters["pages"] = pages;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_ResultBookPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawQPainterSameRuns(benchmark::State& state) {
    Meet& m = meetOnce();
    // Record once with a PDF writer's metrics, outside the timing.
    QTemporaryDir out;
    // Recorded at 1200 dpi like the replay's writer, so the engine lays out with the same metrics
    // the raw drawing uses.
    QPdfWriter probe(out.filePath("probe.pdf"));
    probe.setResolution(1200);
    RecordingTarget rec(&probe);
    {
        reports::TVelReport report;
        reports::ResultList list(*m.store, {});
        setupBook(report, list);
        if (!report.run(rec))
            std::abort();
    }
    size_t runs = 0;
    for (auto _ : state) {
        QFile file(out.filePath("raw.pdf"));
        file.open(QIODevice::WriteOnly);
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        reports::applyPageLayout(writer, rec.doc);
        // Device dots per recorded unit: 254 is ten times 25.4 mm per inch, so at 1200 dpi s is
        // about 4.72 and x = 100 lands near dot 472.
        const double s = writer.logicalDpiX() / 254.0;
        QPainter p(&writer);
        // Rebuilt each pass, so every distinct name, size, bold and italic combination makes one
        // QFont per pass; a bold "Sans" at size 90 has the key "Sans90b".
        std::map<std::string, QFont> fonts;
        runs = 0;
        for (size_t i = 0; i < rec.pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const auto& r : rec.pages[i].runs) {
                const std::string key =
                    r.font.name + std::to_string(r.font.size) + (r.font.bold ? "b" : "") + (r.font.italic ? "i" : "");
                auto it = fonts.find(key);
                if (it == fonts.end()) {
                    QFont f(QString::fromStdString(reports::platformFontName(r.font.name)));
                    // Sizes are in tenths of a point: 90 becomes 9 pt.
                    f.setPointSizeF(r.font.size / 10.0);
                    f.setBold(r.font.bold);
                    f.setItalic(r.font.italic);
                    it = fonts.emplace(key, f).first;
                }
                p.setFont(it->second);
                // drawText puts the baseline at the given point, so the ascent is added to bring
                // the run's top to the recorded y.
                p.drawText(QPointF(r.x * s, r.y * s + QFontMetricsF(it->second, &writer).ascent()),
                           QString::fromStdString(r.text));
                ++runs;
            }
            for (const auto& l : rec.pages[i].lines) {
                // At least one device dot wide, so rules thinner than a dot still print.
                p.setPen(QPen(Qt::black, std::max(1.0, l[4] * s)));
                p.drawLine(QPointF(l[0] * s, l[1] * s), QPointF(l[2] * s, l[3] * s));
            }
        }
        p.end();
    }
    state.counters["pages"] = static_cast<double>(rec.pages.size());
    state.counters["text_runs"] = static_cast<double>(runs);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_RawQPainterSameRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Needs a QGuiApplication for fonts and QPdfWriter, hence its own main; the offscreen platform
// lets it run without a display unless QT_QPA_PLATFORM is already set.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
