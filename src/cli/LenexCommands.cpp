// Lenex commands: import an entries (or results) file into the open meet, dump a document's tree.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/Prompter.h"
#include "core/values/Texts.h"
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "exchange/RegistrationService.h"
#include "store/lifecycle/MeetStore.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// Builds one message from every parser error, joined by newlines, and throws it as ExitBadInput
// with the file name in front; the joined text goes through the text "S43". On success nothing is
// printed, so warnings stay for the caller to show.
void loadOrThrow(TLenex& doc, const std::string& file) {
    if (doc.loadFromFile(file))
        return;
    std::string lines;
    for (const auto& e : doc.errors())
        lines += (lines.empty() ? "" : "\n") + e;
    throw CliError(ExitBadInput, file + ": " + core::textFmt("S43", lines));
}

// Walks the tree with a stack of its own, however deep a document nests.
void dumpTree(std::ostream& os, const TLnxAbstractElement& root) {
    // Each entry pairs an element with its depth, and the depth gives two spaces of indentation
    // per level. Example: a child of the root's child prints with four spaces before its tag.
    std::vector<std::pair<const TLnxAbstractElement*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        const auto [e, depth] = todo.back();
        todo.pop_back();
        // Every line starts with the element's source line and a tab, which matches the
        // "line\telement" header that dump prints.
        os << e->line() << "\t" << std::string(static_cast<std::size_t>(depth) * 2, ' ') << e->tag();
        for (const auto& [k, v] : e->attributes())
            os << " " << lnxAttributeName(k) << "=\"" << v << "\"";
        if (e->errorLevel())
            os << " [level " << int(e->errorLevel()) << "]";
        // The cast to TLnxDataElement rests on isData(). A data element prints its value and has
        // no children to push; any other element is treated as an object with children.
        if (e->isData()) {
            os << " = " << static_cast<const TLnxDataElement*>(e)->value() << "\n";
            continue;
        }
        os << "\n";
        const auto& children = static_cast<const TLnxAbstractObject*>(e)->children();
        // Children are pushed last to first, so the first child is popped next and its whole
        // subtree prints before its next sibling. Example: children A, B, C are pushed as C, B, A,
        // and the output keeps the order A, B, C.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            todo.emplace_back(it->get(), depth + 1);
    }
}

// Unlike import, the load result is not turned into an exception. All errors and warnings go to
// the error stream, and the tree still prints whenever a root was built. The exit code is
// ExitBadInput if any error was reported, even after a full tree; with no root, not even the
// header is printed.
int dump(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    TLenex doc;
    doc.loadFromFile(pos[0]);
    for (const auto& e : doc.errors())
        *ctx.err << "error: " << e << "\n";
    for (const auto& w : doc.warnings())
        *ctx.err << "warning: " << w << "\n";
    if (!doc.root())
        return ExitBadInput;
    *ctx.out << "line\telement\n";
    dumpTree(*ctx.out, *doc.root());
    return doc.errors().empty() ? ExitOk : ExitBadInput;
}

int importLenex(Args& args, Context& ctx) {
    LenexImportOptions options;
    options.clubMask = args.option("--clubs").value_or("");
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    options.keepResults = args.flag("--results");
    // takeRecordImportArgs takes its options from args before the positional argument is read, so
    // the record-list path below already has them.
    const RecordImportArgs recordArgs = takeRecordImportArgs(args);
    auto pos = args.positional(1, 1);
    TLenex doc;
    loadOrThrow(doc, pos[0]);
    // A file of record lists only fills the meet's record lines.
    if (!doc.hasCompetitions() && doc.hasRecordLists())
        return importRecordLists(pos[0], recordArgs, ctx);
    // A file that has both competitions and record lists takes the competition path.
    if (!doc.hasCompetitions())
        throw CliError(ExitBadInput, pos[0] + ": no competition in the file");
    // Only the first competition of the file is imported.
    doc.selectCompetition(0);
    auto s = openEventSession(ctx);
    // --yes is passed to the prompter, which writes to the error stream. The same flag also turns
    // on assigning missing codes.
    core::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    options.assignMissingCodes = yes;
    LenexImport import(*s->store);
    auto r = import.run(doc, options);
    if (!r) {
        const auto& id = r.error().textId;
        // The three text ids listed here give ExitRefused; any other import error gives
        // ExitBadInput.
        throw CliError(id == "M276" || id == "M299" || id == "M300" ? ExitRefused : ExitBadInput, r.error().text());
    }
    const auto& rep = r.value();
    auto& out = *ctx.out;
    out << "what\tnew\texisting\n";
    out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    // The results and events rows appear only when they are nonzero. They carry 0 as "existing",
    // so every row keeps the three columns of the header.
    if (rep.results > 0)
        out << "results\t" << rep.results << "\t0\n";
    if (rep.eventsCreated)
        out << "events\t" << rep.eventsCreated << "\t0\n";
    // Counts, warnings and the import log go to the error stream, so the output stream holds only
    // the table.
    if (rep.skippedEntries)
        *ctx.err << "skipped entries: " << rep.skippedEntries << "\n";
    for (const auto& w : rep.warnings)
        *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log)
        *ctx.err << l << "\n";
    return ExitOk;
}

