// The vat lent out and taken back: to the filtration machines (a vat that is
// on or off), to the deep-clean machines (boil-out), to the operator's
// high-limit test and to energy saving; and the prompts that can stand
// between the switch-on and heating (vat full, the oil-quality sensor's
// screens, the menu upgrade).

#include "control/vat/vat_manager.h"

#include "control/errors/error_codes.h"
#include "control/vat/vat_manager_internal.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_valves.h"

#include <algorithm>
#include <array>

using namespace vat_internal;

namespace {

// Periods are in ticks of 10 ms (100 per second): this poll runs every 0.1 s, the boil-out delay
// is 25 s, the high-limit mode refresh 30 s and the high-limit heat poll 0.5 s.
constexpr QTimeEvtCtr FILTER_WAIT_POLL_TICKS = 10;
constexpr QTimeEvtCtr BOIL_OUT_HEAT_TICKS = 2500;
constexpr QTimeEvtCtr HILIMIT_MODE_TICKS = 3000;
constexpr QTimeEvtCtr HILIMIT_HEAT_POLL_TICKS = 50;

// Set points go to the board in tenths of a degree F, so 1950 is 195.0 F and 5000 is 500.0 F.
constexpr std::uint16_t BOIL_OUT_SET_POINT = 1950;
constexpr std::uint16_t HILIMIT_SET_POINT = 5000;
// The test heats past the limits only from its 21st second; its count stops at 25.
constexpr std::uint8_t HILIMIT_HEAT_FROM_SECOND = 21;
constexpr std::uint8_t HILIMIT_SECONDS_MAX = 25;

// Common states of the vat view the prompts ask for.
constexpr std::uint32_t COMMON_VAT_FULL = 0;
constexpr std::uint32_t COMMON_UPGRADE = 14;

// The oil-quality sensor's flow status (parameter 510): flow 1 is status 2,
// flows 2 and 3 the statuses 3..17 and 18..32.
constexpr ParamId OQS_FLOW_STATUS = OQS_SENSOR_DAYS;
constexpr std::uint8_t OQS_FLOW_1 = 2;
constexpr std::uint8_t OQS_FLOW_LAST = 32;

// What each of the sensor's four screens shows, by flow status; the first
// row that matches is taken.
struct OqsScreenRow {
    // Screen number as passed to oqsScreenShow, 1 to 4; first and last bound the flow status
    // inclusively, and common is the vat view's common state to request.
    std::uint8_t screen;
    std::uint8_t first;
    std::uint8_t last;
    std::uint32_t common;
    const char* trace;
};
// Order matters: the 0..255 rows for screens 3 and 4 are fallbacks and must stay behind the status
// 2 rows. Status 2 on screen 3 gives common state 5, while status 20 falls through to 8. With the
// rows swapped, the first flow would lose its own screens.
constexpr std::array<OqsScreenRow, 8> kOqsScreens{{
    {1, 2, 2, 3, "entering in to 1st flow 1st screen"},
    {2, 2, 2, 4, "entering in to 1st flow 2nd screen"},
    {2, 3, 17, 7, "entering in 2nd flow 2nd screen"},
    {2, 18, 32, 10, "entering into 3rd flow 2nd screen"},
    {3, 2, 2, 5, "I m in CALL SERVICE FOR REPLACEMENT  screen in 1st flow"},
    {3, 0, 255, 8, "entering into 3rd screen 2nd flow or 3rd flow"},
    {4, 2, 2, 6, "entering into 4rth screen 1st flow"},
    {4, 0, 255, 9, "entering into 4rth screen 2nd or 3rd flow"},
}};

// Forwarded by address, so they need static storage. The zeros mark them as events that belong to
// no pool, which keeps the framework from recycling them.
constexpr QEvt kTrip1{VAT_HILIMIT_TRIP_1_SIG, 0, 0};
constexpr QEvt kTrip2{VAT_HILIMIT_TRIP_2_SIG, 0, 0};
constexpr QEvt kTrip3{VAT_HILIMIT_TRIP_3_SIG, 0, 0};

std::uint8_t oqs_flow_status() { return static_cast<std::uint8_t>(NVM_paramGetValue(OQS_FLOW_STATUS)); }

// True only on a node whose id is not 0. The vat-full prompt asks this both when it is shown and
// when it is confirmed, so the two answers follow the parameters at those moments.
bool upgrade_pending_here()
{
    return NVM_paramGetValue(MENU_UPGRADE_PENDING) == 1 && NVM_paramGetValue(UI_NODE_ID) != 0;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

void Vat::commonStateShow(std::uint32_t state)
{
    // The vat view has to be in its prompt state for the common state requested next to be the one
    // on display.
    view_state_set(id_, VIEW_PROMPT);
    UI_RequestVatCommonState(state, id_);
}

// Brings the board back to normal heating with the stored set point. The set point and duty are
// written before the relay is switched on, so the relay request comes with both values already
// sent.
void Vat::heatingResume()
{
    SIB_setPointWrite(board_, nullptr, setPoint_.load());
    SIB_dutyCycleWrite(board_, nullptr, meltDuty());
    SIB_vRelayOnWrite(board_, nullptr);
}

void Vat::oqsScreenShow(std::uint8_t screen)
{
    const std::uint8_t f = oqs_flow_status();
    // The flow status is read afresh for each screen. Without a matching row, such as screen 1
    // with status 5, nothing is requested and the view stays as it was.
    const auto* row = std::find_if(kOqsScreens.begin(), kOqsScreens.end(), [&](const OqsScreenRow& r) {
        return r.screen == screen && f >= r.first && f <= r.last;
    });
    if (row == kOqsScreens.end())
        return;
    commonStateShow(row->common);
    UIC_TRACE("%s", row->trace);
}

// ---- filtration ------------------------------------------------------------------------------

QState Vat::VAT_filterMode(QEvt const* e)
{
    // Filtration of a vat that is switched on; the parent is VAT_on. Compare
    // filteration_on_off_state, which hangs under VAT_enabled and normally ends in VAT_off.
    switch (e->sig) {
    case QSIG_ENTRY:
        statusPost(VAT_STATUS_FILTER);
        UIC_TRACE(" i am in filter mode");
        mode_.store(VAT_MODE_FILTER);
        inFilterMode_ = 1;
        return handled();
    case FIB_VAT_OK_TO_FILTER_SIG:
        inFilterMode_ = 0;
        return tran(&Vat::VAT_heat);
    case VAT_FILTER_MODE_EXIT_SIG:
        inFilterMode_ = 0;
        // A vat taken from energy saving goes back there, because that state set this flag on
        // entry. The OK-to-filter signal above does not look at the flag and leads to heating.
        if (energySavingBeforeFilter_ == 1)
            return tran(&Vat::VAT_energySaving);
        return tran(&Vat::VAT_heat);
    }
    return super(&Vat::VAT_on);
}

// Filtration outside VAT_on. The set point is cleared on entry, and filterFromOff_ is 1 exactly as
// long as this state is active, since entry sets it and exit clears it.
QState Vat::filteration_on_off_state(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        statusPost(VAT_STATUS_FILTER);
        setPointUpdate(0);
        filterFromOff_.store(1);
        UIC_TRACE(" i am in filter mode");
        UIC_TRACE("filteration_on_off_state entry");
        mode_.store(VAT_MODE_FILTER);
        poll_.armX(FILTER_WAIT_POLL_TICKS, FILTER_WAIT_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        filterFromOff_.store(0);
        UIC_TRACE("filteration_on_off_state exit");
        poll_.disarm();
        return handled();
    case VAT_OFF_REQ_SIG:
        // The cook slots get the off request first, while this state is still current; the
        // transition itself would not hand the event to them.
        slotsDispatch(e);
        return tran(&Vat::VAT_off);
    case VAT_BOIL_OUT_REQ_SIG:
        SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 0);
        // The request is remembered in a member because the signal itself does not survive the
        // transition to VAT_initState.
        pendingAction_ = VAT_PENDING_BOIL_OUT;
        return tran(&Vat::VAT_initState);
    case FIB_VAT_OK_TO_FILTER_SIG:
    case VAT_FILTER_MODE_EXIT_SIG:
        // Valve errors are checked before the idle flag, so a set error wins even when the flag
        // asks for heating.
        if (GUI_App_IsAnyValveErrorSet() != 0)
            return tran(&Vat::Valve_Error_Clear_Wait);
        if (cpfNackVatIdleFlag.load() == 1) {
            // Cleared as it is used, so one request leads to one return to heating and the next
            // filtration ends in VAT_off again.
            cpfNackVatIdleFlag.store(0);
            return tran(&Vat::VAT_heat);
        }
        return tran(&Vat::VAT_off);
    case VAT_POLL_SIG:
        // Checked at each poll and not just on entry, so an indicator that is shown again during
        // filtration disappears within about 0.1 s.
        if (GUI_App_HeatIndicator_IsShown(id_) != 0) {
            UIC_TRACE("Remove the Heat indicator when you filter   state");
            GUI_App_HeatIndicator_Remove(id_);
        }
        return handled();
    }
    return super(&Vat::VAT_enabled);
}

// Holds the vat after filtration while a valve error is set. Both the cleared signal and an off
// request end in VAT_off, so heating does not restart by itself. The state reuses poll_, which the
// filtration state disarmed on its exit.
QState Vat::Valve_Error_Clear_Wait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("Valve_Error_Clear_Wait entry ");
        poll_.armX(FILTER_WAIT_POLL_TICKS, FILTER_WAIT_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        UIC_TRACE("Valve_Error_Clear_Wait exit ");
        poll_.disarm();
        return handled();
    case VAT_OFF_REQ_SIG:
    case VAT_VALVE_ERROR_CLEARED_SIG:
        return tran(&Vat::VAT_off);
    case VAT_POLL_SIG:
        if (GUI_App_HeatIndicator_IsShown(id_) != 0) {
            UIC_TRACE("Remove the Heat indicator when you filter valve wait state");
            GUI_App_HeatIndicator_Remove(id_);
        }
        return handled();
    }
    return super(&Vat::VAT_enabled);
}

