// The GUI application interface: temperatures, switching and keys, vat-view
// errors, products, views, energy saving, manual filtration and the shared
// flags.

#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/gateway_messages.h"
#include "control/audio/audio_ao.h"
#include "control/boards/board_temperature.h"
#include "control/control_signals.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/keys/key_events.h"
#include "control/errors/main_supervisor.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "gui/gui.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_signals.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {


// The lane key functions check a basket against LANE_PLACES before indexing the key tables, so the
// build must stop if the two lane counts drift apart.
static_assert(LANE_PLACES == KEY_LANES);

// The probe temperatures shown and sent in demo mode.
constexpr std::int32_t kDemoProbeTemp = 360;
// The far and near margins overlap by one degree. While cooking with a set point of 350, far below
// means under 306 and near means 305 or more, so 305 is both.
constexpr std::int32_t kFarBelowCooking = 44;
constexpr std::int32_t kFarBelowIdle = 14;
constexpr std::int32_t kNearCooking = 45;
constexpr std::int32_t kNearIdle = 15;
constexpr std::int32_t kFreezing = 32;
constexpr std::uint8_t kStatusLow = 2;
constexpr std::uint8_t kStatusNormal = 3;
// A product whose cook temperature is at or above the ceiling is rewritten to the fallback when it
// is applied: 380 becomes 363, while 375 is kept.
constexpr std::int32_t kSetPointCeiling = 376;
constexpr std::int32_t kSetPointFallback = 363;
constexpr std::uint8_t kFieldCookTemp = 3;
constexpr std::uint32_t kNoReturn = 2;  // the manual filtration's "no return screen"
constexpr std::uint32_t kManualTimeoutTicks = 2400;
constexpr std::uint32_t kEnergyTicks = 300;
constexpr std::uint8_t kTuneError = 1;
constexpr std::uint32_t kOverlayFilterBusy = 2;
constexpr std::uint32_t kEnergyViewTimed = 2;
constexpr std::uint32_t kErrorViewTypeE44 = 19;
constexpr std::uint32_t kErrorViewTypeE45 = 20;
constexpr std::uint32_t kClearMode = 4;

// These events carry no data, so one constant object each is enough. They are posted by address
// and must therefore outlive the queues, which static storage guarantees.
constexpr QEvt kMeltExit{VAT_MELT_EXIT_SIG};
constexpr QEvt kGuiRequest{VAT_UI_GUI_REQ_SIG};
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM};
constexpr QEvt kCancel{UI_BUTTON_CANCEL};
constexpr QEvt kRecoveryConfirm{RECOVERY_CONFIRM_SIG};
constexpr QEvt kHiLimitTest{VAT_STATUS_HILIMIT_TEST};
constexpr QEvt kEnergyEnter{ENERGY_SAVER_REQ_SIG};
constexpr QEvt kEnergyExit{ENERGY_SAVER_EXIT_SIG};
constexpr QEvt kManualStart{MANUAL_FILTER_START_SIG};
constexpr QEvt kCloseValves{COMPONENT_CHECK_CLOSE_VALVES_SIG};

// Vat-view error codes of the main supervisor's error kinds.
struct KindCode {
    std::uint32_t kind;
    std::uint32_t code;
};
// Kinds 27 to 32 map to the kind plus 15, so 27 gives 42. A kind that isn't listed has no vat-view
// error, and showing or clearing it does nothing.
constexpr std::array<KindCode, 12> kSystemErrorCodes = {{{8, 8}, {9, 9}, {11, 11}, {12, 12}, {14, 14}, {15, 18},
                                                          {27, 42}, {28, 43}, {29, 44}, {30, 45}, {31, 46}, {32, 47}}};
// System error popup kinds of the main supervisor's error kinds (others as
// themselves).
constexpr std::array<KindCode, 6> kPopupKinds = {{{2, 24}, {5, 26}, {6, 29}, {7, 30}, {8, 31}, {24, 22}}};

// Half-screen and single-vat rectangles.
constexpr GUI_RECT kVatAreaSingle{325, 130, 465, 190};
// The second rectangle of each split pair is the first moved right by 400 pixels, half the screen
// width, so a layout change has to move both.
constexpr std::array<GUI_RECT, VAT_ID_COUNT> kVatAreaSplit = {{{160, 140, 230, 175}, {560, 140, 630, 175}}};
constexpr GUI_RECT kErrorAreaSingle{440, 375, 495, 400};
constexpr std::array<GUI_RECT, VAT_ID_COUNT> kErrorAreaSplit = {{{250, 350, 305, 375}, {650, 350, 705, 375}}};
constexpr std::array<GUI_RECT, VAT_ID_COUNT> kHalves = {{{0, 0, 400, 480}, {400, 0, 800, 480}}};

// ---- glue state ----------------------------------------------------------------------
std::atomic<std::uint32_t> g_manual_return{kNoReturn};
std::atomic<int> g_manual_timer{0};
// The start value 2 is repeated in GUI_App_Reset, and the two must stay equal for a reset to
// restore the start state.
std::atomic<std::uint32_t> g_trigger_mode{2};
// Indexed by vat, unlike g_previous_view, which is indexed by view. GUI_App_GetVatFilterStatus
// also writes it.
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_filter_status{};
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_previous_view{};
std::atomic<std::uint8_t> g_pending_action{0};
std::atomic<std::uint8_t> g_change_pad_mode{0};
std::atomic<std::uint32_t> g_filter_busy{0};
// Slot 0 is consulted for a full vat, slots 1 and 2 for a split fryer; see GUI_App_GoToMenuScreen.
std::array<std::atomic<std::uint32_t>, 3> g_busy{};
std::atomic<std::uint8_t> g_product_update{0};
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_instant_on{};
// The value last handed to each hold view. An update with the same value is dropped, so whoever
// sets the view directly must store the value here as well.
std::array<std::atomic<std::uint32_t>, VAT_ID_COUNT> g_hold_value{};
std::array<std::atomic<int>, VAT_ID_COUNT> g_energy_timer{};
// 0xFF stands until the first product is applied outside demo mode.
std::atomic<std::uint8_t> g_last_product{0xFF};


