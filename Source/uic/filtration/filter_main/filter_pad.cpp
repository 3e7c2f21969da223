// Change filter pad: the board asks for a new filter pad (paper). The
// sequence alerts until the pan is out, asks for the pan, the paper and the
// pan again, and whether the fry pot is full, on the vat's filtration-error
// overlays. Started from idle by the board (trigger mode 1, both vats) or by
// a sequence's refill (826, trigger mode 0, the vat served).

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t VIEW_CHANGE_PAD = ngVAT_FiltrationErrorState;
// Sent with ACTION_STOP both when the operator opens the instruction pages and when the last page
// is left.
constexpr std::uint8_t PAD_INSTRUCTIONS = 15;
constexpr QSignal FIB_PAPER_CHANGE_SIG = 310;  // status 48
// Overlays of the filtration-error view.
constexpr std::uint32_t OV_CHANGE_PAD_ALERT = 6;
constexpr std::uint32_t OV_REMOVE_PAN = 7;
constexpr std::uint32_t OV_CHANGE_PAPER = 8;
constexpr std::uint32_t OV_IS_VAT_FULL = 9;
constexpr std::uint32_t OV_PAGE_1 = 11;
constexpr std::uint32_t OV_PAGE_2 = 12;
constexpr std::uint32_t OV_PAGE_3 = 13;

}  // namespace

// Tells whether the pan alert is sounding. changeFilterPad sets it with the tune, and its
// one-second step compares it with the pan switch to decide on a change.
std::atomic<std::uint8_t> padAlertTuneOn{0};

// A pan in sounds the alert and a pan out silences it. With another switch reading the present
// state is kept, so an undecided switch neither starts nor stops the tune.
bool FILTER_padAlertOn(std::uint32_t panSwitch, bool playing)
{
    if (panSwitch == FILTER_PAN_IN)
        return true;
    if (panSwitch == FILTER_PAN_OUT)
        return false;
    return playing;
}

void FilterMain::filterModeEnterAll() { filterModeEach(services_->filter_mode_enter); }

// The vat view back and filter mode left.
void FilterMain::padRestore()
{
    // Both values are read at the time of the call, so a trigger mode set to 0 earlier in the
    // sequence is the one passed on. The view is requested before filter mode is left.
    services_->restore_request(vatId_.load(), triggerMode_.load());
    filterModeLeave();
}

// The board completed the change: the view back, its error cleared, idle.
void FilterMain::padEnd()
{
    padRestore();
    services_->e41_update(0, 3, 2);
    postSelf(&kGotoIdle);
}

