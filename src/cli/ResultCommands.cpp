// Commands: result set, result splits|legs|comment|reaction, rank, results.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "exchange/Backup.h"
#include "meet/Comments.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Records.h"
#include "meet/RelaySwimmers.h"
#include "meet/Results.h"
#include "meet/Splits.h"
#include "meet/TRennTable.h"

#include <algorithm>
#include <ostream>

namespace wavelo::cli {

namespace {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// A round given as its code (99, 50, 9, 10, 20, 30, 8, 49) or as the letter of the result screen.
int roundArgument(const std::string& text) {
    // Letters match case-insensitively after trimming: " a " gives 10, "h" and "s" both give 50,
    // and "heats" gives 99.
    const std::string t = core::toUpperUtf8(core::trim(text));
    if (t == "A")
        return 10;
    if (t == "B")
        return 20;
    if (t == "C")
        return 30;
    if (t == "F")
        return 9;
    if (t == "H" || t == "S")
        return 50;
    if (t == "X")
        return 8;
    if (t == "Y")
        return 49;
    if (t == "HEATS")
        return 99;
    // Any other text must be a whole number naming a known stage. "20" is accepted, while "20x"
    // stops after 2 of its 3 characters and is refused. Text without digits makes std::stoi throw,
    // and that also ends in the usage error.
    try {
        size_t used = 0;
        const int code = std::stoi(t, &used);
        if (used == t.size() && core::isKnownStage(code))
            return code;
    } catch (...) {
    }
    throw CliError(ExitUsage,
                   "--round: '" + text + "' is not a round (99, 50, 9, 10, 20, 30, 8, 49 or A, B, C, F, H, X, Y)");
}

// The questions of a ranking answered from --yes / --no: yes marks every swimmer without time as
// not started and replaces later rounds; no leaves them. Without a flag the first question stops
// the command with its text.
class RankPrompter : public FlagPrompter {
public:
    explicit RankPrompter(std::optional<bool> answer) : FlagPrompter(answer), m_answer(answer) {}
    // Without --yes or --no, the base class still sees the question (rankCommand later checks
    // unanswered()). cancelPos is returned whatever the base class answered, so the ranking stops
    // at its first question. With a flag, every question gets 1 or 3.
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos, int def) override {
        if (!m_answer) {
            FlagPrompter::askChoice(text, captions, cancelPos, def);
            return cancelPos;
        }
        return *m_answer ? 1 : 3; // all not started / leave all
    }

private:
    std::optional<bool> m_answer;
};

// Sets one lane's time and/or status, then prints the lane with any record the swim equals or
// beats. Only --time or --status is required; every other field keeps what is stored.
int resultSet(Args& args, Context& ctx) {
    const auto event = args.intOption("--event");
    const auto roundText = args.option("--round");
    const auto heat = args.intOption("--heat");
    const auto lane = args.intOption("--lane");
    const auto timeText = args.option("--time");
    const auto status = args.intOption("--status");
    const auto judge = args.intOption("--judge");
    const auto fee = args.intOption("--fee");
    const auto ageGroup = args.intOption("--age-group");
    args.positional(0, 0);
    if (!event || !heat || !lane)
        throw CliError(ExitUsage, "give --event, --heat and --lane");
    if (!timeText && !status)
        throw CliError(ExitUsage, "give --time or --status");
    // Without --round, the heats (99) are meant.
    const int round = roundText ? roundArgument(*roundText) : 99;
    core::SwimTime time = 0;
    // An empty or blank --time leaves time at 0, so an empty --time clears the lane's time while
    // still counting as given.
    if (timeText && !core::trim(*timeText).empty()) {
        const core::TypedTime typed = core::readTypedTime(*timeText);
        if (!typed.ok())
            throw CliError(ExitBadInput, "--time: '" + *timeText + "': " + typed.problem);
        time = typed.value;
    }
    // Statuses run from 0 to kStatusCount - 1.
    if (status && (*status < 0 || *status >= core::kStatusCount))
        throw CliError(ExitBadInput, "--status: " + std::to_string(*status) + " is not a result status (0 to 8)");
    if (judge && (*judge < 0 || *judge > 9))
        throw CliError(ExitBadInput, "--judge: the finish judge's place is 0 to 9");
    if (fee && (*fee < 0 || *fee > 3))
        throw CliError(ExitBadInput, "--fee: the penalty-fee level is 0 to 3");

    auto s = openEventSession(ctx);
    store::Database& db = *s->store->meet().dbMeeting();
    // The event and the heat are checked against the database before any lane is looked up, so
    // each failure gets its own message.
    if (rows(db, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(store::Value(*event))}).empty())
        throw CliError(ExitBadInput, "--event: event " + std::to_string(*event) + " does not exist");
    if (rows(db, "SELECT 1 FROM meldung WHERE Nummer = ?1 AND RecType = ?2 AND Lauf = ?3",
             {p(store::Value(*event)), p(store::Value(round)), p(store::Value(*heat))})
            .empty())
        throw CliError(ExitBadInput, "--heat: event " + std::to_string(*event) + ", round " + std::to_string(round) +
                                         " has no heat " + std::to_string(*heat));
    meet::Results results(*s->store);
    meet::HeatRef ref{*event, round, *heat, ageGroup.value_or(0)};
    // lanes lives until the function ends, so row may point into it. If several rows of the lane
    // hold a swimmer, the last one is used.
    const auto lanes = results.laneRows(ref);
    const meet::LaneRow* row = nullptr;
    for (const auto& l : lanes)
        if (l.lane == *lane && l.rowid != 0)
            row = &l;
    if (!row)
        throw CliError(ExitBadInput, "event " + std::to_string(*event) + ", round " + std::to_string(round) +
                                         ", heat " + std::to_string(*heat) + ", lane " + std::to_string(*lane) +
                                         ": no swimmer in this lane");
    // What is not given stays as it was.
    meet::LaneResult r;
    r.lane = *lane;
    // The stored time carries the judge's place, which judgePlace reads back. --judge given uses
    // that place; a new time without --judge resets the place to 0; with neither given, the stored
    // place stays.
    r.time = timeText ? time : row->zeit;
    r.judge = judge ? *judge : timeText ? 0 : meet::judgePlace(row->zeit);
    r.sortCode = status ? *status : row->sortCode;
    r.feeLevel = fee ? *fee : row->mReuegeld;
    // saveLanes receives only this one lane of the heat.
    if (auto st = results.saveLanes(ref, {r}); !st)
        throw CliError(ExitBadInput, st.error().text());
    // The records the swim equals or beats, by their long names as the result list prints them.
    std::string record;
    // Each name is added once. The test is a substring search, so a name contained in one already
    // listed is also left out.
    for (const auto& n : meet::Records(*s->store).beatenBy(row->rowid))
        if (record.find(n.name) == std::string::npos)
            record += (record.empty() ? "" : ", ") + n.name;
    *ctx.out << "event\tround\theat\tlane\tname\ttime\tstatus\trecord\n";
    *ctx.out << *event << "\t" << round << "\t" << *heat << "\t" << *lane << "\t" << row->name << "\t"
             << core::trim(meet::resultTimeText(meet::composeResult(r.time, r.judge))) << "\t" << r.sortCode << "\t"
             << record << "\n";
    return ExitOk;
}

