// The shipped world-aquatics points tables against the points that real results files carry: every
// swim with a `points` attribute recomputed with the table of the file's year and course.

#include "core/values/SwimCodes.h"
#include "exchange/SafeZip.h"
#include "meet/PointTable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace wavelo::meet {
namespace {

// Every corpus file is named relative to WAVELO_CORPUS_DIR, so a checkout without the corpus gives
// paths that do not exist rather than a build error.
std::string corpus(const std::string& rel) { return std::string(WAVELO_CORPUS_DIR) + "/" + rel; }

// An unreadable file yields an empty string, which the test treats as a failure through
// ASSERT_FALSE(xml.empty()).
std::string readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// The XML of a .lef, or of the one .lef member of an .lxf.
std::string documentOf(const std::string& path) {
    std::string bytes = readFile(path);
    // Any path that does not end in ".lxf", including one shorter than four characters, is taken
    // as plain XML and returned as read.
    if (path.size() < 4 || path.substr(path.size() - 4) != ".lxf")
        return bytes;
    // A file that does not open as a zip gives an empty string, the same as a missing file.
    auto zip = exchange::SafeZip::open(std::move(bytes));
    if (!zip)
        return {};
    // Only the first .lef member that can be read is returned; later members are ignored.
    for (const auto& entry : zip->entriesWithSuffix(".lef"))
        if (auto member = zip->read(entry.name); member)
            return *member;
    return {};
}

// "00:01:02.34" -> 6234; -1 for "NT" or anything else.
long hundredths(const char* text) {
    int h = 0, m = 0, s = 0, c = 0;
    // All four fields must be read, so "NT", an empty attribute or a time without hundredths gives
    // -1; h * 60L makes the sum long before it is scaled.
    if (std::sscanf(text, "%d:%d:%d.%d", &h, &m, &s, &c) != 4)
        return -1;
    return ((h * 60L + m) * 60 + s) * 100 + c;
}

// The stroke maps to an index 0 to 4, the distance to its index and relaycount (1 when absent) to
// a relay kind; a stroke, distance or swimmer count the tables lack gives nullopt.
std::optional<Discipline> disciplineOf(const pugi::xml_node& swimstyle) {
    static const std::map<std::string, int> strokes = {
        {"FREE", 0}, {"FLY", 1}, {"BACK", 2}, {"BREAST", 3}, {"MEDLEY", 4}};
    const auto it = strokes.find(swimstyle.attribute("stroke").as_string());
    if (it == strokes.end())
        return std::nullopt;
    Discipline d;
    d.stroke = it->second;
    d.distanceIndex = core::distanceIndexOf(swimstyle.attribute("distance").as_int());
    const int count = swimstyle.attribute("relaycount").as_int(1);
    d.relayKind = -1;
    // If several kinds have the same swimmer count, the last one found is kept.
    for (int k = 0; k < core::kFactorCount; ++k)
        if (core::relaySwimmers(k) == count)
            d.relayKind = k;
    if (d.distanceIndex < 0 || d.relayKind < 0)
        return std::nullopt;
    return d;
}

// Swims are those checked against the table, agree those whose recomputed points equal the file's,
// and noBase those for which the table gave 0.
struct Agreement {
    int swims = 0, agree = 0, noBase = 0;
    // With no swims the percentage is 0, avoiding a division by zero.
    double percent() const { return swims ? 100.0 * agree / swims : 0; }
};

// XML that fails to parse returns all counts zero, which the caller rejects through
// ASSERT_GT(a.swims, 0).
Agreement agreement(const std::string& xml, const TPointTable& table) {
    Agreement a;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return a;
    // Events are indexed first by eventid, with gender 0 for M and 1 for F; mixed or unknown
    // genders and unmapped swim styles are left out, so their results are skipped.
    std::map<std::string, std::pair<Discipline, int>> events; // eventid -> discipline, gender
    for (auto ev : doc.select_nodes("//EVENT")) {
        const auto e = ev.node();
        const auto d = disciplineOf(e.child("SWIMSTYLE"));
        const std::string g = e.attribute("gender").as_string();
        if (d && (g == "M" || g == "F"))
            events[e.attribute("eventid").as_string()] = {*d, g == "M" ? 0 : 1};
    }
    // Only results carrying a points attribute count; results of unknown events, or with a time of
    // 0 or an unreadable one (-1), are skipped.
    for (auto res : doc.select_nodes("//RESULT[@points]")) {
        const auto r = res.node();
        const auto ev = events.find(r.attribute("eventid").as_string());
        const long t = hundredths(r.attribute("swimtime").as_string());
        if (ev == events.end() || t <= 0)
            continue;
        ++a.swims;
        const int points =
            table.points(ev->second.first, ev->second.second, core::fromHundredths(static_cast<int>(t)), 0);
        // A zero from the table is counted as well as compared, so a swim the file also scored 0
        // still agrees.
        if (points == 0)
            ++a.noBase;
        if (points == r.attribute("points").as_int())
            ++a.agree;
    }
    return a;
}

TEST(PointsCorpus, ShippedWorldAquaticsTablesAgreeWithResultsFiles) {
    if (!QDir(QString::fromStdString(corpus("lenex"))).exists())
        GTEST_SKIP() << "corpus not found at " << WAVELO_CORPUS_DIR << " (a checkout outside the workplace)";
    // Files whose points come from the table of their year and course must agree; the others
    // name the table they were computed with (a table the program does not ship) and are reported.
    const struct {
        const char* file;
        const char* table;
        int pool;
        const char* otherTable; // nullptr: the shipped table is the one the file used
    } cases[] = {
        {"lenex/halle_mdm_2025_results.lef", "worldaquatics-2025-lcm.len", 1, nullptr},
        {"lenex/erlangen_2025_results.lef", "worldaquatics-2025-lcm.len", 1, "FINA Point Scoring Long Course 2023"},
        {"lenex/erlangen_2025_results.lxf", "worldaquatics-2025-lcm.len", 1, "FINA Point Scoring Long Course 2023"},
        {"lenex/marienberg_iesc_2025_results.lef", "worldaquatics-2025-scm.len", 0, "an older short-course table"},
        {"lenex/innsbruck_2016_results.lef", "worldaquatics-2016-lcm.len", 1, "a 2012 table"},
        {"lenex/plovdiv_mladost_2021_results.lef", "worldaquatics-2016-scm.len", 0, "FINA Point Scoring 2020"},
    };
    // Each case loads its file, opens the named table for its pool, recounts and prints a summary;
    // only cases without otherTable must reach 99 % and have no zero-point swims.
    for (const auto& c : cases) {
        const std::string xml = documentOf(corpus(c.file));
        ASSERT_FALSE(xml.empty()) << c.file;
        auto table = openPointTable(c.table, {}, c.pool);
        ASSERT_TRUE(table) << c.table;
        const Agreement a = agreement(xml, **table);
        ASSERT_GT(a.swims, 0) << c.file;
        // The summary is cut to 255 characters by snprintf if file and table names are long.
        char line[256];
        std::snprintf(line, sizeof line, "%s with %s: %d of %d swims agree (%.2f %%)%s%s", c.file, c.table, a.agree,
                      a.swims, a.percent(), c.otherTable ? "; the file used " : "", c.otherTable ? c.otherTable : "");
        std::printf("%s\n", line);
        // The summary also goes into the test report under the file's name, so the agreement of
        // the tables that differ is kept.
        RecordProperty(c.file, line);
        if (!c.otherTable) {
            EXPECT_GE(a.percent(), 99.0) << line;
            EXPECT_EQ(a.noBase, 0) << c.file;
        }
    }
}

} // namespace
} // namespace wavelo::meet
