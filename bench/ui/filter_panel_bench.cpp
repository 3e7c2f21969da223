// One paint of the auto-filtration panel at the step with its largest packed
// picture (the pan being inserted, 240 x 240, on a one-vat fryer): the
// picture unpacked into the panels' shared buffer and drawn with the
// panel's texts, as a ratio to drawing the same picture already unpacked,
// both measured in the same run.

#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/cook_vat_views.h"
#include "screens/cook/lane_config.h"
#include "screens/cook/vat_panel_parts.h"
#include "testkit/temp_root.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app_filtration.h"
#include "ui/screen_router.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kStepPanInserted = 13;
constexpr GUI_RECT kPanel{0, 50, 799, 409};

double median_ns(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Screen {
    TempRoot root;

    Screen()
    {
        root.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
        display_init_scaling();
        GUI_Init();
        GUI_UC_SetEncodeUTF8();
        params_reset_memory();
        NVM_paramSetValue(VAT_LIB_SIZE, 0);
        gLaneConf_LoadVatType();
        TIMER_Init();
        UI_StartDesktop();
        GUI_App_AutoFilter_Show(kStepPanInserted, 1);
        for (int i = 0; i < 16 && GUI_Exec() != 0; ++i) {
        }
    }
};

Screen& screen()
{
    static Screen s;
    return s;
}

double g_unpacked_ns = 0;

void BM_draw_picture_unpacked(benchmark::State& state)
{
    screen();
    static std::array<std::uint8_t, VAT_PICTURE_BUFFER_SIZE> pixels{};
    GUI_BITMAP unpacked{};
    if (GUI_LZF_Decode(&picPanInsertLarge, pixels, &unpacked) == 0) state.SkipWithError("the picture does not unpack");
    std::vector<double> t;
    for (auto _ : state) {
        const auto a = Clock::now();
        GUI_DrawBitmap(&unpacked, 280, 110);
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    g_unpacked_ns = median_ns(t);
}

void BM_paint_auto_filtration_panel(benchmark::State& state)
{
    screen();
    std::vector<double> t;
    for (auto _ : state) {
        state.PauseTiming();
        WM_InvalidateArea(&kPanel);
        state.ResumeTiming();
        const auto a = Clock::now();
        GUI_Exec();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    if (gCookVATSpecific_AF_GetStep(0) != kStepPanInserted) state.SkipWithError("the panel is not at its step");
    const double ns = median_ns(t);
    if (g_unpacked_ns > 0) state.counters["x_unpacked_draw"] = ns / g_unpacked_ns;
}

}  // namespace

BENCHMARK(BM_draw_picture_unpacked);
BENCHMARK(BM_paint_auto_filtration_panel);
BENCHMARK_MAIN();
