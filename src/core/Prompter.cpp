/*
 * Two Prompter implementations. StreamPrompter writes each question to the error stream together
 * with the answer it assumes, which comes from m_assumeYes. ScriptedPrompter records every shown
 * text in `shown` and takes its answers through next() from one shared queue of ints, so answer()
 * and choose() entries are used in the order the questions arrive.
 */
#include "core/Prompter.h"

#include <ostream>

namespace wavelo::core {

bool StreamPrompter::askYesNo(const std::string& text) {
    m_err << text << (m_assumeYes ? " [yes]\n" : " [no]\n");
    return m_assumeYes;
}

Answer StreamPrompter::askYesNoCancel(const std::string& text) {
    m_err << text << (m_assumeYes ? " [yes]\n" : " [cancel]\n");
    return m_assumeYes ? Answer::Yes : Answer::Cancel;
}

bool StreamPrompter::showNotice(const std::string& text, bool warning, bool) {
    m_err << (warning ? "warning: " : "") << text << "\n";
    return true;
}

int StreamPrompter::askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                              int defaultPos) {
    // With assumeYes the default position is taken, otherwise the cancel position. Either one
    // outside 0..size-1 becomes -1 and prints as "-".
    int pick = m_assumeYes ? defaultPos : cancelPos;
    if (pick < 0 || pick >= static_cast<int>(captions.size()))
        pick = -1;
    m_err << text << " [" << (pick >= 0 ? captions[static_cast<size_t>(pick)] : std::string("-")) << "]\n";
    return pick;
}

void StreamPrompter::setStatusText(const std::string& text) {
    if (m_showStatus)
        m_err << text << "\n";
}

bool ScriptedPrompter::next(int& out) {
    // A question asked after the queue is empty is still counted, so a test can find the questions
    // it did not script.
    if (m_answers.empty()) {
        ++unanswered;
        return false;
    }
    out = m_answers.front();
    m_answers.pop_front();
    return true;
}

bool ScriptedPrompter::askYesNo(const std::string& text) {
    shown.push_back({"yesno", text});
    int a = 0;
    // Answer::Yes converts to 0, so a choose(0) left at the front of the queue also reads as yes
    // here.
    return next(a) && a == static_cast<int>(Answer::Yes);
}

Answer ScriptedPrompter::askYesNoCancel(const std::string& text) {
    shown.push_back({"yesnocancel", text});
    int a = 0;
    return next(a) ? static_cast<Answer>(a) : Answer::Cancel;
}

bool ScriptedPrompter::showNotice(const std::string& text, bool warning, bool withCancel) {
    shown.push_back({warning ? "warning" : "notice", text});
    if (!withCancel)
        return true;
    int a = 0;
    // With no scripted answer left, the notice counts as accepted. Only a queued Cancel (2)
    // returns false.
    return !next(a) || a != static_cast<int>(Answer::Cancel);
}

int ScriptedPrompter::askChoice(const std::string& text, const std::vector<std::string>& captions, int, int) {
    shown.push_back({"choice", text});
    int a = -1;
    if (!next(a) || a >= static_cast<int>(captions.size()))
        return -1;
    return a;
}

void ScriptedPrompter::setStatusText(const std::string& text) { shown.push_back({"status", text}); }

} // namespace wavelo::core