// ---- result details of one lane ----

// The lane a details command names: --event, --round, --heat, --lane (and --age-group), checked
// the way result set checks them.
struct LaneTarget {
    // The target owns the session, so the store it refers to stays open for as long as the target
    // lives.
    std::unique_ptr<EventSession> session;
    meet::HeatRef ref;
    meet::LaneRow row;
    // Built in laneTarget, with the round left out when it is 99.
    std::string where; // "event 1, heat 2, lane 4"
};

// Reads only the lane options and does not call positional, so each caller takes its own flags and
// positional arguments around it. The event must exist and the lane must hold a swimmer.
LaneTarget laneTarget(Args& args, Context& ctx) {
    const auto event = args.intOption("--event");
    const auto roundText = args.option("--round");
    const auto heat = args.intOption("--heat");
    const auto lane = args.intOption("--lane");
    const auto ageGroup = args.intOption("--age-group");
    if (!event || !heat || !lane)
        throw CliError(ExitUsage, "give --event, --heat and --lane");
    const int round = roundText ? roundArgument(*roundText) : 99;
    LaneTarget t;
    t.session = openEventSession(ctx);
    store::Database& db = *t.session->store->meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(store::Value(*event))}).empty())
        throw CliError(ExitBadInput, "--event: event " + std::to_string(*event) + " does not exist");
    t.ref = meet::HeatRef{*event, round, *heat, ageGroup.value_or(0)};
    // Event 1, round 99, heat 2, lane 4 gives "event 1, heat 2, lane 4"; with round 10 the text
    // gets ", round 10" after the event.
    t.where = "event " + std::to_string(*event) + (round != 99 ? ", round " + std::to_string(round) : "") + ", heat " +
              std::to_string(*heat) + ", lane " + std::to_string(*lane);
    meet::Results results(*t.session->store);
    // The last matching row with a swimmer wins. rowid stays 0 when none is found.
    for (const auto& l : results.laneRows(t.ref))
        if (l.lane == *lane && l.rowid != 0)
            t.row = l;
    if (t.row.rowid == 0)
        throw CliError(ExitBadInput, t.where + ": no swimmer in this lane");
    return t;
}

