#include "core/settings/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace wavelo::core {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

bool fileExists(const std::string& path) { return QFileInfo(q(path)).isFile(); }

Outcome<std::string> readWholeFile(const std::string& path) {
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly))
        return makeError("cannot read the file: " + f.errorString().toStdString(), path);
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return makeError("cannot read the file: " + f.errorString().toStdString(), path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Status writeFileAtomically(const std::string& path, const std::string& bytes) {
    QSaveFile f(q(path));
    if (!f.open(QIODevice::WriteOnly))
        return makeError("cannot write the file: " + f.errorString().toStdString(), path);
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::string why = f.errorString().toStdString();
        f.cancelWriting();
        return makeError("cannot write the file: " + why, path);
    }
    if (!f.commit())
        return makeError("cannot write the file: " + f.errorString().toStdString(), path);
    return Status::success();
}

} // namespace wavelo::core
