/*
 * Runs a deep clean as a hierarchical state machine. The idle state takes a service request or a
 * resume from the board, reads the waste oil type and enters the SDU sequence for type 0 or the
 * RTI one for 1 to 3. The shared forms below do the work of a step: a form struct gives parent,
 * target states and optional hooks, and the handler does entry, exit and timing. Panel, valve and
 * vat calls go mainly through the services table. Stops and exits end in idle, whose entry
 * switches off a vat left pending by the sequence just closed.
 */
#include "filtration/deep_clean/deep_clean_internal.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/audio/audio_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "filtration/devices/valve_control.h"
#include "params/daily_stats.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_valves.h"

#include <optional>

// Indexed by LEFT and RIGHT: sequenceEnter sets the vat's entry and boilOutClear clears it.
std::array<std::atomic<std::uint8_t>, 2> DeepClean_running{};
// Set once a pulled pan has stopped the vat's sequence. Further pan events are then ignored until
// sequenceEnter clears it.
std::array<std::atomic<std::uint8_t>, 2> DeepClean_stopRequested{};
// 1 at rest; 0 from the moment a pan stop begins until its drain valve has been dealt with.
std::array<std::atomic<std::uint8_t>, 2> panWatch{1, 1};
std::atomic<std::uint8_t> inBoilOut_l{0};
std::atomic<std::uint8_t> inBoilOut_r{0};
std::atomic<std::uint32_t> deepCleanVat{1};
std::atomic<std::uint8_t> isSavingOil{0};
// A one-shot request to start a step's count from its full length. It is set when valves have
// opened or a drain is repeated, and countedSecond clears it when it reloads the count.
std::atomic<std::uint8_t> stepTimerRestart{0};
// Back to 0 when the user confirms that the solution was added, together with the vat's filter
// count-down.
std::atomic<std::uint16_t> FILTER_DEEPCLEAN_deepcleanTimeCountLeft{0};
std::atomic<std::uint16_t> FILTER_DEEPCLEAN_deepcleanTimeCountRight{0};

using namespace deep_clean;