// Always throws. An unanswered question is checked first and is a refusal. Otherwise an error with
// a text id counts as a refusal and one without as bad input. Each message starts with the lane.
[[noreturn]] void refuseLane(const LaneTarget& t, const Error& e, const FlagPrompter* ask = nullptr) {
    if (ask && ask->unanswered())
        throw CliError(ExitRefused, t.where + ": " + *ask->unanswered() + " (answer with --yes or --no)");
    throw CliError(e.textId.empty() ? ExitBadInput : ExitRefused, t.where + ": " + e.text() + "; nothing stored");
}

// The lane's details as stored, one line: splits, legs, reaction and take-overs, comment.
void printDetails(const LaneTarget& t, Context& ctx) {
    meet::Splits splits(*t.session->store);
    // Details are optional: when findForEntry finds none, every detail field prints empty.
    const auto d = splits.findForEntry(t.row.rowid);
    const int n = splits.positions(t.ref.event);
    std::string splitText, legText, takeOvers;
    if (d) {
        // Only the race's own positions print, 50 m apart, so k = 2 gives "100=" followed by the
        // time without the judge's place. Zeros are skipped.
        for (int k = 1; k <= n && k <= meet::kMaxSplits; ++k)
            if (d->splits[static_cast<size_t>(k - 1)] > 0)
                splitText += (splitText.empty() ? "" : " ") + std::to_string(50 * k) + "=" +
                             core::trim(core::formatTime(meet::withoutJudge(d->splits[static_cast<size_t>(k - 1)])));
        for (std::int64_t id : d->legs)
            if (id != 0)
                legText += (legText.empty() ? "" : " ") + std::to_string(id);
        // Take-over slot 0 holds the reaction time. Slots from 1 on belong to legs 2 onward and
        // print as "2=...".
        for (int k = 2; k <= meet::kMaxLegs; ++k)
            if (!d->takeOvers[static_cast<size_t>(k - 1)].empty())
                takeOvers += (takeOvers.empty() ? "" : " ") + std::to_string(k) + "=" +
                             meet::takeOverText(d->takeOvers[static_cast<size_t>(k - 1)]);
    }
    *ctx.out << "event\tround\theat\tlane\tname\tsplits\tlegs\treaction\ttake_overs\tcomment\n";
    *ctx.out << t.ref.event << "\t" << t.ref.round << "\t" << t.ref.heat << "\t" << t.row.lane << "\t" << t.row.name
             << "\t" << splitText << "\t" << legText << "\t" << (d ? meet::takeOverText(d->takeOvers[0]) : "") << "\t"
             << takeOvers << "\t" << (d ? d->comment : "") << "\n";
}

