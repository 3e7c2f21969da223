// The vat power keys of the home screen: a small key in the bottom corner of
// each vat's half. A release switches the vat off; during an auto or
// maintenance filtration prompt it answers the filtration, during a deep
// clean it asks to leave the cleaning, and with the nightly filtration
// required it first decides whether that filtration must run before the
// fryer is switched off. While a filtration holds the vat, every filtration
// panel shows the key: where the panel asks nothing of it, it stops the
// filtration and switches the vat off, so a panel whose board no longer
// answers still has a way out. A deep clean that refills its vat from bulk
// shows the fill-from-bulk panel: there the key asks to leave the deep clean
// as on the deep-clean panel. GUI task only.

#include "screens/cook/vat_views/vat_power.h"

#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/errors/main_supervisor.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/button.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kKeys = 2;
constexpr std::int16_t kKeySize = 50;

void on_left(WM_MESSAGE* msg) { gPower_OnKey(msg, 0); }
void on_right(WM_MESSAGE* msg) { gPower_OnKey(msg, 1); }

constexpr UiPlainButtonDesc kLeftKey{0, 0, &on_left, 0, 0, kKeySize, kKeySize};
constexpr UiPlainButtonDesc kRightKey{0, 0, &on_right, 0, 0, kKeySize, kKeySize};

// The full fryer's one key and the split fryer's two, at screen positions.
constexpr std::array<UiElement, 1> kFullKeys = {{{UI_ELEM_PLAIN_BUTTON, 7, 320, &kLeftKey}}};
constexpr std::array<UiElement, kKeys> kSplitKeys = {{
    {UI_ELEM_PLAIN_BUTTON, 7, 320, &kLeftKey},
    {UI_ELEM_PLAIN_BUTTON, 743, 320, &kRightKey},
}};

void switch_off_left(std::uint32_t, std::uintptr_t, std::uint32_t) { gPower_SwitchOffAction(0); }
void switch_off_right(std::uint32_t, std::uintptr_t, std::uint32_t) { gPower_SwitchOffAction(1); }

// The keys' records and flags, touched by the GUI task only (the
// suppression flag also by the error panel's callers, under the kit's lock).
std::array<UiElementState, kKeys> g_keys = {{
    {0, switch_off_left, SCREEN_HOME, 0, 0, 2192},
    {0, switch_off_right, SCREEN_HOME, 1, 0, 2193},
}};
std::array<void*, kKeys> g_runtime = {&g_keys[0], &g_keys[1]};
std::array<std::uint32_t, kKeys> g_hidden = {UI_HIDDEN, UI_HIDDEN};
std::array<std::uint8_t, kKeys> g_pressed{};
std::uint8_t g_suppressed = 0;

UiScreenLayout g_full_layout{SCREEN_HOME, 1, kFullKeys.data(), g_runtime.data(), g_hidden.data()};
UiScreenLayout g_split_layout{SCREEN_HOME, kKeys, kSplitKeys.data(), g_runtime.data(), g_hidden.data()};

// The view of a key and the vat id the active objects know its vat by.
std::uint32_t view_of(std::uint32_t key) { return gLaneConf_SplitVat() ? key : 0; }
std::uint8_t object_vat(std::uint32_t key) { return static_cast<std::uint8_t>(gLaneConf_SplitVat() ? key : 1); }

constexpr std::uint32_t kStateFirstPrompt = ngVAT_AFState;  // 7: the filtration prompts begin
constexpr std::array<std::uint32_t, 2> kOilTooLowSteps = {41, 50};
constexpr std::uint32_t kMaintenanceKeyStep = 28;
constexpr std::array<std::uint32_t, 3> kDeepCleanQuietSteps = {0, 1, 25};
constexpr std::uint32_t kCommonFull = 0;
constexpr std::uint32_t kCommonGloves = 1;

bool common_asks(std::uint32_t view)
{
    const std::uint32_t step = gCookVATSpecific_Common_GetStep(view);
    return step == kCommonFull || step == kCommonGloves;
}

