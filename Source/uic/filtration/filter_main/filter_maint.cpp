// Maintenance filtration: the operator-guided clean and filter of one vat.
// The filter board runs the steps and reports each one; these states show
// the step on the vat's maintenance panel and relay the operator's answers.
// Every step after the start is entered from the root on the board's
// status, so the board decides the order.

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"

#include <array>

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t VIEW_MAINTENANCE = ngVAT_MFState;
// Either of these two values of OQS_ENABLE selects an oil-quality kind; with any other value the
// filtration runs as plain maintenance.
constexpr std::uint32_t OQS_ON_A = 1;
constexpr std::uint32_t OQS_ON_B = 3;
// In ticks of which 100 make a second: the poll runs every 0.24 s, the wash-down text changes
// after 15 s and the vat-full alert sounds every 10 s.
constexpr QTimeEvtCtr STATUS_POLL_TICKS = 24;
constexpr QTimeEvtCtr WASH_COMPLETE_TICKS = 1500;
constexpr QTimeEvtCtr VAT_FULL_ALERT_TICKS = 1000;
// A step time of 255 makes mfFilling draw its panel again before it shows the time.
constexpr std::uint32_t FILL_PROMPT_AGAIN = 255;

// The board's statuses the root takes whatever the step.
constexpr QSignal FIB_RINSING_SIG = 269;       // status 9
constexpr QSignal FIB_POLISHING_SIG = 271;     // status 16
constexpr QSignal FIB_INSERT_PAN = FIB_INSERT_PAN_SIG;
constexpr QSignal FIB_CLEANING_COMPLETE_SIG = 392;  // status 67
constexpr QSignal FIB_STORE_WASH_HOSE_SIG = 406;    // status 80
constexpr QSignal FIB_WASH_DOWN_COMPLETE_SIG = 410; // status 82
// Entry subscribes and exit unsubscribes from this same list, so a status added here is covered on
// both sides.
constexpr std::array<QSignal, 11> kRootSubscriptions{
    FIB_WASH_HOSE_SIG, FIB_STORE_WASH_HOSE_SIG, FIB_DRAINING_SIG, FIB_WASHING_SIG, FIB_RINSING_SIG,
    FIB_POLISHING_SIG, FIB_DISPOSE_VALVE_OPEN_SIG, FIB_DRAIN_CLOSING_SIG, FIB_INSERT_PAN,
    FIB_CLEANING_COMPLETE_SIG, FIB_WASH_DOWN_COMPLETE_SIG,
};

// Events posted to the machine itself. They are static because the queue keeps a pointer to them
// until they are handled.
const QEvt kDraining{AF_QUICK_DRAINING_SIG, 0, 0};
const QEvt kCloseDisposeValve{AF_CLOSE_DISPOSE_VALVE_SIG, 0, 0};
const QEvt kInsertPanStart{MF_INSERT_PAN_START_SIG, 0, 0};

bool maintOqsKind(std::uint32_t kind) { return kind == WHICH_FILTER__MAINT_OQS || kind == WHICH_FILTER__MAINT_OQS_BASIC; }

}  // namespace

// Seconds the current again-question has been up; 0 means that the first second has not passed or
// that the count was started anew.
std::atomic<std::uint8_t> againSeconds{0};
// Set by the gear prompt and cleared by the maintenance root on entry and exit, so it stays 1
// through the steps after the prompt.
std::atomic<std::uint8_t> gearPromptShown{0};
// Set when the operator starts the filtration, cleared when the draining step has counted it, so
// that one start is counted once.
std::atomic<std::uint8_t> quickFilterPending{0};

std::uint8_t FILTER_gearPromptGet() { return gearPromptShown.load(); }

