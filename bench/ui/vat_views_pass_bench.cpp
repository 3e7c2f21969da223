// The GUI task's pass in a second of the vat views' count-downs, on a split
// fryer: the left vat in automatic filtration at the step that counts down
// over its picture (45), the right vat disposing oil at its counting step
// (5). Each "second" the filtration machines send the new times, then the
// pass runs the deferred action, the kit's painting and the copy of the
// changed rows to the panel. Reported as a fraction of the 5 ms tick and as
// a ratio to a whole-frame display_copy_full measured in the same run.

#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "screens/cook/cook_vat_views.h"
#include "screens/cook/lane_config.h"
#include "testkit/temp_root.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app_filtration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickNs = 5e6;
constexpr std::uint32_t kFilterStep = 45;
constexpr std::uint32_t kDisposeStep = 5;
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint32_t kSeconds = 900;

double median_ns(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Views {
    TempRoot root;
    std::uint32_t remaining = kSeconds;

    Views()
    {
        root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
        display_init_scaling();
        GUI_Init();
        GUI_UC_SetEncodeUTF8();
        params_reset_memory();
        NVM_paramSetValue(VAT_LIB_SIZE, 1);
        NVM_paramSetValue(FILTER_LOCKOUT, 0);
        gLaneConf_LoadVatType();
        TIMER_Init();
        UI_StartDesktop();
        GUI_App_AutoFilter_Show(kFilterStep, kLeft);
        GUI_App_AutoFilter_SetTime(kLeft, kSeconds);
        GUI_App_Dispose_Show(kRight, kDisposeStep);
        GUI_App_Dispose_SetTime(kRight, kSeconds);
        pass();
        for (int i = 0; i < 16 && GUI_Exec() != 0; ++i) {
        }
        display_copy_full();
    }

    std::uint32_t next() { return remaining = remaining > 1 ? remaining - 1 : kSeconds; }

    static void pass()
    {
        UI_RunDeferredAction();
        GUI_Exec();
        display_copy_changed();
    }
};

Views& views()
{
    static Views v;
    return v;
}

double g_full_ns = 0;

void BM_display_copy_full(benchmark::State& state)
{
    views();
    std::vector<double> t;
    for (auto _ : state) {
        const auto a = Clock::now();
        display_copy_full();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    g_full_ns = median_ns(t);
    state.counters["of_tick"] = g_full_ns / kTickNs;
}

// One second of the views: `left` and `right` say whose time moves.
void run(benchmark::State& state, bool left, bool right)
{
    Views& v = views();
    std::vector<double> t;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint32_t s = v.next();
        if (left) GUI_App_AutoFilter_SetTime(kLeft, s);
        if (right) GUI_App_Dispose_SetTime(kRight, s);
        state.ResumeTiming();
        const auto a = Clock::now();
        Views::pass();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
        state.PauseTiming();
        if (GUI_Exec() != 0) state.SkipWithError("a pass left painting behind");
        state.ResumeTiming();
    }
    if (gCookVATSpecific_AF_GetStep(kLeft) != kFilterStep) state.SkipWithError("the filtration panel left its step");
    const double ns = median_ns(t);
    state.counters["of_tick"] = ns / kTickNs;
    if (g_full_ns > 0) state.counters["x_full_copy"] = ns / g_full_ns;
}

void BM_filtration_panel_pass_counting_down(benchmark::State& state) { run(state, true, false); }
void BM_vat_views_pass_both_counting_down(benchmark::State& state) { run(state, true, true); }

}  // namespace

BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_filtration_panel_pass_counting_down);
BENCHMARK(BM_vat_views_pass_both_counting_down);
BENCHMARK_MAIN();
