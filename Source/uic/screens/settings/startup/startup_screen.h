#pragma once
// The start-up information screen and the start-up error screen.
//
// While the process starts, the information screen shows the fryer's
// identity and its boards' software versions with a busy spinner and three
// rising beeps. Its 30 ms tick runs in the GUI task's soft timers; after 167
// ticks the 168th (5.04 s after the start) releases the waiting start-up
// (event flag 1 of the start-up thread) and the audio task (flag 4). The
// error screen is drawn instead when the start-up stops on a fatal fault.

#include <array>
#include <cstdint>

// Builds the lines, draws the screen, resets the spinner and starts the
// screen's periodic soft timer (gStartup_Tick every 30 ms).
void gStartup_StartRefreshTimer();
// The 30 ms tick: spinner, beeps, and at the end the release.
void gStartup_Tick();
// Draws the start-up error screen for the start-up error code (or the
// board-number message when the code is 0 and the board number was above 5).
void gStartup_ShowInitError();

// Builds the ten information lines. Also corrects two stored settings: a
// FRYER_TYPE above 1 becomes 0, then a LANE_ASSIGNMENT other than 0, 1, 2, 3
// and 8 becomes 1.
void gStartup_BuildInfo();
// Draws the information screen from the lines built last.
void gStartup_DrawScreen();

// One information line: a caption drawn at the line's position (nullptr for
// none) and the value drawn right after it.
struct StartupInfoLine {
    const char* caption;
    std::array<char, 48> value;
};
inline constexpr std::size_t STARTUP_INFO_LINES = 10;
const std::array<StartupInfoLine, STARTUP_INFO_LINES>& gStartup_InfoLines();

// The screen's timing: the soft timer fires every 3 ticks of 10 ms; the
// spinner runs for 167 of these ticks and the 168th ends the screen.
inline constexpr std::uint32_t STARTUP_TICK_PERIOD_TICKS = 3;
inline constexpr int STARTUP_COUNTDOWN = 167;
// The beeps: frequency codes at screen ticks 10, 20 and 30, each 333 ms; the
// tone is stopped at tick 41.
inline constexpr std::uint16_t STARTUP_BEEP_MS = 333;
inline constexpr int STARTUP_TONE_STOP_TICK = 41;

// The screen's soft timer (0 when none), for tests.
int gStartup_TimerSlot();
// Back to the state before the screen started (tests).
void gStartup_Reset();
