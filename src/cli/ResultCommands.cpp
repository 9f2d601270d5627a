// Commands: result set, rank, results.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// A round given as its code (99, 50, 9, 10, 20, 30, 8, 49) or as the letter of the result screen.
int roundArgument(const std::string& text) {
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
    const int round = roundText ? roundArgument(*roundText) : 99;
    core::SwimTime time = 0;
    if (timeText && !core::trim(*timeText).empty()) {
        if (const std::string why = core::timeTextProblem(core::trim(*timeText)); !why.empty())
            throw CliError(ExitBadInput, "--time: '" + *timeText + "': " + why);
        time = core::parseTime(*timeText);
        if (time <= 0 || time > core::kMaxTime)
            throw CliError(ExitBadInput, "--time: '" + *timeText + "' is not a swim time (like 1:02.34)");
    }
    if (status && (*status < 0 || *status >= core::kStatusCount))
        throw CliError(ExitBadInput, "--status: " + std::to_string(*status) + " is not a result status (0 to 8)");
    if (judge && (*judge < 0 || *judge > 9))
        throw CliError(ExitBadInput, "--judge: the finish judge's place is 0 to 9");
    if (fee && (*fee < 0 || *fee > 3))
        throw CliError(ExitBadInput, "--fee: the penalty-fee level is 0 to 3");

    auto s = openEventSession(ctx);
    store::Database& db = *s->store->meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(store::Value(*event))}).empty())
        throw CliError(ExitBadInput, "--event: event " + std::to_string(*event) + " does not exist");
    if (rows(db, "SELECT 1 FROM meldung WHERE Nummer = ?1 AND RecType = ?2 AND Lauf = ?3",
             {p(store::Value(*event)), p(store::Value(round)), p(store::Value(*heat))})
            .empty())
        throw CliError(ExitBadInput, "--heat: event " + std::to_string(*event) + ", round " + std::to_string(round) +
                                         " has no heat " + std::to_string(*heat));
    meet::Results results(*s->store);
    meet::HeatRef ref{*event, round, *heat, ageGroup.value_or(0)};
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
    r.time = timeText ? time : row->zeit;
    r.judge = judge ? *judge : timeText ? 0 : meet::judgePlace(row->zeit);
    r.sortCode = status ? *status : row->sortCode;
    r.feeLevel = fee ? *fee : row->mReuegeld;
    if (auto st = results.saveLanes(ref, {r}); !st)
        throw CliError(ExitBadInput, st.error().text());
    *ctx.out << "event\tround\theat\tlane\tname\ttime\tstatus\n";
    *ctx.out << *event << "\t" << round << "\t" << *heat << "\t" << *lane << "\t" << row->name << "\t"
             << core::trim(meet::resultTimeText(meet::composeResult(r.time, r.judge))) << "\t" << r.sortCode << "\n";
    return ExitOk;
}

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
    bool heats = false, semis = false, finals = false;
};

Plan autoPlan(store::MeetStore& st, int event) {
    auto& db = *st.meet().dbMeeting();
    const auto count = [&](const std::string& where) {
        const auto r = rows(db, "SELECT count(*) FROM meldung WHERE Nummer = ?1 AND " + where, {p(event)});
        return r.empty() ? 0 : intOf(r[0][0]);
    };
    const char* result = "(IFNULL(Zeit, 0) > 0 OR IFNULL(SortCode, 0) <> 0)";
    Plan plan;
    const auto changed = rows(db, "SELECT IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = ?1", {p(event)});
    const bool finalsChanged = !changed.empty() && intOf(changed[0][0]) != 0;
    using namespace core::stage;
    using meet::detail::sqlStage, meet::detail::sqlStages;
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
    const std::string mode = core::toLowerUtf8(args.option("--round").value_or("auto"));
    auto answer = yesNoFlags(args);
    args.positional(0, 0);
    if (mode != "auto" && mode != "heats" && mode != "semis" && mode != "finals")
        throw CliError(ExitUsage, "--round: '" + mode + "' is not auto, heats, semis or finals");
    auto s = openEventSession(ctx);
    RankPrompter prompter(answer);
    for (int event : selectedEvents(*s->store, selection)) {
        Plan plan;
        if (mode == "auto")
            plan = autoPlan(*s->store, event);
        else
            plan = Plan{mode == "heats", mode == "semis", mode == "finals"};
        meet::Ranking ranking(*s->store, &prompter);
        // In auto mode the final rows a semi-final ranking replaces hold no result yet.
        ranking.replaceWithoutAsking = mode == "auto" && plan.semis;
        const auto run = [&](Outcome<bool> r) {
            if (!r)
                throw CliError(ExitBadInput, r.error().text());
            if (prompter.unanswered())
                failWith(makeError(""), &prompter, true);
            if (!*r)
                throw CliError(ExitRefused, "event " + std::to_string(event) + ": ranking cancelled");
        };
        if (plan.heats)
            run(ranking.rankHeats(event));
        if (plan.semis)
            run(ranking.rankSemis(event));
        if (plan.finals)
            run(ranking.rankFinals(event));
    }
    *ctx.out << "event\tage_group\ttotal\tfinals\n";
    auto& db = *s->store->meet().dbMeeting();
    for (int event : selectedEvents(*s->store, selection))
        for (const auto& r :
             rows(db,
                  "SELECT k.Code, IFNULL(k.Total, 0), IFNULL(k.FinalsEff, 0) FROM kategorie k JOIN rennen r "
                  "ON r.\"RN-ID\" = k.\"RN-ID\" WHERE r.Nummer = ?1 ORDER BY k.Code",
                  {p(event)}))
            *ctx.out << event << "\t" << intOf(r[0]) << "\t" << intOf(r[1]) << "\t" << intOf(r[2]) << "\n";
    return ExitOk;
}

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
            const std::string age = g.ageText.empty() ? std::to_string(g.katCode) : g.ageText;
            for (const auto& r : g.rows)
                *ctx.out << event << "\t" << age << "\t" << r.placeText << "\t" << r.name << "\t" << r.club << "\t"
                         << core::trim(r.timeText) << "\t" << r.statusText << "\t"
                         << "\n";
        }
    }
    return ExitOk;
}

} // namespace

void registerResultCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "result set",
        "--event N [--round R] --heat H --lane L (--time T | --status CODE) [--judge P] [--fee L] [--age-group K]",
        "enter the time or status of one lane (round: 99, 50, 9, 10, 20, 30, 8, 49 or A, B, C, F, H, X, Y)",
        resultSet));
    registry.add(std::make_unique<SimpleCommand>(
        "rank", "[--events SEL] [--round auto|heats|semis|finals] [--yes|--no]",
        "rank the events per age group; --yes marks swimmers without time as not started and replaces later rounds",
        rankCommand));
    registry.add(std::make_unique<SimpleCommand>("results", "[--events SEL]",
                                                 "ranked results per event and age group (TSV)", resultsCommand));
}

} // namespace wavelo::cli
