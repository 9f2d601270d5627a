/*
 * Reads dBase III to V tables entirely from memory through shapelib, and writes tables with it.
 * readBytes checks the header against the byte count, opens the bytes through file hooks that
 * serve a thread-local buffer, picks the code page from the language driver byte and decodes every
 * field of every live record into one text buffer indexed by 32-bit offsets, keeping each row's
 * record number. DbfRows collects rows of strings for fields parsed by dbfFieldList. writeDbfFile
 * makes a Windows-1252 table in a private folder, reads it back, and only then renames it over the
 * target.
 */
#include "exchange/Dbf.h"

#include "core/settings/SafeFile.h"
#include "exchange/CodePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace wavelo::exchange {

namespace {

// Byte-wise ASCII case folding, used for case-insensitive field names and the extension check in
// memOpen.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Strips blanks and NUL bytes from both ends, since stored values are padded to the field's width.
std::string trimmedBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Little-endian; callers read only inside the first 32 bytes, which readBytes checks exist before
// any call.
unsigned le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Bytes 10 00 00 00 give 16.
unsigned long le32(const std::string& b, std::size_t at) {
    return le16(b, at) | static_cast<unsigned long>(le16(b, at + 2)) << 16;
}

// The table's bytes seen through shapelib's file hooks: the library reads from memory, so the size
// checked before opening is the size it reads, and a fuzzer needs no files.
struct MemFile {
    const std::string* bytes = nullptr;
    std::size_t pos = 0;
};

// memOpen hands out whatever this points to, so it is set only around library calls and reset to
// null on every exit of readBytes; being thread_local lets threads read tables at once.
thread_local MemFile* t_pending = nullptr;
// Keeps the library's last error text for the failure message of a refused open.
thread_local std::string t_lastError;

MemFile* memOf(SAFile f) { return reinterpret_cast<MemFile*>(f); }

SAFile memOpen(const char* name, const char* access) {
    // Only the table itself: a side file (.cpg) the library looks for is not there.
    const std::size_t n = std::strlen(name);
    // Refuses write or update modes, an open with no pending buffer, and any name not ending in
    // .dbf in any case, so a side file such as .cpg is simply reported absent.
    if (!t_pending || std::strchr(access, 'w') || std::strchr(access, '+') || n < 4 ||
        upper(std::string_view(name + n - 4)) != ".DBF")
        return nullptr;
    // Each open starts reading from the first byte.
    t_pending->pos = 0;
    return reinterpret_cast<SAFile>(t_pending);
}

SAOffset memRead(void* p, SAOffset size, SAOffset nmemb, SAFile f) {
    MemFile* m = memOf(f);
    // The size check keeps the division below from dividing by zero.
    if (size == 0 || m->pos >= m->bytes->size())
        return 0;
    // Only whole items are copied, as fread does: with 10 bytes left and items of 4 bytes, 2 items
    // are read and the position moves by 8.
    const SAOffset whole = std::min<SAOffset>(nmemb, (m->bytes->size() - m->pos) / size);
    std::memcpy(p, m->bytes->data() + m->pos, whole * size);
    m->pos += whole * size;
    return whole;
}

// Writes store nothing; memOpen already refuses every writing mode.
SAOffset memWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset memSeek(SAFile f, SAOffset offset, int whence) {
    MemFile* m = memOf(f);
    // SEEK_SET counts from 0; a position past the end is allowed and makes the next read return 0.
    std::size_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes->size() : 0;
    m->pos = base + offset;
    return 0;
}

SAOffset memTell(SAFile f) { return memOf(f)->pos; }
int memFlush(SAFile) { return 0; }
int memClose(SAFile) { return 0; }
// Removal always fails, so the library can never delete anything through these hooks.
int memRemove(const char*) { return -1; }
void memError(const char* message) { t_lastError = message ? message : ""; }
double memAtof(const char* s) { return std::strtod(s, nullptr); }

SAHooks memHooks() {
    SAHooks h{};
    h.FOpen = memOpen;
    h.FRead = memRead;
    h.FWrite = memWrite;
    h.FSeek = memSeek;
    h.FTell = memTell;
    h.FFlush = memFlush;
    h.FClose = memClose;
    h.Remove = memRemove;
    h.Error = memError;
    h.Atof = memAtof;
    return h;
}

// Closes the handle on every return path, including the early failures.
struct DbfCloser {
    void operator()(DBFInfo* h) const {
        if (h)
            DBFClose(h);
    }
};
using DbfHandle = std::unique_ptr<DBFInfo, DbfCloser>;

// Shows only the low byte, e.g. 0x57 gives "0x57".
std::string hex2(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xff);
    return buf;
}

} // namespace

