#pragma once
// The on-screen keyboard windows and SCREEN_KEYBOARD (8), through which the
// router opens the keypad and the keyboard and shows popups. Only what the
// popups and the header bar need so far; completed with the keyboard
// windows.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Handler of SCREEN_KEYBOARD: a popup request (12) shows the popup window
// over the event's window; an exit (9) closes the keyboard. 1 for a missing
// event or another code.
int gEvKeypadEventHandler(std::size_t size, const UiEvent* event);
// Deletes the keyboard or keypad (keys, edit field, window) if open.
void UI_KeyboardClose();
// The screen that asked for the keyboard or the popup.
std::uint32_t UI_KeyboardOwnerScreen();
// The numeric keypad's entry field while it exists, else 0.
WM_HWIN UI_KeypadGetEditField();
// The purpose of the QWERTY keyboard: stored with set == 1, else returned.
std::uint32_t UI_KeyboardContext(std::uint8_t set, std::uint32_t context);
