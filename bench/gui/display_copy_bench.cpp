// The display copies against a plain memcpy of the 1024x600x2-byte panel,
// measured in the same run: display_copy_changed after a change touching
// every row (target at most 2.5x the memcpy) and after a one-row change
// (target under 5% of the full copy).

#include "platform/display.h"

#include "gui/gui.h"
#include "testkit/temp_root.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Times each display copy by hand with the steady clock and reports the median sample as a
// multiple of a plain copy of the same size. The display benchmarks share one lazily built setup,
// and timed() alternates an untimed change to the frame with a timed copy. The full and all-rows
// benchmarks leave their medians in globals that the one-row benchmark divides by, so they have to
// run before it.
constexpr std::size_t kPanelBytes = DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2;
using Clock = std::chrono::steady_clock;

struct Setup {
    TempRoot root;
    Setup()
    {
        root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(kPanelBytes));
        display_init_scaling();
        GUI_Init();
        display_copy_full();
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, so
// building it is not timed.
Setup& setup()
{
    static Setup s;
    return s;
}

// Changes one pixel in each of the rows [y0, y1] (as drawing would) and marks them.
void change_rows(int y0, int y1, int salt)
{
    LCD_PIXELINDEX* f = display_current_frame();
    // The XOR with a non-zero value guarantees that the pixel differs from what it was. The salt
    // moves the column from pass to pass, and the modulo keeps it inside its row: row 3 with salt
    // 5 changes column 8.
    for (int y = y0; y <= y1; ++y) f[y * DISPLAY_SRC_XSIZE + (y + salt) % DISPLAY_SRC_XSIZE] ^= 0x5A5A;
    GUI_MarkChangedRows(y0, y1);
}

// Takes a copy because sorting reorders it. v must hold at least one sample; with an even count
// the upper middle one is taken, index 100 of 200.
double median_ns(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A baseline taken in this run: the median of many plain copies.
double memcpy_ns()
{
    // The static runs the lambda on the first call only, so later benchmarks divide by the same
    // baseline.
    static const double ns = [] {
        auto src = std::make_unique<std::uint8_t[]>(kPanelBytes);
        auto dst = std::make_unique<std::uint8_t[]>(kPanelBytes);
        std::memset(src.get(), 1, kPanelBytes);
        std::vector<double> t;
        for (int i = 0; i < 200; ++i) {
            const auto a = Clock::now();
            std::memcpy(dst.get(), src.get(), kPanelBytes);
            // Nothing reads dst, so without these two barriers the compiler could drop the copy.
            benchmark::DoNotOptimize(dst.get());
            benchmark::ClobberMemory();
            t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
        }
        return median_ns(t);
    }();
    return ns;
}

// Runs prepare with a new salt before each copy, outside both the library's timer and the
// hand-taken sample. The returned median is in nanoseconds and is less disturbed by a few slow
// passes than a mean.
template <typename Prepare, typename Copy>
double timed(benchmark::State& state, Prepare prepare, Copy copy)
{
    std::vector<double> t;
    int salt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(++salt);
        state.ResumeTiming();
        const auto a = Clock::now();
        copy();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    return median_ns(t);
}


void BM_memcpy_panel(benchmark::State& state)
{
    auto src = std::make_unique<std::uint8_t[]>(kPanelBytes);
    auto dst = std::make_unique<std::uint8_t[]>(kPanelBytes);
    std::memset(src.get(), 1, kPanelBytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), kPanelBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.counters["x_memcpy"] = 1.0;
}

// Zero means that the benchmark has not run, for example because a filter left it out.
double g_all_rows_ns = 0;
double g_full_ns = 0;

void BM_display_copy_full(benchmark::State& state)
{
    setup();
    g_full_ns = timed(state, [](int salt) { change_rows(0, DISPLAY_SRC_YSIZE - 1, salt); }, [] { display_copy_full(); });
    state.counters["x_memcpy"] = g_full_ns / memcpy_ns();
}

void BM_display_copy_changed_all_rows(benchmark::State& state)
{
    setup();
    g_all_rows_ns =
        timed(state, [](int salt) { change_rows(0, DISPLAY_SRC_YSIZE - 1, salt); }, [] { display_copy_changed(); });
    state.counters["x_memcpy"] = g_all_rows_ns / memcpy_ns();
}

void BM_display_copy_changed_one_row(benchmark::State& state)
{
    setup();
    const double ns = timed(state, [](int salt) { change_rows(240, 240, salt); }, [] { display_copy_changed(); });
    state.counters["x_memcpy"] = ns / memcpy_ns();
    // Skipped without a reference, which avoids dividing by zero. A row copy of 40 us against a
    // full one of 1000 us gives 0.04.
    if (g_all_rows_ns > 0) state.counters["of_all_rows"] = ns / g_all_rows_ns;
    if (g_full_ns > 0) state.counters["of_full_copy"] = ns / g_full_ns;
}

}  // namespace

// Benchmarks run in the order they are registered, so the one-row case stays last to find both
// references.
BENCHMARK(BM_memcpy_panel);
BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_display_copy_changed_all_rows);
BENCHMARK(BM_display_copy_changed_one_row);
BENCHMARK_MAIN();
