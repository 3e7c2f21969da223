// The upgrade's image checks against a plain pass over the same bytes, both
// measured in the same iterations: the HEX parse of a 1 MiB image's text
// (in the loaders' 256-character chunks) and the CRC of a 3 MiB image (both
// table forms).

#include "stick/stick_maker.h"
#include "upgrade/image_integrity.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The baseline both benchmarks are divided by: one read and one addition per element, about the
// least work that touches the whole input. The sum is returned so that callers can hand it to
// DoNotOptimize, which keeps the loop from being removed.
template <class T>
std::uint32_t plain_sum(const T* data, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint8_t>(data[i]);
    return sum;
}

// Fills the image from the index alone, so every run measures the same bytes. Byte 0 is 0; for i =
// 1 the product 0x9E3779B1 shifted right by 13 is 0x4F1BB, whose low byte 0xBB is kept.
std::vector<std::uint8_t> image_of(std::size_t n)
{
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return b;
}

// Turns the summed durations into milliseconds per iteration. The ratio is work over baseline, so
// 6 ms against 2 ms gives 3; a baseline of zero gives 0 instead of a division by zero.
void report(benchmark::State& state, Clock::duration work, Clock::duration baseline, const char* name)
{
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters[name] = ms(work);
    state.counters["sum_ms"] = ms(baseline);
    state.counters["ratio"] = ms(baseline) > 0 ? ms(work) / ms(baseline) : 0.0;
}

void BM_HexParseOfAOneMegabyteImage(benchmark::State& state)
{
    const std::string text = simstick::intel_hex(image_of(1024 * 1024));
    constexpr std::size_t CHUNK = 256;
    std::array<std::uint8_t, 256> records{};
    Clock::duration parse{};
    Clock::duration baseline{};
    // The clock is read by hand because the library's own time covers the baseline and the parse
    // together.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(plain_sum(text.data(), text.size()));
        const auto t1 = Clock::now();
        SWUP_hexParseReset();
        std::uint32_t bytes = 0;
        // The last chunk is cut to what is left: 600 characters would go in as 256, 256 and 88.
        for (std::size_t at = 0; at < text.size(); at += CHUNK)
            bytes += SWUP_hexParse(text.data() + at, static_cast<std::uint32_t>(std::min(CHUNK, text.size() - at)),
                                   records);
        benchmark::DoNotOptimize(bytes);
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        parse += t2 - t1;
        // Checked after t2, so the test is in neither duration.
        if (bytes != 1024 * 1024)
            state.SkipWithError("the parse lost bytes");
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    report(state, parse, baseline, "parse_ms");
}
BENCHMARK(BM_HexParseOfAOneMegabyteImage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CrcOfAThreeMegabyteImage(benchmark::State& state)
{
    const std::vector<std::uint8_t> image = image_of(3 * 1024 * 1024);
    const auto n = static_cast<std::uint32_t>(image.size());
    // Arg(1) selects crc16_compute and Arg(0) crc16_update, both over the same image.
    const bool byte_pair_tables = state.range(0) == 1;
    Clock::duration crc{};
    Clock::duration baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(plain_sum(image.data(), image.size()));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(byte_pair_tables ? crc16_compute(image.data(), n)
                                                  : crc16_update(CRC16_INIT, image.data(), n));
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        crc += t2 - t1;
    }
    state.SetLabel(byte_pair_tables ? "crc16_compute (byte tables)" : "crc16_update (16-bit table)");
    report(state, crc, baseline, "crc_ms");
}
BENCHMARK(BM_CrcOfAThreeMegabyteImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
