#pragma once
// A 90 x 90 press-and-hold control with its own window callback, shared by
// the manual filtration's pump buttons and the component check's hold
// controls: a press (when the screen accepts it) runs the on action, and a
// release, a lost touch or the control's deletion while held runs the off
// action, so nothing stays switched on with nobody holding it. The screen
// gives the face. GUI task only.
//
// The vat views' fill buttons use the same control larger, with the key click
// on the first press of a hold, the press posted again while the finger stays
// down (at most once per `repeat_ms`: every post reaches a machine that
// answers it with a frame to the filter board, so an unbounded stream of
// touch samples must not become a stream of posts), and a release that
// reaches the machine even when no press did.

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
    int size = 90;
    int inset = 10;
    const GUI_FONT* font = nullptr;  // nullptr: the 16-pixel font
    bool click = false;              // the key click on the first press of a hold
    int repeat_ms = 0;               // 0: the press runs once per hold
    bool release_always = false;     // a lifted finger runs off even when not held
    int last_on_ms = 0;
    WM_CALLBACK* callback = nullptr;  // the window's callback; nullptr: gHoldButton_OnMessage
};

inline constexpr int HOLD_BUTTON_SIZE = 90;

// Creates the control's window (once; a second call keeps the first).
void gHoldButton_Create(HoldButton& button, WM_HWIN parent, int x, int y);
// Releases the control when held (off action), then deletes its window.
void gHoldButton_Delete(HoldButton& button);
// Releases the control when held.
void gHoldButton_Release(HoldButton& button);
// The control's window callback: paint, touch and delete. A view may give
// its controls a callback of its own that passes the messages on to it.
void gHoldButton_OnMessage(WM_MESSAGE* msg);
