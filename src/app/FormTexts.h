#pragma once
// The window sections of a language file, parsed into a model the GUI applies to its windows, and
// the template a translator starts from (written by dumpFormTexts).
//
//   [TFConfig]            section named after the window class
//   Einstellungen         window caption ("." or empty: keep; a leading "$" is dropped)
//   .@btnOk               a component block: ".@" and the component name
//   OK                    its lines, applied by the component's kind
//   .@ActionList          an action list block holds triples:
//   @ActEditConfig        "@" and the action name,
//   Einstellungen         the caption ("." keeps it),
//   Programmeinstellungen the hint ("." keeps it)

#include <optional>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core

namespace wavelo::app {

using core::Prompter;

struct FormBlock {
    std::string name;               // component name, a trailing "$" removed
    std::vector<std::string> lines; // the block's lines after the ".@" line
};

struct FormSection {
    std::optional<std::string> caption;
    std::vector<FormBlock> blocks;
    const FormBlock* block(const std::string& name) const;
};

FormSection parseFormSection(const std::vector<std::string>& lines);

struct ActionText {
    std::string name;
    std::optional<std::string> caption; // nullopt: keep the design-time caption
    std::optional<std::string> hint;
};
// The triples of an action-list block; a trailing "$" is removed from every line first.
std::vector<ActionText> parseActionTexts(const std::vector<std::string>& lines);

// What the template dump needs to know of a window; the GUI fills it from its widgets.
enum class ComponentKind {
    Label,
    Button,
    GroupBox,
    MenuItem,
    TabSheet,
    ComboBox,
    ListBox,
    Memo,
    Control,
    Translatable
};

struct ComponentDescription {
    std::string name;
    ComponentKind kind = ComponentKind::Control;
    std::string caption;
    std::string hint;
    std::vector<std::string> items; // combo and list boxes; memo lines
    bool boundToAction = false;
    std::string translatableTexts; // GetTexts of a control that translates itself
};

struct FormDescription {
    std::string className;
    std::string caption;
    std::vector<ComponentDescription> components;
};

struct ActionDescription {
    std::string name, caption, hint;
};
// The block text of an action list: "@" name, caption or ".", hint or "." per action with a text.
std::string actionListTexts(const std::vector<ActionDescription>& actions);

// The template file's contents for a window.
std::string formTemplate(const FormDescription& form);
// Writes <dir>/<class name>.txt unless it exists; tells the user through `prompter` when it wrote
// one. Returns true when a file was written.
bool dumpFormTexts(const std::string& dir, const FormDescription& form, core::Prompter* prompter = nullptr);

} // namespace wavelo::app
