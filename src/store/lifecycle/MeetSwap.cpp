#include "store/lifecycle/MeetSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wavelo::store {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string uniqueTag() {
    return std::to_string(::getpid()) + "-" +
           QString::number(QRandomGenerator::global()->generate64(), 36).toStdString();
}

std::string join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Durability of renames and new names: the directory that holds them is synced.
void syncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An open descriptor of `path` with an exclusive flock, or -1 when someone holds it (or it is gone).
int lockPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int lockDir(const std::string& path) { return lockPath(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW); }

std::string sysError(const std::string& what) { return what + ": " + std::strerror(errno); }

// rename(2) that never replaces: a directory that appeared at the target is not overwritten.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    if (exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

void removeTree(const std::string& path) { QDir(q(path)).removeRecursively(); }

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

// A work directory is private while it is built; in place it gets what any new meet gets.
void giveUsualPermissions(const std::string& dir) {
    const mode_t mask = currentUmask();
    for (const QString& name : QDir(q(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        ::chmod((dir + "/" + name.toStdString()).c_str(), 0666 & ~mask);
    ::chmod(dir.c_str(), 0777 & ~mask);
}

constexpr const char* kJournalSuffix = ".journal";

struct Journal {
    std::string target, staged, aside;
    bool complete = false;
};

// A name the journal may give: one entry of the data directory, nothing that leads elsewhere.
bool plainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

Journal parseJournal(int fd) {
    std::string text;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536;)
        text.append(buf, static_cast<std::size_t>(got));
    Journal j;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break; // a line without its end was being written
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "target")
            j.target = value;
        else if (key == "staged")
            j.staged = value;
        else if (key == "aside")
            j.aside = value;
        else if (line == "end")
            j.complete = plainName(j.target) && plainName(j.staged) && plainName(j.aside);
    }
    return j;
}

} // namespace

WorkDir::WorkDir(const std::string& parent, const std::string& prefix) {
    const std::string path = join(parent, "." + prefix + "-" + uniqueTag());
    // Only this user reads a work copy: it holds the meet's swimmers.
    if (::mkdir(path.c_str(), 0700) != 0) {
        m_error = sysError("cannot create a work directory " + path);
        return;
    }
    m_fd = lockDir(path);
    if (m_fd < 0) {
        m_error = sysError("cannot lock the work directory " + path);
        ::rmdir(path.c_str());
        return;
    }
    m_path = path;
}

WorkDir::~WorkDir() {
    if (m_fd < 0)
        return;
    if (!m_keep)
        removeTree(m_path);
    ::close(m_fd);
}

Status writeNewFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return makeError(sysError("cannot create the file"), path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const Error e = makeError(sysError("cannot write the file"), path);
            ::close(fd);
            return e;
        }
        done += static_cast<std::size_t>(n);
    }
    // The disk starts on it now; whoever needs it durable syncs later without a long wait.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0)
        return makeError(sysError("cannot write the file"), path);
    return {};
}

