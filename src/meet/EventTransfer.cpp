/*
 * Copies the entry, result and detail rows of chosen events from another meet database into the
 * open meet. takeEventsFrom attaches the other file under the schema name `other` and counts what
 * cannot be taken. Then, in one transaction, it updates matching entries, inserts missing ones and
 * replaces detail rows, reading changes() after each statement for the report. eventNumbersOf
 * lists the events of another copy opened read only, and the two helpers build the event list and
 * the detail column list that the statements share.
 */
#include "meet/EventTransfer.h"

#include "meet/QueryRows.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

// Joins the set into text such as "3, 7, 12" for an IN (...) clause; the set keeps the numbers
// ascending and without repeats, and an empty set gives an empty text, which takeEventsFrom
// refuses beforehand.
std::string eventList(const std::set<int>& events) {
    std::string out;
    for (int e : events)
        out += (out.empty() ? "" : ", ") + std::to_string(e);
    return out;
}

// The detail columns both tables share: Kommentar, Split01 to Split30, then SwID01, Abloes01 up to
// SwID10, Abloes10; the buffer of 16 holds the longest piece, ", Abloes10", with its terminator.
std::string detailColumns() {
    std::string cols = "Kommentar";
    char buf[16];
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(buf, sizeof buf, ", Split%02d", i);
        cols += buf;
    }
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(buf, sizeof buf, ", SwID%02d", i);
        cols += buf;
        std::snprintf(buf, sizeof buf, ", Abloes%02d", i);
        cols += buf;
    }
    return cols;
}

} // namespace

Outcome<EventTransferReport> takeEventsFrom(store::MeetStore& store, const std::string& otherDatabase,
                                            const std::set<int>& events) {
    auto* dbp = store.meet().dbMeeting();
    if (!dbp)
        return makeError("no meet is open", "event transfer");
    store::Database& db = *dbp;
    if (events.empty())
        return makeError("no event chosen", "event transfer");
    // SQLite attaches only outside a transaction; the transfer itself is one.
    if (Status s = db.exec("ATTACH DATABASE ?1 AS other", {p(otherDatabase)}); !s)
        return makeError("the other meet cannot be read: " + s.error().text(), otherDatabase);
    // Detaches on every return after a successful attach; the result of DETACH is ignored.
    struct Detach {
        store::Database& db;
        ~Detach() { (void)db.exec("DETACH DATABASE other"); }
    } detach{db};

    EventTransferReport r;
    const std::string in = eventList(events);
    for (int e : events)
        if (rows(db, "SELECT 1 FROM other.rennen WHERE Nummer = ?1", {p(e)}).empty())
            ++r.missingEvents;
    const std::string key = "o.\"SW-ID\" = m.\"SW-ID\" AND o.Nummer = m.Nummer AND o.RecType = m.RecType AND "
                            "o.KatCode = m.KatCode";
    r.unknown = intOf(rows(db, "SELECT count(*) FROM other.meldung o WHERE o.Nummer IN (" + in +
                                   ") AND o.\"SW-ID\" NOT IN (SELECT \"SW-ID\" FROM main.schwimmer)")
                          .at(0)
                          .at(0));

    // Declared after `detach`, so on every return it is destroyed before the DETACH runs.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    const std::string taken = "Lauf, Bahn, Zeit, SortCode, IstZielRicht, Rang, DispRang, MReuegeld";
    // The EXISTS test limits the update to rows with a match: without it the subquery would give
    // NULLs and blank the taken columns of unmatched entries. IstVM, RiZeit and Reuegeld are not
    // in `taken`, so existing rows keep their own.
    if (Status s = db.exec("UPDATE main.meldung AS m SET (" + taken + ") = (SELECT " + taken +
                           " FROM other.meldung o WHERE " + key + ") WHERE m.Nummer IN (" + in +
                           ") AND EXISTS (SELECT 1 FROM other.meldung o WHERE " + key + ")");
        !s)
        return s.error();
    r.updated = intOf(rows(db, "SELECT changes()").at(0).at(0));
    const std::string all = "\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, SortCode, "
                            "IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld";
    if (Status s = db.exec("INSERT INTO main.meldung (" + all + ") SELECT " + all +
                           " FROM other.meldung o WHERE o.Nummer IN (" + in +
                           ") AND o.\"SW-ID\" IN (SELECT \"SW-ID\" FROM main.schwimmer) AND NOT EXISTS (SELECT 1 "
                           "FROM main.meldung m WHERE " +
                           key + ")");
        !s)
        return s.error();
    r.added = intOf(rows(db, "SELECT changes()").at(0).at(0));
    const std::string cols = detailColumns();
    // Clears the chosen events' detail rows of each swimmer the other copy holds detail rows for
    // in any chosen event, so the insert below replaces them; other swimmers' rows stay.
    if (Status s = db.exec("DELETE FROM main.resultate WHERE Nummer IN (" + in +
                           ") AND \"SW-ID\" IN (SELECT "
                           "\"SW-ID\" FROM other.resultate WHERE Nummer IN (" +
                           in + "))");
        !s)
        return s.error();
    if (Status s = db.exec("INSERT INTO main.resultate (\"SW-ID\", Nummer, RecType, KatCode, " + cols +
                           ") SELECT \"SW-ID\", Nummer, RecType, KatCode, " + cols +
                           " FROM other.resultate WHERE Nummer IN (" + in +
                           ") AND \"SW-ID\" IN (SELECT \"SW-ID\" FROM main.schwimmer)");
        !s)
        return s.error();
    r.details = intOf(rows(db, "SELECT changes()").at(0).at(0));
    if (Status s = tx.commit(); !s)
        return s.error();
    return r;
}

// Opens the copy read only; the set holds each event number once, in ascending order.
Outcome<std::set<int>> eventNumbersOf(const std::string& meetDirectory) {
    auto db = store::Database::open(meetDirectory, store::kMeetDbFile, store::Database::Mode::ReadOnly);
    if (!db)
        return db.error();
    auto numbers = (*db)->select("SELECT DISTINCT Nummer FROM rennen");
    if (!numbers)
        return numbers.error();
    std::set<int> out;
    for (const auto& row : numbers->rows)
        out.insert(static_cast<int>(row.at(0).toInt()));
    return out;
}

} // namespace wavelo::meet
