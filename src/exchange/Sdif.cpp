/*
 * Reads and writes SDIF files, fixed-width text of 160-column records named by a two-letter code
 * (A0 header, B1 meet, C1 team, D0 swim, D3 licence, E0 relay, F0 relay leg, G0 splits, Z0
 * trailer). FixedRecord sets and reads fields by 1-based column in Windows-1252, TSDifFile
 * collects records and ends them with a counting Z0, and TSDifReader splits a plain or zipped file
 * into checked records and teams. For import, Builder matches or plans meet events, turns the
 * records into a Lenex tree of clubs, persons, relays, entries, results and splits, and SdifSource
 * hands it to importEntries. For export, buildSdif reads the meet and base databases into
 * per-swimmer entry rows and writes them back as C1, D0, D3, G0, E0 and F0 records.
 */
#include "exchange/Sdif.h"

#include "core/settings/SafeFile.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/CodePages.h"
#include "exchange/ContactFields.h"
#include "exchange/SafeZip.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#ifndef WAVELO_VERSION
// Used only for the version field of the A0 record when the build defines no version.
#define WAVELO_VERSION "0"
#endif

namespace wavelo::exchange {

using store::Param;
using store::Value;

namespace {

// An unnamed parameter, bound by position to ?1 in the queries below.
Param p(Value v) { return Param{"", std::move(v)}; }

// Bytes pass through std::toupper as unsigned char; used for codes and for case-blind comparisons
// of names.
std::string upperAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An empty string is not all digits, so a blank field reads as 0 or as "no value" in the callers;
// " 1" also fails because of the blank.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only blanks and tabs are removed; other control characters stay part of the field.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// True only when every byte above 0x7F starts a well-formed UTF-8 lead-and-continuation sequence
// and at least one such sequence exists. A Windows-1252 "é" (0xE9) followed by an ASCII letter
// fails the continuation test, so the line is kept as single-byte text.
bool isUtf8WithHighChars(std::string_view s) {
    bool high = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the count of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three; a stray continuation byte or 0xF8 and up gives 0, which fails.
        const std::size_t n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        // A sequence whose last continuation byte would lie past the end of the string fails.
        if (n == 0 || i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        // The lead and all its continuation bytes are skipped together.
        high = true;
        i += n + 1;
    }
    return high;
}

} // namespace

// Pure ASCII comes back unchanged; otherwise the whole text is encoded at once and, only if that
// fails, character by character.
std::string toWindows1252(std::string_view utf8) {
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return std::string(utf8);
    if (auto whole = encodeCodePage(std::string(utf8), "WINDOWS-1252"))
        return *whole;
    // Character by character: what has no place becomes "?".
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < 0x80) {
            out += static_cast<char>(ch.unicode());
            continue;
        }
        // For a character outside the Basic Multilingual Plane the low surrogate is skipped and
        // the lone high surrogate fails to encode, so the pair becomes a single "?".
        if (ch.isHighSurrogate() && i + 1 < text.size())
            ++i;
        auto one = encodeCodePage(QString(ch).toStdString(), "WINDOWS-1252");
        out += one && one->size() == 1 ? *one : std::string("?");
    }
    return out;
}

// ASCII comes back unchanged; otherwise the bytes are decoded as Windows-1252 into UTF-8.
std::string fromWindows1252(std::string_view bytes) {
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return std::string(bytes);
    if (auto t = decodeCodePage(std::string(bytes), "WINDOWS-1252"))
        return *t;
    // The five bytes the code page leaves open are taken as Latin-1.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Lines are brought to single-byte text before any column is cut: in UTF-8 an "é" takes two bytes
// and would move every later field one column to the right.
std::string singleByteLine(std::string_view raw) {
    if (isUtf8WithHighChars(raw))
        return toWindows1252(raw);
    return std::string(raw);
}

// ---- FixedRecord ----

FixedRecord::FixedRecord(std::string bytes, int width) : m_bytes(std::move(bytes)) { (void)width; }

// Columns are 1-based; a column below 1 or a width of 0 or less writes nothing. The text is
// converted, padded with blanks or cut to exactly `width` bytes, and the record grows with blanks
// if it is shorter. setText(4, 8, "V3") puts "V3" and six blanks into columns 4 to 11.
void FixedRecord::setText(int col, int width, std::string_view utf8) {
    if (col < 1 || width <= 0)
        return;
    std::string t = toWindows1252(utf8);
    t.resize(static_cast<std::size_t>(width), ' ');
    const auto at = static_cast<std::size_t>(col - 1);
    if (m_bytes.size() < at + t.size())
        m_bytes.resize(at + t.size(), ' ');
    m_bytes.replace(at, t.size(), t);
}

// Right-aligns in `width` columns; a longer text keeps its rightmost characters, so setRight(1, 3,
// "1234") writes "234" and setRight(1, 4, "7") writes "   7".
void FixedRecord::setRight(int col, int width, std::string_view text) {
    std::string t(text);
    if (static_cast<int>(t.size()) > width)
        t = t.substr(t.size() - static_cast<std::size_t>(width));
    setText(col, width, std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t);
}

void FixedRecord::setInt(int col, int width, long long value) { setRight(col, width, std::to_string(value)); }

// Dates are written month, day, year without separators; an invalid date leaves the eight columns
// blank.
void FixedRecord::setDate(int col, const QDate& d) {
    if (!d.isValid()) {
        setText(col, 8, "");
        return;
    }
    setText(col, 8, d.toString(QStringLiteral("MMddyyyy")).toStdString());
}

// A missing time leaves the field blank; otherwise the value core::judgeDigit returns is taken off
// the time before it is formatted and right-aligned in eight columns.
void FixedRecord::setTime(int col, core::SwimTime t) {
    if (!core::hasTime(t)) {
        setText(col, 8, "");
        return;
    }
    setRight(col, 8, core::formatTime(t - core::judgeDigit(t)));
}

// Always returns exactly `width` bytes: columns past the end of the record read as blanks, so a
// 10-byte record gives raw(9, 4) as its last two bytes plus two blanks. An invalid column gives
// blanks, and a negative width gives an empty string.
std::string FixedRecord::raw(int col, int width) const {
    if (col < 1 || width <= 0)
        return std::string(static_cast<std::size_t>(std::max(width, 0)), ' ');
    const auto at = static_cast<std::size_t>(col - 1);
    std::string out = at < m_bytes.size() ? m_bytes.substr(at, static_cast<std::size_t>(width)) : std::string();
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

// Trims blanks and tabs, then decodes the Windows-1252 bytes to UTF-8.
std::string FixedRecord::text(int col, int width) const { return fromWindows1252(trimmed(raw(col, width))); }

// Reads 0 for a blank field, a sign, an inner blank or more than 9 digits, the last keeping
// std::stoi within int: " 42 " gives 42, "-3" gives 0.
int FixedRecord::integer(int col, int width) const {
    const std::string t = trimmed(raw(col, width));
    if (!allDigits(t) || t.size() > 9)
        return 0;
    return std::stoi(t);
}

// Reads month from columns 1 and 2, day from 3 and 4 and year from 5 to 8 of the field. A part
// that is not all digits takes the default of 1 or 1900, and impossible values such as month 13
// give an invalid QDate. A blank field gives a null date.
QDate FixedRecord::date(int col) const {
    const std::string r = raw(col, 8);
    if (trimmed(r).empty())
        return {};
    auto part = [&](std::size_t at, std::size_t n, int def) {
        const std::string s = r.substr(at, n);
        return allDigits(s) ? std::stoi(s) : def;
    };
    return QDate(part(4, 4, 1900), part(0, 2, 1), part(2, 2, 1));
}

// A blank field or one without any digit, such as "NT" or "DQ", reads as 0, that is no time.
core::SwimTime FixedRecord::time(int col, int width) const {
    const std::string t = trimmed(raw(col, width));
    if (t.empty() || !std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return core::parseTime(t);
}

// The check badField uses: a blank field passes; otherwise exactly eight digits must form a real
// date, so "02291999" and "13012020" fail.
bool sdifDateReads(std::string_view field) {
    const std::string t = trimmed(field);
    if (t.empty())
        return true;
    if (t.size() != 8 || !allDigits(t))
        return false;
    return QDate(std::stoi(t.substr(4, 4)), std::stoi(t.substr(0, 2)), std::stoi(t.substr(2, 2))).isValid();
}

// The check badField uses: a blank field and the status words pass; otherwise only digits, ':' and
// '.' are allowed, and the text must show no problem to core::timeTextProblem and give a time
// above 0.
bool sdifTimeReads(std::string_view field) {
    const std::string t = upperAscii(trimmed(field));
    if (t.empty() || t == "NT" || t == "NS" || t == "DQ" || t == "DNF" || t == "SCR" || t == "DNS")
        return true;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '.'; }))
        return false;
    return core::timeTextProblem(t).empty() && core::parseTime(t) > 0;
}

// ---- writing ----

TSDifFile::TSDifFile(int fileCode, const std::string& contactName, const std::string& contactPhone)
    : m_fileCode(fileCode) {
    // The A0 header is the first record: "V3" in column 4, the two-digit file code in 12, then the
    // program's name, the version, the contact name and the contact phone, with fixed texts where
    // name or phone are empty, and today's date in column 106.
    TSDifRecord& a = add("A0");
    a.setText(4, 8, "V3");
    char code[4];
    // Two digits with a leading zero: file code 2 becomes "02".
    std::snprintf(code, sizeof code, "%02d", fileCode);
    a.setText(12, 2, code);
    a.setText(44, 20, "Wavelo Meet");
    a.setText(64, 10, WAVELO_VERSION);
    a.setText(74, 20, contactName.empty() ? "Mar-Tide Software" : contactName);
    a.setText(94, 12, contactPhone.empty() ? "unknown" : contactPhone);
    a.setDate(106, QDate::currentDate());
}

// Each record starts with its code in columns 1 and 2 and "1" in column 3. Records whose code
// starts with C, D, E, F or G are counted for the Z0, so D0 and D3 both raise the D count.
TSDifRecord& TSDifFile::add(const std::string& code) {
    TSDifRecord r;
    r.setText(1, 2, code);
    r.setText(3, 1, "1");
    // Position in this string is the slot of m_counts for that letter.
    static const char letters[] = "CDEFG";
    for (int i = 0; i < 5; ++i)
        if (!code.empty() && code[0] == letters[i])
            ++m_counts[i];
    m_records.push_back(std::move(r));
    return m_records.back();
}

// Letters other than C to G count 0.
int TSDifFile::count(char letter) const {
    static const char letters[] = "CDEFG";
    for (int i = 0; i < 5; ++i)
        if (letters[i] == letter)
            return m_counts[i];
    return 0;
}

