// Lenex commands: import an entries (or results) file into the open meet, dump a document's tree.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "store/lifecycle/MeetStore.h"
#include "store/settings/Prompter.h"
#include "store/values/Texts.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

struct LenexSession {
    std::string dataDir;
    std::unique_ptr<store::TVelIniFile> settings;
    std::unique_ptr<store::TMeetStore> store;
};

std::unique_ptr<LenexSession> openMeetSession(const Context& ctx) {
    auto s = std::make_unique<LenexSession>();
    s->dataDir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    s->settings = std::make_unique<store::TVelIniFile>(app::programSettingsPath());
    s->store = std::make_unique<store::TMeetStore>(s->dataDir, s->settings.get());
    if (auto st = s->store->startUp(); !st) throw CliError(ExitBadInput, st.error().text());
    int n = ctx.meet ? *ctx.meet : s->settings->readInteger("Meeting", "LastMT-ID", -1);
    if (n <= 0) throw CliError(ExitBadInput, "no meet chosen: give --meet N (no meet was opened before)");
    if (!store::isMeetDirectory(s->dataDir, store::meetDirectoryName(n)))
        throw CliError(ExitBadInput, "meet " + std::to_string(n) + ": no meet in " + store::meetDirectoryPath(s->dataDir, n));
    if (auto r = s->store->openMeet(n); !r) throw CliError(ExitBadInput, r.error().text());
    return s;
}

void loadOrThrow(TLenex& doc, const std::string& file) {
    if (doc.loadFromFile(file)) return;
    std::string lines;
    for (const auto& e : doc.errors()) lines += "\n" + e;
    throw CliError(ExitBadInput, file + ": " + store::text("S43") + lines);
}

void dumpElement(std::ostream& os, const TLnxAbstractElement& e, int depth) {
    os << e.line() << "\t" << std::string(static_cast<std::size_t>(depth) * 2, ' ') << e.tag();
    for (const auto& [k, v] : e.attributes()) os << " " << lnxAttributeName(k) << "=\"" << v << "\"";
    if (e.errorLevel()) os << " [level " << int(e.errorLevel()) << "]";
    if (e.isData()) {
        os << " = " << static_cast<const TLnxDataElement&>(e).value() << "\n";
        return;
    }
    os << "\n";
    for (const auto& c : static_cast<const TLnxAbstractObject&>(e).children()) dumpElement(os, *c, depth + 1);
}

int dump(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    TLenex doc;
    doc.loadFromFile(pos[0]);
    for (const auto& e : doc.errors()) *ctx.err << "error: " << e << "\n";
    for (const auto& w : doc.warnings()) *ctx.err << "warning: " << w << "\n";
    if (!doc.root()) return ExitBadInput;
    *ctx.out << "line\telement\n";
    dumpElement(*ctx.out, *doc.root(), 0);
    return doc.errors().empty() ? ExitOk : ExitBadInput;
}

int importLenex(Args& args, Context& ctx) {
    LenexImportOptions options;
    options.clubMask = args.option("--clubs").value_or("");
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    auto pos = args.positional(1, 1);
    TLenex doc;
    loadOrThrow(doc, pos[0]);
    if (!doc.hasCompetitions()) throw CliError(ExitBadInput, pos[0] + ": no competition in the file");
    doc.selectCompetition(0);
    auto s = openMeetSession(ctx);
    store::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    options.assignMissingCodes = yes;
    TLenexImport import(*s->store);
    auto r = import.run(doc, options);
    if (!r) {
        const auto& id = r.error().textId;
        throw CliError(id == "M276" || id == "M299" || id == "M300" ? ExitRefused : ExitBadInput, r.error().text());
    }
    const auto& rep = r.value();
    auto& out = *ctx.out;
    out << "what\tnew\texisting\n";
    out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    if (rep.eventsCreated) out << "events\t" << rep.eventsCreated << "\t0\n";
    if (rep.skippedEntries) *ctx.err << "skipped entries: " << rep.skippedEntries << "\n";
    for (const auto& w : rep.warnings) *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log) *ctx.err << l << "\n";
    return ExitOk;
}

} // namespace

void registerLenexCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import lenex", "FILE [--clubs MASK] [--yes] [--create-events]",
        "import the entries of a Lenex file (.lef, .lxf; Lenex 3.0 or the old dialect) into the meet", importLenex));
    registry.add(std::make_unique<SimpleCommand>("lenex dump", "FILE",
                                                 "print the element tree of a Lenex file with line numbers", dump));
}

} // namespace wavelo::cli