// Called once a second with the count kept by the caller. The first call turns 0 into 1 and does
// nothing else. Calls that find 5, 10, 15, 20 or 25 ask for a beep, which is the 6th, 11th, 16th,
// 21st and 26th second. The 30th call finds 29, asks for the answer no and sets the count back to
// 0.
AgainTick FILTER_againTick(std::uint8_t& seconds)
{
    if (seconds == 0) {
        seconds = 1;
        return {false, false};
    }
    // Zero would also divide by 5 without a rest; the branch above keeps the first call from
    // beeping.
    AgainTick t{seconds % 5 == 0, false};
    const std::uint8_t before = seconds;
    seconds = static_cast<std::uint8_t>(seconds + 1);
    if (before == 29) {
        t.answerNo = true;
        seconds = 0;
    }
    return t;
}

// The kind sent to the board: the oil-quality variants as they are, every
// other value as the plain maintenance kind.
std::uint8_t FilterMain::maintStopKind() const
{
    // Despite its name the result goes into the start request as well, so the board is started and
    // stopped with the same kind.
    const std::uint32_t k = whichFilter_.load();
    return static_cast<std::uint8_t>(maintOqsKind(k) ? k : WHICH_FILTER__MAINT);
}

// The operator cancels before the board started its work: the board stops,
// the view comes back, the filtration counts as skipped.
void FilterMain::maintCancel(bool answerNo)
{
    // The vat is read once, so the stop, the restored views and the skipped count all concern the
    // same one.
    const std::uint8_t v = vat();
    CAN_Send_FILTER_REQ_Cmd(maintStopKind(), ACTION_STOP, 0, v);
    services_->maint_restore(v);
    FILTER_SERVICE_viewRestore(v);
    FILTER_countFilterSkipped(v);
    // The event is only queued here, so the answer below still goes out before the machine handles
    // it.
    postSelf(&kGotoIdle);
    if (answerNo)
        answer(ANSWER_NO);
}

// One second of a step's count-down; the draining step first counts the
// filtration the operator started.
void FilterMain::maintCountDown(bool quickFilter)
{
    const std::uint8_t v = vat();
    const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
    // Waits for a real step time: 0 and FIB_TIMEOUT_NONE mean no count-down yet. If the first tick
    // finds no time and the second finds 60, the filtration is counted on the second tick;
    // clearing the flag keeps the third from counting it again.
    if (quickFilter && t != 0 && t != FIB_TIMEOUT_NONE && quickFilterPending.load() != 0) {
        FILTER_countFilterDone(v);
        services_->filter_countdown_reset(v);
        quickFilterPending.store(0);
    }
    services_->maint_time(v, FILTER_stepTimeoutDecrement());
}

// The board takes one confirm of the skim and glove steps; more presses
// are not relayed.
void FilterMain::answerYesOnce()
{
    // The flag is cleared on entry of the steps that use it, so each of them can send one confirm
    // of its own.
    if (washConfirmSent_ == 0) {
        washConfirmSent_ = 1;
        answer(ANSWER_YES);
    }
}

