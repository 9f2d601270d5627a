/*
 * Typed settings access over an IniDocument, with two backings. IniFileBase reads through
 * document() and sends every change through modify(), which each subclass supplies. TVelIniFile
 * caches the document of a file on disk, reloads it when the file's stamp changes, and writes
 * changes under a lock on the folder. TVelMemIniFile parses text once and changes only its copy in
 * memory. Writers check section and key names and fold values to one line before any change;
 * multi-line text is stored as a count key plus numbered line keys.
 */
#include "core/settings/TVelIniFile.h"

#include "core/settings/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavelo::core {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A leading '+' and surrounding blanks are allowed, so " +12 " gives 12. "12a", "" or a value
// beyond int's range fail, which leaves callers with their default.
bool parseInt(std::string_view s, int& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Reads a fixed-width decimal field: "09" gives 9. A string that is too short, or any non-digit,
// fails.
bool digitsAt(std::string_view s, size_t from, size_t count, int& out) {
    if (s.size() < from + count)
        return false;
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Names end up in a line of their own; a line break or '=' would split or re-key the file.
Status checkName(std::string_view what, std::string_view name, bool isSection) {
    // The name itself is not trimmed. The trimmed-empty test rules out blank names and ensures
    // name is not empty before name.front() is read below.
    bool bad = trimmed(name).empty() || name.find_first_of("\r\n") != std::string_view::npos;
    if (isSection)
        bad = bad || name.find(']') != std::string_view::npos;
    else
        bad = bad || name.find('=') != std::string_view::npos || name.front() == '[' || name.front() == ';';
    if (bad)
        return makeError("invalid settings " + std::string(what) + " name '" + std::string(name) + "'");
    return Status::success();
}

Status checkNames(std::string_view section, std::string_view key) {
    if (Status s = checkName("section", section, true); !s)
        return s;
    return checkName("key", key, false);
}

// Each CR or LF becomes one space, so "a", CR, LF, "b" becomes "a  b" and the value cannot add
// lines to the file.
std::string oneLine(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    return v;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view l = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        lines.emplace_back(l);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    // Trailing empty lines are dropped. "x", LF, LF, "y", LF gives [x, "", y], and an empty text
    // gives no lines at all.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The change time in nanoseconds and the inode: a rename by another program within the same
// millisecond, with a file of the same size, is still seen. True when the file changed since the
// stamp was taken; the stamp is then the file's.
bool takeStamp(const std::string& path, qint64& time, qint64& size, qint64& inode) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // The time is the modification time in nanoseconds. A missing file gets -2 in all three
    // fields, so a file that vanishes or appears still counts as a change.
    const qint64 t = exists ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -2;
    const qint64 s = exists ? qint64(st.st_size) : -2;
    const qint64 i = exists ? qint64(st.st_ino) : -2;
    if (t == time && s == size && i == inode)
        return false;
    time = t;
    size = s;
    inode = i;
    return true;
}

// Several programs on one meet save the same settings files. Their read-change-write runs under
// an exclusive lock on the file's folder, so one program's write never drops another's keys. The
// folder is locked, not the file, because every write replaces the file by a rename. A folder that
// cannot be opened (a read-only one, say) is written without the lock: the write fails anyway.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir) : m_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // flock is retried while a signal interrupts it. Any other failure goes on without the
        // lock.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd); // closing the last descriptor releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

std::string textCountKey(std::string_view key) { return std::string(key) + "XX"; }

std::string textLineKey(std::string_view key, int line) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", line);
    return std::string(key) + buf;
}

std::string encodeDateTime(const QDateTime& v) { return v.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString(); }

std::optional<QDateTime> decodeDateTime(std::string_view s) {
    int h = 0, n = 0, sec = 0;
    QTime time(0, 0, 0);
    // The time part is optional. A string with a valid date in its first eight digits but no valid
    // time after it decodes to that day at midnight.
    if (digitsAt(s, 8, 2, h) && digitsAt(s, 10, 2, n) && digitsAt(s, 12, 2, sec) && QTime::isValid(h, n, sec))
        time = QTime(h, n, sec);
    int y = 0, m = 0, d = 0;
    if (!digitsAt(s, 0, 4, y) || !digitsAt(s, 4, 2, m) || !digitsAt(s, 6, 2, d) || !QDate::isValid(y, m, d))
        return std::nullopt;
    QDate date(y, m, d);
    // Day zero of the original encoding stands for "no value".
    if (date == QDate(1899, 12, 30) && time == QTime(0, 0, 0))
        return std::nullopt;
    return QDateTime(date, time);
}

std::string IniFileBase::readString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = document().value(section, key);
    return v ? *v : std::string(def);
}