bool contains(std::span<const std::uint32_t> steps, std::uint32_t step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// The filtration panels (auto and maintenance prompts, the service panels,
// the top-off and the filtration error; the deep clean keeps its own rule).
bool filtration_panel(std::uint32_t s)
{
    return (s >= ngVAT_AFState && s <= ngVAT_BulkDisposeState) || s == ngVAT_MTOState ||
           s == ngVAT_FiltrationErrorState;
}

// The key is the way out of the panel: a filtration holds the key's vat.
bool way_out(std::uint32_t key, std::uint32_t s)
{
    return filtration_panel(s) && FILTER_MAIN_vatHeldGet(object_vat(key)) != 0;
}

// The fill-from-bulk panel of a deep clean's refill: a deep clean runs on
// the key's vat.
bool deep_clean_fill(std::uint32_t key, std::uint32_t s)
{
    return s == ngVAT_FillBulkState && FILTER_boilOutVatGet(object_vat(key)) != 0;
}

// The hidden flag of a key by its vat view's state (kept when the state
// leaves it as it was).
std::uint32_t key_hidden(std::uint32_t key, std::uint32_t previous)
{
    const std::uint32_t view = view_of(key);
    const std::uint8_t vat = object_vat(key);
    const std::uint32_t s = gCookVATSpecific_GetVATState(view);
    if (s < kStateFirstPrompt) {
        return GUI_App_GetVatAFState(vat) == 1 || Get_Current_Vat_Status(vat) == 0 ? UI_HIDDEN : UI_SHOWN;
    }
    if (way_out(key, s) || deep_clean_fill(key, s)) return UI_SHOWN;
    switch (s) {
    case ngVAT_DCState:
        if (contains(kDeepCleanQuietSteps, gCookVATSpecific_DC_GetStep(view)) || FILTER_boilOutActiveGet() == 0) {
            UI_DeleteWidget(&g_keys[key].widget);
            return UI_HIDDEN;
        }
        return UI_SHOWN;
    case ngVAT_AFState:
        if (contains(kOilTooLowSteps, gCookVATSpecific_AF_GetStep(view))) return UI_SHOWN;
        return gLaneConf_SplitVat() ? previous : UI_HIDDEN;
    case ngVAT_MFState:
        return gCookVATSpecific_MF_GetStep(view) == kMaintenanceKeyStep ? UI_SHOWN : UI_HIDDEN;
    case ngVAT_MTOState:
        if (gLaneConf_SplitVat()) UI_DeleteWidget(&g_keys[key].widget);
        return UI_HIDDEN;
    case ngVAT_CommonState:
        if (common_asks(view)) return UI_SHOWN;
        return gLaneConf_SplitVat() ? previous : UI_HIDDEN;
    default:
        return UI_HIDDEN;
    }
}

// The look of a key: its face, or black where the vat has no key now.
bool face_shown(std::uint32_t key)
{
    const std::uint32_t view = view_of(key);
    const std::uint32_t s = gCookVATSpecific_GetVATState(view);
    if (UI_IsVatErrorShown(view) != 0) return true;
    if (s == ngVAT_CommonState && common_asks(view)) return true;
    if (way_out(key, s) || deep_clean_fill(key, s)) return true;
    const bool boil_out = s == ngVAT_DCState && FILTER_boilOutActiveGet() != 0;
    const bool busy = GUI_App_IsVatOnForFilter(static_cast<std::uint8_t>(key)) != 0 || boil_out || s == ngVAT_AFState ||
                      s == ngVAT_MFState;
    const bool keyed_state = s < kStateFirstPrompt || s == ngVAT_AFState || s == ngVAT_MFState || s == ngVAT_DCState;
    return busy && keyed_state;
}

void paint(std::uint32_t key)
{
    if (!face_shown(key)) {
        GUI_SetBkColor(GUI_BLACK);
        GUI_Clear();
        return;
    }
    const bool electric = NVM_paramGetValue(ENERGY_TYPE) == 0;
    const bool pressed = g_pressed[key] != 0;
    const GUI_BITMAP& face = electric ? (pressed ? bmPowerKeyPressed : bmPowerKey)
                                      : (pressed ? bmPowerKeyGasPressed : bmPowerKeyGas);
    GUI_SetBkColor(GUI_BLACK);
    GUI_Clear();
    GUI_DrawBitmap(&face, 0, 0);
}

// A release of a key.
void released(std::uint32_t key)
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    const std::uint32_t s = gCookVATSpecific_GetVATState(view_of(key));
    const bool prompt = s == ngVAT_AFState || s == ngVAT_MFState;
    const bool service_panel = !prompt && way_out(key, s);
    const bool deep_clean = s == ngVAT_DCState || deep_clean_fill(key, s);
    if (NVM_paramGetValue(NIGHTLY_FILTER_REQUIRED) == 1 && !prompt && !service_panel && !deep_clean) {
        constexpr std::uint32_t kOutcomeRequested = 1;
        constexpr std::uint32_t kOutcomeNotReady = 2;
        constexpr std::uint32_t kNightlyFilterRequest = 3;
        const PowerKeyDecision d = ReadyForFilterPrompt();
        UIC_TRACE("fryerStateToStartFilter %d", static_cast<int>(d));
        switch (d) {
        case POWER_KEY_FILTER_NOW:
            NVM_paramSetValue(NIGHT_FILTER_STATE, kOutcomeRequested);
            FILTER_MAIN_request(kNightlyFilterRequest, VAT_ID_RIGHT, 0);
            return;
        case POWER_KEY_FILTER_WAIT:
            gCommon_SwitchWaitForFilterScreen();
            NVM_paramSetValue(NIGHT_FILTER_STATE, kOutcomeRequested);
            return;
        case POWER_KEY_NOT_READY:
            NVM_paramSetValue(NIGHT_FILTER_STATE, kOutcomeNotReady);
            gPower_SwitchOffAction(key);
            return;
        default:
            gPower_SwitchOffAction(key);
            return;
        }
    }
    if (prompt) {
        GUI_App_PostFilterVatSig(object_vat(key));
    } else if (service_panel) {
        FILTER_MAIN_powerKeyPost(object_vat(key));
    } else if (deep_clean) {
        GUI_App_DeepCleanExit_Request(object_vat(key));
    } else {
        gPower_SwitchOffAction(key);
    }
}