// ---- energy saving -----------------------------------------------------------------------------

QState Vat::VAT_energySaving(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        lowTempPopupClear();
        statusPost(VAT_STATUS_ENERGY_SAVING);
        // Counts this stay only; the exit action adds it to the stored total.
        energySavingSeconds_ = 0;
        subscribe(TICK_1S_SIG);
        if (getDemoMode() == 0) {
            // The parameter holds whole degrees and the board takes tenths: 250 becomes 2500. Demo
            // mode leaves the board untouched here and on exit.
            SIB_setPointWrite(board_, nullptr,
                              static_cast<std::uint16_t>(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP) * BOARD_TEMP_TENTHS_PER_DEGREE));
            SIB_coil15Write(board_, 1);
        }
        mode_.store(VAT_MODE_ENERGY_SAVING);
        energySavingBeforeFilter_ = 1;
        return handled();
    case QSIG_EXIT: {
        unsubscribe(TICK_1S_SIG);
        // Picks the lane whose product gives the set point to restore. The right vat with a
        // VAT_LIB_SIZE of 1 reads LANE_PRODUCT_BASE + 2; the left vat, or another size, reads
        // LANE_PRODUCT_BASE itself. This runs on every way out, including to filtration and to a
        // fault.
        const bool second_lane = id_ == VAT_ID_RIGHT && NVM_paramGetValue(VAT_LIB_SIZE) == 1;
        const std::uint32_t product = NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + (second_lane ? 2 : 0)));
        // Guards the product lookup: a number outside the library must not be used as an index.
        if (product < PLIB_PRODUCT_COUNT) {
            const std::uint16_t p = NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp),
                                                             static_cast<std::uint8_t>(product));
            UIC_TRACE("Product Setpoint temperature = %d", p);
            if (getDemoMode() == 0) {
                SIB_setPointWrite(board_, nullptr, static_cast<std::uint16_t>(p * BOARD_TEMP_TENTHS_PER_DEGREE));
                SIB_coil15Write(board_, 0);
            }
        } else {
            // No product on the lane: heating takes its set point again when it resumes.
            UIC_TRACE("Product Setpoint temperature: no product %u", static_cast<unsigned>(product));
            if (getDemoMode() == 0)
                SIB_coil15Write(board_, 0);
        }
        const ParamId minutes = per_vat(ENERGY_SAVING_MINUTES_LEFT, id_);
        // Whole minutes only: a stay of 150 s adds 2, and the remaining 30 s are dropped, as the
        // counter restarts at the next entry.
        NVM_paramSetValue(minutes, NVM_paramGetValue(minutes) + energySavingSeconds_ / SECONDS_PER_MINUTE);
        return handled();
    }
    case TICK_1S_SIG:
        ++energySavingSeconds_;
        return handled();
    case VAT_ENERGY_SAVE_EXIT_SIG:
        return tran(&Vat::VAT_heat);
    case VAT_OIB_SENSOR_FAIL_SIG:
        VAT_errorRaise(this, VAT_ERROR_E65);
        UIC_TRACE("oib sensor fail");
        return tran(&Vat::VAT_faulted);
    case VAT_FILTER_MODE_ENTER_SIG:
        return tran(&Vat::VAT_filterMode);
    }
    return super(&Vat::VAT_on);
}

