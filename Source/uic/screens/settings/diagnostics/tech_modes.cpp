/*
 * Builds the technician's menu from one constant row table and a MenuList that holds the page and
 * the disabled rows. gTechModes_PrepareRows works out which rows are usable and has to run before
 * the list is shown, because the event handler does not test those conditions itself. Events go to
 * the list, which hands a chosen row to row_selected; that function prepares the target screen's
 * state first and switches to it last.
 */
#include "screens/settings/diagnostics/tech_modes.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/diagnostics/diagnostics.h"
#include "screens/settings/diagnostics/resets.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "screens/settings/widgets/menu_list.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/keypad_entry.h"
#include "screens/settings/service/node_id_setup.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

constexpr std::uint16_t kTextTechModes = 545;
constexpr std::uint32_t kCodeSoftwareUpgrade = 17;
constexpr std::int8_t kPurposeTechPasscode = 23;
constexpr std::uint8_t kNodeIdModeBoard = 0;

void component_check(std::uint32_t, std::uintptr_t, std::uint32_t) { GUI_App_FilterMenu_Request16(); }

constexpr std::uint8_t kHandled = UI_FLAG_ROW_EVENT;
// The first number of a row is its page, 0 to 3. COMPONENT CHECK names this same screen as its
// target, since its callback does the work.
constexpr std::array<MenuRow, 10> kRows = {{
    {0, 458, TECH_RESETS_ID, SCREEN_RESETS, kHandled},
    {0, 551, TECH_TEMP_MODE_ID, SCREEN_TEMP_MODE, kHandled},
    {0, 233, TECH_FILTER_PAD_ID, SCREEN_FILTER_PAD_TIME_SETUP, kHandled},
    {1, 54, TECH_CLEAR_STATISTICS_ID, SCREEN_CLEAR_STATISTICS, kHandled},
    {1, 516, TECH_SOFTWARE_UPGRADE_ID, SCREEN_SOFTWARE_UPGRADE, kHandled},
    {1, 1051, TECH_VAT_TUNING_ID, SCREEN_VAT_TUNING, kHandled},
    {2, 63, TECH_COMPONENT_CHECK_ID, SCREEN_TECH_MODES, UI_FLAG_CALLBACK, component_check},
    {2, 36, TECH_BLOWER_ID, SCREEN_BLOWER_TYPE, kHandled},
    {2, 655, TECH_DEMO_MODE_ID, SCREEN_DEMO_MODE, kHandled},
    {3, 1190, TECH_SELECT_VAT_ID, SCREEN_VAT_ID_SETUP, kHandled},
}};
MenuList g_menu(SCREEN_TECH_MODES, kRows);

// The technician's passcode row; none of the rows above is one.
constexpr int kPasscodeRowId = 0;

bool component_check_usable()
{
    if (gComponentCheck_GetFullAccess() == 0 || GUI_App_GetValveOwnerNode() != VALVE_OWNER_NONE ||
        GUI_App_GetVibBusyFlag() != 0 || gDiagnostics_NoSystemErrorBlocks() == 0)
        return false;
    // The right sensor's failure counts only while UI_IsFullVat is nonzero; otherwise a value of 1
    // there does not grey the row.
    const bool oil_sensor_failed = UI_IsFullVat() != 0 && NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT) == 1;
    return !oil_sensor_failed && GUI_App_IsDuplicateUnit() == 0 && NVM_paramGetValue(DEMO_MODE) == 0;
}

void row_selected(const UiRowSelection& row)
{
    switch (row.id) {
    case TECH_RESETS_ID: gResets_SelectFirstPage(); break;
    case TECH_SOFTWARE_UPGRADE_ID:
        gCommon_DiagnosticsCaller(kCodeSoftwareUpgrade, 1);
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
        GUI_App_SwUpgrade_Start();
        break;
    case TECH_VAT_TUNING_ID: gVatTuning_ResetView(); break;
    // While a component check is asked for, BLOWER keeps the list.
    case TECH_BLOWER_ID:
        // Returning here skips the screen switch at the end, which a plain break would still
        // reach.
        if (gComponentCheck_IsRequestPending() != 0) return;
        break;
    case TECH_SELECT_VAT_ID: gNodeIdSetup_Init(kNodeIdModeBoard); break;
    default: break;
    }
    // Rows without a case of their own, such as DEMO MODE, need no preparation and come straight
    // here.
    UI_SwitchScreen(row.value);
}

}  // namespace

void gTechModes_PrepareRows()
{
    const bool master = NVM_paramGetValue(UI_NODE_ID) == UI_NODE_MASTER;
    // Both conditions must hold: this board is the master and no node owns the valves.
    g_menu.set_disabled(TECH_SOFTWARE_UPGRADE_ID, !(master && GUI_App_GetValveOwnerNode() == VALVE_OWNER_NONE));
    g_menu.set_disabled(TECH_VAT_TUNING_ID, UI_PasscodeGetLevelMatch() != 1);
    g_menu.set_disabled(TECH_COMPONENT_CHECK_ID, !component_check_usable());
    // Energy type 0 is the one the vat tuning ranges treat as gas; any other type greys BLOWER.
    g_menu.set_disabled(TECH_BLOWER_ID, NVM_paramGetValue(ENERGY_TYPE) != 0);
    g_menu.set_page(0);
}

void gTechModes_OnPasscodeButton()
{
    const WM_HWIN row = UI_GetClickedMenuRow();
    if (kPasscodeRowId != 0 && row != 0 && row == g_menu.widget_of(kPasscodeRowId))
        UI_PasscodeRequest(kPurposeTechPasscode, 1);
}

std::size_t gTechModes_GetPage() { return g_menu.page(); }
std::uint8_t gTechModes_IsRowDisabled(int button_id) { return g_menu.is_disabled(button_id) ? 1 : 0; }

int gEvTechModesHandler(std::size_t, const UiEvent* event)
{
    MenuHooks hooks{};
    hooks.row_event = row_selected;
    return g_menu.handle(event, kTextTechModes, hooks);
}
