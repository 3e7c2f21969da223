/*
 * Runs each vat's operator view as a hierarchical state machine: status events from the vat
 * manager pick the state, and entry and exit actions subscribe signals, store the view and start
 * or stop tunes. Events that a state does not take climb to VAT_UI_operating, where statusTaken
 * and errorTaken choose the next state. The on/off key only asks the manager for a change; the
 * manager's next status then selects the state. Cook, lane key and tick events are passed on to
 * the lanes the vat owns. A machine must be built, started and given its start event before it
 * reacts to anything else.
 */
#include "control/vat_ui/vat_ui.h"

#include "control/audio/audio_ao.h"
#include "control/boards/board_signals.h"
#include "control/clock/clock_ao.h"
#include "control/vat/cook_slots.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/keys/key_events.h"
#include "control/keys/key_monitor.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_manager_internal.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/manager/screen_saver.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <optional>

using namespace vat_internal;

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_BAD_VAT = 11;
constexpr int LOC_NOT_BUILT = 12;
constexpr int LOC_NOT_VAT_1 = 13;

constexpr std::size_t VALVE_ERROR_FLAG_CLEARED_BY_E33 = 2;

constexpr std::uint8_t NO_VIEW = 0xFF;
constexpr std::uint8_t VIEW_OFF = ngVAT_PoweredOff;
constexpr std::uint8_t VIEW_ENERGY_SAVING = ngVAT_EnergySavingState;
constexpr std::uint8_t VIEW_PRESS_HOLD = ngVAT_HoldState;
constexpr std::uint8_t VIEW_VALVE_CHECK = ngVAT_InitState;
constexpr std::uint8_t VIEW_COMMON = ngVAT_CommonState;
constexpr std::uint32_t COMMON_STEP_POWERED_OFF = 14;
constexpr std::uint32_t ERROR_VIEW_DETAIL = 4;
constexpr std::uint32_t ERROR_VIEW_E44 = 19;
constexpr std::uint32_t ERROR_VIEW_E45 = 20;

constexpr std::uint8_t LOW_TEMP_ALARM_ON = 1;
// With a set point of 350 a lane key is refused at 334 and taken at 335, since the test is a
// strict less-than. It applies only while LOW_TEMP_ALARM is nonzero.
constexpr std::int32_t LANE_KEY_LOW_MARGIN = 15;   // whole degrees F below the set point
// Used by VAT_UI_lowTemp when LOW_TEMP_ALARM is 1: at a set point of 350 the vat counts as low
// from 310 down. With LOW_TEMP_MARGIN in its place the same set point gives 50.
constexpr std::int32_t LOW_TEMP_MARGIN_ALARM = 40;
constexpr std::int32_t LOW_TEMP_MARGIN = 300;
constexpr std::uint8_t LOW_TEMP_ALARM_SECONDS = 5;
// While cooking, the tune may start in seconds 5 to 9 of a low spell and is stopped at second 10,
// so a lasting low temperature does not sound without a break.
constexpr std::uint8_t LOW_TEMP_TUNE_LAST_SECOND = 9;
constexpr std::uint8_t LOW_TEMP_TUNE_END_SECOND = 10;
constexpr std::uint8_t TEMP_STATUS_LOW = 2;
constexpr std::uint8_t TEMP_STATUS_OK = 3;

constexpr QTimeEvtCtr ENERGY_VIEW_TICKS = 500;
constexpr QTimeEvtCtr RISE_OF_TEMP_TICKS = 10;
constexpr std::uint32_t ENERGY_VIEW_PLAIN = 0;
constexpr std::uint32_t ENERGY_VIEW_TIMED = 1;

// High-limit test.
constexpr std::uint16_t HI_LIMIT_ALARM_TENTHS = 4609;
constexpr std::uint8_t LOCALE_LOW_END = 1;
constexpr std::uint16_t HI_LIMIT_END_LOW = 385;  // whole degrees F, LOCALE_TYPE 1
constexpr std::uint16_t HI_LIMIT_END = 400;      // LOCALE_TYPE 0
constexpr std::uint32_t HOLD_VIEW_PRESS = 0;
constexpr std::uint32_t HOLD_VIEW_HI_1 = 1;
constexpr std::uint32_t HOLD_VIEW_HI_2 = 2;
constexpr std::uint32_t HOLD_VIEW_END = 3;
// Tells the confirm and cancel buttons of the high-limit test what to do with its tune: a sounding
// tune is paused by cancel and a paused one resumed by confirm. HI_TUNE_NONE makes both buttons
// leave the tune alone.
constexpr std::uint8_t HI_TUNE_SOUNDING = 0;
constexpr std::uint8_t HI_TUNE_PAUSED = 1;
constexpr std::uint8_t HI_TUNE_NONE = 2;

// Tunes.
constexpr std::uint32_t TUNE_SWITCH_ON = 3;  // plays once; the audio object ends the request
constexpr std::uint32_t TUNE_HI_LIMIT = 7;
constexpr std::uint32_t TUNE_LOW_TEMP = 8;
constexpr std::uint32_t TUNE_RECOVERY = 15;

// Lane ownership.
constexpr std::uint32_t SPLIT_LANES = 2;

// The vat errors this machine shows, by error id.
enum class ErrorExtra : std::uint8_t { none, wake_screen, clear_valve_flag, heat_indicator };
// How one error id is displayed. VAT_UI_errorShown serves every row, so another error of this kind
// needs a row in kErrorViews and not a state of its own. The array size must grow with it: a size
// larger than the rows given would leave zeroed rows that match id 0.
struct ErrorView {
    std::uint32_t id;
    std::uint32_t view;  // the vat view's error code
    std::uint32_t tune;
    bool tick;           // the error area is redrawn every second
    ErrorExtra extra;
};
constexpr std::array<ErrorView, 18> kErrorViews{{
    {VAT_ERROR_E13, 0, 0, true, ErrorExtra::none},
    {VAT_ERROR_E16, 1, 7, true, ErrorExtra::none},
    {VAT_ERROR_E17, 2, 7, true, ErrorExtra::none},
    {VAT_ERROR_E18, 3, 7, true, ErrorExtra::wake_screen},
    {VAT_ERROR_E19, 4, 7, true, ErrorExtra::none},
    {VAT_ERROR_E25, 5, 7, true, ErrorExtra::none},
    {VAT_ERROR_E27, 6, 7, true, ErrorExtra::none},
    {VAT_ERROR_E28, 7, 9, true, ErrorExtra::none},
    {VAT_ERROR_E33, 10, 9, false, ErrorExtra::clear_valve_flag},
    {VAT_ERROR_E36, 13, 10, false, ErrorExtra::none},
    {VAT_ERROR_E46, 21, 9, false, ErrorExtra::none},
    {VAT_ERROR_E62, 27, 9, true, ErrorExtra::none},
    {VAT_ERROR_E65, 32, 7, true, ErrorExtra::heat_indicator},
    {VAT_ERROR_E66, 33, 7, true, ErrorExtra::none},
    {VAT_ERROR_E67, 34, 7, true, ErrorExtra::none},
    {VAT_ERROR_E51, 22, 0, false, ErrorExtra::none},
    {VAT_ERROR_E69, 36, 7, false, ErrorExtra::none},
    {VAT_ERROR_E92, 48, 7, true, ErrorExtra::none},
}};
constexpr std::uint32_t ERROR_LEVEL_SHOWN = 2;