Status IniFileBase::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (Status s = checkNames(section, key); !s)
        return s;
    std::string v = oneLine(value);
    return modify([&](IniDocument& d) { d.setValue(section, key, v); });
}

std::optional<std::string> IniFileBase::value(std::string_view section, std::string_view key) const {
    return document().value(section, key);
}

Status IniFileBase::writeValues(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& keyValues) {
    // Every name is checked before modify runs, so one bad name leaves the file unchanged. All
    // pairs land in a single write.
    for (const auto& [k, v] : keyValues)
        if (Status s = checkNames(section, k); !s)
            return s;
    return modify([&](IniDocument& d) {
        for (const auto& [k, v] : keyValues)
            d.setValue(section, k, oneLine(v));
    });
}

int IniFileBase::readInteger(std::string_view section, std::string_view key, int def) const {
    auto v = document().value(section, key);
    int n = 0;
    return v && parseInt(*v, n) ? n : def;
}

Status IniFileBase::writeInteger(std::string_view section, std::string_view key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFileBase::readBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer reads as true. An unparsable value falls back to def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

Status IniFileBase::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

QDateTime IniFileBase::readDateTime(std::string_view section, std::string_view key, const QDateTime& def) const {
    auto v = document().value(section, key);
    if (!v)
        return def;
    auto d = decodeDateTime(*v);
    return d ? *d : def;
}

Status IniFileBase::writeDateTime(std::string_view section, std::string_view key, const QDateTime& value) {
    return writeString(section, key, encodeDateTime(value));
}

// Writing back what was read puts the default into the file when the key was missing.
std::string IniFileBase::readWriteString(std::string_view section, std::string_view key, std::string_view def) {
    std::string v = readString(section, key, def);
    writeString(section, key, v);
    return v;
}

int IniFileBase::readWriteInteger(std::string_view section, std::string_view key, int def) {
    int v = readInteger(section, key, def);
    writeInteger(section, key, v);
    return v;
}

QDateTime IniFileBase::readWriteDateTime(std::string_view section, std::string_view key, const QDateTime& def) {
    QDateTime v = readDateTime(section, key, def);
    writeDateTime(section, key, v);
    return v;
}

std::string IniFileBase::readText(std::string_view section, std::string_view key, std::string_view def) const {
    const IniDocument& d = document();
    auto count = d.value(section, textCountKey(key));
    int n = 0;
    if (!count)
        return std::string(def);
    // A count that is not a number, or is negative, gives an empty text, while a missing count
    // gives def. Missing line keys read as empty lines.
    if (!parseInt(*count, n) || n < 0)
        n = 0;
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += '\n';
        out += d.value(section, textLineKey(key, i)).value_or(std::string());
    }
    return out;
}

