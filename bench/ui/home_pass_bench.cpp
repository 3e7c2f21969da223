// One GUI task pass of the home screen while twelve lanes count down: each
// "second" the lanes get their new times as the vat stack sends them (time,
// the same lane code again, lane redraw), then the pass runs the deferred
// action, the kit's painting of the changed lanes and the copy of the
// changed rows to the panel. Reported as a fraction of the 5 ms tick (target
// under 0.2) and as a ratio to a whole-frame display_copy_full measured in
// the same run; the pass with nothing changed for comparison, and the pass
// once the started lanes stand big with their rings.

#include "bench_icons.h"
#include "ui_bench_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/gui_app.h"

#include <array>
#include <string>

namespace {

constexpr std::int32_t kCookSeconds = 600;
constexpr std::array<const char*, LANE_PLACES> kNames = {"FRIES",  "NUGGETS", "FISH",    "CHICKEN", "ONION RINGS", "SHRIMP",
                                                         "HASH BROWNS", "WEDGES", "POPCORN", "STRIPS", "PIE", "CHEESE"};

// A one-vat fryer with twelve lanes, every lane cooking, the home screen up.
struct Home : ui_bench::Kit {
    std::int32_t remaining = kCookSeconds;
    // The board and vat manager the screen reads (not started).
    SibBoard sib1{VAT_ID_RIGHT, nullptr};
    Vat vat1{VAT_ID_RIGHT, &sib1};

    Home()
    {
        RTC_init();
        RTC_getAO()->setClock(ClockRecord{0, 25, 14, 10, 3, 26, 3});
        NVM_paramSetValue(TEMPERATURE_MODE, 1);
        NVM_paramSetValue(VAT_LIB_SIZE, 0);
        NVM_paramSetValue(BASKET_CONFIG, BASKET_CONFIG_ALL);
        NVM_paramSetValue(LANE_ASSIGNMENT, 0);
        NVM_paramSetValue(ENERGY_SAVING_ENABLE, 1);
        gLaneConf_LoadVatType();
        gCook_LoadBasketConfig();
        gLaneProducts_Reset();
        gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(kBenchIconsCount);
        for (std::size_t i = 0; i < kBenchIconsCount; ++i) {
            GUI_BITMAP_ToStream(kBenchIcons[i].bitmap, plib_icon(gPLIBCBR_WkCpy, i).subspan(PLIB_ICON_DATA));
        }
        for (std::uint8_t p = 0; p < kNames.size(); ++p) {
            NVM_productFieldSet(0, p, kNames[p], std::char_traits<char>::length(kNames[p]));
            NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), p, 350);
            NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTime), p, kCookSeconds);
            NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::ImageIndex), p,
                                     static_cast<std::uint16_t>(p % kBenchIconsCount));
            NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + p), p);
            NVM_paramSetValue(static_cast<ParamId>(LANE_STATE_BASE + p), LANE_COOKING);
        }
        sib1.imageSet(sib::IN_TEMPERATURE, 3500);
        sib1.setPointStore(3500);
        GUI_App_SetBusyFlag(0, 1);  // cooking with the lanes busy
        VAT_stateSet(&vat1, VAT_STATE_COOKING_BUSY);
        ui_bench::start_desktop();
        gCookVATSpecific_SetCookState(1);
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) {
            GUI_App_SetBasketLaneValue(b, kCookSeconds);
            gCook_SetLaneRemainingTime(b, kCookSeconds);
            gCook_SetLaneState(b, LANE_COOKING);
            gCook_InvalidateLaneButton(b);
        }
        ui_bench::settle();
        for (int i = 0; i < 12; ++i) TIMER_Tick();
        ui_bench::settle_and_show();
    }

    // One second of the twelve lanes, as the per-vat UI machine sends it.
    void second()
    {
        remaining = remaining > 1 ? remaining - 1 : kCookSeconds;
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) {
            gCook_SetLaneRemainingTime(b, remaining - static_cast<std::int32_t>(b) * 7);
            gCook_SetLaneState(b, LANE_COOKING);
            gCook_InvalidateLaneButton(b);
        }
    }
};

void BM_display_copy_full(benchmark::State& state) { ui_bench::measure_full_copy<Home>(state); }

void BM_home_pass_twelve_lanes_counting_down(benchmark::State& state)
{
    Home& h = ui_bench::screen<Home>();
    ui_bench::measure_passes(state, [&] { h.second(); });
}

// The same pass with nothing changed: what the pass costs by itself.
void BM_home_pass_nothing_changed(benchmark::State& state)
{
    ui_bench::screen<Home>();
    ui_bench::measure_passes(state, [] {});
}

// The same second once the lanes have been started by touch: the started
// lanes stand big with their rings and times (the others of their baskets
// step aside), so the pass redraws times and ring segments.
void BM_home_pass_big_lanes_counting_down(benchmark::State& state)
{
    Home& h = ui_bench::screen<Home>();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) gCook_SetLaneState(b, LANE_COOKING_CANCELLABLE);
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) gCook_SetLaneState(b, LANE_COOKING);
    ui_bench::settle();
    int big = 0;
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) big += gCook_IsLaneSmall(place) == 0 ? 1 : 0;
    if (big == 0) state.SkipWithError("no lane stands big");
    state.counters["big_lanes"] = big;
    ui_bench::measure_passes(state, [&] { h.second(); });
}

}  // namespace

BENCHMARK(BM_display_copy_full);
BENCHMARK(BM_home_pass_nothing_changed);
BENCHMARK(BM_home_pass_twelve_lanes_counting_down);
BENCHMARK(BM_home_pass_big_lanes_counting_down);
BENCHMARK_MAIN();
