// libFuzzer target: dBase tables (header against size, field types, code pages, deleted flags) and
// the KNZB and Aquabec readers that turn a table into the import tree. The first byte picks the
// reader: the rest of the input is the KNZB individual table, or the Aquabec swimmers table beside
// a fixed club and relay table; the reader runs against a meet with a few events.
// Run: build/<dir>/fuzz/dbf_tables -max_total_time=600 -max_len=65536
#include "exchange/Aquabec.h"
#include "exchange/Hyv.h"
#include "exchange/Knzb.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string baseDir() { return QDir::tempPath().toStdString() + "/wavelo-fuzz-dbf"; }

// One meet for the whole run, never destroyed (see sdif_reader.cpp).
wavelo::store::MeetStore* meetStore() {
    static wavelo::store::MeetStore* store = nullptr;
    if (!store) {
        QDir(QString::fromStdString(baseDir())).removeRecursively();
        store = new wavelo::store::MeetStore(baseDir() + "/data");
        if (!store->startUp().ok() || !store->openMeet(-1).ok())
            return nullptr;
        auto inv = wavelo::exchange::parseHyv("M;03/14/2026;03/15/2026;12/31/2026;S;A;;B;1;BN;0\r\n"
                                              "1;F;F;I;0;0;100;1;;;;0\r\n2;P;M;I;11;12;50;2;;;;0\r\n"
                                              "3;F;X;R;0;0;200;5;;;;0\r\n",
                                              "f.hyv");
        if (inv.ok())
            (void)wavelo::exchange::importHyv(*store, inv.value());
        // The Aquabec tables that stay the same.
        using namespace wavelo::exchange;
        const std::string aq = baseDir() + "/aquabec";
        QDir().mkpath(QString::fromStdString(aq));
        DbfRows club(dbfFieldList("COURT,C,6;QUI,C,30"));
        club.addRow();
        club.set("COURT", "CNL");
        DbfRows rel(dbfFieldList("NOM,C,20;SEX,C,1;AGE,N,3;R200L,C,10"));
        rel.addRow();
        rel.set("NOM", "A");
        rel.set("R200L", "2:00.00");
        (void)writeDbfFile(aq + "/insclub.dbf", club);
        (void)writeDbfFile(aq + "/insrel.dbf", rel);
        QDir().mkpath(QString::fromStdString(baseDir() + "/knzb"));
    }
    return store;
}

void spill(const std::string& path, const char* data, std::size_t size) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, static_cast<qint64>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wavelo::exchange;
    if (size == 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    auto table = DbfTable::readBytes(std::string(bytes, size - 1), "fuzz.dbf");
    if (!table)
        return 0;
    for (std::size_t r = 0; r < table->size(); ++r)
        for (const auto& f : table->fields()) {
            const std::string t = table->text(r, f.name);
            (void)knzbTime(t);
            (void)knzbBirthYear(t, 2026);
            (void)aquabecTime(t);
            (void)table->date(r, f.name);
        }
    wavelo::store::MeetStore* store = meetStore();
    if (!store)
        return 0;
    TLenex doc;
    if (data[0] % 2 == 0) {
        const std::string dir = baseDir() + "/knzb";
        spill(dir + "/persFUZZ.dbf", bytes, size - 1);
        auto disk = KnzbDisk::open(dir);
        if (!disk)
            return 0;
        KnzbSource source(disk.value(), *store, "FUZZ");
        if (source.toLenex(doc).ok())
            doc.selectCompetition(0);
    } else {
        const std::string dir = baseDir() + "/aquabec";
        spill(dir + "/insnag.dbf", bytes, size - 1);
        auto disk = AquabecDisk::open(dir);
        if (!disk)
            return 0;
        AquabecSource source(disk.value(), *store);
        if (source.toLenex(doc).ok())
            doc.selectCompetition(0);
    }
    return 0;
}
