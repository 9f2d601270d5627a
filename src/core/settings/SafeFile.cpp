/*
 * Reads whole files and writes them through a temporary file in the target's folder. placeOfPath
 * and placeInFolder resolve a path to a Place: an open descriptor of the folder plus the final
 * name. Every later stat, create, chmod, rename and unlink runs relative to that descriptor.
 * SafeOutputFile::open or openInFolder builds the Place and hands it to Impl::begin, which creates
 * the temporary file. write() fills it through a QFile, commit() syncs it and renames it over the
 * target, and cancel() or the destructor unlinks it.
 */
#include "core/settings/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace wavelo::core {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

std::string why(int err) { return std::strerror(err); }

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Owns one POSIX descriptor and closes it on destruction or reset. A move hands the descriptor
// over and leaves the source at -1, so it is closed only once.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The folder that will hold the file, opened, and the file's own name in it.
struct Place {
    Fd dir;
    std::string name;
    std::string path; // for messages
};

Outcome<Place> placeOfPath(const std::string& path) {
    if (path.empty())
        return makeError("no file name given", path);
    // The path is split at the last slash. "a/b.ini" opens "a" for "b.ini", "/b.ini" opens "/",
    // and "b.ini" opens ".". "a/" leaves an empty name and is refused.
    const auto slash = path.rfind('/');
    Place p;
    p.name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : path.substr(0, slash);
    p.path = path;
    if (p.name.empty() || p.name == "." || p.name == "..")
        return makeError("not a file name", path);
    p.dir = Fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!p.dir.valid())
        return makeError("cannot write the file: the folder cannot be opened: " + why(errno), path);
    return p;
}

