/*
 * Drives a Colorado System 5 over a request-and-answer link, and decodes its captured answers into
 * timing records. Exchange sends one framed command, waits for the two length bytes and then the
 * whole announced answer, and hands it to parseAnswer. Every public query and the event upload are
 * built from sequences of Exchange calls and stop at the first failure. ReadRecord uses the same
 * framing on incoming bytes without sending anything, turns each race payload into records through
 * raceRecords and hands them out one per call from m_queue.
 */
#include "chron/ColoradoS5Clock.h"

#include "chron/LineText.h"

namespace wavelo::chron {

using namespace colorado;

namespace {
Error exchangeFailed(const std::string& detail) { return makeError(detail, "Colorado System 5", "M351"); }
} // namespace

void TClockColoradoS5::SetDefaults() {
    TClock::SetDefaults();
    m_caps.ReportsEventHeat = false;
    m_caps.ModeSelectable = false;
    m_caps.Polled = false;
    m_port.setLine(LineSettings{9600, 8, Parity::Odd, StopBits::One});
}

Outcome<Answer> TClockColoradoS5::Exchange(std::string_view command) {
    // Clearing first means a failed exchange leaves lastPayload empty and lastStatus 0 rather than
    // the previous answer.
    m_payload.clear();
    m_status = 0;
    // An answer left over from an earlier, failed exchange would be taken for this one.
    m_port.Read(m_port.InputCount());
    if (!m_port.WriteText(requestFrame(command)))
        return exchangeFailed("cannot send the request");
    // Only the length word is awaited first, because the rest of the wait depends on it.
    if (!WaitForBytes(2, kAnswerTicks))
        return exchangeFailed("no answer");
    unsigned length = *m_port.PeekByte(1) | (static_cast<unsigned>(*m_port.PeekByte(2)) << 8);
    // An answer too short to hold its own length and checksum is refused; only its two length
    // bytes are dropped, and the rest stays in the input.
    if (length < 4) {
        m_port.Read(2);
        return exchangeFailed("answer length " + std::to_string(length) + " below 4");
    }
    // The wait grows with the announced length: 500 bytes allow 500 / 50 + 25 = 35 ticks.
    if (!WaitForBytes(static_cast<int>(length), static_cast<int>(length / 50 + kAnswerTicks))) {
        // The partial answer is discarded so it cannot be read as the start of the next one.
        m_port.Read(m_port.InputCount());
        return exchangeFailed("answer cut off");
    }
    auto answer = parseAnswer(m_port.Read(static_cast<int>(length)));
    if (!answer)
        return exchangeFailed(answer.error().message);
    m_payload = answer->payload;
    m_status = answer->status;
    return answer;
}

std::string TClockColoradoS5::version() {
    auto a = Exchange(cmdVersion());
    if (!a)
        return "???";
    return std::string(trimControls(a->payload));
}

Outcome<RaceHeader> TClockColoradoS5::currentMeet() {
    auto a = Exchange(cmdMeet());
    if (!a)
        return a.error();
    return parseHeader(a->payload);
}

Outcome<RaceHeader> TClockColoradoS5::stepMeet(bool next) {
    auto a = Exchange(cmdStepMeet(next));
    if (!a)
        return a.error();
    if (a->status >= 7)
        return makeError("no further meet (status " + std::to_string(a->status) + ")", "Colorado System 5", "M352");
    return parseHeader(a->payload);
}

Outcome<std::vector<std::string>> TClockColoradoS5::sequences() {
    std::vector<std::string> out;
    // One exchange per sequence, eight in all; any failure discards the whole list.
    for (int n = 1; n <= kSequences; ++n) {
        auto a = Exchange(cmdReadSequence(n));
        if (!a)
            return a.error();
        // The first payload byte is skipped, and the name ends at its first zero byte before
        // trimControls, so sequence 3 named Finals is listed as "3: Finals".
        std::string name = a->payload.size() > 1 ? a->payload.substr(1) : std::string();
        name = std::string(trimControls(name.substr(0, name.find('\0'))));
        out.push_back(std::to_string(n) + ": " + name);
    }
    return out;
}

Outcome<RaceResults> TClockColoradoS5::readResults(int raceNo, int heat, int eventNo) {
    auto a = Exchange(raceNo > 0 ? cmdReadRace(raceNo) : cmdReadHeat(heat, eventNo));
    if (!a)
        return a.error();
    // Any other status-only answer falls through to parseRace, which refuses its empty payload as
    // shorter than the header.
    if (a->status == kStatusHeatNotFound)
        return makeError("Heat not found in timing system !", "Colorado System 5");
    return parseRace(a->payload);
}

Status TClockColoradoS5::uploadEvents(const Upload& u, const std::function<void(const std::string&)>& progress) {
    auto say = [&](const std::string& s) {
        if (progress)
            progress(s);
    };
    auto step = [&](const std::string& command) -> Status {
        auto a = Exchange(command);
        if (!a)
            return a.error();
        return {};
    };
    // The sequence name is written and then read back; if the read name differs after trimming,
    // the upload stops before any settings, names or events are sent.
    if (Status s = step(cmdSetSequence(u.sequence, u.sequenceName)); !s)
        return s;
    auto back = Exchange(cmdReadSequenceBack(u.sequence));
    if (!back)
        return back.error();
    std::string name = back->payload.size() > 1 ? back->payload.substr(1) : std::string();
    name = std::string(trimControls(name.substr(0, name.find('\0'))));
    if (name != trimControls(u.sequenceName))
        return makeError("Can not change setup of timing system !", "Colorado System 5");
    // The settings are read and written back with only the pool bytes changed, so the bytes the
    // program does not set keep the system's values.
    say("generelle Settings....");
    for (const auto& c : {cmdBeginSettings(), cmdSettingsGroup()})
        if (Status s = step(c); !s)
            return s;
    auto settings = Exchange(cmdReadSettings());
    if (!settings)
        return settings.error();
    if (Status s = step(cmdWriteSettings(adjustSettings(settings->payload, u.pool))); !s)
        return s;
    const char* groupTexts[] = {"Geschlechter ....", "Age Groups....", "Lagen ....", "Typen...."};
    int group = -1;
    for (const auto& n : u.names) {
        // A progress text is given only when the group changes to one of 0..3; names in other
        // groups are still uploaded, but without a text.
        if (n.group != group && n.group >= 0 && n.group < 4) {
            group = n.group;
            say(groupTexts[group]);
        }
        if (Status s = step(cmdUploadName(n.group, n.index, n.name)); !s)
            return s;
    }
    int i = 0;
    for (const auto& e : u.events) {
        say(std::to_string(++i) + ". event...");
        if (Status s = step(cmdUploadEvent(eventRecord(u.sequence, e))); !s)
            return s;
    }
    // The end-of-upload command is sent only after every name and event went through.
    return step(cmdEndUpload(u.sequence));
}

std::optional<TLineRec> TClockColoradoS5::ReadRecord() {
    // Answers are taken until at least one record is queued or the input runs dry; an answer
    // without times yields nothing, and the loop moves on to the next.
    while (m_queue.empty() && m_port.InputCount() > 0) {
        // The input position of this answer, used only to place the warnings.
        const std::int64_t start = m_port.consumed();
        if (!WaitForBytes(2, kAnswerTicks)) {
            // A truncated answer would shift every later one, so all pending input is dropped and
            // decoding stops for this call.
            m_port.Read(m_port.InputCount());
            warn(byteAt(start) + ": answer cut off in its length");
            break;
        }
        unsigned length = *m_port.PeekByte(1) | (static_cast<unsigned>(*m_port.PeekByte(2)) << 8);
        if (length < 4) {
            // Only the two length bytes are skipped, so the next pass tries to read an answer
            // starting at the following byte.
            m_port.Read(2);
            warn(byteAt(start) + ": answer length " + std::to_string(length) + " below 4");
            continue;
        }
        if (!WaitForBytes(static_cast<int>(length), static_cast<int>(length / 50 + kAnswerTicks))) {
            m_port.Read(m_port.InputCount());
            warn(byteAt(start) + ": answer of " + std::to_string(length) + " bytes cut off");
            break;
        }
        auto answer = parseAnswer(m_port.Read(static_cast<int>(length)));
        if (!answer) {
            warn(byteAt(start) + ": " + answer.error().message);
            continue;
        }
        if (answer->payload.size() < static_cast<std::size_t>(kHeaderLength))
            continue; // versions, names and status words carry no times
        auto race = parseRace(answer->payload);
        if (!race) {
            warn(byteAt(start) + ": " + race.error().message);
            continue;
        }
        // Captured answers carry no event or heat, so these records get event 0 and an empty heat
        // text.
        for (auto& r : raceRecords(*race))
            m_queue.add(std::move(r));
    }
    auto r = m_queue.take();
    // Flags that queued records remain, so the caller asks again even when no new bytes arrive.
    m_dataWithoutPort = !m_queue.empty();
    return r;
}

std::vector<TLineRec> raceRecords(const RaceResults& race, int eventNo, const std::string& heatText) {
    std::vector<TLineRec> out;
    TLineRec heat;
    heat.Kind = kind::NewHeat;
    heat.EventNo = eventNo;
    heat.HeatText = heatText;
    heat.LapCount = 0;
    out.push_back(heat);
    for (const auto& lane : race.lanes) {
        if (lane.lane >= kLaneCount)
            continue;
        const int n = static_cast<int>(lane.splits.size());
        for (int k = 1; k <= n; ++k) {
            core::SwimTime t = lane.splits[static_cast<std::size_t>(k - 1)];
            if (!core::hasTime(t))
                continue;
            TLineRec r;
            r.Kind = k == n ? kind::Arrival : kind::Split;
            r.EventNo = eventNo;
            r.HeatText = heatText;
            r.Lane = lane.lane;
            r.LapCount = k;
            r.Time = t;
            out.push_back(r);
        }
    }
    return out;
}

} // namespace wavelo::chron
