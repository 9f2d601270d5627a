#pragma once
// The 8-bit code pages of the old Lenex dialect. Its readers expect one of the ISO-8859 code pages
// its label names, so a document is written in the first of them that holds every character of
// its texts, and in UTF-8 only when none does.

#include <optional>
#include <string>
#include <vector>

namespace wavelo::exchange {

// The labels, in the order they are tried: ISO-8859-1, -2, -5, -7, -9.
const std::vector<std::string>& dialectCodePages();

// `utf8` in the code page `label`; nothing when a character has no place in it.
std::optional<std::string> encodeCodePage(const std::string& utf8, const std::string& label);
// Bytes of the code page `label` as UTF-8; nothing when the label is unknown or the bytes do not
// belong to it.
std::optional<std::string> decodeCodePage(const std::string& bytes, const std::string& label);

struct EncodedText {
    std::string label; // "ISO-8859-2", or "UTF-8"
    std::string bytes;
};
// The first dialect code page that holds all of `utf8`, else UTF-8 unchanged.
EncodedText encodeForDialect(const std::string& utf8);

} // namespace wavelo::exchange
