/*
 * Reads points-standings definitions (INI-style ".ptl" text), lists and loads them from the meet
 * directory and the definitions directory, and computes club, region, nation or person standings
 * from the meet's ranked results. parseStandingsDefinition first checks every line and then fills
 * a StandingsDefinition with defaults for missing keys. standingsChoices and
 * loadStandingsDefinition both install the two demo definitions before looking for files, and both
 * pass file text through the same parser and size limit. computeStandings walks the selected
 * events and their ranked age groups and gives each scoring row points, either by place or from a
 * points table. It adds the points to the row's group key in the first fitting age category, then
 * sorts and ranks each category into blocks, split by gender when asked.
 */
#include "meet/Standings.h"
#include "meet/Fees.h"
#include "meet/PointTable.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Results.h"

#include "core/settings/IniDocument.h"
#include "core/settings/SafeFile.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

// Upper bound for a definition's size (1 MiB), applied to parsed text and to files before they are
// listed or loaded.
constexpr std::int64_t kMaxDefinitionBytes = 1 << 20;

// Place scoring with club grouping: MaxResultsPerEvent is absent (0), so the per-event caps are
// lifted to 9999 and Count=8 stays the place cut-off.
const char* const kDemo =
    R"(; Points standings by place: the first eight of every event and age group score for their club.
; A club's every swimmer counts.
[HEADER]
CbxTitle=Demo: points by place (1st 10 ... 8th 1)
CbxTitle_de=Demo: Punkte nach Rang (1. 10 ... 8. 1)
PrnTitle=Club standings by place
grouping=CLUB
AgeGroups=0-11;12,13-15;16-999
[RANKING]
Count=8
MaxResultsPerSwimmer=99
r1=10
r2=8
r3=6
r4=5
r5=4
r6=3
r7=2
r8=1
)";

// Table scoring: MaxResultsPerEvent=1 is positive, so the parser lifts Count to 9999 and only the
// best result of each club per event and age group counts.
const char* const kDemo2 =
    R"(; Points standings from the meet's points table: each club's best swim of every event and age
; group scores; disqualified, withdrawn and late swims and missed qualifying times do not.
[HEADER]
CbxTitle=Demo: points of the meet's points table
CbxTitle_de=Demo: Punkte der Punktetabelle des Meetings
PrnTitle=Club standings by points
grouping=CLUB
AgeGroups=0-15;16-999
[RANKING]
PointTable=@@MEET@@
Count=16
MaxResultsPerEvent=1
MaxResultsPerRelayEvent=1
AlwaysUseEventPlace=1
ScoreWhenFinalScratchDisq=0
ScoreWhenMissedTimeStandards=0
)";

