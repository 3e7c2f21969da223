// The common screen switches, the ON/OFF pair, the temperature unit text and
// the screen title.

#include "ui/ui_common.h"

#include "control/clock/clock_timers.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/param_ids.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/filtration/wait_for_filter.h"
#include "ui/gui_app.h"
#include "ui/picture_button.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>

namespace {

constexpr std::uint16_t kTextFahrenheit = 1027;
constexpr std::uint16_t kTextCelsius = 991;
constexpr std::uint8_t kViewCook = 3;

constexpr GUI_COLOR kTitleBar = UI_TITLE_BAR_COLOUR;
constexpr int kTitleTop = UI_TITLE_BAR_TOP;
constexpr int kTitleBottom = UI_TITLE_BAR_BOTTOM;
constexpr int kSubtitleHeight = 30;

// Builds the pair both at start-up and in gCommon_Reset, so the two states cannot differ. Both
// buttons begin in the unselected colour.
constexpr UiButtonDesc on_off_button(std::uint32_t text)
{
    return UI_TextButton(text, &GUI_Font30, UiButtonBox{180, 80, 170, 70}, UI_BTN_COLOURED_FACE, UI_COLOR_FACE_3D);
}

// One pair shared by the on/off screens, so it keeps the last colours given until
// gCommon_ShowOnOffSetting sets them again.
std::array<UiButtonDesc, 2> g_on_off = {on_off_button(UI_TEXT_ON), on_off_button(UI_TEXT_OFF)};
std::uint32_t g_diagnostics_caller = 0;
std::uint32_t g_title = 0;
std::uint32_t g_subtitle = 0;

// Every switch of the active objects and the cook screen first takes an open
// popup and the overlay away.
void switch_from(std::uint32_t source, std::uint32_t target)
{
    // Held across all three calls, so no other holder of the kit's lock gets in between closing
    // the popup and switching the screen.
    GUI_ScopedLock lock;
    UI_ClosePopup();
    UI_ClearKeypadActive();
    UI_SwitchScreenFrom(source, target);
}

std::uint8_t vat0_view()
{
    // Starts at 0, which differs from kViewCook, so a read that leaves it unwritten does not count
    // as the cook view.
    std::uint8_t v = 0;
    NVM_vatViewStateGet(0, &v);
    return v;
}

}  // namespace

// Works as a toggle: from the home screen to the clean screen, and from there back home. On other
// screens it does nothing, so a late or repeated request cannot pull the user away.
void gCommon_SwitchCleanScreen()
{
    const std::int32_t current = UI_GetCurrentScreen();
    if (current == SCREEN_HOME) {
        if (gCommon_IsLowTempPopupActive() != 0 && vat0_view() == kViewCook) clearLowTempPopupMsg();
        // The filter status and the prompt are set up before the switch, so they are in place when
        // the clean screen is entered.
        setFilterstatus(1);
        gCleanScreen_ShowCleanNowPrompt();
        switch_from(SCREEN_HOME, SCREEN_CLEAN_SCREEN);
    } else if (current == SCREEN_CLEAN_SCREEN) {
        setFilterstatus(0);
        ResetCleanScreenParams();
        switch_from(SCREEN_CLEAN_SCREEN, SCREEN_HOME);
    }
}

// Also a toggle, but not a symmetric one: it can be entered from the home screen or the filtration
// menu, while the way back always leads home.
void gCommon_SwitchWaitForFilterScreen()
{
    const std::int32_t current = UI_GetCurrentScreen();
    if (current == SCREEN_HOME || current == SCREEN_FILTRATION_MENU) {
        VAT_heatingSuspend(VAT_getAO(1));
        gWaitForFilter_ShowQuestion();
        switch_from(static_cast<std::uint32_t>(current), SCREEN_WAIT_FOR_FILTER);
    } else if (current == SCREEN_WAIT_FOR_FILTER) {
        switch_from(SCREEN_WAIT_FOR_FILTER, SCREEN_HOME);
    }
}

void gCommon_SwitchProductSelectionScreen()
{
    if (UI_GetCurrentScreen() == SCREEN_HOME) switch_from(SCREEN_HOME, SCREEN_PRODUCT_SELECTION);
}

void gCommon_SwitchAutoUpgradePrompt()
{
    if (UI_GetCurrentScreen() == SCREEN_HOME) switch_from(SCREEN_HOME, SCREEN_AUTO_SW_UPGRADE_PROMPT);
}