// The result is an index that VAT_UI_faulted hands on through nextErrorRow_. Row 0 is a valid hit
// (E13), so an unknown id needs nullopt rather than 0.
std::optional<std::uint32_t> error_row(std::uint32_t id)
{
    for (std::uint32_t i = 0; i < kErrorViews.size(); ++i)
        if (kErrorViews[i].id == id)
            return i;
    return std::nullopt;
}

constexpr QEvt kStart{VAT_UI_START_SIG, 0, 0};
constexpr QEvt kStop{VAT_UI_STOP_SIG, 0, 0};
constexpr QEvt kTempRecheck{VAT_UI_TEMP_RECHECK_SIG, 0, 0};
constexpr QEvt kLaneTempLow{LANE_TEMP_LOW_SIG, 0, 0};
constexpr QEvt kLaneTempOk{LANE_TEMP_OK_SIG, 0, 0};

qf::Published<VatUi, VAT_ID_COUNT> g_vat_uis;

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }

}  // namespace

// ---- construction ---------------------------------------------------------------------------

VatUi::VatUi(std::uint8_t vat, Vat* manager) : QActive(&VatUi::initial), vat_(vat), manager_(manager)
{
    // Lane numbers count across the whole fryer. A full vat gives all LANE_COUNT lanes to the
    // right machine and none to the left; otherwise the left machine gets lanes 0 and 1 and the
    // right one lanes 2 and 3.
    if (UI_IsFullVat() != 0) {
        firstLane_ = 0;
        laneCount_ = vat == VAT_ID_RIGHT ? LANE_COUNT : 0;
    } else {
        firstLane_ = vat == VAT_ID_RIGHT ? SPLIT_LANES : 0;
        laneCount_ = SPLIT_LANES;
    }
    for (std::uint32_t i = firstLane_; i < firstLane_ + laneCount_; ++i)
        lanes_[i].setup(i, vat, manager, this);
    // Published last, so that a lookup cannot return a machine whose lanes are not set up yet.
    g_vat_uis.publish(vat, this);
}

VatUi::~VatUi() { g_vat_uis.withdraw(vat_, this); }

VatUi* VatUi::find(std::uint8_t vat) { return g_vat_uis.find(vat); }

std::uint32_t VatUi::tunesHeld() const
{
    std::uint32_t held = tunes_.held();
    for (std::uint32_t i = firstLane_; i < firstLane_ + laneCount_; ++i)
        held |= lanes_[i].tunesHeld();
    return held;
}

const char* VatUi::stateName() const
{
    struct Name {
        QState (VatUi::*state)(QEvt const*);
        const char* name;
    };
    static constexpr std::array<Name, 28> kNames{{
        {&VatUi::VAT_UI_waitStart, "VAT_UI_waitStart"},
        {&VatUi::VAT_UI_operating, "VAT_UI_operating"},
        {&VatUi::VAT_UI_resync, "VAT_UI_resync"},
        {&VatUi::VAT_UI_switching, "VAT_UI_switching"},
        {&VatUi::VAT_UI_off, "VAT_UI_off"},
        {&VatUi::VAT_UI_boilOut, "VAT_UI_boilOut"},
        {&VatUi::VAT_UI_on, "VAT_UI_on"},
        {&VatUi::VAT_UI_ready, "VAT_UI_ready"},
        {&VatUi::VAT_UI_melt, "VAT_UI_melt"},
        {&VatUi::VAT_UI_lowTemp, "VAT_UI_lowTemp"},
        {&VatUi::VAT_UI_sendToCookUI, "VAT_UI_sendToCookUI"},
        {&VatUi::VAT_UI_energySaving, "VAT_UI_energySaving"},
        {&VatUi::VAT_UI_filter, "VAT_UI_filter"},
        {&VatUi::VAT_UI_hiLimitTest, "VAT_UI_hiLimitTest"},
        {&VatUi::VAT_UI_hiLimitTrip1, "VAT_UI_hiLimitTrip1"},
        {&VatUi::VAT_UI_hiLimitTrip2, "VAT_UI_hiLimitTrip2"},
        {&VatUi::VAT_UI_hiLimitTrip3, "VAT_UI_hiLimitTrip3"},
        {&VatUi::VAT_UI_valveCheck, "VAT_UI_valveCheck"},
        {&VatUi::VAT_UI_fault, "VAT_UI_fault"},
        {&VatUi::VAT_UI_alarm, "VAT_UI_alarm"},
        {&VatUi::VAT_UI_riseOfTemp, "VAT_UI_riseOfTemp"},
        {&VatUi::VAT_UI_recoveryFault, "VAT_UI_recoveryFault"},
        {&VatUi::VAT_UI_recoveryE44, "VAT_UI_recoveryE44"},
        {&VatUi::VAT_UI_recoveryE45, "VAT_UI_recoveryE45"},
        {&VatUi::VAT_UI_faulted, "VAT_UI_faulted"},
        {&VatUi::VAT_UI_errorUnknown, "VAT_UI_errorUnknown"},
        {&VatUi::VAT_UI_vatError, "VAT_UI_vatError"},
        {&VatUi::VAT_UI_errorShown, "VAT_UI_errorShown"},
    }};
    // Finds the name by comparing handler pointers. A state that is added to the class but not to
    // kNames reads as "?".
    for (const Name& n : kNames)
        if (static_cast<Handler>(n.state) == state())
            return n.name;
    return "?";
}

