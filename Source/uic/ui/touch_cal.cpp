/*
 * Drives the touch calibration as a state machine: each gTouchCal_Step call does one piece of work
 * for the current step and returns the step number. Steps 1 to 3 draw a target, wait until
 * gTouchCal_SetRawPoint has delivered a point, then paint the target over. The three raw points
 * give six coefficients, which are stored before the question appears. The answer buttons write
 * the final step from the GUI task, and gTouchCal_Run, watching that number, sets the calibrated
 * flag if the answer was to accept.
 */
#include "ui/touch_cal.h"

#include "gui/button.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "gui/wm.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/os_layer.h"
#include "ui/ui_images.h"

#include <atomic>
#include <mutex>

namespace {

constexpr GUI_COLOR kLightBlue = 0xFF8080;
constexpr GUI_COLOR kPressedGreen = 0x008000;
constexpr GUI_COLOR kButtonGrey = 0xD0D1D5;
constexpr int kTargetOuter = 15;
constexpr int kTargetInner = 7;
constexpr int kTargetShownMs = 100;
constexpr int kRunPollMs = 10;
constexpr int kButtonSize = 86;
constexpr int kButtonRadius = 8;
// Our 80 x 80 images sit centred in the 86 x 86 face.
constexpr int kImageOffset = 3;
constexpr const char* kPrompt = "PRESS THE CROSS HAIR TO PERFORM TOUCH CALIBRATION";
constexpr const char* kQuestion = "SAVE THE CALIBRATED TOUCH POINTS ?";

enum SubStep : std::uint8_t { DRAW_TARGET = 0, AWAIT_TOUCH = 1, CAPTURED = 2 };

struct Point {
    int x;
    int y;
};
// Targets of steps 1..3 and the area that paints each over.
constexpr std::array<Point, 3> kTargets = {{{20, 20}, {780, 460}, {400, 100}}};
constexpr std::array<GUI_RECT, 3> kTargetAreas = {{{5, 5, 35, 35}, {765, 445, 795, 475}, {385, 85, 415, 115}}};

// One lock for the state: the screen's owner steps the routine while the
// touch side feeds raw points and the GUI task delivers the answer.
std::mutex g_lock;
// Atomic because answer_cb writes it and gTouchCal_Run reads it without taking g_lock.
std::atomic<std::uint32_t> g_step{TOUCH_CAL_START};
// Read and written only with g_lock held, so it needs no atomic.
std::uint8_t g_sub = DRAW_TARGET;
// The step number is the index: the point for step 2 goes to slot 2, and slot 0 stays unused.
std::array<std::array<std::int32_t, 2>, 6> g_raw{};  // slots 1..5
std::array<float, 6> g_coef{};
// The answer buttons: written under the lock, read by their own callback
// in the GUI task, which must not take the lock (the kit's lock is held).
std::atomic<WM_HWIN> g_accept{0};
std::atomic<WM_HWIN> g_refuse{0};

// Relies on six consecutive parameter ids from TOUCH_CAL_AX, in the order of g_coef: A_x, A_y,
// B_x, B_y, C_x, C_y.
void store_coefficients()
{
    for (std::size_t i = 0; i < g_coef.size(); ++i)
        NVM_paramSet(static_cast<ParamId>(TOUCH_CAL_AX + i), &g_coef[i]);
}

void prompt()
{
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font24);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringAt(kPrompt, 50, 200);
}

