// The powered-off view of a vat: its power-on button (held for a second to
// switch the vat on; during the melt it shows the preheat ring) and texts,
// and the upgrade offer it shows. The vat power keys of the home screen are
// in vat_power_keys.cpp.

#include "screens/cook/vat_views/vat_power.h"

#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/picture_button.h"
#include "ui/screen_ids.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"
#include "can/gateway_messages.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"

#include <array>

namespace {

constexpr std::uint16_t kTextPowerOff = 660;
constexpr std::uint16_t kTextPush = 659;
constexpr std::uint16_t kTextOqsNotice = 932;
constexpr std::uint16_t kTextUpdate = 959;
constexpr std::uint16_t kTextUpdateTime = 960;
constexpr std::uint16_t kTextPreheat = 428;

constexpr std::uint32_t kPowerButtonFirstId = 2190;
constexpr std::uint32_t kPowerButtonArgument = 16;
// The power key: a 178 x 178 face with the symbol in it; during the melt it
// shows the preheat ring of the small lanes, which fits inside it.
constexpr std::int16_t kButtonSize = 178;
constexpr int kSymbolAt = 14;  // the symbol's offset inside its face
constexpr int kFaceRadius = 8;
constexpr GUI_COLOR kFaceColour = UI_COLOR_FACE_3D;
constexpr GUI_COLOR kFacePressed = 0x008000;
constexpr std::uint32_t kHoldTickPeriod = 50;  // 500 ms
constexpr std::uint32_t kHoldTicksToSwitch = 2;
constexpr std::int32_t kRingPolygons = 1;
// Centred under the vat's texts, below the melt title and right of the
// bypass button's label.
constexpr int kButtonX = -44;
constexpr int kButtonY = 22;

void power_button_left(WM_MESSAGE* msg) { gCookVATSpecific_PowerOff_OnButton(msg, 0); }
void power_button_right(WM_MESSAGE* msg) { gCookVATSpecific_PowerOff_OnButton(msg, 1); }

constexpr std::array<UiPlainButtonDesc, VAT_ID_COUNT> kPowerButton = {{
    {0, 0, &power_button_left, 0, 0, kButtonSize, kButtonSize},
    {0, 0, &power_button_right, 0, 0, kButtonSize, kButtonSize},
}};

constexpr UiTextDesc kPowerOff{300, 40, &GUI_Font30, nullptr, nullptr, kTextPowerOff, GUI_WHITE, GUI_TA_CENTER};
UiTextDesc g_push{380, 30, &GUI_Font22, nullptr, nullptr, kTextPush, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kOqsNotice{380, 60, &GUI_Font16, nullptr, nullptr, kTextOqsNotice, GUI_WHITE, GUI_TA_CENTER};
// The update offer under the push text, right of its button, on the black
// of the view (its lower edge curves up towards the screen's sides).
constexpr UiTextDesc kUpdate{265, 50, &GUI_Font20, nullptr, nullptr, kTextUpdate, GUI_WHITE, GUI_TA_CENTER};
constexpr UiTextDesc kUpdateTime{265, 25, &GUI_Font16, nullptr, nullptr, kTextUpdateTime, GUI_WHITE, GUI_TA_CENTER};

// The upgrade offer's button: the download icon on a grey face.
constexpr std::uint32_t kUpgradeButtonFirstId = 3054;
constexpr UiButtonDesc kUpgradeButton = UI_PictureButton(&bmUpgradeDownload, UI_SquareButtonBox(70, 55),
                                                         UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE, UI_COLOR_FACE_3D);

// What the gateway offers (CAN_SUISwUpgradeFlagGet) and the upgrade screen
// state its press starts.
struct UpgradeOffer {
    std::uint32_t offer;
    std::int8_t origin;  // the USB menu operations' upgrade origin, -1: unchanged
    std::uint32_t screen_state;
    const char* trace;
};
constexpr std::array<UpgradeOffer, 3> kOffers = {{
    {SUI_UPGRADE_MENU, 1, 40, "CB Menu Upg"},
    {SUI_UPGRADE_SW, 0, 41, "CB SW Upg"},
    {SUI_UPGRADE_SW_AND_MENU, -1, 42, "CB Both"},
}};

// Per vat: the button's record and whether a finger is on it. The long press
// is one for both buttons: only one press is followed at a time. All of it is
// touched by the GUI task only.
std::array<UiElementState, VAT_ID_COUNT> g_power{};
std::array<UiElementState, VAT_ID_COUNT> g_upgrade{};
std::array<std::uint8_t, VAT_ID_COUNT> g_pressed{};
int g_hold_timer = 0;
std::uint32_t g_hold_ticks = 0;

void hold_stop()
{
    if (g_hold_timer > 0) TIMER_Delete(g_hold_timer);
    g_hold_timer = 0;
    g_hold_ticks = 0;
}

bool deep_clean_shown()
{
    return gCookVATSpecific_GetVATState(0) == ngVAT_DCState || gCookVATSpecific_GetVATState(1) == ngVAT_DCState;
}

void paint(std::uint32_t vat)
{
    const std::uint32_t state = gCookVATSpecific_GetVATState(vat);
    if (state == ngVAT_PoweredOff) {
        const GUI_BITMAP& symbol = NVM_paramGetValue(ENERGY_TYPE) == 0 ? bmPowerSymbol : bmPowerSymbolGas;
        const int w = symbol.XSize + 2 * kSymbolAt;
        const int h = symbol.YSize + 2 * kSymbolAt;
        GUI_SetBkColor(GUI_BLACK);
        GUI_Clear();
        GUI_SetColor(g_pressed[vat] != 0 ? kFacePressed : kFaceColour);
        GUI_FillRoundedRect(0, 0, w - 1, h - 1, kFaceRadius);
        GUI_SetColor(GUI_BLACK);
        GUI_DrawRoundedRect(0, 0, w - 1, h - 1, kFaceRadius);
        GUI_DrawBitmap(&symbol, kSymbolAt, kSymbolAt);
        GUI_DrawRect(kSymbolAt - 1, kSymbolAt - 1, kSymbolAt + symbol.XSize, kSymbolAt + symbol.YSize);
        return;
    }
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    if (state != ngVAT_MeltState) return;
    const LaneRing ring{kButtonSize / 2, kButtonSize / 2, kRingPolygons};
    gCook_DrawProgressSegments(ring, LaneRingColour{GUI_RED, gCookVATSpecific_GetMeltPercent(vat), 0});
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetFont(&GUI_Font20);
    GUI_RECT r{0, 0, kButtonSize - 1, kButtonSize - 1};
    GUI_DispStringInRect(UI_GetText(kTextPreheat), &r, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

// The switch-on of a vat from its power-on button.
void power_on_action(std::uint32_t vat)
{
    if (GUI_App_IsMenuLoaded() == 1) {
        GUI_App_VatPostSig803(static_cast<std::uint8_t>(vat));
    } else if (vat == 0) {
        gCook_PowerOnLeft();
    } else {
        gCook_PowerOnRight();
    }
}

void released(std::uint32_t vat, WM_HWIN window)
{
    if (g_hold_ticks < kHoldTicksToSwitch) {
        hold_stop();
        WM_InvalidateWindow(window);
        return;
    }
    hold_stop();
    gRG_EnsureActiveGroup();
    gRG_ApplyActiveGroupOnce();
    power_on_action(vat);
}

}  // namespace

void gCookVATSpecific_PowerOff_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    if (elements == nullptr || vat >= VAT_ID_COUNT) return;
    g_power[vat] = UiElementState{0, nullptr, SCREEN_HOME, kPowerButtonArgument, 0, kPowerButtonFirstId + vat};
    g_pressed[vat] = 0;
    elements[VAT_EL_POWER_KEY] = UiElement{UI_ELEM_PLAIN_BUTTON, kButtonX, kButtonY, &kPowerButton[vat]};
    if (runtime != nullptr) runtime[VAT_EL_POWER_KEY] = &g_power[vat];
    // Both texts end above the small power keys in the bottom corners.
    elements[VAT_EL_POWER_OFF_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -105, 205, &kPowerOff};
    elements[VAT_EL_PUSH_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -145, 238, &g_push};
    elements[VAT_EL_OQS_NOTICE] = UiElement{UI_ELEM_STATIC_TEXT, -145, 198, &kOqsNotice};
}

void gCookVATSpecific_PowerOff_FitTexts() { g_push.font = UI_FontToFit(UI_GetText(kTextPush), g_push.width, &GUI_Font22); }

void gCookVATSpecific_PowerOff_OnButton(WM_MESSAGE* msg, std::uint32_t vat)
{
    if (msg == nullptr || vat >= VAT_ID_COUNT) return;
    switch (msg->MsgId) {
    case WM_DELETE:
        hold_stop();
        g_pressed[vat] = 0;
        BUTTON_Callback(msg);
        return;
    case WM_PAINT:
        paint(vat);
        return;
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (s == nullptr) {  // the finger left the button
            hold_stop();
            g_pressed[vat] = 0;
            WM_InvalidateWindow(msg->hWin);
            return;
        }
        if (gCookVATSpecific_GetVATState(vat) != ngVAT_PoweredOff) return;
        if (gLaneConf_IsSplitVat() != 0 && deep_clean_shown()) return;
        if (s->Pressed != 0) {
            g_pressed[vat] = 1;
            if (g_hold_timer <= 0) {
                g_hold_ticks = 0;
                g_hold_timer = TIMER_Create(TIMER_TYPE_PERIODIC, kHoldTickPeriod, gCookVATSpecific_PowerOff_HoldTick);
                if (g_hold_timer > 0) TIMER_Start(g_hold_timer, TIMER_MODE_RELOAD, kHoldTickPeriod);
            }
            WM_InvalidateWindow(msg->hWin);
        } else {
            g_pressed[vat] = 0;
            released(vat, msg->hWin);
        }
        return;
    }
    default:
        BUTTON_Callback(msg);
        return;
    }
}

void gCookVATSpecific_PowerOff_HoldTick()
{
    if (++g_hold_ticks == kHoldTicksToSwitch) AUDIO_keyBeep(AUDIO_getAO(), 1);
}

void gCookVATSpecific_PowerOff_DeleteButton(std::uint32_t vat)
{
    if (vat < VAT_ID_COUNT) UI_DeleteWidget(&g_power[vat].widget);
}

void gCookVATSpecific_PowerOff_GetButton(std::uint32_t vat, WM_HWIN* widget)
{
    if (widget != nullptr) *widget = vat < VAT_ID_COUNT ? g_power[vat].widget : 0;
}

void gCookVATSpecific_PowerOff_Reset()
{
    hold_stop();
    g_pressed.fill(0);
}

void gCookVATSpecific_Upgrade_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    if (elements == nullptr || vat >= VAT_ID_COUNT) return;
    UiElementState& rec = g_upgrade[vat];
    rec.callback = [](std::uint32_t, std::uintptr_t, std::uint32_t) { gCookVATSpecific_Upgrade_OnPress(); };
    rec.source = SCREEN_HOME;
    rec.target = kPowerButtonArgument;
    rec.flags = 0;
    rec.id = kUpgradeButtonFirstId + vat;
    elements[VAT_EL_UPDATE_BUTTON] = UiElement{UI_ELEM_BUTTON, -110, 268, &kUpgradeButton};
    if (runtime != nullptr) runtime[VAT_EL_UPDATE_BUTTON] = &rec;
    elements[VAT_EL_UPDATE_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -35, 264, &kUpdate};
    elements[VAT_EL_UPDATE_TIME_TEXT] = UiElement{UI_ELEM_STATIC_TEXT, -35, 306, &kUpdateTime};
}

void gCookVATSpecific_Upgrade_OnPress()
{
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
    const std::uint32_t offer = CAN_SUISwUpgradeFlagGet();
    for (const UpgradeOffer& o : kOffers) {
        if (o.offer != offer) continue;
        UIC_TRACE("%s %d %s", __func__, __LINE__, o.trace);
        if (o.origin >= 0) gUsbMenuOperation_SetUpgradeOrigin(static_cast<std::uint8_t>(o.origin));
        UI_RequestSwUpgradeState(o.screen_state);
        return;
    }
}

void gVATSpecific_upgradeButtonDelete(std::uint32_t vat)
{
    if (vat < VAT_ID_COUNT) UI_DeleteWidget(&g_upgrade[vat].widget);
}

WM_HWIN gVATSpecific_upgradeButtonGet(std::uint32_t vat) { return vat < VAT_ID_COUNT ? g_upgrade[vat].widget : 0; }

WM_HWIN gCookVATSpecific_PowerKey_GetWidget(std::uint32_t vat)
{
    WM_HWIN w = 0;
    gCookVATSpecific_PowerOff_GetButton(vat, &w);
    return w;
}