// Root of the maintenance steps. A step handles its own buttons and requests and passes the rest
// up to here, where a board status leads to the matching step from whichever step is showing.
QState FilterMain::maintanceFilter(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY: {
        // Must be read before the next line overwrites the view; the exit puts it back.
        savedViewState_ = services_->view_state_get(v);
        services_->view_state_set(v, VIEW_MAINTENANCE);
        const std::uint32_t oqs = NVM_paramGetValue(OQS_ENABLE);
        if (oqs == OQS_ON_A || oqs == OQS_ON_B)
            whichFilter_.store(NVM_paramGetValue(BASIC_AUTO_FILTER) != 0 ? WHICH_FILTER__MAINT_OQS_BASIC
                                                                          : WHICH_FILTER__MAINT_OQS);
        else
            whichFilter_.store(WHICH_FILTER__MAINT);
        for (QSignal s : kRootSubscriptions)
            subscribe(s);
        Filtration_State.store(1);
        gearPromptShown.store(0);
        panExpected.store(PAN_CONSUMED);
        // This time event polls the board for as long as the root is active, so a step below must
        // not use requestEvt_ for its own times; they use stepEvt_.
        requestEvt_.armX(STATUS_POLL_TICKS, STATUS_POLL_TICKS);
        return handled();
    }
    case QSIG_EXIT: {
        std::uint8_t view = services_->view_state_get(v);
        // The old view returns only if the maintenance view is still up and the vat has no fault;
        // otherwise the exit would overwrite a view that was set in the meantime.
        if (services_->vat_state(v) != VAT_STATE_FAULTED && view == VIEW_MAINTENANCE)
            services_->view_state_set(v, savedViewState_);
        for (QSignal s : kRootSubscriptions)
            unsubscribe(s);
        Filtration_State.store(0);
        gearPromptShown.store(0);
        panExpected.store(PAN_IGNORED);
        requestEvt_.disarm();
        tunes_.stop(TUNE_PAN);
        return handled();
    }
    case QSIG_INIT:
        return tran(&FilterMain::mfFilterRequest);
    case FILTER_REQUEST_TIMEOUT_SIG: {
        const std::uint32_t k = whichFilter_.load();
        // The status request goes out for the oil-quality kinds only, and a poll vat above RIGHT,
        // that is above 1, switches it off.
        if ((k == WHICH_FILTER__OQS || k == WHICH_FILTER__OQS_BASIC || maintOqsKind(k)) && fibStatusPollVat_ <= RIGHT)
            CAN_Send_FIB_Status_Request(fibStatusPollVat_);
        return handled();
    }
    case FIB_DRAINING_SIG:
        // The posted event passes through mfDraining back to this state, which enters the step
        // once more. The entry therefore runs twice for one status and has to tolerate that; the
        // dispose-valve status below works the same way.
        postSelf(&kDraining);
        return tran(&FilterMain::mfDraining);
    case AF_QUICK_DRAINING_SIG:
        return tran(&FilterMain::mfDraining);
    case FIB_WASHING_SIG:
        return tran(&FilterMain::mfWashing);
    case FIB_FILLING_SIG:
        return tran(&FilterMain::mfFilling);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        postSelf(&kCloseDisposeValve);
        return tran(&FilterMain::mfCloseDisposeValve);
    case AF_CLOSE_DISPOSE_VALVE_SIG:
        return tran(&FilterMain::mfCloseDisposeValve);
    case FIB_RINSING_SIG:
        return tran(&FilterMain::mfRinsing);
    case FIB_POLISHING_SIG:
        return tran(&FilterMain::mfPolishing);
    // Reached from the later steps. startMaintanceFilter and mfCheckDisposeValve take this status
    // themselves and lead to mfInsertPanStart instead.
    case FIB_INSERT_PAN:
        return tran(&FilterMain::mfInsertPan);
    case FIB_CLEANING_COMPLETE_SIG:
        return tran(&FilterMain::mfCleaningComplete);
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterMain::mfAlertDrainClosing);
    case FIB_WASH_HOSE_SIG:
        return tran(&FilterMain::mfWashDownHose);
    case FIB_STORE_WASH_HOSE_SIG:
        return tran(&FilterMain::mfStoreWashDownHose);
    case FIB_WAND_HOSE_OPEN_SIG:
        return tran(&FilterMain::mfWandHoseOpen);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterMain::mfWandHoseClose);
    case FIB_WASH_DOWN_COMPLETE_SIG:
        return tran(&FilterMain::mfWashDownComplete);
    // Posted by mfCheckDisposeValve.
    case MF_INSERT_PAN_START_SIG:
        return tran(&FilterMain::mfInsertPanStart);
    }
    return super(&FilterMain::filterMainTop);
}

