// Runs the project's benchmark programs and prints one table: each operation, our time, the floor
// or peer measured in the same process run, the ratio, its target, pass or fail, and the peak
// memory of that run. Usage: bench_table BENCH_DIR [MARKDOWN_OUT]

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* operation;
    const char* program;
    const char* ours;
    const char* peer;     // empty: no peer
    const char* peerName; // what the peer is
    double target;        // 0: informational
    double limitMs = 0;   // rows without a peer: the time ours must stay below
};

// The operations of a meet day at the scale of the largest meets, with their comparisons. The
// pugixml rows and the read-only floor of ranking are shown for scale: an import must write what it
// parses, an export read what it writes and a ranking write every rank, so the floors with the same
// work (bare inserts, the bare read of the rows, the bare write of the ranks) carry the targets.
const Row kRows[] = {
    {"open meet", "meet_bench", "BM_OpenMeet", "BM_BareOpenRead", "SQLite reading every row", 3},
    {"Lenex 3.0 import", "lenex_bench", "BM_LenexImport", "BM_PugixmlParse", "pugixml parse", 0},
    {"Lenex 3.0 import", "lenex_bench", "BM_LenexImport", "BM_BareInsertFloor", "bare SQLite inserts", 1.5},
    {"seed all", "seed_bench", "BM_SeedAllEvents", "BM_BareLaneUpdate", "bare lane update", 3},
    {"enter all results", "meet_bench", "BM_EnterAllResults", "BM_BareResultUpdate", "bare update per heat", 3},
    {"rank all", "rank_bench", "BM_HeatsRankingAllEvents", "BM_BareReadZeitenOrder", "bare read in index order", 0},
    {"rank all", "rank_bench", "BM_HeatsRankingAllEvents", "BM_BareWriteOfRanks", "bare write of the ranks", 1.5},
    {"build finals", "meet_bench", "BM_BuildFinals", "BM_BareFinalsInsert", "bare insert per age group", 3},
    {"meet day: heat saved, ranked, live page rewritten", "meet_bench", "BM_HeatToLivePage", "", "", 0, 50},
    {"result book PDF", "report_bench", "BM_ResultBookPdf", "BM_RawQPainterSameRuns", "raw QPainter, same text", 2},
    {"Lenex 3.0 export", "lenex_export_bench", "BM_ExportLenex3", "BM_PugixmlSerialise", "pugixml serialise", 0},
    {"Lenex 3.0 export", "lenex_export_bench", "BM_ExportLenex3", "BM_BareReadFloor", "bare read of the rows", 2},
    {"recompute all points", "points_bench", "BM_RecomputeAllPoints", "BM_BarePointsUpdate",
     "bare update of the points column", 2},
    {"store insert 100k rows", "store_bench", "BM_EngineInsert", "BM_RawInsert", "raw prepared inserts", 3},
    {"store walk by start list", "store_bench", "BM_EngineWalkStartliste", "BM_RawWalkStartliste", "raw select", 3},
    {"store heat/lane update", "store_bench", "BM_EngineUpdateHeatLane", "BM_RawUpdateHeatLane", "raw update", 3},
    // What the case-insensitive order of names costs the indexes, for scale.
    {"store insert 20k accented names", "store_bench", "BM_InsertAccentedSwimmers",
     "BM_InsertAccentedSwimmersByteOrder", "the same indexes in byte order", 0},
    {"timing decode 1 MB OSM 6", "chron_bench", "decodeMegabyte/osm6", "", "", 0},
    {"timing: finish byte to result row, p95 of 200 heats", "timing_bench", "BM_FinishToResultP95", "", "", 0, 25},
    {"timing: decoding a heat alone, p95 of 200 heats", "timing_bench", "BM_DecodeOnlyP95", "", "", 0},
    {"desktop: show event page", "gui_bench", "BM_SwitchToPage/1", "", "", 0, 50},
    {"desktop: show entries page", "gui_bench", "BM_SwitchToPage/2", "", "", 0, 50},
    {"desktop: show results page", "gui_bench", "BM_SwitchToPage/3", "", "", 0, 50},
    {"desktop: show main-data page", "gui_bench", "BM_SwitchToPage/0", "", "", 0, 50},
    {"desktop: next heat", "gui_bench", "BM_NextHeat", "", "", 0, 50},
};