// ---- helpers ------------------------------------------------------------------------------------

std::uint32_t VatUi::errorKind() const { return vat_ == VAT_ID_RIGHT ? ERROR_KIND_RIGHT : ERROR_KIND_LEFT; }

void VatUi::viewStateSet(std::uint8_t view) { NVM_vatViewStateSet(vat_, &view); }

void VatUi::lanesDispatch(QEvt const* e)
{
    for (std::uint32_t i = firstLane_; i < firstLane_ + laneCount_; ++i)
        lanes_[i].dispatch(e);
}

// For cook events, whose slot is the fryer-wide lane number. A slot outside this machine's range
// is dropped. The cast requires that callers pass only signals whose event starts as a
// CookSlotEvent.
void VatUi::laneDispatch(QEvt const* e)
{
    const std::uint32_t lane = static_cast<const CookSlotEvent*>(e)->slot;
    if (owns(lane))
        lanes_[lane].dispatch(e);
}

// Sends the whole mask each time, with bit n standing for lane n: lanes 2 and 3 cooking give 4 + 8
// = 12. A VAT_LIB_SIZE of 0 reports under the full-vat kind, any other value under the machine's
// own side.
void VatUi::cookingLanesReport()
{
    const std::uint32_t lanes = cookingLanes_.load();
    if (param(VAT_LIB_SIZE) == 0)
        GUI_App_SetBusyFlag(BUSY_KIND_FULL, lanes);
    else
        GUI_App_SetBusyFlag(vat_ == VAT_ID_LEFT ? BUSY_KIND_LEFT : BUSY_KIND_RIGHT, lanes);
}

void VatUi::onOffKeysSubscribe(bool on)
{
    if (vat_ == VAT_ID_RIGHT)
        on ? subscribe(VAT_KEY_RIGHT_SIG) : unsubscribe(VAT_KEY_RIGHT_SIG);
    if (leftOrFull())
        on ? subscribe(VAT_KEY_LEFT_SIG) : unsubscribe(VAT_KEY_LEFT_SIG);
}

// Shared body of VAT_UI_boilOut, VAT_UI_on and VAT_UI_fault. The on/off key is subscribed on entry
// to one of them and dropped on exit, so substates get the turn-off key without handling it
// themselves.
QState VatUi::onOffKeyAsOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        onOffKeysSubscribe(true);
        return handled();
    case QSIG_EXIT:
        onOffKeysSubscribe(false);
        return handled();
    case VAT_KEY_RIGHT_SIG:
    case VAT_KEY_LEFT_SIG:
        // VAT_UI_switching subscribes no on/off key, so a second press has no effect until a new
        // status or error picks the next state.
        VAT_turnOff(manager_);
        return tran(&VatUi::VAT_UI_switching);
    }
    return super(&VatUi::VAT_UI_operating);
}

// Refused before the settings are loaded and while either vat has a cook running. A granted
// request changes no state here; the move to VAT_UI_energySaving comes with the manager's
// VAT_STATUS_ENERGY_SAVING.
QState VatUi::energySaverRequested()
{
    if (param(SETTINGS_LOADED) == 0 || VAT_anyCookActive(Vat::find(VAT_ID_RIGHT)) != 0 ||
        VAT_anyCookActive(Vat::find(VAT_ID_LEFT)) != 0)
        return unhandled();
    VAT_energySavingRequest(manager_, 1);
    return handled();
}

void VatUi::hiLimitViewShow(std::uint32_t mode)
{
    hiLimitViewMode_.store(mode);
    GUI_App_UpdateVatHoldView(vat_, mode);
}

// Looks the status up in kSteps and acts in a fixed order: store the view, tell the lanes, then
// request the transition. View and lanes are therefore updated before the old state's exit actions
// run, and VAT_UI_recoveryFault, whose exit stores a view again, has the last word on it.
QState VatUi::statusTaken(QEvt const* e)
{
    struct Step {
        QSignal status;
        std::uint8_t view;
        bool lanes;
        QState (VatUi::*next)(QEvt const*);
    };
    // VAT_STATUS_COOKING is the one row that does not reach the lanes; VAT_UI_filter takes that
    // status itself and does pass it on. The faulted and filter rows leave the stored view as it
    // is.
    static constexpr std::array<Step, 9> kSteps{{
        {VAT_STATUS_MELT, VIEW_MELT, true, &VatUi::VAT_UI_melt},
        {VAT_STATUS_LOW_TEMP, VIEW_COOK, true, &VatUi::VAT_UI_lowTemp},
        {VAT_STATUS_READY, VIEW_COOK, true, &VatUi::VAT_UI_ready},
        {VAT_STATUS_COOKING, VIEW_COOK, false, &VatUi::VAT_UI_sendToCookUI},
        {VAT_STATUS_ENERGY_SAVING, VIEW_ENERGY_SAVING, true, &VatUi::VAT_UI_energySaving},
        {VAT_STATUS_FAULTED, NO_VIEW, true, &VatUi::VAT_UI_errorUnknown},
        {VAT_STATUS_HILIMIT_TEST, VIEW_PRESS_HOLD, true, &VatUi::VAT_UI_hiLimitTest},
        {VAT_STATUS_FILTER, NO_VIEW, true, &VatUi::VAT_UI_filter},
        {VAT_STATUS_VALVE_CHECK, VIEW_VALVE_CHECK, true, &VatUi::VAT_UI_valveCheck},
    }};
    if (e->sig == VAT_STATUS_OFF)
        return offTaken(e);
    const auto* step = std::find_if(kSteps.begin(), kSteps.end(), [e](const Step& s) { return s.status == e->sig; });
    if (step == kSteps.end())
        return unhandled();
    if (step->view != NO_VIEW)
        viewStateSet(step->view);
    if (step->lanes)
        lanesDispatch(e);
    if (e->sig == VAT_STATUS_ENERGY_SAVING)
        GUI_App_EnergySaver_Show(vat_, ENERGY_VIEW_PLAIN);
    return tran(step->next);
}

