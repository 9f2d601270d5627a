#pragma once
// Work copies beside the data and the replacement of a whole meet directory in one step.
//
// A restore over an existing meet must never leave the archive's database with the old meet's
// meeting.ini, nor a database beside another database's write-ahead log. So the new meet is built
// complete in a work directory of the data directory, and the directories are swapped by renames:
// the old meet goes aside, the new one takes its name, the old one is removed. The database travels
// with its "-wal" and "-shm" files and its meeting.ini, so they are always a pair. A journal written
// before the first rename lets the next start of the program finish a swap that was interrupted,
// also in the moment between the two renames when the meet has no directory.
//
// Work directories and journals are held with an flock for as long as their process uses them;
// whatever is found at start without its lock belongs to a process that is gone and is removed
// (or, for a journal, finished), however young it is. Nothing is ever kept in the system's
// temporary folder: work copies hold the swimmers' names.

#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::store {

// A new directory "<parent>/.<prefix>-<pid>-<random>", locked until the object goes; removed with
// everything in it then, unless it was released (renamed into place).
class WorkDir {
public:
    WorkDir(const std::string& parent, const std::string& prefix);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    bool valid() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_path; }
    int fd() const { return m_fd; }
    std::string filePath(const std::string& name) const { return m_path + "/" + name; }
    // Keeps the directory (it now lives under another name); the lock is held until the end.
    void release() { m_keep = true; }

private:
    std::string m_path;
    std::string m_error;
    int m_fd = -1;
    bool m_keep = false;
};

// Writes `bytes` into `path`, a new file (one that exists is an error, a link is not followed).
// A directory of such files is made durable as a whole when it is put in place.
Status writeNewFile(const std::string& path, const std::string& bytes);

// Whether a program other than this one has the meet's database open: SQLite holds a shared lock
// on a byte of the "-shm" file of a database in WAL mode for as long as a connection is open. Read
// from the kernel's lock table, so that no descriptor of this program touches the file's locks.
bool meetDatabaseInUse(const std::string& meetDir);

// Puts the finished directory `staged` in place of meet directory `target` (a path in `dataDir`)
// and removes the old one; a missing target is simply created by one rename. On success `staged`
// is released. An interruption leaves the old meet or the new one: the next start (below) finishes
// what the journal records.
Status replaceMeetDirectory(const std::string& dataDir, const std::string& target, WorkDir& staged);

// At start, before any meet is opened: finishes interrupted replacements and removes work copies
// whose process is gone. Returns what it did, one line each (for a status line or a trace).
std::vector<std::string> recoverDataDirectory(const std::string& dataDir);

} // namespace wavelo::store