QState FilterMain::mfFilterRequest(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(maintStopKind(), ACTION_START, 0, vat());
        // Starts the status polling of the root, which needs a poll vat of 0 or 1.
        if (maintOqsKind(whichFilter_.load()))
            fibStatusPollVat_ = 0;
        FILTER_countFilterConfirmed(this);
        return tran(&FilterMain::mfWaitStart);
    case UI_BUTTON_CANCEL:
        // The board has asked nothing yet, so the cancel sends the stop request but no answer.
        maintCancel(false);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfWaitStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_SKIM_SIG);
        // The board's prompt comes right behind its skim: taken now, it
        // waits in the queue for the skim step, which would not yet be
        // listening when the prompt is sent.
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_SKIM_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_SKIM_SIG:
        return tran(&FilterMain::mfSkimDebris);
    case UI_BUTTON_CANCEL:
        // The question's NO is still on the screen while the board has not
        // started: it cancels as before the request. A board that never
        // answers would otherwise leave the vat here with no way out.
        maintCancel(false);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

// Shared form of the steps that wait for the board's button request and then go to form.next.
// Confirm and cancel work only where the form allows them; otherwise the break hands the button to
// the root.
QState FilterMain::maintButtonStep(QEvt const* e, const MaintButtonStep& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_BUTTON_REQUEST_SIG);
        services_->maint_show(vat(), form.step);
        if (form.confirmOnce)
            washConfirmSent_ = 0;
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(form.next);
    case UI_BUTTON_CONFIRM:
        if (!form.confirmOnce)
            break;
        // Checked before the confirm is sent: with a wash-down hose the confirm opens the extra
        // step on the panel and the board gets no answer yet. The answer follows from that step.
        if (form.hoseNext != nullptr && services_->wash_down_hose() != 0)
            return tran(form.hoseNext);
        answerYesOnce();
        return handled();
    case UI_BUTTON_CANCEL:
        if (!form.cancels)
            break;
        maintCancel(true);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfSkimDebris(QEvt const* e)
{
    static const MaintButtonStep form{3, &FilterMain::mfSkimDebrisDone, false, false};
    return maintButtonStep(e, form);
}

QState FilterMain::mfSkimDebrisDone(QEvt const* e)
{
    // The last member is the detour for fryers with a wash-down hose: confirm leads to
    // mfAddFilterPowder, while the board's button request leads straight to the gloves.
    static const MaintButtonStep form{4, &FilterMain::wearProtectiveGloves, true, true, &FilterMain::mfAddFilterPowder};
    return maintButtonStep(e, form);
}

QState FilterMain::mfAddFilterPowder(QEvt const* e)
{
    static const MaintButtonStep form{47, &FilterMain::wearProtectiveGloves, true, false};
    return maintButtonStep(e, form);
}

// The glove step also readies the vat's heating board for the clean; the
// panel shows before the board's button request is taken.
QState FilterMain::wearProtectiveGloves(QEvt const* e)
{
    static const MaintButtonStep form{5, &FilterMain::startMaintanceFilter, true, true};
    // Only the entry differs from the shared form. It has to repeat that form's subscription and
    // flag reset, because the exit and the confirm are still handled by maintButtonStep.
    if (e->sig != QSIG_ENTRY)
        return maintButtonStep(e, form);
    const std::uint8_t v = vat();
    services_->maint_show(v, form.step);
    subscribe(FIB_BUTTON_REQUEST_SIG);
    services_->sib_v_relay(v, 1);
    services_->sib_set_point(v, 0);
    services_->sib_blower(v, 1);
    // Output 10 belongs to the left vat and 9 to the right one; the 0 is the drive value.
    services_->vib_output_drive(v == LEFT ? 10 : 9, 0);
    panExpected.store(PAN_CONSUMED);
    washConfirmSent_ = 0;
    return handled();
}

