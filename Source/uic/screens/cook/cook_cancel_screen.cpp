// The COOK CANCEL EXTENDED screen (138): whether a cook can be cancelled for
// its whole time or only in its first 30 seconds.

#include "can/can_send.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "ui/element_kinds.h"
#include "ui/own_layout_screen.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "screens/cook/cook_images.h"

#include <array>

namespace {

constexpr std::uint16_t kTextTitle = 1252;
constexpr std::uint16_t kTextEnable = 175;
constexpr std::uint16_t kTextDisable = 637;
constexpr std::uint8_t kSettingCookCancel = 33;
constexpr std::uint8_t kPopupRestart = 74;
constexpr UiBitmapDesc kIcon{0, &bmSettingsIcon};

UiElementState g_enable{0, nullptr, SCREEN_COOK_CANCEL_EXTENDED, SCREEN_NONE, 0, UI_BUTTON_ON};
UiElementState g_disable{0, nullptr, SCREEN_COOK_CANCEL_EXTENDED, SCREEN_NONE, 0, UI_BUTTON_OFF};
UiButtonDesc g_enable_desc{};
UiButtonDesc g_disable_desc{};
std::array<UiElement, 3> g_elements{};
std::array<void*, 3> g_runtime{nullptr, &g_enable, &g_disable};
UiScreenLayout g_layout{SCREEN_COOK_CANCEL_EXTENDED, 3, g_elements.data(), g_runtime.data(), nullptr};

// The shared ON/OFF pair's look with this screen's captions; the stored
// choice green, the other light grey.
void show_choice()
{
    const std::uint32_t value = NVM_paramGetValue(COOK_CANCEL);
    g_enable_desc = gCommon_OnOffButton(0);
    g_disable_desc = gCommon_OnOffButton(1);
    g_enable_desc.text_id = kTextEnable;
    g_disable_desc.text_id = kTextDisable;
    g_enable_desc.flags |= UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE;
    g_disable_desc.flags |= UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE;
    g_enable_desc.colour = value == 1 ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
    g_disable_desc.colour = value == 1 ? UI_COLOR_FACE_3D : UI_COLOR_PRESSED;
    g_elements = {{{UI_ELEM_BITMAP, 20, 15, &kIcon},
                   {UI_ELEM_BUTTON, 170, 120, &g_enable_desc},
                   {UI_ELEM_BUTTON, 420, 120, &g_disable_desc}}};
}

void paint(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    UI_DrawLayout(window, &g_layout, g_runtime.data());
}

// A choice is stored at once and asks for a restart; any release sends the
// menu book again.
void released(int id)
{
    if (id == UI_BUTTON_ON || id == UI_BUTTON_OFF) {
        gCommon_StoreOnOffChoice(COOK_CANCEL, id, kSettingCookCancel);
        show_choice();
        UI_InvalidateScreen();
    }
    CAN_Send_Menu_Book_Cmd();
    UI_ShowPopup(SCREEN_COOK_CANCEL_EXTENDED, kPopupRestart);
}

constexpr UiOwnLayoutScreen kScreen{&g_layout, g_runtime.data(), paint, UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_OVERLAYS};

}  // namespace

void gCookCancel_Reset()
{
    g_enable.widget = 0;
    g_disable.widget = 0;
}

int gEvCookCancelExtendedHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
        gCommon_StartInactivityTimer();
        // The stored setting is shown from the start.
        show_choice();
        break;
    case UI_EVT_RELEASED:
        gCommon_RestartInactivityTimer();
        released(UI_EventWidgetId(event));
        break;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}
