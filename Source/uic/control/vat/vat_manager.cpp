/*
 * Runs each fryer vat as an active object whose hierarchical states drive a heater board, a set of
 * cook slots and the status shown on the screens. The VAT_ functions called from elsewhere mostly
 * post events to that object, and the state handlers act on them one at a time. Results travel
 * back as events to a status target, while the last status, mode and several flags are atomics
 * that queries read directly. A vat has to be built with VAT_init and given its target with
 * VAT_uiAOSet before VAT_enable starts it through startup into the off state.
 */
#include "control/vat/vat_manager.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/boards/board_signals.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_manager.h"
#include "control/vat/menu_groups.h"
#include "control/vat/vat_manager_internal.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <algorithm>

using namespace vat_internal;

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_BAD_VAT = 11;
constexpr int LOC_NOT_BUILT = 12;
constexpr int LOC_NO_TARGET = 13;
constexpr int LOC_BAD_SLOT = 14;
constexpr int LOC_NO_MANAGER = 15;

// Ticks.
constexpr QTimeEvtCtr SENSOR_CHECK_TICKS_LEFT = 1000;
// Shorter than the left delay, so when both vats are enabled together their sensor checks fall at
// different ticks.
constexpr QTimeEvtCtr SENSOR_CHECK_TICKS_RIGHT = 500;
constexpr QTimeEvtCtr OFF_POLL_TICKS = 10;
constexpr QTimeEvtCtr ATO_START_TICKS = 18000;

// Temperatures (tenths) and limits of the on state.
constexpr std::uint16_t ATO_TEMP_FLOOR = 2999;
// Ten degrees in tenths. With a set point of 3500 the oil counts as warm from 3400 upwards,
// provided it is also above the 2999 floor.
constexpr int ATO_BAND = 100;

// VAT_on walks from the first to the last id by incrementing, so the ids of the eight recipe
// parameters must stay contiguous and in this order.
constexpr ParamId MENU_GROUP_ON_FIRST = AUTOMENU_CHANGE_RECIPE1_ON_OFF;
constexpr ParamId MENU_GROUP_ON_LAST = AUTOMENU_CHANGE_RECIPE8_ON_OFF;

// Error ids (the vat's kind).
constexpr std::uint32_t ERR_E33 = VAT_ERROR_E33;
constexpr std::uint32_t ERR_E43 = VAT_ERROR_E43;
constexpr std::uint32_t ERR_E65 = VAT_ERROR_E65;
constexpr std::uint32_t ERR_E69 = VAT_ERROR_E69;
constexpr std::uint8_t E61_NUMBER = 61;
constexpr std::uint8_t PLACE_SYSTEM = 2;
constexpr std::uint8_t ENERGY_TYPE_POPUP_KIND = 35;

constexpr std::uint8_t SIB_OUTPUT_0 = 0;
constexpr std::uint8_t SIB_OUTPUT_1 = 1;
// Slots 0 to 5 belong to lift output 0 and later ones to output 1. COOK_DONE_SIG scans a full half
// from index 6, so slots_ needs at least twelve entries.
constexpr std::uint8_t SLOTS_PER_HALF = 6;
constexpr std::uint8_t LANE_SELECTION_SLOTS = 4;
constexpr std::uint8_t INSTANT_ON_COOKING_MARGIN = 2;

// The state a status stands for, and what it tells the screens.
constexpr std::uint8_t CODE_BY_BUSY_FLAG = 0xFF;
// Holds what one status means to VAT_stateGet, to the screens and to the status target. The event
// lives in the row so that statusPost can post its address without allocating; pool id 0 marks it
// as static, and the framework does not recycle it.
struct StatusRow {
    QSignal status;
    std::uint8_t code;
    std::uint8_t flag;  // the status flag for the screens
    QEvt event;         // what goes to the status target
};
// Searched by status in status_row and by code in VAT_stateSet. The cooking row carries a marker
// instead of a state, because the busy flag decides between two cooking states at the time of the
// query. The two button rows let popup answers travel the same path, and they read back as off.
constexpr std::array<StatusRow, 13> kStatusTable{{
    {VAT_STATUS_MELT, VAT_STATE_MELT, 1, {VAT_STATUS_MELT, 0, 0}},
    {VAT_STATUS_OFF, VAT_STATE_OFF, 0, {VAT_STATUS_OFF, 0, 0}},
    {VAT_STATUS_LOW_TEMP, VAT_STATE_LOW_TEMP, 1, {VAT_STATUS_LOW_TEMP, 0, 0}},
    {VAT_STATUS_READY, VAT_STATE_READY, 1, {VAT_STATUS_READY, 0, 0}},
    {VAT_STATUS_COOKING, CODE_BY_BUSY_FLAG, 0, {VAT_STATUS_COOKING, 0, 0}},
    {VAT_STATUS_ENERGY_SAVING, VAT_STATE_ENERGY_SAVING, 0, {VAT_STATUS_ENERGY_SAVING, 0, 0}},
    {VAT_STATUS_BOIL_OUT, VAT_STATE_BOIL_OUT, 0, {VAT_STATUS_BOIL_OUT, 0, 0}},
    {VAT_STATUS_FAULTED, VAT_STATE_FAULTED, 0, {VAT_STATUS_FAULTED, 0, 0}},
    {VAT_STATUS_HILIMIT_TEST, VAT_STATE_HILIMIT_TEST, 0, {VAT_STATUS_HILIMIT_TEST, 0, 0}},
    {VAT_STATUS_FILTER, VAT_STATE_FILTER, 0, {VAT_STATUS_FILTER, 0, 0}},
    {VAT_STATUS_VALVE_CHECK, VAT_STATE_VALVE_CHECK, 0, {VAT_STATUS_VALVE_CHECK, 0, 0}},
    {UI_BUTTON_CONFIRM, VAT_STATE_OFF, 0, {UI_BUTTON_CONFIRM, 0, 0}},
    {UI_BUTTON_CANCEL, VAT_STATE_OFF, 0, {UI_BUTTON_CANCEL, 0, 0}},
}};

// Returns null for a status without a row. statusPost then sends no event and uses screen flag 0,
// and VAT_stateGet answers off.
const StatusRow* status_row(QSignal status)
{
    const auto* row = std::find_if(kStatusTable.begin(), kStatusTable.end(),
                                   [status](const StatusRow& r) { return r.status == status; });
    return row != kStatusTable.end() ? row : nullptr;
}

