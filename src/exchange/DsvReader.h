#pragma once
// The German federation's element files ("DSV"): format 4 (a list-type line, then FORMAT:4) and
// formats 6, 7 and 8 ("FORMAT:Vereinsmeldeliste;7;"). The reader normalises a file into one element
// per line (comments removed, continued lines joined, several elements of a line split) and decodes
// it to UTF-8; the writer builds the lines and saves them plain or zipped.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <QDate>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

// The list types; the numbers of the first three are those format 4 files have always carried.
enum class DsvListType { Unknown = 0, ClubEntries = 1, ClubResults = 2, MeetResults = 3, Definitions = 4 };

const char* dsvListName(DsvListType t); // "Vereinsmeldeliste", ...; "" for Unknown

struct DsvElement {
    std::string name;                // upper case, without the colon
    std::vector<std::string> fields; // trimmed, in file order
    int line = 0;                    // first line of the element in the file
    // Field `i` counted from 1, as the format descriptions count; empty when absent.
    const std::string& field(std::size_t i) const;
};

class TVelDsvReader {
public:
    // Reads a ".dsv*" file, or the first "*.dsv*" entry of a ".zip".
    bool loadFromFile(const std::string& path);
    // `fileName` names the file in messages and decides the zip handling by its extension.
    bool loadFromBytes(std::string bytes, const std::string& fileName);

    const std::string& fileName() const { return m_fileName; }
    DsvListType listType() const { return m_listType; }
    // 4, 6, 7, 8 ...; 0 when the file names none.
    int format() const { return m_format; }
    // The FORMAT value as written ("4", "7").
    const std::string& formatValue() const { return m_formatValue; }
    // "UTF-8", "ISO-8859-1" or "CP850": how the bytes were read.
    const std::string& encoding() const { return m_encoding; }
    const std::vector<DsvElement>& elements() const { return m_elements; }
    // Format 4 meet result lists: result lines after "WK:" keep their own lines (name empty).

    std::string meetName() const;  // VERANSTALTUNG field 1
    std::string meetPlace() const; // VERANSTALTUNG field 2
    QDate firstDate() const { return m_firstDate; }
    QDate lastDate() const { return m_lastDate; }
    const std::map<int, QDate>& sessionDates() const { return m_sessionDates; }

    // The first element at or after index `from` named `name` (ignoring case); its index is kept
    // for the next search. Null when there is none.
    const DsvElement* find(std::string_view name, std::size_t from = 0);
    // Field `field` (from 1) of that element; with 0 all fields joined by ";".
    std::string findValue(std::string_view name, std::size_t from, int field);
    std::size_t lastFound() const { return m_lastFound; }

    // A file that stops before its DATEIENDE is cut off and refused (the last line named); with
    // this set before loading, the part before is taken instead, with a warning that says so.
    void setTakePartial(bool on) { m_takePartial = on; }
    bool endsEarly() const { return m_endsEarly; }

    // Refusals ("File, line 12: ..."); a file with an error is not imported.
    const std::vector<std::string>& errors() const { return m_errors; }
    // Reported once per element name, and lines the reader could not use.
    const std::vector<std::string>& warnings() const { return m_warnings; }
    void addWarning(int line, const std::string& text);
    void addError(int line, const std::string& text);

    // For an importer that lets each element's fields go once it has taken them (a large file
    // would otherwise be held twice, as lines and as what they became).
    std::vector<DsvElement>& elementsToConsume() { return m_elements; }
    // Keeps only the elements named in `names` (upper case) and gives back the memory of the rest:
    // an importer that has taken what it needs lets a large file's lines go before it writes.
    void keepOnly(const std::vector<std::string_view>& names);

private:
    void clear();
    std::string decode(const std::string& bytes);
    void readFormat4(const std::string& text);
    void readElements(const std::string& text);
    void finish();

    std::string m_fileName, m_formatValue, m_encoding;
    DsvListType m_listType = DsvListType::Unknown;
    int m_format = 0;
    std::vector<DsvElement> m_elements;
    std::map<int, QDate> m_sessionDates;
    QDate m_firstDate, m_lastDate;
    std::size_t m_lastFound = 0;
    int m_lastLine = 0; // the last line that holds anything
    bool m_takePartial = false, m_endsEarly = false;
    std::vector<std::string> m_errors, m_warnings;
};

// Value encodings shared by reader, importer and writer.
namespace dsv {
// Format 7 "HH:MM:SS,hh" (hours, minutes, seconds; the hours fold into minutes); also "M:SS,hh"
// and "SS,hh". 0 for an empty or zero time; nullopt when the text is not a time.
std::optional<core::SwimTime> parseTime(std::string_view text);
// Format 7: "HH:MM:SS,hh"; no time is "00:00:00,00".
std::string formatTime7(core::SwimTime t);
// Format 4: "M:SS,hh", minutes without leading zero; no time (10 or less) is "0:00,00".
std::string formatTime4(core::SwimTime t);
// "dd.mm.yyyy"; invalid when it does not read.
QDate parseDate(std::string_view text);
std::string formatDate(const QDate& d);
} // namespace dsv

class TVelDsvWriter {
public:
    void comment(const std::string& text);
    // NAME:field;field;...; with ";" and line breaks in values replaced by a blank.
    void element(const std::string& name, const std::vector<std::string>& fields);
    // A line written as it is (format 4 result lines and list-type lines).
    void raw(const std::string& line);
    const std::vector<std::string>& lines() const { return m_lines; }
    // The lines joined with CR LF, "DATEIENDE" added when missing; `latin1` writes ISO-8859-1
    // (characters without a place become "?").
    std::string text(bool latin1) const;
    // Saves `path` (its extension kept), or with `zip` a ".zip" of the same base name holding one
    // entry named like the file. Returns the path written.
    Outcome<std::string> save(const std::string& path, bool zip, bool latin1) const;

private:
    std::vector<std::string> m_lines;
};

} // namespace wavelo::exchange