// ---- boil-out ----------------------------------------------------------------------------------

QState Vat::VAT_boilOut(QEvt const* e)
{
    // Parent of the configuring and heating steps. Moving between those two does not leave this
    // state, so the oil-in-basin monitor runs without a break from the start of boil-out to its
    // end.
    switch (e->sig) {
    case QSIG_ENTRY:
        oibMonitorDrive(id_, 1, this);
        mode_.store(VAT_MODE_BOIL_OUT);
        return handled();
    case QSIG_EXIT:
        oibMonitorDrive(id_, 0, this);
        return handled();
    case VAT_OIB_SENSOR_FAIL_SIG:
        // Recorded for each clean type. Only type 0 goes on to raise E65 and fault the vat here;
        // for the others the event passes to the parent state.
        g_boil_out_e65.store(1);
        if (NVM_paramGetValue(CLEAN_TYPE) != 0)
            return unhandled();
        VAT_errorRaise(this, VAT_ERROR_E65);
        UIC_TRACE("oib sensor fail");
        return tran(&Vat::VAT_faulted);
    case VAT_FILTER_MODE_ENTER_SIG:
        return tran(&Vat::VAT_filterMode);
    }
    return super(&Vat::VAT_on);
}

QState Vat::VAT_boilOutConfig(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        statusPost(VAT_STATUS_BOIL_OUT);
        // Passes this manager as requester, unlike the writes with nullptr, because the state
        // waits for SIB_CONFIG_DONE_SIG before it moves on to register 14 and heating.
        SIB_configWrite(board_, this);
        return handled();
    case SIB_CONFIG_DONE_SIG:
        if (reg14_allowed())
            SIB_reg14Write(board_, nullptr, REG14_HEAT);
        return tran(&Vat::VAT_boilOutHeat);
    }
    return super(&Vat::VAT_boilOut);
}