// Counts are taken before the Z0 is added. Every record is padded or cut to kWidth columns and
// ends with CR LF; the 162 reserved per record are the 160 columns plus those two bytes.
std::string TSDifFile::finish() {
    const int c = count('C'), d = count('D'), e = count('E'), f = count('F'), g = count('G');
    TSDifRecord& z = add("Z0");
    char code[4];
    std::snprintf(code, sizeof code, "%02d", m_fileCode);
    z.setText(12, 2, code);
    // Columns 44 and 47 get the fixed value 1; the C count is written twice, at 50 and 54, then D
    // at 58, E at 70, F at 75 and G at 81.
    z.setInt(44, 3, 1);
    z.setInt(47, 3, 1);
    z.setInt(50, 4, c);
    z.setInt(54, 4, c);
    z.setInt(58, 6, d);
    z.setInt(70, 5, e);
    z.setInt(75, 6, f);
    z.setInt(81, 6, g);
    std::string out;
    out.reserve(m_records.size() * 162);
    for (const auto& r : m_records) {
        std::string line = r.bytes();
        line.resize(TSDifRecord::kWidth, ' ');
        out += line;
        out += "\r\n";
    }
    return out;
}

// ---- reading ----

void TSDifReader::clear() {
    m_endsEarly = false;
    m_errors.clear();
    m_warnings.clear();
    m_records.clear();
    m_header = TSDifRecord();
    m_meet = TSDifRecord();
    m_teams.clear();
    m_course = 0;
}

std::string TSDifReader::at(int line) const { return m_fileName + ", line " + std::to_string(line) + ": "; }

// Replaces the whole parsed state with parts built elsewhere; m_course is not among them and stays
// 0 after the clear.
void TSDifReader::adopt(const std::string& fileName, TSDifRecord header, TSDifRecord meet,
                        std::vector<SdifLine> records, std::vector<SdifTeam> teams, std::vector<std::string> warnings,
                        std::vector<std::string> errors) {
    clear();
    m_fileName = fileName;
    m_header = std::move(header);
    m_meet = std::move(meet);
    m_records = std::move(records);
    m_teams = std::move(teams);
    m_warnings = std::move(warnings);
    m_errors = std::move(errors);
}

void TSDifReader::warn(int line, const std::string& text) { m_warnings.push_back(at(line) + text); }

// With m_takePartial the note goes first among the warnings and the parsed records stay usable;
// without it the note is an error, which makes loading fail.
void TSDifReader::endEarly(int lastLine, const std::string& why) {
    m_endsEarly = true;
    if (m_takePartial)
        m_warnings.insert(m_warnings.begin(), at(lastLine) + core::textFmt("M426", why));
    else
        m_errors.push_back(at(lastLine) + core::textFmt("M425", why));
}

// Only the file name, not the full path, goes into the error when the file cannot be read.
bool TSDifReader::loadFromFile(const std::string& path, const Progress& progress) {
    auto bytes = core::readWholeFile(path);
    if (!bytes) {
        clear();
        m_fileName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        m_errors.push_back(m_fileName + ": the file can not be read");
        return false;
    }
    return loadFromBytes(std::move(bytes.value()), path, progress);
}

// Returns true when loading left no errors; warnings alone do not fail a load.
bool TSDifReader::loadFromBytes(std::string bytes, const std::string& fileName, const Progress& progress) {
    clear();
    const QFileInfo info(QString::fromStdString(fileName));
    m_fileName = info.fileName().toStdString();
    // The ".zip" suffix is compared without regard to case, so "MEET.ZIP" is unpacked too.
    if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        auto zip = SafeZip::open(std::move(bytes));
        if (!zip) {
            m_errors.push_back(m_fileName + ": " + zip.error().message);
            return false;
        }
        std::vector<ZipEntry> found;
        // Each entry can match only one of the four suffixes, so none is counted twice.
        for (const char* suffix : {".sd3", ".cl2", ".sdi", ".sdif"})
            for (const auto& e : zip->entriesWithSuffix(suffix))
                found.push_back(e);
        // Exactly one SDIF entry is accepted; none or several fail, and the message lists the
        // names found.
        if (found.size() != 1) {
            std::string names;
            for (const auto& e : found)
                names += (names.empty() ? "" : ", ") + e.name;
            m_errors.push_back(m_fileName + ": the archive holds " + std::to_string(found.size()) +
                               " SDIF files (.sd3, .cl2) where one is expected" +
                               (names.empty() ? std::string() : ": " + names));
            return false;
        }
        // The entry is read under the default size cap.
        auto inner = zip->read(found[0].name);
        if (!inner) {
            m_errors.push_back(m_fileName + ": " + inner.error().message);
            return false;
        }
        // Later messages name the entry inside the archive, as "meet.zip/meet.sd3".
        m_fileName += "/" + found[0].name;
        bytes = std::move(inner.value());
    }
    loadLines(bytes, progress);
    return m_errors.empty();
}

// Checks the eight-column date and time fields of B1, D0, E0, F0 and G0 records and describes the
// first one that does not read; records of other codes always pass. For D0 the fields are birth
// date 56, swim date 81, seed time 89 and the three swim times 98, 107 and 116.
std::string TSDifReader::badField(const TSDifRecord& r) const {
    struct Field {
        int col;
        bool isDate;
    };
    static const std::map<std::string, std::vector<Field>> fields = {
        {"B1", {{122, true}, {130, true}}},
        {"D0", {{56, true}, {81, true}, {89, false}, {98, false}, {107, false}, {116, false}}},
        {"E0", {{38, true}, {46, false}, {55, false}, {64, false}, {73, false}}},
        {"F0", {{66, true}}},
        {"G0",
         {{64, false},
          {72, false},
          {80, false},
          {88, false},
          {96, false},
          {104, false},
          {112, false},
          {120, false},
          {128, false},
          {136, false}}},
    };
    auto it = fields.find(r.code());
    if (it == fields.end())
        return {};
    for (const auto& f : it->second) {
        // Every listed field is read as eight raw columns from its start column.
        const std::string v = r.raw(f.col, 8);
        if (f.isDate ? !sdifDateReads(v) : !sdifTimeReads(v))
            return std::string(f.isDate ? "date" : "time") + " \"" + fromWindows1252(trimmed(v)) + "\" in column " +
                   std::to_string(f.col) + " does not read";
    }
    return {};
}

// Line numbers count every physical line, blank ones included, so messages point at the line as
// the file shows it.
void TSDifReader::loadLines(const std::string& bytes, const Progress& progress) {
    static const std::set<std::string> known = {"A0", "B1", "B2", "C1", "C2", "D0", "D1", "D2",
                                                "D3", "E0", "F0", "G0", "J0", "J1", "J2", "Z0"};
    std::vector<std::pair<std::string, int>> lines;
    std::size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string l = bytes.substr(start, end - start);
        ++number;
        start = end + 1;
        // CR LF and LF line ends both work; the carriage return is dropped.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // Blank lines and a line of the single byte 0x1A are passed over without a warning.
        if (l.empty() || l == "\x1a")
            continue;
        lines.emplace_back(singleByteLine(l), number);
    }
    // A file whose first kept line is not an A0 is refused as a whole.
    if (lines.empty() || lines[0].first.rfind("A0", 0) != 0) {
        m_errors.push_back(m_fileName + ": " + core::text("S49") + " (the first record is no A0)");
        return;
    }
    // Every file ends with its Z0; a file without one was cut off.
    if (lines.back().first.rfind("Z0", 0) != 0) {
        // A missing Z0 stops the load unless m_takePartial asks for the records read so far.
        endEarly(lines.back().second, "no Z0 record follows");
        if (!m_takePartial)
            return;
    }
    m_header = TSDifRecord(lines[0].first);
    // A blank or non-numeric file code in columns 12 and 13 reads as 0 and fails the load.
    if (m_header.integer(12, 2) == 0) {
        m_errors.push_back(at(lines[0].second) + core::text("S49") + " (the A0 names no file code)");
        return;
    }
    // Set when a C1 cannot be used; every following record except a Z0 is dropped until the next
    // good C1.
    bool skipTeam = false;
    // Only the first D0 that passes all checks is looked at for the course, even if it names none.
    bool firstD0 = true;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto& [l, line] = lines[i];
        // Progress fires on line numbers divisible by 100; a skipped blank line at such a number
        // gives no call.
        if (progress && line % 100 == 0)
            progress(line);
        const std::string code = l.substr(0, 2);
        // Width is counted in bytes after singleByteLine; a C1 of wrong width also drops the
        // records of its team.
        if (l.size() != TSDifRecord::kWidth) {
            warn(line, code + " record of " + std::to_string(l.size()) + " columns where 160 are expected; skipped" +
                           (code == "C1" ? ", with the records of its team" : ""));
            if (code == "C1")
                skipTeam = true;
            continue;
        }
        if (!known.count(code)) {
            warn(line, "record code \"" + fromWindows1252(code) + "\" is not known; the record is skipped");
            continue;
        }
        TSDifRecord r(l);
        // The second kept record should be the B1 with the meet data. A B1 with a bad date is left
        // out of m_meet, and a record that is no B1 is warned about and then handled like any
        // other.
        if (i == 1) {
            if (code == "B1") {
                if (const std::string bad = badField(r); !bad.empty())
                    warn(line, "B1 " + bad + "; the meet dates are left out");
                else
                    m_meet = r;
                continue;
            }
            warn(line, "the second record is no B1");
        }
        // A C1 clears the skipping of the previous team. Its key joins the trimmed columns 14 to
        // 17 and column 150: "ABCD" and "X" give "ABCDX".
        if (code == "C1") {
            skipTeam = false;
            SdifTeam t;
            t.key = trimmed(r.raw(14, 4)) + trimmed(r.raw(150, 1));
            t.name = r.text(18, 30);
            t.line = line;
            if (t.key.empty()) {
                warn(line, "C1 record without team code; skipped with the records of its team");
                skipTeam = true;
                continue;
            }
            m_teams.push_back(t);
        } else if (skipTeam && code != "Z0") {
            warn(line, code + " record skipped: its team's C1 did not read");
            continue;
        }
        // Records with a field that does not read are dropped before they reach m_records.
        if (const std::string bad = badField(r); !bad.empty()) {
            warn(line, code + " " + bad + "; the record is skipped");
            continue;
        }
        // The course letter is searched after the seed time (97), the preliminary time (106) and
        // the final time (124), in that order; the first S, L or Y found wins.
        if (code == "D0" && firstD0) {
            firstD0 = false;
            for (int col : {97, 106, 124}) {
                const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(r.raw(col, 1)[0])));
                if (c == 'S' || c == 'L' || c == 'Y') {
                    m_course = c;
                    break;
                }
            }
        }
        // Each kept record carries its file line for later messages.
        m_records.push_back({std::move(r), line});
    }
}

// ---- import ----

namespace {

// SDIF stroke digit to the meet's stroke code: free 0, fly 1, back 2, breast 3, medley 4.
int strokeOfDigit(char c) {
    // Relay digits 6 and 7 map to free and medley as well, so E0 strokes read the same way; any
    // other character, a blank included, gives -1.
    switch (c) {
    case '1':
    case '6': return 0;
    case '2': return 2;
    case '3': return 3;
    case '4': return 1;
    case '5':
    case '7': return 4;
    default: return -1;
    }
}

// Indexed by the meet's stroke code 0 to 4; out of range gives "XX".
const char* lnxStroke(int stroke) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    return stroke >= 0 && stroke < 5 ? codes[stroke] : "XX";
}