QState VatUi::offTaken(QEvt const* e)
{
    // The lanes see the off status first and their stored states are overwritten with LANE_OFF
    // afterwards, so whatever a lane stores in response does not survive.
    lanesDispatch(e);
    for (std::uint32_t i = firstLane_; i < firstLane_ + laneCount_; ++i)
        NVM_paramSetValue(static_cast<ParamId>(LANE_STATE_BASE + i), LANE_OFF);
    const bool upgrade_pending = param(MENU_UPGRADE_PENDING) == 1;
    const bool node_zero = param(UI_NODE_ID) == 0;
    // A pending menu upgrade on node 0 selects the common view instead of the powered-off one.
    // Either vat stores that view code, but only the right one requests the common step; the left
    // still calls for its powered-off view.
    viewStateSet(upgrade_pending && node_zero ? VIEW_COMMON : VIEW_OFF);
    if (upgrade_pending && node_zero && vat_ == VAT_ID_RIGHT)
        UI_RequestVatCommonState(COMMON_STEP_POWERED_OFF, vat_);
    else
        gCookVATSpecific_SetPoweredOff(vat_);
    GUI_App_HeatIndicator_Remove(vat_);
    return tran(&VatUi::VAT_UI_off);
}

// E44 and E45 get a screen only while RECOVERY_FAULT_VIEW is nonzero, and E63 gets a short delay
// state. Other ids are declined here; VAT_UI_faulted looks them up in kErrorViews when it is
// active.
QState VatUi::errorTaken(const ErrorEvent* e)
{
    if (e->id == VAT_ERROR_E44 || e->id == VAT_ERROR_E45) {
        if (param(RECOVERY_FAULT_VIEW) != 0)
            return tran(e->id == VAT_ERROR_E44 ? &VatUi::VAT_UI_recoveryE44 : &VatUi::VAT_UI_recoveryE45);
        // Without their view nothing would ever clear them.
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E45, errorKind());
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E44, errorKind());
        return handled();
    }
    if (e->id == VAT_ERROR_E63)
        return tran(&VatUi::VAT_UI_riseOfTemp);
    return unhandled();
}

// ---- states -------------------------------------------------------------------------------------

QState VatUi::initial(QEvt const*) { return tran(&VatUi::VAT_UI_waitStart); }

// Everything but the start event is ignored here, status events included, which is why the way
// into VAT_UI_operating asks for the status again.
QState VatUi::VAT_UI_waitStart(QEvt const* e)
{
    if (e->sig == VAT_UI_START_SIG)
        return tran(&VatUi::VAT_UI_operating);
    return super(&VatUi::top);
}

QState VatUi::VAT_UI_operating(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(ENERGY_SAVER_REQ_SIG);
        if (vat_ == VAT_ID_RIGHT) {
            subscribe(LANE_KEY_RIGHT_SIG);
            subscribe(ERROR_ACTIVE_RIGHT_SIG);
        }
        if (leftOrFull()) {
            subscribe(ERROR_ACTIVE_LEFT_SIG);
            subscribe(LANE_KEY_LEFT_SIG);
        }
        return handled();
    case QSIG_EXIT:
        unsubscribe(ENERGY_SAVER_REQ_SIG);
        unsubscribe(LANE_KEY_RIGHT_SIG);
        unsubscribe(ERROR_ACTIVE_RIGHT_SIG);
        unsubscribe(ERROR_ACTIVE_LEFT_SIG);
        unsubscribe(LANE_KEY_LEFT_SIG);
        return handled();
    // Each transition that targets VAT_UI_operating itself, as after a confirmed recovery fault or
    // the E63 delay, goes on to VAT_UI_resync, so the state is chosen anew from a repeated status.
    case QSIG_INIT:
        return tran(&VatUi::VAT_UI_resync);
    case VAT_UI_STOP_SIG:
        // Covers the whole lane array, not just the owned range. The machine's own tunes are
        // stopped by the exit actions of the state being left.
        for (VatUiLane& lane : lanes_)
            lane.tunesRelease();
        return tran(&VatUi::VAT_UI_waitStart);
    case VAT_STATUS_MELT:
    case VAT_STATUS_OFF:
    case VAT_STATUS_LOW_TEMP:
    case VAT_STATUS_READY:
    case VAT_STATUS_COOKING:
    case VAT_STATUS_ENERGY_SAVING:
    case VAT_STATUS_FAULTED:
    case VAT_STATUS_HILIMIT_TEST:
    case VAT_STATUS_FILTER:
    case VAT_STATUS_VALVE_CHECK:
        return statusTaken(e);
    case ERROR_ACTIVE_RIGHT_SIG:
    case ERROR_ACTIVE_LEFT_SIG:
        return errorTaken(static_cast<const ErrorEvent*>(e));
    }
    return super(&VatUi::top);
}

// Shows nothing of its own: entry asks the manager to repeat its status and the error manager for
// a refresh, and the next status or error event, handled in VAT_UI_operating, leads out again.
QState VatUi::VAT_UI_resync(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        VAT_statusRepost(manager_);
        ERROR_refresh(ERROR_getAO());
        return handled();
    }
    return super(&VatUi::VAT_UI_operating);
}

QState VatUi::VAT_UI_switching(QEvt const*) { return super(&VatUi::VAT_UI_operating); }

QState VatUi::VAT_UI_off(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        onOffKeysSubscribe(true);
        if (vat_ == VAT_ID_RIGHT) {
            GUI_App_SetBusyFlag(BUSY_KIND_FULL, 0);
            GUI_App_SetBusyFlag(BUSY_KIND_RIGHT, 0);
        }
        if (leftOrFull())
            GUI_App_SetBusyFlag(BUSY_KIND_LEFT, 0);
        lowTempAlarmArmed_.store(0);
        return handled();
    case QSIG_EXIT:
        onOffKeysSubscribe(false);
        lowTempAlarmArmed_.store(0);
        return handled();
    case VAT_KEY_RIGHT_SIG:
    case VAT_KEY_LEFT_SIG:
        // A nonzero filter flag refuses the key and the vat stays off. Otherwise the manager is
        // asked to switch on, and the machine waits in VAT_UI_switching for the status that
        // follows.
        filterBlocked_ = FILTER_MAIN_vatFlagGet(FILTER_MAIN_getAO(), vat_, 0);
        if (filterBlocked_ != 0)
            return unhandled();
        VAT_onRequest(manager_);
        Play_Tune(TUNE_SWITCH_ON);
        return tran(&VatUi::VAT_UI_switching);
    // Boil-out is entered from here alone: VAT_UI_operating does not list this status, so the
    // machine does not react to it in another state.
    case VAT_STATUS_BOIL_OUT:
        return tran(&VatUi::VAT_UI_boilOut);
    }
    return super(&VatUi::VAT_UI_operating);
}