QState FilterMain::startMaintanceFilter(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 8);
        panExpected.store(PAN_CONSUMED);
        return handled();
    // Taken here before the root sees it, so an open dispose valve leads to the check step and not
    // to mfCloseDisposeValve.
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterMain::mfCheckDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::mfInsertPanStart);
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        FILTER_quickFilterReset(0);
        // Arms the count in maintCountDown: the filtration counts as done only once the draining
        // step shows a running time.
        quickFilterPending.store(1);
        FILTER_filterCountsReload(vat(), false);
        return handled();
    case UI_BUTTON_CANCEL:
        maintCancel(true);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfCheckDisposeValve(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 7);
        return handled();
    case FIB_INSERT_PAN_SIG:
        // The step changes through the root, which handles the posted event, and not by a
        // transition from here.
        postSelf(&kInsertPanStart);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfInsertPanStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        panExpected.store(PAN_CONSUMED);
        services_->maint_show(vat(), 2);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfInsertPan(QEvt const* e)
{
    static const Prompt form{&FilterMain::maintanceFilter, Panel::Maint, 2};
    return prompt(e, form);
}

QState FilterMain::mfCloseDisposeValve(QEvt const* e)
{
    static const Prompt form{&FilterMain::maintanceFilter, Panel::Maint, 7};
    return prompt(e, form);
}

// One form for the timed steps; with a next step the button request leads
// on and the pan switch is watched again.
QState FilterMain::maintTimed(QEvt const* e, const MaintTimed& form)
{
    // Without a next step the board's button request is neither subscribed nor handled, and the
    // step ends through a status taken by the root.
    const bool buttons = form.next != nullptr;
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.panTuneStop)
            tunes_.stop(TUNE_PAN);
        services_->maint_show(vat(), form.step);
        subscribe(TICK_1S_SIG);
        if (buttons)
            subscribe(FIB_BUTTON_REQUEST_SIG);
        // Shows the time at once; the first tick would come up to a second later.
        services_->maint_time(vat(), NVM_paramGetValue(FIB_STEP_TIMEOUT));
        if (buttons)
            panExpected.store(PAN_CONSUMED);
        if (form.vRelayOff)
            services_->sib_v_relay(vat(), 0);
        filterStep_ = form.filterStep;
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        if (buttons)
            unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case TICK_1S_SIG:
        maintCountDown(form.quickCountDown);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // Passes the request on to the root, which has no case for it either.
        if (!buttons)
            break;
        return tran(form.next);
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfDraining(QEvt const* e)
{
    static const MaintTimed form{9, 0, false, true, false, &FilterMain::mfScrubbing};
    return maintTimed(e, form);
}

QState FilterMain::mfScrubbing(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::maintanceFilter, .panel = Panel::Maint, .step = 10,
                             .panCheck = true, .watch = {FIB_BUTTON_REQUEST_SIG}};
    // The shared prompt handles everything but the confirm, whose effect depends on the kind of
    // filter.
    if (e->sig != UI_BUTTON_CONFIRM)
        return prompt(e, form);
    // A basic automatic filter waits for the board's next step; the others
    // go on without telling the board.
    const std::uint32_t basic = NVM_paramGetValue(BASIC_AUTO_FILTER);
    // With 1 the board gets the yes and the panel stays until its next status. With 0 the panel
    // moves to the sensor step and the board is told nothing. Any other value consumes the button
    // without effect.
    if (basic == 1) {
        answer(ANSWER_YES);
        return handled();
    }
    if (basic == 0)
        return tran(&FilterMain::mfCleanSensor);
    return handled();
}

// Steps whose only answer is the confirm relayed to the board.
QState FilterMain::mfCleanSensor(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::maintanceFilter, .panel = Panel::Maint, .step = 11,
                             .panCheck = true, .answers = Answers::Yes, .watch = {FIB_BUTTON_REQUEST_SIG}};
    return prompt(e, form);
}

QState FilterMain::mfWashDownHose(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::maintanceFilter, .panel = Panel::Maint, .step = 30, .answers = Answers::Yes};
    return prompt(e, form);
}

