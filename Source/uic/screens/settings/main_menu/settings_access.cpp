/*
 * Shows two picture buttons, manager and service, whose release asks for the passcode of that
 * settings list. gSetting_ScreenEvent runs the screen from the constant description in the
 * handler, and apply_blocking() then sets whether the buttons take touches. That happens on entry
 * and again at each gSettingsAccess_UpdateButtons() call while the screen is current. The widget
 * handles in g_manager and g_service are the state these functions share.
 */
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
// Matches kElements index by index, with null for the texts: the service button is element 2, so
// its state is entry 2.
std::array<void*, 4> g_runtime{&g_manager, nullptr, &g_service, nullptr};
UiScreenLayout g_layout{SCREEN_SETTINGS_ACCESS, static_cast<std::uint32_t>(kElements.size()), kElements.data(),
                        g_runtime.data(), nullptr};

void fit_labels(WM_HWIN) { gSetting_FitTexts(g_labels, &GUI_Font26); }

void released(int id)
{
    if (id == SETTINGS_ACCESS_MANAGER_ID) UI_PasscodeRequest(UI_PURPOSE_MANAGER_SETTINGS, 1);
    if (id == SETTINGS_ACCESS_SERVICE_ID) UI_PasscodeRequest(UI_PURPOSE_SERVICE_SETTINGS, 1);
}

// While a frypot of any panel board forbids setting changes, or a filtration
// runs, neither list may be opened.
void apply_blocking()
{
    const bool blocked = CAN_anyFrypotBlocking() == 1;
    for (const UiElementState* s : {&g_manager, &g_service}) {
        // A zero handle means there is no button window to act on, so the entry is passed over.
        if (s->widget == 0) continue;
        if (blocked) {
            WM_DisableWindow(s->widget);
        } else {
            WM_EnableWindow(s->widget);
        }
    }
}

}  // namespace

// This screen never times out.
int gEvSettingsAccessHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{
        UI_TEXT_SETTINGS, &g_layout, nullptr, fit_labels, UI_PasscodeKeypadClose, released, SettingTimer::stopped, 0};
    const int result = gSetting_ScreenEvent(screen, event);
    // Comes after gSetting_ScreenEvent because apply_blocking() skips buttons whose handle is
    // still zero; run earlier, it could miss them and leave them open to touch until the next
    // update.
    if (event != nullptr && event->code == UI_EVT_ENTER) apply_blocking();
    return result;
}

void gSettingsAccess_UpdateButtons()
{
    if (UI_GetCurrentScreen() == SCREEN_SETTINGS_ACCESS) apply_blocking();
}

std::uint8_t gSettingsAccess_IsButtonEnabled(int id)
{
    // An id other than the manager's is answered for the service button.
    const UiElementState& s = id == SETTINGS_ACCESS_MANAGER_ID ? g_manager : g_service;
    return s.widget != 0 && WM_IsEnabled(s.widget) != 0 ? 1 : 0;
}
