// The demo meet's results written as SDIF and read into an empty meet, and its events written as a
// Hy-Tek invitation and read into a new meet, through the commands a user types.

#include "CliTestUtil.h"

#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <fstream>
#include <set>

using namespace wavelo;

namespace {

std::vector<std::string> rowsOf(const std::string& dataDir, int meet, const std::string& sql) {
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

class SdifRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo writes PDF lists, which need the font system of a GUI application.
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "test_cli";
            static char* argv[] = {name, nullptr};
            static QGuiApplication app(argc, argv);
        }
        ASSERT_TRUE(m_tmp.isValid());
        setenv("WAVELO_INI", (m_tmp.path().toStdString() + "/wavelo.ini").c_str(), 1);
        CliRun demo = runCliCapture({"demo", dir()});
        ASSERT_EQ(demo.code, 0) << demo.err;
    }
    std::string dir() const { return m_tmp.path().toStdString() + "/demo"; }
    std::string data() const { return dir() + "/data"; }
    CliRun run(int meet, std::vector<std::string> args) {
        std::vector<std::string> all = {"--data-dir", data(), "--meet", std::to_string(meet)};
        all.insert(all.end(), args.begin(), args.end());
        return runCliCapture(all);
    }
    QTemporaryDir m_tmp;
};

} // namespace

TEST_F(SdifRoundTrip, ResultsComeBackWithTheSameSwimmersEventsAndTimes) {
    const std::string file = m_tmp.path().toStdString() + "/results.sd3";
    CliRun out = run(1, {"export", "sdif", "--kind", "results", "--out", file});
    ASSERT_EQ(out.code, 0) << out.err;
    // Every line 160 characters and CR LF.
    std::ifstream in(file, std::ios::binary);
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines)
        ASSERT_EQ(l.size(), 161u) << "line " << lines + 1;
    EXPECT_GT(lines, 1000);
    // Written again only when asked to replace it.
    EXPECT_NE(run(1, {"export", "sdif", "--kind", "results", "--out", file}).code, 0);

    ASSERT_EQ(runCliCapture({"--data-dir", data(), "meet", "create", "--name", "Back", "--date", "2026-06-01"}).code,
              0);
    // A name that misses is refused, and the message names the file the folder holds.
    CliRun misnamed = run(2, {"import", "sdif", m_tmp.path().toStdString() + "/result.sd3", "--yes"});
    EXPECT_NE(misnamed.code, 0);
    EXPECT_NE(misnamed.err.find("its folder holds " + file), std::string::npos) << misnamed.err;
    CliRun imp = run(2, {"import", "sdif", file, "--create-events", "--yes"});
    ASSERT_EQ(imp.code, 0) << imp.err;

    // Individual swimmers, their events and their valid times and places. SDIF knows no semi-finals,
    // so a final after semi-finals comes back as the final (A final).
    const std::string swims =
        "SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 10), m.Nummer, "
        "CASE m.RecType WHEN 9 THEN 10 ELSE m.RecType END, m.Zeit, m.Rang FROM meldung m "
        "JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.IstStaffel = 0 AND m.RecType <> 50 "
        "AND m.SortCode = 0 AND m.Zeit > 0 ORDER BY 1, 2, 5, 6";
    const auto before = rowsOf(data(), 1, swims);
    EXPECT_GT(before.size(), 1000u);
    EXPECT_EQ(rowsOf(data(), 2, swims), before);
    // Every swimmer with an entry (a file of entries names no one else).
    const std::string swimmers = "SELECT Name, Vorname, Geschlecht, Birthdate, KlubAbk FROM schwimmer s "
                                 "WHERE IstStaffel = 0 AND EXISTS (SELECT 1 FROM meldung m WHERE m.\"SW-ID\" = "
                                 "s.\"SW-ID\" AND m.RecType = 99 AND IFNULL(m.Lauf, -1) <> -2) ORDER BY 1, 2";
    EXPECT_EQ(rowsOf(data(), 2, swimmers), rowsOf(data(), 1, swimmers));
    // Events: those SDIF carries (relays of freestyle and medley only).
    const std::string events =
        "SELECT r.Nummer, r.Geschlecht, r.MinAlter, r.MaxAlter FROM rennen r WHERE EXISTS (SELECT 1 FROM meldung m "
        "WHERE m.Nummer = r.Nummer) ORDER BY 1";
    auto back = rowsOf(data(), 2, events);
    std::set<std::string> written(back.begin(), back.end());
    int missing = 0;
    for (const auto& e : rowsOf(data(), 1, events))
        missing += written.count(e) ? 0 : 1;
    EXPECT_LE(missing, 1) << "only the backstroke relay stays out";
    // Relay times per club and event.
    const std::string relays = "SELECT s.KlubAbk, m.Nummer, m.RecType, m.Zeit FROM meldung m JOIN schwimmer s ON "
                               "s.\"SW-ID\" = m.\"SW-ID\" WHERE s.IstStaffel = 1 AND m.SortCode = 0 AND m.Zeit > 0 "
                               "AND m.Nummer IN (SELECT Nummer FROM rennen WHERE Nummer IN (%s)) ORDER BY 1, 2, 3, 4";
    auto relayRows = [&](int meet) {
        std::string numbers;
        for (const auto& e : back)
            numbers += (numbers.empty() ? "" : ",") + e.substr(0, e.find('|'));
        std::string q = relays;
        q.replace(q.find("%s"), 2, numbers);
        return rowsOf(data(), meet, q);
    };
    EXPECT_EQ(relayRows(2), relayRows(1));
}

TEST_F(SdifRoundTrip, HyvInvitationGivesANewMeetTheSameEvents) {
    const std::string file = m_tmp.path().toStdString() + "/meet.hyv";
    CliRun out = run(1, {"export", "hyv", "--out", file});
    ASSERT_EQ(out.code, 0) << out.err;
    ASSERT_EQ(runCliCapture({"--data-dir", data(), "meet", "create", "--name", "New", "--date", "2026-06-01"}).code, 0);
    CliRun imp = run(2, {"import", "hyv", file});
    ASSERT_EQ(imp.code, 0) << imp.err;
    auto withBase = [&](int meet) {
        store::MeetStore s(data());
        EXPECT_TRUE(s.startUp().ok());
        EXPECT_TRUE(s.openMeet(meet).ok());
        std::vector<std::string> out;
        auto evs = s.meet().dbMeeting()->select("SELECT Nummer, Geschlecht, DiszipID, MinAlter, MaxAlter FROM "
                                                "rennen ORDER BY Nummer");
        EXPECT_TRUE(evs.ok());
        for (const auto& r : evs->rows) {
            auto d =
                s.base().dbStamm()->select("SELECT Faktor, Distanz, Lage FROM disziplin WHERE ID = ?1", {{"", r[2]}});
            out.push_back(r[0].toText() + "|" + r[1].toText() + "|" + d->rows[0][0].toText() + "|" +
                          d->rows[0][1].toText() + "|" + d->rows[0][2].toText() + "|" + r[3].toText() + "|" +
                          r[4].toText());
        }
        return out;
    };
    const auto before = withBase(1);
    EXPECT_EQ(before.size(), 20u);
    EXPECT_EQ(withBase(2), before);
}
