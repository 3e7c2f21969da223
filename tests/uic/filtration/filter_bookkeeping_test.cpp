// The bookkeeping around the automatic-filtration prompts: the cancel as a
// table, the skipped-filter sequence, the saturating next-prompt count, the
// counts and time stamps per vat and kind.

#include "can/fib_messages.h"
#include "filtration/filter_main/filter_main.h"
#include "params/daily_stats.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "ui/desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks what cancelling an automatic filtration, counting filtrations and stamping their times
// leave behind in the parameters, the CAN frames and the service log. The machine runs on services
// tied to one global g, so a test sets its inputs there and in the parameters, drives the machine
// and compares the results. The cancel tests go through cancel(), which requests a kind, publishes
// the acceptance, empties both captures and only then cancels, so the frames and log entries they
// see come from the cancel alone. The other tests call the bookkeeping functions directly.
constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
constexpr std::uint32_t ID_RESET = 0x109;
constexpr std::uint32_t ID_COOKS_TO_FILTER = 0x74;
constexpr ParamId NEXT_PROMPT_COOKS = 594;
constexpr ParamId SKIPPED_FILTERLOCKOUT_COUNTER = 586;
constexpr ParamId NIGHT_FILTER_STATE = 605;
constexpr ParamId ATO_FILTER_NO = 745;
// RIGHT goes with vat 1 and LEFT with vat 0: a cancel on vat 1 moves this count, while
// FILTER_countFilterDone(0) moves FILTERS_DONE_LEFT.
constexpr ParamId FILTERS_SKIPPED_RIGHT = 297;
constexpr ParamId FILTERS_DONE_LEFT = 294;
constexpr ParamId COOKS_TO_FILTER_RELOAD_RIGHT = 76;
constexpr ParamId TIME_TO_FILTER_RIGHT = 658;
constexpr ParamId LAST_FILTER_TIME_RIGHT = 83;

// The services look at g when they are called, so a test may change vat_state or by_time after the
// machine has started and the next call sees it.
struct World {
    std::uint8_t vat_state = 3;
    std::uint8_t by_time = 0;
    std::vector<std::string> log;
} g;

FilterMainServices services()
{
    // Starts from the program's own table, so a service not replaced below still runs the
    // program's function.
    FilterMainServices s = FILTER_MAIN_programServices();
    s.vat_state = [](std::uint8_t) { return g.vat_state; };
    s.aif_stop = [] { g.log.emplace_back("aif stop"); };
    s.auto_filter_close = [](std::uint8_t, std::uint32_t) { g.log.emplace_back("panel closed"); };
    s.aif_by_time = [] { return g.by_time; };
    s.header_refresh = [] {};
    s.clock_now = [](RtcTimeDate* out) { *out = RtcTimeDate{5, 4, 12, 14, 3, 24, 5}; };
    s.filter_busy = []() -> std::uint32_t { return 0; };
    s.filter_busy_set = [](std::uint32_t) {};
    s.trigger_mode = [](std::uint32_t) {};
    s.filter_mode_enter = [](std::uint8_t) {};
    s.filter_mode_exit = [](std::uint8_t) {};
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_status = [](std::uint8_t) -> std::uint32_t { return 3; };
    s.vib_busy = []() -> std::uint8_t { return 0; };
    s.vat_set_point_set = [](std::uint8_t, std::uint16_t) {};
    s.view_state_set = [](std::uint8_t, std::uint8_t) {};
    s.vat_turn_off = [](std::uint8_t) { g.log.emplace_back("vat off"); };
    s.fill_from_pan_close = [](std::uint8_t) {};
    s.service_request = [](std::uint32_t, std::uint8_t) {};
    return s;
}
// The machine gets a pointer to this table, which therefore has to outlive every fixture; at
// namespace scope it does.
const FilterMainServices kServices = services();

class BookkeepingTest : public ::testing::Test {
protected:
    // The members are built before this body runs, but the machine starts only in fw.start, after
    // the parameters and g are back at their defaults. Without the two resets, values left by an
    // earlier test would leak into this one, since both outlive a fixture.
    BookkeepingTest()
    {
        nvm_reset_memory();
        g = World{};
        fw.start(fm, 17, 16);
        fw.settle();
    }
    ~BookkeepingTest() override { nvm_reset_memory(); }