// Maps the language driver byte (offset 29 of the header) to an iconv name; an id not in the table
// gives an empty string, which readBytes refuses. 0x57 is the id writeDbfFile stamps.
std::string dbfCodePage(int ldid) {
    static const std::map<int, std::string> pages = {
        {0x00, "WINDOWS-1252"}, {0x01, "CP437"},        {0x02, "CP850"},        {0x03, "WINDOWS-1252"},
        {0x08, "CP865"},        {0x09, "CP437"},        {0x0A, "CP850"},        {0x0B, "CP437"},
        {0x0D, "CP437"},        {0x0E, "CP850"},        {0x0F, "CP437"},        {0x10, "CP850"},
        {0x11, "CP437"},        {0x12, "CP850"},        {0x14, "CP850"},        {0x15, "CP437"},
        {0x16, "CP850"},        {0x17, "CP865"},        {0x18, "CP437"},        {0x19, "CP437"},
        {0x1A, "CP850"},        {0x1B, "CP437"},        {0x1C, "CP863"},        {0x1D, "CP850"},
        {0x1F, "CP852"},        {0x22, "CP852"},        {0x23, "CP852"},        {0x24, "CP860"},
        {0x25, "CP850"},        {0x26, "CP866"},        {0x37, "CP850"},        {0x40, "CP852"},
        {0x57, "WINDOWS-1252"}, {0x58, "WINDOWS-1252"}, {0x59, "WINDOWS-1252"}, {0x64, "CP852"},
        {0x65, "CP866"},        {0x66, "CP865"},        {0x67, "CP861"},        {0x6A, "CP737"},
        {0x6B, "CP857"},        {0x7D, "WINDOWS-1255"}, {0x7E, "WINDOWS-1256"}, {0xC8, "WINDOWS-1250"},
        {0xC9, "WINDOWS-1251"}, {0xCA, "WINDOWS-1254"}, {0xCB, "WINDOWS-1253"}};
    auto it = pages.find(ldid);
    return it == pages.end() ? std::string() : it->second;
}

Outcome<DbfTable> DbfTable::readFile(const std::string& path) {
    // Messages name only the file, not its folder.
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    auto bytes = core::readWholeFile(path);
    if (!bytes)
        return makeError("the file can not be read", name);
    return readBytes(bytes.value(), name);
}

