// The component check of the service menu: the technician switches each
// actuator of the filter and valve boards on by hand while cooking is held on
// the vat under test; the screen follows the inputs. The pump and bulk-fill
// tests wait for their condition, then stop through one form each.

#include "can/can_send.h"
#include "control/boards/vib_registers.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t BULK_FILL_READY = 2;  // filter-board input 646

// Component check: the actuator switched on -> its time event; the time-out
// (or off button) -> the command that switches it off.
struct CcActuator {
    QSignal on;
    QSignal off;
    std::uint8_t offCmd;
};
// The row number is also the index into ccOffEvt_, so row i and time event i belong together.
// CC_FILTER_PUMP and CC_BULK_FILL name rows 1 and 4; a row moved or inserted before them needs
// both constants changed.
constexpr std::array<CcActuator, 8> kCcActuators{{
    {CC_OUTPUT_2_ON_SIG, CC_OFF_2_SIG, 2},
    {CC_FILTER_PUMP_ON_SIG, CC_OFF_6_SIG, 6},
    {CC_ATO_PUMP_ON_SIG, CC_OFF_8_SIG, 8},
    {CC_OUTPUT_6_ON_SIG, CC_OFF_4_SIG, 4},
    {CC_BULK_FILL_ON_SIG, CC_OFF_16_SIG, 16},
    {CC_LATCH_ON_SIG, CC_LATCH_OFF_SIG, 22},
    {CC_BLOWER_ON_SIG, CC_BLOWER_OFF_SIG, 20},
    {CC_OIL_SENSOR_ON_SIG, CC_OIL_SENSOR_OFF_SIG, 24},
}};
constexpr std::size_t CC_FILTER_PUMP = 1;
constexpr std::size_t CC_BULK_FILL = 4;
constexpr std::uint8_t CC_CMD_FILTER_PUMP_ON = 9;
constexpr std::uint8_t CC_CMD_FILTER_PUMP_OFF = 10;
constexpr std::uint8_t CC_CMD_ATO_PUMP_ON = 11;
constexpr std::uint8_t CC_CMD_ATO_PUMP_OFF = 12;
constexpr std::uint8_t CC_CMD_BULK_FILL_ON = 13;
constexpr std::uint8_t CC_CMD_HEAT_TEST_ON = 17;
constexpr std::uint8_t CC_CMD_HEAT_TEST_OFF = 18;
constexpr std::uint8_t CC_CMD_NONE = 0;       // a stop that sends nothing on entry
// The rows of FilterMain::kCcTests.
constexpr std::size_t CC_TEST_FILTER_PUMP = 0;
constexpr std::size_t CC_TEST_ATO_PUMP = 1;
constexpr std::size_t CC_TEST_BULK_FILL = 2;
// These are the off commands of the ATO pump, filter pump and output 6 rows of kCcActuators, sent
// in this order when a pump test ends.
constexpr std::array<std::uint8_t, 3> kCcValvesOff{8, 6, 4};
// Taken from the actuator row, so the test and the off button send the same command, 16.
constexpr std::array<std::uint8_t, 1> kCcBulkFillOff{kCcActuators[CC_BULK_FILL].offCmd};
// The sensor has its own command pair for each vat: 23 and 24 for the right one, 25 and 26 for any
// other value.
std::uint8_t ccOilSensorOn(std::uint8_t vat) { return vat == RIGHT ? 23 : 25; }
std::uint8_t ccOilSensorOff(std::uint8_t vat) { return vat == RIGHT ? 24 : 26; }
constexpr std::array<ParamId, 7> kCcInputs{650, 651, 648, 649, 644, 652, 646};
constexpr std::array<std::uint8_t, 4> kCcValves{0, 3, 2, 1};

// One of valves 1, 3 and 2 open: the pump may run.
bool returnValveOpen(const FilterMainServices* s)
{
    // Valve 0, which the snapshot follows too, does not count here.
    for (std::uint8_t valve : {1, 3, 2})
        if (s->valve_state(valve) == vib::VALVE_OPEN)
            return true;
    return false;
}

// The services pointer is unused; it is there so that this check and returnValveOpen fit the same
// member of CcTest.
bool bulkFillReady(const FilterMainServices*) { return NVM_paramGetValue(BULK_SOLENOID) == BULK_FILL_READY; }

}  // namespace

// Collects 7 parameters, 4 valve states, the oil-return state and the heat relay, 13 values in a
// fixed order. CcSnapshot needs room for all of them, so a longer kCcInputs or kCcValves means a
// larger snapshot.
CcSnapshot FilterMain::snapshotTake() const
{
    // Zeroed first, so that an element not filled below cannot make two snapshots differ.
    CcSnapshot s{};
    std::size_t i = 0;
    for (ParamId id : kCcInputs)
        s[i++] = NVM_paramGetValue(id);
    for (std::uint8_t valve : kCcValves)
        s[i++] = services_->valve_state(valve);
    // The last two values belong to the vat under test, so ccVat_ has to be set before the first
    // snapshot is taken.
    s[i++] = services_->oib_state(ccVat_);
    s[i] = services_->heat_relay(ccVat_);
    return s;
}