QState FilterMain::mfWashDownComplete(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 31);
        filterStep_ = 12;
        // One shot: text 31 is replaced by 32 after 15 s. The confirm is accepted with either
        // text, and the state stays until the board reports the next step.
        stepEvt_.armX(WASH_COMPLETE_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        services_->maint_show(vat(), 32);
        return handled();
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfStoreWashDownHose(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::maintanceFilter, .panel = Panel::Maint, .step = 35, .answers = Answers::Yes};
    return prompt(e, form);
}

QState FilterMain::mfCleaningComplete(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::maintanceFilter, .panel = Panel::Maint, .step = 19, .answers = Answers::Yes};
    return prompt(e, form);
}

QState FilterMain::mfAlertDrainClosing(QEvt const* e)
{
    static const Prompt form{&FilterMain::maintanceFilter, Panel::Maint, 27, TUNE_PAN};
    return prompt(e, form);
}

QState FilterMain::mfWandHoseOpen(QEvt const* e)
{
    static const Prompt form{&FilterMain::maintanceFilter, Panel::Maint, 45};
    return prompt(e, form);
}

QState FilterMain::mfWandHoseClose(QEvt const* e)
{
    static const Prompt form{&FilterMain::maintanceFilter, Panel::Maint, 46};
    return prompt(e, form);
}

QState FilterMain::mfWashing(QEvt const* e)
{
    // The board's button request ends the washing and brings up the question whether to wash
    // again.
    static const MaintTimed form{13, 1, true, false, false, &FilterMain::mfWashAgain};
    return maintTimed(e, form);
}

// The again-questions: a beep every 5 s, the answer no after 30 s. A cancel
// counts only once the question has been up a second. The beep and its
// one-second tick end with the question.
QState FilterMain::againQuestion(QEvt const* e, const AgainAsk& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), form.step);
        if (form.panCheck)
            panExpected.store(PAN_CONSUMED);
        // Repeats each second and drives FILTER_againTick, so the count starts at 0 together with
        // it.
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        againSeconds.store(0);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        tunes_.stop(TUNE_PAN);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case FILTER_STEP_TIMEOUT_SIG: {
        // FILTER_againTick works on a plain byte, so the atomic count is copied out and written
        // back.
        std::uint8_t s = againSeconds.load();
        const AgainTick t = FILTER_againTick(s);
        againSeconds.store(s);
        if (t.beep) {
            tunes_.play(TUNE_PAN);
            // The subscription lasts until the next one-second tick, which stops the tune and
            // unsubscribes, so a beep sounds for a second at most.
            subscribe(TICK_1S_SIG);
        }
        // The question stays up after the automatic no. The count is back at 0, so another 30 s
        // run if the board does not move on.
        if (t.answerNo)
            answer(ANSWER_NO);
        return handled();
    }
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        if (form.confirmRestarts)
            againSeconds.store(0);
        return handled();
    case UI_BUTTON_CANCEL:
        // At 0 the cancel is consumed without an answer. Setting the count back afterwards also
        // ignores a second press until the next tick.
        if (againSeconds.load() != 0) {
            answer(ANSWER_NO);
            againSeconds.store(0);
        }
        return handled();
    case TICK_1S_SIG:
        tunes_.stop(TUNE_PAN);
        unsubscribe(TICK_1S_SIG);
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfWashAgain(QEvt const* e)
{
    static const AgainAsk form{14, false, true};
    return againQuestion(e, form);
}

QState FilterMain::mfRinsing(QEvt const* e)
{
    static const MaintTimed form{15, 2, true, false, true, &FilterMain::mfRinseAgain};
    return maintTimed(e, form);
}

QState FilterMain::mfRinseAgain(QEvt const* e)
{
    static const AgainAsk form{16, true, false};
    return againQuestion(e, form);
}

