#pragma once
// The message unit between the program and a scoreboard or TV-graphics client: a kind letter, a
// heat key for the kinds that name a heat, and a text.
//
//   message = kind, body length as four digits, body
//   body    = event TAB stage TAB heat TAB age group CR LF text   (kinds D G H I K L M)
//           | text                                               (every other kind)
//
// The four-digit length caps a body at 9,999 bytes. Nothing the program sends comes near it; a
// longer body is refused rather than cut, because a cut message would be read as another one.

#include "chron/LineRec.h"

#include <optional>
#include <string>
#include <string_view>

namespace wavelo::timing {

constexpr std::size_t kScbMaxBody = 9999;

struct TScbData {
    char kind = 'A';
    chron::HeatKey key{0, 0, 0, 0};
    std::string text;
};

bool scbHasHeatKey(char kind);
// The heat key counts only for the kinds that carry one.
inline bool operator==(const TScbData& a, const TScbData& b) {
    return a.kind == b.kind && a.text == b.text && (!scbHasHeatKey(a.kind) || a.key == b.key);
}
std::string scbBody(const TScbData& data);
// The message as it goes over the link (without SOH/EOT framing); nothing when the body is too long.
std::optional<std::string> scbMessage(const TScbData& data);
// A received message; nothing when its length does not match its length field or it has no kind.
std::optional<TScbData> scbParse(std::string_view message);

} // namespace wavelo::timing
