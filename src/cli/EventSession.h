#pragma once
// The open meet for the event and entry commands: --data-dir, --meet N (default: the meet opened
// last), and a prompter that answers the questions of the meet layer from --yes / --no.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "core/Prompter.h"
#include "store/lifecycle/MeetStore.h"

#include <memory>
#include <optional>
#include <string>

namespace wavelo::cli {

struct EventSession {
    std::string dataDir;
    std::unique_ptr<core::TVelIniFile> settings;
    std::unique_ptr<store::MeetStore> store;
};

// The data directory, the program settings and the store started, no meet open yet.
inline std::unique_ptr<EventSession> openStoreSession(const Context& ctx) {
    auto s = std::make_unique<EventSession>();
    s->dataDir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    s->settings = std::make_unique<core::TVelIniFile>(app::programSettingsPath());
    s->store = std::make_unique<store::MeetStore>(s->dataDir, s->settings.get());
    if (auto st = s->store->startUp(); !st)
        throw CliError(ExitBadInput, st.error().text());
    s->store->setDefinitionsDir(app::Configuration(*s->settings).definitionsDirectory());
    return s;
}

// Opens --meet N, else the meet opened last; returns its number.
inline int openChosenMeet(EventSession& s, const Context& ctx) {
    const int n = ctx.meet ? *ctx.meet : s.settings->readInteger("Meeting", "LastMT-ID", -1);
    if (n <= 0)
        throw CliError(ExitBadInput, "no meet chosen: give --meet N (no meet was opened before)");
    if (!store::isMeetDirectory(s.dataDir, store::meetDirectoryName(n)))
        throw CliError(ExitBadInput,
                       "meet " + std::to_string(n) + ": no meet in " + store::meetDirectoryPath(s.dataDir, n));
    if (auto r = s.store->openMeet(n); !r)
        throw CliError(ExitBadInput, r.error().text());
    return n;
}

inline std::unique_ptr<EventSession> openEventSession(const Context& ctx) {
    auto s = openStoreSession(ctx);
    openChosenMeet(*s, ctx);
    return s;
}

// Answers yes/no questions from the command line; without an answer it says no and keeps the
// question, so the command can refuse with its text.
class FlagPrompter : public core::Prompter {
public:
    explicit FlagPrompter(std::optional<bool> answer) : m_answer(answer) {}
    bool askYesNo(const std::string& text) override {
        if (!m_answer)
            m_unanswered = text;
        return m_answer.value_or(false);
    }
    core::Answer askYesNoCancel(const std::string& text) override {
        return askYesNo(text) ? core::Answer::Yes : m_answer ? core::Answer::No : core::Answer::Cancel;
    }
    bool showNotice(const std::string&, bool, bool) override { return true; }
    int askChoice(const std::string& text, const std::vector<std::string>&, int cancelPos, int) override {
        askYesNo(text);
        return cancelPos;
    }
    void setStatusText(const std::string&) override {}
    const std::optional<std::string>& unanswered() const { return m_unanswered; }

private:
    std::optional<bool> m_answer;
    std::optional<std::string> m_unanswered;
};

inline std::optional<bool> yesNoFlags(Args& args) {
    const bool yes = args.flag("--yes");
    const bool no = args.flag("--no");
    if (yes && no)
        throw CliError(ExitUsage, "give --yes or --no, not both");
    if (yes)
        return true;
    if (no)
        return false;
    return std::nullopt;
}

// A failure of the meet layer as a command error: a question left unanswered or a lock or rule
// refuses (exit 3), anything else is bad input (exit 2).
[[noreturn]] inline void failWith(const Error& e, const FlagPrompter* ask, bool rule) {
    if (ask && ask->unanswered())
        throw CliError(ExitRefused, *ask->unanswered() + " (answer with --yes or --no)");
    throw CliError(rule || e.textId == "LOCK" ? ExitRefused : ExitBadInput, e.text());
}

} // namespace wavelo::cli
