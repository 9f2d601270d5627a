// The demo meet's entries of one club written as KNZB tables and read into a meet with the same
// events but no entries, through the commands a user types: the same swimmers and entries come back.

#include "CliTestUtil.h"

#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace wavelo;

namespace {

std::vector<std::string> rowsIn(const std::string& dataDir, int meet, const std::string& sql) {
    store::MeetStore s(dataDir);
    EXPECT_TRUE(s.startUp().ok());
    EXPECT_TRUE(s.openMeet(meet).ok());
    auto r = s.meet().dbMeeting()->select(sql);
    std::vector<std::string> out;
    if (!r.ok())
        return {"error: " + r.error().text()};
    for (const auto& row : r->rows) {
        std::string line;
        for (const auto& v : row)
            line += (v.isNull() ? std::string("null") : v.toText()) + "|";
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(KnzbRoundTrip, DemoEntriesComeBackIntoAnEmptyMeet) {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_cli";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    setenv("WAVELO_INI", (tmp.path().toStdString() + "/wavelo.ini").c_str(), 1);
    const std::string dir = tmp.path().toStdString() + "/demo", data = dir + "/data";
    ASSERT_EQ(runCliCapture({"demo", dir}).code, 0);
    auto run = [&](int meet, std::vector<std::string> args) {
        std::vector<std::string> all = {"--data-dir", data, "--meet", std::to_string(meet)};
        all.insert(all.end(), args.begin(), args.end());
        return runCliCapture(all);
    };
    // The club with the most relays.
    const auto clubs = rowsIn(data, 1,
                              "SELECT KlubAbk FROM schwimmer GROUP BY KlubAbk ORDER BY SUM(IstStaffel) DESC, "
                              "KlubAbk LIMIT 1");
    ASSERT_EQ(clubs.size(), 1u);
    const std::string club = clubs[0].substr(0, clubs[0].size() - 1);
    const std::string disk = tmp.path().toStdString() + "/knzb";
    CliRun out = run(1, {"export", "knzb", "--club", club, "--out", disk});
    ASSERT_EQ(out.code, 0) << out.err;

    // A new meet with the demo's events (through its invitation) and no entries.
    ASSERT_EQ(runCliCapture({"--data-dir", data, "meet", "create", "--name", "Back", "--date", "2026-06-01"}).code, 0);
    const std::string hyv = tmp.path().toStdString() + "/meet.hyv";
    ASSERT_EQ(run(1, {"export", "hyv", "--out", hyv}).code, 0);
    ASSERT_EQ(run(2, {"import", "hyv", hyv}).code, 0);
    CliRun imp = run(2, {"import", "knzb", disk, "--club", club});
    ASSERT_EQ(imp.code, 0) << imp.err;

    const std::string swims =
        "SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 4), s.KlubAbk, m.Nummer, "
        "CASE WHEN m.RiZeit IN (0, 35999090) THEN 0 ELSE m.RiZeit END FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.IstStaffel "
        "= 0 AND m.RecType = 99 AND s.KlubAbk = '" +
        club + "' ORDER BY 1, 2, 6";
    const auto before = rowsIn(data, 1, swims);
    EXPECT_GT(before.size(), 20u);
    EXPECT_EQ(rowsIn(data, 2, swims), before);
    // Relays are named by the club in these files; their events and entry times come back.
    const std::string relays =
        "SELECT m.Nummer, CASE WHEN m.RiZeit IN (0, 35999090) THEN 0 ELSE m.RiZeit END FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = "
        "m.\"SW-ID\" WHERE s.IstStaffel = 1 AND m.RecType = 99 AND s.KlubAbk = '" +
        club + "' ORDER BY 1, 2";
    const auto relaysBefore = rowsIn(data, 1, relays);
    EXPECT_FALSE(relaysBefore.empty());
    EXPECT_EQ(rowsIn(data, 2, relays), relaysBefore);
    // Read a second time, nothing new.
    CliRun again = run(2, {"import", "knzb", disk, "--club", club});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("swimmers\t0\t"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("entries\t0\t"), std::string::npos) << again.out;
}