int resultSplits(Args& args, Context& ctx) {
    // --clear is read before laneTarget and sets the minimum: with it no split is needed, without
    // it at least one.
    const bool clear = args.flag("--clear");
    LaneTarget t = laneTarget(args, ctx);
    const auto given = args.positional(clear ? 0 : 1, meet::kMaxSplits);
    std::vector<std::pair<int, core::SwimTime>> byDistance;
    // Clearing starts with a zero for every 50 m position up to kMaxSplits; the given splits
    // follow.
    if (clear)
        for (int k = 1; k <= meet::kMaxSplits; ++k)
            byDistance.push_back({50 * k, 0});
    // Every argument is checked before anything is stored, so one bad split leaves the lane as it
    // was.
    for (const auto& g : given) {
        const size_t eq = g.find('=');
        if (eq == std::string::npos)
            throw CliError(ExitUsage, "'" + g + "': give a split as METRES=TIME (like 100=55.43)");
        int metres = 0;
        try {
            size_t used = 0;
            // The distance must fill everything before '='. "100x=55.4" parses 3 of 4 characters
            // and is refused, like a non-number or zero.
            metres = std::stoi(g.substr(0, eq), &used);
            if (used != eq)
                metres = -1;
        } catch (...) {
            metres = -1;
        }
        if (metres <= 0)
            throw CliError(ExitBadInput, t.where + ": '" + g + "': the distance is not a number of metres");
        // An empty time after '=' keeps 0, which clears that split.
        const std::string text = core::trim(g.substr(eq + 1));
        core::SwimTime time = 0;
        if (!text.empty()) {
            if (const std::string why = core::timeTextProblem(text); !why.empty())
                throw CliError(ExitBadInput, t.where + ": '" + g + "': " + why + "; nothing stored");
            time = core::parseTime(text);
            if (time <= 0 || time > core::kMaxTime)
                throw CliError(ExitBadInput, t.where + ": '" + g + "' is not a swim time (like 55.43); nothing stored");
        }
        byDistance.push_back({metres, time});
    }
    auto& st = *t.session->store;
    meet::Splits splits(*t.session->store);
    if (clear) {
        // Positions beyond the race are refused by the checks: clear only those of the race.
        const int n = splits.positions(t.ref.event);
        // In a 200 m race (n = 4), zeros at 250 m and beyond are dropped, and given empty splits
        // that far out are dropped as well.
        byDistance.erase(std::remove_if(byDistance.begin(), byDistance.end(),
                                        [&](const auto& x) { return x.first / 50 > n && x.second == 0; }),
                         byDistance.end());
        // Given splits after the clearing win.
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [](const auto& a, const auto& b) { return a.second == 0 && b.second != 0; });
    }
    // The main data's split length is passed with the splits.
    if (auto r = splits.enterSplits(t.row.rowid, byDistance, st.mainData().splitLength()); !r)
        refuseLane(t, r.error());
    // Prints the lane's details as they are now stored.
    printDetails(t, ctx);
    return ExitOk;
}