// "M" gives 0, "F" gives 1, anything else, a blank included, gives 2.
int genderOfSex(const std::string& s) { return s == "M" ? 0 : s == "F" ? 1 : 2; }
// Inverse of genderOfSex: 2 and any other value give "X".
const char* sexOfGender(int g) { return g == 0 ? "M" : g == 1 ? "F" : "X"; }

// "UN12" → (0, 12), "13OV" → (13, 99), "1314" → (13, 14).
std::pair<int, int> agesOfCode(const std::string& code) {
    // A code that is not four characters long gives (0, 99), and a half that is neither a keyword
    // nor two digits takes that default.
    const std::string c = upperAscii(code);
    if (c.size() != 4)
        return {0, 99};
    const std::string lo = c.substr(0, 2), hi = c.substr(2, 2);
    const int a = lo == "UN" ? 0 : allDigits(lo) ? std::stoi(lo) : 0;
    const int b = hi == "OV" ? 99 : allDigits(hi) ? std::stoi(hi) : 99;
    // Reversed bounds are put in order: "1412" gives (12, 14).
    return {std::min(a, b), std::max(a, b)};
}

// Leading digits of an event number ("12", "1C").
int numberOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    // More than 5 digits gives 0, which keeps std::stoi from overflowing; a number without leading
    // digits, such as "A1", also gives 0.
    return digits.empty() || digits.size() > 5 ? 0 : std::stoi(digits);
}

// `factor` is 1 for a relay and 0 for an individual swim, and `distance` is the index
// core::distanceIndexOf gives, not metres.
struct MeetEvent {
    int number = 0, factor = 0, distance = 0, stroke = 0, gender = 0, minAge = 0, maxAge = 0;
};

// One swim of the file: a D0 or E0 with its place in the records.
struct Swim {
    std::size_t index = 0; // in the reader's records
    std::size_t team = 0;
    bool relay = false;
    std::string numberText;
    // `distance` is metres per leg (the E0 total divided by 4); `gender` is the event's sex and
    // `swimmerGender` the swimmer's own, used when fitting events.
    int legs = 1, distance = 0, stroke = 0, gender = 0, swimmerGender = 0;
    int minAge = 0, maxAge = 99;
    int age = -1;  // swimmer's or relay's age; -1 unknown
    int event = 0; // meet event number it goes to; 0 none
    // Set only in results files (code 2), when the preliminary or final time field is not blank.
    bool prelim = false, final = false;
};

// Turns the records of one reader into a Lenex tree. build() runs the steps in order: read the
// meet's events, collect swims, then either plan new events or match existing ones, mark events
// with finals, and finally walk the records to create clubs, persons, relays, entries, results and
// splits. The log and the skipped count belong to the caller and are filled by build().
class Builder {
public:
    Builder(TSDifReader& r, store::MeetStore& s, bool createEvents, std::vector<std::string>& log, int& skipped)
        : m_r(r), m_store(s), m_create(createEvents), m_log(log), m_skipped(skipped) {}
    std::unique_ptr<TLnxObject> build();
    std::vector<std::string> warnings;

private:
    void loadMeetEvents();
    void readSwims();
    void planEvents();
    int findEvent(const Swim& s) const;
    TLnxObject* eventElement(int number, bool final);
    TLnxObject* person(TLnxObject* club, const TSDifRecord& r, bool fromF0, int line);
    void results(TLnxObject* owner, const Swim& s, const TSDifRecord& r, int dateCol, TLnxObject*& pre,
                 TLnxObject*& fin);
    TLnxObject* result(TLnxObject* owner, int eventId, const std::string& field, int heat, int lane, int place,
                       int line);
    void splits(TLnxObject* res, const TSDifRecord& g, int base, int line);

    TSDifReader& m_r;
    store::MeetStore& m_store;
    bool m_create;
    std::vector<std::string>& m_log;
    int& m_skipped;
    // The age date and rule of the meet, used to compute a swimmer's age from the birth date.
    QDate m_ageDate;
    int m_ageRule = 0;
    // The year from which birth years of age groups and persons without birth dates are derived.
    int m_refYear = 0;
    // True when the meet has any event row at all, even one whose discipline is not in the base
    // database.
    bool m_meetHasEvents = false;
    std::vector<MeetEvent> m_meetEvents;
    std::vector<Swim> m_swims;
    // Record index to swim index, only for D0 and E0 records readSwims accepted.
    std::map<std::size_t, std::size_t> m_swimOfRecord;
    std::map<int, bool> m_hasFinals;    // event number -> results with preliminaries and finals
    std::map<int, MeetEvent> m_planned; // events the import makes (number -> discipline)
    // For each planned event, the distinct (lowest, highest) age pairs of its swims, in sorted
    // order; they become the age groups.
    std::map<int, std::set<std::pair<int, int>>> m_plannedAges;
    TLnxObject* m_comp = nullptr;
    TLnxCollection* m_events = nullptr;
    // One element per event number and round, so an event is created once however many swims refer
    // to it.
    std::map<std::pair<int, bool>, TLnxObject*> m_eventElements;
    std::map<std::pair<TLnxObject*, std::string>, TLnxObject*> m_personOf; // (club, name and id)
    // Running ids for event, person and relay elements, each starting at 1.
    int m_nextEventId = 0, m_nextPersonId = 0, m_nextRelayId = 0;
};

// Fills m_meetEvents from the meet's events in number order, together with the factor, distance
// and stroke of their disciplines; an event whose discipline is missing is left out of the list.
void Builder::loadMeetEvents() {
    store::Database& meet = *m_store.meet().dbMeeting();
    const store::Database& base = *m_store.base().dbStamm();
    // Discipline id to (factor, distance, stroke), read from the base database.
    std::map<std::int64_t, std::tuple<int, int, int>> disc;
    if (auto d = base.select("SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0) FROM disziplin"))
        for (const auto& row : d->rows)
            disc[row[0].toInt()] = {static_cast<int>(row[1].toInt()), static_cast<int>(row[2].toInt()),
                                    static_cast<int>(row[3].toInt())};
    if (auto ev = meet.select("SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), IFNULL(MinAlter, 0), "
                              "IFNULL(MaxAlter, 0) FROM rennen ORDER BY Nummer"))
        for (const auto& row : ev->rows) {
            MeetEvent e;
            e.number = static_cast<int>(row[0].toInt());
            auto it = disc.find(row[1].toInt());
            if (it == disc.end())
                continue;
            std::tie(e.factor, e.distance, e.stroke) = it->second;
            e.gender = static_cast<int>(row[2].toInt());
            e.minAge = static_cast<int>(row[3].toInt());
            e.maxAge = static_cast<int>(row[4].toInt());
            m_meetEvents.push_back(e);
        }
    // Counted over all rows, so a meet whose events all lack disciplines still counts as having
    // events and gets none planned.
    if (auto any = meet.select("SELECT COUNT(*) FROM rennen"); any && !any->rows.empty())
        m_meetHasEvents = any->rows[0][0].toInt() > 0;
}

// The team of a D0 or E0 is found by matching the latest C1's line number against the reader's
// teams, which carry the same line numbers.
void Builder::readSwims() {
    const auto& recs = m_r.records();
    std::size_t team = 0;
    bool inTeam = false;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const TSDifRecord& r = recs[i].rec;
        const std::string code = r.code();
        if (code == "C1") {
            for (std::size_t t = 0; t < m_r.teams().size(); ++t)
                if (m_r.teams()[t].line == recs[i].line)
                    team = t;
            inTeam = true;
            continue;
        }
        if (code != "D0" && code != "E0")
            continue;
        // Swims before the first C1 have no team and are dropped with a warning.
        if (!inTeam) {
            warnings.push_back(m_r.at(recs[i].line) + code + " record before any C1; skipped");
            continue;
        }
        Swim s;
        s.index = i;
        s.team = team;
        s.relay = code == "E0";
        // Only results files (code 2) have swim times to import.
        const bool results = m_r.fileCode() == 2;
        if (!s.relay) {
            // D0 columns: event number 73-76, distance 68-71, stroke 72, event sex 67, swimmer sex
            // 66 and age code 77-80.
            s.numberText = r.text(73, 4);
            s.distance = r.integer(68, 4);
            s.stroke = strokeOfDigit(r.raw(72, 1)[0]);
            s.gender = genderOfSex(upperAscii(r.text(67, 1)));
            // Any swimmer sex other than "M" counts as female.
            s.swimmerGender = upperAscii(r.text(66, 1)) == "M" ? 0 : 1;
            std::tie(s.minAge, s.maxAge) = agesOfCode(r.text(77, 4));
            // The age comes from the birth date at the meet's age date and rule; without a birth
            // date it is taken from columns 64 and 65, and otherwise stays -1.
            const QDate birth = r.date(56);
            if (birth.isValid() && m_ageDate.isValid())
                s.age = core::swimmerAge(birth, m_ageDate, m_ageRule);
            else if (allDigits(r.text(64, 2)))
                s.age = r.integer(64, 2);
            s.prelim = results && !r.text(98, 8).empty();
            s.final = results && !r.text(116, 8).empty();
            // A blank stroke column drops the swim without a warning; any other stroke that does
            // not read is warned about below.
            if (s.stroke < 0 && r.raw(72, 1) == " ")
                continue; // named by the reader that made the record
            if (s.stroke < 0 || s.stroke > 4) {
                warnings.push_back(m_r.at(recs[i].line) + "D0 stroke \"" + r.text(72, 1) +
                                   "\" is none of 1 to 5; the entry is skipped");
                continue;
            }
        } else {
            // E0 columns: event number 27-30, total distance 22-25, stroke 26, sex 21 and age code
            // 31-34.
            s.legs = 4;
            s.numberText = r.text(27, 4);
            // The total is split over four legs: a 200 relay gives 50 per leg.
            s.distance = r.integer(22, 4) / 4;
            const char st = r.raw(26, 1)[0];
            s.stroke = st == '6' ? 0 : st == '7' ? 4 : -1;
            s.gender = genderOfSex(upperAscii(r.text(21, 1)));
            s.swimmerGender = s.gender;
            std::tie(s.minAge, s.maxAge) = agesOfCode(r.text(31, 4));
            // A relay's age is the upper bound of its age code, so "UN12" counts as 12 and "13OV"
            // as 99 when events are matched.
            s.age = s.maxAge;
            s.prelim = results && !r.text(55, 8).empty();
            s.final = results && !r.text(73, 8).empty();
            if (s.stroke < 0) {
                warnings.push_back(m_r.at(recs[i].line) + "E0 stroke \"" + r.text(26, 1) +
                                   "\" is neither 6 (free relay) nor 7 (medley relay); the entry is skipped");
                continue;
            }
        }
        // A per-leg distance the meet does not know drops the swim; the message multiplies it back
        // to the distance the file gave.
        if (core::distanceIndexOf(s.distance) < 0) {
            warnings.push_back(m_r.at(recs[i].line) + code + " distance " + std::to_string(s.distance * s.legs) +
                               " is not known; the entry is skipped");
            continue;
        }
        // The map lets build() find the swim of each record.
        m_swimOfRecord[i] = m_swims.size();
        m_swims.push_back(s);
    }
}