// The affine mapping through the three targets in single precision; false
// when the raw points lie on one line (no mapping exists).
bool solve()
{
    const float x1 = static_cast<float>(g_raw[1][0]), y1 = static_cast<float>(g_raw[1][1]);
    const float x2 = static_cast<float>(g_raw[2][0]), y2 = static_cast<float>(g_raw[2][1]);
    const float x3 = static_cast<float>(g_raw[3][0]), y3 = static_cast<float>(g_raw[3][1]);
    // The determinant of the three raw points. For (0, 0), (1, 1), (2, 2) it is 0 - 0 + 2 - 2 = 0:
    // they lie on one line.
    const float d = x1 * (y2 - y3) - y1 * (x2 - x3) + x2 * y3 - x3 * y2;
    // Leaves before g_coef is written and before anything is divided by d.
    if (d == 0.0f) return false;
    // Solves s = a x + b y + c for one screen axis from its three target values. Raw points equal
    // to the targets give d = -106400 and, for screen x, a = -106400 / d = 1, b = 0 and c = 0, so
    // the point maps to itself.
    const auto axis = [&](float s1, float s2, float s3, float& a, float& b, float& c) {
        a = ((s1 - s3) * (y2 - y3) - (s2 - s3) * (y1 - y3)) / d;
        b = ((x1 - x3) * (s2 - s3) - (s1 - s3) * (x2 - x3)) / d;
        c = (y1 * (x3 * s2 - x2 * s3) + y2 * (x1 * s3 - x3 * s1) + y3 * (x2 * s1 - x1 * s2)) / d;
    };
    const auto X = [](std::size_t i) { return static_cast<float>(kTargets[i].x); };
    const auto Y = [](std::size_t i) { return static_cast<float>(kTargets[i].y); };
    axis(X(0), X(1), X(2), g_coef[0], g_coef[2], g_coef[4]);
    axis(Y(0), Y(1), Y(2), g_coef[1], g_coef[3], g_coef[5]);
    return true;
}

void delete_buttons()
{
    // The exchange takes each handle out before deleting, so a second call finds 0 and deletes
    // nothing twice.
    const WM_HWIN accept = g_accept.exchange(0);
    const WM_HWIN refuse = g_refuse.exchange(0);
    if (accept != 0) WM_DeleteWindow(accept);
    if (refuse != 0) WM_DeleteWindow(refuse);
    WM_InvalidateWindow(WM_HBKWIN);
}

void answer_cb(WM_MESSAGE* msg)
{
    const WM_HWIN self = msg->hWin;
    const bool accept = self == g_accept;
    if (msg->MsgId == WM_PAINT) {
        GUI_SetColor(BUTTON_IsPressed(self) != 0 ? kPressedGreen : kButtonGrey);
        GUI_FillRoundedRect(0, 0, kButtonSize - 1, kButtonSize - 1, kButtonRadius);
        GUI_SetColor(GUI_BLACK);
        GUI_DrawRoundedRect(0, 0, kButtonSize - 1, kButtonSize - 1, kButtonRadius);
        GUI_DrawBitmap(accept ? &bmKeypadOk : &bmKeypadCancel, kImageOffset, kImageOffset);
        return;
    }
    // Read before BUTTON_Callback handles the message, since that may change the pressed state.
    // Only a release on a button that was pressed counts as an answer.
    const bool was_pressed = BUTTON_IsPressed(self) != 0;
    BUTTON_Callback(msg);
    if (msg->MsgId != WM_TOUCH || msg->Data.p == nullptr || !was_pressed) return;
    const auto* state = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    if (state->Pressed != 0) return;
    // The step is stored before the buttons go. In the other order a step_locked call could find
    // TOUCH_CAL_QUESTION with no accept handle and create a second pair.
    g_step.store(accept ? TOUCH_CAL_SAVED : TOUCH_CAL_REFUSED);
    // Deletes the very window this callback serves, so nothing may use self after it.
    delete_buttons();
}

void restart_locked()
{
    g_coef = {};
    g_step.store(TOUCH_CAL_START);
    g_sub = DRAW_TARGET;
}

