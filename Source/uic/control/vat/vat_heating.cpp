// The heating side of the vat manager: from a vat just switched on to a vat
// ready to cook, and held there. The board is configured, its V relay
// switched on at the first temperature report, the oil left to settle, solid
// shortening melted at a reduced duty cycle below the melt-exit temperature,
// and the vat then decides between low temperature and ready.

#include "control/vat/vat_manager.h"

#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_codes.h"
#include "control/vat/vat_manager_internal.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/devices/filter_board.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <atomic>

using namespace vat_internal;

namespace {

// Settle waits before heating, in ticks.
constexpr QTimeEvtCtr SETTLE_COLD_TICKS = 1000;
// The warmer vat waits longer: below 180 F the wait is 1000 ticks, from 180 F up it is 2500.
constexpr QTimeEvtCtr SETTLE_WARM_TICKS = 2500;
constexpr QTimeEvtCtr SETTLE_AUTO_FILTER_TICKS = 40;
// Whole degrees, unlike the limits in tenths below; it is compared with the GUI's temperature, not
// the board's.
constexpr int SETTLE_COLD_BELOW = 180;  // whole degrees F

// Recovery measurement: armed on a cold start towards a frying set point.
constexpr int RECOVERY_COLD_BELOW = 2000;
// Tenths of a degree. The measurement needs a board reading under 200.0 F and a set point of at
// least 320.0 F.
constexpr int RECOVERY_SET_POINT_MIN = 3200;

// 350.0 F in tenths, put in when melting starts with a set point of 0, which would ask the board
// for no heat.
constexpr std::uint16_t MELT_SET_POINT_DEFAULT = 3500;

constexpr std::uint32_t MELT_SECONDS = 360;
// The tick that starts the short cycle loads 179 and the next 179 ticks count it down, so the
// cycle covers 180 ticks of one second in all.
constexpr std::uint8_t SHORT_MELT_SECONDS = 179;
constexpr std::uint16_t SHORT_MELT_DUTY = 33;
constexpr std::uint16_t MELT_DUTY_MAX = 100;
constexpr std::uint16_t PERCENT = 100;
// The board's remaining instant-on time is topped up once it is down to this value, so it does not
// run out while the oil is still too cold.
constexpr std::uint16_t INSTANT_ON_REFILL_AT = 10;
constexpr std::uint8_t LOW_TEMP_ALARM_SECONDS = 4;

// Module variables shared by both managers.
std::atomic<std::uint8_t> g_melt_blower_wait{0};
// One place for both vats, so a suspend has to be followed by its resume before the next suspend;
// otherwise the earlier value is overwritten.
std::atomic<std::uint16_t> g_saved_set_point{0};
// Seconds left of each vat's short melt cycle; each written by its own vat.
std::array<std::uint8_t, VAT_ID_COUNT> g_short_melt_seconds{};
constexpr std::array<const char*, VAT_ID_COUNT> kShortMeltStart{"In VM L - gStart3MinCycleL True",
                                                             "In VM R - gStart3MinCycleR True"};
constexpr std::array<const char*, VAT_ID_COUNT> kShortMeltTick{"In VM L - 3 Mins Expd", "In VM R - 3 Mins Expd"};

// The parameter holds whole degrees and the board reports tenths, so a stored 180 becomes 1800.
std::uint16_t melt_exit_temperature()
{
    return static_cast<std::uint16_t>(NVM_paramGetValue(MELT_BAND_TOP) * BOARD_TEMP_TENTHS_PER_DEGREE);
}

std::uint16_t product_set_point(std::uint8_t vat)
{
    return static_cast<std::uint16_t>(SIB_laneProductSetPoint(vat) * BOARD_TEMP_TENTHS_PER_DEGREE);
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

std::uint16_t Vat::meltDuty() const
{
    // On-time as a percentage of the cycle, rounded down: 3 out of 9 gives 300 / 9 = 33. An
    // on-time of 12 in a cycle of 10 would give 120 and is cut to 100.
    const std::uint32_t on = tuningField(TUNING_MELT_ON);
    // A cycle stored as 0 is taken as 1, which avoids a division by zero; any on-time of 1 or more
    // then gives full duty.
    const std::uint32_t cycle = std::max<std::uint32_t>(tuningField(TUNING_MELT_CYCLE), 1);
    // A melt-on time longer than the cycle would ask for more than full duty.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(on * PERCENT / cycle, MELT_DUTY_MAX));
}

// Sets the board up for ordinary melting, with the V relay last so that set point and duty cycle
// are written before it is switched on. VAT_melting uses it on entry and again when a short melt
// cycle has run out.
void Vat::meltConfigure()
{
    SIB_configWrite(board_, this);
    SIB_setPointWrite(board_, nullptr, setPoint_.load());
    SIB_dutyCycleWrite(board_, nullptr, meltDuty());
    SIB_vRelayOnWrite(board_, nullptr);
}

void Vat::setPointUpdate(std::uint16_t tenths)
{
    std::uint16_t value = tenths;
    // Values at or above the limit are replaced by the fallback, except while the right vat is in
    // its high-limit test, which needs them. The right vat's state counts even when this is the
    // left one.
    if (value >= SIB_SET_POINT_LIMIT && VAT_stateGet(Vat::find(VAT_ID_RIGHT)) != VAT_STATE_HILIMIT_TEST) {
        UIC_TRACE("VAT Set point not in range changing to 363F");
        value = SIB_SET_POINT_FALLBACK;
    }
    // The change event goes out before the new value is stored, and an unchanged value causes
    // neither an event nor a parameter write. Storage is in whole degrees, so 3505 would be saved
    // as 350.
    if (value != setPoint_.load()) {
        static constexpr QEvt kChanged{VAT_SET_POINT_CHANGED_SIG, 0, 0};
        forward(&kChanged);
        setPoint_.store(value);
        NVM_paramSetValue(set_point_param(id_), value / BOARD_TEMP_TENTHS_PER_DEGREE);
    }
    // Written even when nothing changed, so the board ends up with the manager's value if its own
    // differs.
    SIB_setPointWrite(board_, nullptr, setPoint_.load());
}

// Takes the time from the product in the lane that started. A lane without a product, or a product
// whose field is 0, falls back to the tuning value, so 0 in a product means "use the default" and
// not "no instant-on".
std::uint16_t Vat::instantOnTimeOf(const CookStartEvent* e) const
{
    const int product = gCook_GetLaneProduct(static_cast<int>(e->slot));
    const std::uint16_t own =
        product >= 0 ? NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::InstantOn),
                                                static_cast<std::uint8_t>(product))
                     : 0;
    return own != 0 ? own : tuningField(TUNING_COOK_INSTANT_ON);
}

