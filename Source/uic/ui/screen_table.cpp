// The screen table and the two handlers of screens without code of their own.

#include "ui/screen_table.h"

#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/diagnostics/clear_statistics.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/night_filter.h"
#include "screens/settings/diagnostics/diag_confirm.h"
#include "screens/settings/diagnostics/diagnostics.h"
#include "screens/settings/diagnostics/elog.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/cook/recipes/recipe_icon.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/information/energy_stats.h"
#include "screens/settings/information/fresh_oil.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/information.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/main_menu/main_menu.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/information/report_card.h"
#include "screens/settings/diagnostics/resets.h"
#include "screens/settings/service/settings_broadcast.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "screens/settings/startup/system_testing.h"
#include "screens/settings/main_menu/settings_access.h"
#include "screens/settings/diagnostics/tech_modes.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/diagnostics/blower_type.h"
#include "screens/settings/information/info_notices.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/information/software_version.h"
#include "screens/settings/information/tpm_stats.h"
#include "screens/settings/manager/sound.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/manager/energy_savings.h"
#include "screens/settings/filtration/flush_times.h"
#include "screens/settings/diagnostics/temp_mode.h"
#include "screens/settings/filtration/wait_for_filter.h"
#include "screens/settings/service/fryer_type.h"
#include "screens/settings/manager/on_off_settings.h"
#include "screens/settings/service/service_settings.h"
#include "screens/settings/service/system_type.h"
#include "ui/keyboard.h"
#include "screens/settings/manager/manager_settings.h"
#include "screens/settings/service/node_id_setup.h"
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
    UiScreenRow{SCREEN_RECIPE_EDIT, gEvRecipeEditScreenHandler},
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
    UiScreenRow{SCREEN_RECIPE_ICON, gEvRecipeIconEventHandler},
    UiScreenRow{SCREEN_INFORMATION, gEvInformationHandler},
    UiScreenRow{SCREEN_USAGE_COUNTER, gEvUsageCounterHandler},
    UiScreenRow{SCREEN_FILTER_STATISTICS, gEvFilterStatsHandler},
    UiScreenRow{SCREEN_LAST_LOAD, gEvLastLoadHandler},
    UiScreenRow{SCREEN_LIFE_STATISTICS, gEvLifeStatsHandler},
    UiScreenRow{SCREEN_OIL_STATISTICS, gEvOilStatsHandler},
    UiScreenRow{SCREEN_ENERGY_STATISTICS, gEvEnergyStatsHandler},
    UiScreenRow{SCREEN_RECOVERY_STATISTICS, gEvRecoveryStatsHandler},
    UiScreenRow{SCREEN_SERVICE_SETTINGS, gEvServiceSettingsHandler},
    UiScreenRow{SCREEN_LANE_CONFIGURATION_SERVICE, gEvLaneConfigurationScreenHandler},
    UiScreenRow{SCREEN_ATO_VAT_SELECT, gAtoVatSelect_Handler},
    UiScreenRow{SCREEN_ATO_VAT, gAtoVat_Handler},
    UiScreenRow{SCREEN_SOFTWARE_VERSION, gEvSoftwareVersionHandler},
    UiScreenRow{SCREEN_DIAG_MANAGER_MENU, gEvDiagManagerMenuHandler},
    UiScreenRow{SCREEN_DIAG_SERVICE_MENU, gEvDiagServiceMenuHandler},
    UiScreenRow{SCREEN_UNUSED_38, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_PASSCODE_SETUP, gEvPasscodeSetupHandler},
    UiScreenRow{SCREEN_USB_MENU_OPERATION, gEvUsbMenuOperationHandler},
    UiScreenRow{SCREEN_DIAG_CONFIRM, gEvDiagConfirmHandler},
    UiScreenRow{SCREEN_DIAG_DONE, gEvDiagDoneHandler},
    UiScreenRow{SCREEN_TECH_MODES, gEvTechModesHandler},
    UiScreenRow{SCREEN_RESET_VAT_SELECT, gEvResetVatSelectHandler},
    UiScreenRow{SCREEN_USAGE_RESET_DONE, gEvUsageResetDoneHandler},
    UiScreenRow{SCREEN_TEMP_MODE_CONFIRM, gTempModeConfirm_Handler},
    UiScreenRow{SCREEN_ENERGY_SAVINGS, gEnergySavings_Handler},
    UiScreenRow{SCREEN_USB_MENU_UPLOAD, gEvUsbMenuUploadHandler},
    UiScreenRow{SCREEN_USB_MENU_UPLOAD_PROGRESS, gEvDiagProgressHandler},
    UiScreenRow{SCREEN_FILTRATION_SETTINGS, gEvFiltrationSettingsHandler},
    UiScreenRow{SCREEN_FILTER_ATTRIBUTES, gEvSubFilterAttributesHandler},
    UiScreenRow{SCREEN_FILTER_OFF_SETTINGS, gEvFilterOffSettingsHandler},
    UiScreenRow{SCREEN_RESETS, gEvResetsHandler},
    UiScreenRow{SCREEN_TEMP_MODE, gTempMode_Handler},
    UiScreenRow{SCREEN_CLEAR_STATISTICS, gEvClearStatisticsHandler},
    UiScreenRow{SCREEN_SYSTEM_TYPE, gSystemType_Handler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION_RETURN_VALVE, gEvManualFiltrationReturnValveHandler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION, gEvManualFiltrationHandler},
    UiScreenRow{SCREEN_MANUAL_FILTRATION_VAT, gEvManualFiltrationVatHandler},
    UiScreenRow{SCREEN_VAT_SELECT, gEvVatSelectHandler},
    UiScreenRow{SCREEN_FILTRATION_MENU, gEvFiltrationMenuHandler},
    UiScreenRow{SCREEN_FILTER_PAD_TIME_SETUP, gFilterPadTime_Handler},
    UiScreenRow{SCREEN_ELOG, gEvElogHandler},
    UiScreenRow{SCREEN_FILTRATION_ERROR, gCookVATSpecific_FiltrationError_ScreenCallback},
    UiScreenRow{SCREEN_VAT_TUNING, gEvVatTuningHandler},
    UiScreenRow{SCREEN_SOFTWARE_UPGRADE, gEvSwUpgradeHandler},
    UiScreenRow{SCREEN_UPGRADE_INITIATING, gEvUpgradeInitiatingHandler},
    UiScreenRow{SCREEN_OQS_COMMISSIONED, gEvOqsCommissionedHandler},
    UiScreenRow{SCREEN_MENU_GROUP_SELECT, gEvMenuGroupSelectEventHandler},
    UiScreenRow{SCREEN_ATO_DELAY_TIME, gAtoDelayTime_Handler},
    UiScreenRow{SCREEN_FILTER_STATISTICS_DAY, gEvFilterStatsDayHandler},
    UiScreenRow{SCREEN_SOFTWARE_VERSION_INIT, gEvSoftwareVersionInitHandler},
    UiScreenRow{SCREEN_COMPONENT_CHECK, gEvComponentCheckHandler},
    UiScreenRow{SCREEN_SYSTEM_TESTING, gEvSystemTestingHandler},
    UiScreenRow{SCREEN_DST_SETUP, gEvDstSetupHandler},
    UiScreenRow{SCREEN_DST_ENABLE, gEvDstEnableHandler},
    UiScreenRow{SCREEN_SCREEN_SAVER, gEvScreenSaverHandler},
    UiScreenRow{SCREEN_BLOWER_TYPE, gEvBlowerTypeHandler},
    UiScreenRow{SCREEN_RECIPES_NOT_AVAILABLE, gEvRecipesNotAvailableHandler},
    UiScreenRow{SCREEN_FLUSH_TIMES, gFlushTimes_Handler},
    UiScreenRow{SCREEN_CHOOSE_MENU, gEvChooseMenuEventHandler},
    UiScreenRow{SCREEN_FRESH_OIL, gEvFreshOilHandler},
    UiScreenRow{SCREEN_BASIC_AUTO_FILTER, gBasicAutoFilter_Handler},
    UiScreenRow{SCREEN_OQS_SETUP, gEvOqsSetupHandler},
    UiScreenRow{SCREEN_OQS_TYPE, gEvOqsTypeHandler},
    UiScreenRow{SCREEN_OQS_OIL_TYPE, gEvOqsOilTypeHandler},
    UiScreenRow{SCREEN_OQS_DISPLAY_TYPE, gEvOqsDisplayTypeHandler},
    UiScreenRow{SCREEN_OQS_DISCARD_NOW, gEvOqsDiscardNowHandler},
    UiScreenRow{SCREEN_OQS_DISCARD_SOON, gEvOqsDiscardSoonHandler},
    UiScreenRow{SCREEN_OQS_DISPOSE_DELAY, gEvOqsDisposeDelayHandler},
    UiScreenRow{SCREEN_CLEAN, gEvCleanHandler},
    UiScreenRow{SCREEN_CLEANING_DISPOSAL_TYPE, gEvCleaningDisposalTypeHandler},
    UiScreenRow{SCREEN_ATO_TYPE, gAtoType_Handler},
    UiScreenRow{SCREEN_REPORT_CARD, gEvReportCardHandler},
    UiScreenRow{SCREEN_REPORT_CARD_REPORTS, gEvReportCardReportsHandler},
    UiScreenRow{SCREEN_TPM_STATISTICS, gEvTpmStatsHandler},
    UiScreenRow{SCREEN_ALARM_SETTINGS, gAlarmSettings_Handler},
    UiScreenRow{SCREEN_SHAKE_ALARM_MODE, gShakeAlarmMode_Handler},
    UiScreenRow{SCREEN_HOLD_ALARM_MODE, gHoldAlarmMode_Handler},
    UiScreenRow{SCREEN_ALARM_TIME_SETTINGS, gAlarmTime_Handler},
    UiScreenRow{SCREEN_TEMPERATURE_SETTINGS, gTemperatureSettings_Handler},
    UiScreenRow{SCREEN_OIL_DRAGOUT, gEvOilDragoutHandler},
    UiScreenRow{SCREEN_BASKET_LIFT, gBasketLift_Handler},
    UiScreenRow{SCREEN_DEMO_MODE, gDemoMode_Handler},
    UiScreenRow{SCREEN_LOW_TEMP_ALARM, gLowTempAlarm_Handler},
    UiScreenRow{SCREEN_UNUSED_106, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_UNUSED_107, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_AIF_ATO_TEMP_DISPLAY, gAifAtoTempDisplay_Handler},
    UiScreenRow{SCREEN_MENUBOOK, gEvMenubookHandler},
    UiScreenRow{SCREEN_QUICK_FILTER_SETTINGS, gEvQuickFilterSettingsHandler},
    UiScreenRow{SCREEN_HOLD_ALERTS, gEvHoldAlertsScreenHandler},
    UiScreenRow{SCREEN_VAT_TUNING_IDLE_COOK, gEvVatTuningIdleCookHandler},
    UiScreenRow{SCREEN_AUTO_MENU_CHANGE, gAutoMenuChange_Handler},
    UiScreenRow{SCREEN_FILTER_PROMPT, gEvFilterPromptHandler},
    UiScreenRow{SCREEN_FILTER_LOCKOUT, gEvFilterLockoutHandler},
    UiScreenRow{SCREEN_FRYER_TYPE, gFryerType_Handler},
    UiScreenRow{SCREEN_SKIPPED_FILTER_TYPE, gEvSkippedFilterTypeHandler},
    UiScreenRow{SCREEN_DISCARD_SOON_NOTICE, gEvDiscardSoonNoticeHandler},
    UiScreenRow{SCREEN_ADVANCE_OIL_NOTICE, gEvAdvanceOilNoticeHandler},
    UiScreenRow{SCREEN_CLEAN_SCREEN, gEvCleanScreenHandler},
    UiScreenRow{SCREEN_RESET_CONFIRM, gEvResetConfirmHandler},
    UiScreenRow{SCREEN_DAILY_STATISTICS, gEvFilterStatsDailyListHandler},
    UiScreenRow{SCREEN_DAILY_FILTER_STATS, gEvDailyFilterStatsHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER_SETTINGS, gEvNightFilterSettingsHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER, gEvNightFilterHandler},
    UiScreenRow{SCREEN_NIGHT_FILTER_TIME, gEvNightFilterTimeHandler},
    UiScreenRow{SCREEN_WAIT_FOR_FILTER, gWaitForFilter_Handler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_PROMPT, gAutoSwUpgradePrompt_Handler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_TIME, gAutoSwUpgradeTime_Handler},
    UiScreenRow{SCREEN_AUTO_SW_UPGRADE_SETTINGS, gAutoSwUpgradeSettings_Handler},
    UiScreenRow{SCREEN_COPY_SETTINGS, gEvCopySettingsHandler},
    UiScreenRow{SCREEN_COPY_SETTINGS_FROM_USB, gEvCopySettingsFromUsbHandler},
    UiScreenRow{SCREEN_ROTATE_SHORTENING, gEvRotateShorteningHandler},
    UiScreenRow{SCREEN_BYPASS_BUTTON_DISPLAY, gEvBypassButtonDisplayHandler},
    UiScreenRow{SCREEN_VAT_ID_SETUP, gEvNodeIdSetupHandler},
    UiScreenRow{SCREEN_RETURN_VALVES, gServiceSettingsTMValveNumberSelection},
    UiScreenRow{SCREEN_SCRAPE_PAD, gEvScrapePadHandler},
    UiScreenRow{SCREEN_COOK_CANCEL_EXTENDED, gEvCookCancelExtendedHandler},
    UiScreenRow{SCREEN_DISPLAY_COOKS_REMAINING, gDisplayCooksRemaining_Handler},
    UiScreenRow{SCREEN_CONNECTIVITY, gEvConnectivityHandler},
    UiScreenRow{SCREEN_CONNECTIVITY_OPTION, gEvConnectivityOptionHandler},
    UiScreenRow{SCREEN_UNUSED_142, UI_EmptyScreenHandler},
    UiScreenRow{SCREEN_NONE, UI_EmptyScreenHandler},
};