namespace {

constexpr int LOC_INIT_TWICE = 10;
// panRemoved acts only while the expected-pan value is 0, so storing 2 makes it ignore a pulled
// pan.
constexpr std::uint8_t PAN_NO_CHECK = 2;
constexpr std::uint8_t VIEW_OFF = ngVAT_PoweredOff;
// The VAT machine's filter-mode state (the vat manager numbers its own states).
constexpr std::uint8_t CONFIRM_ANSWER_MASK = 1;
constexpr std::uint16_t CONFIRM_ANSWER = 1;
constexpr std::uint8_t DC_CANCEL = 2;
constexpr std::uint8_t DC_STOP = 3;
// Today's statistics: deep cleans requested and confirmed, per vat.
constexpr std::uint8_t DAILY_DC_REQUESTED_LEFT = 6;
constexpr std::uint8_t DAILY_DC_REQUESTED_RIGHT = 7;
// The drain valve of a vat: output and valve 0 for the right, 2 for the left.
std::uint8_t drainOf(std::uint8_t vat) { return vat == LEFT ? 2 : 0; }

// These events carry only a signal and are static, so posting them allocates nothing and the same
// object can be posted again and again.
const QEvt kEnd{FILTER_END_SIG, 0, 0};
const QEvt kValveOpen{VALVE_OPEN_REQ_SIG, 0, 0};
const QEvt kValveClose{VALVE_CLOSE_REQ_SIG, 0, 0};
const QEvt kBlocked{DEEP_CLEAN_BLOCKED_SIG, 0, 0};

// The resume events, by index (static, posted as they are).
constexpr std::array<QEvt, DC_RESUME_EVENTS> makeResumeEvents()
{
    std::array<QEvt, DC_RESUME_EVENTS> out{};
    // The order follows DC_RESUME_SIGNALS, so an index stored in resumeIndex_ picks the same place
    // in both arrays.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = QEvt{DC_RESUME_SIGNALS[i], 0, 0};
    return out;
}
const std::array<QEvt, DC_RESUME_EVENTS> kResume = makeResumeEvents();

Vat* vatAo(std::uint8_t vat) { return VAT_getAO(vat); }

// The objects are built in place by DeepClean_Init and never moved; an empty optional means the
// vat has not been set up.
std::array<std::optional<DeepClean>, 2> g_storage;
// What other code looks objects up by. It is filled by the constructor and not by DeepClean_Init,
// so an object built elsewhere with its own services is found too.
std::array<std::atomic<DeepClean*>, 2> g_object{};

bool splitFryer() { return NVM_paramGetValue(VAT_LIB_SIZE) == 1; }

// The sender named in the SIB and VIB writes. It goes through DeepClean_getAO, so on a fryer that
// is not split it is the right object for either vat.
QActive* selfOf(std::uint8_t vat) { return DeepClean_getAO(vat); }

// The services used when the constructor gets none. The lambdas capture nothing, so they work as
// plain function pointers and must find their vat, board or machine on each call.
const DeepCleanServices kProgram{
    .show = [](std::uint8_t v, std::uint32_t step) { GUI_App_DeepClean_Show(v, step); },
    .show_time = [](std::uint8_t v, std::uint32_t s) { GUI_App_DeepClean_SetTime(v, s); },
    .restore = [](std::uint8_t v) { GUI_App_DeepClean_Restore(v); },
    .close = [](std::uint8_t v) { GUI_App_DeepClean_Close(v); },
    .filter_countdown_reset = [](std::uint8_t v) { GUI_App_ResetFilterCountdown(v); },
    .vat_state = [](std::uint8_t v) -> std::uint8_t { return vatAo(v) != nullptr ? VAT_stateGet(vatAo(v)) : 0; },
    .vat_status = [](std::uint8_t v) { return Get_Current_Vat_Status(v); },
    .switch_vat_off = [](std::uint8_t v) { GUI_App_SwitchVatOff(v); },
    .filter_mode_enter = [](std::uint8_t v) { VAT_filterModeEnter(v); },
    .filter_mode_exit = [](std::uint8_t v) { VAT_filterModeExit(v); },
    .vat_set_point =
        [](std::uint8_t v, std::uint16_t d) {
            // The vat manager may not be built; the set point is then dropped without a report.
            if (vatAo(v) != nullptr) VAT_setPointSet(vatAo(v), d);
        },
    .vat_reinit =
        [](std::uint8_t v) {
            if (vatAo(v) != nullptr) VAT_reinit(vatAo(v));
        },
    .view_state_set = [](std::uint8_t v, std::uint8_t st) { NVM_vatViewStateSet(v, &st); },
    .filter_busy_set = [](std::uint32_t on) { setFilterstatus(on); },
    .any_valve_error = [] { return GUI_App_IsAnyValveErrorSet(); },
    .split_fryer = []() -> std::uint8_t { return splitFryer() ? 1 : 0; },
    .sib_cleaning_setup =
        [](std::uint8_t v) {
            SibBoard* sib = SIB_getAO(v);
            // Without a board there is nothing to set up; otherwise the relay goes on, the set
            // point is written as 0 and the blower is set, in that order.
            if (sib == nullptr) return;
            SIB_vRelayOnWrite(sib, selfOf(v));
            SIB_setPointWrite(sib, selfOf(v), 0);
            SIB_blowerSet(sib, selfOf(v), 3, 1);
        },
    .sib_v_relay_off =
        [](std::uint8_t v) {
            if (SibBoard* sib = SIB_getAO(v)) SIB_vRelayOffWrite(sib, selfOf(v));
        },
    .valve_status = [](std::uint8_t valve) -> std::uint16_t { return VIB_valveStatusGet(VIB_getAO(), valve); },
    .oib_state = [](std::uint8_t v) { return VIB_oibSensorStateGet(VIB_getAO(), v); },
    .vib_output_drive =
        [](std::uint8_t output, std::uint8_t on) {
            // The output number does not tell which object is asking, so the sender is found from
            // deepCleanVat, which sequenceEnter and the entry of deepClean keep up to date.
            VIB_OutputDrive(VIB_getAO(), output, on, selfOf(static_cast<std::uint8_t>(deepCleanVat.load())));
        },
    .valve_control_post =
        [](QEvt const* e) {
            if (QActive* vc = VALVE_CONTROL_getAO()) QACTIVE_POST(vc, e);
        },
    .pan_out = [] { return GUI_App_GetPanSwitchState(); },
    .wash_down_hose = [] { return GUI_App_IsWashDownHoseEnabled(); },
    .hose_valve_state = [] { return GUI_App_GetValvePairStateA(); },
    .dispose_valve_state = [] { return GUI_App_GetValvePairStateB(); },
    .boil_out_time = [] { return GUI_App_GetBoilOutTime(); },
    .caddy_type = [] { return GUI_App_GetDisposeCaddyType(); },
    .main_post = [](QEvt const* e) { FILTER_MAIN_postStatic(e); },
    .main_vat = [] { return FILTER_MAIN_vatGet(FILTER_MAIN_getAO()); },
    .tune =
        [](std::uint32_t t, std::uint8_t on) {
            if (on != 0)
                Play_Tune(t);
            else
                Stop_Tune(t);
        },
    .oil_life_reset = [](std::uint8_t v) { FILTER_oilLifeReset(v); },
    .dispose_record = [](std::uint8_t v) { NVM_oilDisposeRecord(v); },
};

// Keeps the low byte only, so use it for parameters whose values stay within 0 to 255.
std::uint8_t u8(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

}  // namespace

const DeepCleanServices& DEEP_CLEAN_programServices() { return kProgram; }

// A null services pointer selects the program's own table, so services_ is never null afterwards
// and the steps call it without a check.
DeepClean::DeepClean(std::uint8_t vat, const DeepCleanServices* services)
    : QActive(&DeepClean::initial), services_(services != nullptr ? services : &kProgram), vatId_(vat)
{
    // Read once here: a boil-out time changed later does not reach this member through the
    // constructor.
    boilOutLeft_ = services_->boil_out_time();
    // From here on DeepClean_getAO can return the object. A second object for the same vat takes
    // the slot over from the first.
    g_object[vat == LEFT ? LEFT : RIGHT].store(this);
}

DeepClean::~DeepClean()
{
    // Clears only a slot that still points to this object, so destroying an older one leaves its
    // successor in place.
    for (auto& o : g_object) {
        // Set again for each slot, because a failed exchange overwrites it with the pointer it
        // found there.
        DeepClean* me = this;
        o.compare_exchange_strong(me, nullptr);
    }
}

// ---- the step actions ------------------------------------------------------------------------------

void DeepClean::status(std::uint8_t code, std::uint16_t value) { CAN_Send_Filter_Response(code, value); }

void DeepClean::filterRequest(std::uint8_t type, std::uint8_t value) { CAN_Send_FILTER_REQ_Cmd(type, value, 0, vat()); }

void DeepClean::fibCommand(std::uint8_t drain, std::uint8_t ret, std::uint8_t pump, std::uint8_t bulk)
{
    CAN_Send_Manual_Filter_Cmd(vat(), drain, ret, pump, bulk);
}

// Each vat has its own expected-pan value; this switches off the one of the vat served now.
void DeepClean::panCheckOff() { (vat() == LEFT ? panExpectedLeft : panExpected).store(PAN_NO_CHECK); }

// Acts on the right vat's value whichever vat is served; closeDrainValves uses it.
void DeepClean::rightPanCheckOff() { panExpected.store(PAN_NO_CHECK); }

void DeepClean::exitAllowed(std::uint8_t value) { FILTER_deepCleanExitAllowedSet(vat(), value); }

void DeepClean::openValves(std::uint8_t set)
{
    // The event carries no data, so requester and valve set must be in ValveRequest before it is
    // posted. The result comes back later as VALVES_OPEN_DONE.
    ValveRequest.requester.store(VALVE_REQUESTER_DEEP_CLEAN);
    ValveRequest.valveSet.store(set);
    services_->valve_control_post(&kValveOpen);
}

void DeepClean::closeValves(std::uint8_t set)
{
    // Same order as for opening: the request is filled in first, then posted. The answer is
    // VALVES_CLOSE_DONE.
    ValveRequest.requester.store(VALVE_REQUESTER_DEEP_CLEAN);
    ValveRequest.valveSet.store(set);
    services_->valve_control_post(&kValveClose);
}

void DeepClean::endNotify() { services_->main_post(&kEnd); }

// Takes the vat as an argument because the stop and exit paths may end the clean of a vat other
// than the one this object serves.
void DeepClean::boilOutClear(std::uint8_t v)
{
    (v == LEFT ? inBoilOut_l : inBoilOut_r).store(0);
    DeepClean_running[v == LEFT ? LEFT : RIGHT].store(0);
}

QState DeepClean::finish(bool filterModeExit)
{
    // The normal end tells the board DC_STOP, gives the panel back, and tells the main machine
    // before the running flags are cleared and idle is entered.
    filterRequest(WHICH_FILTER__DEEP_CLEAN, DC_STOP);
    services_->restore(vat());
    endNotify();
    boilOutClear();
    if (filterModeExit)
        services_->filter_mode_exit(vat());
    return tran(&DeepClean::deepCleanIdle);
}

QState DeepClean::cancel(bool closePanel)
{
    // Unlike finish, this reports DC_CANCEL, always leaves filter mode and can close the panel
    // instead of restoring it.
    filterRequest(WHICH_FILTER__DEEP_CLEAN, DC_CANCEL);
    if (closePanel)
        services_->close(vat());
    else
        services_->restore(vat());
    endNotify();
    boilOutClear();
    services_->filter_mode_exit(vat());
    // The request is settled, so a later stop from the vat manager must not take it for one still
    // waiting for the board.
    notConfirmed_ = 0;
    return tran(&DeepClean::deepCleanIdle);
}

void DeepClean::countDaily(std::uint8_t fieldRight, std::uint8_t fieldLeft)
{
    // The vat counted is the main machine's, not this object's. A fryer that is not split counts
    // as right, whatever vat is named.
    const std::uint8_t field = services_->main_vat() == RIGHT || !splitFryer() ? fieldRight : fieldLeft;
    NVM_dailyStatsAddValue(field, 1);
}

// A step re-entered with its whole length already spent ends at once (a
// short delay), never with a wrapped count.
void DeepClean::armTimedStep(std::uint16_t length)
{
    // RemainingTime_ holds the seconds already spent, and 100 ticks make a second. With length 30
    // and 12 spent the timer gets (30 - 12) * 100 = 1800 ticks; with 30 or more spent it gets 10.
    const QTimeEvtCtr ticks = RemainingTime_ >= length ? 10 : static_cast<QTimeEvtCtr>((length - RemainingTime_) * 100);
    stepTimer_.armX(ticks);
}

// Resets what a previous run may have left. The stop flag goes to 0 so that a pulled pan counts
// again, and both optional blocker checks are switched on.
void DeepClean::sequenceEnter()
{
    const std::uint8_t v = vat();
    DeepClean_stopRequested[v].store(0);
    (v == LEFT ? inBoilOut_l : inBoilOut_r).store(1);
    DeepClean_running[v].store(1);
    Filtration_State.store(1);
    exitAllowed(1);
    deepCleanVat.store(v);
    // Until the board accepts the request, a stop by the vat manager is sent as DC_CANCEL rather
    // than DC_STOP.
    notConfirmed_ = 1;
    checkDisposeValve_ = 1;
    checkPan_ = 1;
    // checkBlockers compares the dispose valve with this. disposeValve changes it once the user
    // has moved the valve.
    expectedDisposeValve_ = VALVE_PAIR_CLOSED;
}

void DeepClean::stepSecond(std::uint16_t& left)
{
    // left falls while RemainingTime_ rises, so their sum stays the step's length: from 30 and 0,
    // twelve seconds give 18 and 12. At 0 both stand still, and the panel goes on being given 0.
    if (left != 0) {
        --left;
        ++RemainingTime_;
    }
    showTime(left);
}

// Must look at the restart flag before countedSecond, which clears it. Otherwise a repeated rinse
// would keep the time spent on the last one.
void DeepClean::rinseSecond(std::uint16_t& left, std::uint16_t full)
{
    // A restarted rinse also counts its time from nought again.
    if (stepTimerRestart.load() == 1)
        RemainingTime_ = 0;
    countedSecond(left, full, RINSE_EXIT_SECONDS);
}

void DeepClean::countedSecond(std::uint16_t& left, std::uint16_t full, std::uint16_t exitFrom)
{
    if (stepTimerRestart.load() == 1) {
        // The reload and the first second fall on the same tick: with full 30, left becomes 30
        // here and stepSecond shows 29.
        left = full;
        stepTimerRestart.store(0);
    }
    // Decided before this second is taken off. With exitFrom 5, leaving is first allowed on the
    // tick that takes left from 5 to 4.
    exitAllowed(left <= exitFrom ? 1 : 0);
    stepSecond(left);
}

void DeepClean::openDrain(std::uint16_t statusValue)
{
    // Marks the drain as open for the blocker states, which close it when filtration is blocked
    // and open it again afterwards.
    valvesOpen_ = 1;
    show(9);
    showTime(NO_COUNTDOWN);
    status(3, statusValue);
    openValves(VALVE_SET_DV2);
    // Leaving stays barred from here; the step that follows has to allow it again.
    exitAllowed(0);
}

void DeepClean::resume(std::uint32_t index)
{
    // An index past the table posts nothing, so the machine stays where it is.
    if (index < kResume.size())
        postSelf(&kResume[index]);
}

void DeepClean::block(std::uint32_t index)
{
    // The place to come back to is stored before the event is posted; goToPrevState and unblock
    // read it when the blocker has gone.
    resumeIndex_ = index;
    postSelf(&kBlocked);
}

std::uint8_t DeepClean::fryerType1() const { return u8(FRYER_TYPE) == FRYER_TYPE_KT20 ? 1 : 0; }

// ---- filter blockers ---------------------------------------------------------------------------------

// Pan, hose, dispose valve in that order; the first found while none is
// shown becomes the shown one.
std::uint8_t DeepClean::checkBlockers()
{
    // Only the first kind found is shown; later ones just set their bit. With the pan out and the
    // hose open, both bits are set, the kind is the pan, and blockerShow_ asks for one draw of its
    // panel step.
    auto found = [this](std::uint32_t kind) {
        if (blockerKind_ == DC_BLOCKER_NONE) {
            blockerKind_ = kind;
            blockerShow_ = 1;
        }
    };
    if (checkPan_ == 1 && services_->pan_out() == 1) {
        blockerBits_ |= DC_BLOCK_PAN;
        found(DC_BLOCKER_PAN);
    } else {
        blockerBits_ &= static_cast<std::uint16_t>(~DC_BLOCK_PAN);
        // Freeing the kind here lets the checks below claim it in the same pass: when the pan is
        // back and the hose still open, the hose becomes the shown blocker at once.
        if (blockerKind_ == DC_BLOCKER_PAN)
            blockerKind_ = DC_BLOCKER_NONE;
    }
    // A fryer without a wash-down hose takes the other branch, so its hose bits stay clear.
    if (services_->wash_down_hose() != 0 && services_->hose_valve_state() != VALVE_PAIR_CLOSED) {
        blockerBits_ |= DC_BLOCK_HOSE;
        found(DC_BLOCKER_HOSE);
    } else {
        blockerBits_ &= static_cast<std::uint16_t>(~(DC_BLOCK_HOSE | DC_BLOCK_HOSE_OLD));
        if (blockerKind_ == 4 || blockerKind_ == DC_BLOCKER_HOSE)
            blockerKind_ = DC_BLOCKER_NONE;
    }
    // For other waste oil types the valve's position is not looked at, and any dispose bits are
    // cleared below.
    const bool disposeMatters = checkDisposeValve_ == 1 && (WasteOilType_ == 1 || WasteOilType_ == 2);
    if (disposeMatters && services_->dispose_valve_state() != expectedDisposeValve_) {
        // The expected position decides the wording: a valve that should be open is reported as
        // not open, otherwise as not closed.
        if (expectedDisposeValve_ == VALVE_PAIR_OPEN) {
            blockerBits_ |= DC_BLOCK_DISPOSE_NOT_OPEN;
            found(DC_BLOCKER_DISPOSE_NOT_OPEN);
        } else {
            blockerBits_ |= DC_BLOCK_DISPOSE_NOT_CLOSED;
            found(DC_BLOCKER_DISPOSE_NOT_CLOSED);
        }
        return 1;
    }
    blockerBits_ &= static_cast<std::uint16_t>(~(DC_BLOCK_DISPOSE_NOT_OPEN | DC_BLOCK_DISPOSE_NOT_CLOSED));
    if (blockerKind_ == DC_BLOCKER_DISPOSE_NOT_OPEN || blockerKind_ == DC_BLOCKER_DISPOSE_NOT_CLOSED)
        blockerKind_ = DC_BLOCKER_NONE;
    // Here the dispose valve is in order, so the answer depends on the pan and hose bits alone.
    return blockerBits_ != 0 ? 1 : 0;
}

namespace {
// The panel step of each blocker kind; 0: nothing to show.
std::uint32_t blockerStep(std::uint32_t kind)
{
    switch (kind) {
    case DC_BLOCKER_PAN: return 8;
    case DC_BLOCKER_DISPOSE_NOT_OPEN: return 10;
    case DC_BLOCKER_DISPOSE_NOT_CLOSED: return 14;
    case DC_BLOCKER_HOSE: return 57;
    default: return 0;
    }
}
}  // namespace

// Does not change state itself: with no bit set it posts the resume event, otherwise it draws the
// blocker's panel step when one is newly found.
void DeepClean::goToPrevState()
{
    if (blockerBits_ == 0) {
        resume(resumeIndex_);
    } else if (blockerShow_ == 1) {
        if (const std::uint32_t step = blockerStep(blockerKind_); step != 0)
            show(step);
    }
    // Cleared in both cases, so the periodic recheck does not draw the same panel again and again.
    blockerShow_ = 0;
}

void DeepClean::blockFiltration()
{
    // The pump stops before the drain valve is asked to close. pumpOn_ stays 1 so that unblock
    // knows to start it again.
    if (pumpOn_ == 1)
        fibCommand(KEEP, KEEP, OFF, KEEP);
    goToPrevState();
    // With the drain open, rechecking begins only when VALVES_CLOSE_DONE arrives in blocked; with
    // it closed, the timer starts at once. valvesOpen_ is kept for unblock.
    if (valvesOpen_ == 1) {
        ValveRequest.valveSet.store(VALVE_SET_DV2);
        services_->valve_control_post(&kValveClose);
    } else {
        stepTimer_.armX(100, 100);
    }
}

DeepClean::StateFn DeepClean::resumeTarget(QSignal sig, std::span<const ResumeRow> rows)
{
    for (const ResumeRow& r : rows)
        if (r.sig == sig)
            return r.target;
    // No row for the signal gives nullptr, which the caller must test before it makes a
    // transition.
    return nullptr;
}

// The part both blocked states share. It leaves the entry to them and returns unhandled for what
// it does not know, and they then name their own parent.
QState DeepClean::blocked(QEvt const* e, StateFn unblockState)
{
    switch (e->sig) {
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        // Runs each second while blocked. goToPrevState is called so that a blocker which has
        // replaced the first one gets its panel step.
        if (checkBlockers() == 1) {
            goToPrevState();
            return handled();
        }
        return tran(unblockState);
    case VALVES_CLOSE_DONE:
        // The drain is closed now, so the blockers are checked from here on, every 100 ticks.
        stepTimer_.armX(100, 100);
        return handled();
    }
    return unhandled();
}

// Undoes blockFiltration. With the drain to reopen, the way is valve request, VALVES_OPEN_DONE,
// one second, then the resume event; without it, the resume event is posted on entry.
QState DeepClean::unblock(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (pumpOn_ == 1)
            fibCommand(KEEP, KEEP, ON, KEEP);
        if (valvesOpen_ == 1) {
            ValveRequest.valveSet.store(VALVE_SET_DV2);
            services_->valve_control_post(&kValveOpen);
        } else {
            resume(resumeIndex_);
        }
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case VALVES_OPEN_DONE:
        // One second between the open valve and the resumed step.
        stepTimer_.armX(100);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        resume(resumeIndex_);
        return handled();
    }
    return unhandled();
}

