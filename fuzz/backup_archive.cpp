// libFuzzer target: reading a backup archive as a restore does, from its bytes: the container
// (scrambled or not), the information file, every entry through SafeZip, and the meet database
// unpacked and checked as the event-by-event load and the restore check it. Seed it with a few
// small archives (backup meet / backup base, with and without --crypt).
// Run: build/fuzz/fuzz/backup_archive -max_total_time=600 -max_len=262144 SEEDS
#include "exchange/Backup.h"
#include "exchange/SafeZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wavelo::exchange;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::string plain = bytes;
        if (isScrambledContainer(plain))
            scrambleContainer(plain);
        if (auto zip = SafeZip::open(std::move(plain)); zip.ok())
            for (const ZipEntry& e : zip->entries())
                (void)zip->read(e, 1u << 20);
    }
    // The fuzzer's own scratch space: what it unpacks is its input, no one's meet.
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        return 0;
    const QString file = scratch.filePath(QStringLiteral("in.zip"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    if (auto info = readBackupInfo(file.toStdString()); info.ok()) {
        (void)info->directoryId();
        const QString dir = scratch.filePath(QStringLiteral("out"));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        (void)extractMeetDatabase(file.toStdString(), dir.toStdString());
        QDir(dir).removeRecursively();
    }
    return 0;
}
