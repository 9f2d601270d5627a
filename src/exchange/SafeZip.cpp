/*
 * Reads zip archives held in memory with libzip and writes new ones there. SafeZip::open moves the
 * bytes into a shared Archive, opens libzip over them, and walks the directory once: every entry
 * name is checked with isSafeZipName, Unix symbolic links are refused, and the accepted entries
 * are recorded in order with a name index where the first of equal names wins. read then fetches
 * entries by their libzip index with a cap on the bytes produced, while pack and packEntries build
 * a deflated archive in a growable memory source. scrambleContainer and isScrambledContainer are
 * separate helpers that xor the head and tail of a byte string and test its first two bytes.
 */
#include "exchange/SafeZip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace wavelo::exchange {

namespace {
// The archive is only ever read, so it is discarded rather than closed: nothing is written back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// On failure returns null and puts libzip's message in `err`; on success the archive owns the
// source.
ZipPtr openBuffer(const std::string& bytes, std::string& err) {
    zip_error_t ze;
    zip_error_init(&ze);
    // freep is 0, so libzip reads `bytes` in place and never frees it; the string must stay alive
    // and unmoved for as long as the archive is open.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!src) {
        err = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return nullptr;
    }
    // ZIP_CHECKCONS makes libzip run its consistency checks on the archive when opening it.
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!z) {
        err = zip_error_strerror(&ze);
        // When opening fails the source still belongs to the caller and is freed here.
        zip_source_free(src);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    return ZipPtr(z);
}

// Case is folded through unsigned char, since std::tolower is undefined for negative char values;
// "DATA.SD3" ends with ".sd3".
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size())
        return false;
    return std::equal(
        suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}
} // namespace

// Each test refuses one kind of name that could point outside a target folder: empty, starting
// with '/', holding a backslash, a drive letter such as "C:x", or an embedded NUL byte.
bool isSafeZipName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    if (name.size() > 1 && name[1] == ':')
        return false;
    if (name.find('\0') != std::string::npos)
        return false;
    // The name is split at every '/'; `start <= size` lets the part after a trailing '/' be looked
    // at too.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Only a component that is exactly ".." fails: "a/../b" and "x/.." are refused, while
        // "a..b", "..." and "." pass.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// The bytes and the archive opened over them live together: libzip reads the buffer in place.
struct SafeZip::Archive {
    // Members are destroyed in reverse order, so `zip` is discarded before `bytes` is freed, which
    // keeps the buffer alive while libzip still refers to it.
    std::string bytes;
    ZipPtr zip;
};

// All entries are checked before the archive is returned: one bad name, unreadable entry or link
// makes the whole open fail.
Outcome<SafeZip> SafeZip::open(std::string bytes) {
    SafeZip zip;
    zip.m_archive = std::make_shared<Archive>();
    // The bytes are moved into the Archive before libzip sees them, because a moved string can
    // change its data pointer and would leave the archive reading freed memory.
    zip.m_archive->bytes = std::move(bytes);
    std::string err;
    zip.m_archive->zip = openBuffer(zip.m_archive->bytes, err);
    zip_t* z = zip.m_archive->zip.get();
    if (!z)
        return makeError("Not a zip archive: " + err);
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry whose stat fails or carries no name is refused, since the name checks below
        // need it.
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return makeError("Unreadable zip entry " + std::to_string(i));
        std::string name = st.name;
        if (!isSafeZipName(name))
            return makeError("Unsafe zip entry name refused: " + name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        // For Unix-made entries the upper 16 bits of the external attributes hold the file mode;
        // masking with 0170000 gives the file type, and 0120000 is the symbolic-link type.
        if (zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &opsys, &attr) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & 0170000) == 0120000)
            return makeError("Link in zip archive refused: " + name);
        // The first of equal names wins, as a lookup by name in the archive would find it.
        zip.m_byName.emplace(name, zip.m_entries.size());
        // An entry whose size libzip does not report is recorded with size 0; read still enforces
        // the cap on the bytes that come out.
        zip.m_entries.push_back({name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0, static_cast<std::uint64_t>(i)});
    }
    return zip;
}

// Names ending in '/' are directory entries and are never returned.
std::vector<ZipEntry> SafeZip::entriesWithSuffix(const std::string& suffix) const {
    std::vector<ZipEntry> out;
    for (const auto& e : m_entries)
        if (!e.name.empty() && e.name.back() != '/' && endsWithNoCase(e.name, suffix))
            out.push_back(e);
    return out;
}

// The lookup finds the first entry of that name, as recorded by open.
Outcome<std::string> SafeZip::read(const std::string& name, std::uint64_t cap) const {
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return makeError("Zip entry not found: " + name);
    return read(m_entries[it->second], cap);
}