Outcome<DbfTable> DbfTable::readBytes(const std::string& bytes, const std::string& fileName) {
    auto fail = [&](const std::string& what) { return makeError(what, fileName); };
    if (bytes.size() < 32)
        return fail("too short for a dBase table (" + std::to_string(bytes.size()) +
                    " bytes, the header alone has 32)");
    const int version = static_cast<unsigned char>(bytes[0]);
    // dBase III to V, with or without a memo file (bit 7; a memo field itself is refused below).
    const int level = version & 0x07;
    if ((version & 0x70) != 0 || level < 3 || level > 5)
        return fail("not a dBase III, IV or V table (version byte " + hex2(version) + ")");
    const unsigned long records = le32(bytes, 4);
    const unsigned headLen = le16(bytes, 8), recLen = le16(bytes, 10);
    // The header is 32 bytes, 32 per field and one terminator byte, so 3 fields give 129 and (129
    // - 1) % 32 is 0.
    if (headLen < 33 || (headLen - 1) % 32 != 0 || headLen > bytes.size())
        return fail("the header length " + std::to_string(headLen) + " does not fit the file of " +
                    std::to_string(bytes.size()) + " bytes");
    if (recLen < 1)
        return fail("the header gives records of 0 bytes");
    const unsigned long long body = bytes.size() - headLen;
    // Computed in 64 bits, so any 32-bit count times any 16-bit length fits; body cannot wrap
    // because headLen is at most the file size.
    const unsigned long long expected = static_cast<unsigned long long>(records) * recLen;
    // One end-of-file byte (0x1A) may follow the last record.
    const bool endMark = body == expected + 1 && bytes.back() == '\x1a';
    if (body < expected) {
        // With 10 records of 50 bytes announced and 420 body bytes, 8 whole records fit and the
        // message says the file ends in record 9.
        const unsigned long long whole = body / recLen;
        return fail("the file is truncated: the header announces " + std::to_string(records) + " records of " +
                    std::to_string(recLen) + " bytes, the file ends in record " + std::to_string(whole + 1));
    }
    // Anything beyond the announced records other than the single end mark is refused.
    if (body != expected && !endMark)
        return fail("the header's record count (" + std::to_string(records) + " records of " + std::to_string(recLen) +
                    " bytes) disagrees with the file size of " + std::to_string(bytes.size()) + " bytes");

    MemFile mem{&bytes, 0};
    SAHooks hooks = memHooks();
    // Set only for the open: memOpen needs it to hand the buffer to the library, and the name
    // "table.dbf" passes its extension check.
    t_pending = &mem;
    t_lastError.clear();
    DbfHandle h(DBFOpenLL("table.dbf", "rb", &hooks));
    t_pending = nullptr;
    if (!h)
        return fail("not a readable dBase table" + (t_lastError.empty() ? std::string() : " (" + t_lastError + ")"));

    DbfTable t;
    t.m_fileName = fileName;
    t.m_version = version;
    const int ldid = static_cast<unsigned char>(bytes[29]);
    t.m_codePage = dbfCodePage(ldid);
    if (t.m_codePage.empty())
        return fail("the code page of the table (language driver " + hex2(ldid) + ") is not known");
    const int nFields = DBFGetFieldCount(h.get());
    if (nFields <= 0)
        return fail("the table has no fields");
    // With fields of widths 10 and 5, records must be 16 bytes long.
    int sum = 1; // the deletion flag
    for (int i = 0; i < nFields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h.get(), i, name, &width, &decimals);
        DbfField f;
        f.name = trimmedBlanks(name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(DBFGetNativeFieldType(h.get(), i))));
        f.width = width;
        f.decimals = decimals;
        const std::string label = "field " + std::to_string(i + 1) + " (" + f.name + ")";
        if (f.type == 'M' || f.type == 'B' || f.type == 'G')
            return fail(label + " is a memo field: memo texts live in a separate file this program does not read");
        // F fields are read and stored as N.
        if (f.type == 'F')
            f.type = 'N';
        if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L')
            return fail(label + " has the field type \"" + std::string(1, f.type) +
                        "\", which is none of C, N, D and L");
        if (width <= 0)
            return fail(label + " has no width");
        sum += width;
        t.m_fields.push_back(std::move(f));
    }
    if (sum != static_cast<int>(recLen))
        return fail("the fields add up to records of " + std::to_string(sum) + " bytes where the header gives " +
                    std::to_string(recLen));

    // Set again while the records are read, and cleared before each return below.
    t_pending = &mem;
    // The texts are at most the records' bytes unless a code page widens them.
    t.m_text.reserve(static_cast<std::size_t>(expected));
    // One start offset per field of every record plus a closing one; deleted records leave part of
    // the reserve unused.
    t.m_starts.reserve(static_cast<std::size_t>(records) * static_cast<std::size_t>(nFields) + 1);
    t.m_numbers.reserve(records);
    for (unsigned long r = 0; r < records; ++r) {
        const int rec = static_cast<int>(r);
        const std::string where = fileName + ", record " + std::to_string(r + 1);
        // Deleted records are counted but get no row, so row numbers and record numbers can
        // differ.
        if (DBFIsRecordDeleted(h.get(), rec)) {
            ++t.m_deleted;
            continue;
        }
        for (int i = 0; i < nFields; ++i) {
            const char* raw = DBFReadStringAttribute(h.get(), rec, i);
            if (!raw) {
                t_pending = nullptr;
                return makeError("the record can not be read", where);
            }
            // Values are trimmed before decoding, so padding never reaches the stored text.
            std::string value = trimmedBlanks(raw);
            auto text = decodeCodePage(value, t.m_codePage);
            if (!text) {
                t_pending = nullptr;
                return makeError("field " + t.m_fields[i].name + " holds bytes that code page " + t.m_codePage +
                                     " does not define",
                                 where);
            }
            // Offsets are 32-bit, so the total text must stay within their range or the offsets
            // would wrap.
            if (t.m_text.size() + text->size() > std::numeric_limits<std::uint32_t>::max()) {
                t_pending = nullptr;
                return makeError("the table holds more than 4 GB of text, more than this program reads", where);
            }
            // Field i of row r spans m_starts[k] to m_starts[k + 1] with k = r * nFields + i.
            t.m_starts.push_back(static_cast<std::uint32_t>(t.m_text.size()));
            t.m_text += *text;
        }
        // 1-based record numbers: when record 1 is deleted, row 0 carries number 2.
        t.m_numbers.push_back(rec + 1);
    }
    t_pending = nullptr;
    // The closing offset lets text() take the length of the last field like any other.
    t.m_starts.push_back(static_cast<std::uint32_t>(t.m_text.size()));
    t.m_text.shrink_to_fit();
    t.m_starts.shrink_to_fit();
    return t;
}