// Bare events the object is sent.
constexpr QEvt kEnable{VAT_ENABLE_SIG, 0, 0};
constexpr QEvt kDisable{VAT_DISABLE_SIG, 0, 0};
constexpr QEvt kOnReq{VAT_ON_REQ_SIG, 0, 0};
constexpr QEvt kOffReq{VAT_OFF_REQ_SIG, 0, 0};
constexpr QEvt kMeltExit{VAT_MELT_EXIT_SIG, 0, 0};
constexpr QEvt kBoilOutReq{VAT_BOIL_OUT_REQ_SIG, 0, 0};
constexpr QEvt kEnergySaveEnter{VAT_ENERGY_SAVE_ENTER_SIG, 0, 0};
constexpr QEvt kEnergySaveExit{VAT_ENERGY_SAVE_EXIT_SIG, 0, 0};
constexpr QEvt kHiLimitTest{VAT_HILIMIT_TEST_REQ_SIG, 0, 0};
constexpr QEvt kHiLimitHeatOff{VAT_HILIMIT_HEAT_OFF_SIG, 0, 0};
constexpr QEvt kHiLimitHeatOn{VAT_HILIMIT_HEAT_ON_SIG, 0, 0};
constexpr QEvt kOibSensorFail{VAT_OIB_SENSOR_FAIL_SIG, 0, 0};
constexpr QEvt kDrainValveOpen{VAT_DRAIN_VALVE_OPEN_ERROR_SIG, 0, 0};
constexpr QEvt kFilterModeEnter{VAT_FILTER_MODE_ENTER_SIG, 0, 0};
constexpr QEvt kFilterModeExit{VAT_FILTER_MODE_EXIT_SIG, 0, 0};
constexpr QEvt kResumeFlagClear{VAT_RESUME_FLAG_CLEAR_SIG, 0, 0};
constexpr QEvt kOffFlagSet{VAT_OFF_FLAG_SET_SIG, 0, 0};
constexpr QEvt kEnergyTypeError{VAT_ENERGY_TYPE_ERROR_SIG, 0, 0};
constexpr QEvt kCookingExit{VAT_COOKING_EXIT_SIG, 0, 0};

// Filled by the Vat constructor and emptied by its destructor, so a lookup can fail before
// construction and after destruction.
qf::Published<Vat, VAT_ID_COUNT> g_vats;

// Module variables shared by both managers.
std::atomic<std::uint8_t> g_cooking_relay{0};

// Subscribed once in the initial transition and kept through the states below, so an object also
// receives reports about the other vat's board. Handlers that care must compare the vat number in
// the event, as ownVat does.
constexpr std::array<QSignal, 21> kBoardStatusSignals{
    SIB_STATUS_HOT_HI_3,      SIB_STATUS_HOT_HI_2,        SIB_STATUS_HOT_HI_1,     SIB_STATUS_HEATING_FAIL,
    SIB_STATUS_IGNITION_LOCKOUT, SIB_STATUS_BLOWER_FAIL,  SIB_STATUS_BLOWER_CFG_FAIL, SIB_STATUS_PROBE_FAIL,
    SIB_STATUS_NOT_HEATING,   SIB_STATUS_BLOWER_SWITCH_FAIL, SIB_STATUS_COMM_FAIL,  SIB_STATUS_ATO_PROBE,
    SIB_STATUS_HEAT_RELAY,    SIB_STATUS_DRAIN,           SIB_STATUS_INPUT_12,     SIB_STATUS_RATE_OF_RISE,
    SIB_STATE_UNCONFIGURED,   SIB_STATE_BIT2,             SIB_STATE_NONE,          SIB_STATE_BIT3,
    SIB_STATUS_HOT_HI_1_CLEARED,
};

// A null manager is reported and the event dropped. The event is queued by address, so it must
// outlive this call; the constant events above do.
void post(Vat* me, QEvt const* e, const char* where)
{
    if (vat_check(me, where))
        QACTIVE_POST(me, e);
}

void post_to_vat(std::uint8_t vat, QEvt const* e, const char* where) { post(VAT_getAO(vat), e, where); }

// The event is allocated after the manager check, so a null manager takes nothing from the event
// pool. The slot number is not checked here; slotDispatch does that on arrival.
void post_slot(Vat* me, QSignal sig, std::uint32_t slot, const char* where)
{
    if (vat_check(me, where))
        QACTIVE_POST(me, qf::new_event<CookSlotEvent>(sig, slot));
}

// Keeps the low eight bits of the parameter, so a stored 256 would read as 0.
std::uint8_t param8(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

}  // namespace

namespace vat_internal {

// Set when the sensor failure arrives during cooking with basic auto filter at 0, and cleared on
// entry to the off state or by VAT_sharedFlagsReset.
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_oib_sensor_failed{};
std::array<std::atomic<std::uint8_t>, VAT_ID_COUNT> g_oil_level_fault{};
std::atomic<std::uint8_t> g_boil_out_e65{0};

// Callers must act on the returned value: the report alone does not stop them from going on with a
// null pointer.
bool vat_check(const Vat* me, const char* where)
{
    if (me == nullptr)
        qf::assert_report(where, LOC_NO_MANAGER);
    return me != nullptr;
}

std::uint8_t locale_type() { return param8(LOCALE_TYPE); }
std::uint8_t energy_type() { return param8(ENERGY_TYPE); }
std::uint8_t basic_auto_filter() { return param8(BASIC_AUTO_FILTER); }
std::uint8_t fryer_type() { return param8(FRYER_TYPE); }
// Either special setting is enough to forbid the register write, so both must hold other values.
bool reg14_allowed() { return locale_type() != LOCALE_SPECIAL && energy_type() != ENERGY_TYPE_SPECIAL; }

void view_state_set(std::uint8_t vat, std::uint8_t view) { NVM_vatViewStateSet(vat, &view); }

// Tells whether a valve error is present that should suppress E65. Flags 2 and 3 are left out, so
// flag 2 alone does not suppress it while flag 4 does. A flag counts when it equals 1; other
// nonzero values do not.
bool valve_error_blocks_e65()
{
    std::array<std::uint8_t, VALVE_ERROR_COUNT> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    // The highest index is 7, so VALVE_ERROR_COUNT must not drop below 8.
    constexpr std::array<std::size_t, 6> kBlocking{0, 1, 4, 5, 6, 7};
    return std::any_of(kBlocking.begin(), kBlocking.end(), [&](std::size_t i) { return flags[i] == 1; });
}

}  // namespace vat_internal

// ---- construction ---------------------------------------------------------------------------

Vat::Vat(std::uint8_t vat, SibBoard* board)
    : QActive(&Vat::initial),
      id_(vat),
      board_(board),
      errorKind_(vat == VAT_ID_RIGHT ? ERROR_KIND_RIGHT : ERROR_KIND_LEFT)
{
    // Each slot learns its own index, which is the number that slot events carry. This comes
    // before publishing, so whoever finds the vat sees slots that are already set up.
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        slots_[i].setup(this, vat, i);
    g_vats.publish(vat, this);
}

Vat::~Vat() { g_vats.withdraw(id_, this); }

// Used where the other vat may legitimately not exist; callers have to test the result for null.
Vat* Vat::find(std::uint8_t vat) { return g_vats.find(vat); }

bool Vat::anyCookActive() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const CookSlot& s) { return s.active(); });
}

// ---- helpers -------------------------------------------------------------------------------

