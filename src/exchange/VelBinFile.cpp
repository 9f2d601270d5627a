/*
 * Converts between UTF-8 and the OEM code page, and reads and writes fixed-width fields over a
 * byte string in memory with a cursor. Every read goes through take, which moves the cursor by the
 * full field width even past the end and records a short read. Every write goes through put, which
 * fills any gap before the cursor with blanks and overwrites in place. Text widths are counted in
 * characters before encoding, then cut or padded to exactly `n` bytes.
 */
#include "exchange/VelBinFile.h"

#include "exchange/CodePages.h"

#include <algorithm>

namespace wavelo::exchange {

namespace {
// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Zoë" counts 3.
std::size_t charCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// The first `n` characters of UTF-8 text.
std::string firstChars(const std::string& s, std::size_t n) {
    std::size_t chars = 0, i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                break;
            ++chars;
        }
    return s.substr(0, i);
}
} // namespace

std::string toOem(const std::string& utf8) {
    // The whole text is encoded first; the slower per-character path runs only when that fails.
    if (auto whole = encodeCodePage(utf8, kOemCodePage))
        return *whole;
    // Character by character, so that one the code page lacks costs only itself.
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The length comes from the lead byte; a stray continuation byte is taken as one byte and
        // becomes '?'.
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        auto one = encodeCodePage(utf8.substr(i, len), kOemCodePage);
        out += one && one->size() == 1 ? *one : std::string("?");
        i += len;
    }
    return out;
}

std::string fromOem(const std::string& bytes) {
    if (auto text = decodeCodePage(bytes, kOemCodePage))
        return *text;
    // This fallback keeps ASCII bytes and turns every other byte into '?'.
    std::string out; // every byte has a character in the code page; this is only a fallback
    for (char c : bytes)
        out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
}

std::string TVelBinFile::take(std::size_t n, bool& complete) {
    std::string out;
    if (m_pos < m_bytes.size())
        out = m_bytes.substr(m_pos, std::min(n, m_bytes.size() - m_pos));
    // The cursor moves by `n` even on a short read, so later fields keep their offsets.
    m_pos += n;
    complete = out.size() == n;
    if (!complete)
        m_short = true;
    return out;
}

std::string TVelBinFile::readText(std::size_t n) {
    bool complete = false;
    std::string raw = take(n, complete);
    // Missing bytes become blanks before decoding. Without the OEM flag, CP1252 is tried first and
    // OEM is the fallback.
    raw.resize(n, ' ');
    if (m_oem)
        return fromOem(raw);
    auto ansi = decodeCodePage(raw, "CP1252");
    return ansi ? *ansi : fromOem(raw);
}

int TVelBinFile::readInt() {
    bool complete = false;
    const std::string raw = take(2, complete);
    if (!complete)
        return 0;
    const auto lo = static_cast<unsigned char>(raw[0]), hi = static_cast<unsigned char>(raw[1]);
    // Little-endian and signed: bytes FF FF give -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

core::SwimTime TVelBinFile::readTime() {
    bool complete = false;
    const std::string raw = take(8, complete);
    // Only digits, blanks and separators: the lenient parser would make something of letters.
    if (!complete || raw.find_first_not_of("0123456789 .:,") != std::string::npos)
        return 0;
    return core::parseTime(raw);
}

void TVelBinFile::put(const std::string& bytes) {
    // After a seek past the end, the gap is filled with blanks.
    if (m_pos > m_bytes.size())
        m_bytes.resize(m_pos, ' ');
    if (m_pos + bytes.size() > m_bytes.size())
        m_bytes.resize(m_pos + bytes.size(), ' ');
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos));
    m_pos += bytes.size();
}

void TVelBinFile::writeText(const std::string& utf8, std::size_t n) {
    std::string text = firstChars(utf8, n);
    // Padding is counted in characters; the resize after encoding fixes the width in bytes.
    text.append(n - std::min(n, charCount(text)), ' ');
    std::string bytes = text;
    if (m_oem)
        bytes = toOem(text);
    else if (auto ansi = encodeCodePage(text, "CP1252"))
        bytes = *ansi;
    else
        bytes = toOem(text);
    bytes.resize(n, ' ');
    put(bytes);
}

void TVelBinFile::writeInt(int value) {
    // Out of range values are clamped: 40000 is written as 32767.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
    put(std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
}

std::string TVelBinFile::timeField(core::SwimTime t) {
    if (!core::hasTime(t))
        return std::string(8, ' ');
    std::string s = core::formatTime(t);
    // Colons become dots, short texts are blank-padded on the left, and a longer text keeps its
    // last 8 characters.
    std::replace(s.begin(), s.end(), ':', '.');
    if (s.size() < 8)
        s.insert(0, 8 - s.size(), ' ');
    return s.substr(s.size() - 8);
}

void TVelBinFile::writeTime(core::SwimTime t) { put(timeField(t)); }

void TVelBinFile::writeRaw(const std::string& bytes) { put(bytes); }

} // namespace wavelo::exchange
