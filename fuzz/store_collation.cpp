// libFuzzer target: the case-insensitive name order of the table engine against Qt's
// case-insensitive comparison, on any bytes (invalid UTF-8 included). The input is split at its
// first zero byte into the two texts compared; a disagreement aborts, since indexes built with
// one order cannot be read with the other.
#include "store/engine/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<wavelo::store::Database> db;
    sqlite3_stmt* compare = nullptr;
    Fixture() {
        auto opened = wavelo::store::Database::open(dir.path().toStdString(), "collation.db");
        if (!opened)
            std::abort();
        db = std::move(*opened);
        if (sqlite3_prepare_v2(db->handle(),
                               "SELECT CASE WHEN ?1 = ?2 COLLATE WNOCASE THEN 0 WHEN ?1 < ?2 COLLATE WNOCASE THEN -1 "
                               "ELSE 1 END",
                               -1, &compare, nullptr) != SQLITE_OK)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string_view a = all.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    // A null pointer would bind SQL NULL, not an empty text.
    sqlite3_bind_text(f.compare, 1, a.empty() ? "" : a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
    sqlite3_bind_text(f.compare, 2, b.empty() ? "" : b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
    if (sqlite3_step(f.compare) != SQLITE_ROW)
        std::abort();
    const int ours = sqlite3_column_int(f.compare, 0);
    sqlite3_reset(f.compare);
    const int qt = QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                    QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive);
    if (ours != (qt < 0 ? -1 : qt > 0 ? 1 : 0))
        std::abort();
    return 0;
}
