#pragma once
// The command framework of wavelo-cli: each subcommand is a class with a path ("time parse"),
// a usage text and a run function. Errors are thrown as CliError and turned into exit codes.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wavelo::cli {

enum ExitCode { ExitOk = 0, ExitUsage = 1, ExitBadInput = 2, ExitRefused = 3 };

class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    ExitCode code() const { return m_code; }

private:
    ExitCode m_code;
};

// Global options and the streams a command writes to.
struct Context {
    std::string dataDir;     // empty: the configured data directory
    std::optional<int> meet; // --meet N
    std::string lang;        // --lang CODE
    bool json = false;
    // With --json: the real output, for a command that streams its own JSON there (its result
    // too large to collect) and then sets `wroteJson`.
    std::ostream* jsonOut = nullptr;
    bool wroteJson = false;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

// The arguments after the command path. Options are taken out by name; what remains is positional.
class Args {
public:
    explicit Args(std::vector<std::string> args) : m_args(std::move(args)) {}

    // "--name VALUE" or "--name=VALUE"; throws a usage error when the value is missing.
    std::optional<std::string> option(const std::string& name);
    std::string required(const std::string& name);
    bool flag(const std::string& name);
    // Reads an integer option; a value that is not a number is a usage error naming the option.
    std::optional<int> intOption(const std::string& name);
    // Remaining positional arguments; an unknown option left over is a usage error.
    std::vector<std::string> positional(size_t min, size_t max);

private:
    std::vector<std::string> m_args;
};

class Command {
public:
    virtual ~Command() = default;
    virtual std::string path() const = 0;     // "time parse"
    virtual std::string synopsis() const = 0; // arguments after the path
    virtual std::string summary() const = 0;  // one line
    virtual int run(Args& args, Context& ctx) = 0;
};

class Registry {
public:
    void add(std::unique_ptr<Command> command);
    // Runs the whole command line (argv without the program name).
    int main(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

    // The manual page (roff) and the bash completion script, both from the same command table that
    // --help lists, so the three never disagree.
    void printManPage(std::ostream& os) const;
    void printBashCompletion(std::ostream& os) const;

private:
    void printHelp(std::ostream& os, const std::string& prefix) const;
    std::map<std::string, std::unique_ptr<Command>> m_commands;
};

// A command defined by a lambda, for the many small ones.
class SimpleCommand : public Command {
public:
    using Fn = std::function<int(Args&, Context&)>;
    SimpleCommand(std::string path, std::string synopsis, std::string summary, Fn fn)
        : m_path(std::move(path)), m_synopsis(std::move(synopsis)), m_summary(std::move(summary)), m_fn(std::move(fn)) {
    }
    std::string path() const override { return m_path; }
    std::string synopsis() const override { return m_synopsis; }
    std::string summary() const override { return m_summary; }
    int run(Args& args, Context& ctx) override { return m_fn(args, ctx); }

private:
    std::string m_path, m_synopsis, m_summary;
    Fn m_fn;
};

// Every group of commands registers itself here; see registerAllCommands in Command.cpp.
void registerAllCommands(Registry& registry);
void registerValueCommands(Registry& registry);
void registerDemoCommands(Registry& registry);
void registerStoreCommands(Registry& registry);
void registerSettingsCommands(Registry& registry);
void registerMeetCommands(Registry& registry);
void registerBaseCommands(Registry& registry);
void registerTimingCommands(Registry& registry);
void registerTimingRunCommand(Registry& registry);   // called by registerTimingCommands
void registerScoreboardCommands(Registry& registry); // called by registerTimingCommands
void registerEventCommands(Registry& registry);
void registerEntryCommands(Registry& registry);
void registerLenexCommands(Registry& registry);
void registerDsvCommands(Registry& registry);
void registerSdifCommands(Registry& registry);
void registerSwissCommands(Registry& registry);
void registerSeedCommands(Registry& registry);
void registerResultCommands(Registry& registry);
void registerPrintCommands(Registry& registry);
void registerExportCommands(Registry& registry);
void registerBackupCommands(Registry& registry);
void registerTeamCommands(Registry& registry);
void registerPointsCommands(Registry& registry);
void registerRecordCommands(Registry& registry);
void registerScoreCommands(Registry& registry);
void registerPublishCommands(Registry& registry);
void registerDbfCommands(Registry& registry); // KNZB and Aquabec dBase files
void registerAccreditationCommands(Registry& registry);
// Record lists, shared by `records import|export` and `import lenex` / `export lenex --kind records`.
struct RecordImportArgs {
    std::string ages = "exact", overwrite = "replace";
    std::vector<std::string> maps; // FILETYPE=MEETTYPE
};
RecordImportArgs takeRecordImportArgs(Args& args);
int importRecordLists(const std::string& file, const RecordImportArgs& a, Context& ctx);

// Loads the language named by --lang for messages and printed texts; without it the one the
// user's locale names (US English when there is no file for it).
void applyLanguageOption(const Context& ctx);

int runCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

} // namespace wavelo::cli
