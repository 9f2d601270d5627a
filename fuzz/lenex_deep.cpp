// libFuzzer target: the upper-case Lenex dialect's tree with deep inputs. A few input bytes expand
// into a document that nests thousands of levels (known objects, collections, data elements and
// unknown tags, closed or left open), so the nesting limit, the skipping of unknown subtrees and
// every walk over the tree (indexing, writing) meet depths that plain byte fuzzing never reaches.
// Run: build/<dir>/fuzz/lenex_deep -max_total_time=600 -max_len=4096
#include "exchange/Lenex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
const char* const kTags[] = {"COMPETITION", "CONSTRUCTOR", "CLUBS", "CLUB", "PERSONS",
                             "PERSON",      "NAME",        "FOO",   "LENEX"};
constexpr std::size_t kTagCount = sizeof kTags / sizeof kTags[0];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "<LENEX><VERSION>01.03.0007</VERSION>";
    std::vector<const char*> open;
    for (std::size_t i = 0; i + 1 < size && text.size() < (8u << 20); i += 2) {
        const std::uint8_t op = data[i], arg = data[i + 1];
        // The low bits pick the action, the argument a tag and how often it repeats (up to 4096).
        const int repeat = 1 + ((op >> 4) == 0xF ? arg * 16 : (op >> 4));
        const char* tag = kTags[arg % kTagCount];
        for (int r = 0; r < repeat; ++r) {
            switch (op & 0x7) {
            case 0:
            case 1:
                text += std::string("<") + tag + ">";
                open.push_back(tag);
                break;
            case 2:
                if (!open.empty()) {
                    text += std::string("</") + open.back() + ">";
                    open.pop_back();
                }
                break;
            case 3: text += std::string("<") + tag + " id=\"" + std::to_string(arg) + "\"/>"; break;
            case 4: text += "x" + std::to_string(arg); break;
            case 5: text += std::string("</") + tag + ">"; break;
            default:
                text += std::string("<") + tag + " type=\"T\">";
                open.push_back(tag);
                break;
            }
        }
    }
    if (size % 2 == 0) // even inputs close what they opened, odd ones end cut off
        while (!open.empty()) {
            text += std::string("</") + open.back() + ">";
            open.pop_back();
        }
    text += (size % 2 == 0) ? "</LENEX>" : "";
    wavelo::exchange::TLenex doc;
    doc.loadFromBytes(text, "fuzz.lef");
    if (doc.root()) {
        doc.buildIndex();
        doc.selectCompetition(0);
        (void)wavelo::exchange::TLenex::documentText(*doc.root());
    }
    return 0;
}