struct Run {
    std::map<std::string, double> ms; // benchmark name (without /iterations) -> real time in ms
    long peakKb = 0;
    bool ok = false;
};

std::string baseName(const QString& name) {
    // "BM_X/iterations:2" -> "BM_X"; "decodeMegabyte/osm6" stays.
    const int at = name.indexOf("/iterations");
    return (at < 0 ? name : name.left(at)).toStdString();
}

double toMs(double v, const QString& unit) {
    if (unit == "ns")
        return v / 1e6;
    if (unit == "us")
        return v / 1e3;
    if (unit == "s")
        return v * 1e3;
    return v;
}

// Runs one program with a filter; the JSON on stdout gives the times, wait4 the peak memory.
Run runProgram(const std::string& path, const std::string& filter) {
    Run run;
    int fd[2];
    if (pipe(fd) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        const std::string f = "--benchmark_filter=" + filter;
        execl(path.c_str(), path.c_str(), f.c_str(), "--benchmark_format=json", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakKb = usage.ru_maxrss;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    for (const auto& b : doc.object().value("benchmarks").toArray()) {
        const auto o = b.toObject();
        if (o.contains("error_occurred") && o.value("error_occurred").toBool())
            continue;
        run.ms[baseName(o.value("name").toString())] =
            toMs(o.value("real_time").toDouble(), o.value("time_unit").toString());
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_table BENCH_DIR [MARKDOWN_OUT]\n";
        return 1;
    }
    const std::string dir = argv[1];
    // One run per program with every benchmark the table needs from it, so ours and the peer share
    // the process, its data and the machine's moment.
    std::map<std::string, std::string> filters;
    for (const auto& r : kRows) {
        std::string& f = filters[r.program];
        for (const char* name : {r.ours, r.peer}) {
            if (!*name)
                continue;
            const std::string alt = std::string("^") + name + "(/|$)";
            if (f.find(alt) == std::string::npos)
                f += (f.empty() ? "" : "|") + alt;
        }
    }
    std::map<std::string, Run> runs;
    for (const auto& [program, filter] : filters) {
        std::cerr << "bench: " << program << " ..." << std::endl;
        runs[program] = runProgram(dir + "/" + program, filter);
    }

    std::ostringstream md;
    md << "| operation | ours (ms) | compared with | theirs (ms) | ratio | target | result | peak memory (MB) |\n"
       << "|---|---:|---|---:|---:|---:|---|---:|\n";
    int failed = 0;
    for (const auto& r : kRows) {
        const Run& run = runs[r.program];
        auto ours = run.ms.find(r.ours);
        auto peer = *r.peer ? run.ms.find(r.peer) : run.ms.end();
        std::string oursText = ours == run.ms.end() ? "—" : fixed(ours->second, 1);
        std::string peerText = peer == run.ms.end() ? "—" : fixed(peer->second, 1);
        std::string ratioText = "—", result = "—";
        if (ours != run.ms.end() && peer != run.ms.end() && peer->second > 0) {
            const double ratio = ours->second / peer->second;
            ratioText = fixed(ratio, 1) + "×";
            if (r.target > 0) {
                const bool pass = ratio <= r.target;
                result = pass ? "pass" : "MISS";
                failed += pass ? 0 : 1;
            }
        } else if (ours != run.ms.end() && r.limitMs > 0) {
            const bool pass = ours->second < r.limitMs;
            result = pass ? "pass" : "MISS";
            failed += pass ? 0 : 1;
        } else if (ours == run.ms.end()) {
            result = "not run";
        }
        md << "| " << r.operation << " | " << oursText << " | " << (*r.peerName ? r.peerName : "—") << " | " << peerText
           << " | " << ratioText << " | "
           << (r.target > 0    ? fixed(r.target, r.target == static_cast<int>(r.target) ? 0 : 1) + "×"
               : r.limitMs > 0 ? "< " + fixed(r.limitMs, 0) + " ms"
                               : "—")
           << " | " << result << " | " << fixed(run.peakKb / 1024.0, 0) << " |\n";
    }
    std::cout << md.str();
    if (argc > 2) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromStdString(md.str()));
    }
    std::cout << (failed ? std::to_string(failed) + " figure(s) above target\n" : "every figure within its target\n");
    return 0;
}