void Vat::instantOnControl(bool cooking)
{
    // With a set point of 3500 and a band of 10 degrees, a reading above 3400 ends instant-on and
    // one of 3400 or less keeps it supplied.
    const int band = tuningField(TUNING_INSTANT_ON_BAND) * BOARD_TEMP_TENTHS_PER_DEGREE;
    if (board_temp_tenths(SIB_actualTempGet(board_)) > SIB_setPointGet(board_) - band) {
        // The read first avoids sending the same zero to the board every second.
        if (SIB_instantOnTimeGet(board_) != 0)
            SIB_instantOnTimeWrite(board_, nullptr, 0);
        return;
    }
    if (cooking)
        UIC_TRACE("temp not reached on cooking");
    else
        UIC_TRACE("temp not reached");
    // The board's remaining time is left to run while it is above 10; at 10 or less the full time
    // is written again.
    if (SIB_instantOnTimeGet(board_) > INSTANT_ON_REFILL_AT)
        return;
    SIB_instantOnTimeWrite(board_, nullptr, tuningField(TUNING_INSTANT_ON_TIME));
    if (cooking)
        UIC_TRACE("instant on time set on cooking");
    else
        UIC_TRACE("instant on time set");
}

// ---- states ----------------------------------------------------------------------------------

QState Vat::VAT_heating(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        GUI_App_VatLockFlag(1, 0);
        // The child states decide on these reports, so the subscription lasts as long as this
        // parent state and ends in its exit.
        subscribe(SIB_STATUS_TEMPERATURE);
        setPoint_.store(product_set_point(id_));
        // The set point must be loaded before this test. A vat at 1990 with a set point of 3500
        // arms the measurement; at 2000 it does not, because the timing should begin well below
        // 250 F.
        if (board_temp_tenths(SIB_actualTempGet(board_)) < RECOVERY_COLD_BELOW && setPoint_.load() >= RECOVERY_SET_POINT_MIN) {
            recoveryTick_.armX(TICKS_PER_SECOND, TICKS_PER_SECOND);
            recoveryRunning_ = 0;
            recoverySeconds_ = 0;
            // While this is set VAT_heat leaves instant-on alone, since recoveryTick writes the
            // same board value.
            recoveryArmed_ = 1;
        }
        return handled();
    case QSIG_EXIT:
        // Leaving ends the measurement; an armed one left behind would keep
        // the instant-on control off for the rest of the on period.
        recoveryTick_.disarm();
        recoveryRunning_ = 0;
        recoveryArmed_ = 0;
        unsubscribe(SIB_STATUS_TEMPERATURE);
        GUI_App_VatLockFlag(1, 0);
        return handled();
    case QSIG_INIT:
        return tran(&Vat::VAT_sibConfig);
    case VAT_BOIL_OUT_REQ_SIG:
        // Boil-out straight from heating: the UI machine is told as on the way from off.
        statusPost(VAT_STATUS_BOIL_OUT);
        return tran(&Vat::VAT_boilOutHeat);
    case VAT_ENERGY_SAVE_ENTER_SIG:
        return tran(&Vat::VAT_energySaving);
    case FIB_VAT_REQ_SIG:
    case VAT_FILTER_MODE_ENTER_SIG:
        return tran(&Vat::VAT_filterMode);
    case VAT_RECOVERY_TICK_SIG:
        recoveryTick();
        return handled();
    case VAT_OIB_SENSOR_FAIL_SIG:
        VAT_errorRaise(this, VAT_ERROR_E65);
        UIC_TRACE("oib sensor fail");
        return tran(&Vat::VAT_faulted);
    }
    return super(&Vat::VAT_on);
}

