// The screen table and the two handlers of screens without code of their own.

#include "ui/screen_table.h"

#include "screens/cook/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/lane_config.h"
#include "screens/cook/lane_layout.h"
#include "screens/settings/clear_statistics.h"
#include "screens/settings/diag_confirm.h"
#include "screens/settings/diagnostics.h"
#include "screens/settings/elog.h"
#include "screens/cook/menu_product.h"
#include "screens/cook/recipe_groups.h"
#include "screens/settings/date_time.h"
#include "screens/settings/energy_stats.h"
#include "screens/settings/filter_stats.h"
#include "screens/settings/information.h"
#include "screens/settings/language.h"
#include "screens/settings/main_menu.h"
#include "screens/settings/oil_stats.h"
#include "screens/settings/passcode_setup.h"
#include "screens/settings/report_card.h"
#include "screens/settings/resets.h"
#include "screens/settings/settings_broadcast.h"
#include "screens/settings/system_testing.h"
#include "screens/settings/settings_access.h"
#include "screens/settings/tech_modes.h"
#include "screens/settings/usb_menu_operation.h"
#include "screens/settings/screen_saver.h"
#include "screens/settings/sound.h"
#include "screens/settings/vat_tuning.h"
#include "ui/keyboard.h"
#include "ui/manager_settings.h"
#include "ui/node_id_setup.h"
#include "ui/screen_convention.h"

#include <cstddef>