QState DeepClean::filtrationBlockedSdu(QEvt const* e)
{
    // Entry is handled here, before blocked is asked, because the two sequences do different
    // things on entry.
    if (e->sig == QSIG_ENTRY) {
        blockFiltration();
        return handled();
    }
    const QState r = blocked(e, &DeepClean::unblockFiltrationSdu);
    // unhandled from the shared part means the event belongs to the parent, so it goes up to the
    // SDU sequence.
    return r != QState::unhandled ? r : super(&DeepClean::deepCleanSdu);
}

QState DeepClean::unblockFiltrationSdu(QEvt const* e)
{
    const QState r = unblock(e);
    return r != QState::unhandled ? r : super(&DeepClean::deepCleanSdu);
}

QState DeepClean::filtrationBlockedRti(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        blockFiltration();
        // Drops a restart still pending, so after the blocker is gone the count goes on from its
        // old value instead of the full length.
        stepTimerRestart.store(0);
        return handled();
    }
    const QState r = blocked(e, &DeepClean::unblockFiltrationRti);
    return r != QState::unhandled ? r : super(&DeepClean::deepCleanRti);
}

QState DeepClean::unblockFiltrationRti(QEvt const* e)
{
    const QState r = unblock(e);
    return r != QState::unhandled ? r : super(&DeepClean::deepCleanRti);
}