// Accepts an optional leading '+' and requires the whole trimmed text to be digits: "+12" gives
// 12, while "+", "" and "12x" fail. `out` is left unchanged on failure.
bool readInt(std::string_view text, int& out) {
    const std::string t = core::trim(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (b != e && *b == '+')
        ++b;
    const auto [end, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && end == e && b != e;
}

// Keys, in lower case, whose values must be whole numbers, plus every place key of the form 'r'
// followed by digits ("r12", but not "r" alone).
bool isNumericKey(const std::string& lower) {
    static const std::set<std::string> keys = {"sexsplitted",
                                               "sexdetailed",
                                               "relayfactor",
                                               "maxresults",
                                               "count",
                                               "alwaysuseeventplace",
                                               "maxresultsperswimmer",
                                               "maxresultsperevent",
                                               "maxresultsperrelayevent",
                                               "scorewhenfinalscratchdisq",
                                               "scorewhenmissedtimestandards",
                                               "scorefinalorprelim"};
    if (keys.count(lower))
        return true;
    return lower.size() > 1 && lower[0] == 'r' &&
           std::all_of(lower.begin() + 1, lower.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "0-11", "12,13-15": ages 0 to 999.
std::optional<std::vector<int>> ageList(const std::string& text) {
    // A set removes duplicates and keeps the ages sorted, which StandingsCategory::fits needs for
    // its binary search.
    std::set<int> ages;
    std::string item;
    auto take = [&](const std::string& it) {
        // Empty items, as in "12,,13", are skipped rather than refused.
        if (it.empty())
            return true;
        const auto dash = it.find('-');
        int a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!readInt(it, a))
                return false;
            b = a;
        } else if (!readInt(it.substr(0, dash), a) || !readInt(it.substr(dash + 1), b)) {
            return false;
        }
        // Refuses negative ages, reversed ranges such as "15-13", and ages above 999.
        if (a < 0 || b < a || b > 999)
            return false;
        for (int x = a; x <= b; ++x)
            ages.insert(x);
        return true;
    };
    // The appended comma flushes the last item; a space also ends an item.
    for (char c : text + ",") {
        if (c == ',' || c == ' ') {
            if (!take(item))
                return std::nullopt;
            item.clear();
        } else {
            item += c;
        }
    }
    // Text with no ages at all, such as ",,", is refused.
    if (ages.empty())
        return std::nullopt;
    return std::vector<int>(ages.begin(), ages.end());
}

// True only for a plain file name: no slash, backslash or colon, and not "." or "..".
bool bareName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != ".." && name.find(':') == std::string::npos;
}

std::string withExtension(const std::string& name) {
    const QString n = QString::fromStdString(name);
    // Adds ".ptl" unless the name already ends in it in any case, so "demo.PTL" stays as it is.
    return n.endsWith(QLatin1String(".ptl"), Qt::CaseInsensitive) ? name : name + ".ptl";
}

// The file of that name in the directory, in any case of the name; empty when there is none.
QString findFile(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return {};
    QDir d(QString::fromStdString(dir));
    // The comparison ignores case, so "demo.ptl" finds "Demo.PTL".
    for (const QString& f : d.entryList({QStringLiteral("*.ptl"), QStringLiteral("*.PTL")}, QDir::Files))
        if (f.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return d.filePath(f);
    return {};
}

} // namespace

bool StandingsCategory::fits(int age) const {
    // A category without an age list (the "0-99"/"0-999" case) takes every age.
    return ages.empty() || std::binary_search(ages.begin(), ages.end(), age);
}

// Returns the first problem found as an error naming "file:line"; on success the definition has
// its event caps or Count already adjusted against each other.
Outcome<StandingsDefinition> parseStandingsDefinition(std::string_view text, const std::string& fileName,
                                                      const std::string& language) {
    // Every line is checked first, so a typing error is named instead of read as a default.
    {
        int lineNo = 0;
        size_t pos = 0;
        std::string section;
        // The `<=` also reads a last line without a newline. After a trailing newline it yields
        // one more empty line, which is skipped.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string line = core::trim(text.substr(pos, end - pos));
            pos = end + 1;
            ++lineNo;
            // A UTF-8 byte order mark is removed from the first line only.
            if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
                line = core::trim(line.substr(3));
            if (line.empty() || line[0] == ';')
                continue;
            const std::string where = fileName + ":" + std::to_string(lineNo);
            if (line.front() == '[') {
                if (line.back() != ']')
                    return makeError("a section name must end with ']'", where);
                // Section names are compared in lower case, so "[Ranking]" counts as "ranking".
                section = core::toLowerUtf8(line.substr(1, line.size() - 2));
                continue;
            }
            const auto eq = line.find('=');
            // A key is required: "=5" is refused just like a line without '='.
            if (eq == std::string::npos || eq == 0)
                return makeError("the line is neither a section, a key=value line nor a comment", where);
            const std::string key = core::toLowerUtf8(core::trim(line.substr(0, eq)));
            int v = 0;
            // Number checks apply only in the header and ranking sections, so unknown sections may
            // hold any values.
            if ((section == "header" || section == "ranking") && isNumericKey(key) && !readInt(line.substr(eq + 1), v))
                return makeError("'" + core::trim(line.substr(0, eq)) + "' needs a whole number, not '" +
                                     core::trim(line.substr(eq + 1)) + "'",
                                 where);
            if (section == "ranking" && key == "pointtable") {
                const std::string table = core::trim(line.substr(eq + 1));
                // A named points table must not carry a directory; the meet's own table marker is
                // allowed as it is.
                if (table != kMeetPointTable && !bareName(table))
                    return makeError("the points table '" + table + "' must be a bare name", where);
            }
        }
        if (text.size() > static_cast<size_t>(kMaxDefinitionBytes))
            return makeError("the file is too large for a standings definition", fileName);
    }
    const core::IniDocument doc = core::IniDocument::parse(text);
    // `str` trims and falls back to `def` when the key is absent. `num` keeps `def` when the value
    // is absent or unreadable, though the line scan above already refused unreadable numeric
    // values.
    auto str = [&](const char* section, const std::string& key, const std::string& def) {
        auto v = doc.value(section, key);
        return v ? core::trim(*v) : def;
    };
    auto num = [&](const char* section, const char* key, int def) {
        int v = def;
        if (auto s = doc.value(section, key))
            readInt(*s, v);
        return v;
    };
    StandingsDefinition d;
    d.fileName = fileName;
    // A language-specific title is tried first; for example language "de" reads CbxTitle_de, then
    // plain CbxTitle.
    d.listTitle = language.empty() ? std::string() : str("HEADER", "CbxTitle_" + language, "");
    if (d.listTitle.empty())
        d.listTitle = str("HEADER", "CbxTitle", "");
    if (d.listTitle.empty())
        return makeError("the definition has no CbxTitle in [HEADER]", fileName);
    // PrnTitle defaults to the list title, and PrnHead defaults to PrnTitle.
    d.prnTitle = str("HEADER", "PrnTitle", d.listTitle);
    d.prnHead = str("HEADER", "PrnHead", d.prnTitle);
    const std::string grouping = core::toUpperUtf8(str("HEADER", "grouping", "CLUB"));
    // Any other grouping text, including a misspelt one, means Club.
    d.grouping = grouping == "REGION"   ? Grouping::Region
                 : grouping == "NATION" ? Grouping::Nation
                 : grouping == "PERSON" ? Grouping::Person
                                        : Grouping::Club;
    d.sexSplitted = num("HEADER", "sexSplitted", 0) != 0;
    // A gender-detailed view is kept only when the blocks are not already split by gender and the
    // grouping is not per person.
    d.sexDetailed = num("HEADER", "sexDetailed", 0) != 0 && !d.sexSplitted && d.grouping != Grouping::Person;
    // Relays score nothing by default in person standings (factor 0) and count once in group
    // standings.
    d.relayFactor = num("HEADER", "RelayFactor", d.grouping == Grouping::Person ? 0 : 1);
    d.maxResults = num("HEADER", "MaxResults", 9999);
    // Spaces are removed before reading each category. "0-99" and "0-999" make an all-ages
    // category with no age list; for example "12,13-15" gets the ages 12 to 15.
    for (const std::string& item : core::splitList(str("HEADER", "AgeGroups", "0-999"), ';')) {
        StandingsCategory c;
        c.text = core::trim(item);
        std::string compact;
        for (char ch : c.text)
            if (ch != ' ')
                compact += ch;
        if (compact.empty())
            continue;
        if (compact == "0-99" || compact == "0-999") {
            c.title = core::listItem(core::text("S7"), 2);
        } else {
            auto ages = ageList(compact);
            if (!ages)
                return makeError("AgeGroups: '" + c.text + "' is not a list of ages such as 0-11 or 12,13-15",
                                 fileName);
            c.ages = std::move(*ages);
            c.title = wavelo::fmt(core::listItem(core::text("S9"), 1), c.text);
        }
        d.categories.push_back(std::move(c));
    }
    d.count = num("RANKING", "Count", 0);
    d.alwaysUseEventPlace = num("RANKING", "AlwaysUseEventPlace", 1) != 0;
    d.pointTable = str("RANKING", "PointTable", "");
    d.maxResultsPerSwimmer = num("RANKING", "MaxResultsPerSwimmer", 0);
    d.maxResultsPerEvent = num("RANKING", "MaxResultsPerEvent", 0);
    // The -1 sentinel makes the relay cap inherit MaxResultsPerEvent when it is not given.
    d.maxResultsPerRelayEvent = num("RANKING", "MaxResultsPerRelayEvent", -1);
    if (d.maxResultsPerRelayEvent == -1)
        d.maxResultsPerRelayEvent = d.maxResultsPerEvent;
    d.scoreWhenFinalScratchDisq = num("RANKING", "ScoreWhenFinalScratchDisq", 1) != 0;
    d.scoreWhenMissedTimeStandards = num("RANKING", "ScoreWhenMissedTimeStandards", 1) != 0;
    d.scoreFinalOrPrelim = num("RANKING", "ScoreFinalorPrelim", 0);
    // Each "r<place>=<points>" pair fills the place table; "r1=10" gives place 1 ten points. Pairs
    // whose value is unreadable are ignored.
    for (const auto& [key, value] : doc.pairs("RANKING")) {
        const std::string k = core::toLowerUtf8(core::trim(key));
        int place = 0, points = 0;
        if (k.size() > 1 && k[0] == 'r' && readInt(k.substr(1), place) && readInt(value, points))
            d.placePoints[place] = points;
    }
    // Without a positive per-result cap (per swimmer for Person, per event otherwise), Count
    // limits the places and the event caps become 9999. With a positive cap, Count becomes 9999
    // and the cap alone limits.
    const int perResult = d.grouping == Grouping::Person ? d.maxResultsPerSwimmer : d.maxResultsPerEvent;
    if (perResult <= 0) {
        d.maxResultsPerEvent = 9999;
        d.maxResultsPerRelayEvent = 9999;
    } else {
        d.count = 9999;
    }
    return d;
}

