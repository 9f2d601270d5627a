#pragma once
// Zip containers read and written in memory. Reading refuses archives with entries that could
// escape a target directory or are links ("..", absolute paths, backslashes, drive letters,
// symbolic links), and caps what one entry may expand to.

#include "core/Outcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wavelo::exchange {

constexpr std::uint64_t kDefaultZipEntryCap = 256ull * 1024 * 1024;

struct ZipEntry {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t index = 0; // position in the archive's directory
};

// False for names that are absolute, contain a ".." component, a backslash or a drive letter.
bool isSafeZipName(const std::string& name);

// The archive is opened and its directory checked once; entries are then read by their index, so
// reading every entry of a large archive costs what reading it once does. Copies share the opened
// archive; reading is not for several threads at once.
class SafeZip {
public:
    // Opens an archive held in `bytes` (kept alive by the object).
    static Outcome<SafeZip> open(std::string bytes);

    const std::vector<ZipEntry>& entries() const { return m_entries; }
    // Entries whose name ends in `suffix`, compared case-insensitively.
    std::vector<ZipEntry> entriesWithSuffix(const std::string& suffix) const;
    Outcome<std::string> read(const std::string& name, std::uint64_t cap = kDefaultZipEntryCap) const;
    Outcome<std::string> read(const ZipEntry& entry, std::uint64_t cap = kDefaultZipEntryCap) const;

    // An archive with one deflated entry (level 9).
    static Outcome<std::string> pack(const std::string& entryName, const std::string& data);
    // An archive of several deflated entries (level 9), in the order given.
    static Outcome<std::string> packEntries(const std::vector<std::pair<std::string, std::string>>& files);

private:
    struct Archive;
    std::shared_ptr<Archive> m_archive;
    std::vector<ZipEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName;
};

// The scrambled container: the first and the last 1024 bytes xor 255 - (i mod 256). Its own inverse.
void scrambleContainer(std::string& bytes);
bool isScrambledContainer(const std::string& bytes); // starts with 0xAF 0xB5

} // namespace wavelo::exchange