// ---- the forms the sequences share ---------------------------------------------------------------------

QState DeepClean::question(QEvt const* e, const Question& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.step);
        if (form.panCheckOff)
            panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(form.yes);
    case UI_BUTTON_CANCEL:
        // A form without a "no" target lets the cancel key go up to the parent state.
        if (form.no != nullptr)
            return tran(form.no);
        break;
    }
    return super(form.parent);
}

QState DeepClean::prompt(QEvt const* e, const Prompt& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.step);
        if (form.panCheckOff)
            panCheckOff();
        // The three hooks are optional. On confirm the yes hook runs first, and the left hook
        // follows as the state is exited.
        if (form.entered != nullptr)
            form.entered(*this);
        return handled();
    case QSIG_EXIT:
        if (form.left != nullptr)
            form.left(*this);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (form.yes != nullptr)
            form.yes(*this);
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::alertCountdown(QEvt const* e, const Countdown& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Ten ticks of one second: the count falls to 0 on the tenth and that same tick makes the
        // transition.
        countdown_ = 10;
        subscribe(TICK_1S_SIG);
        show(29);
        status(68, 10);
        services_->tune(TUNE_ALERT, 1);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        // Sent on exit and not on the last tick, so the message goes out however the state is
        // left.
        if (form.solutionRemoved)
            CAN_Send_Solution_Removed(vat(), 0);
        services_->tune(TUNE_ALERT, 0);
        if (form.exitAllowed)
            exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        // Guards the count against going below 0.
        if (countdown_ != 0)
            --countdown_;
        if (countdown_ == 0)
            return tran(form.done);
        return handled();
    }
    return super(form.parent);
}

void DeepClean::closeDrainValves()
{
    // Cleared when closing is asked for, not when it is done, so a block from here on does not try
    // to close the drain or open it again.
    valvesOpen_ = 0;
    rightPanCheckOff();
    closeValves(VALVE_SET_DV2);
}

QState DeepClean::closeDrain(QEvt const* e, const CloseDrain& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        closeDrainValves();
        return handled();
    case VALVES_CLOSE_DONE:
        // Moves on only once the valves report closed; until then the parent handles the other
        // events.
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::switchVatOff(QEvt const* e, const SwitchVatOff& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(TICK_1S_SIG);
        // A vat in its boil-out state is left running; any other is switched off on entry.
        if (services_->vat_state(vat()) != VAT_STATE_BOIL_OUT)
            services_->switch_vat_off(vat());
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        // Two ticks have to pass: the first makes the count 1 and waits, the second makes it 2 and
        // goes on. The wait is thus between one and two seconds.
        if (++startDelay_ < 2)
            return handled();
        startDelay_ = 0;
        services_->view_state_set(vat(), VIEW_DEEP_CLEAN);
        // A fresh start asks the user to confirm. A resumed clean was confirmed before, so it goes
        // straight to the question about removed solution.
        if (resumeMode_ == 0)
            return tran(form.confirm);
        otherVatOff();
        return tran(form.solutionRemoved);
    }
    return super(form.parent);
}

QState DeepClean::solutionAdded(QEvt const* e, const SolutionAdded& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(15);
        status(45, 0);
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        services_->filter_countdown_reset(vat());
        (vat() == LEFT ? FILTER_DEEPCLEAN_deepcleanTimeCountLeft : FILTER_DEEPCLEAN_deepcleanTimeCountRight).store(0);
        // Oil that was saved has not been disposed of, so a disposal is recorded only when
        // isSavingOil is 0.
        if (isSavingOil.load() == 0)
            services_->dispose_record(vat());
        // The boil-out has a state per vat, chosen by the vat served now.
        return vat() == RIGHT ? tran(form.boilOutRight) : tran(form.boilOutLeft);
    }
    return super(form.parent);
}

