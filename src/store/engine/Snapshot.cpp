/*
 * Whole-database operations that each open a read-only connection of their own with
 * Database::open. snapshotDatabase writes a compacted copy with VACUUM INTO. copyDatabaseInto
 * pours another file into an open database with SQLite's online backup, retrying while the file is
 * locked. integrityOf collects the lines of SQLite's integrity check. Each returns a Status or
 * Outcome rather than throwing.
 */
#include "store/engine/Snapshot.h"

#include "store/engine/Database.h"
#include "store/engine/Statement.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

namespace wavelo::store {

Status snapshotDatabase(const std::string& dir, const std::string& fileName, const std::string& targetPath) {
    auto db = Database::open(dir, fileName, Database::Mode::ReadOnly);
    if (!db)
        return db.error();
    // VACUUM INTO needs a target that does not exist or is empty, so an existing file is removed
    // first.
    QFile::remove(QString::fromStdString(targetPath));
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2((*db)->handle(), "VACUUM INTO ?1", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, targetPath.c_str(), static_cast<int>(targetPath.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    // The message is taken before the statement is finalized, since finalizing may replace the
    // connection's error text.
    const std::string why = sqlite3_errmsg((*db)->handle());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        // A copy that failed partway may have left a file behind; it is removed so the target
        // never holds half a snapshot.
        QFile::remove(QString::fromStdString(targetPath));
        return makeError("the database could not be copied: " + why, dir + "/" + fileName);
    }
    return {};
}

Status copyDatabaseInto(const std::string& sourceDir, const std::string& sourceFile, Database& target) {
    if (target.readOnly())
        return makeError("the database is read-only", target.filePath());
    auto src = Database::open(sourceDir, sourceFile, Database::Mode::ReadOnly);
    if (!src)
        return src.error();
    // The backup writes into target's main database and reads from the source's. When init fails,
    // SQLite reports the reason on the destination connection, hence target.handle() in the
    // message.
    sqlite3_backup* b = sqlite3_backup_init(target.handle(), "main", (*src)->handle(), "main");
    if (!b)
        return makeError(std::string("the database could not be replaced: ") + sqlite3_errmsg(target.handle()),
                         target.filePath());
    int rc;
    // Another program's lock is waited for as long as any write of this program waits.
    QElapsedTimer waited;
    waited.start();
    do {
        // -1 copies all remaining pages in one step. BUSY and LOCKED are retried every 50 ms until
        // 30 s have passed, and OK means pages remain, so the loop ends only on DONE, another
        // error, or the time limit.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < 30000));
    // noteUnseenChange is called whether or not the copy succeeded, since a failed step may
    // already have written into target.
    sqlite3_backup_finish(b);
    target.noteUnseenChange();
    if (rc != SQLITE_DONE)
        return makeError(std::string("the database could not be replaced: ") + sqlite3_errstr(rc), target.filePath());
    return {};
}

Outcome<std::vector<std::string>> integrityOf(const std::string& dir, const std::string& fileName) {
    auto db = Database::open(dir, fileName, Database::Mode::ReadOnly);
    if (!db)
        return db.error();
    std::vector<std::string> out;
    try {
        // The argument 100 caps how many problems the check reports. A healthy database yields one
        // row, "ok".
        Statement st((*db)->handle(), "PRAGMA integrity_check(100)");
        while (st.next())
            out.push_back(st.columnText(0));
    } catch (const EngineFailure& e) {
        out.push_back(e.error().message);
    }
    if (out.empty())
        out.push_back("no answer from the integrity check");
    return out;
}

} // namespace wavelo::store
