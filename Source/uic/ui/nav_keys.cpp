/*
 * Decides where the back, home and diagnostics keys lead from the current screen. Each key first
 * deals with screens that ignore it or must finish work of their own, then closes an open keypad,
 * keyboard or popup, and only then switches, because the router refuses a switch while the keypad
 * window exists. For back, the destination comes from the special cases, then from lists of screen
 * ids, and last from a parent table. Screens that save their data show a popup instead of
 * switching at once. The functions share no state of their own; they read the current screen and
 * the modes kept by other modules.
 */
#include "ui/nav_keys.h"

#include "can/can_send.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_icon.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "screens/settings/service/node_id_setup.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/qwerty_keyboard.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"
#include "ui/value_editor.h"

#include <array>
#include <initializer_list>

namespace {

constexpr std::uint8_t kProgramModeExit = 1;
// Lies outside the one-byte range of the parent table, so no table entry can be mistaken for it.
constexpr std::uint32_t kStay = 0xFFFF'FFFFu;  // no switch: the screen keeps the key

// Default destination of the back key, one byte per screen id 0..138.
constexpr std::array<std::uint8_t, 139> kParent = {
    0,   1,   2,   1,   1,   18,  1,   1,   1,   31,  11,  5,   19,  19,  5,   5,   1,   1,   1,   5,    // 0..19
    5,   20,  6,   1,   23,  71,  23,  23,  23,  23,  23,  18,  9,   31,  33,  23,  4,   4,   36,  36,   // 20..39
    36,  37,  41,  37,  23,  23,  5,   5,   40,  48,  5,   50,  50,  43,  43,  43,  31,  58,  37,  37,   // 40..59
    60,  60,  43,  36,  64,  43,  43,  66,  143, 3,   31,  23,  143, 43,  1,   19,  75,  5,   1,   1,    // 60..79
    31,  6,   23,  31,  31,  84,  84,  84,  84,  84,  84,  50,  50,  31,  23,  94,  23,  97,  97,  97,   // 80..99
    5,   5,   5,   43,  31,  43,  37,  43,  37,  31,  110, 65,  113, 114, 115, 31,  84,  23,  5,   23,   // 100..119
    23,  50,  124, 124, 130, 31,  40,  131, 133, 31,  43,  31,  50,  5,   5,   31,  140, 143, 143,       // 120..138
};

bool in(std::uint32_t v, std::initializer_list<std::uint32_t> set)
{
    for (std::uint32_t s : set)
        if (s == v) return true;
    return false;
}

// True when either of the two vat positions is in the deep-clean state; home and diagnostics are
// then ignored on the vat selection and filtration menu screens.
bool deep_clean_shown()
{
    return gCookVATSpecific_GetVATState(0) == ngVAT_DCState || gCookVATSpecific_GetVATState(1) == ngVAT_DCState;
}

// An open keypad, keyboard or popup goes first: the keypad screen's exit
// closes whichever is open.
void close_overlay()
{
    // Leaving the icon chooser keeps the icon it shows chosen.
    if (UI_GetCurrentScreen() == SCREEN_RECIPE_ICON) gRecipeIcon_RestoreProductIndex();
    // An open keypad or keyboard goes first, as the keypad screen's exit
    // closes it: while its entry is open the router takes no switch.
    const UiEvent exit{UI_EVT_EXIT, 0, SCREEN_KEYBOARD, 0, UI_GetScreenWindow()};
    // The handler is called directly and not through the router, so the exit has been handled
    // before the popup is closed and before the caller goes on to its switch.
    UI_GetScreenHandler(SCREEN_KEYBOARD)(UI_EVENT_SIZE, &exit);
    UI_ClosePopup();
}

// The context is stored before the popup opens. Callers make no switch of their own afterwards, so
// the current screen stays under the popup.
void show_saved(std::uint32_t screen, std::uint32_t context)
{
    UI_PopupContext(context, 1);
    UI_ShowPopup(screen, UI_POPUP_SAVED);
}

void switch_from(std::uint32_t current, std::uint32_t destination)
{
    UI_ClearKeypadActive();
    // Going back to one of these three menus leaves the settings area, so program mode is ended
    // just before the switch; other destinations keep it.
    if (destination == SCREEN_SETTINGS_ACCESS || destination == SCREEN_DIAGNOSTICS || destination == SCREEN_MAIN_MENU)
        CAN_Send_ProgramMode(kProgramModeExit, 0);
    UI_SwitchScreenFrom(current, destination);
}

// Back from the confirmation screen, by the number of the action that opened it: 9 returns to the
// temperature mode screen, 11 to clear statistics, and a number not listed, such as 4, to the
// service menu.
std::uint32_t diag_confirm_back(std::uint32_t caller)
{
    if (caller == 0) return SCREEN_DIAG_MANAGER_MENU;
    if (in(caller, {6, 7, 8, 25, 27, 28, 29})) return SCREEN_RESETS;
    if (caller == 9) return SCREEN_TEMP_MODE;
    if (in(caller, {10, 11, 12})) return SCREEN_CLEAR_STATISTICS;
    return SCREEN_DIAG_SERVICE_MENU;
}

// Back from the result screen uses the same caller numbers with other destinations: 11 goes to the
// service menu here, not to clear statistics. An unlisted number such as 13 steps back to the
// confirmation screen, whose own back then leads to the service menu.
std::uint32_t diag_done_back(std::uint32_t caller)
{
    if (caller == 4 || caller == 5) return SCREEN_DIAG_MANAGER_MENU;
    if (caller == 0) return SCREEN_PASSCODE_SETUP;
    if (in(caller, {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 25, 27, 28, 29})) return SCREEN_DIAG_SERVICE_MENU;
    if (caller == 26) return SCREEN_MANAGER_SETTINGS;
    if (caller == 15) return SCREEN_MANUAL_FILTRATION_VAT;
    return SCREEN_DIAG_CONFIRM;
}

// The attribute screen is shared by several settings, so its page number tells which one opened
// it. Pages not listed, such as 2 or 5, belong to the filtration settings.
std::uint32_t filter_attribute_back()
{
    switch (gFiltrationSettings_GetAttributePage()) {
    case 0:
    case 1: return SCREEN_FILTER_PROMPT;
    case 3: return SCREEN_QUICK_FILTER_SETTINGS;
    case 4:
    case 6:
    case 7: return SCREEN_SKIPPED_FILTER_TYPE;
    case 8: return SCREEN_MANAGER_SETTINGS;
    case 11:
    case 12: return SCREEN_SCRAPE_PAD;
    case 14: return SCREEN_CONNECTIVITY;
    default: return SCREEN_FILTRATION_SETTINGS;
    }
}

std::uint32_t upgrade_back()
{
    const std::uint32_t state = GUI_App_SwUpgrade_GetState();
    // State 30 goes back without posting the event that the other ways out post, except for state
    // 42.
    if (state == 30) return SCREEN_USB_MENU_OPERATION;
    // These states end on the home screen and reset the upgrade state to 0. States 43 and 44 also
    // post the event first; 42 does not.
    if (state >= 42 && state <= 44) {
        if (state != 42) GUI_App_SwUpgrade_PostEvt709();
        UI_RequestSwUpgradeState(0);
        return SCREEN_HOME;
    }
    GUI_App_SwUpgrade_PostEvt709();
    // In the remaining states the way back depends on where the upgrade was started: 1 is the USB
    // menu, 2 the service menu, anything else the tech modes.
    const std::uint8_t origin = gUsbMenuOperation_GetUpgradeOrigin();
    if (origin == 1) return SCREEN_USB_MENU_OPERATION;
    if (origin == 2) return SCREEN_DIAG_SERVICE_MENU;
    return SCREEN_TECH_MODES;
}

// Screen 16 with its keyboard open: the typed name is taken as if OK was
// pressed, with the message a refused name shows.
std::uint32_t product_selection_back(bool keyboard_open)
{
    if (!keyboard_open) {
        const std::uint32_t caller = gMenuGroup_GetCallerScreen();
        // The recipe editor is not reopened from here: when it is the caller, back goes to the
        // main menu.
        return caller == SCREEN_RECIPE_EDIT ? std::uint32_t{SCREEN_MAIN_MENU} : caller;
    }
    UI_KeypadSetFieldText(613);
    UI_KeyboardClearError();
    gMenuGroup_SetCallerScreen(SCREEN_PRODUCT_SELECTION);
    // A nonzero result shows the saved popup and stays; zero goes straight to the recipe editor.
    if (UI_KeyboardAccept() != 0) {
        show_saved(SCREEN_PRODUCT_SELECTION, SCREEN_RECIPE_EDIT);
        return kStay;
    }
    return SCREEN_RECIPE_EDIT;
}

// The destination of the back key; kStay when the screen keeps the key.
std::uint32_t back_destination(std::uint32_t s, bool overlay)
{
    // When an entry or popup was open, back only closes it: the destination is the current screen
    // itself, and the next press goes to the parent. This is not kStay, so switch_from still runs.
    const auto stay_or = [&](std::uint32_t d) { return overlay ? s : d; };
    switch (s) {
    case SCREEN_DIAGNOSTICS:
    case SCREEN_SETTINGS_ACCESS:
    case SCREEN_INFORMATION: return stay_or(SCREEN_MAIN_MENU);
    case SCREEN_PASSCODE_SETUP:
    case SCREEN_DST_ENABLE:
    case SCREEN_FLUSH_TIMES: return stay_or(kParent[s]);
    case SCREEN_RECIPE_EDIT:
        // The first press applies an open value editor and stays; the press after it saves the
        // product and shows the saved popup.
        if (UI_ValueEditorWindow() != 0) {
            UI_ValueEditorApply();
            return kStay;
        }
        gRecipeEdit_SaveProduct();
        show_saved(s, SCREEN_RECIPE_EDIT);
        return kStay;
    case SCREEN_RECIPE_ICON:
        gRecipeIcon_RestoreProductIndex();
        show_saved(s, SCREEN_RECIPE_EDIT);
        return kStay;
    case SCREEN_CHOOSE_MENU:
        gMenuProduct_StoreGroup();
        show_saved(s, SCREEN_RECIPE_EDIT);
        return kStay;
    case SCREEN_MENU_GROUPS:
        // While a group name is being typed, back only ends the typing: the context is cleared and
        // the same screen is the destination, so the next press reaches the main menu. The
        // connectivity screen below works alike.
        if (UI_KeyboardContext(0, 0) == UI_KEYBOARD_CONTEXT_GROUP_NAME) {
            UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
            return s;
        }
        return SCREEN_MAIN_MENU;
    case SCREEN_CONNECTIVITY:
        if (UI_KeyboardContext(0, 0) == UI_KEYBOARD_CONTEXT_CONNECTIVITY) {
            UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
            return s;
        }
        return SCREEN_SERVICE_SETTINGS;
    case SCREEN_LANE_CONFIGURATION:
        return gBackButton_LaneConfigFromService(0, 0) == 1 ? SCREEN_VAT_TYPE : SCREEN_MANAGER_SETTINGS;
    case SCREEN_PRODUCT_SELECTION: return product_selection_back(overlay);
    case SCREEN_ATO_VAT: return gLaneConf_SplitVat() ? SCREEN_ATO_VAT_SELECT : SCREEN_SERVICE_SETTINGS;
    case SCREEN_DIAG_CONFIRM: return diag_confirm_back(gCommon_DiagnosticsCaller(0, 0));
    case SCREEN_DIAG_DONE: return diag_done_back(gCommon_DiagnosticsCaller(0, 0));
    case SCREEN_COPY_SETTINGS: return SCREEN_DIAG_MANAGER_MENU;
    case SCREEN_USB_MENU_UPLOAD_PROGRESS: {
        const std::uint32_t caller = gCommon_DiagnosticsCaller(0, 0);
        if (caller == 4 || caller == 5) return SCREEN_USB_MENU_UPLOAD;
        if (caller == 2 || caller == 3) return SCREEN_DIAG_CONFIRM;
        return SCREEN_USB_MENU_OPERATION;
    }
    case SCREEN_FILTER_ATTRIBUTES: return filter_attribute_back();
    case SCREEN_SKIPPED_FILTER_TYPE: return SCREEN_QUICK_FILTER_SETTINGS;
    case SCREEN_VAT_SELECT: return UI_GetVatSelectReturnScreen();
    // With a split vat the selection screen lies in between and is the first step back; otherwise
    // back goes straight to where the selection was called from.
    case SCREEN_FILTRATION_MENU: return gLaneConf_SplitVat() ? std::uint32_t{SCREEN_VAT_SELECT} : UI_GetVatSelectReturnScreen();
    case SCREEN_VAT_TUNING: {
        // The last keypad purpose tells whether a tuning value was being entered. It can still be
        // read although the keypad is closed by now, since closing changes only purposes 24 to 26.
        // Purpose 20 stays on the tuning screen; 27 leads to the tech modes.
        const std::int8_t code = UI_PasscodeRequest(0, 0);
        const bool tuning_entry = (code >= 17 && code <= 22) || (code >= 31 && code <= 36);
        return tuning_entry ? s : std::uint32_t{SCREEN_TECH_MODES};
    }
    case SCREEN_VAT_TUNING_IDLE_COOK: return SCREEN_VAT_TUNING;
    case SCREEN_SOFTWARE_UPGRADE: return upgrade_back();
    case SCREEN_TPM_STATISTICS:
        if (UI_GetOqsShortcut() == 0) return SCREEN_INFORMATION;
        if (!gLaneConf_SplitVat()) return UI_GetVatSelectReturnScreen();
        UI_SetOqsShortcut(0);
        return SCREEN_INFORMATION;
    case SCREEN_VAT_ID_SETUP: return gNodeIdSetup_GetMode() == 1 ? SCREEN_CONNECTIVITY : SCREEN_TECH_MODES;
    case SCREEN_CONNECTIVITY_OPTION: return SCREEN_CONNECTIVITY;
    default: break;
    }
    // These lists are tested before the parent table and override it, and they also cover ids past
    // its end: 139 has no table entry but goes to the manager settings.
    if (in(s, {83, 84, 93, 101, 105, 108, 116, 130, 134, 136})) return SCREEN_SERVICE_SETTINGS;
    if (in(s, {73, 78, 104})) return SCREEN_TECH_MODES;
    if (in(s, {77, 97, 102, 103, 109, 113, 138, 139})) return SCREEN_MANAGER_SETTINGS;
    if (in(s, {85, 86, 87, 88, 89, 90, 119})) return SCREEN_OQS_SETUP;
    if (in(s, {91, 92, 110, 114, 115, 124, 133, 137})) return SCREEN_FILTRATION_SETTINGS;
    if (in(s, {94, 122})) return SCREEN_INFORMATION;
    if (in(s, {98, 99, 100})) return SCREEN_ALARM_SETTINGS;
    if (in(s, {125, 126})) return SCREEN_NIGHT_FILTER_SETTINGS;
    // Pairs of screen and destination. Repeated presses can follow them: 132 leads to 131 and then
    // to 36, and 95 leads to 94, which the list above sends to the information screen.
    const std::array<std::array<std::uint32_t, 2>, 7> kSingle = {{
        {75, 19}, {95, 94}, {123, 122}, {129, 130}, {131, 36}, {132, 131}, {117, 110}}};
    for (const auto& [from, to] : kSingle)
        if (s == from) return to;
    return UI_BackParentScreen(s);
}

}  // namespace