QState DeepClean::solutionRemoved(QEvt const* e, const Next& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(18);
        status(61, 0);
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        // Answers the board before moving on, since the board asked for this confirmation under
        // status 61.
        CAN_Send_FILTER_RESP_Cmd(CONFIRM_ANSWER_MASK, CONFIRM_ANSWER, 0);
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::manualFillVat(QEvt const* e, const Next& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(22);
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        // The vat is switched off before the next step is entered.
        services_->switch_vat_off(vat());
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::isVatEmpty(QEvt const* e, const VatEmpty& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(6);
        panCheckOff();
        exitAllowed(1);
        return handled();
    case UI_BUTTON_CONFIRM:
        services_->sib_v_relay_off(vat());
        return tran(form.drainBack);
    case UI_BUTTON_CANCEL:
        // The entry of a timed step reckons from RemainingTime_, so it has to be 0 before the
        // transition. The restart flag reloads the shown count, and the second drain gets its full
        // length.
        RemainingTime_ = 0;
        stepTimerRestart.store(1);
        return tran(form.drainAgain);
    }
    return super(form.parent);
}

// Two indexes are at work: via selects the event posted now, and resumeIndex is kept as the place
// to continue after it.
QState DeepClean::resumeOnce(QEvt const* e, const ResumeOnce& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.step);
        confirmLatch_ = 0;
        return handled();
    case UI_BUTTON_CONFIRM:
        // The posted event is handled later, so a second press could arrive first; the latch keeps
        // it from posting another one. Entry opens it again.
        if (confirmLatch_ == 0) {
            if (form.before != nullptr)
                form.before(*this);
            resumeIndex_ = form.resumeIndex;
            resume(form.via);
            confirmLatch_ = 1;
        }
        return handled();
    }
    return super(form.parent);
}

QState DeepClean::insertCaddy(QEvt const* e, const InsertCaddy& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // With a caddy type set, another panel step is shown and status 43 is not sent.
        if (services_->caddy_type() != 0) {
            show(59);
        } else {
            show(33);
            status(43, 0);
        }
        // No key is needed: the step moves on by itself after 500 ticks, that is five seconds.
        stepTimer_.armX(500, 500);
        if (form.panCheckOff)
            panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::panOut(QEvt const* e, const PanOut& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.before != nullptr)
            form.before(*this);
        // A form with promptWhileIn shows the prompt only if the switch reads pan in; the others
        // show it in any case.
        if (!form.promptWhileIn || NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN) {
            show(28);
            status(74, 0);
        }
        stepTimer_.armX(form.ticks, form.ticks);
        if (form.panCheckOff)
            panCheckOff();
        if (form.after != nullptr)
            form.after(*this);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG: {
        // The form chooses the source: the debounced or simulated view of the services table, or
        // the switch parameter read directly.
        const bool out = form.fromServices ? services_->pan_out() == 1 : NVM_paramGetValue(FILTER_PAN_SWITCH) == 1;
        if (!out)
            return handled();
        if (form.out != nullptr)
            return tran(form.out);
        // Without a fixed target the stored resume index decides. The timer is periodic, so the
        // event is posted again each period until it leads out of this state.
        resume(resumeIndex_);
        return handled();
    }
    }
    return super(form.parent);
}

// The timer is a pointer to a member, so waits that use different timers share this code. sig must
// be the signal that timer posts, or the delay never ends.
QState DeepClean::delay(QEvt const* e, const Delay& form)
{
    if (e->sig == QSIG_ENTRY) {
        (this->*form.timer).armX(form.ticks);
        return handled();
    }
    if (e->sig == QSIG_EXIT) {
        (this->*form.timer).disarm();
        return handled();
    }
    if (e->sig == form.sig)
        return tran(form.next);
    return super(form.parent);
}

QState DeepClean::ending(QEvt const* e, StateFn parent, bool filterModeExit)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Gives the last panel step one second before finish restores the panel and goes idle.
        stepTimer_.armX(100);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return finish(filterModeExit);
    }
    return super(parent);
}

QState DeepClean::start(QEvt const* e, const Start& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Runs every quarter second, though the first tick already makes a transition in each of
        // its branches.
        stepTimer_.armX(25, 25);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        // A vat that is still on goes through switchVatOff first; that state then makes the same
        // choice between a fresh and a resumed clean.
        if (services_->vat_status(vat()) != 0)
            return tran(form.switchVatOff);
        if (resumeMode_ == 0) {
            if (form.exitAllowed)
                exitAllowed(1);
            return tran(form.confirm);
        }
        if (form.viewOnResume)
            services_->view_state_set(vat(), VIEW_DEEP_CLEAN);
        otherVatOff();
        return tran(form.solutionRemoved);
    }
    return super(form.parent);
}

QState DeepClean::confirm(QEvt const* e, const Confirm& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // A form that does not subscribe here relies on the acceptance signal being subscribed
        // elsewhere.
        if (form.subscribes)
            subscribe(FIB_REQUEST_ACCEPTED_SIG);
        show(0);
        panCheckOff();
        otherVatOff();
        if (form.once)
            confirmLatch_ = 0;
        services_->filter_mode_enter(vat());
        return handled();
    case QSIG_EXIT:
        if (form.subscribes)
            unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (form.once) {
            // Later presses are swallowed, so the daily count and the request to the board happen
            // once per entry.
            if (confirmLatch_ != 0)
                return handled();
            confirmLatch_ = 1;
        }
        countDaily(DAILY_DC_CONFIRMED_RIGHT, DAILY_DC_CONFIRMED_LEFT);
        // The state is not left here: the request goes out, the heating board is set up, and the
        // step waits for FIB_REQUEST_ACCEPTED_SIG.
        filterRequest(WHICH_FILTER__DEEP_CLEAN, DC_START);
        sibCleaningSetup();
        return handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        // The board now runs the clean, so stopping it later is reported as DC_STOP.
        notConfirmed_ = 0;
        // This fryer type gets no question about saving oil; it goes on as if the answer had been
        // no.
        if (fryerType1() != 0) {
            isSavingOil.store(0);
            return tran(form.oilNotSaved);
        }
        return tran(form.saveOil);
    case UI_BUTTON_CANCEL:
        return cancel(true);
    }
    return super(form.parent);
}

QState DeepClean::emptyPan(QEvt const* e, const EmptyPan& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // With bulk waste oil the form's bulkStep is shown, otherwise its plain step.
        show(WasteOilType_ == WASTE_BULK ? form.bulkStep : form.step);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (form.vatOff)
            services_->switch_vat_off(vat());
        return cancel(false);
    }
    return super(form.parent);
}

QState DeepClean::valveDrive(QEvt const* e, const ValveDrive& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.before != nullptr)
            form.before(*this);
        // Set before the valves are asked to open, so a block in the meantime already counts the
        // drain as open.
        if (form.drain)
            valvesOpen_ = 1;
        show(form.step);
        showTime(NO_COUNTDOWN);
        status(form.statusCode, RemainingTime_);
        openValves(form.valveSet);
        exitAllowed(0);
        return handled();
    case QSIG_EXIT:
        exitAllowed(1);
        return handled();
    case VALVES_OPEN_DONE:
        // The next step starts its count from the full length, because time spent waiting for the
        // valves is not part of it.
        stepTimerRestart.store(1);
        if (form.opened != nullptr)
            form.opened(*this);
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::disposeValve(QEvt const* e, const DisposeValve& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.step);
        status(form.statusCode, 0);
        // The valve is moved by hand, so its position is polled once a second until it matches.
        stepTimer_.armX(100, 100);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        if (form.exitAllowed)
            exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        if (services_->dispose_valve_state() != form.expected)
            return handled();
        // From here the new position is the right one. Without this, checkBlockers would report
        // the valve the user has just turned.
        expectedDisposeValve_ = form.expected;
        // The target is worked out only now, from the machine's current data; a null answer means
        // stay and ask again at the next poll.
        if (const StateFn next = form.next(*this); next != nullptr)
            return tran(next);
        return handled();
    }
    return super(form.parent);
}

