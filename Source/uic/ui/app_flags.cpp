// Application flags, queries and the E41 record.

#include "ui/app_flags.h"

#include "can/can_send.h"
#include "control/control_signals.h"
#include "control/errors/main_supervisor.h"
#include "control/vat/vat_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "platform/byte_order.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_signals.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {

// Three single bytes, one byte that no code here sets, and the vat as a little-endian 32-bit value
// in bytes 4 to 7.
constexpr std::size_t kE41Size = 8;
constexpr std::uint32_t kE41Raised = 0;
constexpr std::uint32_t kE41Interrupted = 1;
constexpr std::uint32_t kE41KindPump = 2;
constexpr std::uint32_t kE41KindClear = 3;
constexpr std::uint32_t kProductCounts = 40;
constexpr std::uint8_t kPanNoCheck = 2;
constexpr std::uint8_t kPanByte = 2;
constexpr std::uint32_t kBlowerTypeLocale = 2;

// These events are posted by address, so they are constants that live as long as the process.
constexpr QEvt kHomePowerOn{VAT_RECIPES_MISSING_SIG};
constexpr QEvt kResolved{MAIN_ERROR_RESOLVED_SIG};
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM};
constexpr QEvt kCancel{UI_BUTTON_CANCEL};
constexpr QEvt kChoice1{FILTER_ERROR_CHOICE1_SIG};
constexpr QEvt kChoice2{FILTER_ERROR_CHOICE2_SIG};
constexpr QEvt kChoice3{FILTER_ERROR_CHOICE3_SIG};

// Each flag is atomic by itself only; a thread that reads two of them may see one already changed
// and the other not.
std::atomic<std::uint8_t> g_demo{0};
std::atomic<std::uint8_t> g_oqs_sensor{0};
std::atomic<std::uint8_t> g_menu_loaded{0};
std::atomic<std::uint8_t> g_remote_upgrade{0};
std::atomic<std::uint8_t> g_menu_source{0};
std::atomic<std::uint8_t> g_product_select{0};
std::atomic<std::uint8_t> g_filtration_blocked{0};

// A one-vat fryer is served by the right vat's object, so there vat 0 and vat 1 both give
// VAT_ID_RIGHT. state_of() does not apply this mapping.
std::uint8_t v_of(std::uint8_t vat) { return gLaneConf_SplitVat() ? vat : VAT_ID_RIGHT; }
std::uint8_t state_of(std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); }

bool in(std::uint8_t s, std::initializer_list<std::uint8_t> set)
{
    for (std::uint8_t v : set) {
        if (v == s) return true;
    }
    return false;
}
std::atomic<std::uint8_t> g_duplicate_unit{0};

}  // namespace

// ---- the E41 record ----------------------------------------------------------------------

void GUI_APP_NVM_Update_E41_Error_Flag(std::uint32_t state, std::uint32_t kind, std::uint32_t vat)
{
    std::array<std::uint8_t, kE41Size> r{};
    // The stored record is read first so that the byte not set below keeps its value when all
    // eight are written back.
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    const auto node = static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID));
    bool changed = true;
    if (kind == kE41KindPump && state == kE41Raised) {
        r[E41_ACTIVE] = 1;
        r[E41_NODE] = node;
        r[E41_PAD_CHANGE] = 0;
        put_le32(&r[E41_VAT], vat);
    } else if (kind == kE41KindPump && state == kE41Interrupted) {
        // The record is no longer active but keeps the node and the vat, so
        // GUI_APP_NVM_Reset_E41_Error_Flag() can still send the sequence for that vat.
        r[E41_ACTIVE] = 0;
        r[E41_NODE] = node;
        r[E41_PAD_CHANGE] = 1;
        put_le32(&r[E41_VAT], vat);
    } else if (kind == kE41KindClear && (state == kE41Raised || state == kE41Interrupted)) {
        r[E41_ACTIVE] = 0;
        r[E41_NODE] = E41_NODE_CLEARED;
        r[E41_PAD_CHANGE] = 0;
        put_le32(&r[E41_VAT], E41_VAT_CLEARED);
    } else {
        changed = false;
    }
    if (changed) NVM_paramSet(SYS_ERROR_FLAGS, r.data());
    // Marked after the record is stored, so whoever acts on the mark finds the new content.
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