std::uint32_t UI_BackParentScreen(std::uint32_t screen)
{
    // The table covers ids 0 to 138; a larger id falls back to the main menu.
    return screen < kParent.size() ? kParent[screen] : std::uint32_t{SCREEN_MAIN_MENU};
}

void gBackButton_Pressed()
{
    const std::int32_t current_id = UI_GetCurrentScreen();
    if (current_id < 0) return;
    const auto s = static_cast<std::uint32_t>(current_id);
    // Read before anything is closed, because back_destination needs to know whether an entry was
    // open when the key was pressed.
    const bool overlay = UI_IsKeypadActive() != 0;

    switch (s) {
    case SCREEN_LANE_ASSIGNMENT:
        // The lane configuration saves and takes over from here, so no switch follows. The
        // argument is 0 for the back key and 1 for home.
        gLaneConf_SaveConfiguration(0);
        return;
    case SCREEN_DIAG_SERVICE_MENU:
    case SCREEN_MANUAL_FILTRATION:
        // While manual filtration is busy the key is ignored, so the screen cannot be left in the
        // middle of it.
        if (gManualFiltration_IsBusy() != 0) return;
        break;
    case SCREEN_MANUAL_FILTRATION_RETURN_VALVE:
        // The manual filter logic is given the destination instead of a switch being made here.
        // With a split vat, back goes to the manual filtration screen, otherwise to the service
        // menu.
        GUI_App_ManualFilter_Enter(gLaneConf_SplitVat() ? SCREEN_MANUAL_FILTRATION : SCREEN_DIAG_SERVICE_MENU);
        return;
    case SCREEN_OQS_COMMISSIONED:
        return;
    case SCREEN_COMPONENT_CHECK:
        // The check leaves for its return screen itself once the valves are shut.
        gComponentCheck_SetReturnScreen(SCREEN_TECH_MODES);
        gComponentCheck_CloseAllValvesAndExit();
        return;
    case SCREEN_PRODUCT_SELECTION:
        // An open keyboard must stay open here, because product_selection_back still accepts the
        // name typed in it.
        if (!overlay) close_overlay();
        break;
    case SCREEN_RECIPE_EDIT:
        // The value editor is the editor's own popup: applied, not closed.
        if (UI_ValueEditorWindow() == 0) close_overlay();
        break;
    default:
        close_overlay();
        break;
    }

    const std::uint32_t destination = back_destination(s, overlay);
    if (destination == kStay) return;
    switch_from(s, destination);
}

