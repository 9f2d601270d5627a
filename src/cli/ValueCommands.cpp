// Swim-value commands: they print the value or text and nothing else, so scripts can use them.

#include "app/TLanguage.h"
#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "core/values/Age.h"
#include "core/values/SwimTime.h"

#include <ostream>

namespace wavelo::cli {

namespace {

bool isTimeText(const std::string& t) {
    // Needs at least one ':', '.' or ','; last keeps the text after the last separator, so
    // "1:23.45" gives "45" and "12345" is refused.
    bool separator = false;
    std::string last;
    for (char c : t) {
        if (c == ':' || c == '.' || c == ',') {
            separator = true;
            last.clear();
        } else {
            last += c;
        }
    }
    if (!separator)
        return false;
    // Digits and blanks only, but the second character of the last part may mark missing hundredths.
    size_t lastStart = t.size() - last.size();
    // In "1:23.4-" the last part starts at index 5, and the '-' at index 6 is its second
    // character, so it passes; with an empty last part, as in "1:23.", no index matches the
    // exception.
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if ((c >= '0' && c <= '9') || c == ':' || c == '.' || c == ',' || c == ' ')
            continue;
        if (i == lastStart + 1 && c != ' ')
            continue;
        return false;
    }
    return true;
}

core::SwimTime timeArgument(const std::string& text, const char* what) {
    // A time value is tried first; only then is the text read as a typed time, and its specific
    // problem is reported before the generic C11 message.
    if (auto v = core::parseTimeValue(text))
        return *v;
    if (isTimeText(text)) {
        if (const std::string why = core::timeTextProblem(text); !why.empty())
            throw CliError(ExitBadInput, app::tr(what) + ": '" + text + "': " + why);
        return core::parseTime(text);
    }
    throw CliError(ExitBadInput, app::trf("C11", app::tr(what), text));
}

int timeParse(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    const std::string& t = pos[0];
    // Digits and blanks alone are allowed without a separator; empty text is neither digits-only
    // nor time text, so it fails with C10.
    const bool digitsOnly = !t.empty() && t.find_first_not_of("0123456789 ") == std::string::npos;
    if (!digitsOnly && !isTimeText(t))
        throw CliError(ExitBadInput, app::trf("C10", t));
    // The reading the results page uses for a typed time.
    const core::TypedTime typed = core::readTypedTime(t);
    if (!typed.ok())
        throw CliError(ExitBadInput, "'" + t + "': " + typed.problem);
    *ctx.out << typed.value << "\n";
    return ExitOk;
}

int timeFormat(Args& args, Context& ctx) {
    bool tenths = args.flag("--tenths");
    auto pos = args.positional(1, 1);
    auto v = core::parseTimeValue(pos[0]);
    if (!v)
        throw CliError(ExitBadInput, app::trf("C9", pos[0]));
    *ctx.out << core::formatTime(*v, !tenths) << "\n";
    return ExitOk;
}

int timeDiff(Args& args, Context& ctx) {
    bool text = args.flag("--text");
    auto pos = args.positional(2, 2);
    // Each side may be a value or a typed time; C15 and C16 name the two arguments in any error.
    core::SwimTime d = core::timeDiff(timeArgument(pos[0], "C15"), timeArgument(pos[1], "C16"));
    if (text)
        *ctx.out << core::formatTime(d) << "\n";
    else
        *ctx.out << d << "\n";
    return ExitOk;
}

int age(Args& args, Context& ctx) {
    QDate birth = dateArgument(args.required("--birth"), "--birth", true);
    QDate ageDate = dateArgument(args.required("--age-date"), "--age-date", false);
    int rule = args.intOption("--rule").value_or(0);
    args.positional(0, 0);
    // Rules run from 0 to kAgeRuleCount - 1; any other number is bad input.
    if (rule < 0 || rule >= core::kAgeRuleCount)
        throw CliError(ExitBadInput, app::trf("C14", rule));
    *ctx.out << core::swimmerAge(birth, ageDate, rule) << "\n";
    return ExitOk;
}

int range(Args& args, Context& ctx) {
    bool longForm = args.flag("--long");
    auto pos = args.positional(2, 2);
    // MIN and MAX are only read as integers and are passed to ageRangeText without a range check.
    int lo = intArgument(pos[0], "MIN");
    int hi = intArgument(pos[1], "MAX");
    *ctx.out << core::ageRangeText(lo, hi, longForm) << "\n";
    return ExitOk;
}

} // namespace

void registerValueCommands(Registry& r) {
    // The five value commands are registered with their names, usage lines and help texts.
    r.add(std::make_unique<SimpleCommand>(
        "time parse", "TEXT", "reads a typed swim time (1:23.45; digits alone: 12133 is 1:21.33) and prints its value",
        timeParse));
    r.add(std::make_unique<SimpleCommand>("time format", "VALUE [--tenths]", "prints a swim-time value as text",
                                          timeFormat));
    r.add(std::make_unique<SimpleCommand>("time diff", "A B [--text]",
                                          "difference A - B of two times (texts or values)", timeDiff));
    r.add(std::make_unique<SimpleCommand>("age", "--birth DATE --age-date DATE [--rule N]",
                                          "age of a swimmer by one of the five age rules", age));
    r.add(std::make_unique<SimpleCommand>("range", "MIN MAX [--long]", "text of an age range", range));
}

} // namespace wavelo::cli