QState DeepClean::rinseDrain(QEvt const* e, const RinseDrain& form)
{
    // A reference to the member the form names, so the count survives a block and the re-entry
    // that follows it.
    std::uint16_t& left = this->*form.left;
    switch (e->sig) {
    case QSIG_ENTRY:
        // The pan no longer counts as a blocker here, but the hose and the dispose valve still do.
        checkPan_ = 0;
        exitAllowed(0);
        show(9);
        status(3, RemainingTime_);
        // Measured from the seconds already spent: a rinse blocked after 10 seconds runs only for
        // the rest when it is entered again.
        armTimedStep(RINSE_SECONDS);
        subscribe(TICK_1S_SIG);
        panCheckOff();
        if (form.entered != nullptr)
            form.entered(*this);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        unsubscribe(TICK_1S_SIG);
        if (form.relayOffOnExit)
            services_->sib_v_relay_off(vat());
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        rinseSecond(left, fryerType1() != 0 ? form.type1Length : RINSE_SECONDS);
        if (form.panCheckAtFive && left == 5)
            panCheckOff();
        // Checked on each second of the rinse; the index brings the machine back to this step when
        // the blocker is gone.
        if (checkBlockers() == 1)
            block(DC_RESUME_RINSE_DRAINING);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        // The end of the time does not leave the state. Counting stops, step 20 is shown, and the
        // user's confirm moves on.
        unsubscribe(TICK_1S_SIG);
        show(20);
        // The relay goes off exactly where the form wants it: at the end of the time here, or on
        // exit for forms with relayOffOnExit.
        if (!form.relayOffOnExit)
            services_->sib_v_relay_off(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(form.next);
    }
    return super(form.parent);
}

QState DeepClean::boilOutStop(QEvt const* e, const BoilOutStop& form)
{
    if (e->sig == QSIG_ENTRY) {
        filterRequest(REQ_BOIL_OUT_STOP, 1);
        subscribe(form.idleSig);
        (this->*form.repeat).armX(1000, 1000);
        services_->filter_busy_set(1);
        panCheckOff();
        return handled();
    }
    if (e->sig == QSIG_EXIT) {
        unsubscribe(form.idleSig);
        (this->*form.repeat).disarm();
        return handled();
    }
    // The board may miss the request, so it is sent again every 1000 ticks, ten seconds, until the
    // idle signal arrives.
    if (e->sig == form.repeatSig) {
        filterRequest(REQ_BOIL_OUT_STOP, 1);
        return handled();
    }
    if (e->sig == form.idleSig)
        return tran(form.done);
    return super(form.parent);
}

QState DeepClean::cleanDone(QEvt const* e, const CleanDone& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->filter_busy_set(1);
        show(17);
        services_->filter_mode_enter(vat());
        status(67, 0);
        panCheckOff();
        services_->tune(TUNE_ALERT, 1);
        return handled();
    case QSIG_EXIT:
        services_->tune(TUNE_ALERT, 0);
        return handled();
    case UI_BUTTON_CONFIRM:
        // Saved oil has its own way on, if the form names one; in all other cases the next state
        // is taken.
        return tran(form.savedOil != nullptr && isSavingOil.load() == 1 ? form.savedOil : form.next);
    }
    return super(form.parent);
}

QState DeepClean::vatAndPanDry(QEvt const* e, const VatAndPanDry& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.savedOilStep && isSavingOil.load() == 1 ? 42 : 21);
        panCheckOff();
        stepTimer_.armX(100, 100);
        return handled();
    case QSIG_EXIT:
        // Sent on exit, so it reaches the bus before the entry of the next state.
        CAN_Send_Solution_Removed(vat(), 0);
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return handled();
    case UI_BUTTON_CONFIRM:
        // A null target keeps the prompt on the panel, and the user can confirm again.
        if (const StateFn next = form.next(*this); next != nullptr)
            return tran(next);
        return handled();
    }
    return super(form.parent);
}

// ---- drain water back ---------------------------------------------------------------------------------

QState DeepClean::drainBack(QEvt const* e, const DrainBack& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(58);
        drainBackTicks_ = 0;
        // Returns open, then time, then close: the seconds are not counted until VALVES_OPEN_DONE,
        // so slow valves do not shorten the drain.
        openValves(VALVE_SET_RETURNS);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case VALVES_OPEN_DONE:
        subscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        // Ticks one to four only count; the fifth makes it 5 and closes the valves.
        if (++drainBackTicks_ > 4) {
            // Ends the ticks before the close request, so that it is made once while the valves
            // are still moving.
            unsubscribe(TICK_1S_SIG);
            closeValves(VALVE_SET_RETURNS);
        }
        return handled();
    case VALVES_CLOSE_DONE:
        if (const StateFn next = form.next(*this); next != nullptr)
            return tran(next);
        return handled();
    }
    return super(form.parent);
}

QState DeepClean::drainWaterBackSdu(QEvt const* e)
{
    // The form is static because it never changes; the target is a function so that other forms
    // can decide by the machine's data.
    static const DrainBack form{&DeepClean::deepCleanSdu, [](const DeepClean&) -> StateFn {
                                    return &DeepClean::sduRinseCountdown;
                                }};
    return drainBack(e, form);
}

QState DeepClean::drainWaterBackSduAfterVatEmpty(QEvt const* e)
{
    static const DrainBack form{&DeepClean::deepCleanSdu, [](const DeepClean&) -> StateFn {
                                    return &DeepClean::sduDrainBackPause;
                                }};
    return drainBack(e, form);
}

// ---- frame ---------------------------------------------------------------------------------------------

QState DeepClean::initial(QEvt const*)
{
    leftSwitchOffPending_ = 0;
    rightSwitchOffPending_ = 0;
    return tran(&DeepClean::deepCleanTop);
}

QState DeepClean::deepCleanTop(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : {FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG,
                          FIB_ERROR_SIG, SYSTEM_CONFIG_SIG})
            subscribe(s);
        Filtration_State.store(0);
        return handled();
    // Start-up, a board reset and a new configuration all lead to idle, from whatever state is
    // active.
    case QSIG_INIT:
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
    case FIB_RESET_ANSWER_8_SIG:
    case SYSTEM_CONFIG_SIG:
        return tran(&DeepClean::deepCleanIdle);
    case FIB_ERROR_STATUS_SIG:
    case FIB_ERROR_SIG:  // the board lost or a valve stuck: the main machine ends too
        leftSwitchOffPending_ = 0;
        rightSwitchOffPending_ = 0;
        return tran(&DeepClean::deepCleanIdle);
    case DEEP_CLEAN_EXIT_LEFT_SIG:
        // exitVat reports the end to the main machine itself; this flag keeps the exit of
        // deepClean from reporting it as well.
        exitRequested_ = 1;
        return tran(&DeepClean::exitLeft);
    case DEEP_CLEAN_EXIT_RIGHT_SIG:
        exitRequested_ = 1;
        return tran(&DeepClean::exitRight);
    case DEEP_CLEAN_PAN_LEFT_SIG:
        return panRemoved(LEFT);
    case DEEP_CLEAN_PAN_RIGHT_SIG:
        return panRemoved(RIGHT);
    case VAT_DEEP_CLEAN_STOP_LEFT_SIG:
        return vatManagerStop(LEFT);
    case VAT_DEEP_CLEAN_STOP_RIGHT_SIG:
        return vatManagerStop(RIGHT);
    }
    return super(&DeepClean::top);
}

