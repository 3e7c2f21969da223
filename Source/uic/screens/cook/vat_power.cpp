// Until the powered-off view and the power keys exist, a vat's powered-off
// view shows its texts and a power symbol, and there are no widgets to
// delete.

#include "screens/cook/vat_power.h"

#include "gui/fonts.h"
#include "screens/cook/cook_vat_views.h"
#include "ui/element_kinds.h"
#include "screens/cook/cook_images.h"

#include <array>

namespace {

// Fills a vat view's element slots for the powered-off texts, the power symbol and the update
// offer. The descriptors are constants shared by the vats, and the two Init functions just point
// slots at them. Nothing here creates a widget, so the delete functions and the power key
// functions are empty and may be called at any time.
constexpr std::uint16_t kTextPowerOff = 660;
constexpr std::uint16_t kTextPush = 659;
constexpr std::uint16_t kTextOqsNotice = 932;
constexpr std::uint16_t kTextUpdate = 959;
constexpr std::uint16_t kTextUpdateTime = 960;

constexpr UiBitmapDesc kPowerSymbol{0, &bmPowerSymbol};
constexpr UiTextDesc kPowerOff{300, 40, &GUI_Font30, nullptr, nullptr, kTextPowerOff, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kPush{380, 30, &GUI_Font22, nullptr, nullptr, kTextPush, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kOqsNotice{380, 60, &GUI_Font16, nullptr, nullptr, kTextOqsNotice, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kUpdate{300, 50, &GUI_Font20, nullptr, nullptr, kTextUpdate, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kUpdateTime{300, 25, &GUI_Font16, nullptr, nullptr, kTextUpdateTime, GUI_WHITE, GUI_TA_CENTER};

}  // namespace

void gCookVATSpecific_PowerOff_Init(void**, UiElement* elements, std::uint32_t)
{
    if (elements == nullptr) return;
    elements[VAT_EL_POWER_KEY] = UiElement{UI_ELEM_BITMAP, -44, 20, &kPowerSymbol};
    // The offsets count from the view's origin. The texts share one centre line at x 45: -105 +
    // 300 / 2 here and -145 + 380 / 2 for the wider ones.
    elements[VAT_EL_POWER_OFF_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -105, 210, &kPowerOff};
    elements[VAT_EL_PUSH_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -145, 252, &kPush};
    // Lies at the same height as the power-off text, so the two are alternatives and must not be
    // shown together.
    elements[VAT_EL_OQS_NOTICE] = UiElement{UI_ELEM_STATIC_TEXT, -145, 210, &kOqsNotice};
}

void gCookVATSpecific_PowerOff_DeleteButton(std::uint32_t) {}

void gCookVATSpecific_Upgrade_Init(void**, UiElement* elements, std::uint32_t)
{
    if (elements == nullptr) return;
    // Holds the button's slot without a descriptor, so the element numbers of the texts stay as
    // they are.
    elements[VAT_EL_UPDATE_BUTTON] = UiElement{UI_ELEM_PLACEHOLDER, 0, 0, nullptr};
    elements[VAT_EL_UPDATE_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -105, 290, &kUpdate};
    elements[VAT_EL_UPDATE_TIME_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -105, 340, &kUpdateTime};
}

void gVATSpecific_upgradeButtonDelete(std::uint32_t) {}

// 0 means there is no widget.
WM_HWIN gCookVATSpecific_PowerKey_GetWidget(std::uint32_t) { return 0; }

void gCookVATSpecific_PressHold_Delete(std::uint32_t) {}

void gPower_DrawKeys(WM_HWIN) {}

void gPower_DeleteButton(std::uint32_t) {}

void gPower_DeleteAllButtons() {}

void gPower_SetSuppressed(std::uint8_t) {}

void gPower_SetState(std::uint8_t) {}
