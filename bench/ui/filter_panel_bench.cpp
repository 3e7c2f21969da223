// One paint of the auto-filtration panel at the step with its largest packed
// picture (the pan being inserted, 240 x 240, on a one-vat fryer): the
// picture unpacked into the panels' shared buffer and drawn with the
// panel's texts, as a ratio to drawing the same picture already unpacked,
// both measured in the same run.

#include "ui_bench_fixture.h"

#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"

#include <array>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kStepPanInserted = 13;
constexpr GUI_RECT kPanel{0, 50, 799, 409};

struct Screen : ui_bench::Kit {
    Screen()
    {
        NVM_paramSetValue(VAT_LIB_SIZE, 0);
        gLaneConf_LoadVatType();
        ui_bench::start_desktop();
        GUI_App_AutoFilter_Show(kStepPanInserted, 1);
        ui_bench::settle();
    }
};

double g_unpacked_ns = 0;

void BM_draw_picture_unpacked(benchmark::State& state)
{
    ui_bench::screen<Screen>();
    static std::array<std::uint8_t, VAT_PICTURE_BUFFER_SIZE> pixels{};
    GUI_BITMAP unpacked{};
    if (GUI_LZF_Decode(&picPanInsertLarge, pixels, &unpacked) == 0) state.SkipWithError("the picture does not unpack");
    std::vector<double> t;
    for (auto _ : state) {
        const auto a = Clock::now();
        GUI_DrawBitmap(&unpacked, 280, 110);
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    g_unpacked_ns = ui_bench::median_ns(t);
}

void BM_paint_auto_filtration_panel(benchmark::State& state)
{
    ui_bench::screen<Screen>();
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
    const double ns = ui_bench::median_ns(t);
    if (g_unpacked_ns > 0) state.counters["x_unpacked_draw"] = ns / g_unpacked_ns;
}

}  // namespace

BENCHMARK(BM_draw_picture_unpacked);
BENCHMARK(BM_paint_auto_filtration_panel);
BENCHMARK_MAIN();
