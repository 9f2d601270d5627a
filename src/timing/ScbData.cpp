/*
 * Encodes and decodes the frame described with TScbData. scbBody puts a heat-key line before the
 * text for the kinds scbHasHeatKey names. scbMessage prefixes the kind and a four-digit body
 * length, and scbParse checks that length before splitting the body back into key and text.
 */
#include "timing/ScbData.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace wavelo::timing {

namespace {

// The whole view must be a number: "12" gives 12, while "12a" or "" gives 0.
int numberOr0(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() ? v : 0;
}

// Empty fields are kept, and an empty input gives one empty view.
std::vector<std::string_view> splitTabs(std::string_view s) {
    std::vector<std::string_view> out;
    for (;;) {
        auto t = s.find('\t');
        out.push_back(s.substr(0, t));
        if (t == std::string_view::npos)
            return out;
        s.remove_prefix(t + 1);
    }
}

} // namespace

bool scbHasHeatKey(char kind) { return std::string_view("DGHIKLM").find(kind) != std::string_view::npos; }

std::string scbBody(const TScbData& data) {
    if (!scbHasHeatKey(data.kind))
        return data.text;
    const auto& k = data.key;
    return std::to_string(k.eventNo) + '\t' + std::to_string(k.stageCode) + '\t' + std::to_string(k.heat) + '\t' +
           std::to_string(k.katCode) + "\r\n" + data.text;
}

std::optional<std::string> scbMessage(const TScbData& data) {
    std::string body = scbBody(data);
    if (body.size() > kScbMaxBody)
        return std::nullopt;
    char head[6];
    // The body is at most 9,999 bytes, so %04zu yields exactly four digits. Kind 'G' with a
    // 37-byte body gives "G0037"; head holds those five characters plus the null.
    std::snprintf(head, sizeof head, "%c%04zu", data.kind, body.size());
    return std::string(head, 5) + body;
}

std::optional<TScbData> scbParse(std::string_view message) {
    if (message.size() < 5)
        return std::nullopt;
    for (size_t i = 1; i < 5; ++i)
        if (message[i] < '0' || message[i] > '9')
            return std::nullopt;
    // "A0000" parses with an empty text, while "A0003xy" is refused.
    if (message.size() != static_cast<size_t>(numberOr0(message.substr(1, 4))) + 5)
        return std::nullopt;
    TScbData d;
    d.kind = message[0];
    std::string_view body = message.substr(5);
    if (!scbHasHeatKey(d.kind)) {
        d.text = std::string(body);
        return d;
    }
    auto eol = body.find("\r\n");
    std::string_view first = body.substr(0, eol);
    std::string_view rest = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 2);
    // Only the second line is the text; a client that sends more lines gets them ignored.
    if (auto e = rest.find("\r\n"); e != std::string_view::npos)
        rest = rest.substr(0, e);
    auto f = splitTabs(first);
    auto at = [&](size_t i) { return i < f.size() ? numberOr0(f[i]) : 0; };
    // The key line is event, stage, heat, age group, but HeatKey takes the age group before the
    // heat, hence index 3 before index 2. Missing or non-numeric fields give 0. A body without CR
    // LF is all key line and has an empty text.
    d.key = chron::HeatKey{at(0), at(1), at(3), at(2)};
    d.text = std::string(rest);
    return d;
}

} // namespace wavelo::timing
