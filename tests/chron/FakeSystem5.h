/*
 * Plays a timing console behind the ByteDevice interface. Each write logs one request's payload in
 * requests and appends the console's answer to a private output buffer, which bytesAvailable and
 * read then drain in order. The public fields race, meet, name and sequence shape the answers, and
 * a test can change them between requests.
 */
#pragma once
// A Colorado System 5 on the other end of the line: answers each request frame as the console
// would (version, event sequences, settings, a race by heat, "heat not found" for heat 9), and can
// break its answers' checksum.

#include "chron/ByteDevice.h"
#include "chron/ColoradoS5Protocol.h"

#include <string>
#include <vector>

namespace wavelo::chron::test {

class FakeSystem5 : public ByteDevice {
public:
    wavelo::Status open(const LineSettings&) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::int64_t bytesAvailable() override { return static_cast<std::int64_t>(m_out.size()); }
    // Hands out at most max bytes from the front of the pending answers and removes them, so a
    // short read leaves the rest for the next call.
    std::string read(std::size_t max) override {
        std::string s = m_out.substr(0, max);
        m_out.erase(0, s.size());
        return s;
    }
    // Never reports new input, because every answer is already queued by the time write returns.
    bool waitForInput(int) override { return false; }
    bool write(std::string_view frame) override {
        // Keeps the request without its first two and last two bytes, so the log and the branches
        // below see only the command text.
        requests.emplace_back(frame.substr(2, frame.size() - 4));
        std::string cmd = requests.back();
        if (breakChecksum) {
            m_out += colorado::answerFrame("V1");
            // Flips the lowest bit of the frame's last byte, so every answer is damaged in the
            // same way whatever was asked.
            m_out.back() = static_cast<char>(m_out.back() ^ 1);
            return true;
        }
        // Commands match either by exact text or by prefix (rfind at 0). An Rs answer echoes the
        // asked number, then gives the stored name only when that number equals sequence,
        // otherwise "Seq", and ends with a NUL. An Is command stores the text from position 3 up
        // to the first NUL as name. Any other command gets a zero status.
        if (cmd == "W")
            m_out += colorado::answerFrame("CTS 5.1 ");
        else if (cmd == "T")
            m_out += colorado::answerFrame(colorado::racePayload(meet, {}));
        else if (cmd.rfind("SSR", 0) == 0)
            m_out += colorado::answerFrame(race);
        else if (cmd.rfind("Rs", 0) == 0)
            m_out += colorado::answerFrame(std::string(1, cmd[2]) + (cmd[2] == sequence ? name : "Seq") + '\0');
        else if (cmd.rfind("Is", 0) == 0)
            name = cmd.substr(3, cmd.find('\0', 3) - 3), m_out += colorado::statusFrame(0);
        else if (cmd == "Ri")
            m_out += colorado::answerFrame(std::string("\x01\x06\x00\x00\x00", 5) + "xx");
        else if (cmd.rfind("SSE", 0) == 0)
            m_out += static_cast<unsigned char>(cmd[3]) == 9 ? colorado::statusFrame(colorado::kStatusHeatNotFound)
                                                             : colorado::answerFrame(race);
        else
            m_out += colorado::statusFrame(0);
        return true;
    }
    bool finite() const override { return true; }
    std::vector<std::string> requests;
    std::string race;
    colorado::RaceHeader meet{5, 4, 3, 12, 6, 2026, 0, 0}; // the meet selected in the system
    std::string name;
    char sequence = 6;
    bool breakChecksum = false;

private:
    std::string m_out;
    bool m_open = false;
};

} // namespace wavelo::chron::test
