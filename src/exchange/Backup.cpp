/*
 * Packs a meet directory, or the base database, into a zip archive together with a key=value
 * information file, and restores, checks or extracts such archives. It also makes plain-file quick
 * copies and dated automatic backups that are pruned to a count. Databases are never read live:
 * snapshotDatabase first copies them into a work directory. A restore unpacks into a staged work
 * directory and checks the database and settings there before it replaces a meet directory or
 * copies into the open base database. Every archive is read through openArchive, which undoes
 * scrambling and separates the information file from the data entries.
 */
#include "exchange/Backup.h"

#include "core/Prompter.h"
#include "core/settings/SafeFile.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextFormat.h"
#include "core/values/Texts.h"
#include "exchange/SafeZip.h"
#include "store/engine/Database.h"
#include "store/engine/Snapshot.h"
#include "store/lifecycle/DataVersion.h"
#include "store/lifecycle/MeetStore.h"
#include "store/lifecycle/MeetSwap.h"

#include <QDateTime>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace wavelo::exchange {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What one unpacked file of an archive may hold, and all of them together: a meet database of
// the largest meets is some tens of megabytes.
constexpr std::uint64_t kEntryCap = 2ull * 1024 * 1024 * 1024;
// unpack applies kEntryCap to each entry it reads and kTotalCap to the running sum of all entries.
constexpr std::uint64_t kTotalCap = 4ull * 1024 * 1024 * 1024;

