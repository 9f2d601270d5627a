#pragma once
// Questions and notices as modal message boxes; status texts go to the main window's status bar.

#include "core/Prompter.h"

#include <functional>

class QWidget;

namespace wavelo::gui {

class QtPrompter : public core::Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void setStatusSink(std::function<void(const std::string&)> sink) { m_status = std::move(sink); }
    // Questions and notices go to `delegate` instead of message boxes while it is set (tests
    // record them and fail at once on a question nobody expected, rather than wait for a box).
    void setDelegate(core::Prompter* delegate) { m_delegate = delegate; }

    bool askYesNo(const std::string& text) override;
    core::Answer askYesNoCancel(const std::string& text) override;
    bool showNotice(const std::string& text, bool warning = false, bool withCancel = false) override;
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                  int defaultPos) override;
    void setStatusText(const std::string& text) override;

private:
    QWidget* m_parent;
    core::Prompter* m_delegate = nullptr;
    std::function<void(const std::string&)> m_status;
};

} // namespace wavelo::gui