QState VatUi::VAT_UI_boilOut(QEvt const* e) { return onOffKeyAsOff(e); }

QState VatUi::VAT_UI_on(QEvt const* e) { return onOffKeyAsOff(e); }

QState VatUi::VAT_UI_ready(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        idleSeconds_ = param(ENERGY_SAVING_IDLE_TIME_MIN) * SECONDS_PER_MINUTE;
        subscribe(TICK_1S_SIG);
        lowTempAlarmArmed_.store(param(LOW_TEMP_ALARM) == LOW_TEMP_ALARM_ON ? 1 : 0);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG: {
        lanesDispatch(e);
        if (idleSeconds_ != 0)
            --idleSeconds_;
        // The count stays at 0 once the idle time is over, so the checks below run again each
        // second until the vat leaves this state or the count is reloaded.
        if (idleSeconds_ != 0)
            return handled();
        const std::uint32_t idle_minutes = param(ENERGY_SAVING_IDLE_TIME_MIN);
        if (param(ENERGY_SAVING_ENABLE) != 0)
            return handled();
        const std::uint8_t other = vat_ == VAT_ID_RIGHT ? VAT_ID_LEFT : VAT_ID_RIGHT;
        // If this vat is not ready, or the other one is cooking with its busy flag set, the full
        // idle time starts over: 10 minutes reload 600 seconds. An idle time of 0 never activates
        // energy saving.
        if (idle_minutes != 0 && Get_Current_Vat_Status(vat_) == VAT_STATE_READY &&
            Get_Current_Vat_Status(other) != VAT_STATE_COOKING_BUSY)
            GUI_App_EnergySaver_Activate(vat_);
        else
            idleSeconds_ = idle_minutes * SECONDS_PER_MINUTE;
        return handled();
    }
    case ENERGY_SAVER_REQ_SIG:
        return energySaverRequested();
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (param(LOW_TEMP_ALARM) != 0 &&
            GUI_App_GetActualTemp(vat_) < GUI_App_GetSetPointTemp(vat_) - LANE_KEY_LOW_MARGIN)
            return unhandled();
        lanesDispatch(e);
        return handled();
    case VAT_UI_GUI_REQ_SIG:
        // A request from the screens disarms the low-temperature alarm until it is armed again, by
        // a new entry to this state or by a good temperature while cooking.
        lowTempAlarmArmed_.store(0);
        lanesDispatch(e);
        return handled();
    }
    return super(&VatUi::VAT_UI_on);
}

QState VatUi::VAT_UI_melt(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        lowTempAlarmArmed_.store(0);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        return handled();
    case ENERGY_SAVER_REQ_SIG:
        return energySaverRequested();
    }
    return super(&VatUi::VAT_UI_on);
}

// Sounds the alarm after five low seconds in a row, but only if an earlier state armed it, since
// entry here does not. A vat that comes from melt, which disarms the alarm, therefore passes
// through without a tune.
QState VatUi::VAT_UI_lowTemp(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (param(FRYER_TYPE) == FRYER_TYPE_KT20)
            SIB_blowerSet(SIB_getAO(VAT_ID_RIGHT), nullptr, sib::COIL_BLOWER, 0);
        lowTempSeconds_ = 0;
        lowTempStatus_ = 0;
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        tunes_.stop(TUNE_LOW_TEMP);
        lowTempSeconds_ = 0;
        lowTempStatus_ = 0;
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG: {
        const std::int32_t margin =
            param(LOW_TEMP_ALARM) == LOW_TEMP_ALARM_ON ? LOW_TEMP_MARGIN_ALARM : LOW_TEMP_MARGIN;
        if (GUI_App_GetActualTemp(vat_) > GUI_App_GetSetPointTemp(vat_) - margin) {
            lowTempSeconds_ = 0;
            if (lowTempStatus_ == 1) {
                tunes_.stop(TUNE_LOW_TEMP);
                lowTempStatus_ = 0;
            }
        } else if (lowTempStatus_ == 0 && lowTempAlarmArmed_.load() == 1) {
            // The fifth low tick in a row starts the tune. lowTempStatus_ then stays 1, so the
            // tune is not started again until the temperature has risen above the margin.
            if (++lowTempSeconds_ >= LOW_TEMP_ALARM_SECONDS) {
                tunes_.play(TUNE_LOW_TEMP);
                lowTempStatus_ = 1;
            }
        } else {
            lowTempSeconds_ = 0;
        }
        return handled();
    }
    case ENERGY_SAVER_REQ_SIG:
        return energySaverRequested();
    case VAT_UI_GUI_REQ_SIG:
        lowTempAlarmArmed_.store(0);
        tunes_.stop(TUNE_LOW_TEMP);
        lanesDispatch(e);
        return handled();
    }
    return super(&VatUi::VAT_UI_on);
}

