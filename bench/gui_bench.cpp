// The desktop program on the "Masters Worlds" synthetic meet (6,000 swimmers, 20,000 individual
// and 1,000 relay entries, seeded, 10 lanes): what a user waits for between two key presses.
//   switch to a page    showPage() plus the events it posts, painted offscreen
//   next heat           the results page stepping to the following heat
// The target is an absolute one (50 ms), so there is no peer here.
#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/MainWindow.h"
#include "gui/ResultPage.h"
#include "gui/Startup.h"
#include "meet/Results.h"
#include "meet/Seeding.h"
#include "meet/SyntheticMeet.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace wavelo;

namespace {

struct Program {
    QTemporaryDir dir;
    std::unique_ptr<gui::AppContext> ctx;
    std::unique_ptr<gui::MainWindow> window;
    Program() {
        qputenv("WAVELO_INI", dir.filePath(QStringLiteral("wavelo.ini")).toUtf8());
        auto& s = app::programSettings();
        s.writeString("Config", "edtDataDir", (dir.filePath(QStringLiteral("data")) + QLatin1Char('/')).toStdString());
        s.writeString("Config", "edtDefDir", (dir.filePath(QStringLiteral("defs")) + QLatin1Char('/')).toStdString());
        gui::initialiseLanguage({});
        ctx = std::make_unique<gui::AppContext>(s);
        auto& store = *ctx->store;
        if (!store.startUp(ctx->config().definitionsDirectory()) || !store.openMeet(-1) ||
            !meet::fillSyntheticMeet(store, {}).ok())
            std::abort();
        meet::Seeding seed(store);
        if (!seed.run("", {}).ok())
            std::abort();
        const int number = store.openMeetNumber();
        store.closeMeet();
        window = std::make_unique<gui::MainWindow>(*ctx);
        window->resize(1280, 860);
        window->show();
        window->openMeet(number);
        QApplication::processEvents();
    }
};

Program& program() {
    static Program p;
    return p;
}

void settle() { QApplication::processEvents(); }

// To page `range(0)` from another page (the main-data page, or the event page for the main-data
// page itself); only the way there is timed.
void BM_SwitchToPage(benchmark::State& state) {
    auto& w = *program().window;
    const int page = static_cast<int>(state.range(0));
    const int from = page == 0 ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.showPage(from);
        settle();
        state.ResumeTiming();
        w.showPage(page);
        settle();
    }
}
// The results page stepping through the heats of event 1 (Next heat); at the last heat, untimed,
// back to the first.
void BM_NextHeat(benchmark::State& state) {
    auto& p = program();
    auto& w = *p.window;
    w.showPage(3);
    gui::ResultPage& page = *w.resultPage();
    const int heats = static_cast<int>(meet::Results(*p.ctx->store).heats(1, 99).size());
    if (heats < 2 || !page.showEvent(1)) {
        state.SkipWithError("event 1 has no heats to step through");
        return;
    }
    int at = 1;
    for (auto _ : state) {
        if (at == heats) {
            state.PauseTiming();
            page.showEvent(1);
            settle();
            at = 1;
            state.ResumeTiming();
        }
        page.stepHeat(true);
        settle();
        ++at;
    }
    state.counters["heats"] = heats;
}
BENCHMARK(BM_NextHeat)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK(BM_SwitchToPage)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program().window.reset();
    return 0;
}
