/*
 * Plain text utilities over std::string and UTF-8: separator lists addressed from 1, expansion of
 * typed number ranges, folding and case changes of names, and assembly of shown swimmer names. The
 * list functions work on bytes and treat the separator literally. The name functions go through
 * QString, so case rules and characters beyond ASCII are handled one character at a time.
 * swimmerName combines toUpperUtf8 and shortFirstName under a NameStyle.
 */
#include "core/values/TextLists.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>

namespace wavelo::core {

// Always yields at least one item: "a;;b" gives "a", "", "b", and an empty text gives one empty
// item. An empty text is the one case where this differs from listCount, which gives 0.
std::vector<std::string> splitList(std::string_view text, char sep) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            items.emplace_back(text.substr(start));
            break;
        }
        items.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return items;
}

int listCount(std::string_view text, char sep) {
    if (text.empty())
        return 0;
    // Counts separators plus one, so "a;;b" has 3 items and ";" alone has 2.
    return static_cast<int>(std::count(text.begin(), text.end(), sep)) + 1;
}

// Walks past n-1 separators: listItem("a;b;c", 2) gives "b". An n below 1 or past the last item
// gives an empty string, the same result as an empty item.
std::string listItem(std::string_view text, int n, char sep) {
    if (n < 1)
        return {};
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos)
            return {};
        start = pos + 1;
    }
    size_t end = text.find(sep, start);
    return std::string(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
}

std::string joinList(const std::vector<std::string>& items, char sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += sep;
        out += items[i];
    }
    return out;
}

namespace {
// Clamping to 1..32767 caps a range at 32767 values and turns 0 into 1.
int clampNumber(long long v) { return static_cast<int>(std::clamp<long long>(v, 1, 32767)); }
bool isSep(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; }
} // namespace

std::vector<int> expandNumberList(std::string_view text) {
    std::vector<int> out;
    size_t i = 0;
    // Reads the digit run that starts at i and leaves i just after it. Once the value reaches one
    // million, further digits are still consumed but no longer change it. Returns false when there
    // is no digit at i.
    auto readNumber = [&](long long& value) {
        size_t start = i;
        value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (value < 1000000)
                value = value * 10 + (text[i] - '0');
            ++i;
        }
        return i > start;
    };
    while (i < text.size()) {
        if (isSep(text[i])) {
            ++i;
            continue;
        }
        long long a = 0;
        if (!readNumber(a)) {
            ++i; // not a number: skip the character
            continue;
        }
        // Blanks are allowed on both sides of the dash, so "3 - 5" is a range. If no number
        // follows the dash, the first number stands alone and scanning resumes after the dash.
        size_t j = i;
        while (j < text.size() && text[j] == ' ')
            ++j;
        if (j < text.size() && text[j] == '-') {
            i = j + 1;
            while (i < text.size() && text[i] == ' ')
                ++i;
            long long b = 0;
            if (readNumber(b)) {
                int from = clampNumber(a), to = clampNumber(b);
                if (from <= to) {
                    for (int v = from; v <= to; ++v)
                        out.push_back(v);
                } else {
                    // A downward range keeps only its two ends, in typed order: "9-4" gives 9 and
                    // 4.
                    out.push_back(from);
                    out.push_back(to);
                }
                continue;
            }
        }
        out.push_back(clampNumber(a));
    }
    return out;
}

// "1-3" becomes "1;2;3". Input without any number gives an empty string.
std::string expandNumberListText(std::string_view text, char sep) {
    std::string out;
    for (int v : expandNumberList(text)) {
        if (!out.empty())
            out += sep;
        out += std::to_string(v);
    }
    return out;
}

namespace {
// The two-letter and accent rules of the Windows Latin-1 names, by code point.
const char* foldChar(char32_t c) {
    // nullptr means the character has no rule, and foldName then chooses between keeping it and a
    // blank.
    switch (c) {
    case U'Ä': return "AE";
    case U'Ö': return "OE";
    case U'Ü': return "UE";
    case U'ä': return "ae";
    case U'ö': return "oe";
    case U'ü': return "ue";
    case U'À':
    case U'Á':
    case U'Â': return "A";
    case U'à':
    case U'á':
    case U'â': return "a";
    case U'Ç': return "C";
    case U'ç': return "c";
    case U'È':
    case U'É':
    case U'Ê':
    case U'Ë': return "E";
    case U'è':
    case U'é':
    case U'ê':
    case U'ë': return "e";
    case U'Ì':
    case U'Í':
    case U'Î': return "I";
    case U'ì':
    case U'í':
    case U'î': return "i";
    case U'Ñ': return "N";
    case U'ñ': return "n";
    case U'Ò':
    case U'Ó':
    case U'Ô': return "O";
    case U'ò':
    case U'ó':
    case U'ô': return "o";
    case U'Ù':
    case U'Ú':
    case U'Û': return "U";
    case U'ù':
    case U'ú':
    case U'û': return "u";
    default: return nullptr;
    }
}
} // namespace

// Works on code points rather than bytes, so a two-byte UTF-8 umlaut is replaced as one character:
// "Müller" becomes "Mueller". Code points 32 to 127 pass through unchanged.
std::string foldName(std::string_view text, bool blankOthers) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::string out;
    out.reserve(text.size());
    const auto ucs = s.toUcs4();
    for (char32_t c : ucs) {
        if (c >= 32 && c <= 127) {
            out += static_cast<char>(c);
        } else if (const char* f = foldChar(c)) {
            out += f;
        } else if (blankOthers) {
            out += ' ';
        } else {
            // Unlisted characters are re-encoded to UTF-8 one at a time.
            out += QString::fromUcs4(&c, 1).toStdString();
        }
    }
    return out;
}

std::string toUpperUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

std::string toLowerUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// Tests each byte with std::isspace. The cast to unsigned char keeps bytes above 127 from being
// passed as negative values, and multi-byte spaces are not stripped.
std::string trim(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return std::string(text.substr(a, b - a));
}

// Lower-cases the whole text first, then upper-cases each letter at the start or after a blank or
// '-': "jean-PAUL du pont" gives "Jean-Paul Du Pont". A non-letter at a word start clears the
// flag, so "'ann" stays lower case.
std::string capitalizeName(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    bool start = true;
    for (auto& ch : s) {
        if (start && ch.isLetter())
            ch = ch.toUpper();
        start = ch == u' ' || ch == u'-';
    }
    return s.toStdString();
}

std::string shortFirstName(std::string_view first) {
    std::string t = trim(first);
    if (t.empty())
        return {};
    // The text is trimmed first, and "Ch" in any case shortens to "Ch." rather than to one letter.
    if (t.size() >= 2 && std::toupper(static_cast<unsigned char>(t[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(t[1])) == 'H')
        return "Ch.";
    const QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    // Keep a whole first character, also when it is not ASCII.
    qsizetype len = s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1;
    return s.left(len).toStdString() + ".";
}

// An empty part drops the joint, so a missing first name gives only the family name. With the
// default style, ("Martin", "Anna") gives "Martin, Anna", or "Martin, A." when shortFirst is set.
std::string swimmerName(std::string_view family, std::string_view first, const NameStyle& style, bool shortFirst) {
    std::string fam = style.familyUpper ? toUpperUtf8(family) : std::string(family);
    std::string fst = shortFirst ? shortFirstName(first) : std::string(first);
    if (fst.empty())
        return fam;
    if (fam.empty())
        return fst;
    const std::string joint = style.comma ? ", " : " ";
    return style.familyFirst ? fam + joint + fst : fst + joint + fam;
}

} // namespace wavelo::core