// Case-insensitive and linear; the first match wins, and -1 means no such field.
int DbfTable::fieldIndex(std::string_view name) const {
    const std::string u = upper(name);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (upper(m_fields[i].name) == u)
            return static_cast<int>(i);
    return -1;
}

bool DbfTable::hasFields(const std::vector<std::string>& names) const {
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) { return hasField(n); });
}

std::string DbfTable::text(std::size_t row, std::string_view field) const {
    const int i = fieldIndex(field);
    if (i < 0 || row >= size())
        return {};
    // With 3 fields, row 2 and field index 1, k is 7 and the text runs from m_starts[7] to
    // m_starts[8].
    const std::size_t k = row * m_fields.size() + static_cast<std::size_t>(i);
    return m_text.substr(m_starts[k], m_starts[k + 1] - m_starts[k]);
}

QDate DbfTable::date(std::size_t row, std::string_view field) const {
    const std::string t = text(row, field);
    // A blank date or any length but 8 gives a null date; 8 characters that are no real date give
    // an invalid one.
    if (t.size() != 8)
        return {};
    return QDate::fromString(QString::fromStdString(t), QStringLiteral("yyyyMMdd"));
}

// ---- writing ----

int DbfRows::fieldIndex(std::string_view name) const {
    const std::string u = upper(name);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (upper(m_fields[i].name) == u)
            return static_cast<int>(i);
    return -1;
}

// Adds a row with one empty string per field; set() always writes into this last row.
void DbfRows::addRow() { m_rows.emplace_back(m_fields.size()); }

// False when the field is unknown or no row has been added yet.
bool DbfRows::set(std::string_view field, std::string value) {
    const int i = fieldIndex(field);
    if (i < 0 || m_rows.empty())
        return false;
    m_rows.back()[static_cast<std::size_t>(i)] = std::move(value);
    return true;
}

std::string DbfRows::get(std::size_t row, std::string_view field) const {
    const int i = fieldIndex(field);
    return i < 0 || row >= m_rows.size() ? std::string() : m_rows[row][static_cast<std::size_t>(i)];
}

// "NAME,C,30;AGE,N,;BORN,D,0" gives widths 30, numericWidth and 8; an item without two commas is
// skipped, the type is the first character after the first comma, and decimals keep their default.
std::vector<DbfField> dbfFieldList(std::string_view list, int numericWidth) {
    std::vector<DbfField> out;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view item = list.substr(start, end - start);
        start = end + 1;
        const std::size_t c1 = item.find(','), c2 = item.find(',', c1 + 1);
        if (c1 == std::string_view::npos || c2 == std::string_view::npos)
            continue;
        DbfField f;
        f.name = std::string(item.substr(0, c1));
        f.type = item[c1 + 1];
        // A width that is no number gives 0.
        f.width = std::atoi(std::string(item.substr(c2 + 1)).c_str());
        if (f.type == 'N' && f.width == 0)
            f.width = numericWidth;
        if (f.type == 'D')
            f.width = 8;
        if (f.type == 'L')
            f.width = 1;
        out.push_back(std::move(f));
    }
    return out;
}

