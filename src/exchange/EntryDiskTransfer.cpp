/*
 * Finds, reads, writes and clears the files of a transfer set in one directory, matching file
 * names without regard to case. Listing a directory takes in hidden and system files too. Writing
 * a file first removes other spellings of its name. The label file is written in fixed fields
 * (kind, CRLF, time, CRLF, meet text, 885 bytes in all), and describeTransferDir reads them back
 * by offset. When there is no label of exactly that size, it reports id.dat's signature instead.
 */
#include "exchange/EntryDiskTransfer.h"

#include "core/settings/SafeFile.h"
#include "core/values/Texts.h"
#include "exchange/VelBinFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace wavelo::exchange {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Strips the padding that fixed-width fields may carry: trailing blanks, NULs and line ends.
// Leading blanks stay.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}
} // namespace

std::string findTransferFile(const std::string& dir, const std::string& name) {
    QDir d(q(dir));
    QStringList hits;
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (fi.fileName().compare(q(name), Qt::CaseInsensitive) == 0)
            hits << fi.fileName();
    if (hits.isEmpty())
        return {};
    // Several spellings can only exist side by side on a case-sensitive file system. Sorting the
    // hits by code unit makes the choice stable: "ID.DAT" comes before "id.dat" because 'I' sorts
    // before 'i'.
    hits.sort(Qt::CaseSensitive);
    return d.filePath(hits.front()).toStdString();
}

Outcome<std::string> readTransferFile(const std::string& dir, const std::string& name) {
    const std::string path = findTransferFile(dir, name);
    if (path.empty())
        return makeError("the file " + name + " is missing", dir);
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("the file can not be read: " + f.errorString().toStdString(), path);
    // The size is checked after opening but before reading, so a file over kTransferFileCap (64
    // MiB) is refused without being loaded.
    if (static_cast<std::size_t>(f.size()) > kTransferFileCap)
        return makeError("the file is too large for a transfer file", path);
    return f.readAll().toStdString();
}

// The result of mkpath is not checked by itself. A folder that could not be made fails the isDir
// test and gives G24.
Status checkTransferDirWritable(const std::string& dir) {
    // A folder named for a new set may not exist yet; the other folder outputs create theirs too.
    if (!dir.empty() && !QFileInfo::exists(q(dir)))
        QDir().mkpath(q(dir));
    // The write test is a file of an unpredictable name, created exclusively and dropped again: a
    // link planted under a fixed name would otherwise be written through.
    if (!QFileInfo(q(dir)).isDir())
        return makeError(core::text("G24"), dir, "G24");
    core::SafeOutputFile probe;
    if (!probe.openInFolder(dir, "write-test") || !probe.write("test", 4))
        return makeError(core::text("G24"), dir, "G24");
    // cancel drops the probe, so a passed test leaves no file behind.
    probe.cancel();
    return Status::success();
}

std::vector<std::string> transferSetFilesPresent(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    QDir d(q(dir));
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // The label file counts as part of every set, whatever names are passed, so clearing any
        // set also removes the label.
        const bool ofSet = fi.fileName().compare(QLatin1String(kTransferLabelFile), Qt::CaseInsensitive) == 0 ||
                           std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                               return fi.fileName().compare(q(n), Qt::CaseInsensitive) == 0;
                           });
        if (ofSet)
            out.push_back(fi.filePath().toStdString());
    }
    return out;
}

Status clearTransferSet(const std::string& dir, const std::vector<std::string>& names) {
    // Stops at the first file that can not be deleted. Files removed before it stay removed.
    for (const auto& path : transferSetFilesPresent(dir, names))
        if (!QFile::remove(q(path)))
            return makeError("the file can not be deleted", path);
    return Status::success();
}

// Only the exact spelling `name` and the label file are kept among the matches. Results of the
// removals are not looked at before the write.
Status writeTransferFile(const std::string& dir, const std::string& name, const std::string& bytes) {
    // Another spelling of the name would leave two files a reader could take for the set.
    for (const auto& other : transferSetFilesPresent(dir, {name}))
        if (QFileInfo(q(other)).fileName() != q(name) &&
            QFileInfo(q(other)).fileName().compare(QLatin1String(kTransferLabelFile), Qt::CaseInsensitive) != 0)
            QFile::remove(q(other));
    // Inside the set's folder only: a link of the file's name is replaced, never written through.
    return core::writeFileInFolder(dir, name, bytes);
}

Status writeTransferLabel(const std::string& dir, const std::string& kind, const std::string& meetText) {
    // Three lines: kind, creation time, meet text; padded with blanks to the label's size.
    TVelBinFile f(true);
    // Local time in the 16-character "dd.MM.yyyy hh:mm" form, padded to 20.
    const std::string when = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
    f.writeText(kind, 60);
    f.writeRaw("\r\n");
    f.writeText(when, 20);
    f.writeRaw("\r\n");
    // 60 + 2 + 20 + 2 = 84 bytes come before the meet text, which leaves 885 - 84 = 801 bytes for
    // it, so the label comes to kTransferLabelSize.
    f.writeText(meetText, kTransferLabelSize - 60 - 20 - 4);
    return writeTransferFile(dir, kTransferLabelFile, f.bytes());
}

std::string describeTransferDir(const std::string& dir) {
    // A label of any other size is ignored, and id.dat is tried instead.
    if (auto label = readTransferFile(dir, kTransferLabelFile); label && label->size() == kTransferLabelSize) {
        std::string out;
        TVelBinFile f(std::move(label.value()), true);
        out = trimRight(f.readText(60));
        // Offsets 62 and 84 step over the CRLF after each field, following writeTransferLabel's
        // layout.
        f.seek(62);
        out += "\n" + trimRight(f.readText(20));
        f.seek(84);
        out += "\n" + trimRight(f.readText(kTransferLabelSize - 84));
        return out;
    }
    if (auto id = readTransferFile(dir, "id.dat")) {
        TVelBinFile f(std::move(id.value()), true);
        std::string sig = trimRight(f.readText(24));
        // The signature is matched as a prefix of the first 24 bytes. The meet name starts 64
        // bytes past the signature's end: for "MELDE-TRANSFER/V4.5" (19 characters) that is byte
        // 83.
        for (const char* s : {"MELDE-TRANSFER/V4.5", "RESULTAT-TRANSFER/V4.5", "RESULTATE-AN-CENTRO/V4.5"})
            if (sig.rfind(s, 0) == 0) {
                const std::size_t width = std::string(s).size();
                f.seek(width + 64);
                return std::string(s) + "\n" + trimRight(f.readText(60));
            }
    }
    // An id.dat without one of the three signatures gives empty, just like a directory with
    // neither file.
    return {};
}

} // namespace wavelo::exchange
