// Club-team commands: the teams of a team competition, their members per slot, the members'
// entries and results, the check and the clean-up. The competition type itself is set by
// `event default --type N`.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Teams.h"

#include <charconv>
#include <ostream>

namespace wavelo::cli {

namespace {

// Accepts only text that std::from_chars reads whole: empty text, a parse or overflow error, or
// anything left over ("12a", " 5", "+5") is a usage error, while a leading minus such as "-3"
// passes.
int wholeNumber(const std::string& text, const std::string& what) {
    int n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        throw CliError(ExitUsage, what + ": '" + text + "' is not a whole number");
    return n;
}

// Blank or all-blank text means no time and gives 0 without parsing; anything else goes through
// readTypedTime, and its problem text is passed on as bad input.
core::SwimTime timeArgument(const std::string& text, const std::string& what) {
    if (core::trim(text).empty())
        return 0;
    const core::TypedTime typed = core::readTypedTime(text);
    if (!typed.ok())
        throw CliError(ExitBadInput, what + ": '" + text + "': " + typed.problem);
    return typed.value;
}

std::string timeText(core::SwimTime t) {
    // Zero, negative and values at or above kMaxTime print as an empty cell; otherwise the lowest
    // decimal digit is dropped before formatting, so 8347 is formatted as 8340.
    return t <= 0 || t >= core::kMaxTime ? std::string() : core::trim(core::formatTime(t - t % 10));
}

// Only 1 prints "W" and every other value prints "M", which matches teamsSet storing 0 for M and 1
// for W or F.
const char* genderLetter(int g) { return g == 1 ? "W" : "M"; }

// Takes the required --team option and returns a copy of the stored team; an id that parses but
// names no team is bad input, not a usage error.
meet::Team teamArgument(const meet::Teams& teams, Args& args) {
    const int id = wholeNumber(args.required("--team"), "--team");
    auto t = teams.find(id);
    if (!t)
        throw CliError(ExitBadInput, "--team: no team " + std::to_string(id) + " (see teams list)");
    return *t;
}

// The slots as the editor holds them: each member with its entry's time and status.
meet::TeamSlots slotsOf(const meet::Teams& teams, const meet::Team& team, bool results) {
    // Value-initialised, so a slot with no member entry keeps member 0, time 0 and status 0.
    meet::TeamSlots slots{};
    for (const auto& e : teams.memberEntries(team)) {
        // Slots are numbered from 1, so slot 1 fills index 0.
        auto& s = slots[static_cast<size_t>(e.slot - 1)];
        s.member = e.member;
        // Results read the swum time and entries read the entry time, so one helper serves both
        // teamsSet and teamsResults.
        s.time = results ? e.time : e.entryTime;
        s.status = e.status;
    }
    return slots;
}

// "SLOT=VALUE[/TIME[/STATUS]]": the slot number and the parts after '='.
std::pair<int, std::vector<std::string>> slotArgument(const std::string& arg) {
    // Splits at the first '=', so "3=12/1:05.00/0" gives slot 3 and the parts of "12/1:05.00/0"
    // split at '/'.
    const auto eq = arg.find('=');
    if (eq == std::string::npos)
        throw CliError(ExitUsage, "'" + arg + "' is not SLOT=VALUE");
    const int slot = wholeNumber(arg.substr(0, eq), "slot of '" + arg + "'");
    // The range check keeps every later slot-1 index inside the slot array.
    if (slot < 1 || slot > meet::kTeamSlots)
        throw CliError(ExitBadInput, "'" + arg + "': slots are 1 to " + std::to_string(meet::kTeamSlots));
    return {slot, core::splitList(arg.substr(eq + 1), '/')};
}

int statusArgument(const std::string& text, const std::string& what) {
    const int s = wholeNumber(text, what);
    // Only the whole numbers 0 to 8 are taken as a status.
    if (s < 0 || s > 8)
        throw CliError(ExitBadInput, what + ": " + text + " is not a status (0 to 8)");
    return s;
}

// A lock or a rule of the team competition refuses (exit 3); a value that cannot be taken is bad input.
[[noreturn]] void refuse(const Error& e) {
    // Only a lock and these three message ids count as a rule of the competition and give
    // ExitRefused; every other error is bad input.
    const bool rule = e.textId == "LOCK" || e.textId == "M234" || e.textId == "M237" || e.textId == "M232";
    throw CliError(rule ? ExitRefused : ExitBadInput, e.text());
}

int teamsList(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    *ctx.out << "team\tclub\tgender\tnumber\theat\tlane\tmembers\n";
    for (const auto& t : teams.list()) {
        std::string members;
        // Empty slots (member 0) are left out, so members {12, 0, 7} print as "1=12 3=7".
        for (int k = 1; k <= meet::kTeamSlots; ++k)
            if (t.members[static_cast<size_t>(k - 1)] > 0)
                members += (members.empty() ? "" : " ") + std::to_string(k) + "=" +
                           std::to_string(t.members[static_cast<size_t>(k - 1)]);
        *ctx.out << t.vmId << "\t" << t.club << "\t" << genderLetter(t.gender) << "\t" << t.teamNr << "\t" << t.heat
                 << "\t" << t.startLane << "\t" << members << "\n";
    }
    return ExitOk;
}

int teamsShow(Args& args, Context& ctx) {
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    const meet::Team team = teamArgument(teams, args);
    args.positional(0, 0);
    // With no programme for the competition type only the header is printed; otherwise the loop
    // stops at the first entry whose slot lies beyond the programme's slot count.
    const meet::TeamProgramme* pr = meet::teamProgramme(teams.competitionType());
    *ctx.out << "slot\tevent\tswimmer\tname\tentry time\ttime\tstatus\n";
    for (const auto& e : teams.memberEntries(team)) {
        if (!pr || e.slot > pr->slots)
            break;
        *ctx.out << e.slot << "\t" << e.event << "\t" << (e.member > 0 ? std::to_string(e.member) : "") << "\t"
                 << e.name << "\t" << (e.hasEntry ? timeText(e.entryTime) : "") << "\t"
                 << (e.hasEntry ? timeText(e.time) : "") << "\t" << (e.hasEntry ? std::to_string(e.status) : "")
                 << "\n";
    }
    return ExitOk;
}

int teamsSet(Args& args, Context& ctx) {
    const auto teamId = args.option("--team");
    const auto club = args.option("--club");
    const auto gender = args.option("--gender");
    const auto number = args.intOption("--number");
    const auto heat = args.intOption("--heat");
    const auto lane = args.intOption("--lane");
    // Up to 64 SLOT=... assignments are taken, and all options are read before the session is
    // opened.
    const auto assignments = args.positional(0, 64);
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    meet::Team team;
    meet::TeamSlots slots{};
    // An existing team starts from its stored slots, so only the slots named on the command line
    // change.
    if (teamId) {
        const int id = wholeNumber(*teamId, "--team");
        auto t = teams.find(id);
        if (!t)
            throw CliError(ExitBadInput, "--team: no team " + std::to_string(id) + " (see teams list)");
        team = *t;
        slots = slotsOf(teams, team, false);
    } else {
        if (!club)
            throw CliError(ExitUsage, "a new team needs --club (or give --team ID to change one)");
        team.teamNr = 0; // the next free number of the club and gender
    }
    // The club code is stored in upper case; gender W and F both map to 1.
    if (club)
        team.club = core::toUpperUtf8(*club);
    if (gender) {
        const std::string g = core::toUpperUtf8(*gender);
        if (g != "M" && g != "W" && g != "F")
            throw CliError(ExitUsage, "--gender: '" + *gender + "' must be M or W");
        team.gender = g == "M" ? 0 : 1;
    }
    if (number) {
        if (*number < 1)
            throw CliError(ExitUsage, "--number: team numbers start at 1");
        team.teamNr = *number;
    }
    if (heat)
        team.heat = *heat;
    if (lane)
        team.startLane = *lane;
    // Each assignment replaces the slot's member, time and status together; an omitted time or
    // status becomes 0, so "2=15" also clears slot 2's earlier entry time.
    for (const auto& a : assignments) {
        auto [slot, parts] = slotArgument(a);
        if (parts.empty() || parts.size() > 3)
            throw CliError(ExitUsage, "'" + a + "' is not SLOT=SWIMMER[/ENTRYTIME[/STATUS]]");
        auto& sl = slots[static_cast<size_t>(slot - 1)];
        sl.member = wholeNumber(parts[0], "swimmer of '" + a + "'");
        sl.time = parts.size() > 1 ? timeArgument(parts[1], "entry time of '" + a + "'") : 0;
        sl.status = parts.size() > 2 ? statusArgument(parts[2], "status of '" + a + "'") : 0;
    }
    // The team, new or changed, is saved with all slots in one call; on success the saved value is
    // printed under a "team" header.
    auto saved = teams.saveEntries(team, slots);
    if (!saved)
        refuse(saved.error());
    *ctx.out << "team\n" << *saved << "\n";
    return ExitOk;
}

int teamsResults(Args& args, Context& ctx) {
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    const meet::Team team = teamArgument(teams, args);
    // The team is read first, and at least one SLOT=TIME assignment is then required.
    const auto assignments = args.positional(1, 64);
    meet::TeamSlots slots = slotsOf(teams, team, true);
    const auto entries = teams.memberEntries(team);
    for (const auto& a : assignments) {
        auto [slot, parts] = slotArgument(a);
        if (parts.empty() || parts.size() > 2)
            throw CliError(ExitUsage, "'" + a + "' is not SLOT=TIME[/STATUS]");
        // A slot without an entry fails the whole command before anything is saved, so no result
        // is written when one assignment is wrong.
        if (!entries[static_cast<size_t>(slot - 1)].hasEntry)
            throw CliError(ExitBadInput, "'" + a + "': slot " + std::to_string(slot) + " has no member with an entry");
        auto& sl = slots[static_cast<size_t>(slot - 1)];
        sl.time = timeArgument(parts[0], "time of '" + a + "'");
        // An omitted status resets the slot's status to 0.
        sl.status = parts.size() > 1 ? statusArgument(parts[1], "status of '" + a + "'") : 0;
    }
    if (auto st = teams.saveResults(team, slots); !st)
        refuse(st.error());
    return ExitOk;
}

int teamsCheck(Args& args, Context& ctx) {
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    const meet::Team team = teamArgument(teams, args);
    args.positional(0, 0);
    // Every failed check exits as refused, unlike refuse(), which lets some errors count as bad
    // input.
    if (auto st = teams.check(team); !st)
        throw CliError(ExitRefused, st.error().text());
    *ctx.out << core::text("M235") << "\n";
    return ExitOk;
}

int teamsDelete(Args& args, Context& ctx) {
    auto answer = yesNoFlags(args);
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    const meet::Team team = teamArgument(teams, args);
    args.positional(0, 0);
    // Without a yes answer nothing is deleted; a missing answer counts as no.
    if (!answer.value_or(false))
        throw CliError(ExitRefused, team.club + " " + std::to_string(team.teamNr) + ": " + core::text("M231") +
                                        " (answer with --yes)");
    // The team is removed first, and cleanup then drops entries that no remaining team names for
    // that slot; its result is printed as the count of removed entries.
    if (auto st = teams.remove(team.vmId); !st)
        refuse(st.error());
    auto removed = teams.cleanup();
    if (!removed)
        refuse(removed.error());
    *ctx.out << "entries removed\n" << *removed << "\n";
    return ExitOk;
}

int teamsCleanup(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Teams teams(*s->store);
    auto removed = teams.cleanup();
    if (!removed)
        refuse(removed.error());
    *ctx.out << "entries removed\n" << *removed << "\n";
    return ExitOk;
}

} // namespace

// Each command is registered with its name, usage line, help text and handler.
void registerTeamCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("teams list", "", "the club teams with their members per slot (TSV)",
                                          teamsList));
    r.add(std::make_unique<SimpleCommand>(
        "teams show", "--team ID", "a team's slots: event, member, entry time, result and status (TSV)", teamsShow));
    r.add(std::make_unique<SimpleCommand>(
        "teams set",
        "[--team ID] [--club CODE] [--gender M|W] [--number N] [--heat H] [--lane L] SLOT=SWIMMER[/TIME[/STATUS]]...",
        "create or change a club team; its members' entries follow (SLOT=0 empties a slot)", teamsSet));
    r.add(std::make_unique<SimpleCommand>("teams results", "--team ID SLOT=TIME[/STATUS]...",
                                          "results of a team's members", teamsResults));
    r.add(std::make_unique<SimpleCommand>("teams check", "--team ID",
                                          "check gender, club, age and slots of a team's members", teamsCheck));
    r.add(std::make_unique<SimpleCommand>("teams delete", "--team ID --yes", "delete a team, then clean up its entries",
                                          teamsDelete));
    r.add(std::make_unique<SimpleCommand>(
        "teams cleanup", "", "delete team entries whose swimmer no team names for that slot", teamsCleanup));
}

} // namespace wavelo::cli