std::vector<StandingsChoice> standingsChoices(const std::string& meetDir, const std::string& definitionsDir,
                                              const std::string& language) {
    (void)installDemoStandings(definitionsDir);
    std::vector<StandingsChoice> out;
    std::set<std::string> seen;
    // The meet directory comes first, so its file hides a file of the same name, in any case, in
    // the definitions directory.
    for (const std::string& dir : {meetDir, definitionsDir}) {
        if (dir.empty())
            continue;
        QDir d(QString::fromStdString(dir));
        for (const QString& f :
             d.entryList({QStringLiteral("*.ptl"), QStringLiteral("*.PTL")}, QDir::Files, QDir::Name)) {
            const std::string name = f.toStdString();
            if (!seen.insert(core::toLowerUtf8(name)).second)
                continue;
            const std::string path = d.filePath(f).toStdString();
            auto text = core::readWholeFile(path);
            // Unreadable, oversized and unparsable files are left out silently rather than
            // reported.
            if (!text || text->size() > static_cast<size_t>(kMaxDefinitionBytes))
                continue;
            auto def = parseStandingsDefinition(*text, name, language);
            if (def)
                out.push_back({name, path, def->listTitle});
        }
    }
    return out;
}

Outcome<StandingsDefinition> loadStandingsDefinition(const std::string& name, const std::string& meetDir,
                                                     const std::string& definitionsDir, const std::string& language) {
    // Only bare names are accepted, so a name cannot reach outside the two directories.
    if (!bareName(name))
        return makeError("a standings definition is named by its file name alone, without a directory", name);
    (void)installDemoStandings(definitionsDir);
    const std::string file = withExtension(name);
    QString path = findFile(meetDir, file);
    if (path.isEmpty())
        path = findFile(definitionsDir, file);
    if (path.isEmpty())
        return makeError("no standings definition of this name in the meet or definitions directory", file);
    // The size is checked from the file's metadata before the file is read.
    if (QFileInfo(path).size() > kMaxDefinitionBytes)
        return makeError("the file is too large for a standings definition", file);
    auto text = core::readWholeFile(path.toStdString());
    if (!text)
        return text.error();
    // The parsed definition carries the file name as found on disk, which may differ in case from
    // the name asked for.
    return parseStandingsDefinition(*text, QFileInfo(path).fileName().toStdString(), language);
}