// Parent of all pad-change steps. It holds the busy and pad-mode flags for their whole length and
// takes the board's resets, which thus work from every step.
QState FilterMain::changeFp(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->low_temp_popup_clear();
        // The view is saved only when a single vat is served; exit checks the same mode before
        // restoring.
        if (triggerMode_.load() == 0)
            FILTER_SERVICE_viewSave(v, VIEW_CHANGE_PAD);
        services_->change_pad_mode(1);
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        // A faulted vat keeps its present view, so the fault stays visible.
        if (services_->vat_state(v) != VAT_STATE_FAULTED && triggerMode_.load() == 0)
            FILTER_SERVICE_viewRestore(v);
        services_->filter_busy_set(0);
        services_->change_pad_mode(0);
        Filtration_State.store(0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_INIT:
        // Done before the first step because changeFilterPad's one-second check resets the board
        // when a vat concerned is not in filter mode.
        filterModeEnterAll();
        return tran(&FilterMain::changeFilterPad);
    case FIB_RESET_REQ_SIG:
        padRestore();
        postSelf(&kGotoIdle);
        return handled();
    // Does what the plain reset does, and also clears the error before going idle.
    case FIB_RESET_ANSWER_2_SIG:
        padRestore();
        services_->e41_update(0, 3, 2);
        services_->error_clear(8, 0);
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// The alert step, entered at the start, after the paper has been changed and after the last
// instruction page. The board's remove-pan signal leads into the pan and paper steps, its button
// request to the vat-full question.
QState FilterMain::changeFilterPad(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->change_pad_mode(1);
        services_->overlay_request(OV_CHANGE_PAD_ALERT, v, triggerMode_.load());
        subscribe(FIB_REMOVE_PAN_SIG);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        // Repeated here because the state is also entered from cfpChangePaper and the instruction
        // pages, without passing the parent's initial step.
        filterModeEnterAll();
        padAlertTuneOn.store(1);
        tunes_.play(TUNE_PAN);
        panExpected.store(PAN_CONSUMED);
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        FILTER_countFilterPrompted(this);
        return handled();
    case QSIG_EXIT:
        padAlertTuneOn.store(0);
        // Only a tune this state holds: the pan alert may have stopped it.
        tunes_.stop(TUNE_PAN);
        unsubscribe(FIB_REMOVE_PAN_SIG);
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG: {
        panExpected.store(PAN_CONSUMED);
        // The vats concerned must be in filter mode, else the board is reset.
        bool reset = false;
        // In mode 0 only the served vat counts. In other modes the right vat must be in filter
        // mode, and the left one as well on a split fryer: on a full-vat fryer the left vat's
        // state is ignored.
        if (triggerMode_.load() == 0)
            reset = services_->vat_state(v) != VAT_STATE_FILTER;
        else
            reset = services_->vat_state(RIGHT) != VAT_STATE_FILTER ||
                    (splitFryer() && services_->vat_state(LEFT) != VAT_STATE_FILTER);
        // Only the request is sent; the state stays, and the next second sends it again if the
        // vats are still wrong.
        if (reset)
            CAN_Send_FIB_Reset_Req(RESET_STOP);
        const bool playing = padAlertTuneOn.load() != 0;
        const bool on = FILTER_padAlertOn(NVM_paramGetValue(FILTER_PAN_SWITCH), playing);
        // Acts on changes only: with the pan in and the flag at 0 the tune starts and the flag
        // becomes 1, so the next second finds both equal and does not restart it.
        if (on && !playing) {
            tunes_.play(TUNE_PAN);
            padAlertTuneOn.store(1);
        } else if (!on && playing) {
            tunes_.stop(TUNE_PAN);
            padAlertTuneOn.store(0);
        }
        // Air in the line ends the change: the board gets a No, and the view is closed by mode,
        // through a restore request in mode 1 or the fill-from-pan panel in mode 0.
        if (services_->air_detected() != 0) {
            answer(ANSWER_NO);
            const std::uint32_t mode = triggerMode_.load();
            if (mode == 1)
                services_->restore_request(v, 1);
            else if (mode == 0)
                services_->fill_from_pan_close(v);
            filterModeLeave();
            // Stopped now rather than on exit: a further step before the idle event is taken could
            // find the vat out of filter mode and reset the board.
            stepEvt_.disarm();
            postSelf(&kGotoIdle);
        }
        return handled();
    }
    case FIB_FILTER_COMPLETE_SIG:
        padEnd();
        return handled();
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterMain::cfpRemovePan);
    case FIB_BUTTON_REQUEST_SIG:
        // Set before the transition because cfpIsVatFull passes the mode on with its overlay
        // request on entry.
        triggerMode_.store(0);
        return tran(&FilterMain::cfpIsVatFull);
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        // A Yes is sent and counted but does not change the state; the board's next signal does.
        FILTER_countFilterConfirmed(this);
        return handled();
    case UI_BUTTON_CANCEL:
        answer(ANSWER_NO);
        return tran(&FilterMain::vatOffThenIdle);
    case FILTER_ERROR_CHOICE1_SIG:
        CAN_Send_FILTER_REQ_Cmd(PAD_INSTRUCTIONS, ACTION_STOP, 0, v);
        return tran(&FilterMain::cfpInstructionPage1);
    }
    return super(&FilterMain::changeFp);
}

