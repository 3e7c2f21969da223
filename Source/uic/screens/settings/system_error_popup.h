#pragma once
// The full-screen system error popup. Only what the screen framework, the UI
// glue, the vat managers and the main supervisor need so far; completed with
// the system error popup.

#include "gui/wm.h"

#include <cstdint>

// Opens the popup for an error kind (closing an open one first); closes it.
void gSystemErrorPopup_Show(std::uint8_t kind);
void gSystemErrorPopup_Close();
// Opens the popup in its service-required mode (step 1) for an error.
void gSystemErrorPopup_ShowServiceRequired(std::uint8_t kind);
// The popup of a kind at step 0 (shown) / step 2 (cleared).
void gSystemErrorPopup_SetStep0(std::uint8_t kind);
void gSystemErrorPopup_SetStep2(std::uint8_t kind);
// 1 while the popup is open.
std::uint8_t gSystemErrorPopup_IsOpen();
// The error kind the popup shows (0 while it is closed).
std::uint8_t gSystemErrorPopup_GetKind();
// Shows the popup for a vat error kind (35: misconfigured energy type).
void gSystemErrorPopup_ShowVatError(std::uint8_t kind);
// The popup's full-screen window, the parent of a keypad opened from it (0
// while it is closed).
WM_HWIN gSystemErrorPopup_GetWindow();