// ---- the nightly decision ---------------------------------------------------------------------

constexpr ParamId kNightlyDue = COOK_FINISHED_SINCE_FILTER;  // 604: 1 while the nightly filtration is due
constexpr std::size_t kLastNightlyHour = 2;
constexpr std::size_t kLastNightlyDay = 3;
constexpr std::size_t kLastNightlyMonth = 4;
constexpr std::size_t kLastNightlyYear = 5;
constexpr std::uint32_t kAifReady = 10;
constexpr std::uint32_t kAifOn = 1;
constexpr std::uint8_t kOil = 2;
constexpr std::uint8_t kAir = 1;
constexpr std::int32_t kReadyTemperature = 310;  // whole degrees F
constexpr std::int32_t kTenths = 10;
constexpr std::uint8_t kFilterState = 7;  // the vat manager's state that is no idle filter state
constexpr std::uint8_t kLastVatState = 14;
constexpr std::uint32_t kMonthsPerYear = 12;
constexpr std::uint32_t kMinutesPerHour = 60;

// Oil-in-basin sensor state of a vat: oil (2) without a sensor to ask.
std::uint8_t oil_state(std::uint8_t vat)
{
    if (NVM_paramGetValue(ENERGY_TYPE) == 1 || NVM_paramGetValue(BASIC_AUTO_FILTER) == 1) return kOil;
    std::uint8_t state = VIB_oibSensorStateGet(VIB_getAO(), vat);
    if (state == kAir && VIB_vatFlagGet(VIB_getAO(), vat) == 0) state = kOil;
    return state;
}

bool nightly_window_due(const ClockDate& today, const ClockTime& now)
{
    std::array<std::uint8_t, 7> last{};
    NVM_paramGet(NIGHT_FILTER_DONE_TIME, last.data());
    const std::uint32_t last_months = last[kLastNightlyYear] * kMonthsPerYear + last[kLastNightlyMonth];
    const std::uint32_t now_months = today.year * kMonthsPerYear + today.month;
    if (last_months < now_months) {
        UIC_TRACE("monthDiffFlag true");
        return true;
    }
    const int day_difference = static_cast<int>(today.day) - static_cast<int>(last[kLastNightlyDay]);
    if (day_difference > 1) return true;
    const std::uint32_t nightly = NVM_paramGetValue(NIGHTLY_FILTER_TIME_HRS) * kMinutesPerHour +
                                  NVM_paramGetValue(NIGHTLY_FILTER_TIME_MIN);
    const bool past_nightly_time = now.hour * kMinutesPerHour + now.minute >= nightly;
    if (day_difference == 0 && last[kLastNightlyHour] < NVM_paramGetValue(NIGHTLY_FILTER_TIME_HRS)) {
        if (past_nightly_time) {
            UIC_TRACE("nightFilterConditionSatisfied same day bef time");
            return true;
        }
        UIC_TRACE("nightFilterCondition unSatisfied");
        return false;
    }
    if (day_difference == 1 && past_nightly_time) {
        UIC_TRACE("nightFilterConditionSatisfied last day and time exceeded");
        return true;
    }
    return false;
}

bool fryer_idle(std::uint8_t oil_right)
{
    const std::int32_t actual = SIB_actualTempGet(SIB_getAO(VAT_ID_RIGHT)) / kTenths;
    const std::uint8_t vat_state = VAT_stateGet(VAT_getAO(VAT_ID_RIGHT));
    const bool basic = NVM_paramGetValue(BASIC_AUTO_FILTER) == 1;
    return actual >= kReadyTemperature && GUI_App_IsOnHomeScreen() != 0 && oil_right == kOil &&
           (GUI_App_GetVibVatFlag(VAT_ID_RIGHT) == 0 || basic) && MAIN_isErrorShownForVat(VAT_ID_RIGHT) == 0 &&
           GUI_App_IsFilterOffTime() == 0 && vat_state != kFilterState && vat_state >= 1 && vat_state <= kLastVatState &&
           getFilterstatus() == 0;
}

}  // namespace