// The vat index rule: the vat itself on a split fryer, vat 1 on a one-vat fryer.
std::uint8_t v_of(std::uint8_t vat) { return gLaneConf_SplitVat() ? vat : VAT_ID_RIGHT; }

// The view index of a vat: the vat on a split fryer, 0 on a one-vat fryer.

std::uint8_t state_of(std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); }

// Rounds to the nearest degree with integers only: 350 gives (318 * 25 + 22) / 45 = 177.
// Everything at or below freezing becomes 0, so there are no negative results.
std::int32_t celsius(std::int32_t f) { return f <= kFreezing ? 0 : ((f - kFreezing) * 25 + 22) / 45; }

std::uint8_t view_state(std::uint8_t view)
{
    // Set beforehand so that the result is defined even if the read leaves it untouched.
    std::uint8_t s = 0;
    NVM_vatViewStateGet(view, &s);
    return s;
}

void set_param(ParamId id, std::uint32_t value) { NVM_paramSetValue(id, value); }

// Ends the timed energy view by putting the vat's stored view state back. It runs from a timer
// callback, so it takes the GUI lock before touching views.
void energy_timeout(std::uint8_t vat)
{
    GUI_ScopedLock lock;
    const std::uint8_t view = gLaneConf_ViewOf(vat);
    // A vat error on display takes precedence: the view isn't changed under it.
    if (UI_IsVatErrorShown(view) == 0) {
        gCookVATSpecific_SetVATState(view, view_state(view));
        UI_InvalidateScreen();
    }
    // Outside the condition, so the timer handle is released even when an error kept the view as
    // it was.
    TIMER_DeleteKept(g_energy_timer[vat]);
}

bool sib_comm_failed(std::uint8_t vat)
{
    // Every vat other than the left one is answered from the right board's flag.
    return (vat == VAT_ID_LEFT ? SIB_commFailLeftGet(SIB_getAO(VAT_ID_LEFT)) : SIB_commFailRightGet(SIB_getAO(VAT_ID_RIGHT))) != 0;
}

}  // namespace

// ---- temperatures ---------------------------------------------------------------------

std::int32_t GUI_App_GetActualTemp(std::uint8_t vat) { return board_temp_degrees(SIB_actualTempGet(SIB_getAO(v_of(vat)))); }

std::int32_t GUI_App_GetActualTempAO(std::uint8_t vat) { return GUI_App_GetActualTemp(vat); }

std::int32_t GUI_App_GetSetPointTemp(std::uint8_t vat)
{
    const std::uint8_t v = v_of(vat);
    // An off vat reports 0, which keeps the low-temperature test quiet: with a set point of 0, far
    // below would need an actual temperature under -14.
    if (state_of(v) == VAT_STATE_OFF) return 0;
    return board_temp_degrees(SIB_setPointGet(SIB_getAO(v)));
}

std::int32_t GUI_App_GetAtoRtdTemp(std::uint8_t vat)
{
    // Demo mode answers before the board is read, so the value doesn't depend on a probe being
    // connected.
    if (getDemoMode() != 0) return kDemoProbeTemp;
    return board_temp_degrees(SIB_probeTempGet(SIB_getAO(v_of(vat))));
}

std::int32_t GUI_App_GetAifRtdTemp(std::uint8_t vat)
{
    if (getDemoMode() != 0) return kDemoProbeTemp;
    return board_temp_degrees(VIB_aifTempGet(VIB_getAO(), v_of(vat)));
}

std::uint8_t GUI_App_IsFarBelowSetPoint(std::uint8_t vat)
{
    // The wider margin applies while a cook is running, when a larger drop is accepted. With a set
    // point of 350 the limit is 306 then and 336 otherwise.
    const std::int32_t margin = state_of(vat) == VAT_STATE_COOKING_BUSY ? kFarBelowCooking : kFarBelowIdle;
    return GUI_App_GetActualTemp(vat) < GUI_App_GetSetPointTemp(vat) - margin ? 1 : 0;
}

// Not the exact opposite of GUI_App_IsFarBelowSetPoint: the margin is one degree wider, so at that
// one degree both return 1. Don't replace one with the negation of the other.
std::uint8_t GUI_App_IsNearSetPoint(std::uint8_t vat)
{
    const std::int32_t margin = state_of(vat) == VAT_STATE_COOKING_BUSY ? kNearCooking : kNearIdle;
    return GUI_App_GetActualTemp(vat) >= GUI_App_GetSetPointTemp(vat) - margin ? 1 : 0;
}

std::uint8_t GUI_App_GetVatTempStatus(std::uint8_t vat)
{
    // Low is reported only with the alarm parameter at 1; otherwise even a vat far below its set
    // point counts as normal.
    if (GUI_App_IsFarBelowSetPoint(vat) != 0) return NVM_paramGetValue(LOW_TEMP_ALARM) == 1 ? kStatusLow : kStatusNormal;
    return kStatusNormal;
}

// Both arguments are Fahrenheit. 350 and 351 both round to 177 and count as equal, while 352 gives
// 178 and doesn't.
std::uint8_t GUI_App_TempEqualInCelsius(std::int32_t a, std::int32_t b) { return a == b || celsius(a) == celsius(b) ? 1 : 0; }

std::uint8_t Get_Current_Vat_Status(std::uint8_t vat) { return state_of(vat); }

std::uint8_t GUI_App_IsVatOnForFilter(std::uint8_t vat)
{
    const std::uint8_t v = v_of(vat);
    const std::uint8_t s = state_of(v);
    if (s == VAT_STATE_OFF) return 0;
    // A vat that began filtering from off counts as off, although its state is no longer
    // VAT_STATE_OFF.
    if (s == VAT_STATE_FILTER && VAT_filterFromOffStateGet(VAT_getAO(v)) != 0) return 0;
    const bool deep_clean = gCookVATSpecific_GetVATState(gLaneConf_ViewOf(vat)) == ngVAT_DCState;
    // Tested before the plain filter state, because a deep clean is judged by whether it may be
    // left, even while the vat is in VAT_STATE_FILTER.
    if (deep_clean) return FILTER_deepCleanExitAllowedGet();
    return s == VAT_STATE_FILTER ? 0 : 1;
}