void Vat::statusPost(QSignal status)
{
    // Loaded once, so the null test and the post use the same pointer even if statusTargetSet runs
    // in between. A missing target is reported, yet the status and the screen flag below are still
    // updated.
    QActive* target = statusTarget_.load();
    if (target == nullptr)
        qf::assert_report("VAT_statusPost", LOC_NO_TARGET);
    const StatusRow* row = status_row(status);
    if (row != nullptr && target != nullptr)
        QACTIVE_POST(target, &row->event);
    // Stored even when nothing was posted. VAT_stateGet, VAT_statusRepost and the start checks for
    // cooking all work from this value, not from the state machine's current state.
    lastStatus_.store(status);
    GUI_App_SetVatStatusFlag(id_, row != nullptr ? row->flag : 0);
}

void Vat::errorRaise(std::uint32_t error_id)
{
    // The low temperature popup is taken down before the error is raised. This member raises any
    // id it is given; the valve check for E65 sits in VAT_errorRaise, so calling the member
    // directly bypasses it.
    lowTempPopupClear();
    ERROR_set(ERROR_getAO(), error_id, errorKind_);
}

// The cast is unchecked, so call this for signals that carry a SibStatusEvent.
bool Vat::ownVat(QEvt const* e) const { return static_cast<const SibStatusEvent*>(e)->vat == id_; }

std::int32_t Vat::eventTemperature(QEvt const* e) const
{
    // The mask removes the bits outside the temperature field before the conversion to tenths;
    // left in, they would distort the reading.
    return board_temp_tenths(static_cast<std::uint16_t>(static_cast<const SibValueEvent*>(e)->value & TEMPERATURE_MASK));
}

std::uint16_t Vat::tuningField(std::uint8_t field) const
{
    return NVM_vatLibFieldGetValue(field, gAR_Base_GetVATTuningId());
}

void Vat::slotsDispatch(QEvt const* e)
{
    // Runs the slot machines directly, in index order, inside the handling of the current event.
    // When this returns, the slots have already reacted.
    for (CookSlot& s : slots_)
        s.dispatch(e);
}

void Vat::slotDispatch(QEvt const* e)
{
    // Signals routed here must carry an event derived from CookSlotEvent, including COOK_START_SIG
    // with its larger event. An index beyond the last slot is reported and the event dropped.
    const std::uint32_t i = static_cast<const CookSlotEvent*>(e)->slot;
    if (i >= slots_.size()) {
        qf::assert_report_id("VAT_slot", LOC_BAD_SLOT, static_cast<int>(i));
        return;
    }
    slots_[i].dispatch(e);
}

// Queues one cancel per slot to this same object. The slots are therefore not cancelled yet when
// this returns; that happens once the queued events reach a state that handles COOK_CANCEL_SIG,
// such as VAT_cooking.
void Vat::cooksStop()
{
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        QACTIVE_POST(this, qf::new_event<CookSlotEvent>(COOK_CANCEL_SIG, i));
}

void Vat::forward(QEvt const* e)
{
    // The received event itself is passed on, not a copy. The framework's reference count keeps a
    // pooled event alive until the target has processed it too.
    if (QActive* target = statusTarget_.load())
        QACTIVE_POST(target, e);
    else
        qf::assert_report("VAT_statusPost", LOC_NO_TARGET);
}

void Vat::laneSelectionsRestore()
{
    for (std::uint32_t s = 0; s < LANE_SELECTION_SLOTS; ++s) {
        // The selected lane is counted from 1 and 0 means no selection. A value of 3 therefore
        // addresses lane index 2 in the calls below.
        const std::uint32_t selected = gLaneProducts_GetSelectedLane(s);
        if (selected == 0)
            continue;
        gLaneProducts_DeselectOtherLanes(selected - 1);
        gCook_SetLaneSelect(static_cast<int>(selected - 1), 0);
    }
}

void Vat::lowTempPopupClear()
{
    if (gCommon_IsLowTempPopupActive() != 0)
        clearLowTempPopupMsg();
}

void Vat::vatOneBoardIdle()
{
    // This is the right vat's board whichever vat is running the code. Demo mode uses it to take
    // away that board's set point and stop its blower.
    SibBoard* right = SIB_getAO(VAT_ID_RIGHT);
    SIB_setPointWrite(right, nullptr, 0);
    SIB_blowerSet(right, nullptr, sib::COIL_BLOWER, 0);
}

// ---- states: top level ----------------------------------------------------------------------

QState Vat::initial(QEvt const*)
{
    // Done in the initial transition, so the reports arrive even while the vat is disabled.
    for (QSignal s : kBoardStatusSignals)
        subscribe(s);
    subscribe(VIB_STATUS_COMM_FAIL);
    // The vat counts as off from the start, before VAT_off has been entered for the first time.
    offState_.store(1);
    return tran(&Vat::VAT_disabled);
}

QState Vat::VAT_disabled(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("VAT Disabled %u", id_);
        return handled();
    case VAT_ENABLE_SIG:
        return tran(&Vat::VAT_enabled);
    // A disabled vat just raises the error and stays where it is. VAT_enabled handles the same
    // signal by also moving to the faulted state.
    case VAT_DRAIN_VALVE_OPEN_ERROR_SIG:
        UIC_TRACE("Vat manager: VIB_DRAIN_VALVE_OPEN_ERROR");
        errorRaise(ERR_E33);
        return handled();
    }
    return super(&Vat::top);
}

QState Vat::VAT_enabled(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Board and timer are started here and stopped in the exit branch, so disabling from a
        // nested state also stops them.
        SIB_start(board_, nullptr);
        // Armed without an interval, so it fires once per entry and the sensor check is not
        // repeated while the vat stays enabled.
        sensorCheck_.armX(id_ == VAT_ID_LEFT ? SENSOR_CHECK_TICKS_LEFT : SENSOR_CHECK_TICKS_RIGHT);
        e36Active_ = 0;
        subscribe(SYSTEM_CONFIG_SIG);
        energySavingBeforeFilter_ = 0;
        UIC_TRACE("VAT Enable %u", id_);
        return handled();
    case QSIG_EXIT:
        SIB_stop(board_, nullptr);
        sensorCheck_.disarm();
        unsubscribe(SYSTEM_CONFIG_SIG);
        return handled();
    // Enabling leads through VAT_startup, so the board configuration is written again after each
    // disable and enable.
    case QSIG_INIT:
        offState_.store(1);
        filterFromOff_.store(0);
        return tran(&Vat::VAT_startup);
    case SIB_STATUS_HOT_HI_3:
    case SIB_STATUS_COMM_FAIL:
    case VIB_STATUS_COMM_FAIL:
    case VAT_VIB_FAIL_SIG:
        return enabledFault(e);
    // Consumed here so that a report not handled by a nested state ends without any effect.
    case SIB_STATUS_INPUT_12:
        return handled();
    case SYSTEM_CONFIG_SIG:
        return tran(&Vat::VAT_faulted);
    case VAT_DISABLE_SIG:
        return tran(&Vat::VAT_disabled);
    case VAT_DRAIN_VALVE_OPEN_ERROR_SIG:
        UIC_TRACE("Vat manager: VIB_DRAIN_VALVE_OPEN_ERROR");
        errorRaise(ERR_E33);
        return tran(&Vat::VAT_faulted);
    case VAT_SENSOR_CHECK_SIG:
        // Each vat looks at its own parameter and raises E43 with its own kind. ERROR_set is
        // called directly, so a low temperature popup stays up and the vat does not change state.
        if (id_ == VAT_ID_LEFT && NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_LEFT) == 1)
            ERROR_set(ERROR_getAO(), ERR_E43, ERROR_KIND_LEFT);
        if (id_ == VAT_ID_RIGHT && NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT) == 1)
            ERROR_set(ERROR_getAO(), ERR_E43, ERROR_KIND_RIGHT);
        return handled();
    case VAT_RECIPES_MISSING_SIG:
        errorRaise(ERR_E69);
        return tran(&Vat::VAT_faulted);
    case VAT_ENERGY_TYPE_ERROR_SIG:
        // The popup and the history entry belong to the right vat alone, so sending the signal to
        // both vats records the error once. Either vat goes to the faulted state.
        if (id_ == VAT_ID_RIGHT) {
            UI_ClosePopup();
            UI_ClearKeypadActive();
            gSystemErrorPopup_ShowVatError(ENERGY_TYPE_POPUP_KIND);
            NVM_errorHistoryAdd(E61_NUMBER, PLACE_SYSTEM);
            UIC_TRACE("E61 thrown in Vat Manager");
        }
        return tran(&Vat::VAT_faulted);
    }
    return super(&Vat::top);
}

