#pragma once
// The powered-off view of a vat (its power-on button and texts), the upgrade
// offer and the vat power keys of the home screen. The upgrade offer's
// button and the power keys are only what the vat views and the home screen
// need so far (their texts and the delete operations the state setter
// calls); completed with the upgrade prompt and the vat power key.

#include "gui/wm.h"
#include "ui/layout.h"

#include <cstdint>

// Fills elements 0 (power-on button), 1, 2 and 21 of a vat's view.
void gCookVATSpecific_PowerOff_Init(void** runtime, UiElement* elements, std::uint32_t vat);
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
// Fills elements 24 (update button), 25 and 26 of a vat's view.
void gCookVATSpecific_Upgrade_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gVATSpecific_upgradeButtonDelete(std::uint32_t vat);
// The power-on button's widget (0 when none).
WM_HWIN gCookVATSpecific_PowerKey_GetWidget(std::uint32_t vat);
// Deletes the vat's press-and-hold button and releases a held fill.
void gCookVATSpecific_PressHold_Delete(std::uint32_t vat);

// The power keys of the home screen.
void gPower_DrawKeys(WM_HWIN window);
void gPower_DeleteButton(std::uint32_t vat);
void gPower_DeleteAllButtons();
void gPower_SetSuppressed(std::uint8_t flag);
void gPower_SetState(std::uint8_t value);
