/*
 * Feeds one entries source into the common Lenex import. The source's tree is built and its errors
 * refuse the file, then a competition is selected. Extras are stored before commit, and settings
 * only after a successful run.
 */
#include "exchange/EntriesImport.h"

namespace wavelo::exchange {

Outcome<LenexImportReport> importEntries(store::MeetStore& store, EntriesSource& source, LenexImportOptions options) {
    TLenex doc;
    if (auto st = source.toLenex(doc); !st)
        return st.error();
    if (!doc.errors().empty())
        return makeError(joinLines(doc.errors()), doc.fileName());
    // Only the first competition of the tree is imported.
    if (!doc.selectCompetition(0))
        return makeError("No competition in the file", doc.fileName());
    options.keepResults = source.carriesResults();
    options.beforeCommit = [&](LenexImportReport& report) { return source.storeExtras(store, report); };
    LenexImport import(store);
    auto report = import.run(doc, options);
    if (report)
        source.storeSettings(store, report.value());
    return report;
}

} // namespace wavelo::exchange