QState Vat::VAT_boilOutHeat(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // One shot: heat is applied once, 25 s after entry. Leaving earlier disarms the timer, so
        // no late heating command is sent.
        step_.armX(BOIL_OUT_HEAT_TICKS);
        return handled();
    case QSIG_EXIT:
        step_.disarm();
        return handled();
    case VAT_STEP_TIMEOUT_SIG:
        // Read when the delay ends, not on entry. With another clean type nothing is written, and
        // the state simply stays until an event takes the vat out of it.
        if (NVM_paramGetValue(CLEAN_TYPE) == 0) {
            SIB_setPointWrite(board_, nullptr, BOIL_OUT_SET_POINT);
            SIB_dutyCycleWrite(board_, nullptr, DUTY_FULL);
            SIB_vRelayOnWrite(board_, nullptr);
            SIB_modeSet(board_, nullptr, 1);
        }
        return handled();
    }
    return super(&Vat::VAT_boilOut);
}

// ---- high-limit test -------------------------------------------------------------------------

QState Vat::VAT_hiLimitTest(QEvt const* e)
{
    // Common parent of the test's four steps: configure, relay, idle and heat. It keeps the
    // seconds count, the repeated mode write and the trip reports going across them, and its exit
    // puts back the stored set point and mode 0.
    switch (e->sig) {
    case QSIG_ENTRY:
        statusPost(VAT_STATUS_HILIMIT_TEST);
        oibMonitorDrive(id_, 1, this);
        subscribe(TICK_1S_SIG);
        hiLimitMode_.armX(HILIMIT_MODE_TICKS, HILIMIT_MODE_TICKS);
        mode_.store(VAT_MODE_HILIMIT_TEST);
        return handled();
    case QSIG_EXIT:
        SIB_setPointWrite(board_, nullptr, setPoint_.load());
        SIB_modeSet(board_, nullptr, 0);
        unsubscribe(TICK_1S_SIG);
        step_.disarm();
        hiLimitMode_.disarm();
        return handled();
    case TICK_1S_SIG:
        // Stopping at 25 keeps the count from wrapping round to 0, so once it has reached 21
        // heating stays permitted for the rest of the test.
        if (hiLimitSeconds_ < HILIMIT_SECONDS_MAX)
            ++hiLimitSeconds_;
        return handled();
    // The limits trip on purpose: reported, not faults.
    case SIB_STATUS_HOT_HI_3:
        // A limit signal may concern the other vat; then it is left to the parent states. The same
        // check guards all three limits.
        if (!ownVat(e))
            return unhandled();
        forward(&kTrip3);
        alert_.store(1);
        return handled();
    case SIB_STATUS_HOT_HI_2:
        if (!ownVat(e))
            return unhandled();
        forward(&kTrip2);
        return handled();
    case SIB_STATUS_HOT_HI_1:
        if (!ownVat(e))
            return unhandled();
        forward(&kTrip1);
        return handled();
    case SIB_STATUS_IGNITION_LOCKOUT:
        // Consumed here so that the parent states do not see a lockout during the test.
        return handled();
    case VAT_HILIMIT_MODE_SIG:
        SIB_modeSet(board_, nullptr, 1);
        UIC_TRACE("SIB Mode set");
        return handled();
    }
    return super(&Vat::VAT_on);
}

