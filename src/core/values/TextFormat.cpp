/*
 * Expands printf-like placeholders in a template by hand, so template text never reaches the C
 * library formatter. formatText walks the template once. It copies plain characters, turns %% into
 * %, and reads flags, width and a skipped precision before the conversion letter. It then formats
 * the next argument itself, and pad fits the result to the width. Arguments are used strictly in
 * order, one for each recognised conversion.
 */
#include "core/values/TextFormat.h"

#include <cstdio>

namespace wavelo {

namespace {
// Returns the text unchanged when no width is asked or the text already fills it. Left alignment
// always pads with blanks. Zero fill keeps a leading minus in front: "-5" at width 4 with '0'
// gives "-005".
std::string pad(std::string text, int width, bool left, char fill) {
    if (width <= 0 || static_cast<int>(text.size()) >= width)
        return text;
    std::string padding(static_cast<size_t>(width) - text.size(), fill);
    if (left)
        return text + std::string(padding.size(), ' ');
    if (fill == '0' && !text.empty() && text[0] == '-')
        return "-" + padding + text.substr(1);
    return padding + text;
}
} // namespace

std::string formatText(std::string_view t, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        size_t j = i + 1;
        if (j < t.size() && t[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        bool left = false;
        char fill = ' ';
        while (j < t.size() && (t[j] == '-' || t[j] == '0')) {
            if (t[j] == '-')
                left = true;
            else
                fill = '0';
            ++j;
        }
        int width = 0;
        // Width stops growing once it reaches 1000, so a long digit run cannot overflow. The digit
        // left over is then read as an unknown conversion and copied out literally.
        while (j < t.size() && t[j] >= '0' && t[j] <= '9' && width < 1000)
            width = width * 10 + (t[j++] - '0');
        if (j < t.size() && t[j] == '.') {
            ++j;
            while (j < t.size() && t[j] >= '0' && t[j] <= '9')
                ++j;
        }
        // A template that ends inside a placeholder copies the rest of it as it stands.
        if (j >= t.size()) {
            out += t.substr(i);
            break;
        }
        char conv = t[j];
        // Unknown conversions are copied with their flags and width, and they consume no argument.
        if (conv != 's' && conv != 'd' && conv != 'u' && conv != 'x' && conv != 'i') {
            out += t.substr(i, j - i + 1);
            i = j;
            continue;
        }
        i = j;
        if (next >= args.size()) {
            out += "<?>";
            continue;
        }
        const FormatArg& a = args[next++];
        std::string text;
        if (const auto* n = std::get_if<std::int64_t>(&a)) {
            if (conv == 'x') {
                char buf[32];
                // The cast to unsigned makes a negative number print as its 64-bit two's
                // complement: -1 gives ffffffffffffffff.
                std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(*n));
                text = buf;
            } else {
                text = std::to_string(*n);
            }
        } else {
            text = std::get<std::string>(a);
        }
        // Text conversions always fill with blanks, so "%05s" still pads with blanks.
        out += pad(std::move(text), width, left, conv == 's' ? ' ' : fill);
    }
    return out;
}

} // namespace wavelo
