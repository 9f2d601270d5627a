// The real consoles' output we have captures of, read in place: the Colorado scoreboard channel
// stream and the Dolphin stopwatch race files. Skipped, with the reason, when the corpus is not there;
// failed under CI.
#include "CorpusGuard.h"
#include "chron/DolphinRace.h"
#include "chron/Drivers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace wavelo::chron;

namespace {

// Joins the build's corpus directory with "/timing/" and the subfolder.
QString corpusDir(const char* sub) { return QString(WAVELO_CORPUS_DIR) + "/timing/" + sub; }

// Returns an empty string when the file does not open, so a missing file reads as an empty
// capture.
std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// "kind:count ..." and the lanes seen, for a compact comparison.
std::string summary(const std::vector<TLineRec>& recs) {
    // std::map orders by kind character, so ' ' (a new heat) comes first and prints as "new"; e.g.
    // "new:1 A:7 I:2 S:1 lanes 1 2 3 4 5 6".
    std::map<char, int> kinds;
    std::set<int> lanes;
    for (const auto& r : recs) {
        ++kinds[r.Kind];
        // Lanes come only from arrivals and splits, listed ascending by the set.
        if (r.Kind == kind::Arrival || r.Kind == kind::Split)
            lanes.insert(r.Lane);
    }
    std::string s;
    for (auto [k, n] : kinds)
        s += std::string(s.empty() ? "" : " ") + (k == ' ' ? std::string("new") : std::string(1, k)) + ":" +
             std::to_string(n);
    s += " lanes";
    for (int l : lanes)
        s += " " + std::to_string(l);
    return s;
}

// Lists "lane=time" for one kind in record order, with the leading spaces of the formatted time
// trimmed, e.g. "3=27.22 3=27.25".
std::string times(const std::vector<TLineRec>& recs, char k) {
    std::string s;
    for (const auto& r : recs)
        if (r.Kind == k)
            s += (s.empty() ? "" : " ") + std::to_string(r.Lane) + "=" +
                 std::string(
                     wavelo::core::formatTime(r.Time).substr(wavelo::core::formatTime(r.Time).find_first_not_of(' ')));
    return s;
}

} // namespace

TEST(TimingCorpus, ColoradoScoreboardChannelStream) {
    QDir dir(corpusDir("colorado_cts_serial"));
    // Skips with the reason when the corpus folder is absent.
    WAVELO_NEED_CORPUS(dir.path().toStdString());
    auto meet = decodeCapture("coloradocts", readFile(dir.filePath("meet.bin")));
    ASSERT_TRUE(meet.ok());
    const auto& r = meet->records;
    // The results standing on the board at the start belong to an earlier race and are not
    // taken; the race starts (a start record), lane 3 touches first at 27.22 and is corrected to
    // 27.25; lanes 2 and 5 show their touch before their place; then the console moves on to
    // event 28 while the results stay on the board.
    EXPECT_EQ(summary(r), "new:1 A:7 I:2 S:1 lanes 1 2 3 4 5 6");
    // Lane 3 appears twice: its first touch and the corrected time.
    EXPECT_EQ(times(r, 'A'), "3=27.22 3=27.25 2=30.69 5=32.32 4=41.27 6=56.32 1=57.58");
    EXPECT_EQ(times(r, 'I'), "2=30.65 5=32.28");
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.front().Kind, kind::Start);
    EXPECT_EQ(r.front().EventNo, 27);
    EXPECT_EQ(r.front().HeatText, "1");
    EXPECT_EQ(r.back().Kind, kind::NewHeat);
    EXPECT_EQ(r.back().EventNo, 28);
    // The last arrival of a lane sets its place, so lane 3's corrected record decides its place 1.
    std::map<int, int> places;
    for (const auto& rec : r)
        if (rec.Kind == kind::Arrival)
            places[rec.Lane] = rec.Place;
    EXPECT_EQ(places, (std::map<int, int>{{1, 6}, {2, 2}, {3, 1}, {4, 4}, {5, 3}, {6, 5}}));
    EXPECT_EQ(meet->warningCount, 0);

    // A blanked scoreboard shows the time of day, no lane results.
    for (const char* f : {"blank.bin", "totalBlank.bin"}) {
        auto d = decodeCapture("coloradocts", readFile(dir.filePath(f)));
        ASSERT_TRUE(d.ok()) << f;
        EXPECT_TRUE(d->records.empty()) << f << ": " << summary(d->records);
    }
}