// Returns the meet event number for the swim, or 0. The first pass trusts the file's event number
// and needs the same discipline and a fitting sex, ignoring ages. The second takes the first event
// in number order with the same discipline, fitting sex and ages, where a bound of 0 is open and
// an unknown age (-1) fits any bounds: age 12 fits minimum 11 and maximum 12, but not minimum 13.
int Builder::findEvent(const Swim& s) const {
    // Four legs mark a relay, which the meet stores with factor 1.
    const int factor = s.legs == 4 ? 1 : 0;
    const int distance = core::distanceIndexOf(s.distance);
    const int number = numberOf(s.numberText);
    if (number > 0)
        for (const auto& e : m_meetEvents)
            if (e.number == number && e.factor == factor && e.distance == distance && e.stroke == s.stroke &&
                core::genderFits(s.swimmerGender, e.gender))
                return e.number;
    for (const auto& e : m_meetEvents) {
        if (e.factor != factor || e.distance != distance || e.stroke != s.stroke ||
            !core::genderFits(s.swimmerGender, e.gender))
            continue;
        if (s.age >= 0 && ((e.minAge > 0 && s.age < e.minAge) || (e.maxAge > 0 && s.age > e.maxAge)))
            continue;
        return e.number;
    }
    return 0;
}

// A meet without events gets one per number and discipline; an age-group letter ("1A", "1B") makes
// age groups of the same event, and a number the file uses for two disciplines gives the second a
// free number.
void Builder::planEvents() {
    // Swims with equal number text digits, factor, distance, stroke and event sex share one
    // planned event; "1A" and "1B" both read as 1 and so become age groups of event 1.
    std::map<std::tuple<int, int, int, int, int>, int> byKey; // (number, legs, distance, stroke, gender)
    // New numbers go above the highest number the file uses, so they never clash with a later file
    // number.
    int highest = 0;
    for (const auto& s : m_swims)
        highest = std::max(highest, numberOf(s.numberText));
    for (auto& s : m_swims) {
        const int factor = s.legs == 4 ? 1 : 0;
        const int distance = core::distanceIndexOf(s.distance);
        const int wanted = numberOf(s.numberText);
        const auto key = std::make_tuple(wanted, factor, distance, s.stroke, s.gender);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            int number = wanted;
            // A number of 0, above 32000, or already taken by another discipline is replaced: if 5
            // holds 50 free and the file also gives 5 to 100 back, with 20 the highest number, the
            // back event gets 21.
            if (number <= 0 || number > 32000 || m_planned.count(number))
                number = ++highest;
            MeetEvent e;
            e.number = number;
            e.factor = factor;
            e.distance = distance;
            e.stroke = s.stroke;
            e.gender = s.gender;
            m_planned[number] = e;
            it = byKey.emplace(key, number).first;
        }
        s.event = it->second;
        // Every swim's age range is added, so each distinct range becomes one age group of its
        // event.
        m_plannedAges[s.event].insert({s.minAge, s.maxAge});
    }
}

// Creates the element of an event and round at first use and returns it afterwards. The discipline
// comes from the planned events, otherwise from the first meet event of that number; with neither,
// factor, distance and stroke default to 0 and sex to mixed.
TLnxObject* Builder::eventElement(int number, bool final) {
    auto key = std::make_pair(number, final);
    if (auto it = m_eventElements.find(key); it != m_eventElements.end())
        return it->second;
    const MeetEvent* me = nullptr;
    if (auto it = m_planned.find(number); it != m_planned.end())
        me = &it->second;
    for (const auto& e : m_meetEvents)
        if (!me && e.number == number)
            me = &e;
    // operator[] leaves false for an event without any preliminary swim.
    const bool finals = m_hasFinals[number];
    TLnxObject* ev = m_events->addItem(++m_nextEventId);
    ev->setInteger(lnx::NUM, number);
    ev->setInteger(lnx::DISCNT, core::relaySwimmers(me ? me->factor : 0));
    ev->setInteger(lnx::DIS, core::distanceMeters(me ? me->distance : 0));
    ev->setText(lnx::STR, lnxStroke(me ? me->stroke : 0));
    ev->setText(lnx::SEX, sexOfGender(me ? me->gender : 2));
    // A final round is FIN; the other round is PRE when the event has finals, else TIM.
    ev->setText(lnx::TYPE, final ? "FIN" : finals ? "PRE" : "TIM");
    // The final refers to its preliminary element, which is created here first if it does not
    // exist yet.
    if (final)
        ev->setInteger(lnx::PEID, eventElement(number, false)->id());
    // Age groups are added only to the first round of planned events, as years of birth.
    if (!final && m_planned.count(number) && m_plannedAges.count(number)) {
        // Age groups as the dialect bounds them: years of birth in the meet's year.
        const int year = m_r.firstDate().isValid() ? m_r.firstDate().year() : QDate::currentDate().year();
        // Group ids are numbered from 1 within each event.
        int id = 0;
        for (const auto& [lo, hi] : m_plannedAges[number]) {
            TLnxObject* cat = ev->collection(lnx::CATS, true)->addItem(++id);
            // With meet year Y, "1314" gives MIN Y-14 and MAX Y-13, "UN12" gives MIN Y-12 and MAX
            // -1, and "13OV" gives MIN -1 and MAX Y-13; -1 leaves that side open.
            cat->setInteger(lnx::MIN, hi >= 99 ? -1 : year - hi);
            cat->setInteger(lnx::MAX, lo <= 0 ? -1 : year - lo);
        }
    }
    m_eventElements[key] = ev;
    return ev;
}

// Name, id and birth date come from D0 columns 12, 40 and 56 or F0 columns 23, 51 and 66. The same
// upper-cased name and id in one club give the same person, so a swimmer with several D0 records,
// or also swimming a relay leg, appears once.
TLnxObject* Builder::person(TLnxObject* club, const TSDifRecord& r, bool fromF0, int line) {
    const std::string name = fromF0 ? r.text(23, 28) : r.text(12, 28);
    const std::string id = fromF0 ? r.text(51, 12) : r.text(40, 12);
    const QDate birth = fromF0 ? r.date(66) : r.date(56);
    // The reference into the map is filled below, so the next lookup with this key finds the new
    // person.
    TLnxObject*& o = m_personOf[{club, upperAscii(name) + "\t" + id}];
    if (o)
        return o;
    o = club->findCollection(lnx::PERSONS)->addItem(++m_nextPersonId);
    o->setLine(line);
    // The name is split at the first comma, else at the first blank: "Berg, Anna" gives NAME
    // "Berg" and FNAME "Anna"; without either the whole text is the family name.
    std::size_t cut = name.find(',');
    if (cut == std::string::npos)
        cut = name.find(' ');
    o->setText(lnx::NAME, trimmed(name.substr(0, cut)));
    o->setText(lnx::FNAME, cut == std::string::npos ? std::string() : trimmed(name.substr(cut + 1)));
    const std::string sex = upperAscii(fromF0 ? r.text(76, 1) : r.text(66, 1));
    // Any sex other than "M" is stored as "F".
    o->setText(lnx::SEX, sex == "M" ? "M" : "F");
    if (!id.empty())
        o->setText(lnx::LICENSE, id);
    // Without a birth date a D0's age gives the year of birth: age 12 with reference year Y gives
    // Y-12.
    if (birth.isValid())
        o->setDate(lnx::BIRTHDATE, birth);
    else if (!fromF0 && allDigits(r.text(64, 2)) && m_refYear > 0)
        o->setInteger(lnx::YOB, m_refYear - r.integer(64, 2)); // files without birth dates give the age
    // The nation is taken only from a D0 and only when it fills all three columns.
    if (!fromF0 && r.text(53, 3).size() == 3)
        o->setText(lnx::NATION, upperAscii(r.text(53, 3)));
    return o;
}

// Status words of a time field become Lenex result codes; NS and DNS both give DNS, SCR gives WDR,
// DQ gives DSQ, and other text gives an empty code.
std::string statusCode(const std::string& field) {
    const std::string u = upperAscii(field);
    if (u == "NS" || u == "DNS")
        return "DNS";
    if (u == "SCR")
        return "WDR";
    if (u == "DNF")
        return "DNF";
    if (u == "DQ")
        return "DSQ";
    return {};
}

// Returns null when the field holds neither a status word nor a time, so no result is made for
// "NT". A status result carries no time and no rank; heat, lane and rank are set only when above
// 0.
TLnxObject* Builder::result(TLnxObject* owner, int eventId, const std::string& field, int heat, int lane, int place,
                            int line) {
    const std::string code = statusCode(field);
    const core::SwimTime t = code.empty() ? core::parseTime(field) : 0;
    if (code.empty() && !core::hasTime(t))
        return nullptr; // "NT": no swim
    TLnxObject* res = owner->collection(lnx::RESULTS, true)->addItem();
    res->setLine(line);
    res->setInteger(lnx::EID, eventId);
    if (!code.empty())
        res->setText(lnx::CODE, code);
    if (core::hasTime(t))
        res->setSwimTime(lnx::TIME, t, 'V');
    if (heat > 0)
        res->setInteger(lnx::HEAT, heat);
    if (lane > 0)
        res->setInteger(lnx::LANE, lane);
    if (code.empty() && place > 0)
        res->setInteger(lnx::RANK, place);
    return res;
}

// The swim fields of a D0 (date column 81) or E0 (38): preliminaries and finals as results.
void Builder::results(TLnxObject* owner, const Swim& s, const TSDifRecord& r, int d, TLnxObject*& pre,
                      TLnxObject*& fin) {
    // For a D0 (d 81): preliminary time 98, heat 125, lane 127, place 133; final time 116, heat
    // 129, lane 131, place 136. An E0 (d 38) uses the same offsets.
    pre = fin = nullptr;
    const int line = m_r.records()[s.index].line;
    // An event without finals has no preliminary fields in any of its swims, so its only round is
    // read from the final field.
    const bool finals = m_hasFinals[s.event];
    const std::string prelimField = r.text(d + 17, 8), finalField = r.text(d + 35, 8);
    if (finals) {
        if (!prelimField.empty())
            pre = result(owner, eventElement(s.event, false)->id(), prelimField, r.integer(d + 44, 2),
                         r.integer(d + 46, 2), r.integer(d + 52, 3), line);
        if (!finalField.empty())
            fin = result(owner, eventElement(s.event, true)->id(), finalField, r.integer(d + 48, 2),
                         r.integer(d + 50, 2), r.integer(d + 55, 3), line);
    } else if (!finalField.empty()) {
        // In an event without finals the single result goes to the TIM element.
        fin = result(owner, eventElement(s.event, false)->id(), finalField, r.integer(d + 48, 2), r.integer(d + 50, 2),
                     r.integer(d + 55, 3), line);
    }
}