QState Vat::VAT_hiLimitConfig(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The count and the flag are reset only here, so they carry over when the operator
        // switches between idle and heat. Each new test has to enter through this state.
        hiLimitSeconds_ = 0;
        hiLimitHeatStarted_ = 0;
        SIB_configWrite(board_, this);
        return handled();
    case SIB_CONFIG_DONE_SIG:
        SIB_dutyCycleWrite(board_, nullptr, DUTY_FULL);
        SIB_vRelayOnWrite(board_, nullptr);
        return tran(&Vat::VAT_hiLimitRelay);
    }
    return super(&Vat::VAT_hiLimitTest);
}

// Waits for the next one-second tick after the relay is switched on. That tick is used up here and
// does not reach the parent, so it is missing from hiLimitSeconds_.
QState Vat::VAT_hiLimitRelay(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_EXIT:
        // Runs after the tick's register 14 write and before idle's set point of 0, as exit
        // actions follow the handler and precede the next state's entry.
        SIB_modeSet(board_, nullptr, 1);
        return handled();
    case TICK_1S_SIG:
        if (reg14_allowed())
            SIB_reg14Write(board_, nullptr, REG14_HEAT);
        return tran(&Vat::VAT_hiLimitIdle);
    }
    return super(&Vat::VAT_hiLimitTest);
}

QState Vat::VAT_hiLimitIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Also withdraws the 500.0 F set point when heat is switched off, since that signal leads
        // back to this state.
        SIB_setPointWrite(board_, nullptr, 0);
        return handled();
    case VAT_HILIMIT_HEAT_ON_SIG:
        return tran(&Vat::VAT_hiLimitHeat);
    }
    return super(&Vat::VAT_hiLimitTest);
}

QState Vat::VAT_hiLimitHeat(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Heat asked for at count 10 only starts the poll, and the set point stays at idle's 0.
        // The poll that finds count 21 writes 500.0 F. A later entry, at count 23 for instance,
        // writes it at once and needs no timer.
        if (hiLimitSeconds_ < HILIMIT_HEAT_FROM_SECOND) {
            step_.armX(HILIMIT_HEAT_POLL_TICKS, HILIMIT_HEAT_POLL_TICKS);
        } else {
            SIB_modeSet(board_, nullptr, 1);
            SIB_setPointWrite(board_, nullptr, HILIMIT_SET_POINT);
        }
        return handled();
    case QSIG_EXIT:
        step_.disarm();
        return handled();
    case VAT_HILIMIT_HEAT_OFF_SIG:
        return tran(&Vat::VAT_hiLimitIdle);
    case VAT_STEP_TIMEOUT_SIG:
        // The timer keeps running until exit, so the flag limits the writes to a single one.
        if (hiLimitSeconds_ >= HILIMIT_HEAT_FROM_SECOND && hiLimitHeatStarted_ == 0) {
            SIB_modeSet(board_, nullptr, 1);
            SIB_setPointWrite(board_, nullptr, HILIMIT_SET_POINT);
            hiLimitHeatStarted_ = 1;
        }
        return handled();
    }
    return super(&Vat::VAT_hiLimitTest);
}

// ---- prompts before heating ----------------------------------------------------------------

