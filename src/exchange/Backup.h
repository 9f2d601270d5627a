#pragma once
// Backups of the base data and of a meet as one ZIP archive with an information file, their
// restore, the quick backup into a fixed directory, and the automatic backups of the open meet.
//
// Databases go into an archive as a consistent copy made by SQLite while the meet may be in use;
// work copies stay in the data directory, never in the system's temporary folder. A restore
// unpacks beside the meets and checks the database (sound, of the archive's kind, a data version
// this program reads) before anything existing is touched; an existing meet is then replaced as a
// whole directory, so an interruption leaves the old meet or the new one (store/lifecycle/MeetSwap).

#include "core/Outcome.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

inline constexpr const char* kBackupInfoFile = "Mar-Tide.inf";
inline constexpr const char* kOldBackupInfoFile = "wavelo.inf";
inline constexpr const char* kBaseBackupId = "QX_Base";
inline constexpr const char* kMeetBackupId = "QX_Meet";

struct BackupInfo {
    std::map<std::string, std::string> values; // AppVersion, AppName, Timestamp, ID, Info1..3, DirectoryID
    std::string id() const { return value("ID"); }
    std::string value(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    // DirectoryID when it is a meet number (1..9999); 0 otherwise.
    int directoryId() const;
    std::uint64_t archiveBytes = 0;
    std::vector<std::pair<std::string, std::uint64_t>> files; // name, unpacked size
};

// Called per file with its name and size in KB; false cancels.
using BackupProgress = std::function<bool(const std::string&, std::int64_t)>;

struct BackupOptions {
    bool crypt = false;
    std::string programVersion = "0";
    BackupProgress progress; // a cancelled backup writes nothing
};

struct BackupReport {
    std::string file;
    int files = 0;
    std::int64_t bytes = 0;
};

// "backup.txt" -> "backup.zip"; a name without extension gets ".zip".
std::string backupFileName(const std::string& typed);

// The open meet (or meet `number` of the data directory) into `file`; an existing file is
// replaced only after G10.
Outcome<BackupReport> backupMeet(store::MeetStore& store, int number, const std::string& file,
                                 const BackupOptions& options, core::Prompter& ask);
Outcome<BackupReport> backupBase(store::MeetStore& store, const std::string& file, const BackupOptions& options,
                                 core::Prompter& ask);

// The information of an archive; G75 without an information file.
Outcome<BackupInfo> readBackupInfo(const std::string& file);

enum class RestoreAs { Ask, NewMeet, Overwrite };
// The message of a restore refused because another program has the meet open: it would go on
// writing into the replaced meet's files and lose every change without knowing it.
inline constexpr const char* kMeetInUse = "the meet is open in another program; close it there first";
// Restores a meet archive: into its DirectoryID, or a new number; an existing meet there is
// replaced only by the M127 choice (or `as`). The open meet is closed when it is the one replaced.
// Returns the number of the restored meet. `progress` is called per file unpacked; cancelling there
// (before anything existing is touched) fails with "cancelled" and leaves no trace.
Outcome<int> restoreMeet(store::MeetStore& store, const std::string& file, RestoreAs as, core::Prompter& ask,
                         const BackupProgress& progress = {});
// Restores the base database after M129.
Status restoreBase(store::MeetStore& store, const std::string& file, core::Prompter& ask,
                   const BackupProgress& progress = {});

// Copies the open meet's files into `dir` (the database as a consistent copy), overwriting.
Outcome<BackupReport> quickBackup(store::MeetStore& store, const std::string& dir);

// ---- automatic backups ----
struct AutoBackup {
    std::string file;
    int meet = 0;
    std::string timestamp; // yyyyMMddhhmmss
    std::int64_t bytes = 0;
};
// <data>/backups
std::string autoBackupDirectory(const std::string& dataDir);
// A meet archive of meet `number` written into the automatic backup directory, keeping the newest
// `keep` of that meet. Needs no open store: runs on a thread of its own while the meet is in use.
Outcome<AutoBackup> writeAutoBackup(const std::string& dataDir, int number, const std::string& programVersion,
                                    int keep = 20);
// Newest first; every meet, or one.
std::vector<AutoBackup> listAutoBackups(const std::string& dataDir, int meet = 0);

// The part of a meet archive the event-by-event load reads: its database, unpacked into the empty
// directory `dir` and checked to be a sound meet database.
Status extractMeetDatabase(const std::string& file, const std::string& dir);

} // namespace wavelo::exchange
