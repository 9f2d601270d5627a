// libFuzzer target: the SDIF record layer (lines of any length, codes, dates, times, code pages, zip
// containers) and the translation of what it read into the import tree against an empty meet and
// against a meet with events. The first byte picks the file name, whether events are made and
// whether a file cut off is refused or taken up to its end.
// Run: build/<dir>/fuzz/sdif_reader -max_total_time=600 -max_len=65536
#include "exchange/Hyv.h"
#include "exchange/Sdif.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// One meet for the whole run, with a few events from an invitation, opened once. It is never
// destroyed: closing it at exit would run after the static tables it reads are gone.
wavelo::store::MeetStore* meetStore() {
    static wavelo::store::MeetStore* store = nullptr;
    if (!store) {
        const std::string dir = QDir::tempPath().toStdString() + "/wavelo-fuzz-sdif";
        QDir(QString::fromStdString(dir)).removeRecursively();
        store = new wavelo::store::MeetStore(dir);
        if (!store->startUp().ok() || !store->openMeet(-1).ok())
            return nullptr;
        auto inv = wavelo::exchange::parseHyv("M;03/14/2026;03/15/2026;12/31/2026;S;A;;B;1;BN;0\r\n"
                                              "1;F;F;I;0;0;100;1;;;;0\r\n2;P;M;I;11;12;50;2;;;;0\r\n"
                                              "3;F;X;R;0;0;200;5;;;;0\r\n",
                                              "f.hyv");
        if (inv.ok())
            (void)wavelo::exchange::importHyv(*store, inv.value());
    }
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* name = data[0] % 4 == 0 ? "fuzz.zip" : "fuzz.cl2";
    wavelo::exchange::TSDifReader reader;
    reader.setTakePartial((data[0] & 16) != 0);
    reader.loadFromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), name);
    for (const auto& r : reader.records()) {
        (void)r.rec.text(12, 28);
        (void)r.rec.date(56);
        (void)r.rec.time(89);
        (void)r.rec.integer(68, 4);
    }
    wavelo::store::MeetStore* store = meetStore();
    if (!store || !reader.errors().empty())
        return 0;
    wavelo::exchange::SdifSource source(reader, *store, (data[0] & 8) != 0);
    wavelo::exchange::TLenex doc;
    if (source.toLenex(doc).ok())
        doc.selectCompetition(0);
    return 0;
}