// Waits for the board to confirm its configuration. The set point is held back until then and the
// V relay until the next state, so neither is sent ahead of the settings they depend on.
QState Vat::VAT_sibConfig(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        SIB_configWrite(board_, this);
        GUI_App_SetInstantOnFlag(id_, 0);
        return handled();
    case QSIG_EXIT:
        // Chosen on the way out: the special locale turns register 14 off, the special energy type
        // leaves it unwritten, and all others get the melt setting.
        if (locale_type() == LOCALE_SPECIAL)
            SIB_reg14Write(board_, nullptr, REG14_OFF);
        else if (energy_type() != ENERGY_TYPE_SPECIAL)
            SIB_reg14Write(board_, nullptr, REG14_MELT);
        GUI_App_SetInstantOnFlag(id_, 1);
        return handled();
    case SIB_CONFIG_DONE_SIG:
        SIB_setPointWrite(board_, nullptr, setPoint_.load());
        return tran(&Vat::VAT_relayOn);
    }
    return super(&Vat::VAT_heating);
}

QState Vat::VAT_relayOn(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        SIB_vRelayOnWrite(board_, nullptr);
        mode_.store(VAT_MODE_SWITCH_ON);
        return handled();
    case SIB_STATUS_TEMPERATURE:
        return tran(&Vat::VAT_settle);
    }
    return super(&Vat::VAT_heating);
}

// Lets the oil come to rest with the relay on before any decision about melting. What follows the
// wait depends on the auto-filter setting and on a pending menu upgrade.
QState Vat::VAT_settle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (basic_auto_filter() == 0)
            poll_.armX(GUI_App_GetActualTempAO(id_) < SETTLE_COLD_BELOW ? SETTLE_COLD_TICKS : SETTLE_WARM_TICKS);
        else
            poll_.armX(SETTLE_AUTO_FILTER_TICKS);
        mode_.store(VAT_MODE_SWITCH_ON);
        return handled();
    case QSIG_EXIT:
        poll_.disarm();
        return handled();
    case VAT_POLL_SIG:
        if (basic_auto_filter() == 1)
            return tran(&Vat::VAT_vatFullPrompt);
        // The upgrade prompt comes up only on a unit whose node id is not 0; node 0 goes straight
        // on to heating.
        if (NVM_paramGetValue(MENU_UPGRADE_PENDING) == 1 && NVM_paramGetValue(UI_NODE_ID) != 0)
            return tran(&Vat::VAT_upgradePrompt);
        return tran(&Vat::VAT_heat);
    }
    return super(&Vat::VAT_heating);
}

