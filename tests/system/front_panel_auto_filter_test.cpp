// The automatic filtration by clicks on the front page: the vat cooks until
// its cooks to filter run out, the prompt is confirmed and the filtration
// started on the page, and the panel follows the simulated filter board to
// the end while the valves open and close on the simulated valve board. The
// next prompt comes only after the cooks the gateway scheduled; that
// filtration's refill pump fails and the board raises E41.
#include "auto_filter_walk.h"
#include "front_panel_browser.h"
#include "platform/rtc.h"
#include "ui/app_flags.h"

#include <array>
#include <csignal>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kCooksToFilter = 2;  // as the gateway schedules them
constexpr std::uint16_t kCookSeconds = 5;
constexpr ParamId kLastFilterTimeRight = static_cast<ParamId>(83);
constexpr ParamId kFiltersDoneRight = static_cast<ParamId>(295);
constexpr std::size_t kE41RecordSize = 8;

class FrontPanelAutoFilterTest : public AutoFilterWalk<FrontPanelBrowserTest> {
protected:
    std::size_t reservations() const { return requests(simfib::REQUEST_RESERVE, simfib::VALUE_START); }
    // The scheduled cooks by clicks on the lane; the filter board is not
    // asked before the last of them.
    void cook_until_due(const Press& click)
    {
        const std::size_t asked = reservations();
        for (std::uint8_t n = 0; n < kCooksToFilter; ++n) {
            EXPECT_EQ(reservations(), asked) << "asked after " << int{n} << " cooks";
            ASSERT_NO_FATAL_FAILURE(cook(kBoard, click));
        }
        ASSERT_TRUE(wait_until([&] { return reservations() > asked; }, WAIT_MS)) << trace(kBoard);
    }
};

TEST_F(FrontPanelAutoFilterTest, ClicksOnThePageRunTheFiltrationTheCooksCalledForAndTheNextAfterTheScheduledCooks)
{
    // The fryer's real time: at 4 times the real, on two loaded cores, the
    // second filtration's board stopped after its skim and never asked for
    // the start (seen once, not yet found).
    ASSERT_NO_FATAL_FAILURE(start_due_fryer(
        kBoard, simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)},
        kCooksToFilter, kCookSeconds, 1));
    simfib::AutoFilterTiming timing;
    // Each step shown 2.5 s of real time, long enough to picture it and for
    // the valve board's real line time, whatever the fryer's time scale.
    timing.step = 2500ms * fryer().options().controller_time_scale;
    auto_filter_board(simfib::AutoFilterVariant::Normal, timing);
    attach_page();
    if (HasFatalFailure()) return;
    const Press click = [&](int x, int y) { click_screen(x, y); };
    ASSERT_NO_FATAL_FAILURE(
        switch_on_hot(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    const Picture picture = [&](const std::string& name) { settled_snapshot(name, kBoard); };

    // The cooks the gateway scheduled, then the prompt; the page shows it.
    std::size_t mark = trace(kBoard).size();
    ASSERT_NO_FATAL_FAILURE(cook_until_due(click));
    ASSERT_TRUE(wait_screen(kBoard, FILTER_NOW, WAIT_MS * 3)) << trace(kBoard);
    EXPECT_TRUE(page_shows_panel());
    ASSERT_NO_FATAL_FAILURE(auto_filter_to_draining(kBoard, click, mark, picture));
    ASSERT_NO_FATAL_FAILURE(auto_filter_to_cooking(kBoard, mark, picture));
    // The cooks to filter reloaded and told to the other boards.
    EXPECT_TRUE(wait_traced_since(kBoard, mark, "cooks_to_Filter " + std::to_string(kCooksToFilter)));
    EXPECT_TRUE(page_shows_panel());

    // The next prompt after the scheduled cooks again. Its refill pump
    // fails: the board asks whether the vat is full, then reports E41.
    auto_filter_board(simfib::AutoFilterVariant::PumpError, timing);
    mark = trace(kBoard).size();
    ASSERT_NO_FATAL_FAILURE(cook_until_due(click));
    ASSERT_NO_FATAL_FAILURE(auto_filter_to_draining(kBoard, click, mark, [](const std::string&) {}));
    ASSERT_TRUE(wait_traced_since(kBoard, mark, "auto filtration vat 1 step 30")) << trace(kBoard);
    EXPECT_TRUE(wait_screen(kBoard, "IS FILTER PAN EMPTY?")) << screen_dump(kBoard);
    picture("af_pump_error_is_vat_full.png");
    ASSERT_TRUE(wait_traced_since(kBoard, mark, "ERROR_set: ")) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return valves(kBoard).valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED; },
                           WAIT_MS));
    // The system error's popup asks for service first.
    ASSERT_TRUE(wait_screen(kBoard, "SERVICE REQUIRED", WAIT_MS)) << screen_dump(kBoard);
    EXPECT_TRUE(page_shows_panel());
    picture("af_e41.png");

    // What the two filtrations left in the parameter store.
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(kFiltersDoneRight), 2u) << "each filtration counted once, as it drained";
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    ASSERT_EQ(NVM_paramGet(kLastFilterTimeRight, stamp.data()), 1);
    EXPECT_NE(stamp, (std::array<std::uint8_t, RTC_TIME_DATE_SIZE>{})) << "time-stamped";
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), kCooksToFilter) << "reloaded after E41 too";
    std::array<std::uint8_t, kE41RecordSize> e41{};
    NVM_paramGet(SYS_ERROR_FLAGS, e41.data());
    EXPECT_EQ(e41[E41_ACTIVE], 1u) << "the E41 record stands across a restart";
    EXPECT_EQ(e41[E41_VAT], 1u);
}

}  // namespace
}  // namespace system_test