// A late entry into a heat's lane (or a new heat after the last one), with the questions of the
// results page: a taken lane, a swimmer who does not fit the event.
int resultLate(Args& args, Context& ctx) {
    // --new-heat may stand in for --heat. A missing heat then passes 0 to lateEntry.
    const auto event = args.intOption("--event");
    const auto heat = args.intOption("--heat");
    const auto lane = args.intOption("--lane");
    const auto swimmer = args.intOption("--swimmer");
    const bool newHeat = args.flag("--new-heat");
    auto answer = yesNoFlags(args);
    args.positional(0, 0);
    if (!event || !lane || !swimmer || (!heat && !newHeat))
        throw CliError(ExitUsage, "give --event, --heat (or --new-heat), --lane and --swimmer");
    auto s = openEventSession(ctx);
    store::Database& db = *s->store->meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(store::Value(*event))}).empty())
        throw CliError(ExitBadInput, "--event: event " + std::to_string(*event) + " does not exist");
    const auto& md = s->store->mainData();
    // The lane must lie between the pool's first and last lane from the main data before the entry
    // is tried.
    if (*lane < md.firstLane() || *lane > md.lastLane())
        throw CliError(ExitBadInput, "--lane: " + std::to_string(*lane) + " is not a lane of this pool (" +
                                         std::to_string(md.firstLane()) + " to " + std::to_string(md.lastLane()) + ")");
    FlagPrompter prompter(answer);
    meet::Results results(*s->store, &prompter);
    // lateEntry returns the rowid of the entry, which is used below to read where the entry was
    // placed.
    auto r = results.lateEntry(*event, *swimmer, heat.value_or(0), *lane, newHeat);
    if (!r)
        failWith(r.error(), &prompter, true);
    // Reads heat, lane and status back from the stored entry rather than echoing the arguments;
    // with --new-heat, this is the only place the heat becomes known. An empty result prints only
    // the header.
    const auto placed = rows(db, "SELECT Lauf, Bahn, SortCode FROM meldung WHERE rowid = ?1", {p(store::Value(*r))});
    *ctx.out << "event\theat\tlane\tswimmer\tstatus\n";
    if (!placed.empty())
        *ctx.out << *event << "\t" << intOf(placed[0][0]) << "\t" << intOf(placed[0][1]) << "\t" << *swimmer << "\t"
                 << intOf(placed[0][2]) << "\n";
    return ExitOk;
}

int resultLegs(Args& args, Context& ctx) {
    // --yes or --no is taken before laneTarget reads the lane options.
    auto answer = yesNoFlags(args);
    LaneTarget t = laneTarget(args, ctx);
    std::vector<std::int64_t> legs;
    for (const auto& g : args.positional(1, meet::kMaxLegs)) {
        // Both "-" and "0" mean an empty leg, stored as 0.
        if (g == "-" || g == "0") {
            legs.push_back(0); // an empty leg
            continue;
        }
        std::int64_t id = 0;
        try {
            size_t used = 0;
            // A swimmer number must be a whole positive number. "12a" or "-3" is refused, and the
            // error names the leg, counted from 1.
            id = std::stoll(g, &used);
            if (used != g.size())
                id = -1;
        } catch (...) {
            id = -1;
        }
        if (id <= 0)
            throw CliError(ExitBadInput, t.where + ": leg " + std::to_string(legs.size() + 1) + ": '" + g +
                                             "' is not a swimmer number; nothing stored");
        legs.push_back(id);
    }
    meet::RelayCheckOptions options;
    // The club check and the age/gender check follow the Config settings, and each is on when its
    // setting is unset.
    options.checkClub = t.session->settings->readBool("Config", "chkStCheckKlub", true);
    options.checkAgeGender = t.session->settings->readBool("Config", "chkStCheckAgeSex", true);
    FlagPrompter prompter(answer);
    meet::RelaySwimmers relay(*t.session->store, &prompter, options);
    // enterLegs gets the legs in order. refuseLane reports any question the flags left unanswered.
    if (auto r = relay.enterLegs(t.row.rowid, legs); !r)
        refuseLane(t, r.error(), &prompter);
    printDetails(t, ctx);
    return ExitOk;
}