    // An automatic filtration of the kind taken by the machine (its board
    // acceptance left out: the sequence waits), then cancelled.
    void cancel(std::uint32_t kind, std::uint8_t vat, std::uint32_t option)
    {
        // Each step is settled before the next, so the request has been handled when the
        // acceptance arrives, and the acceptance when the cancel comes.
        FILTER_MAIN_request(kind, vat, option);
        fw.settle();
        QEvt accepted{FIB_REQUEST_ACCEPTED_SIG, 0, 0};
        QF_publish_(&accepted);
        fw.settle();
        // Drops the frames and log entries of the request and its acceptance. Without this a test
        // would count the start request as a stop, as both use the same frame id.
        can.clear();
        g.log.clear();
        FILTER_autoFilterCancel(&fm);
        fw.settle();
    }
    std::vector<std::vector<std::uint8_t>> frames(std::uint32_t id) const { return can.payloads(id); }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterMain fm{&kServices};
};

// One row of the cancel table. The rows are filled by position, so a new field must be added at
// the same place in each of them.
struct CancelCase {
    const char* name;
    std::uint8_t vat_state;
    std::uint32_t kind;
    std::uint32_t option;
    std::uint8_t night;
    std::uint8_t ato_filter_no;
    std::uint8_t smart;
    // expected
    bool reset;
    std::uint8_t stop_code;  // 0: none
    bool panel;
    bool skip_counted;
    std::uint8_t smart_after;
    // Whether the count moved away from the 77 stored before the cancel; the new value itself is
    // not compared.
    bool cooks_changed;
    bool power_off;
};

TEST_F(BookkeepingTest, TheCancelAsATable)
{
    // In these rows panel is the opposite of reset: a cancel that resets the board leaves the
    // panel alone. A stop carries the kind that was running, so kind 24 gives stop code 24, while
    // kind 20 gives neither a stop nor a reset. The cooks count stays at 77 with option 1 and with
    // ato_filter_no 1.
    const std::vector<CancelCase> cases{
        {"state 7 resets", 7, 3, 0, 0, 0, 3, true, 0, false, true, 4, true, false},
        {"state 9 resets", 9, 21, 0, 0, 0, 1, true, 0, false, false, 2, true, false},
        {"off, kind 3: stop 3", 0, 3, 0, 0, 0, 0, false, 3, true, true, 0, true, false},
        {"off, operator: reset", 0, 21, 1, 0, 0, 3, true, 0, false, false, 3, false, false},
        {"off, night: own stop", 0, 21, 1, 1, 0, 3, false, 21, true, false, 3, false, true},
        {"cooking, kind 24", 3, 24, 0, 0, 0, 6, false, 24, true, true, 6, true, false},
        {"cooking, kind 20: no stop", 3, 20, 0, 0, 0, 2, false, 0, true, false, 3, true, false},
        {"top-off rule", 3, 3, 0, 0, 1, 4, false, 3, true, true, 4, false, false},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(NIGHT_FILTER_STATE, c.night);
        NVM_paramSetValue(ATO_FILTER_NO, c.ato_filter_no);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, c.smart);
        // 77 and the due flag 1 are markers: the checks below can tell a cancel that wrote these
        // parameters from one that left them untouched.
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 77);
        NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
        // The rows share one parameter store and the skipped count keeps growing from row to row,
        // so each row compares against the value it started with.
        const std::uint32_t skipped = NVM_paramGetValue(FILTERS_SKIPPED_RIGHT);
        g.vat_state = c.vat_state;
        cancel(c.kind, 1, c.option);
        EXPECT_EQ(frames(ID_RESET).size(), c.reset ? 1U : 0U);
        const auto r = frames(ID_FILTER_REQUEST);
        if (c.stop_code != 0) {
            // An ASSERT leaves the test at once, so r[0] is not read when no frame was sent; the
            // rows after the failing one then do not run.
            ASSERT_EQ(r.size(), 1U);
            EXPECT_EQ(r[0][1], c.stop_code);
            EXPECT_EQ(r[0][2], 2);
        } else {
            EXPECT_TRUE(r.empty());
        }
        EXPECT_EQ(logged("panel closed"), c.panel);
        EXPECT_TRUE(logged("aif stop"));
        EXPECT_EQ(NVM_paramGetValue(FILTERS_SKIPPED_RIGHT), skipped + (c.skip_counted ? 1 : 0));
        EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), c.smart_after);
        EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT) != 77, c.cooks_changed);
        EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0U) << "the time interval restarts";
        // A night state of 1 moves on to 2 with the cancel, and 0 stays 0.
        EXPECT_EQ(NVM_paramGetValue(NIGHT_FILTER_STATE), c.night == 1 ? 2U : c.night);
        EXPECT_EQ(logged("vat off"), c.power_off) << "838 switches the vat off, 807 goes to idle";
        // The next row uses the same machine, so the cancelled filtration has to run out to no
        // filter first.
        fw.tick(100);
        EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__NONE);
    }
}

