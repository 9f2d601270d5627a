#pragma once
// A link that delivers what the timing simulator feeds it, so the console can be driven without a
// timing system (training, trying the set-up, tests).

#include "chron/ByteDevice.h"

#include <string>
#include <string_view>

namespace wavelo::timing {

class SimulatorLink : public chron::ByteDevice {
public:
    void feed(std::string_view bytes) { m_in.append(bytes); }
    Status open(const chron::LineSettings&) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::int64_t bytesAvailable() override { return static_cast<std::int64_t>(m_in.size()); }
    std::string read(std::size_t max) override {
        std::string out = m_in.substr(0, max);
        m_in.erase(0, out.size());
        return out;
    }
    bool write(std::string_view) override { return true; }
    bool waitForInput(int) override { return !m_in.empty(); }

private:
    std::string m_in;
    bool m_open = false;
};

} // namespace wavelo::timing