std::int32_t GUI_App_ToDisplayTemp(std::int32_t fahrenheit)
{
    // Any nonzero mode shows Fahrenheit unchanged; 0 converts. The conversion takes 16 bits, so
    // the input must fit that range.
    if (NVM_paramGetValue(TEMPERATURE_MODE) != 0) return fahrenheit;
    return UI_FahrenheitToCelsius(static_cast<std::int16_t>(fahrenheit));
}

std::int32_t GUI_App_GetActualTempView(std::uint8_t vat) { return GUI_App_GetActualTemp(vat); }

// ---- switching and keys --------------------------------------------------------------

void GUI_App_SwitchVatOn(std::uint8_t vat)
{
    if (gLaneConf_SplitVat() && vat == VAT_ID_LEFT) {
        // Switching on goes through a published key press, as if the operator had pressed the key.
        // It is published only for a vat that is off, since the same key also switches off, and
        // not while the other vat is in boil-out.
        if (state_of(VAT_ID_LEFT) == VAT_STATE_OFF && state_of(VAT_ID_RIGHT) != VAT_STATE_BOIL_OUT) KEY_pressPublish(KEY_VAT_LEFT);
        return;
    }
    // Reached for any vat on a one-vat fryer, and for the right vat on a split one.
    if (state_of(VAT_ID_RIGHT) == VAT_STATE_OFF && state_of(VAT_ID_LEFT) != VAT_STATE_BOIL_OUT) KEY_pressPublish(KEY_VAT_RIGHT);
}

namespace {
// The vat's power key deleted; true when the vat is on and so must be switched
// off (a vat filtering from off goes back off by itself).
bool vat_to_switch_off(std::uint8_t v)
{
    // The button goes in every case, including when the answer is false and the vat is left alone.
    gPower_DeleteButton(v);
    const std::uint8_t s = state_of(v);
    if (s == VAT_STATE_OFF) return false;
    // A vat filtering from normal operation does need switching off; one that started from off
    // doesn't.
    return s != VAT_STATE_FILTER || VAT_filterFromOffStateGet(VAT_getAO(v)) == 0;
}
}  // namespace

// Switches off by publishing the vat's key press, whereas GUI_App_TurnVatOff calls the vat object
// directly. Both share the same test, so a second call on an off vat publishes nothing.
void GUI_App_SwitchVatOff(std::uint8_t vat)
{
    if (!vat_to_switch_off(v_of(vat))) return;
    KEY_pressPublish(gLaneConf_SplitVat() && vat == VAT_ID_LEFT ? KEY_VAT_LEFT : KEY_VAT_RIGHT);
    gCookVATSpecific_SetPoweredOff(vat);
}

void GUI_App_TurnVatOff(std::uint8_t vat)
{
    const std::uint8_t v = v_of(vat);
    if (!vat_to_switch_off(v)) return;
    // The view is set to powered off below even when there is no vat object to call.
    if (Vat* m = VAT_getAO(v); m != nullptr) VAT_turnOff(m);
    gCookVATSpecific_SetPoweredOff(vat);
}

void GUI_App_PressLaneKey(std::uint32_t basket)
{
    // The bound protects the table index; a basket outside it is ignored without notice.
    if (basket < LANE_PLACES) KEY_pressPublish(LANE_CANCEL_KEYS[basket]);
}

void GUI_App_PressLaneAltKey(std::uint32_t basket)
{
    if (basket < LANE_PLACES) KEY_pressPublish(LANE_START_KEYS[basket]);
}

void GUI_App_SetBasketLaneValue(std::uint32_t basket, std::int32_t seconds) { gCook_SetLaneTotalTime(basket, seconds); }

// 3 covers every state other than melt and faulted, off included, so it must not be read as "on".
std::uint8_t GUI_App_GetVatPowerState(std::uint8_t vat)
{
    const std::uint8_t s = state_of(v_of(vat));
    if (s == VAT_STATE_MELT) return 1;
    if (s == VAT_STATE_FAULTED) return 2;
    return 3;
}

// ---- vat-view errors ------------------------------------------------------------------

void GUI_App_VatError_Show(std::uint32_t code, std::uint8_t vat, std::uint32_t detail)
{
    UI_VatErrorViewRequest(1, code, vat, detail);
}

// Clearing uses the same request as showing, with 0 as its first argument and kClearMode in the
// place of the detail.
void GUI_App_VatError_Clear(std::uint32_t code, std::uint8_t vat) { UI_VatErrorViewRequest(0, code, vat, kClearMode); }

void GUI_App_SystemError_Show(std::uint32_t kind, std::uint8_t vat, std::uint32_t detail)
{
    // The kinds in the table are unique, so at most one entry matches although the loop doesn't
    // stop. Kind 15 shows code 18; kind 10 shows nothing.
    for (const KindCode& k : kSystemErrorCodes) {
        if (k.kind == kind) GUI_App_VatError_Show(k.code, vat, detail);
    }
}

void GUI_App_SystemError_Clear(std::uint32_t kind, std::uint8_t vat)
{
    // Must use the same table as the show function, or an error shown under one code would be
    // cleared under another.
    for (const KindCode& k : kSystemErrorCodes) {
        if (k.kind == kind) GUI_App_VatError_Clear(k.code, vat);
    }
}

void GUI_App_ErrorConfirmPressed(std::uint8_t vat)
{
    const std::uint32_t type = gCookVATSpecific_Error_GetErrorType(gLaneConf_ViewOf(vat));
    // The E44 and E45 views are answered by the vat's own UI machine, so their confirm carries a
    // recovery signal to that vat. Other types go to the main supervisor, which gets no vat
    // number.
    if (type == kErrorViewTypeE44 || type == kErrorViewTypeE45) {
        VAT_UI_postStatic(v_of(vat), &kRecoveryConfirm);
    } else {
        MAIN_postStatic(&kConfirm);
    }
}

void GUI_App_E65ConfirmPressed() { MAIN_postStatic(&kConfirm); }
void GUI_App_E65CancelPressed() { MAIN_postStatic(&kCancel); }

