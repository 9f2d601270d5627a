#pragma once
// DSV files into the open meet: club entry lists (format 4 and newer), definitions lists (the
// invitation: sessions, events, age groups) and result lists (meet and club: results, splits,
// reaction times, relay swimmers, disqualifications). The file becomes the tree of the Lenex dialect
// and goes through the one entries import.

#include "exchange/DsvReader.h"
#include "exchange/EntriesImport.h"

namespace wavelo::exchange {

class DsvSource : public EntriesSource {
public:
    explicit DsvSource(TVelDsvReader& reader) : m_reader(reader) {}
    Status toLenex(TLenex& doc) override;
    bool carriesResults() const override;

private:
    TVelDsvReader& m_reader;
};

// Reads `path` and imports it. Definitions lists need createEvents (or a meet that has the events).
Outcome<LenexImportReport> importDsvFile(store::MeetStore& store, const std::string& path,
                                         const LenexImportOptions& options);

} // namespace wavelo::exchange
