/*
 * Brings up the display, the GUI and the parameters for the UI benchmarks and times their work. A
 * Kit comes first, then the desktop is started and painted until nothing is pending, and only then
 * are passes measured. measure_full_copy() leaves its median in a global that measure_passes()
 * uses as its reference, so it has to run earlier in the same process.
 */
#include "ui_bench_fixture.h"

#include "gui/gui.h"
#include "params/param_store.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ui_bench {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds settle(), so a screen that keeps asking for repainting cannot hang the benchmark.
constexpr int kSettlePasses = 16;
double g_full_ns = 0;

double since_ns(Clock::time_point a) { return std::chrono::duration<double, std::nano>(Clock::now() - a).count(); }

}  // namespace

double median_ns(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Kit::Kit()
{
    root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
    display_init_scaling();
    GUI_Init();
    GUI_UC_SetEncodeUTF8();
    params_reset_memory();
    TIMER_Init();
}

void start_desktop()
{
    UI_StartDesktop();
    settle();
}

void settle()
{
    for (int i = 0; i < kSettlePasses && GUI_Exec() != 0; ++i) {
    }
}

// The copy comes last so that what the action and the painting changed reaches the panel in the
// same pass.
void pass()
{
    UI_RunDeferredAction();
    GUI_Exec();
    display_copy_changed();
}

void settle_and_show()
{
    settle();
    display_copy_full();
}

void measure_full_copy(benchmark::State& state)
{
    std::vector<double> t;
    for (auto _ : state) {
        const auto a = Clock::now();
        display_copy_full();
        t.push_back(since_ns(a));
    }
    g_full_ns = median_ns(t);
    state.counters["of_tick"] = g_full_ns / kTickNs;
}

void measure_passes(benchmark::State& state, const std::function<void()>& change)
{
    std::vector<double> t;
    for (auto _ : state) {
        state.PauseTiming();
        change();
        state.ResumeTiming();
        const auto a = Clock::now();
        pass();
        t.push_back(since_ns(a));
        state.PauseTiming();
        // Checks, untimed, that the single GUI_Exec() in the pass did all the painting; otherwise
        // the sample would understate the cost.
        if (GUI_Exec() != 0) state.SkipWithError("a pass left painting behind");
        state.ResumeTiming();
    }
    const double ns = median_ns(t);
    state.counters["of_tick"] = ns / kTickNs;
    // Left out when no full copy was measured before.
    if (g_full_ns > 0) state.counters["x_full_copy"] = ns / g_full_ns;
}

}  // namespace ui_bench
