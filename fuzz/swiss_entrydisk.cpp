// libFuzzer target: the SSCHV entries disk reader: the five files of a set cut from the input at
// 0xFF bytes (id.dat, lizenz.dat, adressen.dat, melden.dat, staffel.mel), read, and walked
// swimmer by swimmer and entry by entry as the entry-disk import does.
// Run: build/<dir>/fuzz/swiss_entrydisk -max_total_time=600 -max_len=65536
#include "exchange/SschvDisk.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const char* const names[] = {"id.dat", "lizenz.dat", "adressen.dat", "melden.dat", "staffel.mel"};
    std::map<std::string, std::string> files;
    std::size_t start = 0;
    for (const char* name : names) {
        if (start > bytes.size())
            break;
        std::size_t end = bytes.find('\xFF', start);
        if (end == std::string::npos)
            end = bytes.size();
        files[name] = bytes.substr(start, end - start);
        start = end + 1;
    }
    // Most inputs would fail the signature check; give it so the records are reached.
    if (!files["id.dat"].empty() && files["id.dat"][0] == 'M')
        files["id.dat"] = std::string(wavelo::exchange::sschv::kEntries) + files["id.dat"];
    auto disk = wavelo::exchange::SschvDisk::fromFiles(files, {"fuzz", "", nullptr});
    if (!disk)
        return 0;
    wavelo::exchange::TMeldDisk& d = **disk;
    int guard = 0;
    for (d.firstSwimmer(); !d.endOfSwimmers() && guard < 100000; d.nextSwimmer())
        for (d.firstEntry(); !d.endOfEntries() && guard < 100000; d.nextEntry())
            ++guard;
    return 0;
}