// The cooking state: it keeps the mask of cooking lanes, times low temperatures and feeds the
// lanes. lowTempSeconds_ and lowTempStatus_ are shared with VAT_UI_lowTemp, which zeroes them on
// exit; entry here does not.
QState VatUi::VAT_UI_sendToCookUI(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(SIB_STATUS_TEMPERATURE);
        subscribe(TICK_1S_SIG);
        KEY_MON_soundModeSet(KEY_MON_getAO(), KEY_ENERGY_SAVER, 1);
        cookingLanes_.store(0);
        lowTempTuneOn_ = 0;
        return handled();
    case QSIG_EXIT:
        unsubscribe(SIB_STATUS_TEMPERATURE);
        unsubscribe(TICK_1S_SIG);
        if (lowTempTuneOn_ == 1) {
            tunes_.stop(TUNE_LOW_TEMP);
            lowTempTuneOn_ = 0;
        }
        return handled();
    case TICK_1S_SIG:
        lanesDispatch(e);
        if (lowTempStatus_ == 1)
            ++lowTempSeconds_;  // 8 bits: wraps, and the alarm window comes again
        return handled();
    case SIB_STATUS_TEMPERATURE:
    case VAT_UI_TEMP_RECHECK_SIG: {
        const std::uint8_t status = GUI_App_GetVatTempStatus(vat_);
        if (status == TEMP_STATUS_LOW) {
            lowTempStatus_ = 1;
            if (lowTempSeconds_ >= LOW_TEMP_ALARM_SECONDS) {
                // Posted rather than dispatched, so the lanes get it after the temperature event
                // that is passed on at the end of this case. It is repeated with each low reading
                // while the count is 5 or more.
                QACTIVE_POST(this, &kLaneTempLow);
                if (lowTempAlarmArmed_.load() == 1 && lowTempTuneOn_ == 0 &&
                    lowTempSeconds_ <= LOW_TEMP_TUNE_LAST_SECOND) {
                    tunes_.play(TUNE_LOW_TEMP);
                    lowTempTuneOn_ = 1;
                }
            }
            if (lowTempSeconds_ == LOW_TEMP_TUNE_END_SECOND && lowTempTuneOn_ == 1) {
                tunes_.stop(TUNE_LOW_TEMP);
                lowTempTuneOn_ = 0;
            }
        } else if (status == TEMP_STATUS_OK) {
            // A good reading arms the alarm again from the parameter, even after
            // VAT_UI_GUI_REQ_SIG disarmed it.
            lowTempAlarmArmed_.store(param(LOW_TEMP_ALARM) == LOW_TEMP_ALARM_ON ? 1 : 0);
            lowTempSeconds_ = 0;
            lowTempStatus_ = 0;
            QACTIVE_POST(this, &kLaneTempOk);
            if (lowTempTuneOn_ == 1) {
                tunes_.stop(TUNE_LOW_TEMP);
                lowTempTuneOn_ = 0;
            }
        }
        lanesDispatch(e);
        return handled();
    }
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
    case VAT_COOKING_EXIT_SIG:
    case LANE_TEMP_LOW_SIG:
    case LANE_TEMP_OK_SIG:
        lanesDispatch(e);
        return handled();
    case COOK_REQUEST_RESULT_SIG:
    case COOK_REMAINING_SIG:
    case COOK_DONE_SIG:
    case COOK_SHAKE_SIG:
    case COOK_HOLD_EXPIRED_SIG:
    case COOK_HOLD_REMAINING_SIG:
        laneDispatch(e);
        return handled();
    case COOK_ACTIVE_SIG:
    case COOK_INACTIVE_SIG:
    case COOK_HOLD_START_SIG: {
        laneDispatch(e);
        const std::uint32_t lane = static_cast<const CookSlotEvent*>(e)->slot;
        if (!owns(lane))
            return handled();
        if (e->sig == COOK_ACTIVE_SIG)
            cookingLanes_.fetch_or(1u << lane);
        else
            cookingLanes_.fetch_and(~(1u << lane));
        cookingLanesReport();
        // Instant-on is stopped when the last cooking lane goes into hold. COOK_INACTIVE_SIG
        // clears a lane's bit in the same way but does not stop it.
        if (e->sig == COOK_HOLD_START_SIG && cookingLanes_.load() == 0)
            VAT_instantOnStop(vat_);
        return handled();
    }
    case COOK_CANCELLED_SIG:
        laneDispatch(e);
        // Has the temperature status judged again without waiting for the board's next temperature
        // event.
        QACTIVE_POST(this, &kTempRecheck);
        return handled();
    case VAT_STATUS_FILTER:
        lanesDispatch(e);
        return tran(&VatUi::VAT_UI_filter);
    case VAT_UI_GUI_REQ_SIG:
        lowTempAlarmArmed_.store(0);
        lanesDispatch(e);
        return handled();
    }
    return super(&VatUi::VAT_UI_on);
}

QState VatUi::VAT_UI_energySaving(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeout_.armX(ENERGY_VIEW_TICKS);
        lowTempAlarmArmed_.store(0);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        lowTempAlarmArmed_.store(0);
        return handled();
    // statusTaken has already asked for the plain view on the way in; after 500 ticks in this
    // state the timed view is asked for.
    case VAT_UI_TIMEOUT_SIG:
        GUI_App_EnergySaver_Show(vat_, ENERGY_VIEW_TIMED);
        return handled();
    // The stored view goes back to cooking right away, but the state changes only when the manager
    // reports a new status.
    case ENERGY_SAVER_EXIT_SIG:
        VAT_energySavingRequest(manager_, 0);
        lanesDispatch(e);
        viewStateSet(VIEW_COOK);
        return handled();
    }
    return super(&VatUi::VAT_UI_on);
}

QState VatUi::VAT_UI_filter(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        lowTempAlarmArmed_.store(0);
        return handled();
    // Taken here instead of by the status table because, coming from a filter, the lanes must also
    // get the status and the vat's home view has to be shown.
    case VAT_STATUS_COOKING:
        lanesDispatch(e);
        viewStateSet(VIEW_COOK);
        GUI_App_ShowVatHomeView(vat_);
        return tran(&VatUi::VAT_UI_sendToCookUI);
    }
    return super(&VatUi::VAT_UI_on);
}

QState VatUi::VAT_UI_valveCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        gCookVATSpecific_SetState6(vat_);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        return handled();
    }
    return super(&VatUi::VAT_UI_on);
}

