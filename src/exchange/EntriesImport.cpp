#include "exchange/EntriesImport.h"

namespace wavelo::exchange {

Outcome<LenexImportReport> importEntries(store::MeetStore& store, EntriesSource& source, LenexImportOptions options) {
    TLenex doc;
    if (auto st = source.toLenex(doc); !st)
        return st.error();
    if (!doc.errors().empty())
        return makeError(joinLines(doc.errors()), doc.fileName());
    if (!doc.selectCompetition(0))
        return makeError("No competition in the file", doc.fileName());
    options.keepResults = source.carriesResults();
    LenexImport import(store);
    return import.run(doc, options);
}

} // namespace wavelo::exchange