// The whole file is read into memory; from here on an archive is handled as one string.
Outcome<std::string> readFileBytes(const std::string& path) {
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read: " + f.errorString().toStdString(), path);
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Each pair becomes "key=value" and a CR LF, in the order given.
std::string infoText(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (const auto& [k, v] : values)
        out += k + "=" + v + "\r\n";
    return out;
}

std::map<std::string, std::string> parseInfo(const std::string& text) {
    std::map<std::string, std::string> out;
    // Runs of CR and LF split the lines, so files with CR LF and with bare LF both read. A line
    // without "=", or starting with it, is ignored. Keys and values are trimmed, and a repeated
    // key keeps its last value: " ID = x " gives ID set to "x".
    for (const QString& line : q(text).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
    }
    return out;
}

// Files of a meet directory that belong in its backup: everything but SQLite's own side files,
// damaged databases kept aside, and information files of earlier backups.
bool belongsInBackup(const QString& name) {
    // The same test filters what a backup takes and what a restore unpacks, so a name left out
    // here is neither saved nor restored; names starting with a dot are left out too.
    return !name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")) &&
           !name.endsWith(QLatin1String("-journal")) && !name.contains(QLatin1String(".damaged-")) &&
           name.compare(QLatin1String(kBackupInfoFile), Qt::CaseInsensitive) != 0 &&
           name.compare(QLatin1String(kOldBackupInfoFile), Qt::CaseInsensitive) != 0 &&
           !name.startsWith(QLatin1Char('.'));
}

struct MeetTexts {
    std::string name, dateAndPool;
};

MeetTexts meetTexts(const std::string& meetDir) {
    // The settings are read from the meet directory itself. When edtDatum does not parse, the date
    // text is empty and the second text starts with " - ".
    core::TVelIniFile ini(QDir(q(meetDir)).filePath(QStringLiteral("meeting.ini")).toStdString());
    const store::MainData md = store::MainData::load(ini);
    const QDate d = store::parseMainDate(md.get("edtDatum"));
    return {md.name(), (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string()) + " - " +
                           core::poolName(md.poolIndex())};
}

Status checkProgress(const BackupOptions& o, const std::string& name, std::int64_t bytes) {
    // The callback gets whole kilobytes, so a file under 1024 bytes reports 0. Returning false
    // becomes a "cancelled" error, which the restores pass on unchanged.
    if (o.progress && !o.progress(name, bytes / 1024))
        return makeError("cancelled", name);
    return {};
}

// Where a database copy is made. It holds the swimmers: it stays in the data directory, where one
// that a killed program leaves goes at the next start; when the data directory cannot be written
// (a backup disc), beside the archive being written.
std::unique_ptr<store::WorkDir> copyPlace(const std::string& dataDir, const std::string& archive) {
    // When neither place is valid, the data directory's WorkDir is returned so the caller reports
    // its error.
    auto w = std::make_unique<store::WorkDir>(dataDir, "backup");
    if (!w->valid())
        if (auto beside =
                std::make_unique<store::WorkDir>(QFileInfo(q(archive)).absolutePath().toStdString(), "backup");
            beside->valid())
            return beside;
    return w;
}

// The archive of a meet directory, its database as a consistent copy.
Outcome<std::string> meetArchive(const std::string& dataDir, int number, const BackupOptions& o, int* files,
                                 const std::string& archive) {
    const std::string dir = store::meetDirectoryPath(dataDir, number);
    // The number must name an existing meet directory before any work directory is made.
    if (!store::isMeetDirectory(dataDir, store::meetDirectoryName(number)))
        return makeError("no meet in this directory", dir);
    // place is held until the function returns, so the copy in tmp stays while it is read.
    const auto place = copyPlace(dataDir, archive);
    const store::WorkDir& tmp = *place;
    if (!tmp.valid())
        return makeError(tmp.error(), dataDir);
    std::vector<std::pair<std::string, std::string>> entries;
    // Files are taken in name order and read whole. Only the meet database goes through a
    // snapshot, so a database being written still yields a consistent copy; the other files are
    // read as they stand.
    for (const QString& name : QDir(q(dir)).entryList(QDir::Files, QDir::Name)) {
        if (!belongsInBackup(name))
            continue;
        std::string bytes;
        if (name == QLatin1String(store::kMeetDbFile)) {
            const std::string copy = tmp.filePath(name.toStdString());
            if (Status s = store::snapshotDatabase(dir, store::kMeetDbFile, copy); !s)
                return s.error();
            auto b = readFileBytes(copy);
            if (!b)
                return b.error();
            bytes = std::move(*b);
        } else {
            auto b = readFileBytes(QDir(q(dir)).filePath(name).toStdString());
            if (!b)
                return b.error();
            bytes = std::move(*b);
        }
        // Progress is reported after each file is read, so a cancel stops before anything is
        // packed and no archive is written.
        if (Status s = checkProgress(o, name.toStdString(), static_cast<std::int64_t>(bytes.size())); !s)
            return s.error();
        entries.emplace_back(name.toStdString(), std::move(bytes));
    }
    const MeetTexts texts = meetTexts(dir);
    // The information file is added after the data files, and the count given back includes it.
    // DirectoryID records the meet number that restoreMeet reads back through directoryId.
    entries.emplace_back(kBackupInfoFile,
                         infoText({{"AppVersion", o.programVersion},
                                   {"AppName", "Wavelo Meet"},
                                   {"Timestamp", QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString()},
                                   {"ID", kMeetBackupId},
                                   {"Info1", wavelo::fmt("Wavelo %s - %s", "Meet", o.programVersion)},
                                   {"Info2", texts.name},
                                   {"Info3", texts.dateAndPool},
                                   {"DirectoryID", std::to_string(number)}}));
    *files = static_cast<int>(entries.size());
    return SafeZip::packEntries(entries);
}

Status writeArchive(const std::string& file, std::string bytes, bool crypt) {
    // Scrambling changes the packed bytes in place, after the caller has taken their size.
    if (crypt)
        scrambleContainer(bytes);
    return core::writeFileAtomically(file, bytes);
}

Outcome<std::string> targetFile(const std::string& typed, core::Prompter& ask) {
    // The extension is fixed first, so the overwrite question names the file that will actually be
    // written.
    const std::string file = backupFileName(typed);
    if (QFileInfo::exists(q(file)) && !ask.askYesNo(core::textFmt("G10", file)))
        return makeError("the file already there was left unchanged", file);
    return file;
}

bool isInfoName(const std::string& name) {
    const QString n = q(name);
    return n.compare(QLatin1String(kBackupInfoFile), Qt::CaseInsensitive) == 0 ||
           n.compare(QLatin1String(kOldBackupInfoFile), Qt::CaseInsensitive) == 0;
}

struct OpenedArchive {
    SafeZip zip;
    BackupInfo info;
    std::vector<ZipEntry> files; // every entry but the information file, in the archive's order
};

Outcome<OpenedArchive> openArchiveBytes(std::string bytes, const std::string& file) {
    // archiveBytes is the size of the file as read, before any unscrambling.
    const std::uint64_t size = bytes.size();
    if (isScrambledContainer(bytes))
        scrambleContainer(bytes);
    auto zip = SafeZip::open(std::move(bytes));
    if (!zip)
        return makeError(core::text("G37") + " (" + zip.error().text() + ")", file);
    OpenedArchive a{std::move(*zip), {}, {}};
    a.info.archiveBytes = size;
    std::optional<ZipEntry> infoEntry;
    for (const auto& e : a.zip.entries()) {
        // The information file is matched under either name, in any case. The first one found is
        // read, later ones are skipped, and none of them are listed among the files.
        if (isInfoName(e.name)) {
            if (!infoEntry)
                infoEntry = e;
            continue;
        }
        a.files.push_back(e);
        a.info.files.emplace_back(e.name, e.size);
    }
    if (!infoEntry)
        return makeError(core::text("G75"), file);
    // The information text is read with a 64 KiB limit. A missing or unreadable one makes the
    // archive unusable (G75).
    auto text = a.zip.read(*infoEntry, 64 * 1024);
    if (!text)
        return makeError(core::text("G75") + " (" + text.error().text() + ")", file);
    a.info.values = parseInfo(*text);
    return a;
}

Outcome<OpenedArchive> openArchive(const std::string& file) {
    auto bytes = readFileBytes(file);
    if (!bytes)
        return bytes.error();
    return openArchiveBytes(std::move(*bytes), file);
}

bool holds(const OpenedArchive& a, const std::string& name) {
    // Names compare exactly, case included.
    return std::any_of(a.files.begin(), a.files.end(), [&](const ZipEntry& e) { return e.name == name; });
}

// Unpacks the archive's files (those named in `only`, when given) into the new directory `dir`;
// errors name the archive `file` and the entry.
Status unpack(const OpenedArchive& a, const std::string& dir, const std::string& file,
              const std::vector<std::string>& only = {}, const BackupProgress& progress = {}) {
    std::uint64_t total = 0;
    std::set<std::string> seen;
    for (const ZipEntry& e : a.files) {
        const std::string& name = e.name;
        // With `only` given, other entries are skipped before any check, so a base restore ignores
        // whatever else the archive holds.
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            continue;
        // A meet or the base data is one directory of files: an entry in a subdirectory is not ours.
        if (name.empty() || name.find('/') != std::string::npos)
            return makeError("unexpected entry '" + name + "': a backup holds the files of one directory", file);
        // SQLite's side files never come from an archive: a write-ahead log beside a database it
        // does not belong to would be played into it at the first open.
        if (!belongsInBackup(q(name)))
            continue;
        // Only entries that pass the filters are tracked, so a name met twice is an error rather
        // than its second copy overwriting the first.
        if (!seen.insert(name).second)
            return makeError("the backup holds '" + name + "' twice", file);
        // Each read is capped at kEntryCap. The running total is checked after the read, so three
        // entries of 1.5 GB fail at the third.
        auto bytes = a.zip.read(e, kEntryCap);
        if (!bytes)
            return makeError(core::text("G37") + " (" + name + ": " + bytes.error().message + ")", file);
        if (progress && !progress(name, static_cast<std::int64_t>(bytes->size()) / 1024))
            return makeError("cancelled", name);
        total += bytes->size();
        if (total > kTotalCap)
            return makeError(core::text("G37") + " (the backup unpacks to more than 4 GB)", file);
        // Files are written one by one, and an error leaves the earlier ones in `dir`; for the
        // restores that is a staged work directory.
        if (Status s = store::writeNewFile(dir + "/" + name, *bytes); !s)
            return s;
    }
    return {};
}

enum class Kind { Meet, Base };

// Tables without which a database is not of its kind. A missing table of another kind is created
// when the database is opened, but a database without these holds none of what was saved.
const std::vector<std::string>& kindTables(Kind kind) {
    // Both sets hold "schwimmer", so only the other names tell the kinds apart.
    static const std::vector<std::string> meet = {"abschnitte", "rennen",  "kategorie",
                                                  "schwimmer",  "meldung", "resultate"};
    static const std::vector<std::string> base = {"disziplin", "klub", "adressen", "schwimmer"};
    return kind == Kind::Meet ? meet : base;
}

// The database an archive brings must be sound and of the kind the archive claims; the message
// says what is wrong with it (the caller names the archive).
Status checkDatabase(const std::string& dir, Kind kind) {
    const char* file = kind == Kind::Meet ? store::kMeetDbFile : store::kBaseDbFile;
    auto r = store::integrityOf(dir, file);
    if (!r)
        return makeError(std::string(file) + " in the backup cannot be read: " + r.error().message);
    // The integrity check must give exactly one row reading "ok"; any other answer is reported
    // with its first row.
    if (r->size() != 1 || r->front() != "ok")
        return makeError(std::string(file) + " in the backup is damaged: " + r->front());
    // The database is opened read-only, so the check does not change the staged copy.
    auto db = store::Database::open(dir, file, store::Database::Mode::ReadOnly);
    if (!db)
        return makeError(std::string(file) + " in the backup cannot be read: " + db.error().message);
    const auto missingOf = [&](Kind k) {
        std::vector<std::string> missing;
        for (const std::string& t : kindTables(k))
            if (!(*db)->tableExists(t))
                missing.push_back(t);
        return missing;
    };
    const std::vector<std::string> missing = missingOf(kind);
    if (missing.empty())
        return {};
    std::string list;
    for (const std::string& t : missing)
        list += (list.empty() ? "" : ", ") + t;
    // When all of the other kind's tables are there, the message names the kind the file is. A
    // meet archive whose database has disziplin, klub, adressen and schwimmer is called the base
    // database.
    const Kind other = kind == Kind::Meet ? Kind::Base : Kind::Meet;
    const std::string what =
        missingOf(other).empty()
            ? (kind == Kind::Meet ? "the base database, not a meet's" : "a meet's database, not the base database")
            : (kind == Kind::Meet ? "not a meet database" : "not a base database");
    return makeError(core::text("G74") + " (" + file + " is " + what + ": it lacks the tables " + list + ")");
}

// The meet's settings must come along, in a data version this program reads.
Status checkMeetSettings(const std::string& dir) {
    const std::string path = dir + "/meeting.ini";
    if (!QFileInfo::exists(q(path)))
        return makeError(core::text("G74") + " (the backup holds no meeting.ini)");
    core::TVelIniFile ini(path);
    if (ini.loadError())
        return makeError("meeting.ini in the backup cannot be read: " + ini.loadError()->message);
    // A file without AppVersion is taken as kDefaultFileVersion. Only a version newer than
    // kDataVersion is refused; older ones pass.
    const std::string version = ini.readString("Grunddaten", "AppVersion", std::string(store::kDefaultFileVersion));
    if (store::versionBelow(store::kDataVersion, version))
        return makeError("the meet's data version " + version + " is newer than this program reads (" +
                         std::string(store::kDataVersion) + ")");
    return {};
}

} // namespace