void FilterMain::sibPolling(std::uint8_t on)
{
    services_->sib_polling(RIGHT, on);
    // The left board is addressed only when the fryer is split; a full vat is served through RIGHT
    // alone.
    if (splitFryer())
        services_->sib_polling(LEFT, on);
}

// Cooking stops on the vat under test, on both vats of a split fryer.
void FilterMain::cookingHold(bool hold)
{
    const bool split = splitFryer();
    for (std::uint8_t v : {RIGHT, LEFT}) {
        if (v == LEFT && !split)
            continue;
        // Both directions go through the same vats, so a release undoes the hold for exactly the
        // vats that were held, as long as the vat size has not changed in between.
        if (hold) {
            services_->vat_ui_hold(v);
            services_->vat_enable(v, 0);
        } else {
            services_->vat_ui_start(v);
            services_->vat_enable(v, 1);
        }
    }
}

// Parent state of the pump, bulk-fill and oil-sensor tests. What a test does not handle comes
// here, so the screen poll, the actuator buttons and the start of another test keep working while
// a test runs.
QState FilterMain::componentCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->valve_recheck_clear(vat());
        {
            // The parameter is written through a pointer, so this buffer must be at least as long
            // as the stored value.
            const std::array<std::uint8_t, 8> zero{};
            NVM_paramSet(VALVE_ERROR_FLAGS, zero.data());
        }
        services_->cc_refresh();
        // The mask keeps the selection to 0 or 1, for example 3 becomes 1, the right vat. A full
        // vat ignores the selection and uses RIGHT.
        ccVat_ = splitFryer() ? (services_->cc_selected_vat() & 1) : RIGHT;
        cookingHold(true);
        Filtration_State.store(1);
        panExpected.store(PAN_CONSUMED);
        oilInPanSequence.store(1);
        // First after 100 ticks, then every 100, which is once a second.
        ccPollEvt_.armX(100, 100);
        services_->error_enable(0);
        services_->cc_active_set(0);
        // The starting point for CC_POLL_SIG: the first poll refreshes the screen only if an input
        // changed since entry.
        snapshot_ = snapshotTake();
        return handled();
    case QSIG_EXIT:
        Filtration_State.store(0);
        panExpected.store(PAN_IGNORED);
        oilInPanSequence.store(0);
        ccPollEvt_.disarm();
        // The time events of the check end with the state, so none of them keeps counting while
        // another part of the machine runs.
        ccBusyEvt_.disarm();
        leaveEvt_.disarm();
        for (QTimeEvt& t : ccOffEvt_)
            t.disarm();
        services_->cc_cmd(ccOilSensorOff(ccVat_));
        services_->error_enable(1);
        cookingHold(false);
        services_->cc_active_set(0);
        services_->sib_v_relay(vat(), 0);
        return handled();
    case CC_POLL_SIG: {
        const CcSnapshot now = snapshotTake();
        // The whole snapshot is compared, so one changed value is enough for a refresh and an
        // unchanged second costs none.
        if (now != snapshot_) {
            snapshot_ = now;
            services_->cc_refresh();
        }
        return handled();
    }
    case CC_SCREEN_BUSY_SIG:
        // Disarmed first because a QP time event must not be armed while it still runs. A further
        // busy signal thus starts the time anew and the flag stays 1 meanwhile.
        ccBusyEvt_.disarm();
        ccBusyEvt_.armX(CC_SCREEN_BUSY_TICKS);
        services_->cc_active_set(1);
        return handled();
    case CC_SCREEN_BUSY_END_SIG:
        services_->cc_active_set(0);
        ccBusyEvt_.disarm();
        return handled();
    case CC_FILTER_PUMP_TEST_SIG:
        return tran(&FilterMain::ccFilterPumpWait);
    case CC_ATO_PUMP_TEST_SIG:
        return tran(&FilterMain::ccAtoPumpWait);
    case CC_BULK_FILL_TEST_SIG:
        return tran(&FilterMain::ccBulkFillWait);
    case CC_OIL_SENSOR_TEST_SIG:
        return tran(&FilterMain::ccOilSensorTest);
    case COMPONENT_CHECK_CLOSE_VALVES_SIG:
        // Board polling pauses while the valves close. FILTER_LEAVE_TIMEOUT_SIG sends the stop
        // request, turns polling on again and then leaves, so both cases have to stay in step.
        services_->vib_polling(0);
        sibPolling(0);
        leaveEvt_.disarm();
        leaveEvt_.armX(FILTER_LEAVE_TICKS);
        return handled();
    case FILTER_LEAVE_TIMEOUT_SIG:
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__COMPONENT_CHECK, ACTION_STOP, 0, vat());
        leaveEvt_.disarm();
        services_->vib_polling(1);
        sibPolling(1);
        // Posted instead of a direct transition: this state does not handle the signal, so it
        // travels up to filterMainTop.
        postSelf(&kGotoIdle);
        return handled();
    }
    // The actuator signals are looked up in the table, and the row found picks the time event and
    // the off command. A signal in no row goes on to the parent state.
    for (std::size_t i = 0; i < kCcActuators.size(); ++i) {
        if (e->sig == kCcActuators[i].on) {
            // Switching on again while the time runs gives the actuator its full time once more.
            ccOffEvt_[i].disarm();
            ccOffEvt_[i].armX(CC_ACTUATOR_TICKS);
            services_->cc_refresh();
            return handled();
        }
        if (e->sig == kCcActuators[i].off) {
            // Time-out and off button arrive as the same signal, so the disarm below matters for
            // the button: it ends the time still running.
            services_->cc_cmd(kCcActuators[i].offCmd);
            ccOffEvt_[i].disarm();
            services_->cc_refresh();
            return handled();
        }
    }
    return super(&FilterMain::filterMainTop);
}

