// Commands: accreditation zones|types|persons (show, set), accreditation person; print accreditation,
// print accessstats, print referee.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "meet/Accreditation.h"
#include "reports/ReportOutput.h"
#include "reports/lists/AccreditationLists.h"
#include "reports/lists/RefereeReport.h"

#include <QGuiApplication>
#include <memory>
#include <ostream>

namespace wavelo::cli {

namespace {

// "ID=Name" items of --set, separated by ";"; a type's zones follow a ":" ("ATH=Athlete:A,B").
struct SetItem {
    // Parts of one --set item; zones stays empty without a ':' or when zones are not read.
    std::string id, name, zones;
};

// Splits the text at each ';', then each item at its first '=' and, with zones, the name at its
// first ':'. Example: "A=Pool;ATH=Athlete:A,B" gives {A, Pool, ""} and {ATH, Athlete, "A,B"}.
std::vector<SetItem> setItems(const std::string& text, bool withZones) {
    std::vector<SetItem> out;
    size_t from = 0;
    // <= so the text after the last ';' is read too; capping end at size turns find's npos into
    // the last item.
    while (from <= text.size()) {
        const size_t end = std::min(text.find(';', from), text.size());
        const std::string item = text.substr(from, end - from);
        from = end + 1;
        // Items of only spaces are skipped, so an empty text or a trailing ';' yield no items.
        if (item.find_first_not_of(' ') == std::string::npos)
            continue;
        const size_t eq = item.find('=');
        // An item without '=' ends the command with a usage error.
        if (eq == std::string::npos)
            throw CliError(ExitUsage, "--set: '" + item + "' is not ID=NAME" + (withZones ? "[:ZONES]" : ""));
        SetItem s;
        s.id = item.substr(0, eq);
        s.name = item.substr(eq + 1);
        if (withZones)
            if (const size_t colon = s.name.find(':'); colon != std::string::npos) {
                s.zones = s.name.substr(colon + 1);
                s.name = s.name.substr(0, colon);
            }
        out.push_back(s);
    }
    return out;
}

// --set replaces the stored zones before the listing, so the output shows what was saved; a
// refused save ends the command before anything is printed.
int zones(Args& args, Context& ctx) {
    const auto set = args.option("--set");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Accreditation acc(*s->store);
    if (set) {
        std::vector<meet::AccessZone> list;
        for (const auto& i : setItems(*set, false))
            list.push_back({i.id, i.name});
        if (auto st = acc.saveZones(list); !st)
            throw CliError(ExitBadInput, st.error().text());
    }
    auto list = acc.zones();
    if (!list)
        throw CliError(ExitBadInput, list.error().text());
    for (const auto& z : *list)
        *ctx.out << z.id << "\t" << z.name << "\n";
    return ExitOk;
}

// Each type's zone text is split with meet::zoneItems; the stored zones are printed back with
// meet::zoneText.
int types(Args& args, Context& ctx) {
    const auto set = args.option("--set");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Accreditation acc(*s->store);
    if (set) {
        std::vector<meet::AccessType> list;
        for (const auto& i : setItems(*set, true))
            list.push_back({i.id, i.name, meet::zoneItems(i.zones)});
        if (auto st = acc.saveTypes(list); !st)
            throw CliError(ExitBadInput, st.error().text());
    }
    auto list = acc.types();
    if (!list)
        throw CliError(ExitBadInput, list.error().text());
    for (const auto& t : *list)
        *ctx.out << t.id << "\t" << t.name << "\t" << meet::zoneText(t.zones) << "\n";
    return ExitOk;
}

int person(Args& args, Context& ctx) {
    const auto swimmer = args.intOption("--swimmer");
    if (!swimmer)
        throw CliError(ExitUsage, "--swimmer N: the meet swimmer's number");
    // A missing --type or --zones is passed on as empty.
    const std::string type = args.option("--type").value_or("");
    const std::string zoneList = args.option("--zones").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Accreditation acc(*s->store);
    if (auto st = acc.setPerson(*swimmer, type, meet::zoneItems(zoneList)); !st)
        throw CliError(ExitBadInput, st.error().text());
    return ExitOk;
}

int persons(Args& args, Context& ctx) {
    const std::string typeList = args.option("--types").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    // --types filters the persons by type; each is printed as one tab-separated row, with "own"
    // added when the person has zones of their own.
    auto list = meet::Accreditation(*s->store).persons(meet::zoneItems(typeList));
    if (!list)
        throw CliError(ExitBadInput, list.error().text());
    for (const auto& p : *list)
        *ctx.out << p.swId << "\t" << p.name << "\t" << p.firstName << "\t" << p.club << "\t" << p.type << "\t"
                 << meet::zoneText(p.zones) << (p.ownZones ? "\town" : "") << "\n";
    return ExitOk;
}

// Format and target file of a print command.
struct Output {
    reports::OutputFormat format = reports::OutputFormat::Text;
    std::string out;
};

// --format and --out are both required; a format that does not parse is a usage error.
Output output(Args& args) {
    Output o;
    const std::string format = args.required("--format");
    auto f = reports::parseOutputFormat(format);
    if (!f)
        throw CliError(ExitUsage, "--format: '" + format + "' is not pdf, html or txt");
    o.format = *f;
    o.out = args.required("--out");
    return o;
}

template <typename Setup> int print(const Output& o, Context& ctx, Setup setup) {
    std::unique_ptr<QGuiApplication> gui;
    // PDF output without any Qt application creates a QGuiApplication for the command, on the
    // offscreen platform unless QT_QPA_PLATFORM is set, so it runs without a display.
    if (o.format == reports::OutputFormat::Pdf && !QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QGuiApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "wavelo-cli";
        static char* argv[] = {name, nullptr};
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    // keep holds the setup's list object until writeReport is done, so the list the report was set
    // up from stays alive.
    auto keep = setup(*s->store, report);
    const Status st = reports::writeReport(report, o.format, o.out);
    if (!st)
        throw CliError(st.error().textId == "CANCEL" ? ExitRefused : ExitBadInput, st.error().text());
    *ctx.out << o.out << "\t" << report.pagesProduced() << " pages\n";
    return ExitOk;
}

int printCards(Args& args, Context& ctx) {
    const Output o = output(args);
    const auto typeList = meet::zoneItems(args.option("--types").value_or(""));
    args.positional(0, 0);
    // The lambda takes typeList by reference; print calls it while typeList is still in scope.
    return print(o, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        auto list = std::make_shared<reports::AccreditationCards>(store, typeList);
        list->setup(r);
        return list;
    });
}

int printStats(Args& args, Context& ctx) {
    const Output o = output(args);
    args.positional(0, 0);
    return print(o, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        auto list = std::make_shared<reports::AccreditationStatistics>(store);
        list->setup(r);
        return list;
    });
}

int printReferee(Args& args, Context& ctx) {
    const Output o = output(args);
    const std::string events = args.option("--events").value_or("");
    args.positional(0, 0);
    return print(o, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        auto list = std::make_shared<reports::RefereeReport>(store);
        // The raw --events text goes straight to RefereeReport::setup, empty when the option is
        // absent.
        list->setup(r, events);
        return list;
    });
}

} // namespace

