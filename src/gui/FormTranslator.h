#pragma once
// Applies a window's language section to the window: the caption line, then each ".@name" block to
// the child of that object name, by the child's kind (label, button, group box, menu, tab page,
// combo or list box, memo, action list, other control). Also describes a window for the
// translator's template.

#include "app/FormTexts.h"

#include <string>
#include <vector>

class QWidget;

namespace wavelo::gui {

// A child that translates itself from its whole block (the command list does).
class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    virtual void setTexts(const std::vector<std::string>& lines) = 0;
    virtual std::string getTexts() const = 0;
};

// The sections applied to a window: its property "formClasses" (base first) when set, else its
// object name.
std::vector<std::string> formClassChain(const QWidget* window);

void applyFormSection(QWidget* window, const app::FormSection& section);
// Applies every section of the window's chain from the loaded language.
void translateForm(QWidget* window);
// Re-translates every open top-level window (the language provider calls this on a live switch).
void translateOpenForms();

app::FormDescription describeForm(const QWidget* window);
// Writes the window's template when a dump directory is set; tells the user when one was written.
void dumpFormTexts(const QWidget* window);

} // namespace wavelo::gui