TEST_F(BookkeepingTest, TheSkipSequenceOfFiftyPercent)
{
    NVM_paramSetValue(FILTER_PROMPT_TYPE, 2);
    NVM_paramSetValue(SKIPPED_FILTER_TYPE, 2);
    NVM_paramSetValue(SKIPPED_PERCENTAGE, 50);
    // This 12 is the number the first 50 percent is taken of.
    NVM_vatLibFieldSetValue(24, gAR_Base_GetVATTuningId(), 12);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
    // Columns are next prompt, cooks to filter and smart state after each cancel. Halving drops
    // the fraction: 12 gives 6, then 3, then 1 (from 1.5), then 0 (from 0.5). The cooks count does
    // not follow to 0 but stays at 1, and the smart state climbs by one each time, from 1 to 5.
    const std::vector<std::array<std::uint32_t, 3>> expected{{6, 6, 2}, {3, 3, 3}, {1, 1, 4}, {0, 1, 5}};
    for (const auto& [next, cooks, smart] : expected) {
        cancel(3, 1, 0);
        EXPECT_EQ(NVM_paramGetValue(NEXT_PROMPT_COOKS), next);
        EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), cooks);
        EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), smart);
        ASSERT_FALSE(frames(ID_COOKS_TO_FILTER).empty());
    }
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_FILTERLOCKOUT_COUNTER), 4U);
}

TEST_F(BookkeepingTest, ALargeFilterAfterCookSaturatesTheNextPromptAt255)
{
    NVM_paramSetValue(FILTER_PROMPT_TYPE, 2);
    NVM_paramSetValue(SKIPPED_FILTER_TYPE, 2);
    NVM_paramSetValue(SKIPPED_PERCENTAGE, 90);
    NVM_vatLibFieldSetValue(24, gAR_Base_GetVATTuningId(), 600);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
    // Called without a cancel, so only the calculation is tested: 90 percent of 600 is 540, more
    // than the 255 one byte can hold.
    checkForNextPrompt();
    EXPECT_EQ(NVM_paramGetValue(NEXT_PROMPT_COOKS), 255U) << "540 would keep its low byte, 28";
}

TEST_F(BookkeepingTest, ACancelByTimeShortensTheIntervalOnlyAfterTheFirstSkip)
{
    NVM_paramSetValue(SKIPPED_FILTER_TYPE, 2);
    NVM_paramSetValue(SKIPPED_PERCENTAGE, 50);
    NVM_paramSetValue(TIME_TO_FILTER_RIGHT, 240);
    // Makes the machine see the prompt as one raised by time, so the cancel works on the time
    // interval.
    g.by_time = 1;
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
    cancel(3, 1, 0);
    EXPECT_EQ(NVM_paramGetValue(TIME_TO_FILTER_RIGHT), 240U);
    // With state 2 the 50 percent applies, and 240 becomes 120; with state 0 above the interval
    // kept its 240.
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 2);
    cancel(3, 1, 0);
    EXPECT_EQ(NVM_paramGetValue(TIME_TO_FILTER_RIGHT), 120U);
}

TEST_F(BookkeepingTest, ACancelNotByTimeWithSmartState0HalvesTheReload)
{
    // The skip type and percentage are left as the parameter reset set them. The reload goes from
    // 12 to 6, and the running count takes the same 6.
    NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, 12);
    cancel(3, 1, 0);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RELOAD_RIGHT), 6U);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 6U);
}