QState Vat::VAT_heat(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (fryer_type() == FRYER_TYPE_KT20)
            SIB_blowerSet(SIB_getAO(VAT_ID_RIGHT), nullptr, sib::COIL_BLOWER, 0);
        // In demo mode the set point is 0 and the board is idled. In normal use the product's set
        // point is loaded afresh, which drops any value left by an earlier cook.
        if (getDemoMode() != 0) {
            setPoint_.store(0);
            vatOneBoardIdle();
        } else {
            setPoint_.store(product_set_point(id_));
            SIB_setPointWrite(board_, nullptr, setPoint_.load());
        }
        // The reduced duty cycle needs all four conditions: oil below the ready band, a sensor
        // time count above 0, energy type 0 and no auto filter. If one fails, the board gets full
        // duty.
        if (board_temp_tenths(SIB_actualTempGet(board_)) < setPoint_.load() - READY_BAND && VIB_oibTimeCountGet(id_) > 0 &&
            energy_type() == 0 && basic_auto_filter() == 0) {
            UIC_TRACE("3- Set Melt Duty cycle");
            SIB_dutyCycleWrite(board_, nullptr, meltDuty());
        } else {
            SIB_dutyCycleWrite(board_, nullptr, DUTY_FULL);
            UIC_TRACE("2- Set Max Duty cycle");
        }
        GUI_App_SetInstantOnFlag(id_, 0);
        // Gives one VAT_INSTANT_ON_SIG a second for as long as the vat stays in this state or its
        // children.
        instantOn_.armX(TICKS_PER_SECOND, TICKS_PER_SECOND);
        cookStarted_ = 0;
        energySavingBeforeFilter_ = 0;
        setOQSSensorFlag(0);
        return handled();
    case QSIG_EXIT:
        instantOn_.disarm();
        // A cook that is just starting has had its instant-on time written in COOK_START_SIG;
        // clearing it here would cancel that boost at once.
        if (cookStarted_ == 0) {
            SIB_instantOnTimeWrite(board_, nullptr, 0);
            UIC_TRACE("instant on stop request");
        }
        return handled();
    // A child that transitions to this state is led on to VAT_deciding, which is how low
    // temperature, ready and melting ask for a new decision.
    case QSIG_INIT:
        return tran(&Vat::VAT_deciding);
    case COOK_START_SIG: {
        const auto* start = static_cast<const CookStartEvent*>(e);
        // Must be set before the transition, because the exit of this state reads it.
        cookStarted_ = 1;
        setPointUpdate(static_cast<std::uint16_t>(start->request.setPoint * BOARD_TEMP_TENTHS_PER_DEGREE));
        const std::uint16_t time = instantOnTimeOf(start);
        // In whole degrees: for a set point of 350 and a margin of 5 the boost is given up to 356
        // F. Hotter oil does not need it.
        if (getDemoMode() == 0 &&
            GUI_App_GetActualTemp(id_) <= start->request.setPoint + tuningField(TUNING_INSTANT_ON_MARGIN) + 1) {
            SIB_instantOnTimeWrite(board_, nullptr, time);
            UIC_TRACE("instant on start request");
            UIC_TRACE("Instant on Time start at %u", time);
        }
        slotDispatch(e);
        RTC_idleTimerReset();
        return tran(&Vat::VAT_cooking);
    }
    case VAT_INSTANT_ON_SIG:
        if (recoveryArmed_ == 0)
            instantOnControl(false);
        return handled();
    }
    return super(&Vat::VAT_heating);
}

