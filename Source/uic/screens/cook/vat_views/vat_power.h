#pragma once
// The powered-off view of a vat (its power-on button and texts), the upgrade
// offer, and the vat power keys of the home screen with the nightly-filter
// decision a key's release may take first.

#include "gui/wm.h"
#include "ui/layout.h"

#include <cstdint>

// ---- powered-off view ----------------------------------------------------------------------
// Fills elements 0 (power-on button), 1, 2 and 21 of a vat's view.
void gCookVATSpecific_PowerOff_Init(void** runtime, UiElement* elements, std::uint32_t vat);
// Fits the push-to-turn-on text to its box in the current language (the
// language may change while the view shows); before each drawing of a view.
void gCookVATSpecific_PowerOff_FitTexts();
// The power-on button's window callback. Held for at least a second (two
// ticks of the long-press timer; the key click sounds at the second) and
// released, it switches the vat on; during the melt it shows the preheat
// ring.
void gCookVATSpecific_PowerOff_OnButton(WM_MESSAGE* msg, std::uint32_t vat);
// The long-press timer's callback (every 500 ms while a finger is down).
void gCookVATSpecific_PowerOff_HoldTick();
void gCookVATSpecific_PowerOff_DeleteButton(std::uint32_t vat);
// The vat's power-on button widget (0 when none) into *widget.
void gCookVATSpecific_PowerOff_GetButton(std::uint32_t vat, WM_HWIN* widget);
// Tests: no press followed, no timer.
void gCookVATSpecific_PowerOff_Reset();
// The power-on button's widget (0 when none).
WM_HWIN gCookVATSpecific_PowerKey_GetWidget(std::uint32_t vat);

// ---- upgrade offer --------------------------------------------------------------------------
// Fills elements 24 (the upgrade button), 25 and 26 of a vat's view.
void gCookVATSpecific_Upgrade_Init(void** runtime, UiElement* elements, std::uint32_t vat);
// The upgrade button's click: SWUP_IMAGES_FROM_TRANSFER (746) := 1, then by
// the gateway's offer 3 (menu), 2 (software) or 1 (both) the upgrade screen
// state 40, 41 or 42 through the deferred UI action; another offer does
// nothing.
void gCookVATSpecific_Upgrade_OnPress();
void gVATSpecific_upgradeButtonDelete(std::uint32_t vat);
// The upgrade button's widget (0 when none), for tests.
WM_HWIN gVATSpecific_upgradeButtonGet(std::uint32_t vat);

// ---- vat power keys ------------------------------------------------------------------------
// What a release decides while the nightly filtration is required.
enum PowerKeyDecision : std::uint8_t {
    POWER_KEY_NOT_DUE = 0,     // switch off
    POWER_KEY_FILTER_NOW = 1,  // filter now; the vat stays on
    POWER_KEY_FILTER_WAIT = 2, // a filtration elsewhere: wait to filter
    POWER_KEY_NOT_READY = 3,   // the fryer is not ready: switch off, noted
};

// Decides the keys' visibility from the vat views and draws the one-vat or
// split layout (home screen paint, product selection).
void gPower_DrawKeys(WM_HWIN window);
// Window callback of a key: vat 0 the left (or only) key, 1 the right key.
void gPower_OnKey(WM_MESSAGE* msg, std::uint32_t vat);
// The nightly filtration's decision for the whole fryer (the right vat, the
// only one of a one-vat fryer, is checked for readiness).
PowerKeyDecision ReadyForFilterPrompt();
// The keys' click: the vat switched off; with its error view or the system
// error popup shown, the main supervisor is told (sig 802).
void gPower_SwitchOffAction(std::uint32_t vat);
// Deletes the key of a vat (split vat 1: the right key, else the left or
// only key); all keys (home screen exit).
void gPower_DeleteButton(std::uint32_t vat);
void gPower_DeleteAllButtons();
// The flag that hides a one-vat fryer's key (cleared when the vat views are
// built, set by the error panel for some codes).
void gPower_SetSuppressed(std::uint8_t flag);
std::uint8_t gPower_IsSuppressed();
// Tests: a key's hidden flag after the last drawing, its widget, and every
// record back to its start.
std::uint32_t gPower_IsKeyHidden(std::uint32_t vat);
WM_HWIN gPower_GetKey(std::uint32_t vat);
void gPower_Reset();