// Filtrations counted while the other thread counts cooks: every count lands
// in today's record, none written away by the other's update.
TEST_F(BookkeepingTest, FiltrationsCountedWhileCooksAreCountedAreNotLost)
{
    NVM_clearDailyFilterStats();
    constexpr int kCounts = 20000;
    std::atomic<bool> go{false};
    // The thread spins until go is set, so that both loops run at the same time instead of one
    // finishing while the other is still being created.
    std::thread cooks([&go] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kCounts; ++i)
            NVM_dailyFilterStatsCount(DailyFilterCount::Cook, 1);
    });
    go.store(true);
    for (int i = 0; i < kCounts; ++i) {
        FILTER_countFilterDone(1);
        FILTER_countFilterSkipped(0);
    }
    cooks.join();
    const DailyFilterRecord today = NVM_dailyFilterStatsRead()[0];
    // Done and skipped are one byte per vat and wrap: 20000 % 256 is 32.
    EXPECT_EQ(today[DAILY_FILTER_DONE_OFFSET + 1], kCounts % 256);
    EXPECT_EQ(today[DAILY_FILTER_SKIPPED_OFFSET + 0], kCounts % 256);
    // The cooks take two bytes per vat, low byte first, so vat 1 sits at 2 and 3: 32 + 78 * 256 =
    // 20000. kCounts must stay below 65536 for this comparison to hold.
    EXPECT_EQ(today[DAILY_FILTER_COOKS_OFFSET + 2] | today[DAILY_FILTER_COOKS_OFFSET + 3] << 8, kCounts);
}

TEST_F(BookkeepingTest, CountsAndStampsPerVatAndKind)
{
    FILTER_countFilterDone(0);
    // There is no vat 2: the call must change neither the left count nor the daily record, which
    // the checks below show.
    FILTER_countFilterDone(2);
    EXPECT_EQ(NVM_paramGetValue(FILTERS_DONE_LEFT), 1U);
    std::array<std::uint8_t, 14> daily{};
    NVM_paramGet(DAILY_FILTER_STATS_TODAY, daily.data());
    EXPECT_EQ(daily[0], 1);
    EXPECT_EQ(daily[1], 0);
    NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
    // Vat 2 is ignored here too, so the due flag stays 1 until vat 1 is stamped.
    FILTER_filterDoneTimeStamp(2);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 1U);
    FILTER_filterDoneTimeStamp(1);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0U);
    std::array<std::uint8_t, 7> stamp{};
    NVM_paramGet(LAST_FILTER_TIME_RIGHT, stamp.data());
    EXPECT_NE(stamp[5], 0) << "a year was written";

    // The AIF prompt time only for the automatic and oil-quality kinds.
    for (std::uint32_t kind : {4U, 11U, 3U}) {
        SCOPED_TRACE(kind);
        const std::array<std::uint8_t, 7> zero{};
        NVM_paramSet(AUTO_FILTER_PROMPT_TIME, zero.data());
        NVM_paramSetValue(AUTO_FILTER_PROMPTED, 1);
        // FILTER_aifPromptTimeStore takes no argument, so the kind is set on the machine
        // beforehand. The flag, put back to 1 for each kind, is cleared for kind 3 and stays 1 for
        // 4 and 11.
        FILTER_MAIN_whichFilterSet(&fm, kind);
        FILTER_aifPromptTimeStore();
        NVM_paramGet(AUTO_FILTER_PROMPT_TIME, stamp.data());
        EXPECT_EQ(NVM_paramGetValue(AUTO_FILTER_PROMPTED), kind == 3 ? 0U : 1U);
    }

    // 4 and 5 are the values four skips in a row leave behind in the fifty percent test; a quick
    // filter takes both back to 0.
    NVM_paramSetValue(SKIPPED_FILTERLOCKOUT_COUNTER, 4);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 5);
    FILTER_quickFilterReset(0);
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_FILTERLOCKOUT_COUNTER), 0U);
    EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), 0U);

    // After a disposal the oil-quality badge hides.
    UI_SetOqsBadgeVisible(1);
    FILTER_lastFilterTimeStamp();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 0);
}

}  // namespace