void GUI_App_VatPostSig493(std::uint8_t vat) { VAT_postStatic(v_of(vat), &kMeltExit); }

// ---- system error popup and the main supervisor ----------------------------------------

namespace {
// Kind 2 becomes popup 24; an unlisted kind such as 3 stays 3. Show, service required and clear
// all map through here, so they address the same popup. The result is cut to 8 bits.
std::uint8_t popup_kind(std::uint32_t kind)
{
    for (const KindCode& k : kPopupKinds) {
        if (k.kind == kind) return static_cast<std::uint8_t>(k.code);
    }
    return static_cast<std::uint8_t>(kind);
}
}  // namespace

void GUI_App_SystemErrorPopup_Show(std::uint32_t kind) { gSystemErrorPopup_SetStep0(popup_kind(kind)); }
void GUI_App_SystemErrorPopup_ServiceRequired(std::uint32_t kind)
{
    gSystemErrorPopup_ShowServiceRequired(popup_kind(kind));
}
void GUI_App_SystemErrorPopup_Clear(std::uint32_t kind) { gSystemErrorPopup_SetStep2(popup_kind(kind)); }
void GUI_App_SystemErrorPopup_Refresh() { gSystemErrorPopup_Close(); }
void GUI_App_MainConfirmPressed() { MAIN_postStatic(&kConfirm); }
void GUI_App_SystemErrorPopup_OkPressed() { MAIN_postStatic(&kConfirm); }
void GUI_App_MainCancelPressed() { MAIN_postStatic(&kCancel); }

void GUI_App_RaiseError8() { ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM); }

void GUI_App_RaiseVatError15(std::uint8_t vat)
{
    // Any vat number other than the left one raises the error for the right vat.
    ERROR_set(ERROR_getAO(), VAT_ERROR_E43, vat == VAT_ID_LEFT ? ERROR_KIND_LEFT : ERROR_KIND_RIGHT);
}

std::uint8_t GUI_App_GetMainState() { return MAIN_errorShownGet(MAIN_getAO()); }

// ---- products ----------------------------------------------------------------------------

void GUI_App_ApplyProductSetPoint(std::uint8_t vat, std::uint8_t product)
{
    // Demo mode leaves the product data alone: it zeroes the set point, stops the blower and
    // returns before the last applied product is recorded.
    if (getDemoMode() != 0) {
        VAT_setPointSet(VAT_getAO(vat), 0);
        SIB_setPointWrite(SIB_getAO(VAT_ID_RIGHT), nullptr, 0);
        SIB_blowerSet(SIB_getAO(VAT_ID_RIGHT), nullptr, sib::COIL_BLOWER, 0);
        return;
    }
    std::int32_t p = NVM_productFieldGetValue(kFieldCookTemp, product);
    bool post = false;
    // An out-of-range temperature is corrected in the stored product too, so the next read finds
    // 363. The correction always notifies, even when the board already holds 363.
    if (p >= kSetPointCeiling) {
        p = kSetPointFallback;
        NVM_productFieldSetValue(kFieldCookTemp, product, static_cast<std::uint16_t>(p));
        post = true;
    } else {
        // Compared with the set point the board reports, which reads 0 for an off vat, so applying
        // a product to an off vat normally notifies.
        post = p != GUI_App_GetSetPointTemp(vat);
    }
    if (post) {
        VAT_UI_postStatic(vat, &kGuiRequest);
        VAT_postStatic(vat, &kGuiRequest);
    }
    // Recorded before the energy-saving check, so the choice is remembered even when the set point
    // isn't written.
    g_last_product.store(product);
    // A vat that is saving energy keeps its present set point; writing the product's value would
    // heat it up again.
    if (view_state(vat) == ngVAT_EnergySavingState) return;
    VAT_setPointSet(VAT_getAO(vat), static_cast<std::uint16_t>(p));
    // The vat object takes whole degrees and the board tenths, hence the factor on this write
    // only.
    SIB_setPointWrite(SIB_getAO(vat), nullptr, static_cast<std::uint16_t>(p * BOARD_TEMP_TENTHS_PER_DEGREE));
}

std::uint8_t GUI_App_GetLastAppliedProduct() { return g_last_product.load(); }

void GUI_App_PublishProductUpdate(std::uint16_t value)
{
    // The request carries a value, so each publication needs an event of its own instead of a
    // shared constant one.
    QF_publish_(qf::new_event<GuiCookRequestEvent>(GUI_COOK_REQUEST_SIG, value));
}

void GUI_App_SetProductUpdateFlag() { g_product_update.store(1); }
std::uint8_t GUI_App_GetProductUpdateFlag() { return g_product_update.load(); }

void GUI_App_ReadBoardUsageCounters()
{
    // 0 means one SIB and 1 means two. Any other size returns at once, so the VIB isn't read
    // either.
    switch (NVM_paramGetValue(VAT_LIB_SIZE)) {
    case 0:
        SIB_versionStore(SIB_getAO(VAT_ID_RIGHT));
        break;
    case 1:
        SIB_versionStore(SIB_getAO(VAT_ID_RIGHT));
        SIB_versionStore(SIB_getAO(VAT_ID_LEFT));
        break;
    default:
        return;
    }
    VIB_versionStore(VIB_getAO());
}

void GUI_App_ResetUsageCounters()
{
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    // An unknown size skips the boards only. The parameters below are still zeroed and both
    // version requests still go out.
    if (size == 0 || size == 1) {
        SIB_start(SIB_getAO(VAT_ID_RIGHT), nullptr);
        SIB_versionClear(SIB_getAO(VAT_ID_RIGHT));
        if (size == 1) {
            SIB_start(SIB_getAO(VAT_ID_LEFT), nullptr);
            SIB_versionClear(SIB_getAO(VAT_ID_LEFT));
        }
        VIB_start(VIB_getAO(), nullptr);
        VIB_versionClear(VIB_getAO());
    }
    // Each group is zeroed before its request is sent, so old values are gone by the time an
    // answer can arrive. Swapping the two steps could wipe a fresh answer.
    for (ParamId id = 12; id <= 15; ++id) set_param(id, 0);
    CAN_Send_Version_Request();
    for (ParamId id = 32; id <= 35; ++id) set_param(id, 0);
    CAN_Send_Gateway_Version_Request();
}

