#pragma once
// A 90 x 90 press-and-hold control with its own window callback, shared by
// the manual filtration's pump buttons and the component check's hold
// controls: a press (when the screen accepts it) runs the on action, and a
// release, a lost touch or the control's deletion while held runs the off
// action, so nothing stays switched on with nobody holding it. The screen
// gives the face. GUI task only.

#include "gui/gui.h"
#include "gui/wm.h"

struct HoldFace {
    GUI_COLOR outer;
    const char* text;
    GUI_COLOR inner;
};

struct HoldButton {
    int id;
    bool (*may_press)();  // nullptr: always
    void (*on)();
    void (*off)();
    HoldFace (*face)(bool held);
    bool held = false;
    WM_HWIN window = 0;
};

inline constexpr int HOLD_BUTTON_SIZE = 90;

// Creates the control's window (once; a second call keeps the first).
void gHoldButton_Create(HoldButton& button, WM_HWIN parent, int x, int y);
// Releases the control when held (off action), then deletes its window.
void gHoldButton_Delete(HoldButton& button);
// Releases the control when held.
void gHoldButton_Release(HoldButton& button);
