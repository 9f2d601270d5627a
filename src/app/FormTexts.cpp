/*
 * Parses the window sections of a language file into an optional caption and named component
 * blocks, reads action-list triples, and builds the template a translator starts from.
 * formTemplate turns each described component into its block text through componentText and drops
 * blocks whose text has no letter. dumpFormTexts writes that template for a window class only when
 * no file of that name exists yet.
 */
#include "app/FormTexts.h"

#include "app/SettingsTypes.h"

#include <QDir>

namespace wavelo::app {

namespace {
std::string dropTrailingDollar(std::string s) {
    if (!s.empty() && s.back() == '$')
        s.pop_back();
    return s;
}

bool hasLetter(const std::string& s) {
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

// An empty hint gives the caption alone. Labels write an empty caption as "." so the first line
// reads as the keep marker: caption "" and hint "Tip" give ".\nTip".
std::string withHint(const std::string& caption, const std::string& hint, bool dotForEmptyCaption) {
    if (hint.empty())
        return caption;
    return (caption.empty() && dotForEmptyCaption ? std::string(".") : caption) + "\n" + hint;
}

std::string componentText(const ComponentDescription& c) {
    switch (c.kind) {
    case ComponentKind::Translatable: return c.translatableTexts;
    case ComponentKind::Label: return withHint(c.caption, c.hint, true);
    // A component bound to an action yields empty text, which formTemplate then skips because it
    // has no letter.
    case ComponentKind::Button: return c.boundToAction ? std::string() : withHint(c.caption, c.hint, false);
    case ComponentKind::GroupBox: return withHint(c.caption, c.hint, false);
    case ComponentKind::MenuItem:
        // A "-" caption gives empty text as well.
        return c.boundToAction || c.caption == "-" ? std::string() : withHint(c.caption, c.hint, false);
    case ComponentKind::ComboBox:
    case ComponentKind::ListBox: {
        // The first line is the hint, or "." when there is none; each item follows on its own
        // line.
        std::string t = c.hint.empty() ? "." : c.hint;
        for (const auto& item : c.items)
            t += "\n" + item;
        return t;
    }
    case ComponentKind::Memo: {
        // Unlike lists, a memo with neither a hint nor lines yields no text at all.
        if (c.hint.empty() && c.items.empty())
            return {};
        std::string t = c.hint.empty() ? "." : c.hint;
        for (const auto& line : c.items)
            t += "\n" + line;
        return t;
    }
    case ComponentKind::TabSheet: return {};
    case ComponentKind::Control: return c.boundToAction ? std::string() : c.hint;
    }
    // Reached only for a value outside the enum's listed kinds.
    return {};
}
} // namespace

const FormBlock* FormSection::block(const std::string& name) const {
    for (const auto& b : blocks)
        if (b.name == name)
            return &b;
    return nullptr;
}

FormSection parseFormSection(const std::vector<std::string>& lines) {
    FormSection s;
    if (lines.empty())
        return s;
    std::string caption = lines[0];
    if (!caption.empty() && caption != ".")
        s.caption = caption.front() == '$' ? caption.substr(1) : caption;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // rfind at position 0 tests only the prefix, so ".@btnOk$" opens block "btnOk".
        if (l.rfind(".@", 0) == 0)
            s.blocks.push_back({dropTrailingDollar(l.substr(2)), {}});
        else if (!s.blocks.empty())
            s.blocks.back().lines.push_back(l);
    }
    return s;
}

std::vector<ActionText> parseActionTexts(const std::vector<std::string>& raw) {
    std::vector<std::string> lines;
    for (const auto& l : raw)
        lines.push_back(dropTrailingDollar(l));
    std::vector<ActionText> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line counts as an action only if it starts with "@" and has a name after it. The next
        // two lines are taken as caption and hint whatever they hold, even another "@" line.
        if (lines[i].size() < 2 || lines[i][0] != '@')
            continue;
        ActionText a{lines[i].substr(1), std::nullopt, std::nullopt};
        if (i + 1 < lines.size() && lines[i + 1] != ".")
            a.caption = lines[i + 1];
        if (i + 2 < lines.size() && lines[i + 2] != ".")
            a.hint = lines[i + 2];
        out.push_back(std::move(a));
    }
    return out;
}

std::string actionListTexts(const std::vector<ActionDescription>& actions) {
    std::string t;
    for (const auto& a : actions) {
        if (a.caption.empty() && a.hint.empty())
            continue;
        t +=
            "@" + a.name + "\n" + (a.caption.empty() ? "." : a.caption) + "\n" + (a.hint.empty() ? "." : a.hint) + "\n";
    }
    // Trailing newlines and spaces are cut so the block does not end in an empty line.
    while (!t.empty() && (t.back() == '\n' || t.back() == ' '))
        t.pop_back();
    return t;
}

std::string formTemplate(const FormDescription& form) {
    std::string out = "[" + form.className + "]\n" + (form.caption.empty() ? "." : form.caption) + "\n";
    for (const auto& c : form.components) {
        std::string text = componentText(c);
        // Text without an ASCII letter (empty, ".", digits only) and the bare "OK" produce no
        // block.
        if (!hasLetter(text) || text == "OK")
            continue;
        out += ".@" + c.name + "\n" + text + "\n";
    }
    return out;
}

bool dumpFormTexts(const std::string& dir, const FormDescription& form, Prompter* prompter) {
    if (dir.empty())
        return false;
    std::string base = dir;
    // back() is only reached with a non-empty dir, checked above.
    if (base.back() != '/')
        base += '/';
    const std::string path = base + form.className + ".txt";
    // An existing file is left untouched and counts as not written.
    if (fileExists(path))
        return false;
    // The result of mkpath is not checked; a directory that could not be made shows up as a failed
    // write below.
    QDir().mkpath(QString::fromStdString(base));
    if (!writeFileAtomically(path, formTemplate(form)))
        return false;
    if (prompter)
        prompter->showNotice(form.className + "\nForm - Texte gespeichert");
    return true;
}

} // namespace wavelo::app