void GUI_App_GoToMenuScreen(std::uint32_t screen)
{
    // A full vat and a split fryer follow different rules. In both, a refused request simply
    // returns and the current screen stays.
    if (UI_IsFullVat() != 0) {
        if (state_of(VAT_ID_RIGHT) == VAT_STATE_COOKING_BUSY && g_busy[0].load() != 0) return;
        // A saved selected lane blocks leaving whatever the vat's state is, unlike the busy flag,
        // which counts only during a cook.
        for (std::uint32_t s = 0; s < LANE_SLOTS; ++s) {
            if (gLaneProducts_GetSavedSelectedLane(s) != 0) return;
        }
        // A short press on the menu key changes the recipe group without leaving the cook screen;
        // only a long press opens the group selection.
        if (screen == SCREEN_MENU_GROUP_SELECT && gCommon_IsMenuKeyLongPress() == 0) {
            gRG_ChangeRecipeGroup();
            return;
        }
        gCook_LeaveToScreen(screen);
        return;
    }
    const bool cooking = state_of(VAT_ID_LEFT) == VAT_STATE_COOKING_BUSY || state_of(VAT_ID_RIGHT) == VAT_STATE_COOKING_BUSY;
    // The flags aren't matched to the cooking vat: with only the left vat cooking, either flag
    // blocks the way.
    if (cooking && (g_busy[1].load() != 0 || g_busy[2].load() != 0)) return;
    gCook_LeaveToScreen(screen);
}

// ---- heat indicator, areas and vat views ---------------------------------------------------

void GUI_App_HeatIndicator_Show(std::uint8_t vat) { UI_HeatIndicatorShow(vat); }
void GUI_App_HeatIndicator_Remove(std::uint8_t vat) { UI_HeatIndicatorRemove(vat); }
std::uint8_t GUI_App_HeatIndicator_IsShown(std::uint8_t vat) { return UI_HeatIndicatorIsShown(vat); }

void GUI_App_InvalidateVatArea(std::uint8_t vat)
{
    // A one-vat fryer has a single area, so the vat number isn't looked at. On a split fryer a vat
    // out of range repaints nothing.
    if (!gLaneConf_SplitVat()) {
        WM_InvalidateArea(&kVatAreaSingle);
    } else if (vat < VAT_ID_COUNT) {
        WM_InvalidateArea(&kVatAreaSplit[vat]);
    }
}

void GUI_App_InvalidateVatErrorArea(std::uint8_t vat)
{
    if (!gLaneConf_SplitVat()) {
        WM_InvalidateArea(&kErrorAreaSingle);
    } else if (vat < VAT_ID_COUNT) {
        WM_InvalidateArea(&kErrorAreaSplit[vat]);
    }
}

void GUI_App_UpdateVatHoldView(std::uint8_t vat, std::uint32_t value)
{
    const std::uint8_t cache = v_of(vat);
    // Repeated values stop here, which avoids a repaint on each call when the caller reports an
    // unchanged state.
    if (cache >= VAT_ID_COUNT || g_hold_value[cache].load() == value) return;
    g_hold_value[cache].store(value);
    gCookVATSpecific_Hold_SetState(gLaneConf_ViewOf(vat), value);
    if (gLaneConf_SplitVat()) {
        // On a split fryer the cache index is the vat itself, so the range check above also bounds
        // this index.
        WM_InvalidateArea(&kHalves[vat]);
    } else {
        UI_InvalidateScreen();
    }
}

void GUI_App_VatView_ShowValveCheck(std::uint8_t vat)
{
    const std::uint8_t cache = v_of(vat);
    if (cache >= VAT_ID_COUNT) return;
    // Kept in step with the 0 given to the view below. With an old 3 left here, the next update to
    // 3 would be dropped as unchanged while the view showed 0.
    g_hold_value[cache].store(0);
    gCookVATSpecific_SetVATState(gLaneConf_ViewOf(vat), ngVAT_HoldState);
    gCookVATSpecific_Hold_SetState(gLaneConf_ViewOf(vat), 0);
    UI_SwitchScreen(SCREEN_HOME);
}

void GUI_App_CloseReturnValves(std::uint8_t vat)
{
    // Both FIB outputs go to 0 before the valves are driven closed.
    set_param(FIB_OUTPUT_2, 0);
    set_param(FIB_OUTPUT_1, 0);
    constexpr std::array<std::uint8_t, 2> kRightOutputs = {0, 1};
    constexpr std::array<std::uint8_t, 2> kLeftOutputs = {2, 3};
    // The right vat owns outputs 0 and 1, any other vat number gets 2 and 3, and each is driven to
    // 0.
    for (std::uint8_t output : vat == VAT_ID_RIGHT ? kRightOutputs : kLeftOutputs) VIB_OutputDrive(VIB_getAO(), output, 0, nullptr);
    UI_SwitchScreen(SCREEN_HOME);
    // Callers should expect a change of screen and view as well as closed valves: the home screen
    // comes up with this vat shown as powered off.
    gCookVATSpecific_SetVATState(gLaneConf_ViewOf(vat), ngVAT_PoweredOff);
}

void GUI_App_ClearBasketLaneFlag(std::uint32_t basket) { gCook_ClearLaneFlagBit1(gCook_BasketToLanePosition(basket)); }

// ---- press-and-hold fill, high-limit test ----------------------------------------------------

void GUI_App_ManualFill_HoldPressed(std::uint8_t vat) { VAT_UI_postStatic(v_of(vat), &kConfirm); }
// The counterpart of the press above: pressing sends confirm and letting go sends cancel, so the
// vat's UI machine sees both ends of the hold.
void GUI_App_ManualFill_HoldReleased(std::uint8_t vat) { VAT_UI_postStatic(v_of(vat), &kCancel); }

