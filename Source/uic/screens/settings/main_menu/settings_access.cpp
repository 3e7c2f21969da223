#include "screens/settings/main_menu/settings_access.h"

#include "screens/settings/widgets/setting_widgets.h"

#include "can/panel_messages.h"
#include "gui/fonts.h"
#include "screens/settings/settings_images.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

constexpr std::uint32_t kTextSettings = 540;

const UiButtonDesc kManager = gSetting_MenuPictureButton(bmAccessManager, bmAccessManagerPressed, UI_OPT_KEYPAD);
const UiButtonDesc kService = gSetting_MenuPictureButton(bmAccessService, bmAccessServicePressed, UI_OPT_KEYPAD);
// The labels, in the largest font up to 26 that fits.
std::array<UiTextDesc, 2> g_labels = {
    UiTextDesc{270, 34, &GUI_Font26, nullptr, nullptr, 345, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP},
    UiTextDesc{270, 34, &GUI_Font26, nullptr, nullptr, 491, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP}};

UiElementState g_manager{0, nullptr, SCREEN_SETTINGS_ACCESS, SCREEN_MANAGER_SETTINGS, 0, SETTINGS_ACCESS_MANAGER_ID};
UiElementState g_service{0, nullptr, SCREEN_SETTINGS_ACCESS, SCREEN_SERVICE_SETTINGS, 0, SETTINGS_ACCESS_SERVICE_ID};

const std::array<UiElement, 4> kElements = {{
    {UI_ELEM_BUTTON, 160, 110, &kManager},
    {UI_ELEM_STATIC_TEXT, 120, 310, &g_labels[0]},
    {UI_ELEM_BUTTON, 450, 110, &kService},
    {UI_ELEM_STATIC_TEXT, 410, 310, &g_labels[1]},
}};
std::array<void*, 4> g_runtime{&g_manager, nullptr, &g_service, nullptr};
UiScreenLayout g_layout{SCREEN_SETTINGS_ACCESS, static_cast<std::uint32_t>(kElements.size()), kElements.data(),
                        g_runtime.data(), nullptr};

void draw(WM_HWIN window)
{
    for (UiTextDesc& l : g_labels) l.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(l.text_id)), l.width, &GUI_Font26);
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextSettings, 0);
    UI_DrawLayout(window, &g_layout, g_runtime.data());
}

const WM_MESSAGE* notification(const UiEvent* e) { return UI_EventArgAs<const WM_MESSAGE>(*e); }

// While a frypot of any panel board forbids setting changes, or a filtration
// runs, neither list may be opened.
void apply_blocking()
{
    const bool blocked = CAN_anyFrypotBlocking() == 1;
    for (const UiElementState* s : {&g_manager, &g_service}) {
        if (s->widget == 0) continue;
        if (blocked) {
            WM_DisableWindow(s->widget);
        } else {
            WM_EnableWindow(s->widget);
        }
    }
}

}  // namespace

int gEvSettingsAccessHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
        // This screen never times out.
        gCommon_StopInactivityTimer();
        WM_SelectWindow(event->window);
        draw(event->window);
        apply_blocking();
        return 0;
    case UI_EVT_PAINT:
        draw(event->window);
        return 0;
    case UI_EVT_PRESSED:
        UI_LayoutTouch(notification(event), &g_layout, g_runtime.data());
        return 0;
    case UI_EVT_RELEASED: {
        const int id = UI_EventWidgetId(event);
        if (id == SETTINGS_ACCESS_MANAGER_ID) UI_PasscodeRequest(UI_PURPOSE_MANAGER_SETTINGS, 1);
        if (id == SETTINGS_ACCESS_SERVICE_ID) UI_PasscodeRequest(UI_PURPOSE_SERVICE_SETTINGS, 1);
        UI_LayoutTouch(notification(event), &g_layout, g_runtime.data());
        return 0;
    }
    case UI_EVT_EXIT:
        UI_DeleteLayout(event->window, &g_layout, g_runtime.data());
        UI_PasscodeKeypadClose();
        return 0;
    default:
        return 0;
    }
}

void gSettingsAccess_UpdateButtons()
{
    if (UI_GetCurrentScreen() == SCREEN_SETTINGS_ACCESS) apply_blocking();
}

std::uint8_t gSettingsAccess_IsButtonEnabled(int id)
{
    const UiElementState& s = id == SETTINGS_ACCESS_MANAGER_ID ? g_manager : g_service;
    return s.widget != 0 && WM_IsEnabled(s.widget) != 0 ? 1 : 0;
}
