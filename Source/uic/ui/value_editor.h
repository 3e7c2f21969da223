#pragma once
// The value editor: the recipe editor edits each row of a product in a
// window laid over the lower part of the screen. Four value types: a time
// mm:ss and a three-digit number typed on a keypad (digits enter from the
// right), a level 0..9 stepped with up and down, and an on/off choice. A
// typed value is checked against the row's limits ("ERROR HIGH", "ERROR LOW",
// "INVALID SECONDS" in the field keep the editor open); every close by a key
// hands the value to the row's setter once. The window, its keys and field
// are the shared keyboard state of keyboard.h. GUI task only.

#include "gui/gui.h"
#include "gui/wm.h"

#include <cstdint>

enum ValueEditorType : std::uint32_t {
    VALUE_EDITOR_TIME = 0,    // mm:ss; the value is seconds
    VALUE_EDITOR_NUMBER = 1,  // three digits
    VALUE_EDITOR_LEVEL = 2,   // 0..9
    VALUE_EDITOR_ON_OFF = 3,  // 1 on, 0 off
};

// One row of the recipe editor, as the editor changes it.
struct ValueEditorRow {
    std::uint32_t type = VALUE_EDITOR_TIME;
    char text[6] = "";          // the digits shown: "mm:ss" or "nnn"
    std::uint32_t value = 0;    // handed to the setter
    std::uint32_t saved = 0;    // the value when the editor opened; a level counts on it
    std::uint32_t maximum = 0;  // a time must stay below it; a number must not exceed it
    std::uint32_t minimum = 0;
    std::uint8_t cursor = 0;    // how far the entry has gone
    void (*setter)(std::uint32_t value) = nullptr;
};

// Key ids.
inline constexpr int VALUE_KEY_DIGIT_0 = 2428;  // + digit
inline constexpr int VALUE_KEY_TAKE = 2439;     // "T"
inline constexpr int VALUE_KEY_CLEAR = 2440;
inline constexpr int VALUE_KEY_DELETE = 2441;
inline constexpr int VALUE_KEY_LEAVE = 2442;    // "X"
inline constexpr int VALUE_KEY_UP = 2448;
inline constexpr int VALUE_KEY_DOWN = 2449;
inline constexpr int VALUE_KEY_ACCEPT = 2451;
inline constexpr int VALUE_KEY_CANCEL = 2452;
inline constexpr int VALUE_KEY_ON = 2453;
inline constexpr int VALUE_KEY_OFF = 2454;

// Opens the editor for a row over parent (the row stays the caller's).
void UI_ValueEditorOpen(WM_HWIN parent, ValueEditorRow* row);
void UI_ValueEditorRedraw();
// Deletes the editor's keys, field and window without calling the setter.
void UI_ValueEditorClose();
// Calls the row's setter with the row's value.
void UI_ValueEditorApply();
// The editor's window (0 while closed).
WM_HWIN UI_ValueEditorWindow();

// The level picture drawn for type 2; tests hand a damaged one (nullptr
// restores the program's own).
void UI_ValueEditorSetLevelPicture(const GUI_LZF_PICTURE* picture);
// Everything back to its start, the window forgotten (start-up and tests,
// after the kit started afresh).
void UI_ValueEditorReset();