TEST(TimingCorpus, DolphinRaceFiles) {
    QDir dir(corpusDir("colorado_dolphin"));
    WAVELO_NEED_CORPUS(dir.path().toStdString());
    // One expected file: its event, heat, number of splits and the watch times that read.
    struct Want {
        const char* file;
        int event, heat, splits;
        const char* watches; // lane/split: the watch times
    } wants[] = {
        {"008-000-00F0001.do3", 0, 0, 1, "1/1 25.88 25.88 25.88; 2/1 43.42 43.41; 3/1 50.57 50.58; 4/1 54.45 54.46"},
        {"008-001-001A-0001.do4", 1, 1, 1, "1/1 25.88 25.88 25.88; 2/1 43.42 43.41; 3/1 50.57 50.58; 4/1 54.45 54.46"},
        {"008-003-001A-0004.do4", 3, 1, 2,
         "1/1 21.01 21.00 21.00; 1/2 33.35 33.43 33.35; 2/1 50.58 50.57; 2/2 1:01.63 1:01.62; 3/1 1:31.08 1:31.08; "
         "3/2 1:42.89 1:42.88"},
        {"009-000-004A-0003.do4", 0, 4, 1, "1/1 10.60 10.60 10.59"},
    };
    for (const auto& w : wants) {
        auto race = DolphinRace::parse(readFile(dir.filePath(w.file)));
        ASSERT_TRUE(race.ok()) << w.file << ": " << race.error().text();
        EXPECT_EQ(race->eventNo, w.event) << w.file;
        EXPECT_EQ(race->heat, w.heat) << w.file;
        EXPECT_EQ(race->splits, w.splits) << w.file;
        EXPECT_TRUE(race->warnings.empty()) << w.file << ": " << race->warnings.front();
        std::string got;
        // Only positive watch times are listed, and a lane and split with none is left out.
        for (const auto& s : race->times) {
            std::string watches;
            for (auto t : s.watches)
                if (t > 0)
                    watches += " " + std::string(wavelo::core::formatTime(t).substr(
                                         wavelo::core::formatTime(t).find_first_not_of(' ')));
            if (watches.empty())
                continue;
            got +=
                std::string(got.empty() ? "" : "; ") + std::to_string(s.lane) + "/" + std::to_string(s.split) + watches;
        }
        EXPECT_EQ(got, w.watches) << w.file;
    }
    // Every race file reads without a warning and gives a heat: new heat, times, summary.
    int files = 0;
    // Each .do3 and .do4 file in the folder goes through the driver's decoder as well.
    for (const QString& f : dir.entryList({"*.do3", "*.do4"}, QDir::Files)) {
        ++files;
        auto d = decodeCapture("dolphin", readFile(dir.filePath(f)));
        ASSERT_TRUE(d.ok()) << f.toStdString();
        EXPECT_EQ(d->warningCount, 0) << f.toStdString();
        ASSERT_GE(d->records.size(), 3u) << f.toStdString();
        EXPECT_EQ(d->records.front().Kind, kind::NewHeat);
        EXPECT_EQ(d->records.back().Kind, kind::Summary);
        // Every record between the new heat and the summary must be a manual time.
        for (std::size_t i = 1; i + 1 < d->records.size(); ++i)
            EXPECT_TRUE(d->records[i].isManual()) << f.toStdString();
    }
    // The folder holds 14 race files.
    EXPECT_EQ(files, 14);
}

// Prints per capture what it holds (run with --gtest_also_run_disabled_tests to see it).
TEST(TimingCorpus, DISABLED_Report) {
    for (const char* f : {"meet.bin", "blank.bin", "totalBlank.bin"}) {
        auto d = decodeCapture("coloradocts", readFile(corpusDir("colorado_cts_serial") + "/" + f));
        std::printf("%s: %s; A %s; I %s\n", f, summary(d->records).c_str(), times(d->records, 'A').c_str(),
                    times(d->records, 'I').c_str());
    }
    QDir dir(corpusDir("colorado_dolphin"));
    for (const QString& f : dir.entryList({"*.do3", "*.do4"}, QDir::Files)) {
        auto race = DolphinRace::parse(readFile(dir.filePath(f)));
        std::printf("%s: event %d heat %d splits %d round %s\n", f.toStdString().c_str(), race->eventNo, race->heat,
                    race->splits, race->round.c_str());
        for (const auto& s : race->times) {
            std::string watches;
            for (auto t : s.watches)
                watches += " " + (t > 0 ? wavelo::core::formatTime(t) : std::string("-"));
            if (backupTime(s.watches) > 0)
                std::printf("  lane %d split %d:%s -> %s\n", s.lane, s.split, watches.c_str(),
                            wavelo::core::formatTime(backupTime(s.watches)).c_str());
        }
    }
}

TEST(DolphinRace, BadLinesAreDroppedWithTheirLineNumber) {
    // Lanes 1, 3 and 4 survive; lane 2's unreadable watch, lane 11, the second lane 3 line and the
    // nonsense line are dropped, each with its line number.
    const std::string text = "11;2;1;All\n"
                             "Lane1;18.30;18.33;18.37\n"
                             "Lane2;17.19;x;17.24\n"
                             "Lane11;15.74;15.60;15.76\n"
                             "Lane3;15.74;15.60\n"
                             "Lane3;15.70;15.60;15.60\n"
                             "nonsense\n"
                             "Lane4;1:02.5;;\n"
                             "AC17BEBE5B2E0E0C\n";
    auto race = DolphinRace::parse(text);
    ASSERT_TRUE(race.ok());
    // The last line draws no warning.
    EXPECT_EQ(race->warnings, (std::vector<std::string>{
                                  "line 3: watch time 'x' does not read", "line 4: lane 11 outside 1 to 10",
                                  "line 6: lane 3 has more than 1 lines", "line 7: not a lane line: 'nonsense'"}));
    auto recs = race->records();
    // The new heat, lanes 1, 3 and 4, and the summary.
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[1].Time, 183030) << "middle of three";
    EXPECT_EQ(recs[2].Time, 156070) << "mean of two, hundredths cut off (15.67)";
    EXPECT_EQ(recs[3].Time, 625000) << "one watch, minutes and a single decimal";
    EXPECT_EQ(recs[3].Lane, 4);

    // An empty text, blank lines, a lane line with no header, a non-numeric event, a 0 in the
    // third header field and a header with two fields all fail.
    for (const char* bad : {"", "\n\n", "Lane1;1.00;;\n", "x;1;1;All\n", "1;1;0;All\n", "1;1\n"})
        EXPECT_FALSE(DolphinRace::parse(bad).ok()) << "'" << bad << "'";
    // The error names the header's line.
    EXPECT_EQ(DolphinRace::parse("x;1;1;All\n").error().where, "line 1");
}
