// libFuzzer target: the certificate layout reader (sections, keys, item fields and options), and
// the written layout read back with the same items.
#include "reports/lists/DiplomLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto layout = wavelo::reports::parseDiplomLayout(text, "fuzz.dip");
    if (!layout)
        return 0;
    (void)wavelo::reports::checkDiplomLayout(*layout, "fuzz.dip", 210, 297);
    auto back = wavelo::reports::parseDiplomLayout(wavelo::reports::serializeDiplomLayout(*layout, text), "back.dip");
    if (!back || back->items.size() != layout->items.size())
        std::abort();
    return 0;
}