// Each screen's code fills its own row when it is built: the framework's own
// screens (start-up 0, manager settings 5 and 117, keypad 8, board number
// 135), the cooking screens (3, 6, 7, 9, 10, 11, 16, 32, 69, 81, 110, 138),
// the upgrade screens (56, 66, 67) and the settings screens (all others).
constexpr std::array<UiScreenRow, SCREEN_COUNT> kScreenTable = {
    UiScreenRow{SCREEN_STARTUP, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MAIN_MENU, gEvMainMenuHandler},
    UiScreenRow{SCREEN_UNUSED_2, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_HOME, gEvCookScreenHandler},
    UiScreenRow{SCREEN_DIAGNOSTICS, gEvDiagnosticsHandler},
    UiScreenRow{SCREEN_MANAGER_SETTINGS, gEvManagerSettingsHandler},
    UiScreenRow{SCREEN_RECIPE_EDIT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MENU_GROUPS, gEvMenuGroupsEventHandler},
    UiScreenRow{SCREEN_KEYBOARD, gEvKeypadEventHandler},
    UiScreenRow{SCREEN_VAT_TYPE, gEvLaneConfEventHandler},
    UiScreenRow{SCREEN_LANE_ASSIGNMENT, gEvLaneAssignEventHandler},
    UiScreenRow{SCREEN_LANE_CONFIGURATION, gEvLaneConfigurationScreenHandler},
    UiScreenRow{SCREEN_SET_DATE, gEvSetDateHandler},
    UiScreenRow{SCREEN_SET_TIME, gEvSetTimeHandler},
    UiScreenRow{SCREEN_BRIGHTNESS, gEvBrightnessHandler},
    UiScreenRow{SCREEN_SOUND, gEvSoundHandler},
    UiScreenRow{SCREEN_PRODUCT_SELECTION, gEvProductSelectionHandler},
    UiScreenRow{SCREEN_UNUSED_17, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_SETTINGS_ACCESS, gEvSettingsAccessHandler},
    UiScreenRow{SCREEN_DATE_TIME, gEvDateTimeHandler},
    UiScreenRow{SCREEN_LANGUAGE, gEvLanguageHandler},
    UiScreenRow{SCREEN_LANGUAGE_LIST, gEvLanguageListHandler},
    UiScreenRow{SCREEN_RECIPE_ICON, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_INFORMATION, gEvInformationHandler},
    UiScreenRow{SCREEN_USAGE_COUNTER, gEvUsageCounterHandler},
    UiScreenRow{SCREEN_FILTER_STATISTICS, gEvFilterStatsHandler},
    UiScreenRow{SCREEN_LAST_LOAD, gEvLastLoadHandler},
    UiScreenRow{SCREEN_LIFE_STATISTICS, gEvLifeStatsHandler},
    UiScreenRow{SCREEN_OIL_STATISTICS, gEvOilStatsHandler},
    UiScreenRow{SCREEN_ENERGY_STATISTICS, gEvEnergyStatsHandler},
    UiScreenRow{SCREEN_RECOVERY_STATISTICS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SERVICE_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_LANE_CONFIGURATION_SERVICE, gEvLaneConfigurationScreenHandler},
    UiScreenRow{SCREEN_ATO_VAT_SELECT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ATO_VAT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SOFTWARE_VERSION, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_DIAG_MANAGER_MENU, gEvDiagManagerMenuHandler},
    UiScreenRow{SCREEN_DIAG_SERVICE_MENU, gEvDiagServiceMenuHandler},
    UiScreenRow{SCREEN_UNUSED_38, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_PASSCODE_SETUP, gEvPasscodeSetupHandler},
    UiScreenRow{SCREEN_USB_MENU_OPERATION, gEvUsbMenuOperationHandler},
    UiScreenRow{SCREEN_DIAG_CONFIRM, gEvDiagConfirmHandler},
    UiScreenRow{SCREEN_DIAG_DONE, gEvDiagDoneHandler},
    UiScreenRow{SCREEN_TECH_MODES, gEvTechModesHandler},
    UiScreenRow{SCREEN_RESET_VAT_SELECT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_USAGE_RESET_DONE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_TEMP_MODE_CONFIRM, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ENERGY_SAVINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_USB_MENU_UPLOAD, gEvUsbMenuUploadHandler},
    UiScreenRow{SCREEN_USB_MENU_UPLOAD_PROGRESS, gEvDiagProgressHandler},
    UiScreenRow{SCREEN_FILTRATION_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_ATTRIBUTES, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_OFF_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_RESETS, gEvResetsHandler},
    UiScreenRow{SCREEN_TEMP_MODE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CLEAR_STATISTICS, gEvClearStatisticsHandler},
    UiScreenRow{SCREEN_SYSTEM_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION_RETURN_VALVE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION_VAT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_VAT_SELECT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTRATION_MENU, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_PAD_TIME_SETUP, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ELOG, gEvElogHandler},
    UiScreenRow{SCREEN_FILTRATION_ERROR, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_VAT_TUNING, gEvVatTuningHandler},
    UiScreenRow{SCREEN_SOFTWARE_UPGRADE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_UPGRADE_INITIATING, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_COMMISSIONED, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MENU_GROUP_SELECT, gEvMenuGroupSelectEventHandler},
    UiScreenRow{SCREEN_ATO_DELAY_TIME, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_STATISTICS_DAY, gEvFilterStatsDayHandler},
    UiScreenRow{SCREEN_SOFTWARE_VERSION_INIT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_COMPONENT_CHECK, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SYSTEM_TESTING, gEvSystemTestingHandler},
    UiScreenRow{SCREEN_DST_SETUP, gEvDstSetupHandler},
    UiScreenRow{SCREEN_DST_ENABLE, gEvDstEnableHandler},
    UiScreenRow{SCREEN_SCREEN_SAVER, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_BLOWER_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_RECIPES_NOT_AVAILABLE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FLUSH_TIMES, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CHOOSE_MENU, gEvChooseMenuEventHandler},
    UiScreenRow{SCREEN_FRESH_OIL, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_BASIC_AUTO_FILTER, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_SETUP, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_OIL_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_DISPLAY_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_DISCARD_NOW, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_DISCARD_SOON, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OQS_DISPOSE_DELAY, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CLEAN, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CLEANING_DISPOSAL_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ATO_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_REPORT_CARD, gEvReportCardHandler},
    UiScreenRow{SCREEN_REPORT_CARD_REPORTS, gEvReportCardReportsHandler},
    UiScreenRow{SCREEN_TPM_STATISTICS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ALARM_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SHAKE_ALARM_MODE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_HOLD_ALARM_MODE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ALARM_TIME_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_TEMPERATURE_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_OIL_DRAGOUT, gEvOilDragoutHandler},
    UiScreenRow{SCREEN_BASKET_LIFT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_DEMO_MODE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_LOW_TEMP_ALARM, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_UNUSED_106, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_UNUSED_107, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_AIF_ATO_TEMP_DISPLAY, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_MENUBOOK, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_QUICK_FILTER_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_HOLD_ALERTS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_VAT_TUNING_IDLE_COOK, gEvVatTuningIdleCookHandler},
    UiScreenRow{SCREEN_AUTO_MENU_CHANGE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_PROMPT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FILTER_LOCKOUT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_FRYER_TYPE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SKIPPED_FILTER_TYPE, gEvSkippedFilterTypeHandler},
    UiScreenRow{SCREEN_DISCARD_SOON_NOTICE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_ADVANCE_OIL_NOTICE, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CLEAN_SCREEN, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_RESET_CONFIRM, gEvResetConfirmHandler},
    UiScreenRow{SCREEN_DAILY_STATISTICS, gEvFilterStatsDailyListHandler},
    UiScreenRow{SCREEN_DAILY_FILTER_STATS, gEvDailyFilterStatsHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER_TIME, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_WAIT_FOR_FILTER, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_PROMPT, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_TIME, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_SETTINGS, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_COPY_SETTINGS, gEvCopySettingsHandler},
    UiScreenRow{SCREEN_COPY_SETTINGS_FROM_USB, gEvCopySettingsFromUsbHandler},
    UiScreenRow{SCREEN_ROTATE_SHORTENING, gEvRotateShorteningHandler},
    UiScreenRow{SCREEN_BYPASS_BUTTON_DISPLAY, gEvBypassButtonDisplayHandler},
    UiScreenRow{SCREEN_VAT_ID_SETUP, gEvNodeIdSetupHandler},
    UiScreenRow{SCREEN_RETURN_VALVES, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_SCRAPE_PAD, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_COOK_CANCEL_EXTENDED, gEvCookCancelExtendedHandler},
    UiScreenRow{SCREEN_DISPLAY_COOKS_REMAINING, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CONNECTIVITY, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_CONNECTIVITY_OPTION, UI_ScreenNotBuiltHandler},
    UiScreenRow{SCREEN_UNUSED_142, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_NONE, UI_EmptyScreenHandler},
};