int resultComment(Args& args, Context& ctx) {
    const auto preset = args.intOption("--preset");
    LaneTarget t = laneTarget(args, ctx);
    // With --preset no positional text is allowed; without it, exactly one text is required.
    const auto given = args.positional(preset ? 0 : 1, preset ? 0 : 1);
    std::string comment;
    if (preset) {
        // The presets are read with the meet's directory and the data directory.
        const auto presets = meet::commentPresets(t.session->store->meet().directory(), t.session->dataDir);
        // Presets are numbered from 1, so --preset 2 takes presets[1]. A value of 0 or a number
        // past the last line is refused.
        if (*preset < 1 || static_cast<size_t>(*preset) > presets.size())
            throw CliError(ExitBadInput, "--preset: " + std::to_string(*preset) + " is not a line of " +
                                             meet::kCommentPresetsFile + " (" + std::to_string(presets.size()) +
                                             " presets)");
        comment = presets[static_cast<size_t>(*preset - 1)];
    } else {
        comment = given[0];
    }
    if (auto r = meet::Splits(*t.session->store).saveComment(t.row.rowid, comment); !r)
        refuseLane(t, r.error());
    printDetails(t, ctx);
    return ExitOk;
}

int resultReaction(Args& args, Context& ctx) {
    LaneTarget t = laneTarget(args, ctx);
    // Takes one to kMaxLegs values: the first is the reaction, and the next ones are the
    // take-overs of legs 2, 3 and onward.
    const auto given = args.positional(1, meet::kMaxLegs);
    std::array<std::optional<std::string>, meet::kMaxLegs> typed;
    // "=" leaves its slot empty, like any position not given; the help calls this keeping the
    // stored value.
    for (size_t k = 0; k < given.size(); ++k)
        if (given[k] != "=")
            typed[k] = given[k];
    if (auto r = meet::Splits(*t.session->store).enterTakeOvers(t.row.rowid, typed); !r)
        refuseLane(t, r.error());
    printDetails(t, ctx);
    return ExitOk;
}

// Collects the event numbers the selection names, from cursor rows with stage -1 only, in cursor
// order.
std::vector<int> selectedEvents(store::MeetStore& st, const std::string& selection) {
    meet::TRennTable cursor(*st.meet().dbMeeting(), st.base().dbStamm(), st.meetingIni());
    cursor.select(selection, true, true);
    std::vector<int> out;
    while (cursor.next())
        if (cursor.stage() == -1)
            out.push_back(cursor.number());
    return out;
}

// Which ranking an event needs now: the heats ranking while no later round has a result (it then
// recreates the later rounds without loss); otherwise the semi-final ranking when semi-finals have
// results and the final none yet, and the finals ranking.
struct Plan {
    // The rankings to run for one event. More than one may be set, and they run in the order
    // heats, semis, finals.
    bool heats = false, semis = false, finals = false;
};

// With no FinalsChanged flag and nothing swum after the heats, only the heats are ranked. With
// semi-final results and no result in the rounds after them, semis and finals are ranked;
// otherwise only finals.
Plan autoPlan(store::MeetStore& st, int event) {
    auto& db = *st.meet().dbMeeting();
    // Counts this event's entries that match an extra condition; an empty answer counts as 0.
    const auto count = [&](const std::string& where) {
        const auto r = rows(db, "SELECT count(*) FROM meldung WHERE Nummer = ?1 AND " + where, {p(event)});
        return r.empty() ? 0 : intOf(r[0][0]);
    };
    // A row has a result when it has a positive time or a non-zero status code; NULL counts as 0
    // for both.
    const char* result = "(IFNULL(Zeit, 0) > 0 OR IFNULL(SortCode, 0) <> 0)";
    Plan plan;
    const auto changed = rows(db, "SELECT IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = ?1", {p(event)});
    const bool finalsChanged = !changed.empty() && intOf(changed[0][0]) != 0;
    using namespace core::stage;
    using meet::detail::sqlStage, meet::detail::sqlStages;
    // Rows with a RecType below Prelim are the later rounds in this test.
    if (!finalsChanged && count("RecType < " + sqlStage(Prelim) + " AND " + result) == 0) {
        plan.heats = true;
        return plan;
    }
    plan.semis =
        count("RecType = " + sqlStage(Semi) + " AND " + result) > 0 &&
        count("RecType IN (" + sqlStages({SwimOffPrelim, Final, FinalA, FinalB, FinalC}) + ") AND " + result) == 0;
    plan.finals = true;
    return plan;
}