// Parent of the three trip states, so its buttons and temperature handling work in them too.
// hiLimitLatched_ lasts until this state is left; once set, it keeps a falling temperature from
// putting the press-and-hold view back.
QState VatUi::VAT_UI_hiLimitTest(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(SIB_STATUS_TEMPERATURE);
        VAT_hiLimitTestPost(manager_);
        hiLimitTuneState_ = HI_TUNE_NONE;
        return handled();
    case QSIG_EXIT:
        hiLimitViewMode_.store(HOLD_VIEW_PRESS);
        hiLimitLatched_ = 0;
        unsubscribe(SIB_STATUS_TEMPERATURE);
        // The end-of-test alarm asked for while the oil was past the limit.
        tunes_.stop(TUNE_HI_LIMIT);
        return handled();
    case UI_BUTTON_CONFIRM:
        VAT_hiLimitHeatPost(manager_, 1);
        if (hiLimitTuneState_ == HI_TUNE_PAUSED) {
            hiLimitTuneState_ = HI_TUNE_SOUNDING;
            tunes_.play(TUNE_HI_LIMIT);
        }
        return handled();
    case UI_BUTTON_CANCEL:
        VAT_hiLimitHeatPost(manager_, 0);
        if (hiLimitTuneState_ == HI_TUNE_SOUNDING) {
            hiLimitTuneState_ = HI_TUNE_PAUSED;
            tunes_.stop(TUNE_HI_LIMIT);
        }
        return handled();
    case SIB_STATUS_TEMPERATURE: {
        const std::uint32_t locale = param(LOCALE_TYPE);
        GUI_App_InvalidateVatArea(vat_);
        const std::int32_t t = board_temp_tenths(SIB_actualTempGet(manager_ != nullptr ? manager_->board() : SIB_getAO(vat_)));
        if (t > HI_LIMIT_ALARM_TENTHS) {
            VAT_alertFlagSet(manager_);
            hiLimitViewShow(HOLD_VIEW_END);
            tunes_.play(TUNE_HI_LIMIT);
            hiLimitLatched_ = 1;
            return handled();
        }
        // A LOCALE_TYPE other than 0 or 1 gives an end of 0, so a reading of zero or more returns
        // below and the view is not reset.
        const std::uint16_t end = locale == LOCALE_LOW_END ? HI_LIMIT_END_LOW : locale == 0 ? HI_LIMIT_END : 0;
        // Between the end temperature and the alarm limit the view and the tune stay as they are.
        // For locale 0, 3999 tenths divide to 399 and go on, while 4000 give 400 and return.
        if (t / BOARD_TEMP_TENTHS_PER_DEGREE >= end)
            return unhandled();
        if (hiLimitLatched_ == 0) {
            hiLimitViewMode_.store(HOLD_VIEW_PRESS);
            if (hiLimitTuneState_ == HI_TUNE_SOUNDING) {
                hiLimitTuneState_ = HI_TUNE_NONE;
                tunes_.stop(TUNE_HI_LIMIT);
            }
            GUI_App_UpdateVatHoldView(vat_, HOLD_VIEW_PRESS);
        }
        return handled();
    }
    case VAT_HILIMIT_TRIP_1_SIG:
        return tran(&VatUi::VAT_UI_hiLimitTrip1);
    case VAT_HILIMIT_TRIP_2_SIG:
        return tran(&VatUi::VAT_UI_hiLimitTrip2);
    case VAT_HILIMIT_TRIP_3_SIG:
        return tran(&VatUi::VAT_UI_hiLimitTrip3);
    }
    return super(&VatUi::VAT_UI_on);
}

// Common body of the trip states, driven by each one's constant. The view is decided before the
// latch is set: in the other order trip 2, which latches but is not always shown, would never show
// its own view.
QState VatUi::hiLimitTrip(QEvt const* e, const HiLimitTrip& trip)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (trip.always_shown || hiLimitLatched_ == 0)
            hiLimitViewShow(trip.view);
        if (trip.latches)
            hiLimitLatched_ = 1;
        hiLimitTuneState_ = trip.tune_state;
        tunes_.play(TUNE_HI_LIMIT);
        return handled();
    case QSIG_EXIT:
        tunes_.stop(TUNE_HI_LIMIT);
        return handled();
    }
    return super(&VatUi::VAT_UI_hiLimitTest);
}

QState VatUi::VAT_UI_hiLimitTrip1(QEvt const* e)
{
    static constexpr HiLimitTrip kTrip{HOLD_VIEW_HI_1, false, false, HI_TUNE_SOUNDING};
    return hiLimitTrip(e, kTrip);
}

QState VatUi::VAT_UI_hiLimitTrip2(QEvt const* e)
{
    // HI_TUNE_NONE keeps the confirm and cancel buttons from pausing this trip's tune; it is
    // stopped when the state is left.
    static constexpr HiLimitTrip kTrip{HOLD_VIEW_HI_2, false, true, HI_TUNE_NONE};
    return hiLimitTrip(e, kTrip);
}

QState VatUi::VAT_UI_hiLimitTrip3(QEvt const* e)
{
    static constexpr HiLimitTrip kTrip{HOLD_VIEW_END, true, true, HI_TUNE_SOUNDING};
    return hiLimitTrip(e, kTrip);
}

QState VatUi::VAT_UI_fault(QEvt const* e) { return onOffKeyAsOff(e); }

QState VatUi::VAT_UI_alarm(QEvt const*) { return super(&VatUi::VAT_UI_fault); }

// Stays for 10 timer ticks and then has the state chosen anew through VAT_UI_operating. E63 is
// cleared on exit, so a status or key that ends the wait early clears it too.
QState VatUi::VAT_UI_riseOfTemp(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeout_.armX(RISE_OF_TEMP_TICKS);
        return handled();
    case QSIG_EXIT:
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E63, errorKind());
        timeout_.disarm();
        return handled();
    case VAT_UI_TIMEOUT_SIG:
        return tran(&VatUi::VAT_UI_operating);
    }
    return super(&VatUi::VAT_UI_alarm);
}

// Parent of the E44 and E45 states. It owns the view code, the tune and the shown flag, while the
// substates show the message and subscribe the one-second tick. Leaving by any route clears both
// errors, not just a confirmation.
QState VatUi::VAT_UI_recoveryFault(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewStateSet(VIEW_ERROR);
        tunes_.play(TUNE_RECOVERY);
        recoveryFaultShown_.store(1);
        return handled();
    case QSIG_EXIT:
        viewStateSet(GUI_App_GetVatPowerState(vat_));
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E45, errorKind());
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E44, errorKind());
        GUI_App_VatError_Clear(ERROR_VIEW_E44, vat_);
        tunes_.stop(TUNE_RECOVERY);
        recoveryFaultShown_.store(0);
        return handled();
    case TICK_1S_SIG:  // subscribed by the view shown
        GUI_App_InvalidateVatErrorArea(vat_);
        return handled();
    case RECOVERY_CONFIRM_SIG:
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E45, errorKind());
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E44, errorKind());
        return tran(&VatUi::VAT_UI_operating);
    }
    return super(&VatUi::VAT_UI_alarm);
}

QState VatUi::VAT_UI_recoveryE44(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        GUI_App_VatError_Show(ERROR_VIEW_E44, vat_, ERROR_VIEW_DETAIL);
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    }
    return super(&VatUi::VAT_UI_recoveryFault);
}