int BackupInfo::directoryId() const {
    const std::string v = value("DirectoryID");
    // Only 1 to 4 digits are accepted, and 0 is refused. "0042" gives 42, while "12345", "-1" and
    // "0" give 0, which restoreMeet takes as no number.
    if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(v);
    return n >= 1 && n <= 9999 ? n : 0;
}

std::string backupFileName(const std::string& typed) {
    QFileInfo fi(q(typed));
    // A ".zip" suffix in any case is kept, and no suffix gets ".zip" added. Any other suffix is
    // replaced after the complete base name: "b.bak" gives "./b.zip", since QFileInfo's path of a
    // bare name is ".", and "a/b.tar.gz" gives "a/b.tar.zip".
    if (fi.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
        return typed;
    const QString base = fi.suffix().isEmpty() ? q(typed) : fi.path() + QLatin1Char('/') + fi.completeBaseName();
    return (base + QStringLiteral(".zip")).toStdString();
}

Outcome<BackupReport> backupMeet(store::MeetStore& store, int number, const std::string& file,
                                 const BackupOptions& options, core::Prompter& ask) {
    auto target = targetFile(file, ask);
    if (!target)
        return target.error();
    int files = 0;
    auto bytes = meetArchive(store.dataDir(), number, options, &files, *target);
    if (!bytes)
        return bytes.error();
    // bytes is the packed archive's size, taken before writeArchive scrambles it.
    BackupReport r{*target, files, static_cast<std::int64_t>(bytes->size())};
    if (Status s = writeArchive(*target, std::move(*bytes), options.crypt); !s)
        return s.error();
    return r;
}

Outcome<BackupReport> backupBase(store::MeetStore& store, const std::string& file, const BackupOptions& options,
                                 core::Prompter& ask) {
    auto target = targetFile(file, ask);
    if (!target)
        return target.error();
    const auto place = copyPlace(store.dataDir(), *target);
    const store::WorkDir& tmp = *place;
    if (!tmp.valid())
        return makeError(tmp.error(), store.dataDir());
    const std::string copy = tmp.filePath(store::kBaseDbFile);
    if (Status s = store::snapshotDatabase(store.dataDir(), store::kBaseDbFile, copy); !s)
        return s.error();
    auto db = readFileBytes(copy);
    if (!db)
        return db.error();
    if (Status s = checkProgress(options, store::kBaseDbFile, static_cast<std::int64_t>(db->size())); !s)
        return s.error();
    std::vector<std::pair<std::string, std::string>> entries{{store::kBaseDbFile, std::move(*db)}};
    entries.emplace_back(kBackupInfoFile,
                         infoText({{"AppVersion", options.programVersion},
                                   {"AppName", "Wavelo Meet"},
                                   {"Timestamp", QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString()},
                                   {"ID", kBaseBackupId},
                                   {"Info1", wavelo::fmt("Wavelo %s - %s", "Meet", options.programVersion)},
                                   {"Info2", core::text("M82")},
                                   {"Info3", ""}}));
    auto bytes = SafeZip::packEntries(entries);
    if (!bytes)
        return bytes.error();
    // Two files are counted: the base database and the information file.
    BackupReport r{*target, 2, static_cast<std::int64_t>(bytes->size())};
    if (Status s = writeArchive(*target, std::move(*bytes), options.crypt); !s)
        return s.error();
    return r;
}

Outcome<BackupInfo> readBackupInfo(const std::string& file) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    return a->info;
}