// The pan and paper steps: the overlay shown, the board's signals taken
// while it stands; the board's completion ends the change.
QState FilterMain::padStep(QEvt const* e, const PadStep& form)
{
    // The form's signal lists have fixed slots, and 0 marks an unused one, skipped when
    // subscribing and unsubscribing.
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : form.watch)
            if (s != 0)
                subscribe(s);
        panExpected.store(PAN_CONSUMED);
        services_->overlay_request(form.overlay, vat(), triggerMode_.load());
        return handled();
    case QSIG_EXIT:
        for (QSignal s : form.watch)
            if (s != 0)
                unsubscribe(s);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        padEnd();
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // Without this option the signal is not dropped: it goes on to the leaveOn list and then
        // to the parent.
        if (!form.buttonAsksFull)
            break;
        triggerMode_.store(0);
        return tran(&FilterMain::cfpIsVatFull);
    }
    for (QSignal s : form.leaveOn)
        if (s != 0 && e->sig == s)
            return tran(form.next);
    return super(&FilterMain::changeFp);
}

// Leaves for the paper step on the board's paper-change signal. The button request is not watched
// here.
QState FilterMain::cfpRemovePan(QEvt const* e)
{
    static const PadStep form{OV_REMOVE_PAN, {FIB_PAPER_CHANGE_SIG, FIB_FILTER_COMPLETE_SIG}, false,
                              {FIB_PAPER_CHANGE_SIG}, &FilterMain::cfpChangePaper};
    return padStep(e, form);
}

// Either pad signal leads back to changeFilterPad, which alerts again for the pan. A button
// request skips that and asks whether the vat is full.
QState FilterMain::cfpChangePaper(QEvt const* e)
{
    static const PadStep form{OV_CHANGE_PAPER,
                              {FIB_FILTER_COMPLETE_SIG, FIB_BUTTON_REQUEST_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG,
                               FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG},
                              true,
                              {FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG, FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG},
                              &FilterMain::changeFilterPad};
    return padStep(e, form);
}

QState FilterMain::cfpIsVatFull(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->overlay_request(OV_IS_VAT_FULL, vat(), triggerMode_.load());
        return handled();
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        padRestore();
        services_->e41_update(0, 3, 2);
        services_->aif_stop();
        postSelf(&kGotoIdle);
        // A display waiting for the end of the change is posted once, after idle has been queued;
        // clearing the flag keeps it from being posted again.
        if (tpmDisplayPending.load() == 1) {
            services_->dispose_exit_post();
            tpmDisplayPending.store(0);
        }
        return handled();
    case UI_BUTTON_CANCEL:
        // No answer is sent from here, unlike the Cancel in changeFilterPad, which sends its No
        // before the transition.
        return tran(&FilterMain::vatOffAnswerThenIdle);
    }
    return super(&FilterMain::changeFp);
}

// The three pages of the pad-change instructions: choice 2 turns a page on,
// choice 3 back; past the last page the board's instructions end.
QState FilterMain::padInstructionPage(QEvt const* e, const PadPage& page)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->change_pad_mode(1);
        services_->overlay_request(page.overlay, vat(), triggerMode_.load());
        return handled();
    case FILTER_ERROR_CHOICE2_SIG:
        // Sent before leaving the last page, ahead of changeFilterPad's entry.
        if (page.endsInstructions)
            CAN_Send_FILTER_REQ_Cmd(PAD_INSTRUCTIONS, ACTION_STOP, 0, vat());
        return tran(page.next);
    case FILTER_ERROR_CHOICE3_SIG:
        // The first page has no page before it, so choice 3 passes up to the parent there.
        if (page.back == nullptr)
            break;
        return tran(page.back);
    }
    return super(&FilterMain::changeFp);
}

// The pages run 11, 12, 13 and then back to the alert step; each page names its neighbours, so a
// new page means changing the forms on both sides of it.
QState FilterMain::cfpInstructionPage1(QEvt const* e)
{
    static const PadPage page{OV_PAGE_1, &FilterMain::cfpInstructionPage2, nullptr, false};
    return padInstructionPage(e, page);
}

QState FilterMain::cfpInstructionPage2(QEvt const* e)
{
    static const PadPage page{OV_PAGE_2, &FilterMain::cfpInstructionPage3, &FilterMain::cfpInstructionPage1, false};
    return padInstructionPage(e, page);
}

// The last page leads on to changeFilterPad, so its entry starts the alert and the one-second step
// again.
QState FilterMain::cfpInstructionPage3(QEvt const* e)
{
    static const PadPage page{OV_PAGE_3, &FilterMain::changeFilterPad, &FilterMain::cfpInstructionPage2, true};
    return padInstructionPage(e, page);
}