// Clubs and registered swimmers of a registration service into the base database. The password
// comes from $WAVELO_REGISTRATION_PASSWORD or, with --password-stdin, the first input line; it
// is never an option, so it stays out of shell histories and process lists.
int importRegistrationCmd(Args& args, Context& ctx) {
    const auto file = args.option("--file");
    auto url = args.option("--url");
    auto user = args.option("--user");
    const bool fromStdin = args.flag("--password-stdin");
    // The command takes no positional argument.
    args.positional(0, 0);
    auto s = openStoreSession(ctx);

    // It is declared outside the download branch, so the fetched file still exists when
    // loadOrThrow reads it further down.
    QTemporaryDir tmp; // private to this user, removed with everything in it when done
    std::string path;
    // With --file, the address, the user, the password and the download are all skipped.
    if (file) {
        path = *file;
    } else {
        // The settings only fill what the options left unset; an empty user is accepted, an empty
        // address is not.
        if (!url)
            url = s->settings->readString("Registration", "Address", "");
        if (!user)
            user = s->settings->readString("Registration", "User", "");
        if (url->empty())
            throw CliError(ExitUsage, "option --url is required (or [Registration] Address in the settings)");
        RegistrationRequest req;
        req.address = *url;
        req.user = *user;
        if (fromStdin) {
            // Only the first input line is read, and the environment variable is then not looked
            // at. If neither source is given, the password stays empty.
            std::getline(std::cin, req.password);
        } else if (const char* env = std::getenv("WAVELO_REGISTRATION_PASSWORD")) {
            req.password = env;
        }
        // The directory is only needed, and so only checked, when a download happens.
        if (!tmp.isValid())
            throw CliError(ExitBadInput, "no temporary directory");
        auto got = downloadRegistrationFile(req, tmp.path().toStdString());
        if (!got)
            throw CliError(ExitBadInput, got.error().text());
        path = got.value();
    }
    TLenex doc;
    loadOrThrow(doc, path);
    auto r = importRegistration(*s->store, doc);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    auto& out = *ctx.out;
    out << "what\tnew\texisting\n";
    out << "clubs\t" << r->clubsNew << "\t" << r->clubsExisting << "\n";
    out << "swimmers\t" << r->swimmersNew << "\t" << r->swimmersExisting << "\n";
    if (r->personsSkipped)
        *ctx.err << "persons without a registered group: " << r->personsSkipped << "\n";
    // These are the warnings the parser collected while loading the document, printed after the
    // counts.
    for (const auto& w : doc.warnings())
        *ctx.err << "warning: " << w << "\n";
    return ExitOk;
}

} // namespace

// Three commands are registered here; the dump handler appears under the path "lenex dump".
void registerLenexCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import registration", "[--url URL] [--user NAME] [--password-stdin] [--file FILE]",
        "fetch the clubs and registered swimmers of a registration service (https) into the base data; "
        "password from $WAVELO_REGISTRATION_PASSWORD or standard input",
        importRegistrationCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "import lenex",
        "FILE [--clubs MASK] [--yes] [--create-events] [--results] [--ages exact|subset|open] "
        "[--overwrite keep|replace|better] [--map TYPE=MEETTYPE]",
        "import the entries of a Lenex file (.lef, .lxf; Lenex 3.0 or the old dialect) into the meet; with "
        "--results also its results: heats, lanes, times, places, splits, reaction times, relay swimmers; "
        "a record file's record lists into the meet's records",
        importLenex));
    registry.add(std::make_unique<SimpleCommand>("lenex dump", "FILE",
                                                 "print the element tree of a Lenex file with line numbers", dump));
}

} // namespace wavelo::cli