QState Vat::VAT_startup(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Passes this object to the board and then waits; SIB_CONFIG_DONE_SIG moves the vat on to
        // off.
        SIB_configWrite(board_, this);
        return handled();
    case SIB_CONFIG_DONE_SIG:
        return tran(&Vat::VAT_off);
    case SIB_STATUS_COMM_FAIL:
        // A report about the other board is declined, which hands it to VAT_enabled and its fault
        // handling. A failure of the vat's own board during startup instead switches the relay
        // off, restarts the board and continues to the off state.
        if (!ownVat(e))
            return unhandled();
        SIB_vRelayOffWrite(board_, nullptr);
        SIB_start(board_, nullptr);
        return tran(&Vat::VAT_off);
    }
    return super(&Vat::VAT_enabled);
}

QState Vat::VAT_off(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        atoAllowedVatOn_ = 1;
        g_boil_out_e65.store(0);
        gCook_ClearLowTempAlarmPending();
        gHoldTimers_ClearExpired(1);
        SIB_vRelayOffWrite(board_, nullptr);
        cookStarted_ = 0;
        GUI_App_JibError_Clear(id_);
        // True while the filter is working on this vat with a nonzero status and a flag other than
        // 1. In that case offState_ keeps its present value, and a later signal such as
        // VAT_FILTER_MODE_EXIT_SIG sets it to 1.
        const bool filtering_here = FILTER_MAIN_vatGet(FILTER_MAIN_getAO()) == id_ && getFilterstatus() != 0 &&
                                    FILTER_MAIN_flagGet() != 1;
        if (!filtering_here)
            offState_.store(1);
        // Zeroes the set point on the board only. The member setPoint_ is reloaded in the exit
        // branch, before the next state can use it.
        SIB_setPointWrite(board_, nullptr, 0);
        SIB_coil22Write(board_, nullptr);
        SIB_atoAlarmReset(board_);
        // Clears errors of this vat's kind, so those of the other vat remain.
        ERROR_clearAll(ERROR_getAO(), errorKind_);
        meltSkipped_.store(0);
        statusPost(VAT_STATUS_OFF);
        SIB_hotReachedClear(board_);
        recoveryTick_.disarm();
        recoveryRunning_ = 0;
        UIC_TRACE("i am in off");
        mode_.store(VAT_MODE_OFF);
        alarmCode_ = 0;
        CAN_Send_Lon_Alarm_Status(0, id_, 0);
        UIC_TRACE("Vat off entry ");
        // Repeats every 10 ticks for as long as the vat is off, so a heat indicator that appears
        // after entry is still removed.
        poll_.armX(OFF_POLL_TICKS, OFF_POLL_TICKS);
        SIB_outputCoilWrite(board_, nullptr, SIB_OUTPUT_0, 0);
        SIB_outputCoilWrite(board_, nullptr, SIB_OUTPUT_1, 0);
        laneSelectionsRestore();
        lowTempPopupClear();
        // The failure flags last until the vat has been turned off, which makes entering this
        // state the way to acknowledge them.
        g_oib_sensor_failed[id_].store(0);
        g_oil_level_fault[id_].store(0);
        FILTER_setPointRestoredClear();
        FILTER_oibCheckPendingClear(id_);
        inFilterMode_ = 0;
        return handled();
    }
    case QSIG_EXIT:
        VAT_menuGroupAppliedClear();
        // Demo mode leaves with set point 0, stores 0 for the right vat and idles the right board.
        // Otherwise the stored whole degrees are converted to tenths, so 350 becomes 3500.
        if (getDemoMode() != 0) {
            setPointUpdate(0);
            NVM_paramSetValue(SET_POINT_RIGHT, 0);
            vatOneBoardIdle();
        } else {
            setPoint_.store(static_cast<std::uint16_t>(NVM_paramGetValue(set_point_param(id_)) * BOARD_TEMP_TENTHS_PER_DEGREE));
        }
        SIB_hotReachedClear(board_);
        // Leaving for any state, filtering included, clears the flag. Filtering can also clear or
        // set it while the vat is off, through the two flag signals below.
        offState_.store(0);
        UIC_TRACE("i am in off exit");
        poll_.disarm();
        return handled();
    case VAT_ON_REQ_SIG:
        // A transition carries no data, so the purpose is stored first for the states that follow.
        // Heating and the high limit test go through VAT_valveRetry, while boil out goes straight
        // to VAT_initState.
        pendingAction_ = VAT_PENDING_HEATING;
        SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 0);
        UIC_TRACE("Vat on request");
        return tran(&Vat::VAT_valveRetry);
    case VAT_BOIL_OUT_REQ_SIG:
        SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 0);
        pendingAction_ = VAT_PENDING_BOIL_OUT;
        return tran(&Vat::VAT_initState);
    case VAT_HILIMIT_TEST_REQ_SIG:
        pendingAction_ = VAT_PENDING_HILIMIT_TEST;
        return tran(&Vat::VAT_valveRetry);
    case FIB_VAT_REQ_SIG:
    case VAT_FILTER_MODE_ENTER_SIG:
        return tran(&Vat::filteration_on_off_state);
    case VAT_OFF_REQ_SIG:
        return handled();
    case UI_BUTTON_CONFIRM:
        // The upgrade starts when one is pending and this is node 0; on other nodes the
        // confirmation has no effect here.
        if (NVM_paramGetValue(MENU_UPGRADE_PENDING) == 1 && NVM_paramGetValue(UI_NODE_ID) == 0)
            GUI_App_SwUpgrade_StartAfterVatOff();
        return handled();
    case FIB_VAT_OK_TO_FILTER_SIG:
    case VAT_FILTER_MODE_EXIT_SIG:
    case VAT_OFF_FLAG_SET_SIG:
        offState_.store(1);
        return handled();
    case VAT_RESUME_FLAG_CLEAR_SIG:
        offState_.store(0);
        return handled();
    case VAT_POLL_SIG:
        if (GUI_App_HeatIndicator_IsShown(id_) != 0) {
            UIC_TRACE("Remove the Heat indicator when you vat off state");
            GUI_App_HeatIndicator_Remove(id_);
        }
        return handled();
    }
    return super(&Vat::VAT_enabled);
}

