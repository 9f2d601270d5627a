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
#include "store/lifecycle/MeetStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace wavelo::exchange {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What one unpacked file of an archive may hold, and all of them together: a meet database of
// the largest meets is some tens of megabytes.
constexpr std::uint64_t kEntryCap = 2ull * 1024 * 1024 * 1024;
constexpr std::uint64_t kTotalCap = 4ull * 1024 * 1024 * 1024;

Outcome<std::string> readFileBytes(const std::string& path) {
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read: " + f.errorString().toStdString(), path);
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

std::string infoText(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (const auto& [k, v] : values)
        out += k + "=" + v + "\r\n";
    return out;
}

std::map<std::string, std::string> parseInfo(const std::string& text) {
    std::map<std::string, std::string> out;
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
    core::TVelIniFile ini(QDir(q(meetDir)).filePath(QStringLiteral("meeting.ini")).toStdString());
    const store::MainData md = store::MainData::load(ini);
    const QDate d = store::parseMainDate(md.get("edtDatum"));
    return {md.name(), (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string()) + " - " +
                           core::poolName(md.poolIndex())};
}

Status checkProgress(const BackupOptions& o, const std::string& name, std::int64_t bytes) {
    if (o.progress && !o.progress(name, bytes / 1024))
        return makeError("cancelled", name);
    return {};
}

// The archive of a meet directory, its database as a consistent copy.
Outcome<std::string> meetArchive(const std::string& dataDir, int number, const BackupOptions& o, int* files) {
    const std::string dir = store::meetDirectoryPath(dataDir, number);
    if (!store::isMeetDirectory(dataDir, store::meetDirectoryName(number)))
        return makeError("no meet in this directory", dir);
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return makeError("no temporary directory", tmp.errorString().toStdString());
    std::vector<std::pair<std::string, std::string>> entries;
    for (const QString& name : QDir(q(dir)).entryList(QDir::Files, QDir::Name)) {
        if (!belongsInBackup(name))
            continue;
        std::string bytes;
        if (name == QLatin1String(store::kMeetDbFile)) {
            const std::string copy = tmp.filePath(name).toStdString();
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
        if (Status s = checkProgress(o, name.toStdString(), static_cast<std::int64_t>(bytes.size())); !s)
            return s.error();
        entries.emplace_back(name.toStdString(), std::move(bytes));
    }
    const MeetTexts texts = meetTexts(dir);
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
    if (crypt)
        scrambleContainer(bytes);
    return core::writeFileAtomically(file, bytes);
}

Outcome<std::string> targetFile(const std::string& typed, core::Prompter& ask) {
    const std::string file = backupFileName(typed);
    if (QFileInfo::exists(q(file)) && !ask.askYesNo(core::textFmt("G10", file)))
        return makeError("the file already there was left unchanged", file);
    return file;
}

struct OpenedArchive {
    SafeZip zip;
    BackupInfo info;
};

Outcome<OpenedArchive> openArchive(const std::string& file) {
    auto bytes = readFileBytes(file);
    if (!bytes)
        return bytes.error();
    const std::uint64_t size = bytes->size();
    if (isScrambledContainer(*bytes))
        scrambleContainer(*bytes);
    auto zip = SafeZip::open(std::move(*bytes));
    if (!zip)
        return makeError(core::text("G37") + " (" + zip.error().text() + ")", file);
    OpenedArchive a{std::move(*zip), {}};
    a.info.archiveBytes = size;
    std::string infoName;
    for (const auto& e : a.zip.entries()) {
        const QString n = q(e.name);
        if (n.compare(QLatin1String(kBackupInfoFile), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String(kOldBackupInfoFile), Qt::CaseInsensitive) == 0)
            infoName = e.name;
        else
            a.info.files.emplace_back(e.name, e.size);
    }
    if (infoName.empty())
        return makeError(core::text("G75"), file);
    auto text = a.zip.read(infoName, 64 * 1024);
    if (!text)
        return makeError(core::text("G75") + " (" + text.error().text() + ")", file);
    a.info.values = parseInfo(*text);
    return a;
}

// Unpacks the named entries (all but the information file when `only` is empty) into `dir`.
Status unpack(const OpenedArchive& a, const QString& dir, const std::vector<std::string>& only = {},
              const BackupProgress& progress = {}) {
    std::uint64_t total = 0;
    for (const auto& [name, size] : a.info.files) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            continue;
        // A meet or the base data is one directory of files: an entry in a subdirectory is not ours.
        if (name.find('/') != std::string::npos || name.empty())
            return makeError("unexpected entry in the backup: '" + name + "'", dir.toStdString());
        auto bytes = a.zip.read(name, kEntryCap);
        if (!bytes)
            return makeError(core::text("G37") + " (" + bytes.error().text() + ")", name);
        if (progress && !progress(name, static_cast<std::int64_t>(bytes->size()) / 1024))
            return makeError("cancelled", name);
        total += bytes->size();
        if (total > kTotalCap)
            return makeError(core::text("G37") + " (the backup unpacks to more than 4 GB)", name);
        if (Status s = core::writeFileAtomically(QDir(dir).filePath(q(name)).toStdString(), *bytes); !s)
            return s;
    }
    return {};
}

// Directories of restores that a killed program left behind; an hour old is surely nobody's.
void removeStaleRestores(const std::string& dataDir) {
    const QDir d(q(dataDir));
    for (const QFileInfo& fi :
         d.entryInfoList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (fi.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QDir(fi.filePath()).removeRecursively();
}

Status checkIntegrity(const QString& dir, const char* file) {
    auto r = store::integrityOf(dir.toStdString(), file);
    if (!r)
        return makeError("the database in the backup cannot be read: " + r.error().text(), file);
    if (r->size() != 1 || r->front() != "ok")
        return makeError("the database in the backup is damaged: " + r->front(), file);
    return {};
}

} // namespace

int BackupInfo::directoryId() const {
    const std::string v = value("DirectoryID");
    if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(v);
    return n >= 1 && n <= 9999 ? n : 0;
}

std::string backupFileName(const std::string& typed) {
    QFileInfo fi(q(typed));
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
    auto bytes = meetArchive(store.dataDir(), number, options, &files);
    if (!bytes)
        return bytes.error();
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
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return makeError("no temporary directory", tmp.errorString().toStdString());
    const std::string copy = tmp.filePath(QLatin1String(store::kBaseDbFile)).toStdString();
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
    if (a->info.id() != kMeetBackupId)
        return makeError(core::text("G74"), file);
    if (std::none_of(a->info.files.begin(), a->info.files.end(),
                     [](const auto& f) { return f.first == store::kMeetDbFile; }))
        return makeError("the backup holds no meet database of this program (" + std::string(store::kMeetDbFile) + ")",
                         file);
    const std::string dataDir = store.dataDir();
    int number = a->info.directoryId();
    if (number == 0)
        number = store::firstFreeMeetNumber(dataDir);
    bool overwrite = false;
    if (store::isMeetDirectory(dataDir, store::meetDirectoryName(number))) {
        if (as == RestoreAs::Ask) {
            const std::string existing = meetTexts(store::meetDirectoryPath(dataDir, number)).name;
            const int choice = ask.askChoice(core::textFmt("M127", number, existing),
                                             {core::text("M194"), core::text("M195"), core::text("G94")}, 2, 2);
            if (choice != 0 && choice != 1)
                return makeError("cancelled", file);
            as = choice == 0 ? RestoreAs::NewMeet : RestoreAs::Overwrite;
        }
        if (as == RestoreAs::NewMeet)
            number = store::firstFreeMeetNumber(dataDir);
        else
            overwrite = true;
    }

    // Everything is unpacked and checked beside the meets before any meet is touched.
    removeStaleRestores(dataDir);
    QTemporaryDir tmp(QDir(q(dataDir)).filePath(QStringLiteral(".restore-XXXXXX")));
    if (!tmp.isValid())
        return makeError(core::text("M126") + " (" + tmp.errorString().toStdString() + ")", dataDir);
    if (Status s = unpack(*a, tmp.path(), {}, progress); !s)
        return s.error().message == "cancelled" ? s.error()
                                                : makeError(core::text("M126") + " " + s.error().text(), file);
    if (Status s = checkIntegrity(tmp.path(), store::kMeetDbFile); !s)
        return makeError(core::text("M126") + " " + s.error().text(), file);

    const std::string target = store::meetDirectoryPath(dataDir, number);
    if (!overwrite) {
        // One rename: the meet appears whole or not at all.
        if (!QDir().rename(tmp.path(), q(target)))
            return makeError(core::text("M126") + " (the meet directory could not be created)", target);
        tmp.setAutoRemove(false);
        return number;
    }
    if (store.openMeetNumber() == number)
        store.closeMeet();
    {
        auto db = store::Database::open(target, store::kMeetDbFile);
        if (!db)
            return makeError(core::text("M126") + " " + db.error().text(), target);
        if (Status s = store::copyDatabaseInto(tmp.path().toStdString(), store::kMeetDbFile, **db); !s)
            return makeError(core::text("M126") + " " + s.error().text(), target);
    }
    for (const auto& [name, size] : a->info.files) {
        if (name == store::kMeetDbFile)
            continue;
        auto bytes = readFileBytes(QDir(tmp.path()).filePath(q(name)).toStdString());
        if (!bytes)
            return makeError(core::text("M126") + " " + bytes.error().text(), target);
        if (Status s = core::writeFileAtomically(QDir(q(target)).filePath(q(name)).toStdString(), *bytes); !s)
            return makeError(core::text("M126") + " " + s.error().text(), target);
    }
    return number;
}

Status restoreBase(store::MeetStore& store, const std::string& file, core::Prompter& ask,
                   const BackupProgress& progress) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    if (a->info.id() != kBaseBackupId)
        return makeError(core::text("G74"), file);
    if (std::none_of(a->info.files.begin(), a->info.files.end(),
                     [](const auto& f) { return f.first == store::kBaseDbFile; }))
        return makeError("the backup holds no base database of this program (" + std::string(store::kBaseDbFile) + ")",
                         file);
    if (!ask.askYesNo(core::text("M129")))
        return makeError("cancelled", file);
    QTemporaryDir tmp(QDir(q(store.dataDir())).filePath(QStringLiteral(".restore-XXXXXX")));
    if (!tmp.isValid())
        return makeError(core::text("M128"), store.dataDir());
    // Only the base database is taken from the archive, whatever else it holds.
    if (Status s = unpack(*a, tmp.path(), {store::kBaseDbFile}, progress); !s)
        return s.error().message == "cancelled" ? s.error()
                                                : makeError(core::text("M128") + " " + s.error().text(), file);
    if (Status s = checkIntegrity(tmp.path(), store::kBaseDbFile); !s)
        return makeError(core::text("M128") + " " + s.error().text(), file);
    store::Database* base = store.base().dbStamm();
    if (!base)
        return makeError(core::text("M128") + " (the base data are not open)", store.dataDir());
    if (Status s = store::copyDatabaseInto(tmp.path().toStdString(), store::kBaseDbFile, *base); !s)
        return makeError(core::text("M128") + " " + s.error().text(), file);
    return store.openBase();
}

Outcome<BackupReport> quickBackup(store::MeetStore& store, const std::string& dir) {
    const int number = store.openMeetNumber();
    if (number <= 0)
        return makeError("no meet is open", "quick backup");
    if (dir.empty() || !QFileInfo(q(dir)).isDir())
        return makeError("the quick backup directory does not exist", dir);
    const std::string source = store::meetDirectoryPath(store.dataDir(), number);
    BackupReport r{dir, 0, 0};
    for (const QString& name : QDir(q(source)).entryList(QDir::Files, QDir::Name)) {
        if (!belongsInBackup(name))
            continue;
        const std::string to = QDir(q(dir)).filePath(name).toStdString();
        if (name == QLatin1String(store::kMeetDbFile)) {
            const std::string part =
                QDir(q(dir)).filePath(QStringLiteral(".") + name + QStringLiteral(".part")).toStdString();
            if (Status s = store::snapshotDatabase(source, store::kMeetDbFile, part); !s)
                return s.error();
            // Replaces the earlier copy in one step: a copy is never half written.
            QFile::remove(q(to) + QStringLiteral("-wal"));
            QFile::remove(q(to) + QStringLiteral("-shm"));
            if (std::rename(part.c_str(), to.c_str()) != 0)
                return makeError("cannot replace the copy", to);
            r.bytes += QFileInfo(q(to)).size();
        } else {
            auto bytes = readFileBytes(QDir(q(source)).filePath(name).toStdString());
            if (!bytes)
                return bytes.error();
            if (Status s = core::writeFileAtomically(to, *bytes); !s)
                return s.error();
            r.bytes += static_cast<std::int64_t>(bytes->size());
        }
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
    auto bytes = meetArchive(dataDir, number, o, &files);
    if (!bytes)
        return bytes.error();
    AutoBackup b;
    b.meet = number;
    b.timestamp = QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString();
    b.file = QDir(dir)
                 .filePath(q(store::meetDirectoryName(number) + "-" + b.timestamp.substr(0, 8) + "-" +
                             b.timestamp.substr(8) + ".zip"))
                 .toStdString();
    b.bytes = static_cast<std::int64_t>(bytes->size());
    if (Status s = core::writeFileAtomically(b.file, *bytes); !s)
        return s.error();
    const auto all = listAutoBackups(dataDir, number);
    for (size_t i = static_cast<size_t>(std::max(keep, 1)); i < all.size(); ++i)
        QFile::remove(q(all[i].file));
    return b;
}

std::vector<AutoBackup> listAutoBackups(const std::string& dataDir, int meet) {
    std::vector<AutoBackup> out;
    static const QRegularExpression re(QStringLiteral("^M(\\d{4})-(\\d{8})-(\\d{6})\\.zip$"));
    const QDir dir(q(autoBackupDirectory(dataDir)));
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("M*.zip")}, QDir::Files)) {
        const auto m = re.match(fi.fileName());
        if (!m.hasMatch())
            continue;
        AutoBackup b{fi.filePath().toStdString(), m.captured(1).toInt(), (m.captured(2) + m.captured(3)).toStdString(),
                     fi.size()};
        if (meet == 0 || b.meet == meet)
            out.push_back(std::move(b));
    }
    std::sort(out.begin(), out.end(), [](const AutoBackup& x, const AutoBackup& y) {
        return x.timestamp != y.timestamp ? x.timestamp > y.timestamp : x.file > y.file;
    });
    return out;
}

Status extractMeetDatabase(const std::string& file, const std::string& dir) {
    auto a = openArchive(file);
    if (!a)
        return a.error();
    if (a->info.id() != kMeetBackupId)
        return makeError(core::text("G74"), file);
    if (Status s = unpack(*a, q(dir), {store::kMeetDbFile}); !s)
        return s;
    if (!QFileInfo::exists(QDir(q(dir)).filePath(QLatin1String(store::kMeetDbFile))))
        return makeError("the backup holds no meet database of this program", file);
    return checkIntegrity(q(dir), store::kMeetDbFile);
}

} // namespace wavelo::exchange