void gHomeButton_Pressed()
{
    // Stopped first, so the inactivity timer ends even when the key is then ignored.
    gCommon_StopInactivityTimer();
    const std::int32_t current_id = UI_GetCurrentScreen();
    if (current_id < 0) return;
    const auto s = static_cast<std::uint32_t>(current_id);
    switch (s) {
    // On the home screen itself the key works the other way round and opens the main menu.
    case SCREEN_HOME:
        GUI_App_GoToMenuScreen(SCREEN_MAIN_MENU);
        return;
    case SCREEN_UPGRADE_INITIATING:
    case SCREEN_OQS_COMMISSIONED:
        return;
    case SCREEN_RECIPE_EDIT:
    case SCREEN_RECIPE_ICON:
    case SCREEN_CHOOSE_MENU:
        // The overlay is closed before the saved popup is shown; done after it, the close would
        // take that popup away again.
        close_overlay();
        UI_ClearKeypadActive();
        if (s == SCREEN_RECIPE_EDIT) gRecipeEdit_SaveProduct();
        if (s == SCREEN_RECIPE_ICON) gRecipeIcon_RestoreProductIndex();
        if (s == SCREEN_CHOOSE_MENU) gMenuProduct_StoreGroup();
        show_saved(s, 1);
        return;
    case SCREEN_LANE_ASSIGNMENT:
        gLaneConf_SaveConfiguration(1);
        return;
    case SCREEN_PRODUCT_SELECTION:
        // A selection that was started from the home screen cannot be left with the home key.
        if (gMenuGroup_GetCallerScreen() == SCREEN_HOME) return;
        break;
    case SCREEN_DIAG_SERVICE_MENU:
    case SCREEN_MANUAL_FILTRATION:
        if (gManualFiltration_IsBusy() != 0) return;
        break;
    case SCREEN_MANUAL_FILTRATION_RETURN_VALVE:
        GUI_App_ManualFilter_Enter(SCREEN_MAIN_MENU);
        return;
    case SCREEN_VAT_SELECT:
    case SCREEN_FILTRATION_MENU:
        if (deep_clean_shown()) return;
        break;
    case SCREEN_SOFTWARE_UPGRADE:
        GUI_App_SwUpgrade_PostEvt709();
        break;
    case SCREEN_COMPONENT_CHECK:
        gComponentCheck_SetReturnScreen(SCREEN_MAIN_MENU);
        gComponentCheck_CloseAllValvesAndExit();
        return;
    default:
        break;
    }
    close_overlay();
    UI_ClearKeypadActive();
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    // Unlike the back key, home ends program mode whatever screen it was pressed on, once the
    // common path is reached.
    CAN_Send_ProgramMode(kProgramModeExit, 0);
}

