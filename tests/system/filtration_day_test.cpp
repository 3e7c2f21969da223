// A whole filtration day on the simulated fryer, every answer a click on the
// front page: the vat cooks until the automatic filtration's prompt, which
// runs through the simulated filter board and valve board and refills, the
// vat's lanes back after it; then, the vat hot and its top-off probe cold, an
// automatic top-off; later the crew's oil-quality filtration, whose reading
// calls for a disposal to the bulk tank; the emptied vat deep-cleaned from the
// filtration menu (solution, boil-out, rinse) and refilled from bulk at its
// end. At the end the counters, stamps, histories and daily statistics hold
// what the day did, no error stands, and the controller ends with status 15
// on SIGTERM, its settings flushed.
#include "filtration_day_walk.h"
#include "front_panel_browser.h"
#include "filterboard/oqs_filter_sequences.h"
#include "fryer/fryer_products.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/rtc.h"

#include <array>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <string>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProduct = "FRIES";
constexpr std::uint16_t kCookSeconds = 4;
constexpr std::uint8_t kCooksToFilter = 2;
constexpr std::uint8_t kFilterAfterCookField = 24;  // the vat library's cooks between filtrations
constexpr std::uint32_t kPromptByCooks = 2;
constexpr std::uint32_t kSkippedNone = 3;
constexpr std::uint32_t kGatewayParamsId = 0x162;  // filter system subcode, code, ...
constexpr std::uint8_t kFilterSystemAuto = 10;
constexpr int kKindAutoBasic = 19;
constexpr int kKindOqsBasic = 22;
constexpr std::uint32_t kOilLife = 7;  // cooks on the oil before the day
constexpr std::uint16_t kTpmReading = 300;  // the sensor's, over discard now
constexpr std::uint32_t kBoilOutSeconds = 3;
constexpr ParamId kLastFilterTimeRight = static_cast<ParamId>(83);
constexpr ParamId kFiltersDoneRight = static_cast<ParamId>(295);
constexpr ParamId kAtoHourSeconds = 237;
constexpr ParamId kAtoDaySeconds = 238;
// The hour the fryer's clock is set to at the start: the day's work takes
// some minutes of the fryer's time, and must all fall on one day for its
// daily statistics, whenever the test runs.
constexpr int kMorningHour = 10;
constexpr std::int64_t kHourSeconds = 3600;