void DeepClean::panStop(std::uint8_t v)
{
    // Sent with an explicit vat instead of through filterRequest, which would name the vat this
    // object serves.
    CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, DC_STOP, 0, v);
    services_->restore(v);
    endNotify();
    // State 0 is left alone; a vat in any other state is switched off.
    if (services_->vat_state(v) != 0)
        services_->switch_vat_off(v);
}

// A pulled pan stops the deep clean once per sequence, while the vat's pan
// is expected in; an open drain is driven closed first.
QState DeepClean::panRemoved(std::uint8_t v)
{
    const std::uint8_t expected = (v == LEFT ? panExpectedLeft : panExpected).load();
    // The pan must be expected in (0), no stop may have been made in this sequence, and the switch
    // must really read out. If one of these fails, the event is dropped.
    if (expected != 0 || DeepClean_stopRequested[v].load() == 1 || u8(FILTER_PAN_SWITCH) == FILTER_PAN_IN)
        return handled();
    const std::uint16_t drain = services_->valve_status(drainOf(v));
    // With the drain already closed there is nothing to wait for, so the whole stop is done at
    // once.
    if (drain == vib::VALVE_CLOSED) {
        panWatch[v].store(0);
        panStop(v);
        DeepClean_stopRequested[v].store(1);
        panWatch[v].store(1);
        boilOutClear(v);
        return tran(&DeepClean::deepCleanIdle);
    }
    // The left vat takes the delayed path for any reading but closed; the right one below only
    // when the valve reads open.
    if (v == LEFT) {
        panWatch[v].store(0);
        return tran(&DeepClean::panStopDelayLeft);
    }
    if (drain == vib::VALVE_OPEN) {
        panWatch[v].store(0);
        return tran(&DeepClean::panStopDelayRight);
    }
    return handled();
}

// The vat left its deep clean in the vat manager: pump off, then the board
// told once the vat's own drain valve is closed.
QState DeepClean::vatManagerStop(std::uint8_t v)
{
    CAN_Send_Manual_Filter_Cmd(v, KEEP, KEEP, OFF, KEEP);
    pumpOn_ = 0;
    const std::uint16_t drain = services_->valve_status(drainOf(v));
    if (drain == vib::VALVE_CLOSED) {
        // A clean the board has not yet accepted is cancelled; an accepted one is stopped.
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, notConfirmed_ == 1 ? DC_CANCEL : DC_STOP, 0, v);
        endNotify();
        boilOutClear(v);
        return tran(&DeepClean::deepCleanIdle);
    }
    // A reading of 0 is treated like an open valve, so the drain is driven closed before the board
    // is told.
    if (drain == 0 || drain == vib::VALVE_OPEN) {
        // The delay and the close that follow work on this vat, which need not be the one this
        // object serves.
        stopVat_ = v;
        return tran(&DeepClean::stopDelay);
    }
    return handled();
}

QState DeepClean::deepCleanIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        isIdle_.store(1);
        // The exit of deepClean sets these flags and runs before this entry. The two vats use
        // separate timers, 10 and 20 ticks, so both switch-offs can be pending together.
        if (leftSwitchOffPending_ != 0) {
            stepTimer_.armX(10);
            leftSwitchOffPending_ = 0;
        }
        if (rightSwitchOffPending_ != 0) {
            rightOffTimer_.armX(20);
            rightSwitchOffPending_ = 0;
        }
        // Clears the marks of the last run, so the next request starts as a fresh clean unless the
        // board resumes one.
        exitRequested_ = 0;
        notConfirmed_ = 0;
        resumeMode_ = 0;
        return handled();
    case QSIG_EXIT:
        isIdle_.store(0);
        Filtration_State.store(0);
        stepTimer_.disarm();
        rightOffTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
    case DEEP_CLEAN_RIGHT_OFF_SIG: {
        // In idle the step timer serves only the left vat's switch-off, so its signal means left
        // here.
        const std::uint8_t v = e->sig == DEEP_CLEAN_STEP_SIG ? LEFT : RIGHT;
        // A faulted vat keeps its view and is not switched off.
        if (services_->vat_state(v) != VAT_STATE_FAULTED) {
            services_->view_state_set(v, VIEW_OFF);
            services_->switch_vat_off(v);
        }
        return handled();
    }
    case FILTER_SERVICE_REQUEST_SIG: {
        const std::uint32_t type = static_cast<const FilterKindEvt*>(e)->kind;
        requestType_ = type;
        // Other filter services are not this machine's business; the kind is only remembered.
        if (type != WHICH_FILTER__DEEP_CLEAN)
            return handled();
        const std::uint8_t waste = u8(WASTE_OIL_TYPE);
        // Counted before the waste oil type is checked, so a request refused for its type is in
        // the statistics too.
        countDaily(DAILY_DC_REQUESTED_RIGHT, DAILY_DC_REQUESTED_LEFT);
        if (waste > 3) {
            // Nothing serves it: give the board and the main machine back.
            UIC_TRACE("deep clean vat %u: waste oil type %u not served", vat(), waste);
            filterRequest(WHICH_FILTER__DEEP_CLEAN, DC_CANCEL);
            endNotify();
            return handled();
        }
        WasteOilType_ = waste;
        // Example: type 0 enters the SDU sequence; 1, 2 and 3 enter the RTI one.
        return waste == 0 ? tran(&DeepClean::deepCleanSdu) : tran(&DeepClean::deepCleanRti);
    }
    case FIB_DEEP_CLEAN_REQUEST_SIG: {
        const std::uint8_t waste = u8(WASTE_OIL_TYPE);
        if (waste > 3) {
            UIC_TRACE("deep clean vat %u resumed: waste oil type %u not served", vat(), waste);
            filterRequest(WHICH_FILTER__DEEP_CLEAN, DC_CANCEL);
            endNotify();
            return handled();
        }
        // The variant's own type, 0 included: a type left from an earlier
        // run would make the dispose valve a blocker.
        WasteOilType_ = waste;
        panCheckOff();
        services_->filter_busy_set(1);
        services_->filter_mode_enter(vat());
        requestType_ = WHICH_FILTER__DEEP_CLEAN;
        // Makes start and switchVatOff skip the confirm question.
        resumeMode_ = 1;
        return waste == 0 ? tran(&DeepClean::deepCleanSdu) : tran(&DeepClean::deepCleanRti);
    }
    }
    return super(&DeepClean::deepCleanTop);
}

// The state around a whole sequence: whichever way a sequence ends, this exit puts the vat's view,
// the running flags and the main machine in order.
QState DeepClean::deepClean(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(vat(), VIEW_DEEP_CLEAN);
        Filtration_State.store(1);
        deepCleanVat.store(vat());
        checkDisposeValve_ = 1;
        return handled();
    case QSIG_EXIT: {
        const std::uint8_t v = vat();
        if (exitRequested_ == 0)
            endNotify();
        const std::uint8_t st = services_->vat_state(v);
        // With the vat off or faulted, or a valve error set, no switch-off is queued. A vat with
        // state 0 or a valve error gets the off view, and a faulted one keeps its own.
        if (st == 0 || st == VAT_STATE_FAULTED || services_->any_valve_error() != 0) {
            if (st != VAT_STATE_FAULTED)
                services_->view_state_set(v, VIEW_OFF);
        } else {
            (v == LEFT ? leftSwitchOffPending_ : rightSwitchOffPending_) = 1;
        }
        Filtration_State.store(0);
        boilOutClear();
        return handled();
    }
    }
    return super(&DeepClean::deepCleanTop);
}