// Picks the next state from one temperature report. Melting comes first, then ready, then low
// temperature, so cold fat is not taken for ready while its melting has not been skipped.
QState Vat::VAT_deciding(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (reg14_allowed())
            SIB_reg14Write(board_, nullptr, REG14_HEAT);
        lowTempSeconds_ = 0;
        lowTempSeen_ = 0;
        return handled();
    case SIB_STATUS_TEMPERATURE: {
        // While the recovery fault is on show the decision is put off, and the vat stays here
        // until a later report.
        if (!ownVat(e) || VAT_UI_recoveryFaultShownGet(VAT_UI_getAO(id_)) != 0)
            return unhandled();
        const int t = eventTemperature(e);
        const bool below_melt = t < melt_exit_temperature();
        const bool skipped = meltSkipped_.load() != 0;
        if (below_melt && !skipped)
            return tran(&Vat::VAT_melting);
        if (t >= setPoint_.load() - READY_BAND)
            return tran(&Vat::VAT_ready);
        // After a skipped melt the vat waits here as long as the melt countdown runs; with the
        // countdown at 0 it goes on to low temperature.
        if (below_melt && skipped && meltCountdown_ != 0)
            return unhandled();
        return tran(&Vat::VAT_lowTemp);
    }
    }
    return super(&Vat::VAT_heat);
}

QState Vat::VAT_lowTemp(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        view_state_set(id_, VIEW_COOK);
        gCookVATSpecific_SetCookState(id_);
        statusPost(VAT_STATUS_LOW_TEMP);
        UIC_TRACE("I am in vat manager LowTemp state");
        mode_.store(VAT_MODE_LOW_TEMP);
        return handled();
    case SIB_STATUS_TEMPERATURE: {
        if (!ownVat(e))
            return unhandled();
        const int t = eventTemperature(e);
        const bool below_melt = t < melt_exit_temperature();
        const bool skipped = meltSkipped_.load() != 0;
        // Three reasons to decide again: the oil is in the ready band, it is below the melt-exit
        // temperature with melting not skipped, or melting was skipped and its countdown still
        // runs.
        const bool decide_again = t >= setPoint_.load() - READY_BAND || (below_melt && !skipped) ||
                                  (below_melt && skipped && meltCountdown_ != 0);
        // The vat stays put while the low-temperature popup is up or the dispose-valve flag is
        // set, so the view does not change beneath them.
        if (decide_again && gCommon_IsLowTempPopupActive() == 0 && FIB_disposeValveClosedGet(FIB_GetAO()) == 0)
            return tran(&Vat::VAT_heat);
        return unhandled();
    }
    case VAT_UI_GUI_REQ_SIG:
        return tran(&Vat::VAT_deciding);
    }
    return super(&Vat::VAT_heat);
}

QState Vat::VAT_ready(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        view_state_set(id_, VIEW_COOK);
        gCookVATSpecific_SetCookState(id_);
        statusPost(VAT_STATUS_READY);
        SIB_dutyCycleWrite(board_, nullptr, DUTY_FULL);
        UIC_TRACE("Ready state me->ATO_Allowed_VATON_State=%d", atoAllowedVatOn_);
        // Runs on the first arrival at ready after the flag was set, then clears it. Later returns
        // to ready, for instance after a cook, do not restart the prompt time.
        if (atoAllowedVatOn_ == 1) {
            NVM_paramSetStamp(AUTO_FILTER_PROMPT_TIME, RTC_now());
            NVM_paramSetValue(AUTO_FILTER_PROMPTED, 0);
            atoAllowedVatOn_ = 0;
        }
        mode_.store(VAT_MODE_READY);
        lowTempSeconds_ = 0;
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        lowTempSeconds_ = 0;
        return handled();
    case TICK_1S_SIG:
        // Seconds are counted only after a reading below the band, so the count measures how long
        // the oil has been too cool.
        if (lowTempSeen_ == 1) {
            ++lowTempSeconds_;
            UIC_TRACE("me->lowTempSeconds in true = %d me->ID= %d\n", lowTempSeconds_, id_);
        }
        return handled();
    case SIB_STATUS_TEMPERATURE:
        if (!ownVat(e))
            return handled();
        // A single reading back in the band wipes the count; short dips, such as those after cold
        // food goes in, do not add up.
        if (eventTemperature(e) >= setPoint_.load() - READY_BAND) {
            lowTempSeconds_ = 0;
            lowTempSeen_ = 0;
            return handled();
        }
        lowTempSeen_ = 1;
        // The count must exceed 4, so at least five ticks pass below the band before the vat
        // decides again. With the alarm parameter not 1, the vat stays ready however cool it gets.
        if (NVM_paramGetValue(LOW_TEMP_ALARM) == 1 && FIB_disposeValveClosedGet(FIB_GetAO()) == 0 &&
            lowTempSeconds_ > LOW_TEMP_ALARM_SECONDS && gCommon_IsLowTempPopupActive() == 0)
            return tran(&Vat::VAT_heat);
        return unhandled();
    case VAT_UI_GUI_REQ_SIG:
        return tran(&Vat::VAT_deciding);
    }
    return super(&Vat::VAT_heat);
}

