/*
 * Tests program settings. They cover defaults for keys missing from the ini text, meet folder
 * names, the WAVELO_INI override of the settings path, the debug trace file and the import log's
 * text layout. Each test builds its input in memory or in a temporary folder.
 */
#include "app/ProgramSettings.h"
#include "app/DebugTrace.h"
#include "app/TVelLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wavelo::app;

TEST(ProgramSettings, DefaultsComeFromTheKeyTable) {
    TVelMemIniFile ini("[Config]\nCBSwSearchOrder=1\nedtDataDir=/meets\n");
    Configuration c(ini);
    EXPECT_TRUE(c.boolean("Config", "chkReopenMeeting"));
    EXPECT_FALSE(c.boolean("Special", "Beta"));
    EXPECT_EQ(c.string("Special", "DebugFile"), "$");
    EXPECT_EQ(c.integer("Meeting", "LastMT-ID"), -1);
    EXPECT_EQ(c.string("Grunddaten", "AppVersion"), "7.01");
    // The meet number is padded to four digits under the data folder and ends with a slash: 7 with
    // edtDataDir "/meets" gives "/meets/M0007/".
    EXPECT_EQ(c.meetDirectory(7), "/meets/M0007/");
    EXPECT_EQ(c.clubTableIndexName(), "VereineV");
    EXPECT_EQ(c.swimmerTableIndexName(), "Vornamen");
    EXPECT_EQ(meetingIniPath("/meets/M0007"), "/meets/M0007/meeting.ini");
}

TEST(ProgramSettings, EnvironmentOverridesTheFile) {
    qputenv("WAVELO_INI", "/tmp/elsewhere/test.ini");
    EXPECT_EQ(programSettingsPath(), "/tmp/elsewhere/test.ini");
    // The variable is removed straight away so later tests in the same process see the normal
    // path; the check only requires a different path.
    qunsetenv("WAVELO_INI");
    EXPECT_NE(programSettingsPath(), "/tmp/elsewhere/test.ini");
}

TEST(DebugTrace, WritesTheWholeTraceAfterEachLine) {
    QTemporaryDir dir;
    std::string path = dir.filePath("trace.txt").toStdString();
    // The clock is passed in, so each line's stamp is a fixed "09:05:07"; every line is the stamp,
    // " :  " and the text.
    DebugTrace trace(path, [] { return QTime(9, 5, 7); });
    trace.trace("open");
    trace.trace("close");
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "09:05:07 :  open\n09:05:07 :  close\n");
    // Built from empty settings, the trace comes back disabled.
    DebugTrace off = DebugTrace::fromSettings(TVelMemIniFile());
    EXPECT_FALSE(off.enabled());
}

TEST(TVelLog, HeadingsAndDetails) {
    TVelLog log("Import", "Info");
    EXPECT_TRUE(log.isEmpty());
    log.heading("Club A");
    log.detail("swimmer too old");
    // Headings are prefixed "> " and details three spaces, each ending with a line break.
    EXPECT_EQ(log.text(), "> Club A\n   swimmer too old\n");
}