QState VatUi::VAT_UI_recoveryE45(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        GUI_App_VatError_Show(ERROR_VIEW_E45, vat_, ERROR_VIEW_DETAIL);
        subscribe(TICK_1S_SIG);
        return handled();
    // The time is taken when the state is left, not when the fault appears, and it is stored
    // whether or not the operator confirmed.
    case QSIG_EXIT: {
        ClockTime time{};
        ClockDate date{};
        RTC_timeGet(RTC_getAO(), &time);
        RTC_dateGet(RTC_getAO(), &date);
        const std::array<std::uint8_t, 7> stamp{time.second, time.minute, time.hour, date.day, date.month, date.year, 0};
        if (vat_ == VAT_ID_RIGHT) {
            NVM_paramSet(E45_TIME_RIGHT, stamp.data());
            UIC_TRACE("Right E45 Time Stored");
        } else {
            NVM_paramSet(E45_TIME_LEFT, stamp.data());
            UIC_TRACE("Left E45 Time Stored");
        }
        unsubscribe(TICK_1S_SIG);
        return handled();
    }
    }
    return super(&VatUi::VAT_UI_recoveryFault);
}

QState VatUi::VAT_UI_faulted(QEvt const* e)
{
    switch (e->sig) {
    case ERROR_ACTIVE_RIGHT_SIG:
    case ERROR_ACTIVE_LEFT_SIG: {
        const auto* error = static_cast<const ErrorEvent*>(e);
        // A listed id passes its row to VAT_UI_errorShown through nextErrorRow_. An unlisted one
        // goes to VAT_UI_errorUnknown if its level is 2 and is declined otherwise.
        if (const auto row = error_row(error->id)) {
            nextErrorRow_ = *row;
            return tran(&VatUi::VAT_UI_errorShown);
        }
        if (error->level == ERROR_LEVEL_SHOWN)
            return tran(&VatUi::VAT_UI_errorUnknown);
        return unhandled();
    }
    }
    return super(&VatUi::VAT_UI_fault);
}

// A faulted status does not tell this machine which error is active, so entry asks the error
// manager for a refresh. An error event with a listed id then leads to VAT_UI_errorShown.
QState VatUi::VAT_UI_errorUnknown(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        ERROR_refresh(ERROR_getAO());
        return handled();
    }
    return super(&VatUi::VAT_UI_faulted);
}

// Swallows repeated faulted statuses. If one climbed to VAT_UI_operating, the status table would
// move to VAT_UI_errorUnknown and take down the error being shown.
QState VatUi::VAT_UI_vatError(QEvt const* e)
{
    if (e->sig == VAT_STATUS_FAULTED)
        return handled();
    return super(&VatUi::VAT_UI_faulted);
}

QState VatUi::VAT_UI_errorShown(QEvt const* e)
{
    // In the entry call this still refers to the previous row, so entry binds its own reference
    // after taking over the new index.
    const ErrorView& row = kErrorViews[errorRow_];
    switch (e->sig) {
    case QSIG_ENTRY: {
        // The new row waits in nextErrorRow_ because going from one shown error to another runs
        // this state's exit first, which must stop the tune of the old row.
        errorRow_ = nextErrorRow_;
        const ErrorView& shown = kErrorViews[errorRow_];
        GUI_App_VatError_Show(shown.view, vat_, ERROR_VIEW_DETAIL);
        if (shown.tick)
            subscribe(TICK_1S_SIG);
        if (shown.extra == ErrorExtra::wake_screen)
            gScreenSaver_WakeAndRestart();
        if (shown.extra == ErrorExtra::clear_valve_flag) {
            std::array<std::uint8_t, VALVE_ERROR_COUNT> flags{};
            NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
            // All flags are read and written back together, so the other valve flags keep their
            // values.
            flags[VALVE_ERROR_FLAG_CLEARED_BY_E33] = 0;
            NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
        }
        tunes_.play(shown.tune);
        return handled();
    }
    case QSIG_EXIT:
        tunes_.stop(row.tune);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        GUI_App_InvalidateVatErrorArea(vat_);
        if (row.extra == ErrorExtra::heat_indicator && GUI_App_HeatIndicator_IsShown(vat_) != 0) {
            UIC_TRACE("Remove the Heat indicator in E65 screen");
            GUI_App_HeatIndicator_Remove(vat_);
        }
        return handled();
    }
    return super(&VatUi::VAT_UI_vatError);
}

// ---- construction and access ------------------------------------------------------------------

void VAT_UI_init(std::uint8_t vat, Vat* manager)
{
    g_vat_uis.init("VAT_UI_init", vat, LOC_BAD_VAT, LOC_INIT_TWICE, vat, manager);
}

// Reports a bad id and a machine that is not built yet under different location numbers.
// VAT_UI_postStatic uses find instead, because a vat without a machine is normal there.
VatUi* VAT_UI_getAO(std::uint8_t vat) { return g_vat_uis.get("VAT_UI_getAO", vat, LOC_BAD_VAT, LOC_NOT_BUILT); }

void VAT_UI_setFullVat(VatUi* me, std::uint8_t flag)
{
    if (me == nullptr)
        return;
    if (me->id() != VAT_ID_RIGHT)
        qf::assert_report("VAT_UI_setFullVat", LOC_NOT_VAT_1);
    me->fullVatSet(flag);
}

void VAT_UI_startPost(VatUi* me)
{
    if (me != nullptr)
        QACTIVE_POST(me, &kStart);
}

// Posted to the front of the queue, so the stop is handled before events already waiting; those
// are then ignored in VAT_UI_waitStart.
void VAT_UI_lifoPost(VatUi* me)
{
    if (me != nullptr)
        QACTIVE_POST_LIFO(me, &kStop);
}

void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e)
{
    if (e == nullptr)
        return;
    // Traced before the lookup, so the line appears even when no started machine takes the event.
    UIC_TRACE("vat ui %u signal %u", vat, e->sig);
    VatUi* ui = VatUi::find(vat);
    if (ui != nullptr && ui->prio() != 0)  // started
        QACTIVE_POST(ui, e);
}

// ---- queries ----------------------------------------------------------------------------------------

std::uint8_t VAT_UI_fullVatGet(const VatUi* me) { return me != nullptr ? me->fullVat() : 0; }

std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi* me) { return me != nullptr ? me->lowTempAlarmArmed() : 0; }

std::uint8_t VAT_UI_hiLimitViewGet(const VatUi* me)
{
    return me != nullptr ? static_cast<std::uint8_t>(me->hiLimitView()) : 0;
}

std::uint8_t VAT_UI_recoveryFaultShownGet(const VatUi* me) { return me != nullptr ? me->recoveryFaultShown() : 0; }