QState Vat::VAT_on(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        VAT_menuGroupTimesLoad();
        const int t = board_temp_tenths(SIB_actualTempGet(board_));
        // Above 299.9 degrees and no more than ten degrees under the set point, the 18000 tick
        // delay starts at once. If the oil is colder, VAT_ON_SECOND_SIG starts it later.
        if (t > ATO_TEMP_FLOOR && t >= setPoint_.load() - ATO_BAND) {
            UIC_TRACE("VAT temp is OK");
            atoStopped_ = 0;
            atoStart_.armX(ATO_START_TICKS);
        }
        onSecond_.armX(TICKS_PER_SECOND, TICKS_PER_SECOND);
        energySavingBeforeFilter_ = 0;
        heatingFailureLatch_ = 0;
        VAT_menuGroupApplyOnce();
        return handled();
    }
    case QSIG_EXIT: {
        // The allowance is withdrawn whenever the vat leaves the on state, so the next run has to
        // wait out the delay again.
        NVM_paramSetValue(per_vat(ATO_ALLOWED_LEFT, id_), 0);
        NVM_paramSetValue(per_vat(HEAT_RELAY_CYCLES_LEFT, id_), heatRelayCycles_);
        // The base ids name the left vat and per_vat turns them into this vat's ids. The minutes
        // of this run are added to both counters.
        for (ParamId base : {VAT_ON_MINUTES_LEFT, VAT_ON_MINUTES_TOTAL_LEFT}) {
            const ParamId id = per_vat(base, id_);
            NVM_paramSetValue(id, NVM_paramGetValue(id) + onMinutes_);
        }
        // Reset after being added, otherwise the next exit would count the same minutes again.
        onMinutes_ = 0;
        onMinute_.disarm();
        atoStart_.disarm();
        onSecond_.disarm();
        oibMonitorDrive(id_, 0, nullptr);
        energySavingBeforeFilter_ = 0;
        lowTempPopupClear();
        lastRorTime_ = 0;
        return handled();
    }
    case QSIG_INIT:
        return tran(&Vat::VAT_initState);
    case VAT_OFF_REQ_SIG:
        // The slots see the off request before the transition, while the cooking state has not
        // been left yet.
        slotsDispatch(e);
        return tran(&Vat::VAT_off);
    case VAT_ON_MINUTE_SIG:
        ++onMinutes_;
        GUI_App_VatLockFlag(1, 1);
        return handled();
    case SIB_STATUS_HOT_HI_2:
    case SIB_STATUS_HOT_HI_1:
    case SIB_STATUS_HEATING_FAIL:
    case SIB_STATUS_IGNITION_LOCKOUT:
    case SIB_STATUS_BLOWER_FAIL:
    case SIB_STATUS_PROBE_FAIL:
    case SIB_STATUS_NOT_HEATING:
    case SIB_STATUS_BLOWER_SWITCH_FAIL:
    case SIB_STATUS_ATO_PROBE:
    case SIB_STATUS_HEAT_RELAY:
    case SIB_STATUS_DRAIN:
    case SIB_STATUS_RATE_OF_RISE:
    case SIB_STATE_UNCONFIGURED:
        return boardFault(e);
    case VAT_ATO_START_SIG:
        NVM_paramSetValue(per_vat(ATO_ALLOWED_LEFT, id_), 1);
        UIC_TRACE("ATO start timer expired");
        return handled();
    case VAT_ON_SECOND_SIG: {
        const int t = board_temp_tenths(SIB_actualTempGet(board_));
        // Held as a signed int, so a set point of 0 in demo mode gives a limit of -100 instead of
        // wrapping to a huge number.
        const int s = setPoint_.load();
        const bool warm = t > ATO_TEMP_FLOOR && t >= s - ATO_BAND;
        // Oil that has cooled stops the delay and withdraws the allowance, once per drop thanks to
        // atoStopped_. VAT_STATE_COOKING_BUSY is exempt, so a temperature dip in that state does
        // not restart the wait. When the oil is warm again the full delay starts over.
        if (!warm && VAT_stateGet(this) != VAT_STATE_COOKING_BUSY) {
            if (atoStopped_ == 0) {
                UIC_TRACE("ATO Timer stopped because of low temp");
                atoStopped_ = 1;
                NVM_paramSetValue(per_vat(ATO_ALLOWED_LEFT, id_), 0);
                atoStart_.disarm();
            }
        } else if (warm && atoStopped_ == 1) {
            atoStopped_ = 0;
            atoStart_.armX(ATO_START_TICKS);
            UIC_TRACE("ATO start timer started");
        }
        // One enabled group is enough to call for the check, so the loop stops at the first match
        // and the check runs at most once a second.
        for (ParamId p = MENU_GROUP_ON_FIRST; p <= MENU_GROUP_ON_LAST; ++p) {
            if (NVM_paramGetValue(p) == 1) {
                VAT_menuGroupChangeCheck();
                break;
            }
        }
        return handled();
    }
    }
    return super(&Vat::VAT_enabled);
}