void GUI_APP_NVM_Reset_E41_Error_Flag()
{
    std::array<std::uint8_t, kE41Size> r{};
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    // The vat has to be taken from the record before the lines below overwrite it. On a record
    // already cleared, this passes 2.
    CAN_Send_OIP_Seq_Cmd(get_le32(&r[E41_VAT]));
    r[E41_ACTIVE] = 0;
    r[E41_NODE] = E41_NODE_CLEARED;
    r[E41_PAD_CHANGE] = 0;
    put_le32(&r[E41_VAT], E41_VAT_CLEARED);
    NVM_paramSet(SYS_ERROR_FLAGS, r.data());
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

// ---- queries ---------------------------------------------------------------------------------

std::uint8_t GUI_App_IsFullVat(std::uint8_t vat) { return VAT_UI_fullVatGet(VAT_UI_getAO(vat)); }

std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t vat, std::uint32_t error_id)
{
    if (UI_GetCurrentScreen() != SCREEN_HOME) return 0;
    const std::uint8_t s = state_of(vat);
    if (s > VAT_STATE_VALVE_CHECK) return 0;
    // The lists hold raw vat state codes. State 0 admits only errors 8 and 15, state 8 only the
    // middle group, and states 5 and 6 admit both groups but not the default. So in state 6 error
    // 8 may show, while error 10 may not.
    switch (error_id) {
    case 8:
    case 15:
        return in(s, {0, 1, 2, 3, 5, 6, 7, 12, 13}) ? 1 : 0;
    case 2:
    case 6:
    case 7:
    case 9:
    case 11:
    case 12:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
        return in(s, {1, 2, 3, 5, 6, 7, 8, 12, 13}) ? 1 : 0;
    default:
        return in(s, {1, 2, 3, 7, 12, 13}) ? 1 : 0;
    }
}

int GUI_App_IsFiltrationBlocked() { return g_filtration_blocked.load(); }
void GUI_App_SetFiltrationBlocked(std::uint8_t value) { g_filtration_blocked.store(value); }

void GUI_App_UpdateLastLoadedLane(std::uint32_t lane, std::uint8_t vat)
{
    if (vat > VAT_ID_RIGHT || lane >= LANE_PLACES) return;
    // Both vats share one parameter, four bytes each, so it is read whole to keep the other vat's
    // half. Lane 7 of vat 1 writes 3 into bytes 4 to 7 and leaves bytes 0 to 3 alone.
    std::array<std::uint8_t, 8> r{};
    NVM_paramGet(LAST_LOADED_LANE, r.data());
    put_le32(&r[vat * 4U], lane < 3 ? lane : 3);
    NVM_paramSet(LAST_LOADED_LANE, r.data());
}

std::uint8_t GUI_App_IsValveOwnerNode()
{
    return NVM_paramGetValue(VALVE_OWNER_NODE) == NVM_paramGetValue(UI_NODE_ID) ? 1 : 0;
}

std::uint8_t GUI_App_GetValveOwnerNode() { return static_cast<std::uint8_t>(NVM_paramGetValue(VALVE_OWNER_NODE)); }

std::uint8_t GUI_App_GetVatAFState(std::uint8_t vat) { return VAT_alertFlagGet(VAT_getAO(vat)); }

std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value)
{
    if (op == VAT_ID_RIGHT) {
        NVM_paramSet(VAT_LOCK_FLAG, &value);
        return value;
    }
    // Here op selects the operation, not a vat: any value other than these two changes nothing and
    // returns 0.
    if (op != VAT_ID_LEFT) return 0;
    // The live states of both vats come before the stored byte, so the lock reads 1 during a
    // filter or boil-out even when 0 is stored.
    for (std::uint8_t vat : {VAT_ID_LEFT, VAT_ID_RIGHT}) {
        if (state_of(vat) == VAT_STATE_FILTER || state_of(vat) == VAT_STATE_BOIL_OUT) return 1;
    }
    return static_cast<std::uint8_t>(NVM_paramGetValue(VAT_LOCK_FLAG));
}

std::uint8_t GUI_App_GetPanSwitchState()
{
    // This query also writes: every call sets byte 2 of the filter's vat bytes before the switch
    // parameter is read.
    FILTER_vatByteSet(kPanByte, kPanNoCheck);
    return static_cast<std::uint8_t>(NVM_paramGetValue(FILTER_PAN_SWITCH));
}

std::uint8_t GUI_App_IsWashDownHoseEnabled() { return NVM_paramGetValue(WASH_DOWN_HOSE_ON_OFF) != 0 ? 1 : 0; }

std::uint8_t GUI_App_GetDisposeCaddyType() { return static_cast<std::uint8_t>(NVM_paramGetValue(CLEANING_DISPOSAL_TYPE)); }

std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat) { return VIB_e37FlagGet(vat, VIB_getAO()); }

std::uint16_t GUI_App_GetBoilOutTime() { return static_cast<std::uint16_t>(NVM_paramGetValue(BOILOUT_TIME)); }

