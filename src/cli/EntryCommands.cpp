// Entry commands: enter a swimmer or relay team into an event, list the entries.

#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EntryRules.h"
#include "store/base/SwimmerRegister.h"

#include <ostream>

namespace wavelo::cli {

namespace {

int entryAdd(Args& args, Context& ctx) {
    const std::string eventText = args.required("--event");
    const std::string name = args.required("--name");
    // The club code is trimmed and upper-cased before its length is checked; size() counts UTF-8
    // bytes, not characters.
    const std::string club = core::toUpperUtf8(core::trim(args.required("--club")));
    const bool relay = args.flag("--relay");
    auto birthText = args.option("--birth");
    const std::string genderText = args.required("--gender");
    auto timeText = args.option("--time");
    auto answer = yesNoFlags(args);
    args.positional(0, 0);

    store::SwimmerKey key;
    key.relay = relay;
    key.klubAbk = club;
    if (club.empty() || club.size() > 6)
        throw CliError(ExitBadInput, "--club: a club code has 1 to 6 characters");
    if (relay) {
        // A relay team's name is kept whole, while a swimmer's name is split at the first comma:
        // "Muster, Anna" gives "Muster" and "Anna".
        key.name = core::trim(name);
    } else {
        const auto comma = name.find(',');
        if (comma == std::string::npos)
            throw CliError(ExitUsage, "--name: '" + name + "' is not \"Family, First\"");
        key.name = core::trim(name.substr(0, comma));
        key.vorname = core::trim(name.substr(comma + 1));
    }
    if (key.name.empty())
        throw CliError(ExitBadInput, "--name: the name is empty");
    const std::string g = core::toUpperUtf8(genderText);
    // M gives 0 and W or F gives 1, compared after upper-casing, so "w" works too; X gives 2 only
    // with --relay, and anything else gives -1 and is refused.
    key.gender = g == "M" ? 0 : (g == "W" || g == "F") ? 1 : (g == "X" && relay) ? 2 : -1;
    if (key.gender < 0)
        throw CliError(ExitUsage,
                       std::string("--gender: '") + genderText + "' must be M or W" + (relay ? " or X" : ""));
    // A birth date is required for a swimmer and optional for a relay team.
    if (birthText)
        key.birthdate = dateArgument(*birthText, "--birth", true);
    else if (!relay)
        throw CliError(ExitUsage, "option --birth is required");
    // Without --time, or with a blank one, the entry carries kMaxTime.
    core::SwimTime riZeit = core::kMaxTime;
    if (timeText && !core::trim(*timeText).empty()) {
        const core::TypedTime typed = core::readTypedTime(*timeText);
        if (!typed.ok())
            throw CliError(ExitBadInput, "--time: '" + *timeText + "': " + typed.problem);
        riZeit = typed.value;
    }

    auto s = openEventSession(ctx);
    store::Table& swimmers = s->store->meet().tblSwim();
    // The table's active index is remembered so it can be restored after the lookup, which runs
    // under the "Vereine" index.
    const std::string index = swimmers.activeIndex().name;
    if (auto st = swimmers.setIndex("Vereine"); !st)
        throw CliError(ExitBadInput, st.error().text());
    store::FindOrAddCounters counters;
    // Only a swimmer who could be entered joins the register: check the event first.
    meet::Entries probe(*s->store);
    // Works out gender and age as the entry rules see them: a relay team's age comes from its
    // birth year, or kNoBirthAge without one; a swimmer's age comes from the meet's age date and
    // age rule.
    const auto swimmerFacts = [&] {
        meet::EntryFacts f;
        f.swimmerRelay = relay;
        f.swimmerGender = key.gender;
        f.swimmerAge =
            relay ? (key.birthdate.isValid() ? core::relayAge(key.birthdate.year(), s->store->mainData().ageDate())
                                             : core::kNoBirthAge)
                  : core::swimmerAge(key.birthdate, s->store->mainData().ageDate(), s->store->mainData().ageRule());
        return f;
    }();
    // Checks the event before the swimmer is added, so an unknown or unsuitable event adds nobody
    // to the register.
    if (probe.eventFromText(eventText, swimmerFacts.swimmerGender, swimmerFacts.swimmerAge) < 1)
        throw CliError(ExitBadInput, "--event: " + eventText + ": " + core::text("M113"));

    // The new swimmer and the entry are written in one transaction; any throw before commit leaves
    // neither behind.
    store::Transaction tx(*s->store->meet().dbMeeting());
    auto swId = store::findOrAddSwimmer(swimmers, key, counters);
    (void)swimmers.setIndex(index);
    if (!swId)
        throw CliError(ExitBadInput, swId.error().text());
    FlagPrompter prompter(answer);
    meet::Entries entries(*s->store, &prompter);
    auto r = entries.enter(*swId, eventText, riZeit);
    if (!r) {
        // Passes whether the error is a rule question; the two listed text ids are not treated as
        // one.
        const bool rule = r.error().textId != "M113" && r.error().textId != "M136";
        failWith(r.error(), &prompter, rule); // the transaction rolls the new swimmer back
    }
    if (auto st = tx.commit(); !st)
        throw CliError(ExitBadInput, st.error().text());
    // The new entry's row id returns its event number and status; if that row does not read back,
    // only the header is printed.
    auto row = s->store->meet().dbMeeting()->select("SELECT Nummer, SortCode FROM meldung WHERE rowid = ?1",
                                                    {{"", store::Value(*r)}});
    *ctx.out << "event\tsw_id\tstatus\n";
    if (row && !row->rows.empty())
        *ctx.out << row->rows[0][0].toText() << "\t" << *swId << "\t" << row->rows[0][1].toText() << "\n";
    return ExitOk;
}

int entryList(Args& args, Context& ctx) {
    auto event = args.intOption("--event");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Entries entries(*s->store);
    *ctx.out << "event\tsw_id\tname\tclub\tentry_time\tstatus\theat\tlane\n";
    // Prints every entry, or only those of one event when --event is given; heat and lane stay
    // blank when Lauf is negative, that is, when the entry has no heat yet.
    for (const auto& e : entries.entries(std::nullopt, event))
        *ctx.out << e.event << "\t" << e.swId << "\t" << e.name << "\t" << e.club << "\t"
                 << meet::entryTimeText(e.riZeit) << "\t" << e.sortCode << "\t"
                 << (e.lauf >= 0 ? std::to_string(e.lauf) : "") << "\t" << (e.lauf >= 0 ? std::to_string(e.bahn) : "")
                 << "\n";
    return ExitOk;
}

} // namespace

// Registers "entry add" and "entry list" with their usage and help text.
void registerEntryCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>(
        "entry add",
        "--event N|\"100 BR\" --name \"Family, First\" --club CODE --birth YYYY[-MM-DD] --gender M|W [--time T] "
        "[--relay] [--yes|--no]",
        "enter a swimmer (or with --relay a team) into an event; --yes enters out of competition", entryAdd));
    r.add(
        std::make_unique<SimpleCommand>("entry list", "[--event N]", "entries of the preliminaries (TSV)", entryList));
}

} // namespace wavelo::cli