QState Vat::VAT_cooking(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // These two signals are wanted during cooking alone; the exit branch drops both
        // subscriptions.
        subscribe(TICK_1S_SIG);
        subscribe(GUI_COOK_REQUEST_SIG);
        statusPost(VAT_STATUS_COOKING);
        mode_.store(VAT_MODE_COOKING);
        if (reg14_allowed())
            SIB_reg14Write(board_, nullptr, REG14_HEAT);
        instantOn_.armX(TICKS_PER_SECOND, TICKS_PER_SECOND);
        cookStarted_ = 0;
        if (getDemoMode() != 0) {
            setPoint_.store(0);
            vatOneBoardIdle();
        }
        return handled();
    case QSIG_EXIT:
        // Tells the status target that cooking has ended, whichever transition caused it.
        forward(&kCookingExit);
        unsubscribe(TICK_1S_SIG);
        SIB_instantOnTimeWrite(board_, nullptr, 0);
        step_.disarm();
        unsubscribe(GUI_COOK_REQUEST_SIG);
        instantOn_.disarm();
        g_cooking_relay.store(0);
        UIC_TRACE("OnCooking EXIT");
        return handled();
    case COOK_START_SIG: {
        // Takes the longer of the new time and the one on the board, so another cook cannot
        // shorten it. With 40 on the board and 25 requested, 40 is written.
        const std::uint16_t time =
            std::max(instantOnTimeOf(static_cast<const CookStartEvent*>(e)), SIB_instantOnTimeGet(board_));
        // The start limit lies one below the stop limit used in TICK_1S_SIG. With set point 350
        // and a margin of 5, the time is written up to 356 and cancelled from 358; at 357 neither
        // happens, which avoids switching back and forth.
        if (getDemoMode() == 0 &&
            GUI_App_GetActualTemp(id_) <= GUI_App_GetSetPointTemp(id_) + tuningField(TUNING_INSTANT_ON_MARGIN) + 1) {
            SIB_instantOnTimeWrite(board_, nullptr, time);
            UIC_TRACE("Instant on Time start at  %u-------------------", time);
        }
        slotDispatch(e);
        RTC_idleTimerReset();
        return handled();
    }
    case COOK_ACTIVE_SIG: {
        SIB_coil19Write(board_, nullptr);
        const std::uint32_t slot = static_cast<const CookSlotEvent*>(e)->slot;
        // With the basket lift enabled, the slot's half selects the output: slot 3 switches output
        // 0 on, slot 7 output 1.
        if (NVM_paramGetValue(BASKET_LIFT) != 0)
            SIB_outputCoilWrite(board_, nullptr, slot >= SLOTS_PER_HALF ? SIB_OUTPUT_1 : SIB_OUTPUT_0, 1);
        forward(e);
        return handled();
    }
    case COOK_INACTIVE_SIG:
        forward(e);
        // Cooking ends when the slots all report idle(). The relay and lift steps in the next case
        // use the weaker test that no slot is active().
        if (std::all_of(slots_.begin(), slots_.end(), [](const CookSlot& s) { return s.idle(); }))
            return tran(&Vat::VAT_heat);
        return handled();
    case COOK_CANCELLED_SIG:
    case COOK_DONE_SIG: {
        forward(e);
        // The shared flag keeps the relay write from being repeated when further cooks end before
        // the operator responds. COOK_DONE_ACK_SIG or leaving the state rearms it.
        if (!anyCookActive() && g_cooking_relay.load() == 0) {
            SIB_vRelayOnWrite(board_, nullptr);
            g_cooking_relay.store(1);
        }
        const std::uint32_t slot = static_cast<const CookSlotEvent*>(e)->slot;
        // Finds the start of the half that contains the slot. Slot 8 gives 6, so slots 6 to 11 are
        // checked, and the lift output is released once none of them is active.
        const std::uint32_t first = slot >= SLOTS_PER_HALF ? SLOTS_PER_HALF : 0;
        const bool half_active = std::any_of(slots_.begin() + first, slots_.begin() + first + SLOTS_PER_HALF,
                                             [](const CookSlot& s) { return s.active(); });
        if (NVM_paramGetValue(BASKET_LIFT) != 0 && !half_active)
            SIB_outputCoilWrite(board_, nullptr, first == 0 ? SIB_OUTPUT_0 : SIB_OUTPUT_1, 0);
        return handled();
    }
    // Reports from the slots go out to the status target. The group after it runs the other way,
    // from the operator to a single slot.
    case COOK_REMAINING_SIG:
    case COOK_SHAKE_SIG:
    case COOK_HOLD_START_SIG:
    case COOK_HOLD_EXPIRED_SIG:
    case COOK_HOLD_REMAINING_SIG:
        forward(e);
        return handled();
    case COOK_CANCEL_SIG:
    case COOK_SHAKE_ACK_SIG:
    case COOK_HOLD_ACK_SIG:
    case COOK_HOLD_STOP_SIG:
        slotDispatch(e);
        return handled();
    case COOK_DONE_ACK_SIG:
        g_cooking_relay.store(0);
        slotDispatch(e);
        UIC_TRACE("I am in COOK DONE ACK");
        return handled();
    case TICK_1S_SIG:
        // Ends the instant-on time once the oil is more than the margin plus 2 above the set
        // point. A time of 0 on the board means none is running, so nothing is written.
        if (SIB_instantOnTimeGet(board_) != 0 &&
            GUI_App_GetActualTemp(id_) >
                GUI_App_GetSetPointTemp(id_) + tuningField(TUNING_INSTANT_ON_MARGIN) + INSTANT_ON_COOKING_MARGIN)
            SIB_instantOnTimeWrite(board_, nullptr, 0);
        slotsDispatch(e);
        return handled();
    case GUI_COOK_REQUEST_SIG:
        // A library size of 0 offers the request to all slots. Otherwise the product update flag
        // chooses: 0 or 1 means slots 0 and 1, higher values mean slots 2 onwards.
        if (NVM_paramGetValue(VAT_LIB_SIZE) == 0) {
            slotsDispatch(e);
        } else if (GUI_App_GetProductUpdateFlag() <= 1) {
            slots_[0].dispatch(e);
            slots_[1].dispatch(e);
        } else {
            for (std::uint32_t i = 2; i < slots_.size(); ++i)
                slots_[i].dispatch(e);
        }
        return handled();
    case FIB_VAT_OK_TO_FILTER_SIG:
    case VAT_FILTER_MODE_EXIT_SIG:
        statusPost(VAT_STATUS_COOKING);
        UIC_TRACE(" i am in Cook mode");
        mode_.store(VAT_MODE_COOKING);
        // Oil below the ready band after filtering gets full duty when basic auto filter is 0. A
        // remaining sensor time count or a pending sensor check holds this back.
        if (board_temp_tenths(SIB_actualTempGet(board_)) < setPoint_.load() - READY_BAND && basic_auto_filter() == 0) {
            if (VIB_oibTimeCountGet(id_) > 0) {
                UIC_TRACE("Filtration not completed with AIF satisfied");
            } else if (FILTER_oibCheckPendingGet(id_) == 0) {
                SIB_dutyCycleWrite(board_, nullptr, DUTY_FULL);
                UIC_TRACE("1- Set Max Duty cycle");
            }
        }
        return handled();
    case FIB_VAT_REQ_SIG:
    case VAT_FILTER_MODE_ENTER_SIG:
        // Changes what is reported, not the state, so cooks in the slots keep running during
        // filter mode. The exit signals above put status and mode back to cooking.
        statusPost(VAT_STATUS_FILTER);
        UIC_TRACE(" i am in filter mode");
        mode_.store(VAT_MODE_FILTER);
        return handled();
    case VAT_OIB_SENSOR_FAIL_SIG: {
        const std::uint8_t baf = basic_auto_filter();
        // Goes through the free function so that an active valve error can suppress E65. The vat
        // moves to the faulted state even when the error was suppressed.
        VAT_errorRaise(this, ERR_E65);
        if (baf == 0) {
            g_oib_sensor_failed[id_].store(1);
            UIC_TRACE("oib sensor fail");
        }
        return tran(&Vat::VAT_faulted);
    }
    case VAT_INSTANT_ON_SIG:
        // Skipped in VAT_STATE_COOKING_BUSY, since VAT_stateGet separates the two by the busy
        // flag.
        if (VAT_stateGet(this) == VAT_STATE_COOKING)
            instantOnControl(true);
        return handled();
    case VAT_UI_GUI_REQ_SIG:
        return handled();
    }
    return super(&Vat::VAT_on);
}

// ---- construction and access ---------------------------------------------------------