std::uint8_t GUI_App_IsLaneProductType(std::uint32_t state)
{
    // The range test relies on the numeric order of the lane states; a state inserted between the
    // two ends would count as a product.
    return (state >= LANE_COOKING_CANCELLABLE && state <= LANE_SHAKE) || state == LANE_HOLD_EXPIRED ? 1 : 0;
}

std::uint8_t GUI_App_LaneHasProduct(std::uint8_t vat)
{
    // The lanes of a vat's group by fryer and basket configuration.
    struct Group {
        std::uint32_t size;  // VAT_LIB_SIZE
        std::uint8_t vat;    // of a split fryer
        std::uint32_t config;
        std::array<std::int8_t, 3> lanes;  // -1: none; all twelve for configuration 12 of a one-vat fryer
    };
    // A row matches on size and configuration, and on vat only when the size is 1. A split fryer
    // with configuration 3 asks lanes 2 and 3 for vat 1, but lane 0 alone for vat 0.
    constexpr std::array<Group, 12> kGroups = {{
        {0, 0, 0, {0, -1, -1}},
        {0, 0, 1, {0, 2, -1}},
        {0, 0, 2, {0, 1, 2}},
        {0, 0, 3, {0, 2, 3}},
        {1, 0, 1, {0, -1, -1}},
        {1, 0, 3, {0, -1, -1}},
        {1, 0, 2, {0, 1, -1}},
        {1, 0, BASKET_CONFIG_ALL, {0, 1, -1}},
        {1, 1, 1, {2, -1, -1}},
        {1, 1, 2, {2, -1, -1}},
        {1, 1, 3, {2, 3, -1}},
        {1, 1, BASKET_CONFIG_ALL, {2, 3, -1}},
    }};
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    const std::uint32_t config = NVM_paramGetValue(BASKET_CONFIG);
    auto cookable = [](std::uint32_t lane) {
        // The lane states are consecutive parameters, so the lane number is added to the base id.
        return GUI_App_IsLaneProductType(NVM_paramGetValue(static_cast<ParamId>(LANE_STATE_BASE + lane))) != 0;
    };
    // Handled ahead of the table because a row has room for three lanes only. The vat plays no
    // part here.
    if (size == 0 && config == BASKET_CONFIG_ALL) {
        for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) {
            if (!cookable(lane)) return 0;
        }
        return 1;
    }
    for (const Group& g : kGroups) {
        if (g.size != size || g.config != config || (size == 1 && g.vat != vat)) continue;
        for (std::int8_t lane : g.lanes) {
            // The sign is tested before the cast, so an unused place (-1) is skipped and never
            // becomes a huge lane number.
            if (lane >= 0 && !cookable(static_cast<std::uint32_t>(lane))) return 0;
        }
        return 1;
    }
    // A combination without a row, such as size 1 with configuration 0, counts as having no
    // product.
    return 0;
}

// ---- views and posts --------------------------------------------------------------------------

void GUI_App_ShowVatHomeView(std::uint8_t vat)
{
    gCookVATSpecific_SetVATState(gLaneConf_ViewOf(vat), ngVAT_CookState);
    UI_InvalidateScreen();
}

void GUI_App_ShowVatDefaultView(std::uint8_t vat)
{
    // The view's state is set before the switch, so the home screen comes up with the vat already
    // powered off.
    gCookVATSpecific_SetVATState(gLaneConf_ViewOf(vat), ngVAT_PoweredOff);
    UI_SwitchScreen(SCREEN_HOME);
}