namespace {

// Differs from the 0 and -1 of the layout handler, so a direct caller can tell that nobody served
// the event. The router does not rely on it: it ignores what handlers return and recognises an
// unused id by comparing the handler's address with UI_EmptyScreenHandler.
constexpr int kEmptyHandlerResult = 3;

// Proves that each row sits at the index equal to its id. UI_GetScreenHandler relies on this: it
// indexes the table directly and never compares ids, so a row in the wrong place would silently
// open another screen. Example: with rows 3 and 4 exchanged, the loop finds id 4 at index 3 and
// returns false.
constexpr bool table_in_id_order()
{
    // Runs over the full count and not over the rows written down, because an array with too few
    // initialisers is still valid and its tail is filled with zeros. If the last row were left
    // out, index 143 would hold id 0 and a null handler, and the comparison would fail there. A
    // row missing in the middle moves all later rows up by one and is caught at the first of them.
    for (std::size_t i = 0; i < SCREEN_COUNT; ++i) {
        // Compares ids only. A row with the right id and some other screen's handler passes, so
        // the pairing of id and handler has to be checked by eye when a row is added or changed.
        if (kScreenTable[i].id != i) return false;
    }
    return true;
}
// Evaluated while compiling, so a misplaced row stops the build and costs nothing at run time. It
// needs the table's values as constants, which is why the table is constexpr and why this line
// stands below it. A new screen needs its id, a matching SCREEN_COUNT and a row at exactly that
// position.
static_assert(table_in_id_order(), "screen table rows out of id order");

// Runs parallel to the table, with the same id as index, because the table itself is constant. It
// starts with null in each place, and null means that the table's own handler serves the id.
std::array<UiScreenHandler, SCREEN_COUNT> g_replaced{};

// Left at its defaults: no layout and title 0. The missing layout is what makes
// UI_LayoutScreenEvent skip drawing widgets, passing touches on and deleting, so no runtime is
// needed and one constant can serve any number of such screens.
const UiLayoutScreen kNotBuilt{};

}  // namespace