void GUI_App_VatUi_Request490All()
{
    // On a split fryer the operator picks the vat first and nothing is posted here; a one-vat
    // fryer has nothing to choose, so its test is requested directly.
    if (gLaneConf_SplitVat()) {
        UI_KeyboardClose();
        UI_ClearKeypadActive();
        for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
            // Only a vat that is off and shows no error is offered for the test.
            const bool busy = state_of(vat) != VAT_STATE_OFF || UI_IsVatErrorShown(vat) != 0;
            gVatSelect_SetVatHidden(vat, busy ? 1 : 0);
        }
        gVatSelect_Purpose(VAT_SELECT_HI_LIMIT, 1);
        UI_SwitchScreenFrom(SCREEN_DIAGNOSTICS, SCREEN_VAT_SELECT);
    } else {
        gCommon_StopInactivityTimer();
        // When the test can't be requested it is dropped without a message, and the home screen
        // still comes up below.
        if (!sib_comm_failed(VAT_ID_LEFT) && GUI_App_GetVibBusyFlag() == 0) VAT_UI_postStatic(VAT_ID_RIGHT, &kHiLimitTest);
        UI_KeyboardClose();
        UI_ClearKeypadActive();
        UI_SwitchScreen(SCREEN_HOME);
    }
    UI_InvalidateScreen();
}

void GUI_App_VatUi_PostSig490(std::uint8_t vat)
{
    gCommon_StopInactivityTimer();
    // The inactivity timer has been stopped by now even if this check drops the request.
    if (!sib_comm_failed(vat) && GUI_App_GetVibBusyFlag() == 0) VAT_UI_postStatic(vat, &kHiLimitTest);
}

std::uint8_t GUI_App_VatUi_Poll(std::uint8_t vat) { return VAT_UI_hiLimitViewGet(VAT_UI_getAO(v_of(vat))); }

// ---- energy saving ----------------------------------------------------------------------------

void GUI_App_EnergySaver_Enter(std::uint8_t vat) { VAT_UI_postStatic(v_of(vat), &kEnergyEnter); }
void GUI_App_EnergySaver_Exit(std::uint8_t vat) { VAT_UI_postStatic(v_of(vat), &kEnergyExit); }

void GUI_App_EnergySaver_ShowAndTime(std::uint8_t vat)
{
    // The vat indexes the timer array below, so it is checked first.
    if (vat >= VAT_ID_COUNT) return;
    gCookVATSpecific_EnergySaving_SetState(vat, kEnergyViewTimed);
    // A timer callback takes no argument, so each vat needs its own function to say which view has
    // timed out.
    const TimerCallback cb = vat == VAT_ID_RIGHT ? GUI_App_EnergySaver_Timer_Cb_Right : GUI_App_EnergySaver_Timer_Cb_Left;
    TIMER_StartOneShotOnce(g_energy_timer[vat], kEnergyTicks, cb);
}

void GUI_App_EnergySaver_Show(std::uint8_t vat, std::uint32_t mode) { gCookVATSpecific_EnergySaving_SetState(vat, mode); }

void GUI_App_EnergySaver_Activate(std::uint8_t vat) { gCookVATSpecific_EnergySaving_Enter(vat); }

void GUI_App_EnergySaver_Timer_Cb_Right() { energy_timeout(VAT_ID_RIGHT); }
void GUI_App_EnergySaver_Timer_Cb_Left() { energy_timeout(VAT_ID_LEFT); }

// ---- manual filtration ----------------------------------------------------------------------

std::uint16_t GUI_App_GetValveState(std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); }

// The same event that GUI_App_ManualFilter_Enter posts, but without its return mode, timeout or
// popup.
void GUI_App_ManualFilter_StartPressed() { FILTER_MAIN_postStatic(&kManualStart); }

void GUI_App_ManualFilter_Refresh() { UI_InvalidateScreen(); }

std::uint32_t GUI_App_ManualFilter_GetReturnMode() { return g_manual_return.load(); }

std::uint8_t GUI_App_ManualFilter_GetTimerSlot() { return static_cast<std::uint8_t>(g_manual_timer.load()); }

// The mode is the screen to return to. While one is stored a manual filtration counts as running,
// and GUI_App_ManualFilter_Timeout_Cb is what ends it.
void GUI_App_ManualFilter_Enter(std::uint32_t mode)
{
    // Done ahead of the check below, so a repeated call still closes the valves and goes to the
    // home screen.
    GUI_App_CloseReturnValves();
    // A second entry must not overwrite the first return screen or post the start event again.
    if (g_manual_return.load() != kNoReturn) return;
    g_manual_return.store(mode);
    if (NVM_paramGetValue(FILTER_PUMP_ON) == 1) {
        set_param(FIB_OUTPUT_2, 0);
        set_param(FIB_OUTPUT_SEND, 1);
    }
    FILTER_MAIN_postStatic(&kManualStart);
    // Ends the filtration after 2400 ticks if nothing else has done so by then.
    TIMER_StartOneShotOnce(g_manual_timer, kManualTimeoutTicks, GUI_App_ManualFilter_Timeout_Cb);
    // Comes last, because closing the valves above has already switched to the home screen.
    UI_ShowPopup(SCREEN_MANUAL_FILTRATION_RETURN_VALVE, UI_POPUP_DRIVING_VALVES);
}

// Buttons 1, 2, 5 and 6 toggle a valve and ignore the value. Buttons 3 and 4 set an FIB output to
// the value; other buttons do nothing.
void GUI_App_ManualFilter_DriveValve(std::uint32_t button, std::uint32_t value)
{
    // Refused while the valve board is busy. Its all-closed register is no
    // busy flag: it reads 1 whenever every valve is closed, and would refuse
    // the first valve a technician opens.
    if (GUI_App_GetVibBusyFlag() != 0 || NVM_paramGetValue(FILTER_SYSTEM_SUBCODE) != 1 ||
        NVM_paramGetValue(FILTER_SYSTEM_CODE) != 11) {
        return;
    }
    struct Toggle {
        std::uint32_t button;
        std::uint8_t output;
        std::uint8_t valve;
    };
    // Each output number is the valve number plus 5. Buttons 5 and 6 run against that order: 5
    // drives output 8 for valve 3, and 6 drives output 7 for valve 2.
    constexpr std::array<Toggle, 4> kToggles = {{{1, 5, 0}, {2, 6, 1}, {5, 8, 3}, {6, 7, 2}}};
    for (const Toggle& t : kToggles) {
        if (t.button != button) continue;
        // The direction comes from the valve's reported state, not from the last command. Any
        // status other than open, such as a valve still moving, leads to a drive to open.
        const bool open = GUI_App_GetValveState(t.valve) == vib::VALVE_OPEN;
        VIB_OutputDrive(VIB_getAO(), t.output, open ? 0 : 1, nullptr);
        return;
    }
    // From here on the value is written to a parameter, so only 0 and 1 are let through.
    if (value > 1) return;
    // Setting one output clears the other, so buttons 3 and 4 never leave both at 1. The send
    // parameter is written last, once both outputs hold their new values.
    if (button == 3) {
        set_param(FIB_OUTPUT_2, value);
        set_param(FIB_OUTPUT_1, 0);
        set_param(FIB_OUTPUT_SEND, 1);
    } else if (button == 4) {
        set_param(FIB_OUTPUT_1, value);
        set_param(FIB_OUTPUT_2, 0);
        set_param(FIB_OUTPUT_SEND, 1);
    }
}