Status installDemoStandings(const std::string& definitionsDir) {
    if (definitionsDir.empty())
        return {};
    // A demo is written only when no file of that name exists in any case, so an edited demo is
    // never overwritten. The loop stops at the first write failure.
    for (const auto& [name, text] : {std::pair{"demo.ptl", kDemo}, std::pair{"demo2.ptl", kDemo2}}) {
        if (!findFile(definitionsDir, name).isEmpty())
            continue;
        const std::string path = QDir(QString::fromStdString(definitionsDir)).filePath(name).toStdString();
        if (auto st = core::writeFileAtomically(path, text); !st)
            return st;
    }
    return {};
}

namespace {

// Totals of one group key in one category: c[0] and c[1] hold points by gender, c[2] the total,
// and c[3] the number of results counted in the current event and age group. `pairs` holds
// discipline and points per result for person standings.
struct Summary {
    std::string key;
    int gender = 0;
    std::vector<std::pair<std::string, std::int64_t>> pairs;
    std::int64_t c[4] = {0, 0, 0, 0};
};

struct Category {
    const StandingsCategory* def = nullptr;
    std::map<std::string, Summary> sums;
    // Running counters used to recount places inside the category when event places are not used
    // as they are.
    int placed = 0, lastRank = -1, lastPlace = 0;
};

struct PersonFacts {
    int gender = 0;
    int age = 0;
};

} // namespace

