#pragma once
// The powered-off view of a vat (its power-on button and texts), the upgrade
// offer and the vat power keys of the home screen. Only what the vat views
// and the home screen need so far (the texts of the powered-off view and of
// the upgrade offer, the delete operations the state setter calls);
// completed with the per-vat cook sub-views and the vat power key.

#include "gui/wm.h"
#include "ui/layout.h"

#include <cstdint>

// Fills elements 0 (power-on button), 1, 2 and 21 of a vat's view.
void gCookVATSpecific_PowerOff_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_PowerOff_DeleteButton(std::uint32_t vat);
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
