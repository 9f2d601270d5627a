// Event commands: the standard structure, adding and listing events, expanding selection texts.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "meet/EventStructure.h"
#include "meet/TRennTable.h"
#include "meet/Teams.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <charconv>
#include <ostream>

namespace wavelo::cli {

namespace {

// Turns the event command lines into calls on the meet layer: event default, event add, event
// list, event tree and select, all registered by registerEventCommands. Each handler reads and
// checks its options first, with number, genderArgument and agesArgument, and only then opens the
// meet through openEventSession, so most usage errors fail before any data is read. A discipline
// text is resolved against the base data catalogue in three tries: all digits as an id, then the
// text as lists print it, then a distance-and-stroke form. Results go to ctx.out as tab-separated
// tables under a header line, and errors from the meet layer become a CliError through failWith.
int number(const std::string& text, const std::string& what) {
    int n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Rejects empty text, overflow (from_chars reports result_out_of_range) and any trailing
    // character, so "12a" fails; from_chars takes a leading minus but no plus or blank, so "-3"
    // passes and " 3" does not.
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        throw CliError(ExitUsage, what + ": '" + text + "' is not a whole number");
    return n;
}

// Blanks collapsed and upper case, so "100m  freestyle" matches "100m Freestyle".
std::string comparable(const std::string& text) {
    std::string out;
    // After trim, a blank is kept only when the last kept character is not a blank, so "100m
    // free" becomes "100M FREE"; only spaces collapse, tabs stay as they are.
    for (const char c : core::toUpperUtf8(core::trim(text)))
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    return out;
}

// The catalogue discipline whose text, as this program prints it in the loaded language, is
// `text` ("100m Freestyle", "4 x 50m Lagen"); -1 when none is.
int disciplineByText(const store::Database& base, const std::string& text) {
    const std::string wanted = comparable(text);
    // Every catalogue row is turned into its printed text in the current distance unit and
    // compared, in id order; the first match wins.
    auto r = base.select("SELECT ID FROM disziplin ORDER BY ID");
    // A failed query counts as no match, so disciplineArgument goes on to the distance-and-stroke
    // form.
    if (!r)
        return -1;
    for (const auto& row : r->rows) {
        const int id = static_cast<int>(row[0].toInt());
        if (comparable(store::disciplineTextById(&base, id, store::ruleContext().distanceUnit)) == wanted)
            return id;
    }
    return -1;
}

// "100 FR", "4x100 FR", "100m BR", a discipline id, or the discipline's text as lists print it.
int disciplineArgument(const store::Database& base, const std::string& textIn) {
    const std::string text = core::toUpperUtf8(core::trim(textIn));
    // All digits are returned as the id at once, with no catalogue lookup.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return number(text, "--discipline");
    // The untouched argument is passed because comparable does its own trim and upper case; a
    // result of 0 or less counts as no match.
    if (const int id = disciplineByText(base, textIn); id > 0)
        return id;
    // Splits at the first blank only: "4X50 FR" gives "4X50" and the stroke text "FR".
    const auto blank = text.find(' ');
    if (blank == std::string::npos)
        throw CliError(ExitUsage,
                       "--discipline: '" + textIn + "' is not a discipline (like \"100 FR\" or \"4x50 FR\")");
    std::string dist = text.substr(0, blank);
    const int stroke = core::parseStroke(text.substr(blank + 1));
    // Factor 0 means an individual event; with an X the factor becomes the index from 1 to
    // kFactorCount-1 whose relay swimmer count equals the number before the X, the last such index
    // winning, and stays -1 when none does.
    int factor = 0;
    if (auto x = dist.find('X'); x != std::string::npos) {
        const int swimmers = number(dist.substr(0, x), "--discipline");
        factor = -1;
        for (int i = 1; i < core::kFactorCount; ++i)
            if (core::relaySwimmers(i) == swimmers)
                factor = i;
        dist = dist.substr(x + 1);
    }
    // One trailing M is dropped, so "100M" and "100" both give the distance 100.
    if (!dist.empty() && dist.back() == 'M')
        dist.pop_back();
    const int distance = core::distanceIndexOf(number(dist, "--discipline"));
    // Unknown stroke, distance or swimmer count is bad input (exit 2), not a usage error like a
    // missing blank.
    if (stroke < 0 || distance < 0 || factor < 0)
        throw CliError(ExitBadInput, "--discipline: '" + textIn + "' names no known distance and stroke");
    // When several catalogue rows share factor, distance and stroke, the lowest id is taken.
    auto r = base.select("SELECT ID FROM disziplin WHERE Faktor = ?1 AND Distanz = ?2 AND Lage = ?3 ORDER BY ID",
                         {{"", store::Value(factor)}, {"", store::Value(distance)}, {"", store::Value(stroke)}});
    if (!r || r->rows.empty())
        throw CliError(ExitBadInput, "--discipline: '" + textIn + "' is not in the discipline catalogue");
    return static_cast<int>(r->rows[0][0].toInt());
}

// Case is ignored but blanks are not; F is taken as W, and X only where a mixed event is allowed.
int genderArgument(const std::string& text, bool mixedAllowed) {
    const std::string g = core::toUpperUtf8(text);
    if (g == "M")
        return 0;
    if (g == "W" || g == "F")
        return 1;
    if (g == "X" && mixedAllowed)
        return 2;
    throw CliError(ExitUsage, std::string("--gender: '") + text + "' must be M, W" + (mixedAllowed ? " or X" : ""));
}

// "11-12" or "9-10,11-12,13-14".
std::vector<std::pair<int, int>> agesArgument(const std::string& text) {
    std::vector<std::pair<int, int>> out;
    for (const auto& item : core::splitList(text, ',')) {
        // Splits at the first dash, so "9-10" gives (9, 10); a text with a leading minus leaves an
        // empty low bound and fails in number.
        const auto dash = item.find('-');
        if (dash == std::string::npos)
            throw CliError(ExitUsage, "--ages: '" + item + "' is not MIN-MAX");
        const int lo = number(core::trim(item.substr(0, dash)), "--ages");
        const int hi = number(core::trim(item.substr(dash + 1)), "--ages");
        // Bounds outside 0-99 or reversed are bad input (exit 2); a malformed item is a usage
        // error.
        if (lo < 0 || hi > 99 || lo > hi)
            throw CliError(ExitBadInput, "--ages: '" + item + "' is not an age range within 0-99");
        out.push_back({lo, hi});
    }
    return out;
}

int eventDefault(Args& args, Context& ctx) {
    // Without --type the standard structure (0) is built.
    const int type = args.intOption("--type").value_or(0);
    auto answer = yesNoFlags(args);
    args.positional(0, 0);
    if (type < 0 || type > 3)
        throw CliError(ExitUsage, "--type: 0 (the standard structure: 18 men's and 18 women's events), or the team "
                                  "competitions 1 (VM Nachwuchs), 2 (VM Promotion), 3 (VM Nationalliga)");
    auto s = openEventSession(ctx);
    store::Database& db = *s->store->meet().dbMeeting();
    // A failed record count counts as 0, which also means no question is asked.
    auto count = [&](const char* t) {
        auto n = db.recordCount(t);
        return n ? *n : 0;
    };
    // The question guards what is replaced; on a meet without events or entries there is nothing to lose.
    const bool ask = count("rennen") > 0 || count("meldung") > 0;
    // With nothing to lose the prompter answers yes, even when --no was given.
    FlagPrompter prompter(ask ? answer : std::optional<bool>(true));
    meet::Teams teams(*s->store, &prompter);
    // Codes M328 and M227 count as a rule refusal (exit 3); on success the output is "events" and
    // the new count of rennen rows.
    if (type > 0) {
        // A team competition brings its own programme.
        if (auto st = teams.setCompetitionType(type); !st)
            failWith(st.error(), &prompter, st.error().textId == "M328" || st.error().textId == "M227");
        *ctx.out << "events\n" << count("rennen") << "\n";
        return ExitOk;
    }
    // Back to a normal meet first: the team type locks the structure.
    meet::Teams none(*s->store, nullptr);
    // Read before the reset, so a failed build can put the team type back.
    const int oldType = teams.competitionType();
    // This Teams has no prompter, so switching to a normal meet asks nothing.
    if (auto st = none.setCompetitionType(0); !st)
        failWith(st.error(), &prompter, false);
    meet::EventStructure es(*s->store, &prompter);
    if (auto st = es.createStandardStructure(); !st) {
        // Refused or failed: the meet stays the team competition it was, programme and all.
        if (oldType != 0) {
            (void)s->store->meetingIni()->writeInteger("Grunddaten", "cbxMeetingType", oldType);
            s->store->mainData().setTeamCompetitionType(oldType);
        }
        // M91 counts as a rule refusal; an unanswered question takes precedence and becomes exit 3
        // with its text.
        failWith(st.error(), &prompter, st.error().textId == "M91");
    }
    *ctx.out << "events\n" << count("rennen") << "\n";
    return ExitOk;
}

int eventAdd(Args& args, Context& ctx) {
    meet::NewEvent e;
    e.number = number(args.required("--number"), "--number");
    const std::string discipline = args.required("--discipline");
    e.gender = genderArgument(args.required("--gender"), true);
    // Period defaults to 1 and finals to 0; the event number is not range-checked here.
    e.period = args.intOption("--period").value_or(1);
    if (auto ages = args.option("--ages"))
        e.ages = agesArgument(*ages);
    e.finals = args.intOption("--finals").value_or(0);
    args.positional(0, 0);
    if (e.finals < 0 || e.finals > 4)
        throw CliError(ExitUsage, "--finals: 0 to 4");
    if (e.period < 1)
        throw CliError(ExitUsage, "--period: periods are numbered from 1");
    auto s = openEventSession(ctx);
    // The discipline is resolved only now because its catalogue lives in the base data of the
    // opened store.
    e.disciplineId = disciplineArgument(*s->store->base().dbStamm(), discipline);
    meet::EventStructure es(*s->store);
    // The result is the new event's rn_id; without a prompter only a LOCK error is exit 3.
    auto r = es.addEvent(e);
    if (!r)
        failWith(r.error(), nullptr, false);
    *ctx.out << "number\trn_id\n" << e.number << "\t" << *r << "\n";
    return ExitOk;
}

int eventList(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    store::Database& db = *s->store->meet().dbMeeting();
    const store::Database* base = s->store->base().dbStamm();
    // Events come in number order; period is ANummer and position is Sort.
    auto r = db.select("SELECT Nummer, \"RN-ID\", ANummer, Sort, DiszipID, Geschlecht, MinAlter, MaxAlter FROM rennen "
                       "ORDER BY Nummer");
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "number\tperiod\tposition\tdiscipline\tgender\tmin_age\tmax_age\tage_groups\n";
    for (const auto& row : r->rows) {
        // One query per event for its age groups, ordered by Code; a failed query leaves the
        // column empty instead of failing.
        auto groups = db.select("SELECT MinJahr, MaxJahr, Finals FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                                {{"", row[1]}});
        std::string ages;
        if (groups)
            for (const auto& g : groups->rows)
                ages += (ages.empty() ? "" : ",") + g[0].toText() + "-" + g[1].toText() +
                        (g[2].toInt() > 0 ? "/F" + g[2].toText() : "");
        *ctx.out << row[0].toText() << "\t" << row[2].toText() << "\t" << row[3].toText() << "\t"
                 << store::disciplineTextById(base, static_cast<int>(row[4].toInt()), store::ruleContext().distanceUnit)
                 << "\t" << core::genderLetter(static_cast<int>(row[5].toInt())) << "\t" << row[6].toText() << "\t"
                 << row[7].toText() << "\t" << ages << "\n";
    }
    return ExitOk;
}

// The event tree as the desktop shows it, one node per line, indented by its level: the labels
// carry the period dates in the loaded language.
int eventTree(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::EventStructure es(*s->store);
    auto tree = es.loadTree();
    if (!tree)
        throw CliError(ExitBadInput, tree.error().text());
    for (const auto& n : *tree)
        *ctx.out << std::string(static_cast<size_t>(n.level) * 2, ' ') << n.label << "\n";
    return ExitOk;
}

int selectCmd(Args& args, Context& ctx) {
    const bool sorted = args.flag("--sorted");
    const bool all = args.flag("--all");
    // Up to 1000 words are joined with single blanks, so "1-3," and "7" give "1-3, 7"; with --all
    // the text may be empty.
    auto pos = args.positional(0, 1000);
    std::string text;
    for (const auto& p : pos)
        text += (text.empty() ? "" : " ") + p;
    if (text.empty() && !all)
        throw CliError(ExitUsage, "select: give a selection text (or --all for every event)");
    auto s = openEventSession(ctx);
    meet::TRennTable rt(*s->store->meet().dbMeeting(), s->store->base().dbStamm(), s->store->meetingIni());
    // The selection is expanded by select, then walked with next, one output row per event.
    rt.select(text, sorted, all);
    *ctx.out << "number\tperiod\tposition\tstage\n";
    while (rt.next())
        *ctx.out << rt.number() << "\t" << rt.period() << "\t" << rt.position() << "\t" << rt.stage() << "\n";
    return ExitOk;
}

} // namespace

// Each command is registered by name, usage line, help text and handler.
void registerEventCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("event default", "[--type N] [--yes|--no]",
                                          "replace the event structure by the standard one (entries are deleted)",
                                          eventDefault));
    r.add(std::make_unique<SimpleCommand>(
        "event add",
        "--number N --discipline TEXT --gender M|W|X [--period P] [--ages MIN-MAX[,MIN-MAX...]] [--finals N]",
        "add an event (\"100 FR\", \"4x50 FR\", \"100m Freestyle\" or a discipline id); one age group per range",
        eventAdd));
    r.add(std::make_unique<SimpleCommand>("event list", "", "events with their age groups (TSV)", eventList));
    r.add(std::make_unique<SimpleCommand>("event tree", "", "the event tree with its labels, as the desktop shows it",
                                          eventTree));
    r.add(std::make_unique<SimpleCommand>("select", "TEXT [--sorted] [--all]",
                                          "expand a selection text (\"1-3,7\", \"@2\", \"VM-HD 1-3\") to events",
                                          selectCmd));
}

} // namespace wavelo::cli