QState FilterMain::mfPolishing(QEvt const* e)
{
    // There is no next step: the polishing counts down until the board reports another status.
    static const MaintTimed form{18, 3, true, false, false, nullptr};
    return maintTimed(e, form);
}

// ---- the refill -----------------------------------------------------------------------------------

QState FilterMain::fillingState(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_FILTER_COMPLETE_SIG);
        subscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        unsubscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        return handled();
    case QSIG_INIT:
        return tran(&FilterMain::mfFilling);
    // Ends the refill from whichever of its steps is showing, since none of them handles the
    // signal itself.
    case FIB_FILTER_COMPLETE_SIG:
        return tran(&FilterMain::fibErrorVatOff);
    // Consumed here, so a pad change is ignored during the refill except in mfIsVatFull, which
    // takes it first.
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        return handled();
    }
    return super(&FilterMain::maintanceFilter);
}

QState FilterMain::mfFilling(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(v, 21);
        subscribe(TICK_1S_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        services_->maint_time(v, NVM_paramGetValue(FIB_STEP_TIMEOUT));
        filterStep_ = 4;
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case TICK_1S_SIG: {
        // Set again each second, so the next pan change is expected even if the setting was
        // altered meanwhile.
        panExpected.store(PAN_CONSUMED);
        const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
        // Read before the decrement below, which would otherwise change the value being compared.
        if (t == FILL_PROMPT_AGAIN)
            services_->maint_show(v, 21);
        services_->maint_time(v, FILTER_stepTimeoutDecrement());
        return handled();
    }
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::mfIsVatFull);
    // Leads to taking the pan out: the board is answered and gets the manual filter command first,
    // then the gear prompt opens.
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        CAN_Send_Manual_Filter_Cmd(v, 4, 4, 0, 4);
        return tran(&FilterMain::afWearProductiveGear);
    }
    return super(&FilterMain::fillingState);
}

QState FilterMain::mfIsVatFull(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(v, 22);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        panExpected.store(PAN_CONSUMED);
        // The tune starts after 10 s and repeats every 10 s; the next one-second tick stops it, as
        // in againQuestion.
        stepEvt_.armX(VAT_FULL_ALERT_TICKS, VAT_FULL_ALERT_TICKS);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        stepEvt_.disarm();
        tunes_.stop(TUNE_PAN);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        tunes_.play(TUNE_PAN);
        subscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        tunes_.stop(TUNE_PAN);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        // The board ends the filtration when the pot is full.
        return handled();
    case UI_BUTTON_CANCEL:
        answer(ANSWER_NO);
        return handled();
    // Takes the signal before fillingState would consume it. The panel is closed and the stored
    // set point applied before the pad change is posted; no maintenance state handles that event,
    // so it goes up to filterMainTop.
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG: {
        const std::uint32_t k = whichFilter_.load();
        filtrationPanelClose(v, k == WHICH_FILTER__MAINT || maintOqsKind(k), services_->maint_close);
        services_->aif_stop();
        storedSetPointApply();
        postSelf(&kPadChange);
        return handled();
    }
    }
    return super(&FilterMain::fillingState);
}

QState FilterMain::afWearProductiveGear(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 44);
        gearPromptShown.store(1);
        return handled();
    case UI_BUTTON_CONFIRM:
        // Changes only the panel; no answer goes to the board, which got its yes in mfFilling.
        return tran(&FilterMain::mfRemoveFilterPan);
    }
    return super(&FilterMain::fillingState);
}

QState FilterMain::mfRemoveFilterPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->maint_show(vat(), 26);
        panExpected.store(PAN_CONSUMED);
        // The pan is looked at once a second through its stored switch state, not through its
        // change event.
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        panExpected.store(PAN_CONSUMED);
        // With the pan out the vat-full question follows; until then the step stays, and it has no
        // button of its own.
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT)
            return tran(&FilterMain::mfIsVatFull);
        return handled();
    }
    return super(&FilterMain::fillingState);
}