Status writeDbfFile(const std::string& path, const DbfRows& table, DbfWriteReport* report) {
    const QFileInfo info(QString::fromStdString(path));
    const std::string name = info.fileName().toStdString();
    // The library opens its file by name and would follow a link planted there, so the table is
    // made in a fresh private folder beside the target (nobody else can put anything in it) and
    // renamed into place from there.
    QTemporaryDir work(QDir(info.absolutePath()).filePath(QStringLiteral(".dbf-XXXXXX")));
    if (!work.isValid())
        return makeError("the table can not be created: " + work.errorString().toStdString(), name, "G39");
    // The library names its file from the stem with ".dbf": the temporary name has that form, so the
    // file it makes is the one read back and renamed (also for a target ending in ".DBF").
    const std::string temp = QDir(work.path()).filePath(info.completeBaseName() + QStringLiteral(".dbf")).toStdString();
    auto fail = [&](const std::string& what) {
        QFile::remove(QString::fromStdString(temp));
        return makeError(what, name, "G39");
    };
    // The language driver id written is the one dbfCodePage maps to WINDOWS-1252, so reading it
    // back decodes the same bytes.
    DbfHandle h(DBFCreateEx(temp.c_str(), "LDID/87")); // 0x57: Windows-1252
    if (!h)
        return fail("the table can not be created");
    const QDate today = QDate::currentDate();
    // The library takes the year as years since 1900.
    DBFSetLastModifiedDate(h.get(), today.year() - 1900, today.month(), today.day());
    for (const auto& f : table.fields())
        if (DBFAddNativeFieldType(h.get(), f.name.c_str(), f.type, f.width, f.decimals) < 0)
            return fail("field " + f.name + " can not be added");
    int rec = 0;
    for (const auto& row : table.rows()) {
        bool wrote = false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const DbfField& f = table.fields()[i];
            std::string bytes;
            if (f.type == 'C') {
                auto enc = encodeCodePage(row[i], "WINDOWS-1252");
                // When the whole text does not fit Windows-1252 it is converted one character at a
                // time instead, and the original text is listed in the report.
                if (!enc) {
                    enc = std::string();
                    for (std::size_t k = 0; k < row[i].size();) {
                        // One UTF-8 character at a time: those without a place become "?".
                        std::size_t len = 1;
                        const unsigned char c = static_cast<unsigned char>(row[i][k]);
                        // The lead byte gives the sequence length; a continuation or other byte is
                        // taken alone and, failing to convert, becomes "?". "Łódź" becomes "?ód?".
                        if (c >= 0xF0)
                            len = 4;
                        else if (c >= 0xE0)
                            len = 3;
                        else if (c >= 0xC0)
                            len = 2;
                        auto one = encodeCodePage(row[i].substr(k, len), "WINDOWS-1252");
                        *enc += one ? *one : "?";
                        k += len;
                    }
                    if (report)
                        report->replaced.push_back(row[i]);
                }
                // Cut to the field width in bytes after encoding, so a text never spills into the
                // next field.
                bytes = enc->substr(0, static_cast<std::size_t>(f.width));
            } else if (f.type == 'N') {
                // Numbers are right-aligned with blanks ("42" in width 5 is "   42"); one wider
                // than the field fails instead of being cut.
                if (row[i].size() > static_cast<std::size_t>(f.width))
                    return fail("record " + std::to_string(rec + 1) + ": the number " + row[i] +
                                " is wider than field " + f.name);
                bytes = std::string(static_cast<std::size_t>(f.width) - row[i].size(), ' ') + row[i];
            } else {
                // D and L values are written as given, cut to the width.
                bytes = row[i].substr(0, static_cast<std::size_t>(f.width));
            }
            // The first field of each record is written even when empty, since writing into record
            // rec is what adds that record; later empty values are skipped.
            if (bytes.empty() && wrote)
                continue;
            if (!DBFWriteAttributeDirectly(h.get(), rec, static_cast<int>(i), bytes.data()))
                return fail("record " + std::to_string(rec + 1) + " can not be written");
            wrote = true;
        }
        ++rec;
    }
    // The handle is closed first so the table is complete on disk before it is read back.
    h.reset();
    // The library cannot report a failed close; the table is read back as a whole instead.
    auto back = DbfTable::readFile(temp);
    // The full read checks the header, sizes, field list and code page; the row count must match
    // because no written record is marked deleted.
    if (!back || static_cast<int>(back->size()) != rec)
        return fail("the table written can not be read back" + (back ? std::string() : ": " + back.error().message));
    // The old target is removed first because QFile::rename does not replace an existing file.
    QFile::remove(QString::fromStdString(path));
    if (!QFile::rename(QString::fromStdString(temp), QString::fromStdString(path)))
        return fail("the table can not be moved to its name");
    if (report)
        report->records = rec;
    return Status::success();
}

} // namespace wavelo::exchange