bool meetDatabaseInUse(const std::string& meetDir) {
    struct stat st;
    const std::string shm = meetDir + "/meeting.sqlite-shm";
    if (::stat(shm.c_str(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // "1: POSIX  ADVISORY  READ 1234 08:02:131 128 128": the "dead man switch" byte every open
    // connection holds (offset 128 of the -shm file).
    const QByteArray device = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(static_cast<qulonglong>(st.st_ino));
    const QByteArray me = QByteArray::number(::getpid());
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // An OFD lock shows pid -1: it may be this program's, which holds none on a meet it closed.
        if (f.size() >= 8 && f[5] == device && f[6].toLongLong() <= 128 &&
            (f[7] == "EOF" || f[7].toLongLong() >= 128) && f[4] != me)
            return true;
    }
    return false;
}

Status replaceMeetDirectory(const std::string& dataDir, const std::string& target, WorkDir& staged) {
    if (!staged.valid())
        return makeError(staged.error(), target);
    giveUsualPermissions(staged.path());
    // Everything staged reaches the disk before the renames that make it the meet. The files were
    // written without waiting for the disk; their writes overlap, so syncing them now costs little
    // more than the last one (a sync of the whole file system would wait for every other program's
    // writes too).
    for (const QString& name : QDir(q(staged.path())).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string file = staged.filePath(name.toStdString());
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || ::fsync(fd) != 0) {
            const Error e = makeError(sysError("the restored file could not be written to disk"), file);
            if (fd >= 0)
                ::close(fd);
            return e;
        }
        ::close(fd);
    }
    syncDir(staged.path());
    if (!exists(target)) {
        if (renameNoReplace(staged.path(), target) != 0)
            return makeError(sysError("the meet directory could not be created"), target);
        syncDir(dataDir);
        staged.release();
        return {};
    }
    // The old meet is locked while it is swapped: a second restore of it waits its turn, and the
    // cleanup at another program's start leaves it alone while it is aside.
    const int oldFd = lockDir(target);
    if (oldFd < 0)
        return makeError("another restore is replacing this meet right now", target);
    struct CloseOld {
        int fd;
        ~CloseOld() { ::close(fd); }
    } closeOld{oldFd};

    const std::string tag = uniqueTag();
    const std::string asideName = ".aside-" + tag;
    const std::string aside = join(dataDir, asideName);
    const std::string journal = join(dataDir, ".swap-" + tag + kJournalSuffix);
    const int jfd = ::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (jfd < 0)
        return makeError(sysError("cannot write the restore journal"), journal);
    struct CloseJournal {
        int fd;
        ~CloseJournal() { ::close(fd); }
    } closeJournal{jfd};
    ::flock(jfd, LOCK_EX);
    const std::string text = "target=" + QFileInfo(q(target)).fileName().toStdString() +
                             "\nstaged=" + QFileInfo(q(staged.path())).fileName().toStdString() +
                             "\naside=" + asideName + "\nend\n";
    if (::write(jfd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(jfd) != 0) {
        const Error e = makeError(sysError("cannot write the restore journal"), journal);
        ::unlink(journal.c_str());
        return e;
    }
    syncDir(dataDir);

    if (::rename(target.c_str(), aside.c_str()) != 0) {
        const Error e = makeError(sysError("the meet directory could not be moved aside"), target);
        ::unlink(journal.c_str());
        return e;
    }
    if (renameNoReplace(staged.path(), target) != 0) {
        const Error e = makeError(sysError("the restored meet could not be put in place"), target);
        if (::rename(aside.c_str(), target.c_str()) == 0)
            ::unlink(journal.c_str());
        // Otherwise the journal stays: the next start puts one of the two in place.
        return e;
    }
    syncDir(dataDir);
    ::unlink(journal.c_str());
    syncDir(dataDir);
    staged.release();
    removeTree(aside);
    return {};
}

std::vector<std::string> recoverDataDirectory(const std::string& dataDir) {
    std::vector<std::string> done;
    const QDir data(q(dataDir));
    if (!data.exists())
        return done;
    // Directories a journal still names belong to that journal, whoever holds it.
    std::set<std::string> named;
    for (const QString& name :
         data.entryList({QStringLiteral(".swap-*") + kJournalSuffix}, QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string path = join(dataDir, name.toStdString());
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } close{fd};
        const bool mine = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        struct stat a, b;
        if (mine && (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0 || a.st_ino != b.st_ino))
            continue; // finished and removed while we waited for it
        const Journal j = parseJournal(fd);
        if (!mine) {
            // Its program is still at work.
            named.insert({j.staged, j.aside});
            continue;
        }
        if (!j.complete) {
            // It was being written: nothing had been renamed yet.
            ::unlink(path.c_str());
            syncDir(dataDir);
            continue;
        }
        const std::string target = join(dataDir, j.target), staged = join(dataDir, j.staged),
                          aside = join(dataDir, j.aside);
        if (!exists(aside)) {
            done.push_back(j.target + ": an interrupted restore was undone; the meet is as it was");
        } else if (!exists(target)) {
            if (exists(staged) && renameNoReplace(staged, target) == 0)
                done.push_back(j.target + ": an interrupted restore was finished");
            else if (::rename(aside.c_str(), target.c_str()) == 0)
                done.push_back(j.target + ": an interrupted restore was undone; the meet is as it was");
            else {
                named.insert({j.staged, j.aside});
                done.push_back(j.target + ": an interrupted restore could not be finished: the meet is in " + aside);
                continue;
            }
        } else if (exists(staged)) {
            // Both the new and the old meet are there and something else took the name: keep all.
            named.insert({j.staged, j.aside});
            done.push_back(j.target + ": an interrupted restore left " + staged + " and " + aside +
                           "; they are kept for a look");
            continue;
        } else {
            done.push_back(j.target + ": an interrupted restore was finished");
        }
        syncDir(dataDir);
        ::unlink(path.c_str());
        syncDir(dataDir);
        // Whatever of the two is not the meet now is left over and goes with the sweep below.
    }

    // Work copies of processes that are gone, whatever their age.
    for (const QString& name : data.entryList({QStringLiteral(".restore-*"), QStringLiteral(".backup-*"),
                                               QStringLiteral(".aside-*"), QStringLiteral("tmp$$*")},
                                              QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const std::string n = name.toStdString();
        if (named.count(n))
            continue;
        const std::string path = join(dataDir, n);
        const int fd = lockDir(path);
        if (fd < 0)
            continue; // in use
        removeTree(path);
        ::close(fd);
        done.push_back(n + ": a work copy left by an interrupted program was removed");
    }
    return done;
}

} // namespace wavelo::store
