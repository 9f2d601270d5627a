#pragma once
// Language texts for the store. The store cannot see the language provider, so it names texts by
// their id ("M107", "G2") and asks an installed lookup for the words; the program installs the real
// lookup when a language is loaded. Without one, the id itself stands for the text, which keeps
// tests and headless runs readable and still tells the user which message is meant.

#include "core/values/TextFormat.h"

#include <functional>
#include <string>
#include <string_view>

namespace wavelo::core {

using TextLookup = std::function<std::string(std::string_view id)>;

// Installs the lookup; an empty function restores the default (the id itself).
void setTextLookup(TextLookup lookup);
// The text of `id`; the id when no lookup is installed or the lookup gives nothing.
std::string text(std::string_view id);

// The text of `id` filled with the arguments; without a real text the arguments follow the id,
// so "M216 (a, b)" still names both swimmers.
template <typename... A> std::string textFmt(std::string_view id, A&&... args) {
    const std::string t = text(id);
    if (t == id && sizeof...(A) > 0) {
        std::string out(id);
        std::string sep = " (";
        ((out += sep + wavelo::fmt("%s", std::forward<A>(args)), sep = ", "), ...);
        return out + ")";
    }
    return wavelo::fmt(t, std::forward<A>(args)...);
}

} // namespace wavelo::core