QState DeepClean::deepCleanComplete(QEvt const* e) { return ending(e, &DeepClean::deepClean, true); }

QState DeepClean::stopDelay(QEvt const* e)
{
    // Two seconds between the pump being told to stop and the drain being closed.
    static const Delay form{&DeepClean::deepCleanTop, &DeepClean::disposeTimer_, DEEP_CLEAN_DISPOSE_SIG, 200,
                            &DeepClean::stopCloseDrainValve};
    return delay(e, form);
}

QState DeepClean::stopCloseDrainValve(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Drives the output directly instead of asking the valve control, so no VALVES_CLOSE_DONE
        // is awaited; the valve's status is polled every five seconds.
        services_->vib_output_drive(drainOf(stopVat_), 0);
        valvesOpen_ = 0;
        disposeTimer_.armX(500, 500);
        return handled();
    case QSIG_EXIT:
        disposeTimer_.disarm();
        return handled();
    case DEEP_CLEAN_DISPOSE_SIG:
        // The board hears of the stop only after the valve reads closed. Until then the timer
        // keeps asking.
        if (services_->valve_status(drainOf(stopVat_)) == vib::VALVE_CLOSED) {
            CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, DC_STOP, 0, stopVat_);
            endNotify();
            boilOutClear(stopVat_);
            return tran(&DeepClean::deepCleanIdle);
        }
        return handled();
    }
    return super(&DeepClean::deepCleanTop);
}

QState DeepClean::panStopDelayRight(QEvt const* e)
{
    static const Delay form{&DeepClean::deepCleanTop, &DeepClean::disposeTimer_, DEEP_CLEAN_DISPOSE_SIG, 200,
                            &DeepClean::panStopCloseRightDrain};
    return delay(e, form);
}

QState DeepClean::panStopCloseRightDrain(QEvt const* e)
{
    // The right form repeats its timer every 500 ticks and clears valvesOpen_; the left one fires
    // once and leaves that flag alone.
    static const PanStopClose form{RIGHT, &DeepClean::rightDrainTimer_, DEEP_CLEAN_RIGHT_DRAIN_SIG, 500, true};
    return panStopClose(e, form);
}

QState DeepClean::panStopDelayLeft(QEvt const* e)
{
    static const Delay form{&DeepClean::deepCleanTop, &DeepClean::leftDelayTimer_, DEEP_CLEAN_LEFT_DELAY_SIG, 200,
                            &DeepClean::panStopCloseLeftDrain};
    return delay(e, form);
}

QState DeepClean::panStopCloseLeftDrain(QEvt const* e)
{
    static const PanStopClose form{LEFT, &DeepClean::leftDrainTimer_, DEEP_CLEAN_LEFT_DRAIN_SIG, 0, false};
    return panStopClose(e, form);
}

// Goes by time and not by valve status: five seconds after the output is driven, the stop is
// reported and the machine goes idle.
QState DeepClean::panStopClose(QEvt const* e, const PanStopClose& form)
{
    const std::uint8_t v = form.vat;
    if (e->sig == QSIG_ENTRY) {
        services_->vib_output_drive(drainOf(v), 0);
        if (form.valvesClosed)
            valvesOpen_ = 0;
        (this->*form.timer).armX(500, form.interval);
        return handled();
    }
    if (e->sig == QSIG_EXIT) {
        (this->*form.timer).disarm();
        return handled();
    }
    if (e->sig == form.sig) {
        // Keeps the stop to one per sequence; the watch and the flags below are put back in either
        // case.
        if (DeepClean_stopRequested[v].load() == 0) {
            panStop(v);
            DeepClean_stopRequested[v].store(1);
        }
        panWatch[v].store(1);
        boilOutClear(v);
        return tran(&DeepClean::deepCleanIdle);
    }
    return super(&DeepClean::deepCleanTop);
}

// The exits act on a fixed vat each, whatever the instance serves; each
// waits for that vat's own drain valve.
QState DeepClean::exitLeft(QEvt const* e)
{
    // exitVat does what both exits share, then calls this hook just before idle for the part that
    // differs.
    return exitVat(e, LEFT, [](DeepClean& me) {
        me.services_->filter_mode_exit(LEFT);
        me.endNotify();
        Filtration_State.store(0);
    });
}

QState DeepClean::exitRight(QEvt const* e)
{
    return exitVat(e, RIGHT, [](DeepClean& me) {
        me.exitAllowed(0);
        Filtration_State.store(0);
        me.services_->filter_mode_exit(RIGHT);
    });
}

QState DeepClean::exitVat(QEvt const* e, std::uint8_t v, void (*done)(DeepClean& me))
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The drain is looked at every half second until it allows the exit.
        disposeTimer_.armX(50, 50);
        return handled();
    case QSIG_EXIT:
        disposeTimer_.disarm();
        return handled();
    case DEEP_CLEAN_DISPOSE_SIG: {
        const std::uint16_t drain = services_->valve_status(drainOf(v));
        // A reading of 0 lets the exit go on like a closed valve; only another reading keeps it
        // waiting.
        if (drain != 0 && drain != vib::VALVE_CLOSED)
            return handled();
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, DC_STOP, 0, v);
        services_->restore(v);
        endNotify();
        services_->switch_vat_off(v);
        boilOutClear(v);
        done(*this);
        return tran(&DeepClean::deepCleanIdle);
    }
    }
    return super(&DeepClean::deepCleanTop);
}

// ---------------------------------------------------------------------------------------------------------

void DeepClean_Init(std::uint8_t vat)
{
    const std::uint8_t i = vat == LEFT ? LEFT : RIGHT;
    // A second call for the same vat reports an assertion and keeps the running object, since
    // replacing it would destroy a live machine.
    if (g_storage[i].has_value()) {
        qf::assert_report("DeepClean_Init", LOC_INIT_TWICE);
        return;
    }
    // The constructor enters the object in g_object. Starting its event handling is not done here.
    g_storage[i].emplace(i);
}

DeepClean* DeepClean_object(std::uint8_t vat)
{
    // On a fryer that is not split, both vat numbers lead to the right object.
    return g_object[vat == LEFT && splitFryer() ? LEFT : RIGHT].load();
}

QActive* DeepClean_getAO(std::uint8_t vat) { return DeepClean_object(vat); }

// Takes the slot as it is, without asking whether the fryer is split; null when that object is not
// built.
QActive* DeepClean_instance(std::uint8_t i) { return g_object[i == LEFT ? LEFT : RIGHT].load(); }

void DeepClean_vatSet(std::uint8_t vat)
{
    // The object found may sit in the other slot: with a fryer not split, asking for LEFT makes
    // the right object serve the left vat.
    if (DeepClean* dc = DeepClean_object(vat))
        dc->vatSet(vat == LEFT ? LEFT : RIGHT);
}

std::uint8_t DEEP_CLEAN_idleGet(QActive* dc)
{
    // The pointer is compared with the known objects before it is used as a DeepClean. One that
    // matches none, null included, is answered as idle.
    for (const auto& o : g_object) {
        DeepClean* me = o.load();
        if (me != nullptr && static_cast<QActive*>(me) == dc)
            return me->idle() ? 1 : 0;
    }
    return 1;
}
