/*
 * Converts text between UTF-8 and named code pages through iconv, with a private helper doing the
 * work for both directions. encodeForDialect tries each label from dialectCodePages in order and
 * keeps the first that takes the whole text, falling back to the UTF-8 bytes unchanged; empty text
 * succeeds at once as ISO-8859-1.
 */
#include "exchange/CodePages.h"

#include <cerrno>
#include <iconv.h>

namespace wavelo::exchange {

namespace {

// One conversion through iconv, without transliteration: a character or byte that has no place in
// the target fails the whole conversion.
std::optional<std::string> convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    // A first guess of four output bytes per input byte plus 16 (10 bytes give 56); E2BIG below
    // doubles it as often as needed.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                // The written length is taken before the resize because the buffer may move, which
                // would leave dst pointing into freed memory.
                const std::size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // Any other error (an unconvertible or invalid sequence, or one cut off at the end)
            // fails the whole text rather than giving a partial result.
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // Drops the unused tail of the buffer, so the result holds exactly the converted bytes.
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

const std::vector<std::string>& dialectCodePages() {
    static const std::vector<std::string> pages = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7",
                                                   "ISO-8859-9"};
    return pages;
}

std::optional<std::string> encodeCodePage(const std::string& utf8, const std::string& label) {
    return convert(utf8, label.c_str(), "UTF-8");
}

std::optional<std::string> decodeCodePage(const std::string& bytes, const std::string& label) {
    return convert(bytes, "UTF-8", label.c_str());
}

EncodedText encodeForDialect(const std::string& utf8) {
    // ASCII text always comes out as ISO-8859-1, the first label tried; a later label is used only
    // when every earlier one lacks some character.
    for (const auto& label : dialectCodePages())
        if (auto bytes = encodeCodePage(utf8, label))
            return {label, std::move(*bytes)};
    return {"UTF-8", utf8};
}

} // namespace wavelo::exchange
