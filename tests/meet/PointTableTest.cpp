// Points formulas, points files and the choice of a table.

#include "meet/PointTable.h"

#include "core/values/SwimTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace wavelo::meet {
namespace {

// Text to hundredths of a second, so h("1:00.00") is 6000, the unit of every base and time in
// these tests.
std::int64_t h(const char* text) { return core::toHundredths(core::parseTime(text)); }

struct FormulaCase {
    const char* what;
    // Every formula takes the base first and the swum time second, both in hundredths, and returns
    // whole points.
    int (*formula)(std::int64_t, std::int64_t);
    std::int64_t base, time;
    int points;
};

TEST(PointFormulas, KnownValues) {
    // Worked numbers: 1000 × (2181 / 2500)³ is about 663.97, so the World Aquatics row's 663 shows
    // the fraction dropped, while DSV expects 664 for the same pair. For IPS, 0.93 × 2107 is
    // 1959.51, so 1960 is the fastest time still scored, at the 1100 maximum, and 1959 falls to 0.
    // An inverted LIFESAVING base turns the ratio over: 5000 against -10000 scores like twice the
    // base, 200.
    const FormulaCase cases[] = {
        {"DSV time = base", dsvPoints, h("1:00.00"), h("1:00.00"), 1000},
        {"DSV twice the base", dsvPoints, h("1:00.00"), h("2:00.00"), 125},
        {"DSV a third of the base is capped", dsvPoints, h("1:00.00"), h("20.00"), 9999},
        {"DSV faster than a third", dsvPoints, h("1:00.00"), h("10.00"), 9999},
        {"DSV men 50 free 25.00 (half-hundredth step)", dsvPoints, h("21.81"), h("25.00"), 664},
        {"DSV men 50 free 24.43", dsvPoints, h("21.81"), h("24.43"), 711},
        {"DSV women 50 free 27.00 (no step)", dsvPoints, h("24.51"), h("27.00"), 748},
        {"DSV no base", dsvPoints, 0, h("27.00"), 0},
        {"DSV inverted base counts as its size", dsvPoints, -h("1:00.00"), h("1:00.00"), 1000},
        {"LIFESAVING 1 x base", lifesavingPoints, 10000, 10000, 1000},
        {"LIFESAVING 1.5 x base", lifesavingPoints, 10000, 15000, 461},
        {"LIFESAVING 2 x base", lifesavingPoints, 10000, 20000, 200},
        {"LIFESAVING 2.5 x base", lifesavingPoints, 10000, 25000, 80},
        {"LIFESAVING 2.75 x base", lifesavingPoints, 10000, 27500, 40},
        {"LIFESAVING 3 x base", lifesavingPoints, 10000, 30000, 0},
        {"LIFESAVING slower than 3 x base", lifesavingPoints, 10000, 40000, 0},
        {"LIFESAVING faster than base: no upper limit", lifesavingPoints, 10000, 5000, 1818},
        {"LIFESAVING inverted base: d = base / time", lifesavingPoints, -10000, 5000, 200},
        {"WORLDAQUATICS time = base", worldAquaticsPoints, 2091, 2091, 1000},
        {"WORLDAQUATICS truncates", worldAquaticsPoints, h("21.81"), h("25.00"), 663},
        {"WORLDAQUATICS twice the base", worldAquaticsPoints, 5000, 10000, 125},
        {"WORLDAQUATICS no base", worldAquaticsPoints, 0, 10000, 0},
        {"IPS time = base", ipsPoints, 2107, 2107, 1000},
        {"IPS 19.60 on 21.07 (just above 0.93 x base)", ipsPoints, 2107, 1960, 1100},
        {"IPS 19.59 on 21.07 (below 0.93 x base)", ipsPoints, 2107, 1959, 0},
        {"IPS 22.00 on 21.07", ipsPoints, 2107, 2200, 937},
        {"IPS exactly 0.93 x base", ipsPoints, 10000, 9300, 1100},
        {"IPS one hundredth below 0.93 x base", ipsPoints, 10000, 9299, 0},
        {"IPS no base", ipsPoints, 0, 2200, 0},
    };
    // The case's label goes into the failure message, so a failing row is named without a loop
    // index.
    for (const auto& c : cases)
        EXPECT_EQ(c.formula(c.base, c.time), c.points) << c.what;
}

// The inverse must give the slowest time that still earns the points: t scores exactly them and t
// + 1 scores something else.
TEST(PointFormulas, IpsInverseGivesTheSlowestTimeOfThePoints) {
    EXPECT_EQ(ipsTimeForPoints(2107, 1000), 2107);
    for (int points : {1, 500, 937, 999, 1050, 1100}) {
        const std::int64_t t = ipsTimeForPoints(2107, points);
        ASSERT_GT(t, 0) << points;
        EXPECT_EQ(ipsPoints(2107, t), points) << points;
        EXPECT_NE(ipsPoints(2107, t + 1), points) << points;
    }
    // No time exists for 0 points, for more than the 1100 maximum, or without a base; each of
    // these gives 0.
    EXPECT_EQ(ipsTimeForPoints(2107, 0), 0);
    EXPECT_EQ(ipsTimeForPoints(2107, 1101), 0);
    EXPECT_EQ(ipsTimeForPoints(0, 900), 0);
}

TEST(PointFormulas, WorldAquaticsAgreesWithTheFloatingFormulaAwayFromWholeNumbers) {
    // The integer form is exact; the double form may only differ where the cube is a whole number.
    for (std::int64_t t = 2000; t < 6000; t += 7) {
        const double x = 1000.0 * std::pow(2091.0 / static_cast<double>(t), 3);
        // Near a whole number, rounding in pow can leave x just under it and static_cast would
        // then cut a point too many, so those t are not compared.
        if (std::fabs(x - std::round(x)) > 1e-6) {
            EXPECT_EQ(worldAquaticsPoints(2091, t), static_cast<int>(x)) << t;
        }
    }
}

TEST(Disciplines, KeysAndTexts) {
    // Relay keys carry the count first, as 4_100_me; {57, 0, 2, 6} falls back to id_57, and a
    // negative third member gives an empty key.
    EXPECT_EQ(disciplineKey({2, 0, 2, 0}), "100_fr");
    EXPECT_EQ(disciplineKey({0, 1, 2, 4}), "4_100_me");
    EXPECT_EQ(disciplineKey({57, 0, 2, 6}), "id_57");
    EXPECT_EQ(disciplineKey({0, 0, -1, 0}), "");
    const struct {
        const char* text;
        std::string key;
    } cases[] = {{"100 FR", "100_fr"},       {"4x100 ME", "4_100_me"}, {"50m fly", "50_de"},     {"200 back", "200_ba"},
                 {"4 x 200 FR", "4_200_fr"}, {"1500 free", "1500_fr"}, {"100 breast", "100_br"}, {"400 IM", "400_me"}};
    for (const auto& c : cases) {
        // Short codes, English stroke words, 4x100 with or without spaces and a trailing m must
        // all reach the same keys disciplineKey builds.
        const auto d = parseDisciplineText(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(disciplineKey(*d), c.key) << c.text;
    }
    // Refused: empty text, a stroke without a distance, an unknown distance (99) or stroke (XX), a
    // relay count of 7, and a distance alone.
    for (const char* bad : {"", "FR", "99 FR", "100 XX", "7x100 FR", "100"})
        EXPECT_FALSE(parseDisciplineText(bad)) << bad;
}

// Sections are tried in file order: [MEN 25-29;35] covers ages 25 to 29 plus 35, [MEN] all other
// men, [ALL] everyone; no Info line is given.
const char* kMastersFile = R"(; masters table
[Header]
Formula=dsv
Title=Masters
LenexName=Masters table
[MEN 25-29;35]
50_fr=25.00
4_100_fr=4:00.00
[MEN]
50_fr=30.00
[WOMEN 0-29]
50_fr=28.00
[ALL]
50_fr=40.00
)";

TEST(PointFiles, SectionsByGenderAndAge) {
    auto t = TRBFPointTable::parse(kMastersFile, "masters.len");
    ASSERT_TRUE(t->warnings.empty()) << t->warnings.front().text();
    EXPECT_EQ(t->title, "Masters");
    // The file sets no Info, and the parser fills in ? for it.
    EXPECT_EQ(t->info, "?");
    EXPECT_EQ(t->lenexName, "Masters table");
    EXPECT_EQ(t->formula, PointFormula::Dsv);
    const Discipline free50{1, 0, 1, 0}, relay{0, 1, 2, 0};
    const core::SwimTime t25 = core::parseTime("25.00");
    const struct {
        int gender, age;
        std::int64_t base;
    } cases[] = {
        {0, 27, 2500},                // first section that fits
        {0, 35, 2500},                // single age of the list
        {0, 30, 3000},                // falls to the open men's section
        {1, 20, 2800}, {1, 40, 4000}, // any gender
        {2, 50, 4000},                // mixed: only the any-gender section
    };
    // Age 30 misses [MEN 25-29;35] and falls to the open [MEN] base of 3000; women aged 40 are
    // past [WOMEN 0-29] and reach [ALL] at 4000.
    for (const auto& c : cases)
        EXPECT_EQ(t->baseFor(free50, c.gender, c.age), c.base) << c.gender << "/" << c.age;
    // A time equal to its section's base scores 1000: 25.00 against the 2500 of men aged 27.
    EXPECT_EQ(t->points(free50, 0, t25, 27), 1000);
    EXPECT_EQ(t->points(relay, 0, core::parseTime("4:00.00"), 27), 1000);
    EXPECT_EQ(t->points(relay, 0, core::parseTime("4:00.00"), 30), 0); // key missing in that section
    EXPECT_EQ(t->points(free50, 0, 10, 27), 0);                        // no valid time
    // The combined table keeps the largest base of a key.
    EXPECT_EQ(t->pointsAnyGender(free50, core::parseTime("40.00")), 1000);
}

TEST(PointFiles, BadLinesAreNamedAndTheOthersKept) {
    const char* text = "[Header]\n"           // 1
                       "Formula=LIFESAVING\n" // 2
                       "[MEN]\n"              // 3
                       "50_fr=30.00\n"        // 4
                       "this line is wrong\n" // 5
                       "100_fr=0\n"           // 6
                       "100_ba=-1:10.00\n"    // 7 negative: inverted, LIFESAVING only
                       "100_xx=1:00.00\n"     // 8
                       "200_fr=abc\n"         // 9
                       "[WOMEN 10-x]\n"       // 10
                       "50_fr=31.00\n"        // 11 (belongs to the refused section)
                       "[WOMEN\n"             // 12
                       "[WOMEN]\n"            // 13
                       "50_fr=32.00\n"        // 14
                       "50_fr=31.50\n";       // 15 repeat keeps the larger
    auto t = TRBFPointTable::parse(text, "bad.len");
    std::vector<std::string> where;
    for (const auto& w : t->warnings)
        where.push_back(w.where);
    EXPECT_EQ(where, (std::vector<std::string>{"bad.len, line 5", "bad.len, line 6", "bad.len, line 8",
                                               "bad.len, line 9", "bad.len, line 10", "bad.len, line 12"}));
    EXPECT_EQ(t->formula, PointFormula::LifeSaving);
    ASSERT_EQ(t->sections.size(), 2u);
    // 100_fr=0 is not kept as a base, and 100_ba keeps its sign as -7000 because the formula is
    // LIFESAVING.
    EXPECT_EQ(t->sections[0].base, (std::map<std::string, std::int64_t>{{"50_fr", 3000}, {"100_ba", -7000}}));
    // Of the repeated 50_fr lines, 32.00 wins over 31.50.
    EXPECT_EQ(t->sections[1].base.at("50_fr"), 3200);
}

TEST(PointFiles, NegativeBaseOutsideLifesavingIsRefused) {
    // The negative base LIFESAVING keeps is refused under DSV, yet the rest of the section is
    // still read, so 100_fr stays at 6000.
    auto t = TRBFPointTable::parse("[Header]\nFormula=DSV\n[MEN]\n50_fr=-30.00\n100_fr=1:00.00\n", "neg.len");
    ASSERT_EQ(t->warnings.size(), 1u);
    EXPECT_NE(t->warnings[0].message.find("negative"), std::string::npos);
    EXPECT_EQ(t->sections[0].base.count("50_fr"), 0u);
    EXPECT_EQ(t->sections[0].base.at("100_fr"), 6000);
}

TEST(PointFiles, UnknownFormulaFallsBackToDsvAndSaysSo) {
    // The one warning reports the unknown formula; the section itself loads without complaint.
    auto t = TRBFPointTable::parse("[Header]\nFormula=GB\n[MEN]\n50_fr=30.00\n", "gb.len");
    EXPECT_EQ(t->formula, PointFormula::Dsv);
    ASSERT_EQ(t->warnings.size(), 1u);
}

TEST(PointFiles, NoSectionsMeansNoDataAndATitleThatSaysSo) {
    // With no sections the title is built from the file name with its directory removed, and
    // points come out as 0.
    auto t = TRBFPointTable::parse("", "/some/dir/missing.len");
    EXPECT_EQ(t->title, "missing.len file not found or wrong data!");
    EXPECT_EQ(t->points({1, 0, 1, 0}, 0, core::parseTime("25.00"), 20), 0);
}

TEST(PointTables, ShippedTablesAreOfferedAndReadable) {
    QTemporaryDir dir;
    // Even an empty definitions directory yields the shipped tables and the IPS entry among the
    // choices.
    const auto choices = pointTableChoices(dir.path().toStdString());
    std::vector<std::string> names;
    for (const auto& c : choices)
        names.push_back(c.stored);
    for (const char* shipped : {"lenpunkte.len", "worldaquatics-2025-lcm.len", "worldaquatics-2025-scm.len",
                                "worldaquatics-2016-lcm.len", "worldaquatics-2016-scm.len", "@@+ips+@@2009"})
        EXPECT_NE(std::find(names.begin(), names.end(), shipped), names.end()) << shipped;
    // Every shipped file must parse without a warning and hold at least one section.
    for (const auto& [name, text] : shippedPointFiles()) {
        auto t = TRBFPointTable::parse(text, name);
        EXPECT_TRUE(t->warnings.empty()) << name << ": " << t->warnings.front().text();
        EXPECT_FALSE(t->sections.empty()) << name;
    }
    // The default table keeps the DSV formula; the world-aquatics ones say theirs.
    auto len = openPointTable("LENPUNKTE.LEN", dir.path().toStdString(), 1);
    ASSERT_TRUE(len);
    EXPECT_EQ((*len)->points({1, 0, 1, 0}, 0, core::parseTime("25.00"), 20), 664);
    auto wa = openPointTable("worldaquatics-2025-lcm.len", dir.path().toStdString(), 1);
    ASSERT_TRUE(wa);
    EXPECT_EQ((*wa)->lenexName, "AQUA Point Scoring");
    EXPECT_EQ((*wa)->points({1, 0, 1, 0}, 0, core::parseTime("20.91"), 20), 1000);
    // timeForPoints is the inverse: 1000 points map back to the 20.91 base.
    EXPECT_EQ((*wa)->timeForPoints({1, 0, 1, 0}, 0, 1000, 20), core::parseTime("20.91"));
}

TEST(PointTables, DefinitionsDirectoryWinsAndInstallKeepsOwnFiles) {
    QTemporaryDir dir;
    const QString own = QDir(dir.path()).filePath("lenpunkte.len");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Header]\nTitle=Own\n[MEN]\n50_fr=50.00\n");
    }
    // The own file written first must survive, so lenpunkte.len is missing from the written names
    // while the other shipped files appear.
    const auto written = installShippedPointFiles(dir.path().toStdString());
    EXPECT_EQ(std::count(written.begin(), written.end(), "lenpunkte.len"), 0);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("worldaquatics-2016-scm.len")));
    auto t = openPointTable("lenpunkte.len", dir.path().toStdString(), 1);
    ASSERT_TRUE(t);
    // The file in the directory is read, not the shipped text of the same name.
    EXPECT_EQ((*t)->title, "Own");
    // A second install finds every file present and writes nothing.
    EXPECT_TRUE(installShippedPointFiles(dir.path().toStdString()).empty());
}