// Reads neither argument, so it accepts a missing event too. Its address is also a mark for the
// router. Example: a switch from 3 to 17 is carried out, leaving 17 current with nothing drawn by
// it; the next request, whatever screen it names, only makes 3 current again and returns 1. Giving
// this handler to a real screen would therefore make the router treat that screen as unused.
int UI_EmptyScreenHandler(std::size_t, const UiEvent*) { return kEmptyHandlerResult; }

// For the router this is an ordinary screen, unlike one with the empty handler: it is entered and
// left normally, shows a white page, and a switch away from it goes where it was asked to go. Use
// this one for a screen that should be reachable before it has content.
int UI_ScreenNotBuiltHandler(std::size_t size, const UiEvent* event)
{
    // The size is handed on only to keep the common handler signature; UI_LayoutScreenEvent does
    // not read it. Its result comes back unchanged, so a missing event gives -1 here as well.
    return UI_LayoutScreenEvent(kNotBuilt, size, event);
}

// The router sends its events through this lookup and calls the result without testing it, so it
// must not return null. That holds as long as each table row names a handler, since the other two
// ways out return a handler that is known to exist.
UiScreenHandler UI_GetScreenHandler(std::uint32_t screen)
{
    // Has to come first, because both arrays below are indexed without a bounds check. Some
    // callers depend on it: UI_SendTextToScreen and UI_SendValueToScreen pass their screen id on
    // untested, and a bad id ends in the empty handler, where the event has no effect.
    if (!UI_IsScreenId(screen)) return UI_EmptyScreenHandler;
    // A replacement wins over the table, for unused ids too. Giving id 17 a handler of its own
    // turns it into an ordinary screen for the router, which judges by the handler found here and
    // not by the id.
    if (g_replaced[screen] != nullptr) return g_replaced[screen];
    return kScreenTable[screen].handler;
}

// Replacements do not stack: one place per id holds the latest. Example for id 15: setting f
// returns gEvSoundHandler, setting g then returns f, and setting nullptr returns g and lets the
// table serve the id again. A caller that wants to put back an earlier replacement has to keep the
// returned pointer and set it again.
UiScreenHandler UI_SetScreenHandler(ScreenId screen, UiScreenHandler handler)
{
    // Null comes back only from here, so it tells the caller that the id was refused and nothing
    // was stored. The test is needed although the parameter is a ScreenId, since a number cast to
    // that type can lie outside the table.
    if (!UI_IsScreenId(screen)) return nullptr;
    // Taken before the store below, or the new handler would be returned as the old one. Asking
    // UI_GetScreenHandler, not the array, gives the handler really in service: the earlier
    // replacement if there is one, else the table's.
    const UiScreenHandler previous = UI_GetScreenHandler(screen);
    // Takes effect with the next event and sends none itself. If the screen is current at that
    // moment, the new handler gets its paints, touches and exit without having seen the entry, and
    // the old one gets no exit to stop its timer or delete its widgets. Exchange a handler while
    // its screen is not open.
    g_replaced[screen] = handler;
    return previous;
}
