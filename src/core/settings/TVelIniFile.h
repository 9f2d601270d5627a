#pragma once
// Settings files. `TVelIniFile` writes every change to its file at once (through a temporary file
// and a rename) and sees changes others made to the file; `TVelMemIniFile` does the same over a text
// held in memory. Both share the value encodings below.
//
//   string    the text as is (a line break cannot be stored and becomes a blank)
//   integer   decimal digits; a malformed number reads as the default
//   boolean   "1" or "0"; any non-zero integer reads as true
//   date-time 14 digits "yyyymmddhhnnss"; see readDateTime
//   text      several lines: Info=... is stored as InfoXX=<count>, Info000=, Info001=, ...

#include "core/Outcome.h"
#include "core/settings/IniDocument.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {

class IniFileBase {
public:
    virtual ~IniFileBase() = default;

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // The stored text, or nothing when the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Several keys of one section written as one change: all or none reach the file.
    Status writeValues(std::string_view section, const std::vector<std::pair<std::string, std::string>>& keyValues);
    Status writeString(std::string_view section, std::string_view key, std::string_view value);
    int readInteger(std::string_view section, std::string_view key, int def) const;
    Status writeInteger(std::string_view section, std::string_view key, int value);
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    Status writeBool(std::string_view section, std::string_view key, bool value);

    // Characters 9-14 are the time, 1-8 the date. A time that cannot be read counts as midnight;
    // a date that cannot be read (or the zero date 1899-12-30 00:00) gives the default.
    QDateTime readDateTime(std::string_view section, std::string_view key, const QDateTime& def) const;
    Status writeDateTime(std::string_view section, std::string_view key, const QDateTime& value);

    // Read with the default, then write the value back so the key exists afterwards.
    std::string readWriteString(std::string_view section, std::string_view key, std::string_view def);
    int readWriteInteger(std::string_view section, std::string_view key, int def);
    QDateTime readWriteDateTime(std::string_view section, std::string_view key, const QDateTime& def);

    // Multi-line text; lines are joined with "\n". Missing <key>XX gives the default.
    std::string readText(std::string_view section, std::string_view key, std::string_view def) const;
    // Drops empty lines at the end, writes the count and the lines, deletes stale numbered lines.
    Status writeText(std::string_view section, std::string_view key, std::string_view text);

    Status eraseSection(std::string_view section);
    Status deleteKey(std::string_view section, std::string_view key);
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> readSections() const;
    std::vector<std::string> readSection(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> readSectionValues(std::string_view section) const;

    // The document as the file (or memory) holds it now.
    virtual const IniDocument& document() const = 0;

protected:
    // Applies a change and stores the result; on failure nothing changes.
    virtual Status modify(const std::function<void(IniDocument&)>& change) = 0;
};

class TVelIniFile : public IniFileBase {
public:
    explicit TVelIniFile(std::string path);
    const std::string& fileName() const { return m_path; }
    const IniDocument& document() const override;
    // Set when the file exists but could not be read; writes are then refused so they cannot
    // replace a file whose contents were never seen.
    const std::optional<Error>& loadError() const;

protected:
    Status modify(const std::function<void(IniDocument&)>& change) override;

private:
    void refresh() const;

    std::string m_path;
    mutable IniDocument m_doc;
    mutable std::optional<Error> m_loadError;
    mutable qint64 m_stampTime = -1;
    mutable qint64 m_stampSize = -1;
    mutable qint64 m_stampInode = -1;
};

class TVelMemIniFile : public IniFileBase {
public:
    explicit TVelMemIniFile(std::string_view text = {});
    // Filled from a data resource compiled into the program (a Qt resource path such as ":/regions.ini").
    static Outcome<TVelMemIniFile> fromResource(const std::string& name);
    std::string text() const { return m_doc.serialize(); }
    const IniDocument& document() const override { return m_doc; }

protected:
    Status modify(const std::function<void(IniDocument&)>& change) override;

private:
    IniDocument m_doc;
};

// Keys of a multi-line text: "Info" -> "InfoXX", "Info000", ...
std::string textCountKey(std::string_view key);
std::string textLineKey(std::string_view key, int line);

// The date-time encodings on their own, for other file formats that use them.
std::string encodeDateTime(const QDateTime& value);
std::optional<QDateTime> decodeDateTime(std::string_view text);

} // namespace wavelo::core