class FrontPanelFiltrationDayTest : public FiltrationDayWalk<FrontPanelBrowserTest> {
protected:
    // A one-vat fryer with a bulk oil system and the automatic top-off, its
    // product prompting a filtration every kCooksToFilter cooks; the boards
    // and the controller started, the gateway naming the automatic
    // filtration, the front page open.
    void start_day()
    {
        make_fryer({kBoard}, 20.0, true);
        set_morning_clock();
        const simfryer::LaneProduct fries{kProduct, kCookSeconds, 350, nullptr, 0, true, kCooksToFilter};
        ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), {&fries, 1}));
        load_settings(kBoard);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
        NVM_paramSetValue(FILTER_PROMPT_TYPE, kPromptByCooks);
        NVM_paramSetValue(SKIPPED_FILTER_TYPE, kSkippedNone);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
        NVM_vatLibFieldSetValue(kFilterAfterCookField, gAR_Base_GetVATTuningId(), kCooksToFilter);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, kCooksToFilter);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(ATO_ENABLE, 1);
        NVM_paramSetValue(ATO_TYPE, 0);
        // The oil-quality sensor on; its oil discarded at 24 %, disposed of
        // into the bulk tank.
        NVM_paramSetValue(OQS_ENABLE, 1);
        NVM_paramSetValue(OQS_DISCARD_NOW, 24);
        NVM_paramSetValue(OQS_DISCARD_SOON, 20);
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
        NVM_paramSetValue(WASTE_OIL_TYPE, 1);
        NVM_paramSetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT, kOilLife);
        NVM_paramSetValue(FRESH_OIL_COOKS_RIGHT, 0);
        NVM_paramSetValue(FRESH_OIL_DISPOSES_RIGHT, 0);
        NVM_paramSetValue(CLEAN_TYPE, 0);  // the deep clean boils out
        NVM_paramSetValue(BOILOUT_TIME, kBoilOutSeconds);
        NVM_flushDirtyGroups();
        ASSERT_NO_FATAL_FAILURE(start_recorded([&] {
            // The valve board reports its valves' positions (the deep clean's
            // rinse drives the drain valve through the panel's valve control);
            // the dispose valve reads closed.
            fryer().serial_ports(kBoard).valve_board().set_register(vib::REG_142, 1);
            fryer().filter_board()->set_dispose_valve_open(false);
            // Each of the board's steps 1.5 s of real time, long enough for
            // the page to show it, whatever the fryer's time scale.
            timing.step = 1500ms * fryer().options().controller_time_scale;
            fryer().filter_board()->set_rule(simfib::auto_filter_start_rule(
                kKindAutoBasic, 1, simfib::AutoFilterVariant::Normal, timing));
            fryer().filter_board()->set_rule(
                simfib::auto_filter_go_rule(1, simfib::AutoFilterVariant::Normal, timing));
        }));
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
        ASSERT_TRUE(recorder().send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
        attach_page();
    }

    // The crew's later filtration: its start, the sampled refill with the
    // sensor's readings over discard now, the disposal to the bulk tank
    // (its refill from bulk declined or held).
    void later_filtration_rules()
    {
        simfib::FilterBoard& fib = *fryer().filter_board();
        fib.set_rule(simfib::auto_filter_start_rule(kKindOqsBasic, 1, simfib::AutoFilterVariant::Normal, timing));
        simfib::OqsFilterTiming oqs;
        oqs.filter = timing;
        fib.set_rule(simfib::oqs_filter_go_rule(1, std::vector<std::uint16_t>(10, kTpmReading), oqs));
        fib.set_rule(simfib::dispose_rule(simfib::WasteSystem::BulkTank, simfib::Refill::Bulk));
    }

    // Puts the fryer at kMorningHour:00 of its day.
    void set_morning_clock()
    {
        const std::tm now = fryer_clock(kBoard);
        set_clock_offset(kBoard, (kMorningHour - now.tm_hour) * kHourSeconds - now.tm_min * 60 - now.tm_sec);
    }

    simfib::AutoFilterTiming timing;
};