PowerKeyDecision ReadyForFilterPrompt()
{
    ClockDate today{};
    ClockTime now{};
    RTC_dateGet(RTC_getAO(), &today);
    RTC_timeGet(RTC_getAO(), &now);
    const std::uint32_t code = NVM_paramGetValue(FILTER_SYSTEM_CODE);
    const bool aif = code == kAifReady || (code == kAifOn && NVM_paramGetValue(FILTER_SYSTEM_SUBCODE) != 1);
    UIC_TRACE("%s", aif ? "Aif Set" : "Aif condition failed");
    const std::uint8_t oil_right = oil_state(VAT_ID_RIGHT);
    UIC_TRACE("oil state left %d right %d", oil_state(VAT_ID_LEFT), oil_right);
    if (NVM_paramGetValue(kNightlyDue) != 1) {
        UIC_TRACE("nightFilterCondition not Satisfied");
        return POWER_KEY_NOT_DUE;
    }
    if (!nightly_window_due(today, now)) return POWER_KEY_NOT_DUE;
    if (!fryer_idle(oil_right)) {
        UIC_TRACE("gPower : Fryer state is not in idle condtion to start filter");
        return POWER_KEY_NOT_READY;
    }
    if (aif) {
        UIC_TRACE("gPower : Filter condition satisfied");
        return POWER_KEY_FILTER_NOW;
    }
    UIC_TRACE("gPower : Filter in other Vat wait for completion");
    return POWER_KEY_FILTER_WAIT;
}

void gPower_SwitchOffAction(std::uint32_t vat)
{
    if (vat >= kKeys) return;
    GUI_App_SwitchVatOff(static_cast<std::uint8_t>(vat));
    if (UI_IsVatErrorShown(view_of(vat)) != 0 || gSystemErrorPopup_IsOpen() != 0) GUI_App_MainPostSig802();
}

void gPower_DrawKeys(WM_HWIN window)
{
    const std::uint32_t keys = gLaneConf_SplitVat() ? kKeys : 1;
    for (std::uint32_t key = 0; key < keys; ++key) {
        g_hidden[key] = key_hidden(key, g_hidden[key]);
        if (UI_IsVatErrorShown(view_of(key)) != 0) g_hidden[key] = UI_SHOWN;
    }
    if (!gLaneConf_SplitVat() && g_suppressed != 0) g_hidden[0] = UI_HIDDEN;
    UI_DrawLayout(window, gLaneConf_SplitVat() ? &g_split_layout : &g_full_layout, g_runtime.data());
}

void gPower_OnKey(WM_MESSAGE* msg, std::uint32_t vat)
{
    if (msg == nullptr || vat >= kKeys) return;
    switch (msg->MsgId) {
    case WM_PAINT:
        paint(vat);
        return;
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (s == nullptr) {  // the finger left the key
            g_pressed[vat] = 0;
            WM_InvalidateWindow(msg->hWin);
            return;
        }
        if (s->Pressed != 0) {
            g_pressed[vat] = 1;
            WM_InvalidateWindow(msg->hWin);
            return;
        }
        g_pressed[vat] = 0;
        released(vat);
        return;
    }
    default:
        BUTTON_Callback(msg);
        return;
    }
}

void gPower_DeleteButton(std::uint32_t vat)
{
    GUI_ScopedLock lock;
    UI_DeleteWidget(&g_keys[gLaneConf_SplitVat() && vat == 1 ? 1 : 0].widget);
}

void gPower_DeleteAllButtons()
{
    GUI_ScopedLock lock;
    for (UiElementState& k : g_keys) UI_DeleteWidget(&k.widget);
}

void gPower_SetSuppressed(std::uint8_t flag) { g_suppressed = flag; }

std::uint8_t gPower_IsSuppressed() { return g_suppressed; }

std::uint32_t gPower_IsKeyHidden(std::uint32_t vat) { return vat < kKeys ? g_hidden[vat] : UI_HIDDEN; }

WM_HWIN gPower_GetKey(std::uint32_t vat) { return vat < kKeys ? g_keys[vat].widget : 0; }

void gPower_Reset()
{
    GUI_ScopedLock lock;
    for (UiElementState& k : g_keys) k.widget = 0;
    g_hidden.fill(UI_HIDDEN);
    g_pressed.fill(0);
    g_suppressed = 0;
}