void VAT_init(std::uint8_t vat, SibBoard* board) { g_vats.init("VAT_init", vat, LOC_BAD_VAT, LOC_INIT_TWICE, vat, board); }

// Unlike Vat::find, this lookup is given location numbers for reporting a bad vat number or a vat
// that was not built.
Vat* VAT_getAO(std::uint8_t vat) { return g_vats.get("VAT_getAO", vat, LOC_BAD_VAT, LOC_NOT_BUILT); }

void VAT_uiAOSet(Vat* me, QActive* target)
{
    // Set this before the vat posts its first status; until then statusPost reports a missing
    // target and the event is lost.
    if (vat_check(me, "VAT_uiAOSet"))
        me->statusTargetSet(target);
}

// ---- requests ----------------------------------------------------------------------------------

void VAT_enable(Vat* me, std::uint8_t flag) { post(me, flag != 0 ? &kEnable : &kDisable, "VAT_enable"); }

void VAT_turnOff(Vat* me) { post(me, &kOffReq, "VAT_turnOff"); }

void VAT_meltExitPost(Vat* me) { post(me, &kMeltExit, "VAT_meltExitPost"); }

// Posts the boil out request, which VAT_off accepts.
void VAT_reinit(Vat* me) { post(me, &kBoilOutReq, "VAT_reinit"); }

void VAT_energySavingRequest(Vat* me, std::uint8_t enter)
{
    if (!vat_check(me, "VAT_energySavingRequest"))
        return;
    if (enter == 0) {
        QACTIVE_POST(me, &kEnergySaveExit);
        return;
    }
    // Entering energy saving is silently refused while the other vat has an active cook. Leaving
    // it is posted without this condition, and a vat that was not built does not block.
    const Vat* other = Vat::find(me->id() == VAT_ID_RIGHT ? VAT_ID_LEFT : VAT_ID_RIGHT);
    if (other == nullptr || !other->anyCookActive())
        QACTIVE_POST(me, &kEnergySaveEnter);
}

void VAT_hiLimitTestPost(Vat* me) { post(me, &kHiLimitTest, "VAT_hiLimitTestPost"); }

void VAT_hiLimitHeatPost(Vat* me, std::uint8_t on)
{
    post(me, on != 0 ? &kHiLimitHeatOn : &kHiLimitHeatOff, "VAT_hiLimitHeatPost");
}

void VAT_statusRepost(Vat* me)
{
    // Sends the last status again and refreshes the screen flag, without any change of state.
    if (vat_check(me, "VAT_statusRepost"))
        me->statusPost(me->lastStatus());
}

void VAT_onRequest(Vat* me)
{
    if (!vat_check(me, "VAT_onRequest"))
        return;
    // One vat may not be switched on while the other is in boil out; the request is dropped
    // without an answer. VAT_stateGet accepts null, so the left vat needs no test here, whereas
    // the right vat below does because its status is read directly.
    if (me->id() == VAT_ID_RIGHT && VAT_stateGet(Vat::find(VAT_ID_LEFT)) == VAT_STATE_BOIL_OUT)
        return;
    if (me->id() == VAT_ID_LEFT) {
        const Vat* right = Vat::find(VAT_ID_RIGHT);
        if (right != nullptr && right->lastStatus() == VAT_STATUS_BOIL_OUT)
            return;
    }
    QACTIVE_POST(me, &kOnReq);
}

// Despite the name, what the right vat receives is the request to leave energy saving.
void VAT_rightInstantOnPost() { post_to_vat(VAT_ID_RIGHT, &kEnergySaveExit, "VAT_rightInstantOnPost"); }

void VAT_oibSensorFailPost(std::uint8_t vat)
{
    // With any other basic auto filter setting the failure is not passed to the vat at all.
    if (basic_auto_filter() == 0)
        post_to_vat(vat, &kOibSensorFail, "VAT_oibSensorFailPost");
}

void VAT_drainValveOpenErrorPost(std::uint8_t vat)
{
    // Drain valve errors are dropped while the CAN error block is in force.
    if (CAN_FibErrorBlockGet() == 0)
        post_to_vat(vat, &kDrainValveOpen, "VAT_drainValveOpenErrorPost");
}

void VAT_filterModeEnter(std::uint8_t vat) { post_to_vat(vat, &kFilterModeEnter, "VAT_filterModeEnter"); }

void VAT_filterModeExit(std::uint8_t vat) { post_to_vat(vat, &kFilterModeExit, "VAT_filterModeExit"); }

void VAT_resumeFlagClearPost(std::uint8_t vat) { post_to_vat(vat, &kResumeFlagClear, "VAT_resumeFlagClearPost"); }

void VAT_offFlagSetPost(std::uint8_t vat) { post_to_vat(vat, &kOffFlagSet, "VAT_offFlagSetPost"); }

void VAT_energyTypeErrorPost(Vat* me) { post(me, &kEnergyTypeError, "VAT_energyTypeErrorPost"); }

// ---- cooks ---------------------------------------------------------------------------------------

CookResult VAT_cook_RequestValidate(Vat* me, int slot, const CookRequest* request)
{
    // These early refusals only return a value: no result event is sent and the lane flag is not
    // cleared, unlike the refusals decided below.
    if (!vat_check(me, "VAT_cook_RequestValidate") || request == nullptr)
        return COOK_RESULT_BUSY;
    if (slot < 0 || slot >= static_cast<int>(COOK_SLOT_COUNT)) {
        qf::assert_report_id("VAT_cook_RequestValidate", LOC_BAD_SLOT, slot);
        return COOK_RESULT_BUSY;
    }
    const auto index = static_cast<std::uint32_t>(slot);
    const bool basket_lift = NVM_paramGetValue(BASKET_LIFT) != 0;
    const QSignal status = me->lastStatus();
    CookResult result = COOK_RESULT_ACCEPTED;
    // The first failing test decides the answer: slot in use, then cook time, then vat status.
    // With the basket lift a time equal to BASKET_LIFT_MIN_COOK_SECONDS is still refused; without
    // it only 0 is.
    if (!me->slot(index).idle())
        result = COOK_RESULT_BUSY;
    else if (basket_lift ? request->cookTimeSec <= BASKET_LIFT_MIN_COOK_SECONDS : request->cookTimeSec == 0)
        result = COOK_RESULT_COOK_TIME;
    else if (status != VAT_STATUS_LOW_TEMP && status != VAT_STATUS_READY && status != VAT_STATUS_COOKING)
        result = COOK_RESULT_NOT_READY;

    if (result == COOK_RESULT_ACCEPTED) {
        const std::uint32_t layout = gLaneProducts_GetLaneLayout();
        // Outside the two hold timer layouts, a new cook ends running holds of the same product in
        // other slots. The stops are posted before the start, so the vat handles them first.
        if (layout != LANE_LAYOUT_HOLD_TIMERS_A && layout != LANE_LAYOUT_HOLD_TIMERS_B) {
            for (std::uint32_t i = 0; i < COOK_SLOT_COUNT; ++i) {
                if (i != index && gCook_GetLaneProduct(static_cast<int>(i)) == request->productId &&
                    me->slot(i).holdCountdown() > 0)
                    post_slot(me, COOK_HOLD_STOP_SIG, i, "VAT_cook_RequestValidate");
            }
        }
        QACTIVE_POST(me, qf::new_event<CookStartEvent>(COOK_START_SIG, index, *request));
    } else {
        GUI_App_ClearBasketLaneFlag(static_cast<std::uint8_t>(index));
    }
    // Accepted and refused requests are both reported to the target. An accepted cook has only
    // been queued at this point, so the slot may not have started yet.
    if (QActive* target = me->statusTarget())
        QACTIVE_POST(target, qf::new_event<CookResultEvent>(COOK_REQUEST_RESULT_SIG, index, result));
    else
        qf::assert_report("VAT_cook_RequestValidate", LOC_NO_TARGET);
    return result;
}