// Heats solid shortening gently until the melt-exit temperature. If the operator skips melting the
// vat stays in this state with the cook view shown, until the oil is warm enough or the countdown
// ends and oil is sensed.
QState Vat::VAT_melting(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(TICK_1S_SIG);
        // With melting already skipped the screen shows cooking at low temperature, but the board
        // is still set up for melting below.
        if (meltSkipped_.load() != 0) {
            view_state_set(id_, VIEW_COOK);
            gCookVATSpecific_SetCookState(id_);
            statusPost(VAT_STATUS_LOW_TEMP);
        } else {
            statusPost(VAT_STATUS_MELT);
            if (setPoint_.load() == 0)
                setPoint_.store(MELT_SET_POINT_DEFAULT);
            view_state_set(id_, VIEW_MELT);
            gCookVATSpecific_SetMeltState(id_);
        }
        meltConfigure();
        if (fryer_type() == FRYER_TYPE_KT20)
            SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 1);
        // Starts at six minutes. It matters only once melting has been skipped: at 0 the vat may
        // leave without having reached the melt-exit temperature.
        meltCountdown_ = MELT_SECONDS;
        UIC_TRACE("I am in vat manager Melting  state");
        mode_.store(VAT_MODE_MELT);
        if (reg14_allowed())
            SIB_reg14Write(board_, nullptr, REG14_MELT);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        // VAT_deciding and VAT_lowTemp read this count too; left above 0 it would hold back the
        // decision after a skipped melt.
        meltCountdown_ = 0;
        if (fryer_type() == FRYER_TYPE_KT20 && SIB_blowerSwitchGet(board_) != 0)
            SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 0);
        // The configuration is not sent again when the vat's oil sensor has failed; set point,
        // duty cycle and relay are written regardless.
        if (g_oib_sensor_failed[id_].load() == 0)
            SIB_configWrite(board_, this);
        SIB_setPointWrite(board_, nullptr, setPoint_.load());
        SIB_dutyCycleWrite(board_, nullptr, meltDuty());
        SIB_vRelayOnWrite(board_, nullptr);
        // Cleared so that the next melt can again send its one request to switch the blower off.
        if (fryer_type() == FRYER_TYPE_KT20)
            g_melt_blower_wait.store(0);
        UIC_TRACE("I am exiting vat manager Melting  state");
        return handled();
    case TICK_1S_SIG: {
        if (meltCountdown_ != 0)
            --meltCountdown_;
        // The countdown above runs on every fryer; the short melt cycle below is left out with
        // auto filter and on the KT20.
        if (basic_auto_filter() != 0 || fryer_type() == FRYER_TYPE_KT20)
            return handled();
        std::uint8_t& seconds = g_short_melt_seconds[id_];
        // The valve board's request is taken once: the duty cycle drops to 33 percent and the
        // request is reset below. A new request during the cycle loads the full 179 again.
        if (VIB_shortMeltCycleGet() != 0) {
            UIC_TRACE("%s", kShortMeltStart[id_]);
            SIB_configWrite(board_, this);
            SIB_setPointWrite(board_, nullptr, setPoint_.load());
            SIB_dutyCycleWrite(board_, nullptr, SHORT_MELT_DUTY);
            SIB_vRelayOnWrite(board_, nullptr);
            VIB_shortMeltCycleSet(0);
            seconds = SHORT_MELT_SECONDS;
            UIC_TRACE("%s", kShortMeltTick[id_]);
        } else if (seconds != 0) {
            --seconds;
            UIC_TRACE("%s", kShortMeltTick[id_]);
            // At the end of the short cycle the board goes back to the duty cycle from the tuning
            // fields.
            if (seconds == 0)
                meltConfigure();
        }
        return handled();
    }
    case SIB_STATUS_TEMPERATURE: {
        gCookVATSpecific_InvalidateTemperature(id_);
        if (!ownVat(e))
            return unhandled();
        const int t = eventTemperature(e);
        const bool melted = t >= melt_exit_temperature();
        if (melted && meltSkipped_.load() == 0) {
            // The flag makes this a single request. Later reports skip it and wait below until the
            // blower switch reads off, and only then does the vat leave melting.
            if (SIB_blowerSwitchGet(board_) != 0 && g_melt_blower_wait.load() == 0) {
                SIB_blowerSet(board_, nullptr, sib::COIL_BLOWER, 0);
                g_melt_blower_wait.store(1);
                UIC_TRACE("Exit Melt satisfied Wait blower to off");
            }
            if (SIB_blowerSwitchGet(board_) != 0)
                return handled();
            view_state_set(id_, VIEW_COOK);
            gCookVATSpecific_SetCookState(id_);
            UIC_TRACE("Blower turned off and exit melt temp");
            return tran(&Vat::VAT_heat);
        }
        if (meltSkipped_.load() != 0 && (melted || meltCountdown_ == 0)) {
            // A skipped melt ends only when the sensor finds oil, or on the special energy type,
            // which does not need it. Otherwise the vat stays and tests again at the next report.
            if (VIB_oibSensorStateGet(VIB_getAO(), id_) == vib::OIB_OIL || energy_type() == ENERGY_TYPE_SPECIAL) {
                UIC_TRACE(" Cook State updated else");
                return tran(&Vat::VAT_heat);
            }
        }
        return unhandled();
    }
    case SIB_CONFIG_DONE_SIG:
        // The board was configured again while melting, so the set point is repeated once it
        // confirms.
        SIB_setPointWrite(board_, nullptr, setPoint_.load());
        return handled();
    case VAT_MELT_EXIT_SIG:
        if (basic_auto_filter() == 1)
            meltCountdown_ = 0;
        view_state_set(id_, VIEW_COOK);
        gCookVATSpecific_SetCookState(id_);
        statusPost(VAT_STATUS_LOW_TEMP);
        // Skipping does not leave the state. It changes the view now, and the next temperature
        // report applies the rules for a skipped melt. Where the countdown is also set to 0, that
        // report can end the state without the six minutes.
        meltSkipped_.store(1);
        if (energy_type() == ENERGY_TYPE_SPECIAL)
            meltCountdown_ = 0;
        return handled();
    }
    return super(&Vat::VAT_heating);
}