Outcome<std::vector<StandingsBlock>> computeStandings(store::MeetStore& store, const StandingsDefinition& def,
                                                      const std::string& eventsText,
                                                      const std::function<bool(const std::string&)>& progress) {
    auto events = selectedEvents(store, eventsText);
    if (!events)
        return events.error();
    const store::Database& db = *store.meet().dbMeeting();
    const store::Database* base = store.base().dbStamm();
    const auto& main = store.mainData();

    std::map<std::int64_t, PersonFacts> swimmers;
    // Each swimmer's gender and age are read once. Gender is clamped to 0..2 and taken modulo 2,
    // so 2 and negative values become 0. Age comes from the birth date, else from the birth year,
    // else 0.
    for (const auto& r : rows(db, "SELECT \"SW-ID\", IFNULL(Geschlecht, 0), IFNULL(Birthdate, ''), IFNULL(Jahrgang, 0) "
                                  "FROM schwimmer")) {
        PersonFacts f;
        f.gender = std::clamp(intOf(r[1]), 0, 2) % 2;
        const QDate d = QDate::fromString(QString::fromStdString(r[2].toText()), Qt::ISODate);
        f.age = d.isValid() ? main.ageOf(d) : intOf(r[3]) > 0 ? main.ageFromYear(intOf(r[3])) : 0;
        swimmers[r[0].toInt()] = f;
    }

    // Points from a points table: the meet's own, or one named by the definition.
    std::unique_ptr<Points> meetPoints;
    std::unique_ptr<TPointTable> table;
    // With neither a meet table nor a named table, points come from the place table.
    if (def.pointTable == kMeetPointTable) {
        meetPoints = std::make_unique<Points>(store);
    } else if (!def.pointTable.empty()) {
        auto t = openPointTable(def.pointTable, store.definitionsDir(), main.poolIndex());
        if (!t)
            return makeError("the points table cannot be used: " + t.error().text(), def.fileName);
        table = std::move(*t);
    }

    std::vector<Category> cats;
    for (const auto& c : def.categories)
        cats.push_back(Category{&c, {}, 0, -1, 0});
    // Caches each club's group key, so it is looked up once per club.
    std::map<std::string, std::string> keyOfClub;

    for (int event : *events) {
        const auto er = rows(db, "SELECT IFNULL(DiszipID, 0) FROM rennen WHERE Nummer = ?1", {p(event)});
        const int disciplineId = er.empty() ? 0 : intOf(er[0][0]);
        const std::string discipline = store::disciplineTextById(base, disciplineId, main.distanceUnit());
        const auto codes = store::disciplineCodes(base, disciplineId);
        const Discipline disc{disciplineId, codes.factor, codes.distance, codes.stroke};
        // A progress callback that returns false ends the computation with the error code
        // "CANCEL".
        if (progress && !progress(core::text("S18") + std::to_string(event) + "  " + discipline))
            return makeError("cancelled", "", "CANCEL");
        auto groups = rankedEvent(store, event);
        if (!groups)
            return groups.error();
        for (const auto& g : *groups) {
            // Places and per-event counts start again in every event and age group.
            for (auto& c : cats) {
                // The place counters and every key's per-event count start again for each ranked
                // group.
                c.placed = 0;
                c.lastRank = -1;
                c.lastPlace = 0;
                for (auto& [k, s] : c.sums)
                    s.c[3] = 0;
            }
            for (const auto& row : g.rows) {
                const int a = row.sortRank;
                // The loop stops at the first row ranked beyond Count, so no later row of the
                // group is looked at.
                if (a > def.count)
                    break;
                // Heats rows with a status never score; rows of later rounds with a status score
                // only when ScoreWhenFinalScratchDisq is set.
                if (row.round == core::stage::Prelim && row.status != 0)
                    continue;
                if (!def.scoreWhenFinalScratchDisq && row.status != 0)
                    continue;
                // A non-empty fee marker counts as a missed time standard.
                if (!def.scoreWhenMissedTimeStandards && !row.feeMarker.empty())
                    continue;
                // A non-zero ScoreFinalorPrelim restricts scoring to that one round code.
                if (def.scoreFinalOrPrelim != 0 && row.round != def.scoreFinalOrPrelim)
                    continue;
                std::string key;
                if (def.grouping == Grouping::Person) {
                    key = std::to_string(row.swId);
                } else {
                    auto k = keyOfClub.find(row.club);
                    if (k == keyOfClub.end())
                        k = keyOfClub.emplace(row.club, groupKeyOfClub(store, row.club, def.grouping)).first;
                    key = k->second;
                }
                // Rows whose club has no key under the grouping are left out.
                if (key.empty())
                    continue;
                // A swimmer missing from the swimmer table is taken as gender 0, age 0.
                const PersonFacts facts = swimmers.count(row.swId) ? swimmers[row.swId] : PersonFacts{};
                Category* cat = nullptr;
                for (auto& c : cats)
                    if (c.def->fits(facts.age)) {
                        cat = &c;
                        break;
                    }
                if (!cat)
                    continue;
                const int limit = row.relay ? def.maxResultsPerRelayEvent : def.maxResultsPerEvent;
                std::int64_t b = 0;
                if (meetPoints || table) {
                    // The fastest valid time of this round and the rounds before it, status 0 only.
                    std::map<int, std::pair<int, int>> rounds;
                    for (const auto& q : rows(db,
                                              "SELECT RecType, IFNULL(Zeit, 0), IFNULL(SortCode, 0) FROM meldung "
                                              "WHERE \"SW-ID\" = ?1 AND Nummer = ?2",
                                              {p(row.swId), p(event)}))
                        rounds[intOf(q[0])] = {intOf(q[1]), intOf(q[2])};
                    int best = 0;
                    // Walks back from the row's round through at most four rounds and keeps the
                    // lowest time above 10 among rounds with sort code 0. For example, a final of
                    // 6012 after heats of 5998 scores with 5998.
                    for (int r = row.round, steps = 0; r != 0 && steps < 4; r = previousRound(r), ++steps) {
                        auto it = rounds.find(r);
                        if (it != rounds.end() && it->second.second == 0 && it->second.first > 10 &&
                            (best == 0 || it->second.first < best))
                            best = it->second.first;
                    }
                    if (best > 0)
                        b = meetPoints ? meetPoints->pointsOf(event, facts.gender, facts.age, best, 0)
                                       : table->points(disc, facts.gender, best, facts.age);
                } else {
                    // With AlwaysUseEventPlace the ranked place scores as it is. Otherwise places
                    // are counted inside the category: a key already at its limit gets place -1
                    // (no points) and takes no place, and equal ranks share a place, so ranks
                    // 1,2,2,4 give places 1,2,2,4.
                    int place = a;
                    if (!def.alwaysUseEventPlace) {
                        auto s = cat->sums.find(key);
                        if (s != cat->sums.end() && s->second.c[3] >= limit) {
                            place = -1;
                        } else {
                            ++cat->placed;
                            if (a != cat->lastRank) {
                                cat->lastRank = a;
                                cat->lastPlace = cat->placed;
                            }
                            place = cat->lastPlace;
                        }
                    }
                    auto pp = def.placePoints.find(place);
                    b = pp == def.placePoints.end() ? 0 : pp->second;
                }
                // A relay factor of 0 removes relay points entirely.
                if (row.relay)
                    b *= def.relayFactor;
                // Rows worth no points create no summary, so a key appears only once it has
                // scored.
                if (b <= 0)
                    continue;
                auto [it, added] = cat->sums.try_emplace(key);
                Summary& s = it->second;
                if (added) {
                    s.key = key;
                    s.gender = facts.gender;
                }
                // Person standings keep every result and apply the cap later. Other groupings add
                // points only while the key is under this event's limit.
                if (def.grouping == Grouping::Person) {
                    s.pairs.emplace_back(discipline, b);
                } else if (s.c[3] < limit) {
                    ++s.c[3];
                    s.c[facts.gender] += b;
                    s.c[2] += b;
                }
            }
        }
    }
    if (def.grouping == Grouping::Person)
        for (auto& c : cats)
            for (auto& [k, s] : c.sums) {
                // The stable sort keeps event order among equal points, so the best
                // MaxResultsPerSwimmer results are summed; a cap of 0 or less sums nothing.
                std::stable_sort(s.pairs.begin(), s.pairs.end(),
                                 [](const auto& x, const auto& y) { return x.second > y.second; });
                std::int64_t sum = 0;
                const size_t n = std::min(s.pairs.size(), static_cast<size_t>(std::max(0, def.maxResultsPerSwimmer)));
                for (size_t i = 0; i < n; ++i)
                    sum += s.pairs[i].second;
                s.c[s.gender] = sum;
                s.c[2] = sum;
            }

    const std::string genders = core::text("S3");
    std::map<std::string, std::pair<std::string, std::string>> names; // key -> name, code
    // Names are cached per key. For person standings the code is the swimmer's club abbreviation,
    // and for the other groupings it is the key itself.
    auto nameOf = [&](const std::string& key) -> const std::pair<std::string, std::string>& {
        auto it = names.find(key);
        if (it != names.end())
            return it->second;
        std::string code = key;
        if (def.grouping == Grouping::Person) {
            const auto r = rows(db, "SELECT IFNULL(KlubAbk, '') FROM schwimmer WHERE \"SW-ID\" = ?1",
                                {p(static_cast<std::int64_t>(std::atoll(key.c_str())))});
            code = r.empty() ? std::string() : r[0][0].toText();
        }
        return names.emplace(key, std::pair{groupName(store, key, def.grouping), code}).first->second;
    };
    std::vector<StandingsBlock> blocks;
    for (const auto& c : cats) {
        // Gender-split definitions give two blocks per category (slots 0 and 1); otherwise one
        // block of totals (slot 2).
        const std::vector<int> slots = def.sexSplitted ? std::vector<int>{0, 1} : std::vector<int>{2};
        for (int slot : slots) {
            StandingsBlock block;
            block.slot = slot;
            block.heading =
                core::trim(slot == 2 ? c.def->title : core::listItem(genders, slot + 1) + "  " + c.def->title);
            std::vector<StandingsLine> lines;
            for (const auto& [k, s] : c.sums) {
                StandingsLine l;
                l.key = k;
                const auto& nc = nameOf(k);
                l.name = nc.first;
                l.code = nc.second;
                l.points[0] = s.c[0];
                l.points[1] = s.c[1];
                l.points[2] = s.c[2];
                l.value = s.c[slot];
                lines.push_back(std::move(l));
            }
            // Ordered by points descending, then by name, then by key, so the order is fully
            // determined.
            std::stable_sort(lines.begin(), lines.end(), [](const StandingsLine& x, const StandingsLine& y) {
                if (x.value != y.value)
                    return x.value > y.value;
                if (x.name != y.name)
                    return x.name < y.name;
                return x.key < y.key;
            });
            for (size_t i = 0; i < lines.size(); ++i) {
                // The list stops at MaxResults lines or at the first key without points in this
                // slot.
                if (static_cast<int>(i) >= def.maxResults || lines[i].value <= 0)
                    break;
                lines[i].tied = i > 0 && lines[i].value == lines[i - 1].value;
                // Equal points share the rank of the line before, so 30, 30, 20 are ranked 1, 1,
                // 3.
                lines[i].rank = lines[i].tied ? block.lines.back().rank : static_cast<int>(i) + 1;
                block.lines.push_back(lines[i]);
            }
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

} // namespace wavelo::meet