void VAT_cookCancel(Vat* me, std::uint32_t slot) { post_slot(me, COOK_CANCEL_SIG, slot, "VAT_cookCancel"); }

void VAT_cookDoneAck(Vat* me, std::uint32_t slot) { post_slot(me, COOK_DONE_ACK_SIG, slot, "VAT_cookDoneAck"); }

void VAT_holdAck(Vat* me, std::uint32_t slot) { post_slot(me, COOK_HOLD_ACK_SIG, slot, "VAT_holdAck"); }

void VAT_shakeAck(Vat* me, std::uint32_t slot) { post_slot(me, COOK_SHAKE_ACK_SIG, slot, "VAT_shakeAck"); }

// ---- queries -------------------------------------------------------------------------------------

std::uint8_t VAT_stateGet(const Vat* me)
{
    // A missing vat counts as off, which lets callers pass the result of Vat::find unchecked.
    if (me == nullptr)
        return VAT_STATE_OFF;
    const StatusRow* row = status_row(me->lastStatus());
    std::uint8_t code = VAT_STATE_OFF;
    if (row != nullptr && row->code != CODE_BY_BUSY_FLAG) {
        code = row->code;
    } else if (row != nullptr) {
        // The busy flag to query depends on the vat: left uses its own kind, and right uses the
        // full kind when the library size is 0 and the right kind otherwise.
        const std::uint8_t kind = me->id() == VAT_ID_LEFT                     ? BUSY_KIND_LEFT
                                  : NVM_paramGetValue(VAT_LIB_SIZE) == 0 ? BUSY_KIND_FULL
                                                                          : BUSY_KIND_RIGHT;
        code = GUI_App_GetBusyFlag(kind) != 0 ? VAT_STATE_COOKING_BUSY : VAT_STATE_COOKING;
    }
    UIC_TRACE("VAT_stateGet=%d", code);
    return code;
}

// Queries answer 0 for a null manager without reporting it, whereas requests report through
// vat_check.
std::uint8_t VAT_modeGet(const Vat* me) { return me != nullptr ? me->mode() : 0; }

std::uint8_t VAT_alertFlagGet(const Vat* me) { return me != nullptr ? me->alert() : 0; }

void VAT_alertFlagSet(Vat* me)
{
    if (vat_check(me, "VAT_alertFlagSet"))
        me->alertSet();
}

std::uint8_t VAT_filterFromOffStateGet(const Vat* me) { return me != nullptr ? me->filterFromOffState() : 0; }

std::uint8_t VAT_offStateGet(const Vat* me) { return me != nullptr ? me->offState() : 0; }

std::uint8_t VAT_meltSkippedGet(const Vat* me) { return me != nullptr ? me->meltSkipped() : 0; }

std::uint8_t VAT_anyCookActive(const Vat* me) { return me != nullptr && me->anyCookActive() ? 1 : 0; }

std::uint8_t VAT_rorLowOilGet()
{
    for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
        // A vat that was not built is skipped, so the answer comes from whichever vats exist.
        const Vat* me = g_vats.find(vat);
        if (me != nullptr && me->rorLowOil() != 0)
            return 1;
    }
    return 0;
}

std::uint8_t VAT_boilOutE65FlagGet() { return g_boil_out_e65.load(); }

void VAT_oilLevelFaultSet(std::uint8_t vat, std::uint8_t value)
{
    // An unknown vat number is ignored here and reads as 0 in the getter, so neither can index
    // past the array.
    if (vat < g_oil_level_fault.size())
        g_oil_level_fault[vat].store(value);
}

std::uint8_t VAT_oilLevelFaultGet(std::uint8_t vat)
{
    return vat < g_oil_level_fault.size() ? g_oil_level_fault[vat].load() : 0;
}

void VAT_sharedFlagsReset()
{
    // Clears the remembered flags only; the relay itself is not written.
    g_cooking_relay.store(0);
    g_boil_out_e65.store(0);
    for (auto* flags : {&g_oib_sensor_failed, &g_oil_level_fault})
        for (auto& f : *flags)
            f.store(0);
}

void VAT_instantOnStop(std::uint8_t vat)
{
    // Writes to the board directly instead of posting to the vat, so it works in whatever state
    // the vat is. The range check comes first because the number selects the board.
    if (vat < VAT_ID_COUNT)
        SIB_instantOnTimeWrite(SIB_getAO(vat), nullptr, 0);
}

void VAT_stateSet(Vat* me, std::uint8_t state)
{
    // Overwrites the remembered status and nothing else: no event is posted and the state machine
    // does not move.
    if (me == nullptr)
        return;
    const bool cooking = state == VAT_STATE_COOKING_BUSY || state == VAT_STATE_COOKING;
    // Both cooking states share the row with the marker code. Which of them VAT_stateGet later
    // returns depends on the busy flag, not on the value passed in.
    const std::uint8_t code = cooking ? CODE_BY_BUSY_FLAG : state;
    const auto* row = std::find_if(kStatusTable.begin(), kStatusTable.end(),
                                   [code](const StatusRow& r) { return r.code == code; });
    // Several rows carry the off code, so off is mapped explicitly and does not depend on their
    // order. A state without a row also becomes VAT_STATUS_OFF.
    me->lastStatusSet(row != kStatusTable.end() && state != VAT_STATE_OFF ? row->status : VAT_STATUS_OFF);
}

// ---- status and errors -------------------------------------------------------------------------

void VAT_statusPost(Vat* me, QSignal status)
{
    if (vat_check(me, "VAT_statusPost"))
        me->statusPost(status);
}

void VAT_errorRaise(Vat* me, std::uint32_t error_id)
{
    if (!vat_check(me, "VAT_errorRaise"))
        return;
    // Only E65 is held back by valve errors; other ids go straight to the member function.
    if (error_id == ERR_E65 && valve_error_blocks_e65()) {
        UIC_TRACE("throwError3 Valve Error Active SkipError errorID = %d", static_cast<int>(error_id));
        return;
    }
    me->errorRaise(error_id);
}

// The event is queued by address, so pass one with static lifetime, not a local variable.
void VAT_postStatic(std::uint8_t vat, QEvt const* e) { post_to_vat(vat, e, "VAT_postStatic"); }