// ---- pump and bulk-fill tests ---------------------------------------------------------------------

// Every second the test looks whether its condition holds and switches the
// actuator on; the end of the test leads to its stop state.
QState FilterMain::ccTestWait(QEvt const* e, const CcTest& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        requestEvt_.armX(100, 100);
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        // Asked again each second, so the on command is repeated as long as the condition holds; a
        // second in which it fails sends nothing.
        if (form.ready(services_)) {
            services_->cc_cmd(form.onCmd);
            services_->cc_refresh();
        }
        return handled();
    }
    // The end signal comes from the table at run time and so cannot be a case label.
    if (e->sig == form.endSig)
        return tran(form.stop);
    return super(&FilterMain::componentCheck);
}

// The actuator goes off at once; two seconds later the listed commands close
// what the test opened.
QState FilterMain::ccTestStop(QEvt const* e, const CcTest& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        requestEvt_.disarm();
        ccOffEvt_[form.offTimer].disarm();
        // An interval of 0 gives a single shot, 200 a repeating one. Both act once, because the
        // first time-out leaves the state and the exit disarms the event.
        requestEvt_.armX(200, form.interval);
        if (form.offCmd != CC_CMD_NONE)
            services_->cc_cmd(form.offCmd);
        services_->cc_refresh();
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        // For the pump tests this sends 8, 6 and 4; for the bulk fill it sends 16, the first off
        // command that test gives.
        for (std::uint8_t c : form.doneCmds)
            services_->cc_cmd(c);
        services_->cc_refresh();
        return tran(&FilterMain::componentCheck);
    }
    return super(&FilterMain::componentCheck);
}

// The ATO pump's test stops on the filter pump's time event, as the
// filter-pump test does; the bulk fill goes off only after the two seconds.
const std::array<FilterMain::CcTest, 3> FilterMain::kCcTests{{
    {CC_FILTER_PUMP_TEST_END_SIG, &FilterMain::ccFilterPumpStop, returnValveOpen, CC_CMD_FILTER_PUMP_ON,
     CC_FILTER_PUMP, 0, CC_CMD_FILTER_PUMP_OFF, kCcValvesOff},
    {CC_ATO_PUMP_TEST_END_SIG, &FilterMain::ccAtoPumpStop, returnValveOpen, CC_CMD_ATO_PUMP_ON, CC_FILTER_PUMP,
     200, CC_CMD_ATO_PUMP_OFF, kCcValvesOff},
    {CC_BULK_FILL_TEST_END_SIG, &FilterMain::ccBulkFillStop, bulkFillReady, CC_CMD_BULK_FILL_ON, CC_BULK_FILL,
     200, CC_CMD_NONE, kCcBulkFillOff},
}};

// The wait and the stop state of a test must use the same row, since the row's stop member names
// the state that ccTestWait goes to.
QState FilterMain::ccFilterPumpWait(QEvt const* e) { return ccTestWait(e, kCcTests[CC_TEST_FILTER_PUMP]); }
QState FilterMain::ccFilterPumpStop(QEvt const* e) { return ccTestStop(e, kCcTests[CC_TEST_FILTER_PUMP]); }
QState FilterMain::ccAtoPumpWait(QEvt const* e) { return ccTestWait(e, kCcTests[CC_TEST_ATO_PUMP]); }
QState FilterMain::ccAtoPumpStop(QEvt const* e) { return ccTestStop(e, kCcTests[CC_TEST_ATO_PUMP]); }
QState FilterMain::ccBulkFillWait(QEvt const* e) { return ccTestWait(e, kCcTests[CC_TEST_BULK_FILL]); }
QState FilterMain::ccBulkFillStop(QEvt const* e) { return ccTestStop(e, kCcTests[CC_TEST_BULK_FILL]); }

QState FilterMain::ccOilSensorTest(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // One shot: the sensor and the heat test start two seconds after entry, not at once.
        requestEvt_.armX(200);
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        services_->cc_cmd(ccOilSensorOn(ccVat_));
        services_->cc_cmd(CC_CMD_HEAT_TEST_ON);
        return handled();
    case CC_OIL_SENSOR_TEST_END_SIG:
        // The off commands go out even if the test ends within the first two seconds, before
        // anything was switched on.
        services_->cc_cmd(ccOilSensorOff(ccVat_));
        services_->cc_cmd(CC_CMD_HEAT_TEST_OFF);
        return tran(&FilterMain::componentCheck);
    }
    return super(&FilterMain::componentCheck);
}
