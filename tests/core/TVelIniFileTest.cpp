/*
 * Checks TVelIniFile and its in-memory form TVelMemIniFile. It covers multi-line texts kept as
 * numbered keys with a count, date-times stored as fourteen digits, and typed scalar reads with
 * defaults. It also covers rejection of values and names that would break the file's layout, and
 * writes that go straight to disk and are seen by other instances on the same path. Two writers on
 * separate threads must not lose each other's keys, and a file the process cannot read must never
 * be replaced.
 */
#include "core/settings/TVelIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace wavelo::core;

namespace {
// These read and write a whole file through QFile, so the bytes on disk can be checked apart from
// the class under test.
std::string readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}
void writeFile(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
}
} // namespace

TEST(TVelIniFile, MultiLineTextRoundTripAndStaleLines) {
    // The section starts with five numbered lines and a count of 5. Writing three lines must set
    // the count to 3 and remove Info003 and Info004. CRLF, LF and trailing empty lines all end as
    // three lines.
    TVelMemIniFile ini("[Grunddaten]\nInfoXX=5\nInfo000=a\nInfo001=b\nInfo002=c\nInfo003=d\nInfo004=e\n");
    ASSERT_TRUE(ini.writeText("Grunddaten", "Info", "eins\r\nzwei\ndrei\n\n"));
    EXPECT_EQ(ini.readString("Grunddaten", "InfoXX", ""), "3");
    EXPECT_EQ(ini.readString("Grunddaten", "Info001", ""), "zwei");
    EXPECT_EQ(ini.readString("Grunddaten", "Info002", ""), "drei");
    EXPECT_FALSE(ini.valueExists("Grunddaten", "Info003"));
    EXPECT_FALSE(ini.valueExists("Grunddaten", "Info004"));
    // readText joins the numbered lines with LF, whatever line ends were written.
    EXPECT_EQ(ini.readText("Grunddaten", "Info", "def"), "eins\nzwei\ndrei");
    EXPECT_EQ(ini.readText("Grunddaten", "Missing", "def"), "def");
    // An empty text is stored as empty and is not treated as missing, so the default is not
    // returned.
    ASSERT_TRUE(ini.writeText("Grunddaten", "Info", ""));
    EXPECT_EQ(ini.readText("Grunddaten", "Info", "def"), "");
}

TEST(TVelIniFile, DateTimeEncodings) {
    // For an impossible date, the zero date 18991230, non-digits or empty text, the default is
    // returned. A good date with a missing or impossible time falls back to midnight.
    const QDateTime def(QDate(2000, 1, 1), QTime(1, 2, 3));
    struct Case {
        const char* stored;
        QDateTime expected;
    } cases[] = {
        {"20240315093005", QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5))},
        {"20240315", QDateTime(QDate(2024, 3, 15), QTime(0, 0))},       // time part missing: midnight
        {"20240315256100", QDateTime(QDate(2024, 3, 15), QTime(0, 0))}, // impossible time: midnight
        {"20241399120000", def},                                        // impossible date: default
        {"18991230000000", def},                                        // the zero value: default
        {"abc", def},
        {"", def},
    };
    for (const auto& c : cases) {
        TVelMemIniFile ini(std::string("[S]\nD=") + c.stored + "\n");
        EXPECT_EQ(ini.readDateTime("S", "D", def), c.expected) << c.stored;
    }
    // Writing stores the same fourteen-digit form. When the key is missing, readWriteDateTime
    // writes the default, so the key holds 20000101010203 afterwards.
    TVelMemIniFile ini;
    ini.writeDateTime("S", "D", QDateTime(QDate(2024, 12, 1), QTime(23, 59, 58)));
    EXPECT_EQ(ini.readString("S", "D", ""), "20241201235958");
    EXPECT_EQ(ini.readWriteDateTime("S", "New", def), def);
    EXPECT_EQ(ini.readString("S", "New", ""), "20000101010203");
}