void GUI_App_ManualFilter_Timeout_Cb()
{
    // The timer and the filtration machine may both end it: one goes back.
    // The return mode stays set while the screen is left, whose exit reads it.
    GUI_ScopedLock lock;
    const std::uint32_t back = g_manual_return.load();
    // Only the first of two calls finds a return screen; the later one skips the popup and screen
    // changes.
    if (back != kNoReturn) {
        UI_ClosePopup();
        UI_SendValueToScreen(SCREEN_MANAGER_SETTINGS, 0);
        UI_SwitchScreen(back);
        g_manual_return.store(kNoReturn);
    }
    // Runs on both paths, so when the filtration machine ends the filtration first, the pending
    // timeout is removed too.
    TIMER_DeleteKept(g_manual_timer);
}

// ---- filtration entries ----------------------------------------------------------------------

void GUI_App_FilterMenu_Request16()
{
    // Set before the split test because the selection screen needs both its return screen and its
    // purpose when it opens.
    UI_SetVatSelectReturnScreen(SCREEN_TECH_MODES);
    gVatSelect_Purpose(VAT_SELECT_COMPONENT_CHECK, 1);
    if (gLaneConf_SplitVat()) {
        UI_SwitchScreenFrom(SCREEN_TECH_MODES, SCREEN_VAT_SELECT);
        return;
    }
    // A nonzero vat means a component check has already been claimed, and a second press is
    // ignored.
    if (gComponentCheck_GetVat() != 0) return;
    // Claimed before the request is made, so a repeated press finds it taken.
    gComponentCheck_SetVat(VAT_ID_RIGHT);
    if (getFilterstatus() == 0) {
        // A blocked filtration machine takes the request through its second entry, with the same
        // arguments.
        if (FILTER_MAIN_blockedGet() != 0) {
            FILTER_MAIN_request2(WHICH_FILTER__COMPONENT_CHECK, VAT_ID_RIGHT, 1);
        } else {
            FILTER_MAIN_request(WHICH_FILTER__COMPONENT_CHECK, VAT_ID_RIGHT, 1);
        }
        return;
    }
    // The claim is given back because no check was started; left in place, it would make every
    // later press return early above.
    gComponentCheck_SetVat(0);
    GUI_App_FiltrationError_ShowKind2();
}

void GUI_App_FiltrationError_ShowKind2()
{
    // Besides the overlay and the tune, the pending-action flag is set, and it stays set until
    // GUI_App_ClearPendingAction or a reset.
    UI_RequestVatOverlay(kOverlayFilterBusy, VAT_ID_LEFT, UI_DEFER_MODE_FULL_SCREEN);
    Play_Tune(kTuneError);
    GUI_App_SetPendingAction();
}

void GUI_App_ComponentCheck_CloseAllValves() { FILTER_MAIN_postStatic(&kCloseValves); }

void GUI_App_ComponentCheck_Refresh()
{
    GUI_ScopedLock lock;
    // Shown already: repainted, which reads the statuses afresh. Switching to
    // it again would run its exit, which releases held controls and raises
    // the baskets.
    if (UI_GetCurrentScreen() == SCREEN_COMPONENT_CHECK) {
        UI_InvalidateScreen();
        return;
    }
    UI_SwitchScreenFrom(SCREEN_TECH_MODES, SCREEN_COMPONENT_CHECK);
}

void GUI_App_SelectHomeLayout()
{
    // Full access needs every vat off. The left vat is looked at only on a split fryer.
    bool all_off = state_of(VAT_ID_RIGHT) == VAT_STATE_OFF;
    if (gLaneConf_SplitVat()) all_off = all_off && state_of(VAT_ID_LEFT) == VAT_STATE_OFF;
    gComponentCheck_SetFullAccess(all_off ? 1 : 0);
}

// ---- shared flags and small state -----------------------------------------------------------------

void GUI_App_SetTriggerMode(std::uint32_t mode) { g_trigger_mode.store(mode); }
std::uint32_t GUI_App_GetTriggerMode() { return g_trigger_mode.load(); }

void GUI_App_SetVatStatusFlag(std::uint8_t vat, std::uint8_t value)
{
    if (vat < VAT_ID_COUNT) g_filter_status[vat].store(value);
}

std::uint8_t GUI_App_GetVatFilterStatus(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return 0;
    const std::uint8_t s = state_of(vat);
    // This getter also updates the flag: VAT_STATE_COOKING sets it and VAT_STATE_COOKING_BUSY
    // clears it. Other states keep the last value, so a vat switched off from VAT_STATE_COOKING
    // can still report 1.
    if (s == VAT_STATE_COOKING) g_filter_status[vat].store(1);
    if (s == VAT_STATE_COOKING_BUSY) g_filter_status[vat].store(0);
    return g_filter_status[vat].load();
}

void setFilterstatus(std::uint32_t value) { g_filter_busy.store(value); }
std::uint32_t getFilterstatus() { return g_filter_busy.load(); }

int GUI_App_IsOnHomeScreen() { return UI_GetCurrentScreen() == SCREEN_HOME ? 1 : 0; }

