// A cook from the crew's side: the vat switched on, melted and heated on the
// simulated heating-control board, a lane tapped, the count-down to done
// with its tunes, and the cook counted in the statistics.
#include "fryer/fryer_products.h"
#include "hold_alert_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <csignal>
#include <chrono>
#include <thread>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
// The two vats' lifetime cook counters in the statistics.
constexpr ParamId kLifetimeCooks[] = {307, 308};
constexpr std::uint16_t kCookSeconds = 20;
constexpr std::uint16_t kSetPoint = 350;
// The oil heats 20 times faster than on a fryer.
constexpr double kTimeScale = 20.0;

class LaneCookTest : public SystemTest {
protected:
    // What the board has played so far.
    std::size_t sound_frames() const { return sound_left(kBoard).size(); }
};

TEST_F(LaneCookTest, ATapOnALaneCooksTheProductToDoneWithItsTunesAndCountsIt)
{
    make_fryer({kBoard}, kTimeScale);
    // Sound goes to a file, so the tunes can be heard by the test.
    sound_to_file(kBoard);
    program_lane_product(kBoard, "FRIES", kCookSeconds, kSetPoint);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    // Switch the vat on with its power key: the lanes show their product
    // while the oil melts and heats, and take a tap once the vat is ready.
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    ASSERT_TRUE(tap_lane_until_cooking(kBoard, "FRIES"));

    // What was played up to now, the tap's beep included.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::size_t before = sound_frames();
    // While the lane counts down (its count-down redrawn every second) the
    // report lists each text on the screen once, the count-down too.
    for (int second = 0; second < 3 && shows_countdown(kBoard); ++second) {
        EXPECT_EQ(reported_twice(kBoard), std::vector<std::string>{});
        EXPECT_EQ(countdowns(kBoard), 1U);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Done: the count-down is gone and the end of the cook was sounded.
    ASSERT_TRUE(wait_until([&] { return !shows_countdown(kBoard); }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return sound_frames() > before; }, WAIT_MS));

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(kLifetimeCooks[0]) + NVM_paramGetValue(kLifetimeCooks[1]), 1U);
}

// With the hold-timer lane layout (1), a product held 3 s after its cook:
// the cook done and taken out, its hold runs out and the hold-alert screen
// shows the product; its acknowledge returns to the home screen.
class HoldAlertTest : public HoldAlertWalk<SystemTest> {};

TEST_F(HoldAlertTest, AnExpiredHoldShowsTheHoldAlertScreenAndItsAcknowledgeGoesHome)
{
    make_held_fryer(kBoard);
    if (HasFatalFailure()) return;
    BusRecorder bus(fryer().bus_path());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    hold_alert_walk(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, bus);
}

}  // namespace
}  // namespace system_test
