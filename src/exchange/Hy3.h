#pragma once
// Hy-Tek entries files (.hy3, 130-column records with a two-digit checksum at their end, or a .zip
// holding one). The teams, swimmers, entries and relays with their legs are read into SDIF records
// and go through the SDIF import, so both formats find their events and swimmers the same way.

#include "exchange/Sdif.h"

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

// The checksum of a record's first 128 columns, as the two characters of columns 129-130.
std::string hy3Checksum(std::string_view first128);

class Hy3Reader {
public:
    bool loadFromFile(const std::string& path);
    // `fileName` decides a zip by its extension.
    bool loadFromBytes(std::string bytes, const std::string& fileName);
    // A file has no closing record; one whose last record is cut short was cut off and is refused,
    // unless this was set before loading: then the records before are taken, with a warning.
    void setTakePartial(bool on) { m_sdif.setTakePartial(on); }

    const std::string& fileName() const { return m_sdif.fileName(); }
    const std::vector<std::string>& errors() const { return m_sdif.errors(); }
    const std::vector<std::string>& warnings() const { return m_sdif.warnings(); }
    // The file as SDIF records (entries, file code 01); line numbers are those of the .hy3 file.
    TSDifReader& sdif() { return m_sdif; }
    const TSDifReader& sdif() const { return m_sdif; }
    int swimmerRecords() const { return m_swimmers; } // D1
    int entryRecords() const { return m_entries; }    // E1 and F1
    int badChecksums() const { return m_badChecksums; }

private:
    void read(const std::string& bytes, const std::string& fileName);

    TSDifReader m_sdif;
    int m_swimmers = 0, m_entries = 0, m_badChecksums = 0;
};

class Hy3Source : public SdifSource {
public:
    Hy3Source(Hy3Reader& reader, store::MeetStore& store, bool createEvents)
        : SdifSource(reader.sdif(), store, createEvents) {}
};

Outcome<LenexImportReport> importHy3File(store::MeetStore& store, const std::string& path,
                                         const LenexImportOptions& options);

} // namespace wavelo::exchange
