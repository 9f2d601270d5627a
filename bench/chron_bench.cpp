// Decoding speed of the timing line decoders: 1 MB of simulated line data per run.

#include "chron/Drivers.h"
#include "chron/Simulator.h"

#include <benchmark/benchmark.h>

namespace {

std::string lineData(const std::string& system, std::size_t size) {
    std::string out;
    // Each loop step simulates one eight-lane, four-lap heat seeded by the counter, so the data is
    // the same every run; the event cycles through 1..200 and the heat number through 1..12.
    for (unsigned heat = 1; out.size() < size; ++heat) {
        wavelo::chron::HeatScript s;
        s.event = static_cast<int>(heat % 200) + 1;
        s.heat = static_cast<int>(heat % 12) + 1;
        s.lanes = 8;
        s.laps = 4;
        s.seed = heat;
        out += *wavelo::chron::encodeRecords(system, wavelo::chron::simulateHeat(s));
    }
    // Cutting to exactly `size` bytes can split the last record, so the decoder also meets a
    // truncated tail.
    out.resize(size);
    return out;
}

void decodeMegabyte(benchmark::State& state, const char* system) {
    // 1 << 20 is 1,048,576 bytes, built once before timing starts.
    const std::string bytes = lineData(system, 1 << 20);
    std::size_t records = 0;
    for (auto _ : state) {
        auto recs = wavelo::chron::decodeBytes(system, bytes);
        records = recs->size();
        benchmark::DoNotOptimize(records);
    }
    // Iterations times 1,048,576 bytes lets the library report throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["records"] = static_cast<double>(records);
}

} // namespace

BENCHMARK_CAPTURE(decodeMegabyte, osm6, "osm6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeMegabyte, osm6nm, "osm6nm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeMegabyte, powertime, "powertime")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
