#pragma once
// The three-point touch calibration: a target at three screen points, the
// raw touch point of each, the six coefficients of the affine mapping from
// raw to screen coordinates, the question whether to keep them, and the
// calibrated flag. It draws on the desktop outside the screen router.
//
// Nothing in this program runs it yet: the touch input delivers screen
// coordinates of its own. Whoever does must call gTouchCal_Step repeatedly
// and feed raw points from a thread other than the GUI task, because the
// routine waits (100 ms at each target, 10 ms steps in gTouchCal_Run).

#include <array>
#include <cstdint>

// The routine's steps.
inline constexpr std::uint32_t TOUCH_CAL_START = 0;
inline constexpr std::uint32_t TOUCH_CAL_COMPUTE = 6;
inline constexpr std::uint32_t TOUCH_CAL_SAVED = 7;
inline constexpr std::uint32_t TOUCH_CAL_QUESTION = 8;
inline constexpr std::uint32_t TOUCH_CAL_REFUSED = 9;
// Widget ids of the question's answers.
inline constexpr int TOUCH_CAL_ACCEPT_ID = 2701;
inline constexpr int TOUCH_CAL_REFUSE_ID = 2702;

// Done already (TOUCH_CALIBRATED set): step 7 and nothing else. Otherwise
// starts afresh and waits until the answer: accepted sets TOUCH_CALIBRATED.
void gTouchCal_Run();
// Clears the coefficients and starts again at the first target.
void gTouchCal_Restart();
// Executes the current step; returns the step.
std::uint32_t gTouchCal_Step();
// The raw point of the target awaited (ignored while none is awaited).
void gTouchCal_SetRawPoint(std::int32_t x, std::int32_t y);
std::uint32_t gTouchCal_GetStep();

// The coefficients A_x, A_y, B_x, B_y, C_x, C_y: screen x = A_x x + B_x y +
// C_x, screen y = A_y x + B_y y + C_y for a raw point (x, y).
std::array<float, 6> gTouchCal_GetCoefficients();
// The answer buttons (0 while not shown), for tests.
std::uint32_t gTouchCal_ButtonHandle(int id);
