#pragma once
// dBase tables (.dbf) through shapelib's dbfopen: the federation files of Dutch and Quebec clubs are
// dBase III tables (and the dBase IV/V tables later programs save) with character, numeric, date and
// logical fields. A table is read whole before anything uses it, so a damaged file is refused as a
// unit: the header is checked against the file's size, memo and unknown field types are refused,
// deleted records are left out, and every text is brought from the table's code page into UTF-8
// (a byte the code page does not define names file, record and field).

#include "core/Outcome.h"

#include <QDate>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

struct DbfField {
    std::string name;
    char type = 'C'; // C character, N numeric, D date, L logical
    int width = 0;
    int decimals = 0;
};

// The iconv label of a dBase language driver byte; "" when the byte names none this program reads.
// Byte 0 (none given) reads as Windows-1252, the code page both federations' programs write.
std::string dbfCodePage(int languageDriver);

class DbfTable {
public:
    static Outcome<DbfTable> readFile(const std::string& path);
    // `fileName` is used in messages only.
    static Outcome<DbfTable> readBytes(const std::string& bytes, const std::string& fileName);

    const std::string& fileName() const { return m_fileName; }
    const std::vector<DbfField>& fields() const { return m_fields; }
    // The field's position, names compared without regard to case; -1 when there is none.
    int fieldIndex(std::string_view name) const;
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    bool hasFields(const std::vector<std::string>& names) const;

    // Live records only; `row` counts them from 0.
    std::size_t size() const { return m_numbers.size(); }
    // The record's 1-based number in the file (deleted records counted), for messages.
    int recordNumber(std::size_t row) const { return m_numbers[row]; }
    // The field's text in UTF-8 without its surrounding blanks; "" for a field the table lacks.
    std::string text(std::size_t row, std::string_view field) const;
    // A date field ("yyyymmdd"); invalid when blank or not a date.
    QDate date(std::size_t row, std::string_view field) const;
    int deletedRecords() const { return m_deleted; }
    const std::string& codePage() const { return m_codePage; }
    int version() const { return m_version; }

private:
    std::string m_fileName, m_codePage;
    int m_version = 0, m_deleted = 0;
    std::vector<DbfField> m_fields;
    // Every field's text one after the other, row by row, and where each begins (one more at the
    // end): a table of many thousand records costs about its file, not a string per field.
    std::string m_text;
    std::vector<std::uint32_t> m_starts;
    std::vector<int> m_numbers;
};

// A table to be written: fields and rows of UTF-8 texts (numbers as decimal text, dates "yyyymmdd",
// logicals "T" or "F"; an empty text leaves the field blank).
class DbfRows {
public:
    explicit DbfRows(std::vector<DbfField> fields) : m_fields(std::move(fields)) {}
    const std::vector<DbfField>& fields() const { return m_fields; }
    const std::vector<std::vector<std::string>>& rows() const { return m_rows; }
    int fieldIndex(std::string_view name) const;
    // Starts a new row with every field blank.
    void addRow();
    // Sets a field of the last row; false when the table has no such field.
    bool set(std::string_view field, std::string value);
    std::string get(std::size_t row, std::string_view field) const;
    std::vector<std::string>& lastRow() { return m_rows.back(); }

private:
    std::vector<DbfField> m_fields;
    std::vector<std::vector<std::string>> m_rows;
};

// The list "NAME,C,24;PROGNR,N,0;..." as fields; width 0 of an N field becomes `numericWidth`.
std::vector<DbfField> dbfFieldList(std::string_view list, int numericWidth = 10);

struct DbfWriteReport {
    int records = 0;
    // Texts with characters Windows-1252 has no place for (written with "?").
    std::vector<std::string> replaced;
};

// Writes a dBase III table in Windows-1252 (named in the header's language driver byte) under a
// temporary name and moves it to `path` when complete: a failure leaves no table behind.
Status writeDbfFile(const std::string& path, const DbfRows& table, DbfWriteReport* report = nullptr);

} // namespace wavelo::exchange