int rankCommand(Args& args, Context& ctx) {
    const std::string selection = args.option("--events").value_or("");
    // The round word is lowercased, so "Heats" also works. It defaults to auto.
    const std::string mode = core::toLowerUtf8(args.option("--round").value_or("auto"));
    const bool noBackup = args.flag("--no-backup");
    auto answer = yesNoFlags(args);
    args.positional(0, 0);
    if (mode != "auto" && mode != "heats" && mode != "semis" && mode != "finals")
        throw CliError(ExitUsage, "--round: '" + mode + "' is not auto, heats, semis or finals");
    auto s = openEventSession(ctx);
    // Each event builds its own Ranking, but all of them share this prompter, so a question left
    // open in any event ends the run.
    RankPrompter prompter(answer);
    // One transaction for the run (each event's own becomes a savepoint in it): a kill leaves every
    // event ranked or none. An event the user declines ends the run and keeps those before it.
    store::Transaction runTx(*s->store->meet().dbMeeting());
    // A transaction that fails to start ends the command before any event is ranked.
    if (!runTx.status())
        throw CliError(ExitBadInput, runTx.status().error().text());
    for (int event : selectedEvents(*s->store, selection)) {
        Plan plan;
        if (mode == "auto")
            plan = autoPlan(*s->store, event);
        else
            plan = Plan{mode == "heats", mode == "semis", mode == "finals"};
        meet::Ranking ranking(*s->store, &prompter);
        // In auto mode the final rows a semi-final ranking replaces hold no result yet.
        ranking.replaceWithoutAsking = mode == "auto" && plan.semis;
        // Checks each ranking's outcome in turn. An error ends the command, and an unanswered
        // question is reported through failWith. A false result means the user declined: the
        // events ranked so far are committed before the refusal.
        const auto run = [&](Outcome<bool> r) {
            if (!r)
                throw CliError(ExitBadInput, r.error().text());
            if (prompter.unanswered())
                failWith(makeError(""), &prompter, true);
            if (!*r) {
                if (auto st = runTx.commit(); !st)
                    throw CliError(ExitBadInput, st.error().text());
                throw CliError(ExitRefused, "event " + std::to_string(event) + ": ranking cancelled");
            }
        };
        // The three rankings run in this fixed order.
        if (plan.heats)
            run(ranking.rankHeats(event));
        if (plan.semis)
            run(ranking.rankSemis(event));
        if (plan.finals)
            run(ranking.rankFinals(event));
    }
    // One commit covers all events of the run.
    if (auto st = runTx.commit(); !st)
        throw CliError(ExitBadInput, st.error().text());
    // As the desktop program does after every ranking: the places just stored go into the rotating
    // set of automatic backups, unless those are switched off.
    if (!noBackup && s->settings->readInteger("Config", "AutoBackupMinutes", 10) > 0) {
        auto b = exchange::writeAutoBackup(s->dataDir, s->store->openMeetNumber(), WAVELO_VERSION);
        // A failed backup is only a warning. The ranking is already committed, and the command
        // still succeeds.
        if (!b)
            *ctx.err << "warning: automatic backup not written: " << b.error().text() << "\n";
    }
    // With each age group the record its fastest swim now equals or beats.
    *ctx.out << "event\tage_group\ttotal\tfinals\trecord\n";
    auto& db = *s->store->meet().dbMeeting();
    meet::Records records(*s->store);
    // The selection is read again after ranking, so the summary shows the stored totals per age
    // group.
    for (int event : selectedEvents(*s->store, selection))
        for (const auto& r :
             rows(db,
                  "SELECT k.Code, IFNULL(k.Total, 0), IFNULL(k.FinalsEff, 0) FROM kategorie k JOIN rennen r "
                  "ON r.\"RN-ID\" = k.\"RN-ID\" WHERE r.Nummer = ?1 ORDER BY k.Code",
                  {p(event)})) {
            // When brokenBy finds a record, the second element of its answer is printed; otherwise
            // the field stays empty.
            const auto broken = records.brokenBy(event, intOf(r[0]));
            *ctx.out << event << "\t" << intOf(r[0]) << "\t" << intOf(r[1]) << "\t" << intOf(r[2]) << "\t"
                     << (broken ? broken->second : std::string()) << "\n";
        }
    return ExitOk;
}

