#pragma once
// Questions and notices to the user. The desktop program shows modal boxes; the command line
// prints to stderr and answers from flags; tests script the answers. Code that asks takes a
// Prompter& so the same code runs in all three.

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

namespace wavelo::core {

enum class Answer { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool askYesNo(const std::string& text) = 0;
    virtual Answer askYesNoCancel(const std::string& text) = 0;
    // False only when Cancel was chosen (offered with `withCancel`).
    virtual bool showNotice(const std::string& text, bool warning = false, bool withCancel = false) = 0;
    // Position of the chosen caption (from 0), or -1 when the question was closed otherwise.
    virtual int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                          int defaultPos) = 0;
    virtual void setStatusText(const std::string& text) = 0;
};

// For the command line: every question and notice goes to the stream; questions take the default
// answer (yes when `assumeYes`, else no; a choice takes its default position). Status texts are
// shown only when `showStatus` (a terminal).
class StreamPrompter : public Prompter {
public:
    explicit StreamPrompter(std::ostream& err, bool assumeYes = false, bool showStatus = false)
        : m_err(err), m_assumeYes(assumeYes), m_showStatus(showStatus) {}
    bool askYesNo(const std::string& text) override;
    Answer askYesNoCancel(const std::string& text) override;
    bool showNotice(const std::string& text, bool warning, bool withCancel) override;
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                  int defaultPos) override;
    void setStatusText(const std::string& text) override;

private:
    std::ostream& m_err;
    bool m_assumeYes;
    bool m_showStatus;
};

// For tests: answers are taken in order from a script; every text shown is recorded. A question
// with no scripted answer left is answered like Cancel (No, -1) and counted in `unanswered`.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        std::string kind; // "yesno", "yesnocancel", "notice", "warning", "choice", "status"
        std::string text;
    };
    void answer(Answer a) { m_answers.push_back(static_cast<int>(a)); }
    void choose(int position) { m_answers.push_back(position); }

    bool askYesNo(const std::string& text) override;
    Answer askYesNoCancel(const std::string& text) override;
    bool showNotice(const std::string& text, bool warning, bool withCancel) override;
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                  int defaultPos) override;
    void setStatusText(const std::string& text) override;

    std::vector<Shown> shown;
    int unanswered = 0;

private:
    bool next(int& out);
    std::deque<int> m_answers;
};

} // namespace wavelo::core
