// The GUI task's pass in a second of the vat views' count-downs, on a split
// fryer: the left vat in automatic filtration at the step that counts down
// over its picture (45), the right vat disposing oil at its counting step
// (5). Each "second" the filtration machines send the new times, then the
// pass runs the deferred action, the kit's painting and the copy of the
// changed rows to the panel. Reported as a fraction of the 5 ms tick and as
// a ratio to a whole-frame display_copy_full measured in the same run.

#include "ui_bench_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/gui_app_filtration.h"

namespace {

constexpr std::uint32_t kFilterStep = 45;
constexpr std::uint32_t kDisposeStep = 5;
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint32_t kSeconds = 900;

struct Views : ui_bench::Kit {
    std::uint32_t remaining = kSeconds;

    Views()
    {
        NVM_paramSetValue(VAT_LIB_SIZE, 1);
        NVM_paramSetValue(FILTER_LOCKOUT, 0);
        gLaneConf_LoadVatType();
        ui_bench::start_desktop();
        GUI_App_AutoFilter_Show(kFilterStep, kLeft);
        GUI_App_AutoFilter_SetTime(kLeft, kSeconds);
        GUI_App_Dispose_Show(kRight, kDisposeStep);
        GUI_App_Dispose_SetTime(kRight, kSeconds);
        ui_bench::pass();
        ui_bench::settle_and_show();
    }

    std::uint32_t next() { return remaining = remaining > 1 ? remaining - 1 : kSeconds; }
};

void BM_display_copy_full(benchmark::State& state) { ui_bench::measure_full_copy<Views>(state); }

// One second of the views: `left` and `right` say whose time moves.
void run(benchmark::State& state, bool left, bool right)
{
    Views& v = ui_bench::screen<Views>();
    ui_bench::measure_passes(state, [&] {
        const std::uint32_t s = v.next();
        if (left) GUI_App_AutoFilter_SetTime(kLeft, s);
        if (right) GUI_App_Dispose_SetTime(kRight, s);
    });
    if (gCookVATSpecific_AF_GetStep(kLeft) != kFilterStep) state.SkipWithError("the filtration panel left its step");
}

void BM_filtration_panel_pass_counting_down(benchmark::State& state) { run(state, true, false); }
void BM_vat_views_pass_both_counting_down(benchmark::State& state) { run(state, true, true); }

}  // namespace

BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_filtration_panel_pass_counting_down);
BENCHMARK(BM_vat_views_pass_both_counting_down);
BENCHMARK_MAIN();