TEST_F(FrontPanelFiltrationDayTest, AWholeFiltrationDayIsCookedFilteredToppedOffDisposedAndDeepCleanedByClicksOnThePage)
{
    ASSERT_NO_FATAL_FAILURE(start_day());
    const Press click = [&](int x, int y) { click_screen(x, y); };
    snapshot("filtration_day_home_before.png");

    // The morning: the vat switched on and hot, cooked until the prompt.
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
    const int cooks = cook_until_prompt(kBoard, click, kProduct, kCooksToFilter + 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(cooks, kCooksToFilter);

    // The automatic filtration, walked through the boards back to the lanes.
    ASSERT_NO_FATAL_FAILURE(auto_filtration_walk(kBoard, click, kProduct, kKindAutoBasic));

    // The afternoon: the vat hot, its top-off probe cold, topped off.
    ASSERT_NO_FATAL_FAILURE(automatic_top_off(kBoard, recorder()));
    const int topped_off_hour = fryer_clock(kBoard).tm_hour;

    // Later the crew's oil-quality filtration: the reading calls for the
    // disposal to the bulk tank; the vat left empty (the refill declined)
    // and off.
    later_filtration_rules();
    ASSERT_NO_FATAL_FAILURE(oqs_filtration_walk(kBoard, click));
    ASSERT_NO_FATAL_FAILURE(bulk_tank_dispose_walk(kBoard, click, nullptr, nullptr));
    ASSERT_TRUE(wait_screen(kBoard, "POWER OFF")) << trace(kBoard);
    // The board's oil-quality filtration is over: its script no longer
    // answers a yes (the deep clean's solution-removed answer is one).
    fryer().filter_board()->remove_rule(simfib::AUTO_FILTER_GO_RULE);

    // The emptied vat deep-cleaned from the filtration menu, the oil already
    // out: solution, boil-out, rinse, the pan cleaned; refilled from bulk by
    // a held click; the vat's view from before it back.
    const HoldPress hold = [&](int x, int y, int ms) { click_screen(x, y, ms); };
    const auto shot = [&](const char* name) { snapshot(std::string("filtration_day_") + name); };
    ASSERT_NO_FATAL_FAILURE(open_deep_clean(kBoard, click));
    ASSERT_NO_FATAL_FAILURE(bulk_oil_walk(kBoard, click, shot, OilOut::AlreadyOut));
    ASSERT_NO_FATAL_FAILURE(deep_clean_bulk_refill(kBoard, click, hold, shot));
    EXPECT_EQ(deep_clean_requests(simfib::VALUE_START), 1u);
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(kBoard); }, WAIT_MS)) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "POWER OFF")) << trace(kBoard);

    // The refilled vat switched on again by a click, its lanes back.
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS)) << trace(kBoard);

    snapshot("filtration_day_home_after.png");
    EXPECT_TRUE(page_shows_panel());

    EXPECT_EQ(standing_errors(kBoard), std::set<int>{}) << "no error stands";

    // The day's end: the controller stops on SIGTERM with its settings flushed.
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    // The filtrations on the oil went into its history at the disposal.
    EXPECT_EQ(NVM_paramGetValue(kFiltersDoneRight), 0u);
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    ASSERT_EQ(NVM_paramGet(kLastFilterTimeRight, stamp.data()), 1);
    EXPECT_NE(stamp, (std::array<std::uint8_t, RTC_TIME_DATE_SIZE>{})) << "time-stamped";
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), kCooksToFilter) << "the cooks to filter reloaded";
    const DailyFilterDays days = NVM_dailyFilterStatsRead();
    EXPECT_EQ(days[0][DAILY_FILTER_DONE_OFFSET + 1], 2u) << "today's filtrations of the right vat";
    EXPECT_EQ(days[0][DAILY_FILTER_COOKS_OFFSET + 2] | days[0][DAILY_FILTER_COOKS_OFFSET + 3] << 8, cooks);
    // The report card: the automatic prompt, the oil-quality filtration, the
    // disposal and the deep clean, each asked and confirmed.
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_PROMPTED_RIGHT), 4u);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_DONE_RIGHT), 4u);
    // The top-off's pump seconds counted for the hour, the day and since the
    // last disposal, and its time kept.
    EXPECT_GT(NVM_paramGetValue(kAtoDaySeconds), 0u);
    if (fryer_clock(kBoard).tm_hour == topped_off_hour) {  // the hour's count starts afresh each hour
        EXPECT_GT(NVM_paramGetValue(kAtoHourSeconds), 0u);
    }
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> topped{};
    NVM_paramGet(ATO_LAST_TIME, topped.data());
    EXPECT_NE(topped, (std::array<std::uint8_t, RTC_TIME_DATE_SIZE>{})) << "the time of the top-off";
    // The disposal: in the history with the oil's cooks, the oil life reset;
    // the deep clean of the emptied vat recorded a disposal of no cooks after
    // it (the oil not saved), and no boil-out is left marked running.
    expect_disposal_recorded(kOilLife + static_cast<std::uint32_t>(cooks), 1);
    EXPECT_EQ(NVM_paramGetValue(OIB_QUICK_RIGHT), 0u);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_OQS_MEASURED_RIGHT), 1u);
}

}  // namespace
}  // namespace system_test