// Walks `relative` down from `folder` one name at a time, never through a link.
Outcome<Place> placeInFolder(const std::string& folder, const std::string& relative) {
    const std::string base = folder.empty() ? std::string(".") : folder;
    const std::string full = joinPath(base, relative);
    if (relative.empty() || relative.front() == '/')
        return makeError("not a name inside the output folder", full);
    std::vector<std::string> parts;
    size_t from = 0;
    // The loop uses <= so that an empty trailing part is still read. "a//./b.html" yields [a,
    // b.html], and ".." in any position is refused before anything is opened or created.
    while (from <= relative.size()) {
        size_t to = relative.find('/', from);
        if (to == std::string::npos)
            to = relative.size();
        std::string part = relative.substr(from, to - from);
        if (part == "..")
            return makeError("not a name inside the output folder", full);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        from = to + 1;
    }
    if (parts.empty())
        return makeError("not a file name", full);
    // Only the base folder is created by path. The parts below it are created one at a time by
    // mkdirat, relative to the open descriptor.
    if (!QFileInfo::exists(q(base)))
        QDir().mkpath(q(base));
    Place p;
    p.path = full;
    p.dir = Fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!p.dir.valid())
        return makeError("the output folder cannot be opened: " + why(errno), base);
    std::string walked = base;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        walked = joinPath(walked, parts[i]);
        int fd = ::openat(p.dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // EEXIST is tolerated because another writer may create the folder between the failed
            // open and mkdirat; the open is then tried once more.
            if (::mkdirat(p.dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
                return makeError("the folder cannot be created: " + why(errno), walked);
            fd = ::openat(p.dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            // errno is saved first because fstatat overwrites it. fstatat only decides which of
            // the two messages to give.
            const int err = errno;
            struct stat st {};
            if (::fstatat(p.dir.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return makeError("is a link; nothing is written through a link inside the output folder", walked);
            return makeError("the folder cannot be opened: " + why(err), walked);
        }
        p.dir = Fd(fd);
    }
    // The last part is the file name and is not opened here; Impl::begin creates the temporary
    // file beside it.
    p.name = parts.back();
    return p;
}

} // namespace

// QFileInfo follows links, so a link to a file counts here. isPlainFile does not count one,
// because it uses lstat.
bool fileExists(const std::string& path) { return QFileInfo(q(path)).isFile(); }

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Outcome<std::string> readWholeFile(const std::string& path) {
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read the file: " + f.errorString().toStdString(), path);
    QByteArray bytes = f.readAll();
    // readAll can return fewer bytes after a successful open, so the device error is checked
    // afterwards.
    if (f.error() != QFileDevice::NoError)
        return makeError("cannot read the file: " + f.errorString().toStdString(), path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

struct SafeOutputFile::Impl {
    Place place;
    std::string temp;
    Fd fd;
    QFile file;
    bool failed = false;

    // Must run before any write. It fills place, temp and fd and opens file on fd; on failure no
    // temporary file is left behind.
    Status begin(Place where) {
        place = std::move(where);
        struct stat st {};
        const bool exists = ::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return makeError("cannot write the file: a folder of that name is in the way", place.path);
        // An unpredictable name, created here and now: whatever was planted beside the target is
        // neither followed nor reused.
        for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
            // Sixteen hex digits plus the terminator. With the name cut to 200 bytes, the
            // temporary name has at most 1+200+1+16+5 = 223 bytes.
            char suffix[17];
            std::snprintf(suffix, sizeof suffix, "%016llx",
                          static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
            temp = "." + place.name.substr(0, 200) + "." + suffix + ".part";
            fd =
                Fd(::openat(place.dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            // Only a name clash (EEXIST) draws a new name, for up to 16 tries. Any other error
            // ends the attempt at once.
            if (!fd.valid() && errno != EEXIST)
                return makeError("cannot write the file: " + why(errno), place.path);
        }
        if (!fd.valid())
            return makeError("cannot write the file: no free temporary name", place.path);
        // A file that is replaced keeps its permissions, as an edit in place would.
        if (exists && S_ISREG(st.st_mode))
            (void)::fchmod(fd.get(), st.st_mode & 07777);
        // DontCloseHandle leaves the descriptor to fd, so drop() and commit() close it in one
        // place.
        if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            drop();
            return makeError("cannot write the file: " + file.errorString().toStdString(), place.path);
        }
        return {};
    }

    void drop() {
        if (file.isOpen())
            file.close();
        // The temporary file is unlinked only while fd is open. After a successful commit fd is
        // already reset, so the destructor's cancel() leaves the renamed file alone.
        if (fd.valid()) {
            fd.reset();
            (void)::unlinkat(place.dir.get(), temp.c_str(), 0);
        }
    }

    Status commit() {
        if (!fd.valid())
            return makeError("cannot write the file: it is not open", place.path);
        std::string err;
        bool bad = failed;
        // The QFile buffer is flushed to the descriptor first, then fdatasync forces the data to
        // disk. This way the rename never publishes a file whose contents are still only in
        // memory.
        if (!bad && !file.flush()) {
            bad = true;
            err = file.errorString().toStdString();
        } else if (!bad && ::fdatasync(fd.get()) != 0) {
            bad = true;
            err = why(errno);
        } else if (failed) {
            err = file.errorString().toStdString();
        }
        if (bad) {
            if (err.empty() || err == "Unknown error")
                err = "the file could not be written completely (is the disk full?)";
            drop();
            return makeError("cannot write the file: " + err, place.path);
        }
        file.close();
        fd.reset();
        // The rename replaces a link of that name itself, never the file it points to.
        if (::renameat(place.dir.get(), temp.c_str(), place.dir.get(), place.name.c_str()) != 0) {
            const int e = errno;
            (void)::unlinkat(place.dir.get(), temp.c_str(), 0);
            return makeError("cannot write the file: " + why(e), place.path);
        }
        return {};
    }
};

SafeOutputFile::SafeOutputFile() : m_impl(std::make_unique<Impl>()) {}

SafeOutputFile::~SafeOutputFile() { cancel(); }

// cancel() first drops any temporary file from an earlier open that was never committed. m_path is
// set even when the open fails, so callers can still name the file.
Status SafeOutputFile::open(const std::string& path) {
    cancel();
    m_path = path;
    auto place = placeOfPath(path);
    if (!place)
        return place.error();
    return m_impl->begin(std::move(place).value());
}

Status SafeOutputFile::openInFolder(const std::string& folder, const std::string& relative) {
    cancel();
    auto place = placeInFolder(folder, relative);
    m_path = place ? place->path : joinPath(folder, relative);
    if (!place)
        return place.error();
    return m_impl->begin(std::move(place).value());
}

QIODevice* SafeOutputFile::device() { return &m_impl->file; }

// After one short write, every later write returns false and commit() reports the failure. commit
// or cancel clears the flag for the next open.
bool SafeOutputFile::write(const char* data, std::size_t size) {
    if (!m_impl->file.isOpen() || m_impl->failed)
        return false;
    if (m_impl->file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        m_impl->failed = true;
    return !m_impl->failed;
}

Status SafeOutputFile::commit() {
    Status s = m_impl->commit();
    m_impl->failed = false;
    return s;
}

void SafeOutputFile::cancel() {
    m_impl->drop();
    m_impl->failed = false;
}

Status writeFileAtomically(const std::string& path, const std::string& bytes) {
    SafeOutputFile f;
    if (Status s = f.open(path); !s)
        return s;
    f.write(bytes);
    return f.commit();
}

Status writeFileInFolder(const std::string& folder, const std::string& relative, const std::string& bytes) {
    SafeOutputFile f;
    if (Status s = f.openInFolder(folder, relative); !s)
        return s;
    f.write(bytes);
    return f.commit();
}

} // namespace wavelo::core
