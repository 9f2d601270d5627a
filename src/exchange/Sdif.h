#pragma once
// SDIF (version 3) files: fixed records of 160 columns, one per line. Entries files (and the results
// files other meets send back) are read into the tree of the Lenex dialect and go through the one
// entries import; entries and results of the open meet are written plain or zipped.
//
// Records are held in the single-byte code page the files use (Windows-1252), so a column is a
// byte; lines that arrive as UTF-8 are brought into it first.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"
#include "exchange/EntriesImport.h"

#include <QDate>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

// UTF-8 text in Windows-1252, a "?" for each character it has no place for.
std::string toWindows1252(std::string_view utf8);
// Windows-1252 bytes as UTF-8.
std::string fromWindows1252(std::string_view bytes);
// A line as read: UTF-8 with characters beyond ASCII is brought into Windows-1252, anything else is
// taken as Windows-1252 already.
std::string singleByteLine(std::string_view raw);

// One fixed-width record; columns are 1-based.
class FixedRecord {
public:
    explicit FixedRecord(int width) : m_bytes(static_cast<std::size_t>(width), ' ') {}
    FixedRecord(std::string bytes, int width);

    const std::string& bytes() const { return m_bytes; }
    std::string code() const { return raw(1, 2); }

    // The text padded with blanks on the right and cut to the width.
    void setText(int col, int width, std::string_view utf8);
    // Decimal, right-aligned, blanks on the left.
    void setInt(int col, int width, long long value);
    // "mmddyyyy"; an invalid date writes blanks.
    void setDate(int col, const QDate& d);
    // Eight characters: " 1:05.43", "   45.67"; no time writes blanks.
    void setTime(int col, core::SwimTime t);
    // Text right-aligned in the width.
    void setRight(int col, int width, std::string_view text);

    std::string raw(int col, int width) const;  // the bytes, untrimmed (blanks beyond the line)
    std::string text(int col, int width) const; // UTF-8, trimmed
    int integer(int col, int width) const;      // 0 when not a number
    // Month 1-2, day 3-4, year 5-8 (1, 1 and 1900 for parts that are not numbers); blank: invalid.
    QDate date(int col) const;
    core::SwimTime time(int col, int width = 8) const;

private:
    std::string m_bytes;
};

class TSDifRecord : public FixedRecord {
public:
    static constexpr int kWidth = 160;
    TSDifRecord() : FixedRecord(kWidth) {}
    explicit TSDifRecord(std::string bytes) : FixedRecord(std::move(bytes), kWidth) {}
};

// Whether a date field reads: blank, or a real month, day and year. A time field: blank, a time, or
// one of the words the format puts there (NT, NS, DQ, DNF, SCR).
bool sdifDateReads(std::string_view field);
bool sdifTimeReads(std::string_view field);

// A file being written: its A0 on creation, Z0 on finishing, counters by record letter.
class TSDifFile {
public:
    TSDifFile(int fileCode, const std::string& contactName, const std::string& contactPhone);
    // A new record with its code in columns 1-2 and the organisation code "1" in column 3.
    TSDifRecord& add(const std::string& code);
    int count(char letter) const;
    // Adds the Z0 and returns the lines, each 160 characters and CR LF.
    std::string finish();

private:
    int m_fileCode;
    std::vector<TSDifRecord> m_records;
    int m_counts[5] = {0, 0, 0, 0, 0}; // C, D, E, F, G
};

struct SdifLine {
    TSDifRecord rec;
    int line = 0;
};

struct SdifTeam {
    std::string key, name;
    int line = 0;
};

// A file read: the records that read (the others are named in the warnings with file and line),
// the header and meet records, the teams and the course.
class TSDifReader {
public:
    // Told the line number every hundred lines while the records are read.
    using Progress = std::function<void(int line)>;
    bool loadFromFile(const std::string& path, const Progress& progress = {});
    // `fileName` decides a zip by its extension.
    bool loadFromBytes(std::string bytes, const std::string& fileName, const Progress& progress = {});

    // A file whose last record is no Z0 is cut off and refused (its last line named); with this set
    // before loading, the records before are taken instead, with a warning that says so.
    void setTakePartial(bool on) { m_takePartial = on; }
    bool takePartial() const { return m_takePartial; }
    bool endsEarly() const { return m_endsEarly; }