void GUI_App_RefreshCurrentScreen()
{
    const UiEvent e{UI_EVT_SWITCH, static_cast<std::uint32_t>(UI_GetCurrentScreen()), SCREEN_HOME, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

void GUI_App_ProductSelect_Enter()
{
    const std::int32_t current = UI_GetCurrentScreen();
    if (current == SCREEN_HOME) {
        // The flag is set before the switch, so code that runs during the switch already finds the
        // selection active. A call from the main menu only clears the flag, and on other screens
        // nothing happens.
        g_product_select.store(1);
        UI_ClosePopup();
        UI_ClearKeypadActive();
        UI_SwitchScreen(SCREEN_MAIN_MENU);
    } else if (current == SCREEN_MAIN_MENU) {
        g_product_select.store(0);
    }
}

std::uint8_t GUI_App_IsProductSelectActive() { return g_product_select.load(); }
void GUI_App_SetProductSelectActive(std::uint8_t value) { g_product_select.store(value); }

void GUI_App_JibError_Show(std::uint8_t vat) { UI_VatErrorViewRequest(1, GUI_APP_JIB_ERROR_TYPE, vat, 0); }

void GUI_App_JibError_Clear(std::uint8_t vat)
{
    // When the view shows another error, or none, everything below is skipped, so a late clear
    // neither removes a different error nor forces the cook state.
    if (gCookVATSpecific_Error_GetErrorType(gLaneConf_ViewOf(vat)) != GUI_APP_JIB_ERROR_TYPE) return;
    GUI_App_VatError_Clear(GUI_APP_JIB_ERROR_TYPE, vat);
    VAT_rightInstantOnPost();
    gCookVATSpecific_SetVATState(gLaneConf_ViewOf(vat), ngVAT_CookState);
}

void GUI_App_MainPostSig802() { MAIN_postStatic(&kResolved); }

void GUI_App_VatPostSig803(std::uint8_t vat)
{
    // Away from the home screen the event is dropped, not kept for later.
    if (UI_GetCurrentScreen() == SCREEN_HOME) VAT_postStatic(v_of(vat), &kHomePowerOn);
}

void GUI_App_InvalidateManualFilterArea()
{
    const GUI_RECT r = gManualFiltration_GetButtonRect();
    // This only marks the area; the painting follows when gui_task() next runs GUI_Exec.
    WM_InvalidateArea(&r);
}

void GUI_App_CheckLocaleBlower(std::uint32_t locale)
{
    // The comparison is with the stored locale, so call this before the new LOCALE_TYPE is
    // written; afterwards both are equal and the blower type stays as it was.
    if (locale != NVM_paramGetValue(LOCALE_TYPE)) NVM_paramSetValue(BLOWER_TYPE, kBlowerTypeLocale);
}

int GUI_App_CheckMenuImage() { return PLIB_saveAsDefaultMenu(); }

void GUI_App_ApplyTimeFormat(std::uint8_t format)
{
    gTime_SetAmPm(format);
    gTime_ConvertHourForFormat(format);
}

void GUI_App_ClearProductCookCounts()
{
    // The counts are 40 consecutive parameters, from the base id to the base plus 39, each written
    // on its own.
    for (std::uint32_t p = 0; p < kProductCounts; ++p) NVM_paramSetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + p), 0);
}

void GUI_App_FilterError_Choice1() { FILTER_MAIN_postStatic(&kChoice1); }
void GUI_App_FilterError_Choice2() { FILTER_MAIN_postStatic(&kChoice2); }
void GUI_App_FilterError_Choice3() { FILTER_MAIN_postStatic(&kChoice3); }

// The answer goes through v_of(), so on a one-vat fryer a press for vat 0 reaches the right vat's
// object.
void GUI_App_Oqs_ConfirmPressed(std::uint8_t vat) { VAT_postStatic(v_of(vat), &kConfirm); }
void GUI_App_Oqs_CancelPressed(std::uint8_t vat) { VAT_postStatic(v_of(vat), &kCancel); }

// ---- flags --------------------------------------------------------------------------------------

std::uint8_t getDemoMode() { return g_demo.load(); }
void setDemoMode(std::uint8_t value) { g_demo.store(value); }
std::uint8_t getOQSSensorFlag() { return g_oqs_sensor.load(); }
void setOQSSensorFlag(std::uint8_t value) { g_oqs_sensor.store(value); }
void GUI_App_SetMenuLoaded(std::uint8_t value) { g_menu_loaded.store(value); }
std::uint8_t GUI_App_IsMenuLoaded() { return g_menu_loaded.load(); }
void GUI_App_SetRemoteUpgrade(std::uint8_t value) { g_remote_upgrade.store(value); }
std::uint8_t GUI_App_IsRemoteUpgrade() { return g_remote_upgrade.load(); }
void GUI_App_SetMenuUpgradeSource(std::uint8_t value) { g_menu_source.store(value); }
std::uint8_t GUI_App_GetMenuUpgradeSource() { return g_menu_source.load(); }

void GUI_App_FlagsReset()
{
    // A new flag must be added to this list, or it keeps its value across a reset. For
    // g_menu_loaded, 0 means that a menu is loaded.
    for (auto* f : {&g_demo, &g_oqs_sensor, &g_menu_loaded, &g_remote_upgrade, &g_menu_source, &g_product_select,
                    &g_filtration_blocked, &g_duplicate_unit}) {
        f->store(0);
    }
}

// A plain flag, not a count: one clear ends it however often it was set.
void GUI_App_SetDuplicateUnit() { g_duplicate_unit.store(1); }

void GUI_App_ClearDuplicateUnit() { g_duplicate_unit.store(0); }

std::uint8_t GUI_App_IsDuplicateUnit() { return g_duplicate_unit.load(); }
