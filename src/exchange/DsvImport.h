#pragma once
// DSV files into the open meet: club entry lists (format 4 and newer), definitions lists (the
// invitation: sessions, events, age groups) and result lists (meet and club: results, splits,
// reaction times, relay swimmers, disqualifications). The file becomes the tree of the Lenex dialect
// and goes through the one entries import.

#include "core/values/Money.h"
#include "exchange/DsvReader.h"
#include "exchange/EntriesImport.h"

#include <optional>
#include <string>

namespace wavelo::exchange {

class DsvSource : public EntriesSource {
public:
    explicit DsvSource(TVelDsvReader& reader) : m_reader(reader) {}
    // Leaves the reader with the file's head and the elements storeExtras reads; the others are
    // in the tree and their lines are let go.
    Status toLenex(TLenex& doc) override;
    bool carriesResults() const override;
    // Definitions lists: the events' entry fees and the age groups' qualifying times. A value the
    // meet already has is kept when the file differs (the log says so); officials and trainers,
    // which the meet does not keep, are reported once each as skipped.
    Status storeExtras(store::MeetStore& store, LenexImportReport& report) override;
    // The flat fee per club (Meldegeldpauschale) into the meet's main data, the same way.
    void storeSettings(store::MeetStore& store, LenexImportReport& report) override;

private:
    TVelDsvReader& m_reader;
    std::optional<core::Money> m_clubFee;
    std::string m_clubFeeWhere;
};

// Reads `path` and imports it. Definitions lists need createEvents (or a meet that has the events).
Outcome<LenexImportReport> importDsvFile(store::MeetStore& store, const std::string& path,
                                         const LenexImportOptions& options);

} // namespace wavelo::exchange
