/*
 * Runs the value commands of wavelo-cli in-process through runCliCapture and checks the exit code,
 * standard output and standard error of each call. The cases fix the exit codes: 0 for success, 2
 * when a value was given but cannot be read, and 1 for a usage fault such as a missing or unknown
 * option or command.
 */
#include "CliTestUtil.h"

#include <gtest/gtest.h>

TEST(ValueCommands, PrintTheValueAndNothingElse) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;
    };
    // Each expected output is the whole of standard output, trailing newline included, so any
    // extra text fails the case. A zero time formats to an empty line. With a data folder that
    // does not exist, range still answers 0 to 99 with the general category text.
    const Case cases[] = {
        {{"time", "parse", "1:23.45"}, 0, "834050\n"},
        {{"time", "format", "234100"}, 0, "   23.4*\n"},
        {{"time", "format", "0"}, 0, "\n"},
        {{"time", "diff", "23.45", "23.47"}, 0, "-920\n"},
        {{"time", "diff", "234050", "234070", "--text"}, 0, "  -00.02\n"},
        {{"age", "--birth", "2010-12-15", "--age-date", "2024-12-10", "--rule", "1"}, 0, "13\n"},
        {{"--lang", "de", "range", "11", "12", "--long"}, 0, "11 - 12 Jahre\n"},
        {{"--lang", "de", "--data-dir", "/nonexistent", "range", "0", "99"}, 0, "allg.\n"},
    };
    for (const auto& c : cases) {
        CliRun r = runCliCapture(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST(ValueCommands, BadInputAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* errPart;
    };
    // Code 2 covers a bad date, an unknown rule and an operand that is not a number. Code 1 covers
    // a missing --birth, a missing operand, an unknown option or command, a non-numeric --meet and
    // an empty argument list.
    const Case cases[] = {
        {{"time", "format", "abc"}, 2, "'abc'"},
        {{"time", "parse", "fast"}, 2, "'fast'"},
        {{"time", "diff", "1:00.00", "x"}, 2, "second time"},
        {{"age", "--birth", "2010-13-45", "--age-date", "2024-01-01"}, 2, "--birth"},
        {{"age", "--birth", "2010", "--age-date", "2024-01-01", "--rule", "7"}, 2, "--rule"},
        {{"age", "--age-date", "2024-01-01"}, 1, "--birth"},
        {{"range", "1"}, 1, "missing"},
        {{"range", "a", "2"}, 2, "MIN"},
        {{"time", "format", "1", "--bogus"}, 1, "--bogus"},
        {{"nosuch"}, 1, "unknown command"},
        {{"--meet", "x", "range", "1", "2"}, 1, "--meet"},
        {{}, 1, "usage"},
    };
    for (const auto& c : cases) {
        CliRun r = runCliCapture(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        // Errors go only to standard error: standard output must stay empty in every failing case.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(ValueCommands, HelpAtEveryLevel) {
    EXPECT_EQ(runCliCapture({"--help"}).code, 0);
    CliRun group = runCliCapture({"time", "--help"});
    EXPECT_EQ(group.code, 0);
    EXPECT_NE(group.out.find("time parse"), std::string::npos);
    CliRun cmd = runCliCapture({"time", "parse", "--help"});
    EXPECT_EQ(cmd.code, 0);
    EXPECT_NE(cmd.out.find("usage: wavelo-cli time parse"), std::string::npos);
}

TEST(ValueCommands, MessagesComeFromTheChosenLanguage) {
    CliRun de = runCliCapture({"--lang", "de", "time", "format", "abc"});
    EXPECT_EQ(de.code, 2);
    EXPECT_NE(de.err.find("Zeitwert 'abc'"), std::string::npos) << de.err;
    CliRun us = runCliCapture({"--lang", "us", "time", "format", "abc"});
    EXPECT_NE(us.err.find("time value 'abc'"), std::string::npos) << us.err;
    // Choosing German changes only the message language; a valid value still succeeds.
    EXPECT_EQ(runCliCapture({"--lang", "de", "time", "format", "0"}).code, 0);
}