// A G0's split times as cumulative splits of `res`, the first at position base + 1.
void Builder::splits(TLnxObject* res, const TSDifRecord& g, int base, int line) {
    // A null result, such as a G0 after a swim without a final time, adds no splits.
    if (!res)
        return;
    // The G0 sequence (column 56) numbers blocks of ten splits from 1, and columns 59-62 give the
    // split distance, 50 when blank or 0.
    const int seq = std::max(1, g.integer(56, 1));
    int step = g.integer(59, 4);
    if (step <= 0)
        step = 50;
    // Ten eight-column times from column 64; blank ones are skipped without shifting the later
    // ones.
    for (int k = 0; k < 10; ++k) {
        const core::SwimTime t = g.time(64 + 8 * k);
        if (!core::hasTime(t))
            continue;
        // Sequence 2, first time, base 0 and step 50 give position 11 and distance 550; for leg 3
        // of a 4x100 relay the base is 4, so its first split lies at 250.
        const int position = base + (seq - 1) * 10 + k + 1;
        auto* d = res->collection(lnx::SPLITS, true)->addDataItem(formatLnxTime(t, 'V'));
        d->setAttribute(TLnxAttribute::lxaDIS, std::to_string(position * step));
        d->setLine(line);
    }
}

// The reference year comes from the meet's age date, else the file's first date, else the current
// year; without an age date ages are computed at December 31 of that year.
std::unique_ptr<TLnxObject> Builder::build() {
    m_ageDate = m_store.mainData().ageDate();
    m_ageRule = m_store.mainData().ageRule();
    const QDate fileDate = m_r.firstDate();
    m_refYear = m_ageDate.isValid()  ? m_ageDate.year()
                : fileDate.isValid() ? fileDate.year()
                                     : QDate::currentDate().year();
    if (!m_ageDate.isValid())
        m_ageDate = QDate(m_refYear, 12, 31);
    loadMeetEvents();
    readSwims();
    // Events are planned only when allowed and the meet has none; otherwise each swim is matched
    // to an existing event and may stay at 0.
    const bool creating = m_create && !m_meetHasEvents;
    if (creating)
        planEvents();
    else
        for (auto& s : m_swims)
            s.event = findEvent(s);
    // An event counts as having finals when any swim of it has a preliminary time.
    for (const auto& s : m_swims)
        if (s.event > 0 && s.prelim)
            m_hasFinals[s.event] = true;

    // One competition with one period, dated by the file's first date when it has one, holds all
    // events; clubs hang off the competition.
    auto root = std::make_unique<TLnxObject>(lnx::LENEX, 1);
    m_comp = root->addCollection(lnx::COMPETITIONS)->addItem();
    m_comp->setLine(2);
    m_comp->setText(lnx::NAME, m_r.meetName());
    m_comp->setText(lnx::PLACE, m_r.meetPlace());
    TLnxObject* period = m_comp->addCollection(lnx::PERIODS)->addItem();
    period->setInteger(lnx::NUM, 1);
    if (fileDate.isValid())
        period->setDate(lnx::DATE, fileDate);
    m_events = period->addCollection(lnx::EVENTS);
    TLnxCollection* clubs = m_comp->addCollection(lnx::CLUBS);

    const auto& recs = m_r.records();
    const store::Database& base = *m_store.base().dbStamm();
    TLnxObject* club = nullptr;
    TLnxObject* current = nullptr; // the person a D3 names
    TLnxObject* pre = nullptr;     // results a G0 belongs to
    TLnxObject* fin = nullptr;
    // The split position where the current relay leg starts; 0 for individual swims.
    int splitBase = 0;
    // The relay swim and entry that following F0 records belong to; both are reset by each E0.
    const Swim* relaySwim = nullptr;
    TLnxObject* relayEntry = nullptr;
    // The club's short name, used to name its relays.
    std::string clubName30;
    // (club, letter, sex, upper age) to relay element, so one relay team gets all entries of its
    // letter and age range.
    std::map<std::tuple<TLnxObject*, std::string, int, int>, TLnxObject*> relays;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const TSDifRecord& r = recs[i].rec;
        const int line = recs[i].line;
        const std::string code = r.code();
        // Each C1 adds a new club element with the same key as the reader builds.
        if (code == "C1") {
            club = clubs->addItem();
            club->setLine(line);
            const std::string key = trimmed(r.raw(14, 4)) + trimmed(r.raw(150, 1));
            club->setText(lnx::CODE, key);
            club->setText(lnx::NAME, r.text(18, 30));
            club->setText(lnx::TYPE, "CL");
            if (!r.text(12, 2).empty())
                club->setText(lnx::LSC, r.text(12, 2));
            if (!r.text(140, 3).empty())
                club->setText(lnx::NATION, upperAscii(r.text(140, 3)));
            // A contact is added only when name, street or place is given.
            if (!r.text(64, 22).empty() || !r.text(86, 22).empty() || !r.text(108, 20).empty()) {
                TLnxObject* ct = club->addObject(lnx::CONTACT);
                ct->setLine(line);
                ct->setText(lnx::NAME, r.text(64, 22));
                ct->setText(lnx::STREET, r.text(86, 22));
                ct->setText(lnx::PLACE, r.text(108, 20));
                ct->setText(lnx::STATE, r.text(128, 2));
                ct->setText(lnx::ZIP, r.text(130, 10));
            }
            club->addCollection(lnx::PERSONS);
            club->addCollection(lnx::RELAYS);
            // The relay name uses the base's Name30 when the club code is known there, compared
            // without case, else the file's name cut to 30 characters.
            clubName30 = trimBlanks(cutChars(r.text(18, 30), 30));
            if (auto k = base.select("SELECT Name30 FROM klub WHERE upper(KlubAbk) = upper(?1)", {p(Value(key))});
                k && !k->rows.empty() && !k->rows[0][0].toText().empty())
                clubName30 = k->rows[0][0].toText();
            // Persons and results of the previous club must not take this club's D3 and G0
            // records.
            current = pre = fin = nullptr;
            continue;
        }
        // Records before the first C1 have no club and are ignored.
        if (!club)
            continue;
        // The licence in columns 3-16 goes to the person of the latest D0 or F0, replacing any
        // licence set before.
        if (code == "D3") {
            if (current && !r.text(3, 14).empty())
                current->setText(lnx::LICENSE, r.text(3, 14));
            continue;
        }
        auto swimIt = m_swimOfRecord.find(i);
        const Swim* s = swimIt == m_swimOfRecord.end() ? nullptr : &m_swims[swimIt->second];
        if (code == "D0") {
            // The person is made before the swim is checked, so a swimmer whose swim was dropped
            // still appears, without an entry.
            current = person(club, r, false, line);
            pre = fin = nullptr;
            splitBase = 0;
            if (!s)
                continue;
            // A swim that found no event is logged with name and discipline and counted as
            // skipped.
            if (s->event <= 0) {
                const core::DisciplineText dt{0, core::distanceIndexOf(s->distance), s->stroke, {}, 0};
                m_log.push_back(core::textFmt("M3", current->text(lnx::NAME) + ", " + current->text(lnx::FNAME),
                                              core::disciplineText(dt)));
                ++m_skipped;
                continue;
            }
            TLnxObject* en = current->collection(lnx::ENTRIES, true)->addItem();
            en->setLine(line);
            en->setInteger(lnx::EID, eventElement(s->event, false)->id());
            // A seed of 10 or less, including 0 for "NT" or a blank field, is stored as
            // core::kMaxTime.
            const core::SwimTime seed = r.time(89);
            en->setSwimTime(lnx::TIME, seed > 10 ? seed : core::kMaxTime, 'E');
            // Only results files turn the swim fields into results.
            if (m_r.fileCode() == 2)
                results(current, *s, r, 81, pre, fin);
        } else if (code == "E0") {
            // An E0 ends the D0 person, so a D3 after it is not applied to that person.
            current = nullptr;
            relaySwim = s;
            relayEntry = nullptr;
            pre = fin = nullptr;
            if (!s)
                continue;
            // The letter from column 12 defaults to "A"; club "Sharks" with letter B gives the
            // relay name "Sharks B" and NUM 2.
            const std::string letter = r.text(12, 1).empty() ? "A" : upperAscii(r.text(12, 1));
            const std::string relayName = clubName30 + " " + letter;
            if (s->event <= 0) {
                const core::DisciplineText dt{1, core::distanceIndexOf(s->distance), s->stroke, {}, 0};
                m_log.push_back(core::textFmt("M3", relayName, core::disciplineText(dt)));
                ++m_skipped;
                relaySwim = nullptr;
                continue;
            }
            auto key = std::make_tuple(club, letter, s->gender, s->maxAge);
            TLnxObject*& relay = relays[key];
            if (!relay) {
                relay = club->findCollection(lnx::RELAYS)->addItem(++m_nextRelayId);
                relay->setLine(line);
                relay->setText(lnx::NAME, relayName);
                relay->setInteger(lnx::NUM, letter[0] - 'A' + 1);
                relay->setText(lnx::SEX, sexOfGender(s->gender));
                TLnxObject* cat = relay->addObject(lnx::CAT);
                // The relay's age range becomes years of birth from the reference year, as for
                // event age groups.
                cat->setInteger(lnx::MIN, s->maxAge >= 99 ? -1 : m_refYear - s->maxAge);
                cat->setInteger(lnx::MAX, s->minAge <= 0 ? -1 : m_refYear - s->minAge);
            }
            // Each E0 gets its own entry, even when the relay element is shared.
            relayEntry = relay->collection(lnx::ENTRIES, true)->addItem();
            relayEntry->setLine(line);
            relayEntry->setInteger(lnx::EID, eventElement(s->event, false)->id());
            const core::SwimTime seed = r.time(46);
            relayEntry->setSwimTime(lnx::TIME, seed > 10 ? seed : core::kMaxTime, 'E');
            if (m_r.fileCode() == 2)
                results(relay, *s, r, 38, pre, fin);
        } else if (code == "F0") {
            // A leg outside a usable relay swim is dropped and ends the current person.
            if (!relaySwim || !relayEntry) {
                current = nullptr;
                continue;
            }
            current = person(club, r, true, line);
            // The leg in the column of its round: preliminaries 77, swim-off 78, final 79.
            const std::string legP = r.text(77, 1), legF = r.text(79, 1);
            // The round that takes the leg: the entry in an entries file; in a results file the
            // final column goes to the final result, and the preliminary column to the preliminary
            // result when the event has finals, else to the final result.
            TLnxObject* target = nullptr;
            std::string leg;
            if (m_r.fileCode() != 2) {
                target = relayEntry;
                leg = legP.empty() ? legF : legP;
            } else if (!legF.empty()) {
                target = fin;
                leg = legF;
            } else if (!legP.empty()) {
                target = m_hasFinals[relaySwim->event] ? pre : fin;
                leg = legP;
            }
            // A leg that is not a digit, or is outside 1 to 4, gets no position but still becomes
            // a person.
            const int legNo = allDigits(leg) ? std::stoi(leg) : 0;
            // Each leg covers distance/50 split positions: leg 2 of a 4x100 starts at position 2.
            splitBase = legNo > 0 ? (legNo - 1) * (relaySwim->distance / 50) : 0;
            if (target && legNo >= 1 && legNo <= 4) {
                TLnxObject* pos = target->collection(lnx::POSITIONS, true)->addItem();
                pos->setLine(line);
                pos->setInteger(lnx::NUM, legNo);
                pos->setInteger(lnx::PID, current->id());
            }
        } else if (code == "G0") {
            // Column 144 names the round: "P" attaches to the preliminary result, falling back to
            // the final one; "S" (swim-off) is not imported; anything else goes to the final
            // result.
            const std::string phase = upperAscii(r.text(144, 1));
            TLnxObject* res = phase == "P" ? (pre ? pre : fin) : phase == "S" ? nullptr : fin;
            splits(res, r, splitBase, line);
        }
    }
    return root;
}

} // namespace