// An index other than 0 gives the OFF button, so the array is never read out of range.
UiButtonDesc& gCommon_OnOffButton(int index) { return g_on_off[index == 0 ? 0 : 1]; }

// Changes only the descriptors and draws nothing, so call it before the buttons are drawn. A value
// of 1 gives ON the pressed colour and OFF the plain face; 0 gives the reverse.
void gCommon_ShowOnOffSetting(ParamId parameter)
{
    const std::uint32_t value = NVM_paramGetValue(parameter);
    if (value > 1) return;
    g_on_off[0].colour = value == 1 ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
    g_on_off[1].colour = value == 0 ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
}

void gCommon_StoreOnOffChoice(ParamId parameter, int button_id, std::uint8_t setting_id)
{
    std::int8_t value = 0;
    if (button_id == UI_BUTTON_ON) {
        value = 1;
    } else if (button_id != UI_BUTTON_OFF) {
        // Returning here keeps a foreign button id from storing the initial 0 as if OFF had been
        // chosen.
        return;
    }
    NVM_paramSetNotify8(parameter, &value, setting_id);
}

const char* gCommon_GetTempUnitText()
{
    return UI_GetText(NVM_paramGetValue(TEMPERATURE_MODE) != 0 ? kTextFahrenheit : kTextCelsius);
}

std::uint32_t gCommon_DiagnosticsCaller(std::uint32_t code, std::uint8_t set)
{
    // Only exactly 1 stores; another value leaves the code alone and just reads it. A storing call
    // returns the new code.
    if (set == 1) g_diagnostics_caller = code;
    return g_diagnostics_caller;
}

void gCommon_SetScreenTitle(std::uint32_t title, std::uint32_t subtitle)
{
    g_title = title;
    g_subtitle = subtitle;
}

std::uint32_t gCommon_GetScreenTitle() { return g_title; }
std::uint32_t gCommon_GetScreenSubtitle() { return g_subtitle; }

void gCommon_DrawTitledLayout(WM_HWIN window, std::uint32_t title, std::uint32_t subtitle)
{
    // Stored even when the ids are 0, so a screen without a subtitle clears the one left by the
    // screen before.
    gCommon_SetScreenTitle(title, subtitle);
    // Inside a paint the window is selected already, with the paint's clip.
    const WM_HWIN active = WM_GetActiveWindow();
    const bool select = active != window;
    if (select) WM_SelectWindow(window);
    const int width = WM_GetWindowSizeX(window);
    GUI_SetColor(kTitleBar);
    // The corners are inclusive, hence width - 1: a window 800 wide is filled from 0 to 799, rows
    // 29 to 67.
    GUI_FillRect(0, kTitleTop, width - 1, kTitleBottom);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font30);
    const GUI_RECT bar{0, kTitleTop, width - 1, kTitleBottom};
    // Title 0 is "no title" (as gCommon_GetScreenTitle reads), not text 0.
    if (title != 0) GUI_DispStringInRect(UI_GetText(static_cast<std::uint16_t>(title)), &bar, GUI_TA_CENTER);
    if (subtitle != 0) {
        GUI_SetColor(GUI_BLACK);
        GUI_SetFont(&GUI_Font22);
        // Starts right under the bar: rows 68 to 97, 30 in all. The strip is not filled first and
        // the text is transparent, so the caller must have cleared an older subtitle.
        const GUI_RECT below{0, kTitleBottom + 1, width - 1, kTitleBottom + kSubtitleHeight};
        GUI_DispStringInRect(UI_GetText(static_cast<std::uint16_t>(subtitle)), &below, GUI_TA_CENTER);
    }
    // Gives the caller its own window back, so its later drawing does not land in this one.
    if (select) WM_SelectWindow(active);
}

void gCommon_DrawTitledPage(WM_HWIN window, std::uint32_t title, const UiScreenLayout* layout, void** runtime)
{
    // The clear acts on the window selected at the call, so window must be selected already, as it
    // is inside its paint. It comes first because it would wipe the title bar and the layout.
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, title, 0);
    UI_DrawLayout(window, layout, runtime);
}

void gCommon_Reset()
{
    gCommon_ResetTimers();
    // Drops the colours of the last setting shown; both buttons look unselected until
    // gCommon_ShowOnOffSetting runs.
    g_on_off = {on_off_button(UI_TEXT_ON), on_off_button(UI_TEXT_OFF)};
    g_diagnostics_caller = 0;
    g_title = 0;
    g_subtitle = 0;
}