// ---- set point ----------------------------------------------------------------------------------

void VAT_setPointSet(Vat* me, std::uint16_t degrees)
{
    if (!vat_check(me, "VAT_setPointSet"))
        return;
    // Takes whole degrees, so 350 becomes 3500, and goes through setPointUpdate so that the upper
    // limit, the change event and the stored parameter apply here too.
    me->setPointUpdate(static_cast<std::uint16_t>(degrees * BOARD_TEMP_TENTHS_PER_DEGREE));
}

void VAT_heatingSuspend(Vat* me)
{
    if (!vat_check(me, "VAT_heatingSuspend"))
        return;
    // The set point has to be saved before the next line sets it to 0.
    g_saved_set_point.store(me->setPoint());
    me->setPointStore(0);
    SibBoard* right = SIB_getAO(VAT_ID_RIGHT);
    // Set point and blower are both written to the right vat's board, whichever vat was passed in;
    // VAT_heatingResume writes to the same board.
    SIB_setPointWrite(right, nullptr, 0);
    SIB_blowerSet(right, nullptr, sib::COIL_BLOWER, 0);
}

void VAT_heatingResume(Vat* me)
{
    if (!vat_check(me, "VAT_heatingResume"))
        return;
    // Restores what the last suspend saved, so it must follow one. The blower is switched on again
    // after the set point is back.
    me->setPointStore(g_saved_set_point.load());
    SibBoard* right = SIB_getAO(VAT_ID_RIGHT);
    SIB_setPointWrite(right, nullptr, me->setPoint());
    SIB_blowerSet(right, nullptr, sib::COIL_BLOWER, 1);
}
