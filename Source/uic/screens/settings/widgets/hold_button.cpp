/*
 * Runs press-and-hold controls from their window messages: a touch starts a hold through on(), and
 * a lift, a lost touch or a deletion ends it through off(). A small table of registered buttons
 * leads from a window handle back to its HoldButton, so creation has to register the button and
 * deletion has to free its entry.
 */
#include "screens/settings/widgets/hold_button.h"

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

constexpr std::size_t kMaxButtons = 8;
// The table does not own the buttons; each must stay alive while its window exists.
std::array<HoldButton*, kMaxButtons> g_buttons{};

HoldButton* button_of(WM_HWIN window)
{
    for (HoldButton* b : g_buttons) {
        if (b != nullptr && b->window == window) return b;
    }
    return nullptr;
}

void paint(const HoldButton& b)
{
    const HoldFace f = b.face(b.held);
    // For size 90 and inset 10 the outer frame runs from 0 to 89, the inner one from 10 to 79 and
    // the text from 13 to 76, so the font is fitted to a width of 63.
    const int last = b.size - 1;
    const int in = b.inset;
    GUI_SetColor(f.outer);
    GUI_FillRoundedRect(0, 0, last, last, 8);
    GUI_SetColor(GUI_BLACK);
    GUI_DrawRoundedRect(0, 0, last, last, 8);
    GUI_SetColor(f.inner);
    GUI_FillRoundedRect(in, in, last - in, last - in, 4);
    GUI_SetColor(GUI_BLACK);
    GUI_DrawRoundedRect(in, in, last - in, last - in, 4);
    // A text clear of the inner frame; a longer language takes a smaller font.
    constexpr int kTextMargin = 3;
    const GUI_RECT r{in + kTextMargin, in + kTextMargin, last - in - kTextMargin, last - in - kTextMargin};
    GUI_SetFont(UI_FontToFit(f.text, r.x1 - r.x0, b.font != nullptr ? b.font : &GUI_Font16));
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringInRect(f.text, &r, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

void callback(WM_MESSAGE* msg)
{
    HoldButton* b = button_of(msg->hWin);
    // The handle is stored only after the window has been created, so a message arriving during
    // creation finds no button and takes the default handling.
    if (b == nullptr) {
        WM_DefaultProc(msg);
        return;
    }
    switch (msg->MsgId) {
    case WM_PAINT:
        paint(*b);
        return;
    case WM_TOUCH: {
        const auto* state = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (state != nullptr && state->Pressed != 0) {
            const int now = GUI_GetTime();
            // A refused press leaves `held` false, so the next pressed sample asks may_press again
            // and a resting finger can still start the hold later.
            if (!b->held && (b->may_press == nullptr || b->may_press())) {
                b->held = true;
                if (b->click) AUDIO_keyBeep(AUDIO_getAO(), 1);
                b->last_on_ms = now;
                b->on();
            } else if (b->held && b->repeat_ms > 0 && now - b->last_on_ms >= b->repeat_ms) {
                // Repeats are driven by touch samples, not by a timer: with repeat_ms 200 and the
                // last run at 1000, a sample at 1150 does nothing and one at 1200 runs on() again.
                b->last_on_ms = now;
                b->on();
            }
        } else if (state == nullptr) {
            // The finger slid off the control: no release will reach it, so
            // the hold ends here; without a hold there is nothing to end.
            gHoldButton_Release(*b);
        } else if (!b->held && b->release_always) {
            b->off();
        } else {
            gHoldButton_Release(*b);
        }
        WM_InvalidateWindow(msg->hWin);
        return;
    }
    case WM_DELETE:
        // The hold must end before the entry is cleared, as the button is not found by its window
        // afterwards.
        gHoldButton_Release(*b);
        b->window = 0;
        for (HoldButton*& slot : g_buttons) {
            if (slot == b) slot = nullptr;
        }
        return;
    default:
        WM_DefaultProc(msg);
        return;
    }
}

}  // namespace

void gHoldButton_Create(HoldButton& button, WM_HWIN parent, int x, int y)
{
    if (button.window != 0 && WM_IsWindow(button.window) != 0) return;
    HoldButton** slot = nullptr;
    for (HoldButton*& s : g_buttons) {
        // The button's own entry wins over a free one found earlier, so creating it again never
        // registers it twice.
        if (s == &button) slot = &s;
        if (s == nullptr && slot == nullptr) slot = &s;
    }
    // With all eight entries taken by other buttons no window is made.
    if (slot == nullptr) return;
    *slot = &button;
    WM_CALLBACK* cb = button.callback != nullptr ? button.callback : gHoldButton_OnMessage;
    button.window = WM_CreateWindowAsChild(x, y, button.size, button.size, parent, WM_CF_SHOW, cb, 0);
    WM_SetId(button.window, button.id);
}

void gHoldButton_OnMessage(WM_MESSAGE* msg) { callback(msg); }

void gHoldButton_Release(HoldButton& button)
{
    if (!button.held) return;
    // Cleared before off() runs, so a release called from within off() returns at once and a hold
    // ends with a single off().
    button.held = false;
    button.off();
}

void gHoldButton_Delete(HoldButton& button)
{
    gHoldButton_Release(button);
    if (button.window != 0 && WM_IsWindow(button.window) != 0) WM_DeleteWindow(button.window);
    // Cleared last, because the WM_DELETE message finds the button by this handle to free its
    // entry.
    button.window = 0;
}