Outcome<int> restoreMeet(store::MeetStore& store, const std::string& file, RestoreAs as, core::Prompter& ask,
                         const BackupProgress& progress) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    // The ID value must be the meet backup's. An archive with any other ID is refused before
    // anything is unpacked.
    if (a->info.id() != kMeetBackupId)
        return makeError(core::text("G74"), file);
    for (const char* needed : {store::kMeetDbFile, "meeting.ini"})
        if (!holds(*a, needed))
            return makeError(core::text("M126") + " " + core::text("G74") + " (the backup holds no " + needed + ")",
                             file);
    const std::string dataDir = store.dataDir();

    // Everything is unpacked and checked beside the meets before any meet is touched, and before
    // the user is asked where it goes.
    store::WorkDir staged(dataDir, "restore");
    if (!staged.valid())
        return makeError(core::text("M126") + " (" + staged.error() + ")", dataDir);
    // A cancel keeps its bare "cancelled" message so the caller can tell it from a failure; other
    // errors get M126 in front.
    if (Status s = unpack(*a, staged.path(), file, {}, progress); !s)
        return s.error().message == "cancelled" ? s.error()
                                                : makeError(core::text("M126") + " " + s.error().message, file);
    for (Status s : {checkDatabase(staged.path(), Kind::Meet), checkMeetSettings(staged.path())})
        if (!s)
            return makeError(core::text("M126") + " " + s.error().message, file);

    // An archive without a usable DirectoryID goes to the first free meet number.
    int number = a->info.directoryId();
    if (number == 0)
        number = store::firstFreeMeetNumber(dataDir);
    bool overwrite = false;
    if (store::isMeetDirectory(dataDir, store::meetDirectoryName(number))) {
        if (as == RestoreAs::Ask) {
            const std::string existing = meetTexts(store::meetDirectoryPath(dataDir, number)).name;
            // Choice 0 restores as a new meet and choice 1 overwrites; any other answer cancels
            // with nothing changed.
            const int choice = ask.askChoice(core::textFmt("M127", number, existing),
                                             {core::text("M194"), core::text("M195"), core::text("G94")}, 2, 2);
            if (choice != 0 && choice != 1)
                return makeError("cancelled", file);
            as = choice == 0 ? RestoreAs::NewMeet : RestoreAs::Overwrite;
        }
        if (as == RestoreAs::NewMeet) {
            number = store::firstFreeMeetNumber(dataDir);
            // The copy must not pass for the meet it was made from: its name says it was restored.
            // Changed in memory and written whole: the work folder is held by the restore, so the
            // settings file's own folder lock would wait for it.
            const std::string path = QDir(q(staged.path())).filePath(QStringLiteral("meeting.ini")).toStdString();
            QFile f(q(path));
            if (!f.open(QIODevice::ReadOnly))
                return makeError(core::text("M126") + " (meeting.ini cannot be read)", file);
            const QByteArray bytes = f.readAll();
            f.close();
            // The settings are edited in memory and written with writeFileAtomically, so no
            // settings-file lock is taken on the staged folder.
            core::TVelMemIniFile ini(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            store::MainData md = store::MainData::load(ini);
            const std::string when = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm").toStdString();
            if (Status s = md.set("edtBez", core::textFmt("M431", md.name(), when)); !s)
                return makeError(core::text("M126") + " " + s.error().message, file);
            if (Status s = md.save(ini); !s)
                return makeError(core::text("M126") + " " + s.error().message, file);
            if (Status s = core::writeFileAtomically(path, ini.text()); !s)
                return makeError(core::text("M126") + " " + s.error().message, file);
        } else {
            overwrite = true;
        }
    }
    // For a meet not being overwritten, the directory may exist but must be empty, hidden files
    // included. The empty directory is then removed so that replaceMeetDirectory can put the
    // staged one in its place.
    const std::string target = store::meetDirectoryPath(dataDir, number);
    if (!overwrite && QFileInfo::exists(q(target)) &&
        !QDir(q(target)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return makeError(core::text("M126") + " (the directory holds files but no meet; move them away first)", target);
    if (!overwrite)
        QDir(q(dataDir)).rmdir(q(store::meetDirectoryName(number)));
    // An open meet of that number is closed before its directory is replaced. A database still
    // held elsewhere then stops the overwrite with kMeetInUse.
    if (store.openMeetNumber() == number)
        store.closeMeet();
    if (overwrite && store::meetDatabaseInUse(target))
        return makeError(kMeetInUse, target);
    // The whole directory is replaced at once: database, its log files and meeting.ini are always
    // the old meet's or the new one's together.
    if (Status s = store::replaceMeetDirectory(dataDir, target, staged); !s)
        return makeError(core::text("M126") + " (" + s.error().message + ")", target);
    return number;
}

Status restoreBase(store::MeetStore& store, const std::string& file, core::Prompter& ask,
                   const BackupProgress& progress) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    if (a->info.id() != kBaseBackupId)
        return makeError(core::text("G74"), file);
    if (!holds(*a, store::kBaseDbFile))
        return makeError(
            core::text("M128") + " " + core::text("G74") + " (the backup holds no " + store::kBaseDbFile + ")", file);
    store::WorkDir staged(store.dataDir(), "restore");
    if (!staged.valid())
        return makeError(core::text("M128") + " (" + staged.error() + ")", store.dataDir());
    // Only the base database is taken from the archive, whatever else it holds.
    if (Status s = unpack(*a, staged.path(), file, {store::kBaseDbFile}, progress); !s)
        return s.error().message == "cancelled" ? s.error()
                                                : makeError(core::text("M128") + " " + s.error().message, file);
    if (Status s = checkDatabase(staged.path(), Kind::Base); !s)
        return makeError(core::text("M128") + " " + s.error().message, file);
    // The question comes only after the archive has been unpacked and checked, so a bad backup is
    // refused without asking.
    if (!ask.askYesNo(core::text("M129")))
        return makeError("cancelled", file);
    store::Database* base = store.base().dbStamm();
    if (!base)
        return makeError(core::text("M128") + " (the base data are not open)", store.dataDir());
    // One write transaction of the base database: other programs and an interruption see the old
    // base data or the new, and SQLite keeps its log files with the right database.
    if (Status s = store::copyDatabaseInto(staged.path(), store::kBaseDbFile, *base); !s)
        return makeError(core::text("M128") + " " + s.error().text(), file);
    // The base is opened again so the store reads the restored data; its status is the result.
    return store.openBase();
}

Outcome<BackupReport> quickBackup(store::MeetStore& store, const std::string& dir) {
    const int number = store.openMeetNumber();
    // Copies the open meet's directory file by file into an existing directory, with no archive
    // and no information file.
    if (number <= 0)
        return makeError("no meet is open", "quick backup");
    if (dir.empty() || !QFileInfo(q(dir)).isDir())
        return makeError("the quick backup directory does not exist", dir);
    const std::string source = store::meetDirectoryPath(store.dataDir(), number);
    // r.file holds the target directory, and the file count and bytes are summed in the loop.
    BackupReport r{dir, 0, 0};
    for (const QString& name : QDir(q(source)).entryList(QDir::Files, QDir::Name)) {
        if (!belongsInBackup(name))
            continue;
        const std::string to = QDir(q(dir)).filePath(name).toStdString();
        if (name == QLatin1String(store::kMeetDbFile)) {
            const std::string part =
                QDir(q(dir)).filePath(QStringLiteral(".") + name + QStringLiteral(".part")).toStdString();
            // A copy left by a killed run, or a link planted under its name, goes first: the
            // database engine would write through a link.
            ::unlink(part.c_str());
            if (Status s = store::snapshotDatabase(source, store::kMeetDbFile, part); !s)
                return s.error();
            // Replaces the earlier copy in one step: a copy is never half written.
            QFile::remove(q(to) + QStringLiteral("-wal"));
            QFile::remove(q(to) + QStringLiteral("-shm"));
            if (std::rename(part.c_str(), to.c_str()) != 0)
                return makeError("cannot replace the copy", to);
            // The size is taken from the renamed copy on disk.
            r.bytes += QFileInfo(q(to)).size();
        } else {
            auto bytes = readFileBytes(QDir(q(source)).filePath(name).toStdString());
            if (!bytes)
                return bytes.error();
            // Each of the other files is written atomically, one at a time.
            if (Status s = core::writeFileAtomically(to, *bytes); !s)
                return s.error();
            r.bytes += static_cast<std::int64_t>(bytes->size());
        }
        // Every copied file counts, the database included.
        ++r.files;
    }
    return r;
}

std::string autoBackupDirectory(const std::string& dataDir) {
    return QDir(q(dataDir)).filePath(QStringLiteral("backups")).toStdString();
}

Outcome<AutoBackup> writeAutoBackup(const std::string& dataDir, int number, const std::string& programVersion,
                                    int keep) {
    const QString dir = q(autoBackupDirectory(dataDir));
    if (!QDir().mkpath(dir))
        return makeError("the backup directory cannot be created", dir.toStdString());
    BackupOptions o;
    o.programVersion = programVersion;
    int files = 0;
    // The archive path only places the database copy beside it when the data directory has no
    // usable work directory; nothing is written under that name.
    auto bytes = meetArchive(dataDir, number, o, &files, dir.toStdString() + "/archive.zip");
    if (!bytes)
        return bytes.error();
    AutoBackup b;
    b.meet = number;
    // The name is "<meet directory>-yyyyMMdd-HHmmss.zip", split from one 14-digit timestamp, so
    // two backups made in the same second share a name. Automatic backups are never scrambled.
    b.timestamp = QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString();
    b.file = QDir(dir)
                 .filePath(q(store::meetDirectoryName(number) + "-" + b.timestamp.substr(0, 8) + "-" +
                             b.timestamp.substr(8) + ".zip"))
                 .toStdString();
    b.bytes = static_cast<std::int64_t>(bytes->size());
    if (Status s = core::writeFileAtomically(b.file, *bytes); !s)
        return s.error();
    const auto all = listAutoBackups(dataDir, number);
    // listAutoBackups returns the newest first, so everything from index keep on is removed. A
    // keep below 1 still keeps one, and keep 3 with five files removes the two oldest.
    for (size_t i = static_cast<size_t>(std::max(keep, 1)); i < all.size(); ++i)
        QFile::remove(q(all[i].file));
    return b;
}

std::vector<AutoBackup> listAutoBackups(const std::string& dataDir, int meet) {
    std::vector<AutoBackup> out;
    // Only names of "M", four digits, eight digits and six digits with ".zip" are listed. The meet
    // number comes from the four digits and the timestamp from the other fourteen.
    static const QRegularExpression re(QStringLiteral("^M(\\d{4})-(\\d{8})-(\\d{6})\\.zip$"));
    const QDir dir(q(autoBackupDirectory(dataDir)));
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("M*.zip")}, QDir::Files)) {
        const auto m = re.match(fi.fileName());
        if (!m.hasMatch())
            continue;
        AutoBackup b{fi.filePath().toStdString(), m.captured(1).toInt(), (m.captured(2) + m.captured(3)).toStdString(),
                     fi.size()};
        // A meet of 0 lists the backups of every meet.
        if (meet == 0 || b.meet == meet)
            out.push_back(std::move(b));
    }
    // Fixed-width timestamps compare as text in time order, newest first; equal ones fall back to
    // the path, descending.
    std::sort(out.begin(), out.end(), [](const AutoBackup& x, const AutoBackup& y) {
        return x.timestamp != y.timestamp ? x.timestamp > y.timestamp : x.file > y.file;
    });
    return out;
}

// Only the meet database is unpacked into `dir` and then checked; unpack errors come back
// unchanged.
Status extractMeetDatabase(const std::string& file, const std::string& dir) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    if (a->info.id() != kMeetBackupId)
        return makeError(core::text("G74"), file);
    if (!holds(*a, store::kMeetDbFile))
        return makeError(core::text("G74") + " (the backup holds no " + store::kMeetDbFile + ")", file);
    if (Status s = unpack(*a, dir, file, {store::kMeetDbFile}); !s)
        return s;
    if (Status s = checkDatabase(dir, Kind::Meet); !s)
        return makeError(s.error().message, file);
    return {};
}

} // namespace wavelo::exchange
