#pragma once
// Fixed-field records of the federations' transfer files: text fields of a fixed width (in the DOS
// code page of the workstations that wrote them, when the file is an "OEM" one), 16-bit integers
// little-endian, and times of 8 characters (" 1.02.34"). Held in memory: a file is read whole and
// written whole, so a reader never sees half a record on disk and a short file reads as blanks and
// zeros rather than past its end.

#include "core/values/SwimTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wavelo::exchange {

// The DOS code page of the Western European workstations the transfer files come from.
inline constexpr const char* kOemCodePage = "CP850";

// UTF-8 text in the OEM code page, one byte per character; characters it has no place for become '?'.
std::string toOem(const std::string& utf8);
// OEM bytes as UTF-8.
std::string fromOem(const std::string& bytes);

class TVelBinFile {
public:
    explicit TVelBinFile(bool oem = true) : m_oem(oem) {}
    // A file's bytes for reading.
    TVelBinFile(std::string bytes, bool oem) : m_bytes(std::move(bytes)), m_oem(oem) {}

    bool oem() const { return m_oem; }
    const std::string& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t pos() const { return m_pos; }
    void seek(std::size_t pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    // Whether a read ran past the end since the last seek (its missing bytes read as blanks or 0).
    bool shortRead() const { return m_short; }
    void clearShortRead() { m_short = false; }

    // `n` bytes as UTF-8 (from OEM when the flag is set), blanks kept; missing bytes are blanks.
    std::string readText(std::size_t n);
    // Signed, little-endian; a short read gives 0.
    int readInt();
    // 8 characters through the swim-time parser; a short read, or characters other than digits,
    // blanks and separators, give 0.
    core::SwimTime readTime();

    // Padded with blanks and cut to `n` characters, then (with the flag) in OEM.
    void writeText(const std::string& utf8, std::size_t n);
    // Cut to the 16-bit range.
    void writeInt(int value);
    // " 1.02.34"; 8 blanks for no time.
    void writeTime(core::SwimTime t);
    // Bytes as they are (a record cleared with blanks).
    void writeRaw(const std::string& bytes);

    // The 8-character form of a time (" 1.02.34"), 8 blanks for none.
    static std::string timeField(core::SwimTime t);

private:
    std::string take(std::size_t n, bool& complete);
    void put(const std::string& bytes);

    std::string m_bytes;
    std::size_t m_pos = 0;
    bool m_oem = true;
    bool m_short = false;
};

} // namespace wavelo::exchange