// Prints the ranked list of each selected event as TSV, one row per swimmer within each age group.
// The first event that fails to rank stops the command.
int resultsCommand(Args& args, Context& ctx) {
    const std::string selection = args.option("--events").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    *ctx.out << "event\tage_group\tplace\tname\tclub\ttime\tstatus\tpoints\n";
    for (int event : selectedEvents(*s->store, selection)) {
        auto groups = meet::rankedEvent(*s->store, event);
        if (!groups)
            throw CliError(ExitBadInput, groups.error().text());
        for (const auto& g : *groups) {
            // An age group without an age text shows its code instead.
            const std::string age = g.ageText.empty() ? std::to_string(g.katCode) : g.ageText;
            // Times are trimmed, and zero points print as an empty field.
            for (const auto& r : g.rows)
                *ctx.out << event << "\t" << age << "\t" << r.placeText << "\t" << r.name << "\t" << r.club << "\t"
                         << core::trim(r.timeText) << "\t" << r.statusText << "\t"
                         << (r.points != 0 ? std::to_string(r.points) : std::string()) << "\n";
        }
    }
    return ExitOk;
}

} // namespace

// Registers the result commands, the rank command and the results listing, each with its usage
// line and help.
void registerResultCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "result set",
        "--event N [--round R] --heat H --lane L (--time T | --status CODE) [--judge P] [--fee L] [--age-group K]",
        "enter the time or status of one lane (round: 99, 50, 9, 10, 20, 30, 8, 49 or A, B, C, F, H, X, Y)",
        resultSet));
    // Shared usage text for the commands that name one lane through laneTarget.
    const std::string lane = "--event N [--round R] --heat H --lane L [--age-group K]";
    registry.add(std::make_unique<SimpleCommand>(
        "result splits", lane + " [--clear] METRES=TIME...",
        "enter split times of one lane (50=26.01 100=55.43; an empty time clears; the finish split is the lane's "
        "time)",
        resultSplits));
    registry.add(std::make_unique<SimpleCommand>(
        "result legs", lane + " [--yes|--no] SWIMMER...",
        "enter the relay swimmers of one lane by meet swimmer number in leg order (- for an empty leg)", resultLegs));
    registry.add(std::make_unique<SimpleCommand>("result comment", lane + " (TEXT | --preset N)",
                                                 "enter the comment of one lane, typed or line N of comments.txt",
                                                 resultComment));
    registry.add(std::make_unique<SimpleCommand>(
        "result reaction", lane + " REACTION [TAKEOVER2 ...]",
        "enter the reaction time and the relay take-over times of legs 2, 3, ... (+0.12, -0.03, +--- not measured, "
        "= keeps)",
        resultReaction));
    registry.add(std::make_unique<SimpleCommand>(
        "result late", "--event N (--heat H | --new-heat) --lane L --swimmer ID [--yes|--no]",
        "late entry of a meet swimmer (or relay team) into a lane; --yes answers the questions (a taken lane, a "
        "swimmer who does not fit: out of competition)",
        resultLate));
    registry.add(std::make_unique<SimpleCommand>(
        "rank", "[--events SEL] [--round auto|heats|semis|finals] [--yes|--no] [--no-backup]",
        "rank the events per age group; --yes marks swimmers without time as not started and replaces later rounds; "
        "afterwards an automatic backup of the meet (data directory/backups, newest 20 kept) unless "
        "Config/AutoBackupMinutes is 0 or --no-backup is given",
        rankCommand));
    registry.add(std::make_unique<SimpleCommand>("results", "[--events SEL]",
                                                 "ranked results per event and age group (TSV)", resultsCommand));
}

} // namespace wavelo::cli
