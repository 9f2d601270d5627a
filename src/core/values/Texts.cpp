/*
 * Holds one process-wide lookup in a function-local static, and falls back to the id when the
 * lookup is unset or returns an empty text.
 */
#include "core/values/Texts.h"

namespace wavelo::core {

namespace {
TextLookup& lookup() {
    static TextLookup fn;
    return fn;
}
} // namespace

void setTextLookup(TextLookup fn) { lookup() = std::move(fn); }

std::string text(std::string_view id) {
    if (const auto& fn = lookup()) {
        std::string t = fn(id);
        if (!t.empty())
            return t;
    }
    return std::string(id);
}

} // namespace wavelo::core