QState Vat::VAT_vatFullPrompt(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // One state serves both prompts; an upgrade that is due replaces the vat-full text.
        commonStateShow(upgrade_pending_here() ? COMMON_UPGRADE : COMMON_VAT_FULL);
        UIC_TRACE("gCommon_IsVatFullState");
        return handled();
    case QSIG_EXIT:
        UI_RequestVatViewReset(id_);
        return handled();
    case UI_BUTTON_CONFIRM: {
        const std::uint8_t f = oqs_flow_status();
        UIC_TRACE("oqsSensorFlowStatus %d", f);
        // Confirming is decided in this order: sensor screens, pending upgrade, then heating.
        // Status 2 starts at screen 1; status 3 to 32 skips to screen 2, as screen 1 has a row for
        // status 2 only.
        if (f >= OQS_FLOW_1 && f <= OQS_FLOW_LAST && getOQSSensorFlag() == 1) {
            UIC_TRACE("valu of oqsSensorFlowStatus %d", f);
            UIC_TRACE("getOQSSensorFlag() %d", getOQSSensorFlag());
            return tran(f == OQS_FLOW_1 ? &Vat::VAT_oqsFlowScreen1 : &Vat::VAT_oqsFlowScreen2);
        }
        if (upgrade_pending_here()) {
            view_state_set(id_, VIEW_POWERED_OFF);
            gCookVATSpecific_SetPoweredOff(id_);
            return tran(&Vat::VAT_off);
        }
        // Demo mode clears the set point and idles the board instead of restoring heat, yet still
        // enters VAT_heat.
        if (getDemoMode() != 0) {
            setPointUpdate(0);
            vatOneBoardIdle();
        } else {
            heatingResume();
            FILTER_switchOffRequest.store(0);
        }
        return tran(&Vat::VAT_heat);
    }
    case UI_BUTTON_CANCEL:
        view_state_set(id_, VIEW_POWERED_OFF);
        gCookVATSpecific_SetPoweredOff(id_);
        return tran(&Vat::VAT_off);
    }
    return super(&Vat::VAT_heating);
}

// Shared handler of the four sensor screens. A null confirmed means resume heating and go to
// VAT_heat; a null cancelled leaves the cancel button to VAT_heating.
QState Vat::oqsPrompt(QEvt const* e, std::uint8_t screen, QState (Vat::*confirmed)(QEvt const*),
                      QState (Vat::*cancelled)(QEvt const*))
{
    switch (e->sig) {
    case QSIG_ENTRY:
        oqsScreenShow(screen);
        return handled();
    case QSIG_EXIT:
        UI_RequestVatViewReset(id_);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (confirmed != nullptr)
            return tran(confirmed);
        heatingResume();
        return tran(&Vat::VAT_heat);
    case UI_BUTTON_CANCEL:
        if (cancelled != nullptr)
            return tran(cancelled);
        break;
    }
    return super(&Vat::VAT_heating);
}

QState Vat::VAT_oqsFlowScreen1(QEvt const* e)
{
    if (e->sig == UI_BUTTON_CONFIRM)
        UIC_TRACE("TRIG_IS_VAT_FULL_CONFIRM_REQ");
    return oqsPrompt(e, 1, &Vat::VAT_oqsFlowScreen2, nullptr);
}

QState Vat::VAT_oqsFlowScreen2(QEvt const* e)
{
    // The branching screen: confirm leads to screen 3, cancel to screen 4, and confirming either
    // of those resumes heating. With status 20 the common states are 10, then 8 or 9.
    return oqsPrompt(e, 2, &Vat::VAT_oqsFlowScreen3, &Vat::VAT_oqsFlowScreen4);
}

QState Vat::VAT_oqsFlowScreen3(QEvt const* e) { return oqsPrompt(e, 3, nullptr, nullptr); }

QState Vat::VAT_oqsFlowScreen4(QEvt const* e) { return oqsPrompt(e, 4, nullptr, nullptr); }

// Has only one way out of its own: confirm switches the vat off. Cancel is not handled here and
// goes to VAT_heating.
QState Vat::VAT_upgradePrompt(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        commonStateShow(COMMON_UPGRADE);
        return handled();
    case QSIG_EXIT:
        UI_RequestVatViewReset(id_);
        return handled();
    case UI_BUTTON_CONFIRM:
        gCookVATSpecific_SetPoweredOff(id_);
        view_state_set(id_, VIEW_POWERED_OFF);
        return tran(&Vat::VAT_off);
    }
    return super(&Vat::VAT_heating);
}
