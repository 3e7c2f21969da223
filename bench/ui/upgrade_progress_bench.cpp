// One GUI task pass of the software-upgrade screen after the transfer moved
// its progress bar on by one percent: the bar's repaint and the copy of the
// changed rows to the panel, as a ratio to a whole-frame display_copy_full
// measured in the same run.

#include "ui_bench_fixture.h"

#include "screens/settings/upgrade/sw_upgrade.h"
#include "ui/gui_app_upgrade.h"

namespace {

constexpr std::uint32_t kTransferState = 5;

struct Screen : ui_bench::Kit {
    int percent = 0;

    Screen()
    {
        ui_bench::start_desktop();
        GUI_App_SwUpgrade_ShowState(kTransferState);
        gSwUpgrade_ShowProgress(1);
        ui_bench::settle_and_show();
    }
};

void BM_display_copy_full(benchmark::State& state) { ui_bench::measure_full_copy<Screen>(state); }

void BM_upgrade_pass_after_progress(benchmark::State& state)
{
    Screen& s = ui_bench::screen<Screen>();
    ui_bench::measure_passes(state, [&] {
        s.percent = (s.percent + 1) % 101;
        gSwUpgrade_SetProgress(static_cast<std::uint8_t>(s.percent));
    });
}

}  // namespace

BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_upgrade_pass_after_progress);
BENCHMARK_MAIN();