namespace {

constexpr int kEmptyHandlerResult = 3;

constexpr bool table_in_id_order()
{
    for (std::size_t i = 0; i < SCREEN_COUNT; ++i) {
        if (kScreenTable[i].id != i) return false;
    }
    return true;
}
static_assert(table_in_id_order(), "screen table rows out of id order");

std::array<UiScreenHandler, SCREEN_COUNT> g_replaced{};

const UiLayoutScreen kNotBuilt{};

}  // namespace

int UI_EmptyScreenHandler(std::size_t, const UiEvent*) { return kEmptyHandlerResult; }

int UI_ScreenNotBuiltHandler(std::size_t size, const UiEvent* event)
{
    return UI_LayoutScreenEvent(kNotBuilt, size, event);
}

UiScreenHandler UI_GetScreenHandler(std::uint32_t screen)
{
    if (!UI_IsScreenId(screen)) return UI_EmptyScreenHandler;
    if (g_replaced[screen] != nullptr) return g_replaced[screen];
    return kScreenTable[screen].handler;
}

UiScreenHandler UI_SetScreenHandler(ScreenId screen, UiScreenHandler handler)
{
    if (!UI_IsScreenId(screen)) return nullptr;
    const UiScreenHandler previous = UI_GetScreenHandler(screen);
    g_replaced[screen] = handler;
    return previous;
}