// Returns 1 only when the shared path at the end made the switch. The result 0 covers an ignored
// key and also screens left in another way, such as an upgrade with origin 1, which switches to
// diagnostics too.
int UI_HeaderDiagnosticsPressed()
{
    const std::int32_t current_id = UI_GetCurrentScreen();
    if (current_id < 0) return 0;
    const auto s = static_cast<std::uint32_t>(current_id);
    switch (s) {
    case SCREEN_DIAG_SERVICE_MENU:
    case SCREEN_MANUAL_FILTRATION:
        if (gManualFiltration_IsBusy() != 0) return 0;
        break;
    case SCREEN_MANUAL_FILTRATION_RETURN_VALVE:
        GUI_App_ManualFilter_Enter(SCREEN_DIAGNOSTICS);
        return 0;
    case SCREEN_VAT_SELECT:
    case SCREEN_FILTRATION_MENU:
        if (deep_clean_shown()) return 0;
        break;
    case SCREEN_SOFTWARE_UPGRADE: {
        GUI_App_SwUpgrade_PostEvt709();
        const std::uint8_t origin = gUsbMenuOperation_GetUpgradeOrigin();
        if (origin == 1) {
            UI_SwitchScreen(SCREEN_DIAGNOSTICS);
            return 0;
        }
        // An upgrade started from the service menu returns there rather than to the diagnostics
        // screen.
        if (origin == 2) {
            UI_SwitchScreen(SCREEN_DIAG_SERVICE_MENU);
            return 0;
        }
        break;
    }
    case SCREEN_OQS_COMMISSIONED:
        return 0;
    case SCREEN_COMPONENT_CHECK:
        gComponentCheck_SetReturnScreen(SCREEN_DIAGNOSTICS);
        gComponentCheck_CloseAllValvesAndExit();
        return 0;
    default:
        break;
    }
    // The same order as for home, but no program-mode exit is sent here.
    close_overlay();
    UI_ClearKeypadActive();
    UI_SwitchScreen(SCREEN_DIAGNOSTICS);
    return 1;
}
