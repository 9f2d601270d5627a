// Base data commands: clubs, swimmers, disciplines and imports from text files.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "store/base/BaseImport.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <iostream>
#include <ostream>
#include <unistd.h>

namespace wavelo::cli {

namespace {

// Uses ctx.dataDir, or the default directory when it is empty, and loads the program settings into
// the caller's `settings` pointer. The store only receives a raw pointer to those settings, so
// keeping ownership in the caller keeps them alive beyond this function. A failed startUp becomes
// a bad-input exit.
std::unique_ptr<store::MeetStore> openBase(const Context& ctx, std::unique_ptr<core::TVelIniFile>& settings) {
    const std::string dir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    settings = std::make_unique<core::TVelIniFile>(app::programSettingsPath());
    auto s = std::make_unique<store::MeetStore>(dir, settings.get());
    if (auto st = s->startUp(); !st)
        throw CliError(ExitBadInput, st.error().text());
    return s;
}

// Tabs and line breaks inside a value become spaces, so one value cannot split a tab-separated row
// or line; e.g. "a\tb" prints as "a b".
std::string cell(const store::Value& v) {
    std::string s = v.toText();
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// A failed select throws before anything is printed. Otherwise one header line of column names is
// written, so the AS aliases of the queries below become the header, followed by one tab-separated
// line per row.
void printQuery(std::ostream& out, store::Database& db, const std::string& sql) {
    auto r = db.select(sql);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (size_t c = 0; c < r->columns.size(); ++c)
        out << (c ? "\t" : "") << r->columns[c];
    out << "\n";
    for (const auto& row : r->rows) {
        for (size_t c = 0; c < row.size(); ++c)
            out << (c ? "\t" : "") << cell(row[c]);
        out << "\n";
    }
}

int clubs(Args& args, Context& ctx) {
    // Any positional argument or leftover option is a usage error.
    args.positional(0, 0);
    std::unique_ptr<core::TVelIniFile> settings;
    auto s = openBase(ctx, settings);
    // The LEFT JOIN keeps clubs whose main address has no match in adressen; their place column is
    // then whatever an empty value prints as.
    printQuery(*ctx.out, *s->base().dbStamm(),
               "SELECT k.KlubAbk AS code, k.Name60 AS name, k.Name30 AS short, k.Region AS region, k.Nation AS nation, "
               "a.Ort AS place FROM klub k LEFT JOIN adressen a ON a.\"AD-ID\" = k.MainAdr ORDER BY k.KlubAbk");
    return ExitOk;
}

int swimmers(Args& args, Context& ctx) {
    args.positional(0, 0);
    std::unique_ptr<core::TVelIniFile> settings;
    auto s = openBase(ctx, settings);
    printQuery(*ctx.out, *s->base().dbStamm(),
               "SELECT \"SW-ID\" AS id, Name AS name, Vorname AS first, Birthdate AS birth, Geschlecht AS gender, "
               "KlubAbk AS club, Nation AS nation, LizNum AS licence, IstStaffel AS relay FROM schwimmer ORDER BY "
               "KlubAbk, Name, Vorname");
    return ExitOk;
}

int disciplines(Args& args, Context& ctx) {
    args.positional(0, 0);
    std::unique_ptr<core::TVelIniFile> settings;
    auto s = openBase(ctx, settings);
    // Columns are fetched by position: row[0] is ID, then Faktor, Distanz, Lage and SSCHV,
    // matching the header written below.
    auto r = s->base().dbStamm()->select("SELECT ID, Faktor, Distanz, Lage, SSCHV FROM disziplin ORDER BY ID");
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "id\tdiscipline\tfactor\tdistance\tstroke\tsschv\n";
    for (const auto& row : r->rows)
        *ctx.out << row[0].toInt() << "\t"
                 << store::disciplineTextById(s->base().dbStamm(), static_cast<int>(row[0].toInt()), 'm') << "\t"
                 << row[1].toInt() << "\t" << row[2].toInt() << "\t" << row[3].toInt() << "\t" << row[4].toInt()
                 << "\n";
    return ExitOk;
}

int import(Args& args, Context& ctx) {
    auto female = args.option("--female-code");
    const bool yearOnly = args.flag("--year-only");
    // Options and flags are taken before positional, because positional rejects any option-like
    // argument still left in the list.
    auto pos = args.positional(2, 2);
    const std::string& kind = pos[0];
    // The kind is checked before the store is opened, so a wrong kind fails as a usage error
    // without starting the store.
    if (kind != "clubs" && kind != "swimmers" && kind != "quebec")
        throw CliError(ExitUsage, "base import: KIND is clubs, swimmers or quebec, not '" + kind + "'");
    std::unique_ptr<core::TVelIniFile> settings;
    auto s = openBase(ctx, settings);
    store::BaseImportOptions opt;
    if (female)
        opt.femaleCode = *female;
    opt.birthYearOnly = yearOnly;
    // Progress is shown only when stderr is a terminal and the command writes to the real
    // std::cerr. Each "\r" returns to the line start, so every percentage overwrites the previous
    // one.
    if (isatty(STDERR_FILENO) && ctx.err == &std::cerr)
        opt.progress = [&](int p) { *ctx.err << "\r" << p << "%" << std::flush; };
    auto rep = kind == "clubs"      ? store::importClubsFile(s->base(), pos[1], opt)
               : kind == "swimmers" ? store::importSwimmersFile(s->base(), pos[1], opt)
                                    : store::importQuebec(s->base(), pos[1], opt);
    // Ends the progress line so that later messages start on a fresh line.
    if (opt.progress)
        *ctx.err << "\n";
    if (!rep)
        throw CliError(ExitBadInput, rep.error().text());
    // Each problem is reported as FILE:LINE: message.
    for (const auto& p : rep->problems)
        *ctx.err << pos[1] << ":" << p.line << ": " << p.message << "\n";
    *ctx.out << "imported\t" << rep->imported << "\nskipped\t" << rep->skipped << "\nproblems\t" << rep->problems.size()
             << "\n";
    // Any reported problem gives exit 2, even when rows were imported.
    return rep->problems.empty() ? ExitOk : ExitBadInput;
}

} // namespace

void registerBaseCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("base clubs", "", "clubs of the base data", clubs));
    r.add(std::make_unique<SimpleCommand>("base swimmers", "", "swimmers and relay teams of the base register",
                                          swimmers));
    r.add(std::make_unique<SimpleCommand>("base disciplines", "", "the discipline catalogue", disciplines));
    r.add(std::make_unique<SimpleCommand>(
        "base import", "clubs|swimmers|quebec FILE [--female-code C] [--year-only]",
        "replaces base clubs or swimmers from a tab-separated file (quebec: a folder)", import));
}

} // namespace wavelo::cli