TEST(TVelIniFile, ScalarValuesAndNames) {
    // Section and key names match regardless of case. Any integer other than 0 reads as true, a
    // leading space before a number is accepted, and an unparsable number gives the default.
    TVelMemIniFile ini("; comment kept\n[Config]\nchkA=1\nchkB=0\nchkC=7\nedtN= 42\nedtBad=4x2\n");
    EXPECT_TRUE(ini.readBool("config", "CHKA", false)); // names ignore case
    EXPECT_FALSE(ini.readBool("Config", "chkB", true));
    EXPECT_TRUE(ini.readBool("Config", "chkC", false));
    EXPECT_TRUE(ini.readBool("Config", "missing", true));
    EXPECT_EQ(ini.readInteger("Config", "edtN", 0), 42);
    EXPECT_EQ(ini.readInteger("Config", "edtBad", -3), -3);
    EXPECT_FALSE(ini.readBool("Config", "edtBad", false));
    // readWriteInteger stores the default when the key is absent, as the valueExists check after
    // it shows.
    EXPECT_EQ(ini.readWriteInteger("Config", "LastMT-ID", -1), -1);
    EXPECT_TRUE(ini.valueExists("Config", "lastmt-id"));

    // A value cannot smuggle in a line (and with it a key or section); a key cannot hold "=".
    ASSERT_TRUE(ini.writeString("Config", "edtName", "a\n[Evil]\nx=1"));
    EXPECT_FALSE(ini.sectionExists("Evil"));
    // Line breaks in a value become spaces, so the injected section never appears.
    EXPECT_EQ(ini.readString("Config", "edtName", ""), "a [Evil] x=1");
    EXPECT_FALSE(ini.writeString("Config", "a=b", "1"));
    EXPECT_FALSE(ini.writeString("Sec]", "a", "1"));
    // The comment before the first section survives writes at the very start of the text.
    EXPECT_EQ(ini.text().rfind("; comment kept\n", 0), 0u);
}

TEST(TVelIniFile, WritesThroughAndSeesOtherWriters) {
    QTemporaryDir dir;
    // The path lies in a directory that does not exist yet, so the first write must create it.
    const std::string path = dir.filePath("sub/wavelo.ini").toStdString();
    TVelIniFile a(path), b(path);
    ASSERT_TRUE(a.writeString("Config", "edtDataDir", "/data/"));
    // Each instance's reads see what the other wrote, without a reload call.
    EXPECT_EQ(b.readString("Config", "edtDataDir", ""), "/data/");
    ASSERT_TRUE(b.writeInteger("Meeting", "LastMT-ID", 7));
    EXPECT_EQ(a.readInteger("Meeting", "LastMT-ID", -1), 7);
    // Sections appear in the order they were first written, with LF line ends and no spaces around
    // '='.
    EXPECT_EQ(readFile(path), "[Config]\nedtDataDir=/data/\n[Meeting]\nLastMT-ID=7\n");
    ASSERT_TRUE(a.eraseSection("Config"));
    EXPECT_FALSE(b.sectionExists("Config"));
    // No temporary file is left beside the settings file.
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files).size(), 1);
}

// Two programs saving the one settings file at once: each keeps the keys it did not change, so
// neither loses what the other wrote (the last meet of one, the list options of the other).
TEST(TVelIniFile, TwoWritersAtOnceLoseNoKey) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("wavelo.ini").toStdString();
    // 150 keys per writer give the two threads many chances to overlap their saves.
    constexpr int kKeys = 150;
    auto writer = [&](const std::string& section) {
        TVelIniFile ini(path);
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(ini.writeInteger(section, "k" + std::to_string(i), i));
    };
    // Each thread has its own instance and its own section, so any missing key means one save
    // wrote over the other.
    std::thread a(writer, "Desk"), b(writer, "Timing");
    a.join();
    b.join();
    TVelIniFile check(path);
    for (const char* section : {"Desk", "Timing"})
        EXPECT_EQ(check.readSection(section).size(), size_t(kKeys)) << section;
    EXPECT_EQ(check.readInteger("Timing", "k149", -1), 149);
    // Only the settings file remains; no temporary file from either writer is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(TVelIniFile, UnreadableFileIsNeverOverwritten) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("wavelo.ini").toStdString();
    writeFile(path, "[Config]\nedtDataDir=/keep/\n");
    // Write-only permission makes the file unreadable. When the process can still open it, the
    // case cannot be shown, so it is skipped.
    QFile::setPermissions(QString::fromStdString(path), QFileDevice::WriteOwner);
    if (QFile(QString::fromStdString(path)).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    TVelIniFile ini(path);
    // An unreadable file gives defaults and records a load error. The write that follows must fail
    // rather than replace the file with just the new key.
    EXPECT_EQ(ini.readString("Config", "edtDataDir", "def"), "def");
    EXPECT_TRUE(ini.loadError().has_value());
    wavelo::Status s = ini.writeString("Config", "x", "1");
    EXPECT_FALSE(s);
    // Read permission is given back first so the original bytes can be checked.
    QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(path), "[Config]\nedtDataDir=/keep/\n");
}