std::uint8_t GUI_App_IsOtherVatFiltering(std::uint8_t vat)
{
    if (vat >= VAT_ID_COUNT) return 0;
    // Go by the state tested, not the name: only VAT_STATE_BOIL_OUT of the other vat gives 1.
    return state_of(vat == VAT_ID_LEFT ? VAT_ID_RIGHT : VAT_ID_LEFT) == VAT_STATE_BOIL_OUT ? 1 : 0;
}

void Set_Previous_VATState(std::uint8_t vat, std::uint8_t state)
{
    // Stored by view, so a one-vat fryer uses the same slot whichever vat number is passed.
    const std::uint8_t view = gLaneConf_ViewOf(vat);
    if (view < VAT_ID_COUNT) g_previous_view[view].store(state);
}

std::uint8_t Get_Previous_VATState(std::uint8_t vat)
{
    const std::uint8_t view = gLaneConf_ViewOf(vat);
    if (view >= VAT_ID_COUNT) return 0;
    // A fault overrides the saved view without erasing it; once the vat leaves the faulted state,
    // the saved one is returned again.
    if (state_of(v_of(vat)) == VAT_STATE_FAULTED) return ngVAT_ErrorState;
    return g_previous_view[view].load();
}

// Nonzero makes the high-limit test and the manual valve buttons in this file refuse.
std::uint8_t GUI_App_GetVibBusyFlag() { return VIB_airDetectedGet(); }

void GUI_App_SetPendingAction() { g_pending_action.store(1); }
std::uint8_t GUI_App_IsPendingAction() { return g_pending_action.load(); }
void GUI_App_ClearPendingAction() { g_pending_action.store(0); }

void gDiagnostics_setTarget() { UI_SwitchScreenFrom(SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_DIAG_DONE); }

void GUI_App_SetParam670() { set_param(FILTER_PAD_SEND_PENDING, 1); }

std::uint32_t GUI_App_GetBusyFlag(std::uint32_t kind)
{
    if (kind == 0) {
        std::uint32_t busy = g_busy[0].load();
        // Kind 0 also counts saved lane selections, so it can stay nonzero after
        // GUI_App_SetBusyFlag cleared the flag. The values are merged bit by bit; compare the
        // result with 0 only.
        for (std::uint32_t s = 0; s < LANE_SLOTS; ++s) busy |= gLaneProducts_GetSavedSelectedLane(s);
        return busy;
    }
    return kind < g_busy.size() ? g_busy[kind].load() : 0;
}

void GUI_App_SetBusyFlag(std::uint32_t kind, std::uint32_t value)
{
    if (kind < g_busy.size()) g_busy[kind].store(value);
}

void GUI_App_SetInstantOnFlag(std::uint8_t vat, std::uint8_t value)
{
    if (vat < VAT_ID_COUNT) g_instant_on[vat].store(value);
}
std::uint8_t GUI_App_GetAuxFlag() { return 0; }

void GUI_App_SetChangeFilterPadMode(std::uint8_t mode) { g_change_pad_mode.store(mode); }
std::uint8_t GUI_App_GetChangeFilterPadMode() { return g_change_pad_mode.load(); }


int GUI_App_IsAnyVatViewBusy()
{
    // Both view slots are checked regardless of the fryer type, and an open system error popup is
    // enough by itself.
    return gSystemErrorPopup_IsOpen() != 0 || UI_IsVatErrorShown(0) != 0 || UI_IsVatErrorShown(1) != 0 ? 1 : 0;
}

int GUI_App_IsFilterOffTime() { return gFilterOffSettings_IsFilterOffNow(); }

std::uint8_t GUI_App_GetSibCfgFlag(std::uint8_t vat) { return SIB_hotReachedGet(SIB_getAO(v_of(vat))); }

void GUI_App_ClearStartupParams()
{
    for (ParamId id : {17, 18, 19, 25, 26, 27, 13, 14, 15}) set_param(id, 0);
}

int GUI_App_LoadMenuFile()
{
    // Raised for the whole load and lowered on both ways out. A new early return has to lower it
    // as well.
    PLIB_loadInProgressFlag(PLIB_FLAG_SET);
    // Cleared first, so that the read further down tells only of writes that failed during this
    // load.
    PLIB_writeFailedFlag(PLIB_FLAG_CLEAR);
    const int loaded = PLIB_loadMenuCbr();
    if (loaded == 0) {
        // A failed load ends the load too: later saves must not give up.
        PLIB_loadInProgressFlag(PLIB_FLAG_CLEAR);
        // The result is reversed from the loader's: 0 from PLIB_loadMenuCbr is a failure, which is
        // reported here as 1.
        return 1;
    }
    // The default menu is loaded only if no write failed. A nonzero result from it marks the menu
    // as not loaded, yet the function still returns 0.
    if (PLIB_writeFailedFlag(PLIB_FLAG_READ) == 0 && PLIB_loadDefaultMenu() != 0) GUI_App_SetMenuLoaded(0);
    PLIB_loadInProgressFlag(PLIB_FLAG_CLEAR);
    return 0;
}

void GUI_App_Reset()
{
    // Must be kNoReturn and not 0: any other value counts as a running manual filtration and would
    // make GUI_App_ManualFilter_Enter refuse.
    g_manual_return.store(kNoReturn);
    TIMER_DeleteKept(g_manual_timer);
    g_trigger_mode.store(2);
    for (auto& f : g_filter_status) f.store(0);
    for (auto& f : g_previous_view) f.store(0);
    g_pending_action.store(0);
    g_change_pad_mode.store(0);
    g_filter_busy.store(0);
    for (auto& b : g_busy) b.store(0);
    g_product_update.store(0);
    for (auto& f : g_instant_on) f.store(0);
    for (auto& h : g_hold_value) h.store(0);
    // The timers are deleted rather than just forgotten, so a timeout from before the reset
    // doesn't change a view later.
    for (auto& t : g_energy_timer) TIMER_DeleteKept(t);
    GUI_App_Filtration_Reset();
    GUI_App_SwUpgrade_Reset();
    // Back to the value that means no product has been applied, since 0 could be taken for a
    // product number.
    g_last_product.store(0xFF);
    GUI_App_FlagsReset();
}
