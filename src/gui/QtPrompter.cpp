/*
 * Shows the program's questions, notices and choices as modal message boxes parented on m_parent
 * and titled with the application's display name, unless a delegate is set, in which case every
 * call is passed to it unchanged. askChoice builds one button per caption and maps the clicked
 * button back to its caption index. Status texts go to the status sink, followed by a pass over
 * pending non-input events so the text paints during long work.
 */
#include "gui/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace wavelo::gui {

namespace {
QString title() { return QApplication::applicationDisplayName(); }
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

// Every yes/no question of the program confirms a change that replaces or removes something, so
// Enter (the default button) keeps what is there; Yes takes a deliberate choice.
bool QtPrompter::askYesNo(const std::string& text) {
    if (m_delegate)
        return m_delegate->askYesNo(text);
    return QMessageBox::question(m_parent, title(), q(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

core::Answer QtPrompter::askYesNoCancel(const std::string& text) {
    if (m_delegate)
        return m_delegate->askYesNoCancel(text);
    auto r = QMessageBox::question(m_parent, title(), q(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                   QMessageBox::No);
    // Any answer that is neither Yes nor No, including Escape, counts as Cancel.
    return r == QMessageBox::Yes ? core::Answer::Yes : r == QMessageBox::No ? core::Answer::No : core::Answer::Cancel;
}

bool QtPrompter::showNotice(const std::string& text, bool warning, bool withCancel) {
    if (m_delegate)
        return m_delegate->showNotice(text, warning, withCancel);
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title(), q(text),
                    withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, m_parent);
    // Only the Cancel button gives false, so with withCancel off the notice always returns true.
    return box.exec() != QMessageBox::Cancel;
}

int QtPrompter::askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                          int defaultPos) {
    if (m_delegate)
        return m_delegate->askChoice(text, captions, cancelPos, defaultPos);
    QMessageBox box(QMessageBox::Question, title(), q(text), QMessageBox::NoButton, m_parent);
    std::vector<QPushButton*> buttons;
    for (const auto& c : captions)
        buttons.push_back(box.addButton(q(c), QMessageBox::ActionRole));
    // Positions out of range, such as -1, leave the box without an escape or default button.
    if (cancelPos >= 0 && cancelPos < static_cast<int>(buttons.size()))
        box.setEscapeButton(buttons[cancelPos]);
    if (defaultPos >= 0 && defaultPos < static_cast<int>(buttons.size()))
        box.setDefaultButton(buttons[defaultPos]);
    box.exec();
    // The clicked button is found by pointer among the caption buttons, so the index follows the
    // order of captions.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    // -1 when the clicked button is none of the caption buttons.
    return -1;
}

void QtPrompter::setStatusText(const std::string& text) {
    if (m_status)
        m_status(text);
    // User input is excluded, so the new text can paint inside a long calculation without the user
    // clicking or typing into the window meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace wavelo::gui