    const std::string& fileName() const { return m_fileName; }
    const std::vector<std::string>& errors() const { return m_errors; }
    const std::vector<std::string>& warnings() const { return m_warnings; }
    const std::vector<SdifLine>& records() const { return m_records; } // from the third line on
    const TSDifRecord& header() const { return m_header; }
    const TSDifRecord& meet() const { return m_meet; }
    int fileCode() const { return m_header.integer(12, 2); }
    std::string version() const { return m_header.text(4, 8); }
    std::string software() const { return m_header.text(44, 20); }
    std::string softwareVersion() const { return m_header.text(64, 10); }
    std::string meetName() const { return m_meet.text(12, 30); }
    std::string meetPlace() const { return m_meet.text(86, 20); }
    QDate firstDate() const { return m_meet.date(122); }
    QDate lastDate() const { return m_meet.date(130); }
    const std::vector<SdifTeam>& teams() const { return m_teams; }
    char course() const { return m_course; } // 'S', 'L', 'Y' or 0

    // "file, line 12: " for messages.
    std::string at(int line) const;

    // Records another format's reader made (a Hy-Tek file read into SDIF records), with its messages.
    void adopt(const std::string& fileName, TSDifRecord header, TSDifRecord meet, std::vector<SdifLine> records,
               std::vector<SdifTeam> teams, std::vector<std::string> warnings, std::vector<std::string> errors);
    // Refuses (or, taking the part, warns first) a file that ends early at `lastLine`; `why` says
    // how that shows.
    void endEarly(int lastLine, const std::string& why);

private:
    void clear();
    void warn(int line, const std::string& text);
    void loadLines(const std::string& bytes, const Progress& progress);
    // The fields of a record that must read as dates or times; the first that does not, named.
    std::string badField(const TSDifRecord& r) const;

    std::string m_fileName;
    bool m_takePartial = false, m_endsEarly = false;
    std::vector<std::string> m_errors, m_warnings;
    std::vector<SdifLine> m_records;
    TSDifRecord m_header, m_meet;
    std::vector<SdifTeam> m_teams;
    char m_course = 0;
};

// Entries (file codes 01 and 20) and results (02) into the open meet. Each entry finds its meet
// event by number when the numbered event has the same stroke, distance and gender, else by
// discipline, gender and age; an entry no event takes is logged (M3) and skipped, its swimmer still
// made. With createEvents and a meet without events, the file's events are made first (one per
// number and discipline, its age groups from the age codes).
class SdifSource : public EntriesSource {
public:
    SdifSource(TSDifReader& reader, store::MeetStore& store, bool createEvents)
        : m_reader(reader), m_store(store), m_createEvents(createEvents) {}
    Status toLenex(TLenex& doc) override;
    bool carriesResults() const override { return m_reader.fileCode() == 2; }
    Status storeExtras(store::MeetStore& store, LenexImportReport& report) override;

private:
    TSDifReader& m_reader;
    store::MeetStore& m_store;
    bool m_createEvents;
    std::vector<std::string> m_log; // M3 lines
    int m_skipped = 0;
};

// The file to offer when `path` names no file: the first "*.sd3" of its folder (or of `path`
// itself when that is a folder), by name; empty when there is none.
std::string proposedSdifFile(const std::string& path);

// Refuses a file that is no SDIF file (S49) or carries neither entries nor results (M119).
Status checkSdifForImport(const TSDifReader& reader);
Outcome<LenexImportReport> importSdifFile(store::MeetStore& store, const std::string& path,
                                          const LenexImportOptions& options);

enum class SdifExportKind { Entries, Results };

struct SdifExportOptions {
    SdifExportKind kind = SdifExportKind::Entries;
    bool zip = false;
    std::string clubMask; // over nation, region and club code
    std::string contactName, contactPhone;
    int meetType = 0; // position in "1234567890ABC"
    // Told each club's name before its records are built; false stops the export there, and the
    // file is written with the clubs built before it.
    std::function<bool(const std::string& club)> progress;
};

struct SdifExportReport {
    std::string file;
    int clubs = 0, swimmers = 0, relays = 0, swims = 0, splitRecords = 0;
    std::string cancelledAt; // the club at which the user stopped the export, or empty
};

// The file's lines (CR LF, every line 160 characters).
Outcome<std::string> buildSdif(store::MeetStore& store, const SdifExportOptions& options, SdifExportReport& report);
// Writes `path` (".zip" when zipped: the ".sd3" inside it).
Outcome<SdifExportReport> exportSdif(store::MeetStore& store, const SdifExportOptions& options,
                                     const std::string& path);

} // namespace wavelo::exchange