// A default-constructed SafeZip has no archive and fails here instead of dereferencing null.
Outcome<std::string> SafeZip::read(const ZipEntry& entry, std::uint64_t cap) const {
    if (!m_archive || !m_archive->zip)
        return makeError("Not a zip archive");
    zip_t* z = m_archive->zip.get();
    const std::string& name = entry.name;
    // The declared size is checked first, so an entry that admits to being too large is refused
    // without being opened.
    if (entry.size > cap)
        return makeError("Zip entry too large: " + name);
    // Opening by index reads the entry recorded at open, not one found by name again.
    zip_file_t* f = zip_fopen_index(z, entry.index, 0);
    if (!f)
        return makeError("Can not read zip entry " + name + ": " + zip_strerror(z));
    std::string out;
    // The declared size reserves at most the cap; a lying one costs no more than that.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, std::min<std::uint64_t>(cap, 64u << 20))));
    // Data is read in 64 KiB chunks, so memory grows with the actual output, never with a forged
    // size.
    char buf[65536];
    for (;;) {
        zip_int64_t got = zip_fread(f, buf, sizeof buf);
        // A negative count is a read or decompression error; the message is taken before the file
        // is closed.
        if (got < 0) {
            std::string msg = zip_file_strerror(f);
            zip_fclose(f);
            return makeError("Can not read zip entry " + name + ": " + msg);
        }
        // A count of 0 ends the entry.
        if (got == 0)
            break;
        // Declared sizes can lie; the cap holds for what actually comes out.
        if (out.size() + static_cast<std::uint64_t>(got) > cap) {
            // With a cap of 1000 bytes, a 900-byte buffer and a chunk of 200 stop here before the
            // append, so the result never exceeds the cap.
            zip_fclose(f);
            return makeError("Zip entry too large: " + name);
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    return out;
}

// A one-entry wrapper around packEntries.
Outcome<std::string> SafeZip::pack(const std::string& entryName, const std::string& data) {
    return packEntries({{entryName, data}});
}

// The archive is built in a memory buffer and returned as bytes; an empty input list or a failure
// at any step gives an error, not a partial archive.
Outcome<std::string> SafeZip::packEntries(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_error_t ze;
    zip_error_init(&ze);
    // A buffer source with no data grows as libzip writes the archive into it.
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!mem)
        return makeError("Can not create zip archive");
    // The extra reference keeps `mem` alive after zip_close or zip_discard release the archive's
    // own reference, so the written bytes can be read back and `mem` must be freed by this
    // function on every path.
    zip_source_keep(mem);
    // ZIP_TRUNCATE starts from an empty archive instead of reading one from the buffer.
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &ze);
    if (!z) {
        zip_source_free(mem);
        return makeError(std::string("Can not create zip archive: ") + zip_error_strerror(&ze));
    }
    for (const auto& [entryName, data] : files) {
        // The entry's source points at `data` without copying; `files` is held by the caller until
        // zip_close below, which is when libzip reads it.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // The name is added as UTF-8.
        zip_int64_t idx = src ? zip_file_add(z, entryName.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        // If adding fails, the entry source is freed here since no archive took it, then the
        // archive and the extra reference to `mem` are released.
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(z);
            zip_source_free(mem);
            return makeError("Can not add zip entry " + entryName);
        }
        // Each entry is set to deflate at level 9; the compression happens when zip_close writes
        // the archive.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 9);
    }
    // zip_close writes the archive into `mem`; on failure the archive is still open and is
    // discarded.
    if (zip_close(z) != 0) {
        std::string msg = zip_strerror(z);
        zip_discard(z);
        zip_source_free(mem);
        return makeError("Can not write zip archive: " + msg);
    }
    std::string out;
    // The written bytes are copied out of the kept source in 64 KiB chunks.
    if (zip_source_open(mem) == 0) {
        char buf[65536];
        zip_int64_t got;
        while ((got = zip_source_read(mem, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(got));
        zip_source_close(mem);
    }
    zip_source_free(mem);
    zip_error_fini(&ze);
    // A valid archive is never empty, so an empty result means reading it back did not work.
    if (out.empty())
        return makeError("Can not write zip archive");
    return out;
}

// Xors byte i of each window with 255 - (i mod 256): byte 0 with 255, byte 1 with 254, byte 256
// with 255 again. Since xor undoes itself, running the function twice restores the input.
void scrambleContainer(std::string& bytes) {
    // Stops at the end of the string, so a short input is only partly covered by the window.
    auto window = [&](std::size_t start) {
        for (std::size_t i = 0; i < 1024 && start + i < bytes.size(); ++i)
            bytes[start + i] = static_cast<char>(static_cast<unsigned char>(bytes[start + i]) ^ (255 - (i % 256)));
    };
    // For sizes from 1025 to 2047 bytes the two windows overlap and middle bytes get both masks;
    // running it again still restores them, because each byte sees the same masks a second time.
    window(0);
    // A container of at most 1024 bytes has one window; a second pass would undo the first.
    if (bytes.size() > 1024)
        window(bytes.size() - 1024);
}

// Only the first two bytes are compared; inputs shorter than 2 bytes are never counted as
// scrambled.
bool isScrambledContainer(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xAF &&
           static_cast<unsigned char>(bytes[1]) == 0xB5;
}

} // namespace wavelo::exchange