void registerAccreditationCommands(Registry& r) {
    // Options the three print commands share.
    const std::string common = "--format pdf|html|txt --out FILE";
    r.add(std::make_unique<SimpleCommand>(
        "accreditation zones", "[--set \"ID=NAME;...\"]",
        "list the accreditation zones; --set replaces them (zones that go leave the types and persons)", zones));
    r.add(std::make_unique<SimpleCommand>("accreditation types", "[--set \"ID=NAME[:ZONE,ZONE];...\"]",
                                          "list the person types with their zones; --set replaces them", types));
    r.add(std::make_unique<SimpleCommand>("accreditation person", "--swimmer N [--type T] [--zones \"A,B\"]",
                                          "give a meet swimmer a person type (none without --type) and own zones",
                                          person));
    r.add(std::make_unique<SimpleCommand>("accreditation persons", "[--types \"T,U\"]",
                                          "list the accredited persons with their type and zones (TSV)", persons));
    r.add(std::make_unique<SimpleCommand>("print accreditation", "[--types \"T,U\"] " + common,
                                          "print accreditation cards, eight to a sheet with cut marks", printCards));
    r.add(std::make_unique<SimpleCommand>(
        "print accessstats", common, "print the accreditation statistics: persons per type and per zone", printStats));
    r.add(std::make_unique<SimpleCommand>(
        "print referee", "[--events SEL] " + common,
        "print the referee's report (form 3.5.2) with the meet's disqualifications from the results", printReferee));
}

} // namespace wavelo::cli