Status IniFileBase::writeText(std::string_view section, std::string_view key, std::string_view text) {
    if (Status s = checkNames(section, key); !s)
        return s;
    std::vector<std::string> lines = splitLines(text);
    return modify([&](IniDocument& d) {
        d.setValue(section, textCountKey(key), std::to_string(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i)
            d.setValue(section, textLineKey(key, static_cast<int>(i)), lines[i]);
        // Line keys left from a longer earlier text are removed from the first unused index
        // upward. With 5 old lines and 2 new ones, keys 002, 003 and 004 are deleted.
        for (int i = static_cast<int>(lines.size()); d.deleteKey(section, textLineKey(key, i)); ++i) {
        }
    });
}

Status IniFileBase::eraseSection(std::string_view section) {
    // When there is nothing to erase, there is no lock and no write. The check reads the cached
    // document after a refresh.
    if (!sectionExists(section))
        return Status::success();
    return modify([&](IniDocument& d) { d.eraseSection(section); });
}

Status IniFileBase::deleteKey(std::string_view section, std::string_view key) {
    if (!valueExists(section, key))
        return Status::success();
    return modify([&](IniDocument& d) { d.deleteKey(section, key); });
}

bool IniFileBase::sectionExists(std::string_view section) const { return document().hasSection(section); }

bool IniFileBase::valueExists(std::string_view section, std::string_view key) const {
    return document().value(section, key).has_value();
}

std::vector<std::string> IniFileBase::readSections() const { return document().sections(); }

std::vector<std::string> IniFileBase::readSection(std::string_view section) const { return document().keys(section); }

std::vector<std::pair<std::string, std::string>> IniFileBase::readSectionValues(std::string_view section) const {
    return document().pairs(section);
}

// --- TVelIniFile

TVelIniFile::TVelIniFile(std::string path) : m_path(std::move(path)) {}

void TVelIniFile::refresh() const {
    // An unchanged stamp means the cached document stands. document() and loadError() both call
    // this, so each read costs one stat of the file.
    if (!takeStamp(m_path, m_stampTime, m_stampSize, m_stampInode))
        return;
    m_loadError.reset();
    // A stamp of -2 means the file does not exist. That gives an empty document and no error.
    if (m_stampSize == -2) {
        m_doc = IniDocument();
        return;
    }
    auto bytes = readWholeFile(m_path);
    if (!bytes) {
        m_loadError = bytes.error();
        m_doc = IniDocument();
        // Stamps of -1 match no real or missing file, so the next call reads the file again.
        m_stampTime = m_stampSize = m_stampInode = -1; // try again next time
        return;
    }
    m_doc = IniDocument::parse(*bytes);
}

const IniDocument& TVelIniFile::document() const {
    refresh();
    return m_doc;
}

const std::optional<Error>& TVelIniFile::loadError() const {
    refresh();
    return m_loadError;
}

Status TVelIniFile::modify(const std::function<void(IniDocument&)>& change) {
    const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
    // The folder is created first, so FolderLock can open it and a new settings file can be
    // written there.
    QDir().mkpath(folder);
    FolderLock lock(folder.toStdString());
    // What another program wrote before the lock was had is read now: only this change's keys are ours.
    refresh();
    // An unreadable file is not replaced by a document built from nothing; the change is refused
    // with the read error.
    if (m_loadError)
        return *m_loadError;
    // The change goes to a copy, so if the write fails, m_doc still matches the file.
    IniDocument next = m_doc;
    change(next);
    if (Status s = writeFileAtomically(m_path, next.serialize()); !s)
        return s;
    m_doc = std::move(next);
    // The file is what was just written: nobody else writes while the lock is held.
    takeStamp(m_path, m_stampTime, m_stampSize, m_stampInode);
    return Status::success();
}

// --- TVelMemIniFile

TVelMemIniFile::TVelMemIniFile(std::string_view text) : m_doc(IniDocument::parse(text)) {}

// QFile opens the name as given, so a Qt resource path works as well as a file path.
Outcome<TVelMemIniFile> TVelMemIniFile::fromResource(const std::string& name) {
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("no such data resource", name);
    QByteArray bytes = f.readAll();
    return TVelMemIniFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Changes stay in this object's memory and are never written, so every change reports success.
Status TVelMemIniFile::modify(const std::function<void(IniDocument&)>& change) {
    change(m_doc);
    return Status::success();
}

} // namespace wavelo::core