// A table is read once, but a file saved again (a new size or time of change) is read again at once.
TEST(PointTables, ASharedTableFollowsItsFile) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("own.len");
    auto write = [&](const char* text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("[Header]\nTitle=First\n[MEN]\n50_fr=50.00\n");
    // Two requests for an unchanged file share one table object.
    const auto a = sharedPointTable("own.len", dir.path().toStdString(), 1);
    const auto b = sharedPointTable("own.len", dir.path().toStdString(), 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get(), b->get()) << "read once";
    EXPECT_EQ((*a)->title, "First");
    // The second text is longer than the first, so the size changes even if both writes share one
    // time of change.
    write("[Header]\nTitle=Second one\n[MEN]\n50_fr=40.00\n");
    const auto c = sharedPointTable("own.len", dir.path().toStdString(), 1);
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)->title, "Second one");
    EXPECT_EQ((*a)->title, "First") << "a table in use stays as it was";
    // A name with a path part is refused here just as openPointTable refuses it.
    EXPECT_FALSE(sharedPointTable("../own.len", dir.path().toStdString(), 1));
}

TEST(PointTables, NamesWithAPathAreRefused) {
    // Parent references, absolute paths, subdirectories, a drive-letter path, .. alone and the
    // empty name all give no table.
    for (const char* bad : {"../lenpunkte.len", "/etc/passwd", "sub/x.len", "C:\\x.len", "..", ""}) {
        auto t = openPointTable(bad, "/tmp", 1);
        EXPECT_FALSE(t) << bad;
    }
    // A plain name that is not there is no failure: it yields a table whose title reports the
    // missing file.
    auto missing = openPointTable("nothing-here.len", "/tmp", 1);
    ASSERT_TRUE(missing);
    EXPECT_EQ((*missing)->title, "nothing-here.len file not found or wrong data!");
}

