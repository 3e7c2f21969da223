// The screen saver from three threads, as on the board: the touch reader and
// a vat UI machine wake it while the GUI task ticks its timer, lets it dim
// the display and gives it new minutes. Run under ThreadSanitizer with the
// drivers.

#include "uic/ui/ui_fixture.h"

#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/settings/manager/screen_saver.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int kRounds = 12;
constexpr std::uint32_t kMinute = SCREEN_SAVER_TICKS_PER_MINUTE;

enum Phase : int { waking, idle, done };

class ScreenSaverRace : public UiHomeTest {};

// The home screen is shown and both vats are off: only touches keep it lit.
TEST_F(ScreenSaverRace, TouchesAndVatEventsAgainstTheExpiry)
{
    root_.mkdir("/sys/class/backlight/backlight");
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    NVM_paramSetValue(SCREEN_SAVER, 1);
    NVM_paramSetValue(BRIGHTNESS, 60);
    gScreenSaver_Reset();
    gScreenSaver_LoadDelay();
    gScreenSaver_Restart();

    std::atomic<int> phase{waking};
    std::atomic<int> wakes{0};
    // Each waker marks the round whose idle phase it has seen: a wake it began
    // before it saw the phase change has ended by then.
    std::atomic<int> idle_round{-1};
    std::array<std::atomic<int>, 2> seen{{-1, -1}};
    const auto waker = [&](std::atomic<int>& seen_round) {
        for (int p = phase.load(); p != done; p = phase.load()) {
            if (p == waking) {
                gScreenSaver_WakeAndRestart();
                wakes.fetch_add(1);
            } else {
                seen_round.store(idle_round.load());
            }
            std::this_thread::yield();
        }
    };
    std::thread touch_reader(waker, std::ref(seen[0]));
    std::thread vat_ui(waker, std::ref(seen[1]));

    int dimmed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // While touches come the count-down never ends.
        phase.store(waking);
        const int before = wakes.load();
        while (wakes.load() < before + 50) TIMER_Tick();
        // Left alone for a minute the idle home screen dims (once no wake
        // begun while touches came can still land)...
        idle_round.store(round);
        phase.store(idle);
        while (seen[0].load() != round || seen[1].load() != round) std::this_thread::yield();
        for (std::uint32_t t = 0; t <= kMinute + 2 && gScreenSaver_IsActive() == 0; ++t) TIMER_Tick();
        dimmed += gScreenSaver_IsActive();
        // ...and new minutes arrive from the bus meanwhile.
        gScreenSaver_SetTimeout(static_cast<std::uint8_t>(1 + round % 2));
    }
    phase.store(waking);
    const int before = wakes.load();
    while (wakes.load() < before + 10) TIMER_Tick();
    phase.store(done);
    touch_reader.join();
    vat_ui.join();

    EXPECT_GT(dimmed, 0);
    gScreenSaver_WakeAndRestart();
    EXPECT_EQ(gScreenSaver_IsActive(), 0);
    const int slot = gScreenSaver_TimerSlot();
    ASSERT_NE(slot, 0);
    EXPECT_TRUE(TIMER_State(slot).running);
    gScreenSaver_Reset();
}

}  // namespace