// Refuses readers with errors or an unsupported file code before building. The log and skipped
// count are reset so a repeated call does not add to an earlier run.
Status SdifSource::toLenex(TLenex& doc) {
    if (auto st = checkSdifForImport(m_reader); !st)
        return st;
    m_log.clear();
    m_skipped = 0;
    Builder b(m_reader, m_store, m_createEvents, m_log, m_skipped);
    auto root = b.build();
    // The reader's warnings come first, then those of the build.
    std::vector<std::string> warnings = m_reader.warnings();
    warnings.insert(warnings.end(), b.warnings.begin(), b.warnings.end());
    doc.adoptTree(std::move(root), m_reader.fileName(), warnings);
    return Status::success();
}

// Puts the build's log at the front of the report's log and adds the skipped entries; `store` is
// not used.
Status SdifSource::storeExtras(store::MeetStore& store, LenexImportReport& report) {
    (void)store;
    report.log.insert(report.log.begin(), m_log.begin(), m_log.end());
    report.skippedEntries += m_skipped;
    return Status::success();
}

// Returns the path of an SDIF file to suggest, or an empty string.
std::string proposedSdifFile(const std::string& path) {
    const QFileInfo named(QString::fromStdString(path));
    // A path naming an existing file needs no proposal.
    if (named.isFile())
        return {};
    // A folder is searched itself; any other path is searched in its parent folder.
    const QDir folder(named.isDir() ? named.absoluteFilePath() : named.absolutePath());
    // The first readable .sd3 file in name order, ignoring case, is proposed.
    const QStringList found =
        folder.entryList({QStringLiteral("*.sd3")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    return found.isEmpty() ? std::string() : folder.absoluteFilePath(found.first()).toStdString();
}

Status checkSdifForImport(const TSDifReader& reader) {
    // Reader errors take precedence over the file-code check.
    if (!reader.errors().empty())
        return makeError(joinLines(reader.errors()), reader.fileName(), "S49");
    const int code = reader.fileCode();
    // Entries (01, and 20 as club programs write them) and results sent back (02).
    if (code != 1 && code != 20 && code != 2)
        return makeError(core::text("M119") + " (file code " + std::to_string(code) + ")", reader.fileName(), "M119");
    return Status::success();
}

// Reads the file, builds an SdifSource over it and hands both to importEntries with the options.
Outcome<LenexImportReport> importSdifFile(store::MeetStore& store, const std::string& path,
                                          const LenexImportOptions& options) {
    TSDifReader reader;
    if (!reader.loadFromFile(path))
        return makeError(joinLines(reader.errors()), reader.fileName(), "S49");
    SdifSource source(reader, store, options.createEvents);
    LenexImportOptions o = options;
    // Creating events also turns on the creation of age groups, since planned events carry age
    // groups.
    o.createAgeGroups = o.createAgeGroups || o.createEvents;
    return importEntries(store, source, o);
}

// ---- export ----

namespace {

// Column values as text or as int; num truncates to int.
std::string str(const Value& v) { return v.toText(); }
int num(const Value& v) { return static_cast<int>(v.toInt()); }

// Inverse of agesOfCode: (0, 12) gives "UN12", (13, 99) and (13, 0) give "13OV", (13, 14) gives
// "1314". A lower bound above 99 is written as 99.
std::string ageCode(int lo, int hi) {
    char buf[8];
    const std::string a = lo <= 0 ? "UN" : (std::snprintf(buf, sizeof buf, "%02d", std::min(lo, 99)), buf);
    const std::string b = hi <= 0 || hi >= 99 ? "OV" : (std::snprintf(buf, sizeof buf, "%02d", hi), buf);
    return a + b;
}

// Inverse of strokeOfDigit: fly 1 gives '4' and medley 4 gives '5'; relays write '7' for medley
// and '6' for all else; an unknown individual stroke gives '1'.
char strokeDigit(int stroke, bool relay) {
    if (relay)
        return stroke == 4 ? '7' : '6';
    static const char digits[] = {'1', '4', '2', '3', '5'};
    return stroke >= 0 && stroke < 5 ? digits[stroke] : '1';
}

// The relay letter: the first character of the last word of the name; digits 1-9 give A-I.
char relayLetter(const std::string& name) {
    // "Club 3" gives C, "Club b" gives B; letters after H and other characters give A.
    const std::string t = trimmed(name);
    const auto blank = t.find_last_of(' ');
    const std::string word = blank == std::string::npos ? t : t.substr(blank + 1);
    const char c = word.empty() ? 'A' : static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (c >= '1' && c <= '9')
        return static_cast<char>('A' + (c - '1'));
    if (c >= 'A' && c <= 'H')
        return c;
    return 'A';
}

// One row of the meldung table with the details from resultate. Rows with Lauf -2 are not counted
// as entered below; `splits` are the 30 split times and `legs` the swimmer ids of up to 10 relay
// legs.
struct EntryRow {
    int recType = 0, katCode = 0, lauf = -1, bahn = 0, sortCode = 0, rang = 0;
    core::SwimTime riZeit = 0, zeit = 0;
    std::array<core::SwimTime, 30> splits{};
    std::array<std::int64_t, 10> legs{};
};

// `ages` maps a category code to its MinJahr and MaxJahr; `finals` is set when any category of the
// event has the Finals flag.
struct EventInfo {
    int number = 0, factor = 0, distance = 0, stroke = 0, gender = 0, minAge = 0, maxAge = 0;
    bool finals = false;
    QDate date;
    std::map<int, std::pair<int, int>> ages; // KatCode -> (MinJahr, MaxJahr)
};

// `club` is upper-cased so it matches the upper-cased club codes used in byClub; `relay` marks
// rows that stand for relay teams.
struct SwimmerInfo {
    std::int64_t id = 0;
    std::string name, vorname, club, liz;
    int gender = 0;
    QDate birth;
    bool relay = false;
};

} // namespace

// Builds the whole SDIF text in memory: header and meet, then per matching club a C1 with the
// club's swims, and the Z0 trailer. Counts go to `report`; cancellation through the progress
// callback stops at a club boundary and still returns a complete file of the clubs done so far.
Outcome<std::string> buildSdif(store::MeetStore& store, const SdifExportOptions& o, SdifExportReport& report) {
    store::Database* meetDb = store.meet().dbMeeting();
    store::Database* baseDb = store.base().dbStamm();
    if (!meetDb || !baseDb)
        return makeError("No meet is open");
    store::Database& meet = *meetDb;
    const store::Database& base = *baseDb;
    const bool results = o.kind == SdifExportKind::Results;
    const store::MainData main = store.mainData();
    const QDate ageDate = main.ageDate();
    const int rule = main.ageRule();
    // Pool index 0 gives S, 2 gives Y, any other value L.
    const char course = main.poolIndex() == 0 ? 'S' : main.poolIndex() == 2 ? 'Y' : 'L';

    // Results files get file code 2, entry files code 1.
    TSDifFile file(results ? 2 : 1, o.contactName, o.contactPhone);
    {
        TSDifRecord& b = file.add("B1");
        b.setText(12, 30, main.name());
        b.setText(86, 20, main.place());
        b.setText(106, 2, main.state());
        // The meet type picks a character by position after clamping to 0-12: 0 gives '1' and 10
        // gives 'A'.
        static const char types[] = "1234567890ABC";
        b.setText(121, 1, std::string(1, types[std::clamp(o.meetType, 0, 12)]));
        QDate first, last;
        // The first and last dates of the sessions; text that is not an ISO date gives an invalid
        // date and blank columns.
        if (auto d = meet.select("SELECT MIN(Datum), MAX(Datum) FROM abschnitte"); d && !d->rows.empty()) {
            first = QDate::fromString(QString::fromStdString(str(d->rows[0][0])), Qt::ISODate);
            last = QDate::fromString(QString::fromStdString(str(d->rows[0][1])), Qt::ISODate);
        }
        b.setDate(122, first);
        b.setDate(130, last);
        b.setText(150, 1, std::string(1, course));
    }

    // Events with their disciplines and age groups.
    std::map<std::int64_t, std::tuple<int, int, int>> disc;
    if (auto d = base.select("SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0) FROM disziplin"))
        for (const auto& row : d->rows)
            disc[row[0].toInt()] = {num(row[1]), num(row[2]), num(row[3])};
    // Events by number; an event whose discipline is missing is not exported.
    std::map<int, EventInfo> events;
    // Event row id to event number, used to attach categories and is filled only for exported
    // events.
    std::map<std::int64_t, int> numberOfRn;
    auto evs = meet.select("SELECT Nummer, \"RN-ID\", IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), "
                           "IFNULL(MinAlter, 0), IFNULL(MaxAlter, 0), Datum FROM rennen");
    if (!evs)
        return evs.error();
    for (const auto& row : evs->rows) {
        EventInfo e;
        e.number = num(row[0]);
        auto it = disc.find(row[2].toInt());
        if (it == disc.end())
            continue;
        std::tie(e.factor, e.distance, e.stroke) = it->second;
        e.gender = num(row[3]);
        e.minAge = num(row[4]);
        e.maxAge = num(row[5]);
        e.date = QDate::fromString(QString::fromStdString(str(row[6])), Qt::ISODate);
        numberOfRn[row[1].toInt()] = e.number;
        events[e.number] = e;
    }
    // A category with no MaxJahr counts as 99.
    if (auto cats = meet.select("SELECT \"RN-ID\", Code, IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99), "
                                "IFNULL(Finals, 0) FROM kategorie"))
        for (const auto& row : cats->rows) {
            auto n = numberOfRn.find(row[0].toInt());
            if (n == numberOfRn.end())
                continue;
            EventInfo& e = events[n->second];
            e.ages[num(row[1])] = {num(row[2]), num(row[3])};
            if (num(row[4]) != 0)
                e.finals = true;
        }

    // Entry rows and their details, per swimmer.
    std::map<std::int64_t, std::map<int, std::vector<EntryRow>>> rowsOf;
    // Rows are grouped per swimmer and event number; within an event they arrive with the highest
    // RecType first.
    auto rows = meet.select("SELECT \"SW-ID\", Nummer, RecType, IFNULL(KatCode, 0), IFNULL(Lauf, -1), "
                            "IFNULL(Bahn, 0), IFNULL(RiZeit, 0), IFNULL(Zeit, 0), IFNULL(SortCode, 0), "
                            "IFNULL(Rang, 0) FROM meldung ORDER BY \"SW-ID\", Nummer, RecType DESC");
    if (!rows)
        return rows.error();
    for (const auto& row : rows->rows) {
        EntryRow e;
        e.recType = num(row[2]);
        e.katCode = num(row[3]);
        e.lauf = num(row[4]);
        e.bahn = num(row[5]);
        e.riZeit = num(row[6]);
        e.zeit = num(row[7]);
        e.sortCode = num(row[8]);
        e.rang = num(row[9]);
        rowsOf[row[0].toInt()][num(row[1])].push_back(e);
    }
    {
        // Column 0 is the swimmer, 1 the event number, 2 the record type and 3 the category;
        // Split01 to Split30 follow at 4 to 33 and SwID01 to SwID10 at 34 to 43.
        std::string cols = "\"SW-ID\", Nummer, RecType, IFNULL(KatCode, 0)";
        char f[16];
        for (int k = 1; k <= 30; ++k) {
            std::snprintf(f, sizeof f, "Split%02d", k);
            cols += std::string(", IFNULL(") + f + ", 0)";
        }
        for (int k = 1; k <= 10; ++k) {
            std::snprintf(f, sizeof f, "SwID%02d", k);
            cols += std::string(", IFNULL(") + f + ", 0)";
        }
        auto det = meet.select("SELECT " + cols + " FROM resultate");
        if (!det)
            return det.error();
        for (const auto& row : det->rows) {
            auto sw = rowsOf.find(row[0].toInt());
            if (sw == rowsOf.end())
                continue;
            auto ev = sw->second.find(num(row[1]));
            if (ev == sw->second.end())
                continue;
            // Details match by record type, and except for preliminaries also by category, so each
            // final row gets the details of its own category.
            for (auto& e : ev->second)
                if (e.recType == num(row[2]) && (e.recType == core::stage::Prelim || e.katCode == num(row[3]))) {
                    for (int k = 0; k < 30; ++k)
                        e.splits[static_cast<std::size_t>(k)] = num(row[static_cast<std::size_t>(4 + k)]);
                    for (int k = 0; k < 10; ++k)
                        e.legs[static_cast<std::size_t>(k)] = row[static_cast<std::size_t>(34 + k)].toInt();
                }
        }
    }

    // Swimmers are read in name order and byClub keeps that order, so a club's D0 records come out
    // alphabetically.
    std::map<std::int64_t, SwimmerInfo> swimmers;
    std::map<std::string, std::vector<std::int64_t>> byClub;
    auto sws = meet.select("SELECT \"SW-ID\", Name, Vorname, KlubAbk, IFNULL(LizNum, ''), IFNULL(Geschlecht, 0), "
                           "Birthdate, IFNULL(IstStaffel, 0) FROM schwimmer ORDER BY Name, Vorname, \"SW-ID\"");
    if (!sws)
        return sws.error();
    for (const auto& row : sws->rows) {
        SwimmerInfo s;
        s.id = row[0].toInt();
        s.name = str(row[1]);
        s.vorname = str(row[2]);
        s.club = upperAscii(str(row[3]));
        s.liz = str(row[4]);
        s.gender = num(row[5]);
        s.birth = QDate::fromString(QString::fromStdString(str(row[6])), Qt::ISODate);
        s.relay = row[7].toInt() != 0;
        swimmers[s.id] = s;
        byClub[s.club].push_back(s.id);
    }

    // -1 when the birth date is unknown.
    auto ageOf = [&](const SwimmerInfo& s) {
        return s.birth.isValid() ? core::swimmerAge(s.birth, ageDate, rule) : -1;
    };
    // Sort codes 3 and 6 give NS, 4 gives DNF, and 2, 5, 7 and 8 give DQ; any other code writes
    // the time.
    auto swimField = [&](const EntryRow& e) -> std::string {
        if (e.sortCode == 3 || e.sortCode == 6)
            return "NS";
        if (e.sortCode == 4)
            return "DNF";
        if (e.sortCode == 2 || e.sortCode == 5 || e.sortCode == 7 || e.sortCode == 8)
            return "DQ";
        return {};
    };
    // The time field at `col` (8 characters) with its course after it, and the place.
    auto putTime = [&](TSDifRecord& r, int col, const EntryRow& e) {
        const std::string word = swimField(e);
        if (!word.empty())
            r.setRight(col, 8, word);
        else
            r.setTime(col, e.zeit);
        // The course letter follows only a field that is not blank, so a row with no time and no
        // status word gets neither.
        if (!trimmed(r.raw(col, 8)).empty())
            r.setText(col + 8, 1, std::string(1, course));
    };
    // The swim fields of one record (date column `d`: D0 81, E0 38).
    auto swimFields = [&](TSDifRecord& r, int d, const EventInfo& ev, const std::vector<EntryRow>& recs) {
        // Preliminary rows write heat and lane into the preliminary columns only when the event
        // has finals; without finals the time, heat, lane and place go into the final columns,
        // which import reads back as the event's single round.
        for (const auto& e : recs) {
            if (e.recType == core::stage::Prelim) {
                if (ev.finals && e.lauf >= 0) {
                    r.setInt(d + 44, 2, e.lauf);
                    r.setInt(d + 46, 2, e.bahn);
                }
                if (results) {
                    const int col = ev.finals ? d + 17 : d + 35;
                    putTime(r, col, e);
                    if (!ev.finals && e.lauf >= 0) {
                        r.setInt(d + 48, 2, e.lauf);
                        r.setInt(d + 50, 2, e.bahn);
                    }
                    // A place is written only for sort code 0 and a place above 0.
                    if (e.sortCode == 0 && e.rang > 0)
                        r.setInt(ev.finals ? d + 52 : d + 55, 3, e.rang);
                }
            } else if (e.recType == core::stage::Final || e.recType == core::stage::FinalA ||
                       e.recType == core::stage::FinalB || e.recType == core::stage::FinalC || e.recType == 40) {
                // Final rows of any kind write into the final columns; heat and lane are written
                // for entries files too.
                if (results) {
                    putTime(r, d + 35, e);
                    if (e.sortCode == 0 && e.rang > 0)
                        r.setInt(d + 55, 3, e.rang);
                }
                // The final's heat tells the A, B and C finals apart.
                const int heat = e.recType == core::stage::FinalB ? 2 : e.recType == core::stage::FinalC ? 3 : 1;
                r.setInt(d + 48, 2, heat);
                r.setInt(d + 50, 2, e.bahn);
            } else if (e.recType == core::stage::SwimOffPrelim && results) {
                putTime(r, d + 26, e);
            }
        }
    };
    // The round letter in column 144 of a G0: a preliminary is 'P' only in an event with finals,
    // otherwise 'F'; a swim-off preliminary is 'S'.
    auto phaseOf = [&](const EntryRow& e, const EventInfo& ev) -> char {
        if (e.recType == core::stage::Prelim)
            return ev.finals ? 'P' : 'F';
        if (e.recType == core::stage::SwimOffPrelim)
            return 'S';
        return 'F';
    };
    // Entry files keep only preliminary rows; results files also keep the final kinds and the
    // swim-off preliminary.
    auto wanted = [&](const std::vector<EntryRow>& recs) {
        std::vector<EntryRow> out;
        for (const auto& e : recs)
            if (e.recType == core::stage::Prelim ||
                (results && (e.recType == core::stage::Final || e.recType == core::stage::FinalA ||
                             e.recType == core::stage::FinalB || e.recType == core::stage::FinalC || e.recType == 40 ||
                             e.recType == core::stage::SwimOffPrelim)))
                out.push_back(e);
        return out;
    };

    // An empty mask keeps every club; otherwise it is matched against "Nation,Region,Code".
    core::TVelMask mask(o.clubMask);
    auto clubs = base.select("SELECT KlubAbk, Name30, AbkLang, Region, Nation, IFNULL(MainAdr, 0) FROM klub "
                             "ORDER BY KlubAbk");
    if (!clubs)
        return clubs.error();
    for (const auto& k : clubs->rows) {
        const std::string code = str(k[0]);
        // k[4] is the nation and k[3] the region.
        if (!mask.isEmpty() && !mask.matches(str(k[4]) + "," + str(k[3]) + "," + code))
            continue;
        // A club without swimmers in the meet writes nothing.
        auto members = byClub.find(upperAscii(code));
        if (members == byClub.end())
            continue;
        // A club is written only if some member has a preliminary row whose Lauf is not -2.
        bool hasEntries = false;
        for (auto id : members->second)
            if (auto it = rowsOf.find(id); it != rowsOf.end())
                for (const auto& [n, recs] : it->second)
                    for (const auto& e : recs)
                        hasEntries = hasEntries || (e.recType == core::stage::Prelim && e.lauf != -2);
        if (!hasEntries)
            continue;
        // A false return from the callback stops the export; the club named is recorded and not
        // written.
        if (o.progress && !o.progress(str(k[1]))) {
            report.cancelledAt = str(k[1]);
            break;
        }
        ++report.clubs;
        // C1 columns: region 12, code 14 (first four characters), name 18, long code 48, address
        // 64-139, nation 140, and a fifth code character in 150, matching how import builds the
        // key: "ABCDE" is written as "ABCD" and "E".
        TSDifRecord& c = file.add("C1");
        c.setText(12, 2, str(k[3]));
        c.setText(14, 4, code.substr(0, std::min<std::size_t>(4, code.size())));
        c.setText(18, 30, str(k[1]));
        c.setText(48, 16, str(k[2]));
        // The address comes from the club's MainAdr row; without one the address columns stay
        // blank.
        if (auto a = base.select("SELECT Name, Strasse, Ort, State, PLZ FROM adressen WHERE \"AD-ID\" = ?1", {p(k[5])});
            a && !a->rows.empty()) {
            c.setText(64, 22, str(a->rows[0][0]));
            c.setText(86, 22, str(a->rows[0][1]));
            c.setText(108, 20, str(a->rows[0][2]));
            c.setText(128, 2, str(a->rows[0][3]));
            c.setText(130, 10, str(a->rows[0][4]));
        }
        c.setText(140, 3, str(k[4]));
        if (code.size() > 4)
            c.setText(150, 1, code.substr(4, 1));

        // Individual swimmers come first and relays second, so a club's D0 records precede its E0
        // records.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto id : members->second) {
                const SwimmerInfo& sw = swimmers[id];
                if (sw.relay != (pass == 1))
                    continue;
                auto rowIt = rowsOf.find(id);
                if (rowIt == rowsOf.end())
                    continue;
                // The first exported swim of a swimmer writes its D3 or counts its relay.
                bool first = true;
                for (const auto& [number, all] : rowIt->second) {
                    // An event counts only if it has a preliminary row with Lauf other than -2 and
                    // the event exists in the meet.
                    const bool entered = std::any_of(all.begin(), all.end(), [](const EntryRow& e) {
                        return e.recType == core::stage::Prelim && e.lauf != -2;
                    });
                    auto evIt = events.find(number);
                    if (!entered || evIt == events.end())
                        continue;
                    const EventInfo& ev = evIt->second;
                    // Individual swims need an individual discipline with a stroke 0 to 4; relays
                    // need a relay discipline in free or medley, the only relay strokes SDIF has
                    // digits for.
                    if (!sw.relay && (ev.factor != 0 || ev.stroke > 4))
                        continue;
                    if (sw.relay && (ev.factor != 1 || (ev.stroke != 0 && ev.stroke != 4)))
                        continue;
                    const std::vector<EntryRow> recs = wanted(all);
                    // If several preliminary rows exist, the last one is used.
                    const EntryRow* prelim = nullptr;
                    for (const auto& e : recs)
                        if (e.recType == core::stage::Prelim)
                            prelim = &e;
                    // Metres per leg; for an individual swim the whole distance.
                    const int legDistance = core::distanceMeters(ev.distance);
                    // Counts individual and relay swims alike.
                    ++report.swims;
                    if (!sw.relay) {
                        // A reference into the file's records holds only until the next record is added.
                        TSDifRecord& d = file.add("D0");
                        // "Name, Vorname" is the form import splits at the comma.
                        d.setText(12, 28, sw.vorname.empty() ? sw.name : sw.name + ", " + sw.vorname);
                        d.setText(40, 12, sw.liz);
                        d.setText(52, 1, "A");
                        d.setDate(56, sw.birth);
                        // Only an age of 0 to 99 fits the two columns; otherwise they stay blank.
                        if (int age = ageOf(sw); age >= 0 && age <= 99)
                            d.setInt(64, 2, age);
                        // Column 66 holds the swimmer's sex and 67 the event's.
                        d.setText(66, 1, sexOfGender(sw.gender));
                        d.setText(67, 1, sexOfGender(ev.gender));
                        d.setInt(68, 4, legDistance);
                        d.setText(72, 1, std::string(1, strokeDigit(ev.stroke, false)));
                        d.setInt(73, 3, number);
                        // The age code comes from the event; in results files the preliminary
                        // row's category bounds replace it when the category is known.
                        int lo = ev.minAge, hi = ev.maxAge;
                        if (results && prelim)
                            if (auto a = ev.ages.find(prelim->katCode); a != ev.ages.end())
                                std::tie(lo, hi) = a->second;
                        d.setText(77, 4, ageCode(lo, hi));
                        d.setDate(81, ev.date);
                        // A missing seed or one at core::kMaxTime is written as "NT".
                        if (prelim && core::hasTime(prelim->riZeit) && prelim->riZeit < core::kMaxTime)
                            d.setTime(89, prelim->riZeit);
                        else
                            d.setRight(89, 8, "NT");
                        // Column 97 is the first place import looks for the course.
                        d.setText(97, 1, std::string(1, course));
                        swimFields(d, 81, ev, recs);
                        // One D3 with the licence follows the swimmer's first D0 only.
                        if (first) {
                            TSDifRecord& d3 = file.add("D3");
                            d3.setText(3, 14, sw.liz);
                            ++report.swimmers;
                            first = false;
                        }
                        // Splits of each round, the last round first.
                        if (results && legDistance > 50)
                            for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
                                // Only rows with sort code 0 or 1 get splits.
                                if (it->sortCode != 0 && it->sortCode != 1)
                                    continue;
                                // One split per 50: 200 gives 4, 1500 gives 30, and more than 30
                                // is capped at 30.
                                const int count = std::min(30, legDistance / 50);
                                // A round without any split time writes no G0.
                                if (std::none_of(it->splits.begin(), it->splits.begin() + count,
                                                 [](core::SwimTime t) { return core::hasTime(t); }))
                                    continue;
                                // Ten splits per G0: 800 gives 16 splits in two records, the
                                // second with 6.
                                for (int seq = 0; seq * 10 < count; ++seq) {
                                    TSDifRecord& g = file.add("G0");
                                    ++report.splitRecords;
                                    g.setText(16, 28, sw.vorname.empty() ? sw.name : sw.name + ", " + sw.vorname);
                                    g.setText(44, 12, sw.liz);
                                    // G0 columns: sequence 56, split count 57, split distance 59,
                                    // the "C" in 63, times from 64 and the round letter in 144, as
                                    // import's splits() reads them.
                                    g.setInt(56, 1, seq + 1);
                                    g.setInt(57, 2, count);
                                    g.setInt(59, 4, 50);
                                    g.setText(63, 1, "C");
                                    for (int k = 0; k < 10 && seq * 10 + k < count; ++k)
                                        g.setTime(64 + 8 * k, it->splits[static_cast<std::size_t>(seq * 10 + k)]);
                                    g.setText(144, 1, std::string(1, phaseOf(*it, ev)));
                                }
                            }
                    } else {
                        // Each relay team that has at least one exported swim raises the relay
                        // count once.
                        if (first) {
                            ++report.relays;
                            first = false;
                        }
                        // The letter comes from the team's name and is repeated in every F0 of the
                        // swim.
                        const char letter = relayLetter(sw.name);
                        // E0 columns: letter 12, region 13, code 15, sex 21, total distance 22,
                        // stroke 26, number 27, age code 31, sum of ages 35, date 38, seed 46 and
                        // course 54.
                        TSDifRecord& e0 = file.add("E0");
                        e0.setText(12, 1, std::string(1, letter));
                        e0.setText(13, 2, str(k[3]));
                        e0.setText(15, 4, code.substr(0, std::min<std::size_t>(4, code.size())));
                        e0.setText(21, 1, sexOfGender(ev.gender));
                        e0.setInt(22, 4, 4 * legDistance);
                        e0.setText(26, 1, std::string(1, strokeDigit(ev.stroke, true)));
                        e0.setInt(27, 4, number);
                        e0.setText(31, 4, ageCode(ev.minAge, ev.maxAge));
                        // The ages of the preliminary's leg swimmers are summed; an unknown age
                        // adds 0, and a sum of 0 leaves the columns blank.
                        int sum = 0;
                        if (prelim)
                            for (auto legId : prelim->legs)
                                if (auto l = swimmers.find(legId); legId && l != swimmers.end())
                                    sum += std::max(0, ageOf(l->second));
                        if (sum > 0)
                            e0.setInt(35, 3, sum);
                        e0.setDate(38, ev.date);
                        if (prelim && core::hasTime(prelim->riZeit) && prelim->riZeit < core::kMaxTime)
                            e0.setTime(46, prelim->riZeit);
                        else
                            e0.setRight(46, 8, "NT");
                        e0.setText(54, 1, std::string(1, course));
                        swimFields(e0, 38, ev, recs);
                        // The legs of each round, the last round first.
                        for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
                            // The column of the round, as import reads it: 77 for a preliminary
                            // with finals, 78 for a swim-off preliminary, 79 otherwise.
                            const int legCol = it->recType == core::stage::Prelim && ev.finals ? 77
                                               : it->recType == core::stage::SwimOffPrelim     ? 78
                                                                                               : 79;
                            // Up to ten leg ids; an empty slot or an id not among the meet's
                            // swimmers is skipped.
                            for (int leg = 0; leg < 10; ++leg) {
                                auto l = swimmers.find(it->legs[static_cast<std::size_t>(leg)]);
                                if (!it->legs[static_cast<std::size_t>(leg)] || l == swimmers.end())
                                    continue;
                                const SwimmerInfo& ls = l->second;
                                TSDifRecord& f = file.add("F0");
                                f.setText(16, 2, str(k[3]));
                                f.setText(18, 4, code.substr(0, std::min<std::size_t>(4, code.size())));
                                f.setText(22, 1, std::string(1, letter));
                                const std::string legName = ls.vorname.empty() ? ls.name : ls.name + ", " + ls.vorname;
                                f.setText(23, 28, legName);
                                f.setText(51, 12, ls.liz);
                                f.setDate(66, ls.birth);
                                f.setText(76, 1, sexOfGender(ls.gender));
                                // Legs 1 to 4 get their number, later ones "A", which import does
                                // not turn into a position.
                                f.setText(legCol, 1, leg < 4 ? std::to_string(leg + 1) : std::string("A"));
                                f.setText(93, 14, ls.liz);
                                // Each F0 is followed by a D3 with the leg swimmer's licence.
                                TSDifRecord& d3 = file.add("D3");
                                d3.setText(3, 14, ls.liz);
                                // The leg's part of the relay's splits.
                                const int per = legDistance / 50;
                                // Only legs 1 to 4 get splits, in results files.
                                if (results && per > 0 && leg < 4) {
                                    // Leg k takes the splits from k * per on: for a 4x100, leg 3
                                    // takes split indexes 4 and 5.
                                    const int from = leg * per;
                                    // The slice must lie within the 30 stored splits and hold at
                                    // least one time.
                                    if (from + per <= 30 &&
                                        std::any_of(it->splits.begin() + from, it->splits.begin() + from + per,
                                                    [](core::SwimTime t) { return core::hasTime(t); })) {
                                        // The leg's G0 has sequence 1 and the leg's split count,
                                        // with at most ten times written.
                                        TSDifRecord& g = file.add("G0");
                                        ++report.splitRecords;
                                        g.setText(16, 28, legName);
                                        g.setInt(56, 1, 1);
                                        g.setInt(57, 2, per);
                                        g.setInt(59, 4, 50);
                                        g.setText(63, 1, "C");
                                        for (int j = 0; j < per && j < 10; ++j)
                                            g.setTime(64 + 8 * j, it->splits[static_cast<std::size_t>(from + j)]);
                                        g.setText(144, 1, std::string(1, phaseOf(*it, ev)));
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // Adds the Z0 with the record counts and joins all records.
    return file.finish();
}

// The returned report names the file actually written, which differs from `path` when zipping
// changed the suffix.
Outcome<SdifExportReport> exportSdif(store::MeetStore& store, const SdifExportOptions& options,
                                     const std::string& path) {
    SdifExportReport report;
    auto text = buildSdif(store, options, report);
    if (!text)
        return text.error();
    std::string target = path;
    QFileInfo info(QString::fromStdString(path));
    std::string bytes = std::move(text.value());
    // With zipping, "meet.sd3" is written as "meet.zip" holding one entry "meet.sd3"; a path
    // already ending in .zip keeps its name.
    if (options.zip) {
        if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
            target = (info.path() + "/" + info.completeBaseName() + ".zip").toStdString();
        // The entry name comes from the target's base name plus ".sd3", the first suffix import
        // looks for in an archive.
        auto packed =
            SafeZip::pack(QFileInfo(QString::fromStdString(target)).completeBaseName().toStdString() + ".sd3", bytes);
        if (!packed)
            return packed.error();
        bytes = std::move(packed.value());
    }
    // The file is written through core::writeFileAtomically.
    if (auto st = core::writeFileAtomically(target, bytes); !st)
        return st.error();
    report.file = target;
    return report;
}

} // namespace wavelo::exchange
