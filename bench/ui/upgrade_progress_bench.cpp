// One GUI task pass of the software-upgrade screen after the transfer moved
// its progress bar on by one percent: the bar's repaint and the copy of the
// changed rows to the panel, as a ratio to a whole-frame display_copy_full
// measured in the same run.

#include "gui/gui.h"
#include "params/param_store.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "screens/settings/sw_upgrade.h"
#include "testkit/temp_root.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app_upgrade.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickNs = 5e6;
constexpr std::uint32_t kTransferState = 5;

double median_ns(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Screen {
    TempRoot root;
    int percent = 0;

    Screen()
    {
        root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
        display_init_scaling();
        GUI_Init();
        GUI_UC_SetEncodeUTF8();
        params_reset_memory();
        TIMER_Init();
        UI_StartDesktop();
        GUI_App_SwUpgrade_ShowState(kTransferState);
        gSwUpgrade_ShowProgress(1);
        for (int i = 0; i < 16 && GUI_Exec() != 0; ++i) {
        }
        display_copy_full();
    }
    static void pass()
    {
        UI_RunDeferredAction();
        GUI_Exec();
        display_copy_changed();
    }
};

Screen& screen()
{
    static Screen s;
    return s;
}

double g_full_ns = 0;

void BM_display_copy_full(benchmark::State& state)
{
    screen();
    std::vector<double> t;
    for (auto _ : state) {
        const auto a = Clock::now();
        display_copy_full();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    g_full_ns = median_ns(t);
    state.counters["of_tick"] = g_full_ns / kTickNs;
}

void BM_upgrade_pass_after_progress(benchmark::State& state)
{
    Screen& s = screen();
    std::vector<double> t;
    for (auto _ : state) {
        state.PauseTiming();
        s.percent = (s.percent + 1) % 101;
        gSwUpgrade_SetProgress(static_cast<std::uint8_t>(s.percent));
        state.ResumeTiming();
        const auto a = Clock::now();
        Screen::pass();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
        state.PauseTiming();
        if (GUI_Exec() != 0) state.SkipWithError("a pass left painting behind");
        state.ResumeTiming();
    }
    const double ns = median_ns(t);
    state.counters["of_tick"] = ns / kTickNs;
    if (g_full_ns > 0) state.counters["x_full_copy"] = ns / g_full_ns;
}

}  // namespace

BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_upgrade_pass_after_progress);
BENCHMARK_MAIN();
