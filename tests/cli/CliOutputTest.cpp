// What the commands print: JSON under --json, one language chosen by the locale without --lang,
// typed times read as the results page reads them, schedule starts at midnight, and the line of
// every element of a Lenex dump.

#include "CliTestUtil.h"
#include "cli/JsonOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using wavelo::cli::tsvToJson;

TEST(JsonOutput, TablesBecomeArraysOfObjectsAndTheRestAnObject) {
    // Each case: a label, the tab-separated text a command prints, and the JSON expected, to which
    // tsvToJson adds a newline.
    struct Case {
        const char* what;
        const char* printed;
        const char* json;
    } cases[] = {
        {"a table", "number\tname\n1\tSpring \"Cup\"\n12\t\n",
         R"([{"number": 1, "name": "Spring \"Cup\""}, {"number": 12, "name": ""}])"},
        {"a header alone is an empty list", "number\tname\n", "[]"},
        {"short and long rows", "a\tb\n1\n1\t2\t3\n", R"([{"a": 1, "b": ""}, {"a": 1, "b": "2\t3"}])"},
        {"numbers with leading zeros stay text", "code\tn\n007\t-5\n", R"([{"code": "007", "n": -5}])"},
        {"one figure", "813030\n", R"({"ok": true, "value": 813030})"},
        {"nothing printed", "", R"({"ok": true})"},
        {"text and a table", "done\n\nstep\tms\nseed\t12\n",
         R"({"ok": true, "text": ["done"], "tables": [[{"step": "seed", "ms": 12}]]})"},
        {"control characters are escaped", "x\ty\n\x01\\\t\n", R"([{"x": "\u0001\\", "y": ""}])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsvToJson(c.printed), std::string(c.json) + "\n") << c.what;
}

TEST(JsonOutput, TheOptionTurnsCommandOutputIntoJson) {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString();
    // Points WAVELO_INI into the temporary directory; the variable stays set for later tests in
    // the process.
    setenv("WAVELO_INI", (data + "/wavelo.ini").c_str(), 1);
    // "1:21.33" reads as 813030, the same value the time parse test gives for "12133".
    EXPECT_EQ(runCliCapture({"--json", "time", "parse", "1:21.33"}).out, "{\"ok\": true, \"value\": 813030}\n");
    CliRun list = runCliCapture({"--json", "--data-dir", data + "/d", "meet", "list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "[]\n");
    CliRun keys = runCliCapture({"--json", "settings", "keys"});
    ASSERT_EQ(keys.code, 0) << keys.err;
    // Settings keys print as a table, so the JSON starts with an object holding "section".
    EXPECT_EQ(keys.out.rfind("[{\"section\": ", 0), 0u) << keys.out.substr(0, 80);
    // Errors stay on stderr and print nothing on stdout.
    CliRun bad = runCliCapture({"--json", "time", "parse", "fast"});
    // A time that does not read exits with code 2.
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.out.empty());
}

// The typed-time reading of the results page: digits alone count from the right.
TEST(TimeParse, DigitsAloneAndSeparatedTextReadTheSame) {
    struct Case {
        const char* text;
        int code;
        const char* out;
    } cases[] = {
        {"12133", 0, "813030\n"},
        {"1:21.33", 0, "813030\n"},
        {"5834", 0, "583040\n"},
        {"834", 0, "83040\n"},
        {"12", 2, ""},
        {"1:75.00", 2, ""},
        {"17500", 2, ""},
        {"1234567", 2, ""},
    };
    for (const auto& c : cases) {
        CliRun r = runCliCapture({"time", "parse", c.text});
        EXPECT_EQ(r.code, c.code) << c.text << " " << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

// Without --lang the locale names the language; texts and swim labels come from the same file.
TEST(CliLanguage, TheLocaleChoosesOneLanguageForTextsAndLabels) {
    struct Case {
        const char* locale;
        const char* range; // "range 0 99 --long": an age-range label
    } cases[] = {
        {"de_CH.UTF-8", "allg. Kategorie\n"},
        {"C", "open age group\n"},
        {"xx_YY", "open age group\n"},
    };
    // The value is copied into keep, since a later setenv may invalidate the pointer getenv
    // returned; LC_ALL is restored or removed at the end.
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    for (const auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        CliRun r = runCliCapture({"range", "0", "99", "--long"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.range) << c.locale;
    }
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

namespace {
// Splits on '\n'; text after the last newline is dropped, and an empty string gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}
} // namespace

// A start computed for midnight is a start like any other, not an empty one.
TEST(Schedule, AComputedStartAtMidnightIsShown) {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString() + "/d";
    setenv("WAVELO_INI", (dir.path().toStdString() + "/wavelo.ini").c_str(), 1);
    // One meet and one event, so the computed schedule has a single start, at midnight.
    ASSERT_EQ(runCliCapture({"--data-dir", data, "meet", "create", "--name", "Night", "--date", "2026-12-13"}).code, 0);
    ASSERT_EQ(runCliCapture({"--data-dir", data, "--meet", "1", "event", "add", "--number", "1", "--discipline",
                             "100 FR", "--gender", "M"})
                  .code,
              0);
    CliRun r = runCliCapture({"--data-dir", data, "--meet", "1", "schedule", "--set-start"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u);
    // The second printed line must show "00:00" between tabs rather than an empty field.
    EXPECT_NE(lines[1].find("\t00:00\t"), std::string::npos) << lines[1];
}

// Every element of a dump names a line of the file, in both dialects, the defaults the reader
// fills in included.
TEST(LenexDump, EveryElementNamesItsLine) {
    QTemporaryDir dir;
    // The same small meet in both dialects: the old one with child elements, the new one with
    // attributes.
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"old.lef", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<LENEX>\n <VERSION>01.03.0007</VERSION>\n"
                    " <COMPETITIONS>\n  <COMPETITION>\n   <NAME>Cup</NAME>\n   <PERIODS>\n    <PERIOD>\n"
                    "     <NUM>1</NUM>\n     <EVENTS>\n      <EVENT id=\"10\">\n       <NUM>1</NUM>\n"
                    "      </EVENT>\n     </EVENTS>\n    </PERIOD>\n   </PERIODS>\n  </COMPETITION>\n"
                    " </COMPETITIONS>\n</LENEX>\n"},
        {"new.lef", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LENEX version=\"3.0\">\n"
                    "  <CONSTRUCTOR name=\"X\" version=\"1\">\n    <CONTACT email=\"a@b.c\" />\n  </CONSTRUCTOR>\n"
                    "  <MEETS>\n    <MEET name=\"Cup\" city=\"Bern\" nation=\"SUI\">\n      <SESSIONS>\n"
                    "        <SESSION number=\"1\" date=\"2026-12-13\">\n          <EVENTS>\n"
                    "            <EVENT eventid=\"10\" number=\"1\"><SWIMSTYLE distance=\"100\" relaycount=\"1\" "
                    "stroke=\"FREE\" /></EVENT>\n          </EVENTS>\n        </SESSION>\n      </SESSIONS>\n"
                    "    </MEET>\n  </MEETS>\n</LENEX>\n"},
    };
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // QFile::write with a C string writes up to its terminating zero.
        out.write(f.text);
        out.close();
        CliRun r = runCliCapture({"lenex", "dump", path.toStdString()});
        EXPECT_EQ(r.code, 0) << f.name << ": " << r.err;
        const auto lines = linesOf(r.out);
        ASSERT_GT(lines.size(), 5u) << f.name;
        // From the second line on, no dump line may begin with the column "0".
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_NE(lines[i].rfind("0\t", 0), 0u) << f.name << ": " << lines[i];
    }
}
