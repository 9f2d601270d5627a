/*
 * Reads one Longines TL 6000 message per ReadRecord call from the port. It skips bytes up to a
 * 'Q', reads the type letter, and for a time message takes the 13 time bytes and checks their
 * columns. It then turns them into an arrival or split record. Each damage case warns with the
 * byte offset of the message and returns nullopt after consuming the damaged bytes, except a lone
 * 'Q', so the next call resumes at the next message.
 */
#include "chron/LonginesClock.h"

#include "chron/LineText.h"

#include <algorithm>
#include <cctype>

namespace wavelo::chron {

namespace {
// With blanksAllowed false only digits pass; an empty view passes either way.
bool digitsOrBlanks(std::string_view s, bool blanksAllowed) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(blanksAllowed && c == ' '))
            return false;
    return true;
}
} // namespace

void TClockTL6000::SetDefaults() {
    TClock::SetDefaults();
    m_caps.ReportsEventHeat = false;
    // The system reports no event or heat numbers, so the capability is switched off before the
    // line is set to 9600 baud, 7 data bits, no parity and 1 stop bit.
    m_port.setLine(LineSettings{9600, 7, Parity::None, StopBits::One});
}

std::optional<TLineRec> TClockTL6000::ReadRecord() {
    std::int64_t skippedFrom = -1;
    for (;;) {
        auto b = m_port.ReadByte();
        if (!b)
            return std::nullopt;
        if (*b == 'Q')
            break;
        // Remembers the offset of the first skipped byte that is not a blank, CR, LF or NUL, so
        // line breaks between messages raise no warning.
        if (skippedFrom < 0 && *b != '\r' && *b != '\n' && *b != ' ' && *b != 0)
            skippedFrom = m_port.consumed() - 1;
    }
    // consumed() already counts the 'Q', so one less is its own offset.
    const std::int64_t start = m_port.consumed() - 1;
    if (skippedFrom >= 0)
        warn(byteAt(skippedFrom) + ": bytes without a 'Q' before them skipped");
    if (!WaitForBytes(1, kFrameTimeoutTicks)) {
        warn(byteAt(start) + ": message cut off after 'Q'");
        return std::nullopt;
    }
    auto c = m_port.PeekByte(1);
    // The second 'Q' is peeked, not read, so the next call sees it as the start of its message.
    if (*c == 'Q')
        return std::nullopt; // a lone 'Q': the next message starts here
    m_port.ReadByte();
    if (*c == 'G') {
        TLineRec r;
        r.Kind = kind::NewHeat;
        r.LapCount = 0;
        return r;
    }
    if (*c != 'A') {
        warn(byteAt(start) + ": unknown message 'Q" + excerpt(std::string(1, static_cast<char>(*c))) + "'");
        return std::nullopt;
    }
    // A 'Q' among the time's bytes starts the next message: this one lost bytes.
    const bool whole = WaitForBytes(kTimeLength, kFrameTimeoutTicks);
    // Looks for a 'Q' among at most 13 waiting bytes. Reading i-1 bytes drops the damaged part and
    // leaves that 'Q' in the port.
    const int waiting = std::min(m_port.InputCount(), kTimeLength);
    for (int i = 1; i <= waiting; ++i) {
        if (m_port.PeekByte(i) == std::uint8_t('Q')) {
            std::string lost = m_port.Read(i - 1);
            warn(byteAt(start) + ": time message cut off ('" + excerpt(lost) + "')");
            return std::nullopt;
        }
    }
    if (!whole) {
        std::string lost = m_port.Read(waiting);
        warn(byteAt(start) + ": time message cut off ('" + excerpt(lost) + "')");
        return std::nullopt;
    }
    std::string t = m_port.Read(kTimeLength);
    std::string_view tv = t;
    // Lane and place digits (T1..T2) and the six time digits (T5..T10) must all be digits; a blank
    // there drops the message.
    if (!digitsOrBlanks(textPart(tv, 1, 2), false) || !digitsOrBlanks(textPart(tv, 5, 10), false)) {
        warn(byteAt(start) + ": garbled time message 'QA" + excerpt(t) + "'");
        return std::nullopt;
    }
    // The split count may be blank, which reads as 0 and means the final time; a '-' fails the
    // digit check.
    int n = lineNumber(textPart(tv, 3, 4));
    if (n < 0 || !digitsOrBlanks(textPart(tv, 3, 4), true)) {
        warn(byteAt(start) + ": split number '" + excerpt(textPart(tv, 3, 4)) + "' refused (a count 0 to 99)");
        return std::nullopt;
    }
    TLineRec r;
    if (n != 0) {
        r.Kind = kind::Split;
        r.LapCount = -n;
    } else {
        r.Kind = kind::Arrival;
        r.LapCount = kFinalLap;
    }
    // The place digit counts from 0, so '0' becomes place 1. The lane is taken as sent.
    r.Place = lineNumber(textPart(tv, 2, 2)) + 1;
    r.Lane = lineNumber(textPart(tv, 1, 1));
    // The six digits MMSShh become "MM:SS.hh", for example "010234" gives "01:02.34", for
    // core::parseTime.
    std::string text = std::string(textPart(tv, 5, 6)) + ":" + std::string(textPart(tv, 7, 8)) + "." +
                       std::string(textPart(tv, 9, 10));
    r.Time = core::parseTime(text);
    return r;
}

} // namespace wavelo::chron
