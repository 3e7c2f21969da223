#pragma once
// The popup window: a small modal window over the current screen, built from
// the popup table, with a text and up to two buttons. Its OK button notifies
// the screen concerned and returns to the screen the popup id names; cancel
// only closes it. GUI task only.

#include "gui/wm.h"

#include <cstdint>

// Builds (or rebuilds in the open window) popup `popup` over `parent`: the
// keypad screen calls it for UI_EVT_POPUP.
void UI_ShowPopupWindow(std::uint32_t popup, WM_HWIN parent);
// The popup shown last (-1 before the first).
std::int8_t UI_GetPopupId();
// Deletes the buttons and the window and clears the pressed flags.
void UI_ClosePopup();
// The screen or action that raised a popup: stored with set == 1, else returned.
std::uint32_t UI_PopupContext(std::uint32_t value, std::uint8_t set);
// Remembers that a set-up value needing a restart was changed.
void UI_SetSetupChangedFlag();
// Ends the low-temperature advice: closes the popup and returns to the home screen.
void clearLowTempPopupMsg();

// The open popup window (0 when none), for tests and the keypad screen.
WM_HWIN UI_GetPopupWindow();
// The OK and cancel buttons' widget ids.
inline constexpr int UI_POPUP_OK_ID = 3300;
inline constexpr int UI_POPUP_CANCEL_ID = 3301;
// Everything back to no popup (start-up and tests).
void UI_PopupWindowReset();