TEST(PointTables, InternationalPointScore) {
    // No directory is needed for IPS; with 0 as the last argument the title reads SC, and
    // reload(1) below switches to LC.
    auto t = openPointTable("@@+ips+@@2009", {}, 0);
    ASSERT_TRUE(t);
    EXPECT_TRUE((*t)->isIps());
    EXPECT_EQ((*t)->title, "IPS SC 2009");
    EXPECT_EQ((*t)->lenexName, "International Point Score");
    const Discipline free50{1, 0, 1, 0}, free100{2, 0, 2, 0};
    // Against the 21.07 base, 21.07 gives 1000, 19.60 the 1100 maximum, and 19.59, faster than
    // 0.93 of the base, 0.
    EXPECT_EQ((*t)->points(free50, 0, core::parseTime("21.07"), 20), 1000);
    EXPECT_EQ((*t)->points(free50, 0, core::parseTime("19.60"), 20), 1100);
    EXPECT_EQ((*t)->points(free50, 0, core::parseTime("19.59"), 20), 0);
    EXPECT_EQ((*t)->points(free100, 0, core::parseTime("46.38"), 20), 1000);
    EXPECT_EQ((*t)->points(free50, 2, core::parseTime("21.07"), 20), 0); // mixed gender
    EXPECT_EQ((*t)->timeForPoints(free50, 0, 1000, 20), core::parseTime("21.07"));
    // A pool without its own block of the year uses the 25 m block.
    (*t)->reload(1);
    EXPECT_EQ((*t)->title, "IPS LC 2009");
    EXPECT_EQ((*t)->points(free50, 0, core::parseTime("21.07"), 20), 1000);
    // 2001 in a 25-yard pool: the 1650 yards use the 1500 slot (no value known: 0 points, no fault).
    auto y = openPointTable("@@+ips+@@2001", {}, 2);
    ASSERT_TRUE(y);
    EXPECT_EQ((*y)->points({0, 0, 14, 0}, 0, core::parseTime("15:00.00"), 20), 0);
    // A year with no IPS data opens nothing.
    EXPECT_FALSE(openPointTable("@@+ips+@@1999", {}, 0));
}

} // namespace
} // namespace wavelo::meet