// The caller must hold g_lock. Kit calls are made under it, so code already holding the kit's lock
// must not wait for g_lock.
std::uint32_t step_locked()
{
    const std::uint32_t step = g_step.load();
    if (step == TOUCH_CAL_START) {
        g_step.store(1);
        return 1;
    }
    if (step >= 1 && step <= 3) {
        const std::size_t t = step - 1;
        if (g_sub == DRAW_TARGET) {
            WM_SelectWindow(WM_HBKWIN);
            GUI_SetBkColor(kLightBlue);
            GUI_Clear();
            GUI_SetColor(GUI_BLACK);
            GUI_FillCircle(kTargets[t].x, kTargets[t].y, kTargetOuter);
            GUI_SetColor(GUI_WHITE);
            GUI_FillCircle(kTargets[t].x, kTargets[t].y, kTargetInner);
            // g_lock stays held during this wait, so a gTouchCal_SetRawPoint call made now blocks
            // until the target is awaited.
            os_dly_wait(kTargetShownMs);
            g_sub = AWAIT_TOUCH;
        } else if (g_sub == CAPTURED) {
            WM_SelectWindow(WM_HBKWIN);
            GUI_SetColor(kLightBlue);
            const GUI_RECT& a = kTargetAreas[t];
            GUI_FillRect(a.x0, a.y0, a.x1, a.y1);
            // Also makes the question page draw itself later, because the compute step leaves
            // g_sub alone.
            g_sub = DRAW_TARGET;
            // Step 1 goes to 2 and 2 to 3; step 3 jumps straight to TOUCH_CAL_COMPUTE.
            g_step.store(step == 3 ? TOUCH_CAL_COMPUTE : step + 1);
        } else {
            prompt();
        }
        return g_step.load();
    }
    if (step == TOUCH_CAL_COMPUTE) {
        const bool solved = solve();
        store_coefficients();
        // Three points on one line give no mapping: the targets again, and
        // the calibrated flag is never set for it.
        if (!solved) {
            restart_locked();
            // Skips the START step, so the next call draws the first target at once.
            g_step.store(1);
            return 1;
        }
        g_step.store(TOUCH_CAL_QUESTION);
        return TOUCH_CAL_QUESTION;
    }
    if (step == TOUCH_CAL_QUESTION) {
        if (g_sub == DRAW_TARGET) {
            WM_SelectWindow(WM_HBKWIN);
            GUI_SetBkColor(GUI_WHITE);
            GUI_Clear();
            GUI_SetColor(GUI_BLACK);
            GUI_SetFont(&GUI_Font24);
            GUI_SetTextMode(GUI_TM_TRANS);
            GUI_DispStringAt(kQuestion, 150, 100);
            // Here it only marks the page as drawn. Raw points are still refused, as this step is
            // above 5.
            g_sub = AWAIT_TOUCH;
        }
        if (g_accept.load() == 0) {
            const WM_HWIN accept =
                BUTTON_CreateEx(160, 200, kButtonSize, kButtonSize, WM_HBKWIN, WM_CF_SHOW, 0, TOUCH_CAL_ACCEPT_ID);
            const WM_HWIN refuse =
                BUTTON_CreateEx(560, 200, kButtonSize, kButtonSize, WM_HBKWIN, WM_CF_SHOW, 0, TOUCH_CAL_REFUSE_ID);
            // The handles are stored before the callbacks are set: answer_cb takes any window that
            // is not g_accept for the refuse button.
            g_accept.store(accept);
            g_refuse.store(refuse);
            WM_SetCallback(accept, answer_cb);
            WM_SetCallback(refuse, answer_cb);
        }
        return step;
    }
    if (step != TOUCH_CAL_SAVED && step != TOUCH_CAL_REFUSED) prompt();
    return step;
}

}  // namespace

std::uint32_t gTouchCal_Step()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return step_locked();
}

void gTouchCal_Restart()
{
    std::lock_guard<std::mutex> lock(g_lock);
    restart_locked();
    step_locked();
}

void gTouchCal_Run()
{
    if (NVM_paramGetValue(TOUCH_CALIBRATED) != 0) {
        g_step.store(TOUCH_CAL_SAVED);
        return;
    }
    gTouchCal_Restart();
    // The loop only watches g_step and never advances it, so the stepping has to come from another
    // thread.
    for (;;) {
        const std::uint32_t step = g_step.load();
        if (step == TOUCH_CAL_SAVED) {
            NVM_paramSetValue(TOUCH_CALIBRATED, 1);
            return;
        }
        // The flag stays clear after a refusal, so the next run calibrates again.
        if (step == TOUCH_CAL_REFUSED) return;
        os_dly_wait(kRunPollMs);
    }
}

void gTouchCal_SetRawPoint(std::int32_t x, std::int32_t y)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uint32_t step = g_step.load();
    // Only the first point for a target counts: g_sub is CAPTURED after it, and later ones are
    // dropped until the next target has been drawn.
    if (g_sub != AWAIT_TOUCH || step < 1 || step > 5) return;
    g_raw[step] = {x, y};
    g_sub = CAPTURED;
}

std::uint32_t gTouchCal_GetStep() { return g_step.load(); }

std::array<float, 6> gTouchCal_GetCoefficients()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_coef;
}

std::uint32_t gTouchCal_ButtonHandle(int id)
{
    return static_cast<std::uint32_t>(id == TOUCH_CAL_ACCEPT_ID ? g_accept.load() : g_refuse.load());
}
