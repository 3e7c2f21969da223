/*
 * Runs the oil services as one hierarchical state machine, and holds the steps and state forms
 * those services share. A request event taken in the idle state sets the vat and the kind, then
 * picks a road. The road's states pass tables of their own data to the shared forms, which show
 * prompts, answer the filter board and move on with its statuses. Calls to panels, vat, heating
 * board and main machine mostly go through a table of function pointers, so another table can
 * stand in for them. A service ends by posting the end event to the main machine and returning to
 * idle; the exit handlers on the way out undo subscriptions and timers.
 */
#include "filtration/filter_service/filter_service_internal.h"

#include "qf/qf_instance.h"

using namespace filter_service;

namespace {

// These events carry nothing but their signal. Posting hands over a pointer, so they must outlive
// the queue; one constant instance each serves every post.
const QEvt kEnd{FILTER_END_SIG, 0, 0};
const QEvt kResumeFilling{FILTER_RESUME_FILLING_SIG, 0, 0};
const QEvt kPowerOff{TRIG_POWER_OFF_REQ, 0, 0};
const QEvt kRotate{TRIG_ROTATE_OIL_SIG, 0, 0};

// Subscribed for every service by the top state.
constexpr std::array<QSignal, 18> kTopSubscriptions{
    FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG, FIB_ERROR_SIG,
    SYSTEM_CONFIG_SIG, FIB_WAND_HOSE_CLOSE_SIG, FIB_WAND_HOSE_OPEN_SIG, FIB_DISPOSE_VALVE_OPEN_SIG, FIB_INSERT_PAN_SIG,
    FIB_RV3_CLOSE_SIG, FIB_RV1_CLOSE_SIG, FIB_RV4_CLOSE_SIG, FIB_DRAIN_CLOSE_SIG, FIB_RV3_OPEN_SIG,
    FIB_RV1_OPEN_SIG, FIB_RV4_OPEN_SIG, FIB_DRAIN_OPEN_SIG,
};

// Folds a requested vat to one of the two valid values: RIGHT stays RIGHT, and anything else, such
// as 7, becomes LEFT. The code after a request can therefore choose between two sides without a
// range check.
std::uint8_t vatOf(std::uint32_t v) { return v == RIGHT ? RIGHT : LEFT; }
SibBoard* sib(std::uint8_t vat) { return SIB_getAO(vat); }
Vat* vatAo(std::uint8_t vat) { return VAT_getAO(vat); }
// Declared ahead because the service table below names the machine as the sender of its board
// writes, while the published object it reads is defined after the table.
QActive* self();

// ---- the program's services: each calls its owner by name ---------------------------------------
const FilterServiceServices kProgram{
    .dispose_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_Dispose_Show(v, p); },
    .dispose_close = [](std::uint8_t v) { GUI_App_Dispose_Close(v); },
    .dispose_done = [](std::uint8_t v) { GUI_App_Dispose_Done(v); },
    .dispose_set_time = [](std::uint8_t v, std::uint16_t s) { GUI_App_Dispose_SetTime(v, s); },
    .drain_to_pan_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_DrainToPan_Show(v, p); },
    .drain_to_pan_close = [](std::uint8_t v) { GUI_App_DrainToPan_Close(v); },
    .drain_to_pan_set_time = [](std::uint8_t v, std::uint16_t t) { GUI_App_DrainToPan_SetTime(v, t); },
    .fill_from_pan_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_FillFromPan_Show(p, v); },
    .fill_from_pan_close = [](std::uint8_t v) { GUI_App_FillFromPan_Close(v); },
    .fill_from_pan_set_time = [](std::uint8_t v, std::uint16_t t) { GUI_App_FillFromPan_SetTime(v, t); },
    .maint_filter_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_MaintFilter_Show(v, p); },
    .bulk_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_FillFromBulk_Show(p, v); },
    .bulk_close = [](std::uint8_t v) { GUI_App_FillFromBulk_Close(v); },
    .top_off_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_TopOff_Show(p, v); },
    .top_off_close = [](std::uint8_t v) { GUI_App_TopOff_Close(v); },
    .trigger_mode = [](std::uint32_t mode) { GUI_App_SetTriggerMode(mode); },
    .filter_countdown_reset = [](std::uint8_t v) { GUI_App_ResetFilterCountdown(v); },
    .vat_state = [](std::uint8_t v) -> std::uint8_t { return vatAo(v) != nullptr ? VAT_stateGet(vatAo(v)) : 0; },
    .vat_status = [](std::uint8_t v) -> std::uint32_t { return Get_Current_Vat_Status(v); },
    .filtering_from_off = [](std::uint8_t v) -> std::uint8_t {
        // A vat machine that does not exist reads as 0, the same answer as a vat not in filter
        // mode from off.
        return vatAo(v) != nullptr ? VAT_filterFromOffStateGet(vatAo(v)) : 0;
    },
    .set_point = [](std::uint8_t v) { return GUI_App_GetSetPointTemp(v); },
    .vat_set_point_set =
        [](std::uint8_t v, std::uint16_t degrees) {
            if (vatAo(v) != nullptr) VAT_setPointSet(vatAo(v), degrees);
        },
    .view_state_get =
        [](std::uint8_t v) {
            std::uint8_t s = 0;
            NVM_vatViewStateGet(v, &s);
            return s;
        },
    .view_state_set = [](std::uint8_t v, std::uint8_t state) { NVM_vatViewStateSet(v, &state); },
    .previous_view_get = [](std::uint8_t v) { return Get_Previous_VATState(v); },
    .previous_view_set = [](std::uint8_t v, std::uint8_t state) { Set_Previous_VATState(v, state); },
    // Told directly, not by the vat's key: the ends switch the vat off before
    // they give it back, and the main machine's filter-mode exit must find it
    // off (a vat still filtering would go back to heating its emptied frypot).
    .switch_vat_off = [](std::uint8_t v) { GUI_App_TurnVatOff(v); },
    .filter_mode_enter = [](std::uint8_t v) { VAT_filterModeEnter(v); },
    .any_valve_error = [] { return GUI_App_IsAnyValveErrorSet(); },
    .sib_v_relay =
        [](std::uint8_t v, std::uint8_t on) {
            if (on != 0)
                SIB_vRelayOnWrite(sib(v), self());
            else
                SIB_vRelayOffWrite(sib(v), self());
        },
    .sib_set_point = [](std::uint8_t v, std::uint16_t value) { SIB_setPointWrite(sib(v), self(), value); },
    .sib_blower = [](std::uint8_t v, std::uint8_t on) { SIB_blowerSet(sib(v), self(), sib::COIL_BLOWER, on); },
    .vib_output_drive = [](std::uint8_t output, std::uint8_t on) { VIB_OutputDrive(VIB_getAO(), output, on, self()); },
    .main_post = [](QEvt const* e) { FILTER_MAIN_postStatic(e); },
    .tpm_done = [] { return FILTER_MAIN_tpmDoneGet(FILTER_MAIN_getAO()); },
    .main_vat = [] { return FILTER_MAIN_vatGet(FILTER_MAIN_getAO()); },
    .main_vat_status_at_reserve =
        []() -> std::uint32_t {
            const FilterMain* fm = FILTER_MAIN_getAO();
            return fm != nullptr ? fm->vatStatusAtReserve() : 0;
        },
    .suspended_kind = [] { return FILTER_suspendedFilterKindGet(); },
    .main_which_filter_set = [](std::uint32_t kind) { FILTER_MAIN_whichFilterSet(FILTER_MAIN_getAO(), kind); },
    .aif_stop = [] { FIB_aifStop(); },
    .e41_update = [](std::uint8_t s, std::uint8_t k, std::uint8_t v) { GUI_APP_NVM_Update_E41_Error_Flag(s, k, v); },
    .error_set = [](std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); },
    .rotate_frypot = [] { return gRotateOil_GetSelectedFrypot(); },
    .rotate_frypot_clear = [] { gRotateOil_ClearSelectedFrypot(); },
    .tune = nullptr,  // the machine's own holds
    .clock_now = [](RtcTimeDate* out) { RTC_dateTimeGet(RTC_getAO(), out); },
    .dispose_record = [](std::uint8_t v) { NVM_oilDisposeRecord(v); },
    .oil_life_reset = [](std::uint8_t v) { FILTER_oilLifeReset(v); },
};

// The one route from the free functions to the machine. The constructor publishes the object and
// the destructor withdraws it, so each user has to allow for finding none.
qf::Published<FilterService> g_object;

QActive* self() { return g_object.find(); }

const FilterServiceServices& liveServices()
{
    // With no machine the program's own table is used, so the shared steps still work for callers
    // outside this service.
    const FilterService* me = g_object.find();
    return me != nullptr ? me->services() : kProgram;
}

// ---- the shared steps, on a set of services (the machine's or the program's) ---------------------

// The set point is kept while a service holds the vat; the heating board
// goes to 0 while the vat runs.
void setPointSaveWith(const FilterServiceServices& s, std::uint8_t v)
{
    // The set point is stored for an off vat too; the state test guards just the board write. Each
    // side has its own parameter, so both vats can be held at once without mixing their values.
    NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT, static_cast<std::uint32_t>(s.set_point(v)));
    if (s.vat_state(v) != 0)
        s.sib_set_point(v, 0);
}

// Goes through the vat's own set point and not straight to the heating board. An off vat gets
// nothing, and the stored value stays in the parameter. A saved 350 comes back as 350, cut to 16
// bits on the way.
void setPointRestoreWith(const FilterServiceServices& s, std::uint8_t v)
{
    if (s.vat_state(v) != 0)
        s.vat_set_point_set(v, static_cast<std::uint16_t>(NVM_paramGetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT)));
}

// The old view must be read before the new one is written. There is one slot per vat: a second
// save without a restore between them would keep the service's own view as the previous one, and
// the vat's real view would be lost.
void viewSaveWith(const FilterServiceServices& s, std::uint8_t v, std::uint8_t view)
{
    s.previous_view_set(v, s.view_state_get(v));
    s.view_state_set(v, view);
}

void viewRestoreWith(const FilterServiceServices& s, std::uint8_t v) { s.view_state_set(v, s.previous_view_get(v)); }

// Leaves the step counter alone, since it has no machine at hand; disposeAndRotate clears that
// itself on entry before calling this.
void disposeStartSteps()
{
    Filtration_State.store(0);
    CAN_Send_RotateOilValveRequest(0, 0, 0);
}

}  // namespace

const FilterServiceServices& FILTER_SERVICE_programServices() { return kProgram; }

// ---- the object -----------------------------------------------------------------------------------

FilterService::FilterService(const FilterServiceServices* services)
    : QActive(&FilterService::initial), services_(services != nullptr ? services : &kProgram)
{
    // From here the machine can be found, although its initial transition has not run yet. idle_
    // starts false, so FILTER_SERVICE_idleGet answers 0 for it until serviceIdle has been entered.
    g_object.publish(this);
}

FilterService::~FilterService() { g_object.withdraw(this); }

// Tells the main machine that the service has let go of the vat. It changes no state here, so the
// caller must also bring the machine to idle.
void FilterService::endPost() { services_->main_post(&kEnd); }

// Through the machine's holds, so that a tune it asked for is asked once and
// only a tune it holds is released (tests record the calls instead).
void FilterService::tune(std::uint32_t t, bool on)
{
    if (services_->tune != nullptr)
        services_->tune(t, on ? 1 : 0);
    else if (on)
        tunes_.play(t);
    else
        tunes_.stop(t);
}

void FilterService::holdAnswer(std::uint16_t answer) { CAN_Send_FILTER_RESP_Cmd(RESP_MASK, answer, 0); }

// Reduces the date and time to one running count of seconds, so that two readings can be
// subtracted across a minute, an hour or midnight.
std::int64_t FilterService::nowSeconds() const
{
    RtcTimeDate now{};
    services_->clock_now(&now);
    return rtc_seconds_since_2000(now);
}

// ---- shared steps ---------------------------------------------------------------------------------

void FilterService::setPointSave(std::uint8_t v) { setPointSaveWith(*services_, v); }
void FilterService::setPointRestore(std::uint8_t v) { setPointRestoreWith(*services_, v); }
void FilterService::viewSave(std::uint8_t v, std::uint8_t view) { viewSaveWith(*services_, v, view); }
void FilterService::viewRestore(std::uint8_t v) { viewRestoreWith(*services_, v); }

void FilterService::vatBack(std::uint8_t v, std::uint8_t view, bool switchOff)
{
    // If the vat is off or faulted, or a valve is in error, neither the view nor the switch-off is
    // touched. The end event is not posted here either; that is left to the caller.
    const std::uint8_t state = services_->vat_state(v);
    if (state != 0 && state != VAT_STATE_FAULTED && services_->any_valve_error() == 0) {
        services_->view_state_set(v, view);
        if (switchOff)
            services_->switch_vat_off(v);
    }
}

void FilterService::disposeStop() { CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DISPOSE, ACTION_STOP, 0, vat()); }

// The view is saved before the road's first prompt can cover it. The same status list must be
// given to roadExit, or a subscription would outlive the road.
void FilterService::disposeRoadEnter(std::span<const QSignal> statuses)
{
    viewSave(vat(), VIEW_DISPOSE);
    for (QSignal s : statuses)
        subscribe(s);
}

void FilterService::roadExit(std::span<const QSignal> statuses)
{
    for (QSignal s : statuses)
        unsubscribe(s);
    // Marks the pan's oil as used on every way out of the road, a reset included. The view is not
    // restored here: the cancel and end steps decide that, because they leave the vat with
    // different views.
    panExpected.store(PAN_CONSUMED);
}

// The heating board holds the set point at 0 while the vat is filled.
void FilterService::fillRoadEnter(std::uint8_t view, std::span<const QSignal> statuses)
{
    // Unlike a disposal, a fill does not keep the vat's old view, so viewRestore after it would
    // bring back whatever an earlier save left in the slot.
    const std::uint8_t v = vat();
    services_->view_state_set(v, view);
    for (QSignal s : statuses)
        subscribe(s);
    if (services_->vat_state(v) != 0)
        services_->sib_set_point(v, 0);
}

// Undoes what the operator sees of a disposal and stops the board, but does not tell the main
// machine. Callers go on to post either the end or the resume event.
void FilterService::disposeWithdraw()
{
    disposeStop();
    services_->dispose_close(vat());
    viewRestore(vat());
}

// The relay switched on here goes off again in the exit of vatEmpty, once the operator or the
// board has moved past the empty-vat question.
void FilterService::heatingForDrain()
{
    const std::uint8_t v = vat();
    services_->sib_v_relay(v, 1);
    services_->sib_set_point(v, 0);
    services_->sib_blower(v, 1);
}

void FilterService::heatingDown()
{
    heatingForDrain();
    services_->vib_output_drive(vat() == RIGHT ? VIB_OUT_MONITOR_RIGHT : VIB_OUT_MONITOR_LEFT, 0);
}

// Shows the remaining time without counting it down. The member pointer picks which panel's time
// field is written, so the drain and the disposal share the code.
void FilterService::stepTimeShow(PanelTime time)
{
    (services_->*time)(vat(), static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
}

std::uint16_t FILTER_stepTimeoutTick()
{
    // A stored 10 is written back as 9 and 9 is returned; 1 becomes 0 and then stays there, so the
    // count cannot wrap below zero. Every call takes a second off the one shared parameter, so
    // calling it twice in a tick would run the display at double speed.
    std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
    if (t != 0 && t != STEP_TIME_STOPPED)
        NVM_paramSetValue(FIB_STEP_TIMEOUT, --t);
    return static_cast<std::uint16_t>(t);
}

void FilterService::stepTimeCountDown(PanelTime time) { (services_->*time)(vat(), FILTER_stepTimeoutTick()); }

// The vat is switched off before the end event goes out, because the main machine has to find it
// off. When valves are heeded and one is in error, the switch-off is skipped, but the end event
// and the powered-off view still follow.
void FilterService::disposeGiveBack(bool heedValveErrors)
{
    const std::uint8_t v = vat();
    if (services_->vat_state(v) != 0 && (!heedValveErrors || services_->any_valve_error() == 0))
        services_->switch_vat_off(v);
    endPost();
    services_->view_state_set(v, ngVAT_PoweredOff);
}

void FilterService::disposeEnded(bool heedValveErrors)
{
    services_->dispose_done(vat());
    disposeGiveBack(heedValveErrors);
}

// Adds the bookkeeping of fresh oil to a plain end: the vat's oil life starts again, and the count
// of bypassed disposals returns to 0.
void FilterService::disposeCompleted(bool heedValveErrors)
{
    disposeEnded(heedValveErrors);
    services_->oil_life_reset(vat());
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 0);
}

void FilterService::disposeCancelRecord()
{
    // The two records are independent, and one cancel may make both: at step 1 the oil-quality
    // disposal is marked as still owed and time-stamped, and a finished TPM reading adds one to
    // the bypass count.
    if (disposeStep_ == 1) {
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        FILTER_oqsTimeStamp();
    }
    // Read this before the machine gets back to idle: serviceIdle's entry sets the main machine's
    // TPM flag to 0, and the bypass would then go uncounted.
    if (services_->tpm_done() == 1)
        NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
}

// A disposal that interrupted a filtration hands the vat back to it.
QState FilterService::disposeCancelResume()
{
    disposeCancelRecord();
    // The flag is read once, so that both tests below take the same branch. With it set, the
    // interrupted filtration's kind replaces the disposal's, the board's filtration is not
    // stopped, and the machine waits in waitForDisposeExit. Otherwise the filtration is stopped,
    // the end is posted and the machine goes idle.
    const bool resume = tpmDisplayPending.load() == 1;
    if (resume)
        requestType_ = services_->suspended_kind();
    else
        services_->aif_stop();
    disposeWithdraw();
    if (resume) {
        services_->main_which_filter_set(requestType_);
        services_->main_post(&kResumeFilling);
        return tran(&FilterService::waitForDisposeExit);
    }
    endPost();
    return tran(&FilterService::serviceIdle);
}

void FilterService::disposeCancelPowerOff(bool answerCancel)
{
    // Three outcomes. In an error's second fill the vat is switched off and given back. With a
    // suspended filtration that needs power off, or is one of the two oil-quality maintenance
    // kinds, the main machine is asked to power off. In the remaining cases the filtration is
    // stopped, the view restored, the panel closed and the end posted.
    const std::uint8_t v = vat();
    disposeCancelRecord();
    disposeStop();
    if (fillErrorSecondFill.load() == 1) {
        services_->dispose_close(v);
        disposeGiveBack(true);
        tpmDisplayPending.store(0);
    } else {
        const bool pending = tpmDisplayPending.load() == 1;
        const std::uint32_t kind = pending ? services_->suspended_kind() : 0;
        if (pending && (powerOffRequired.load() == 1 || kind == WHICH_FILTER__MAINT_OQS ||
                        kind == WHICH_FILTER__MAINT_OQS_BASIC)) {
            // No end event on this branch and no view or panel change: the power-off request hands
            // the rest of the closing to the main machine.
            services_->main_post(&kPowerOff);
        } else {
            services_->aif_stop();
            viewRestore(v);
            services_->dispose_close(v);
            endPost();
        }
        // Cleared after the kind and the flag have been used above, so that the next disposal does
        // not take this filtration for one still waiting.
        if (pending)
            tpmDisplayPending.store(0);
    }
    if (answerCancel)
        holdAnswer(ANSWER_CANCEL);
    // This helper returns no state, and its caller answers handled(), so the move to idle is made
    // by an event the machine posts to itself and takes up after the present one.
    postSelf(&kIdleRequest);
}

// Chooses how the emptied vat is refilled, in a fixed order. Rotation wins over the oil system:
// with ROTATE_SHORTENING at 1 even a bulk system gets a rotation. Next comes bulk, which also
// resets the oil life here, then a reservoir, which means filling by hand. Any other system gives
// None.
FilterService::Refill FilterService::disposeButtonRequest()
{
    const std::uint8_t rotate = static_cast<std::uint8_t>(NVM_paramGetValue(ROTATE_SHORTENING));
    const std::uint8_t system = static_cast<std::uint8_t>(NVM_paramGetValue(OIL_SYSTEM_TYPE));
    services_->filter_countdown_reset(vat());
    FILTER_oilStatusMark(vat());
    if (rotate == 1) {
        postSelf(&kRotate);
        return Refill::Rotate;
    }
    if (system == OIL_SYSTEM_BULK) {
        services_->oil_life_reset(vat());
        return Refill::Bulk;
    }
    return system == OIL_SYSTEM_RESERVOIR ? Refill::Manual : Refill::None;
}

// The seconds are cleared once booked, so a second call adds 0 and not the same top-off again.
void FilterService::topOffAccount()
{
    RtcTimeDate now{};
    services_->clock_now(&now);
    FILTER_topOffSecondsAccount(topOffSeconds_, now);
    topOffSeconds_ = 0;
}

// ---- frame ----------------------------------------------------------------------------------------

QState FilterService::initial(QEvt const*) { return tran(&FilterService::serviceFilterTop); }

// Parent of the service's states: a signal that a nested state passes up ends here. Its
// subscriptions last for the machine's whole run and not for one service, so a reset or an error
// is heard in idle as well.
QState FilterService::serviceFilterTop(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : kTopSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kTopSubscriptions)
            unsubscribe(s);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::serviceIdle);
    // These end whatever service is running. The transition runs the exit handlers of the states
    // being left, which stops their timers and drops their subscriptions, but no end event is
    // posted from here.
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
    case FIB_RESET_ANSWER_8_SIG:
    case FIB_ERROR_STATUS_SIG:
    case FIB_ERROR_SIG:  // the board lost or a valve stuck: the main machine ends too
    case SYSTEM_CONFIG_SIG:
    case FILTER_SERVICE_IDLE_REQ_SIG:
        return tran(&FilterService::serviceIdle);
    case FILTER_SERVICE_BULK_FILL_SIG:
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    }
    return super(&FilterService::top);
}

// Requests are taken in this state; the top state has no case for them, so one passed up by a busy
// state is not kept for later.
QState FilterService::serviceIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        Filtration_State.store(0);
        if (FilterMain* fm = FILTER_MAIN_getAO())
            fm->tpmDoneSet(0);
        // Set last, after the clearing above, because FILTER_SERVICE_idleGet reads it from
        // outside. The flag is atomic for that reason, and the exit takes it back before a road's
        // entry begins.
        idle_.store(true);
        return handled();
    case QSIG_EXIT:
        idle_.store(false);
        return handled();
    case FILTER_SERVICE_REQUEST_SIG: {
        const auto* r = static_cast<const FilterRequestEvt*>(e);
        // The vat must be stored before the transition, since the entry handlers of the chosen
        // road already read it through vat().
        vat_.store(vatOf(r->vat));
        requestType_ = r->kind;
        const std::uint8_t v = vat();
        switch (r->kind) {
        case WHICH_FILTER__DISPOSE:
            FILTER_countFilterPromptedOf(services_->main_vat());
            // The waste oil setting picks the disposal road. A value outside 0 to 3 falls through
            // to the not-served path below, where the board is stopped and the vat given back.
            switch (NVM_paramGetValue(WASTE_OIL_TYPE)) {
            case 0:
                return tran(&FilterService::disposeUnit);
            case 1:
                return tran(&FilterService::disposeBulk);
            case 2:
                return tran(&FilterService::disposeFrontWand);
            case 3:
                return tran(&FilterService::disposeExternalWand);
            default:
                break;
            }
            break;
        case WHICH_FILTER__DTP:
            FILTER_countFilterPromptedOf(services_->main_vat());
            // A vat that is already off goes straight to the drain; a running one first passes
            // through a state that waits for its switch-off.
            if (!vatOffForDrain(v))
                return tran(&FilterService::switchOffVatForDrain);
            return tran(&FilterService::drainToPan);
        case WHICH_FILTER__FVFDP:
            return tran(&FilterService::fillVatFromDrainPan);
        case WHICH_FILTER__FVF_BULK:
            services_->trigger_mode(1);
            return tran(&FilterService::fillVatFromBulk);
        case WHICH_FILTER__MTO:
            services_->trigger_mode(1);
            return tran(&FilterService::manualTopOff);
        default:
            break;
        }
        // Not served here: the main machine would wait in its hand-off with
        // the board reserved until a reset. Stop the kind on the board and
        // give the vat back.
        UIC_TRACE("filter service kind %u (waste oil type %u) not served", r->kind,
                  NVM_paramGetValue(WASTE_OIL_TYPE));
        // A code of 0 means the kind has no stop command, so nothing is sent to the board, but the
        // end event still goes out. The machine stays in idle, ready for the next request.
        const std::uint8_t code = FILTER_stopCodeA(r->kind);
        if (code != 0)
            CAN_Send_FILTER_REQ_Cmd(code, ACTION_STOP, 0, v);
        endPost();
        return handled();
    }
    }
    return super(&FilterService::serviceFilterTop);
}

// The reservation has already put an off vat in filter mode (from off) by
// the time the request arrives: that vat is as off as the drain needs, and
// its off key does nothing, so waiting for state 0 would wait for ever.
bool FilterService::vatOffForDrain(std::uint8_t v) const
{
    return services_->vat_status(v) == 0 || services_->filtering_from_off(v) != 0;
}

// Switches the vat off once and then polls, as the switch-off finishes in its own time. There is
// no limit on the wait; besides success, the signals handled by the parent end it.
QState FilterService::switchOffVatForDrain(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->switch_vat_off(vat());
        timeEvt_.armX(SWITCH_OFF_POLL_TICKS, SWITCH_OFF_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        // Exit handlers run before the next state's entry, so the view kept as previous is the one
        // that stands after the switch-off. A view restored after the drain is then that of an off
        // vat and not of the running one.
        services_->previous_view_set(vat(), services_->view_state_get(vat()));
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (!vatOffForDrain(vat()))
            return handled();
        return tran(&FilterService::drainToPan);
    }
    return super(&FilterService::serviceFilterTop);
}

// Container for disposal and rotation. The step counter is cleared on entry here and not in the
// nested states, so it survives the moves between them and can be read when the operator cancels.
QState FilterService::disposeAndRotate(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeStep_ = 0;
        disposeStartSteps();
        return handled();
    case QSIG_EXIT:
        Filtration_State.store(0);
        return handled();
    case TRIG_DISPOSE_EXIT:
        return tran(&FilterService::serviceIdle);
    case TRIG_ROTATE_OIL_SIG:
        return tran(&FilterService::rotateShortening);
    }
    return super(&FilterService::serviceFilterTop);
}

// Adds no handling of its own. The vat is already back with the filtration, and the container's
// cases, such as the dispose-exit trigger, move the machine on.
QState FilterService::waitForDisposeExit(QEvt const* e)
{
    (void)e;
    return super(&FilterService::disposeAndRotate);
}

// ---- the shared state forms ---------------------------------------------------------------------
// The roads' sibling states hand their own data to these.

QState FilterService::prompt(QEvt const* e, const Prompt& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.panel != nullptr)
            (services_->*form.panel)(vat(), form.prompt);
        if (form.pan)
            panExpected.store(PAN_CONSUMED);
        // When the parent holds the subscription, this state must leave it alone: dropping it on
        // exit would leave the sibling states deaf to the same status. The exit repeats these
        // tests so that both sides match.
        if (form.onStep != nullptr && !form.stepHeldAbove)
            subscribe(form.stepSig);
        if (form.onComplete != DisposalEnd::None)
            subscribe(FIB_FILTER_COMPLETE_SIG);
        if (form.alertTune)
            tune(TUNE_DISPOSE_ALERT, true);
        return handled();
    case QSIG_EXIT:
        if (form.onStep != nullptr && !form.stepHeldAbove)
            unsubscribe(form.stepSig);
        if (form.onComplete != DisposalEnd::None)
            unsubscribe(FIB_FILTER_COMPLETE_SIG);
        if (form.alertTune)
            tune(TUNE_DISPOSE_ALERT, false);
        return handled();
    case UI_BUTTON_CONFIRM:
        // A button the form does not take is passed to the parent instead of being swallowed. When
        // it is taken, the board is answered first and the move, if there is one, follows.
        if (!form.answerConfirm && form.onConfirm == nullptr)
            break;
        if (form.answerConfirm)
            holdAnswer(ANSWER_CONFIRM);
        return form.onConfirm != nullptr ? tran(form.onConfirm) : handled();
    case UI_BUTTON_CANCEL:
        if (!form.answerCancel)
            break;
        holdAnswer(ANSWER_CANCEL);
        // A cancel changes the text at most and stays in this state; leaving is up to the board's
        // next status.
        if (form.cancelPrompt.has_value() && form.panel != nullptr)
            (services_->*form.panel)(vat(), *form.cancelPrompt);
        return handled();
    }
    // Tested outside the switch because the signal comes from the form's data, and case labels
    // must be constants. It comes before the filter-complete test, so a form that waits for that
    // very status as its step moves on instead of ending the disposal.
    if (e->sig == form.stepSig && form.onStep != nullptr) {
        if (form.answerStep)
            holdAnswer(ANSWER_CONFIRM);
        return tran(form.onStep);
    }
    if (e->sig == FIB_FILTER_COMPLETE_SIG && form.onComplete != DisposalEnd::None)
        return disposalEnd(form.onComplete);
    return super(form.parent);
}

// The bookkeeping is done before the transition, while the main machine's flags still stand,
// because idle's entry clears some of them. None makes no change at all.
QState FilterService::disposalEnd(DisposalEnd how)
{
    switch (how) {
    case DisposalEnd::None:
        return handled();
    case DisposalEnd::Ended:
        disposeEnded(false);
        break;
    case DisposalEnd::Completed:
        disposeCompleted(false);
        break;
    case DisposalEnd::CompletedHeedingValves:
        disposeCompleted(true);
        break;
    }
    return tran(&FilterService::serviceIdle);
}

// Resume returns its own transition. The two power-off forms return handled() because their helper
// has already queued the move to idle; they differ in whether the board gets a cancel answer.
QState FilterService::disposeCancel(Cancel how)
{
    if (how == Cancel::Resume)
        return disposeCancelResume();
    disposeCancelPowerOff(how == Cancel::PowerOffAnswered);
    return handled();
}

QState FilterService::disposeConfirm(QEvt const* e, const DisposeConfirm& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeConfirmEntry(form.plainPrompt);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_countFilterConfirmedOf(services_->main_vat());
        // With an oil-quality result pending, the road skips its pan steps and goes to
        // pendingNext. Some variants must have the board started by then, so that request is sent
        // before the transition.
        if (tpmDisplayPending.load() == 1) {
            if (form.requestOnPending)
                CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DISPOSE, ACTION_START, 0, vat());
            return tran(form.pendingNext);
        }
        return tran(form.next);
    case UI_BUTTON_CANCEL:
        return disposeCancel(form.cancel);
    }
    return super(form.parent);
}

QState FilterService::removePanCheck(QEvt const* e, StateFn parent, StateFn next)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The pan switch is read from a stored parameter and not announced by a signal here, hence
        // the timer. Even with the pan already out, the prompt stands until the first time-out.
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        show(21);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT)
            return tran(next);
        return handled();
    }
    return super(parent);
}

QState FilterService::panEmptyConfirm(QEvt const* e, const PanEmptyConfirm& form)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(19);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (form.requestStart)
            CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DISPOSE, ACTION_START, 0, v);
        return tran(form.next);
    // Abandons the disposal without the full cancel record: a finished TPM reading still counts as
    // a bypass, but no owed disposal is marked. The flag has to be read before the transition, as
    // idle clears it.
    case UI_BUTTON_CANCEL:
        disposeWithdraw();
        if (services_->tpm_done() == 1)
            NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
        endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(form.parent);
}

QState FilterService::startDispose(QEvt const* e, const StartDispose& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        return handled();
    // Runs on every way out, so the cooks and time to the next filtration are reloaded after a
    // cancel as well as after a start.
    case QSIG_EXIT:
        services_->filter_countdown_reset(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        // If the board has not been asked yet, the confirm sends the start and prepares the
        // heating. If the board is already waiting with a question, an answer is enough. A form
        // without next stays here until a status handled by the parent moves it.
        if (form.request) {
            CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DISPOSE, ACTION_START, 0, vat());
            heatingDown();
            if (form.resetOilLife)
                services_->oil_life_reset(vat());
        } else {
            holdAnswer(ANSWER_CONFIRM);
        }
        return form.next != nullptr ? tran(form.next) : handled();
    case UI_BUTTON_CANCEL:
        return disposeCancel(form.cancel);
    }
    return super(form.parent);
}

QState FilterService::manualFill(QEvt const* e, StateFn parent, ManualFillEnd end)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        // For the two kinds that give the vat back, this happens on the exit, so it follows the
        // bookkeeping of the complete and also covers leaving through a reset.
        if (end != ManualFillEnd::Disposal)
            rotateVatBack();
        return handled();
    case UI_BUTTON_CONFIRM:
        // After a declined rotation no board question is open, so the confirm sends the end of the
        // disposal as a request; after a disposal the same button answers the board.
        if (end == ManualFillEnd::Rotation)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, vat());
        else
            holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        if (end == ManualFillEnd::Rotation) {
            rotateCompleted();
            return handled();
        }
        return disposalEnd(DisposalEnd::CompletedHeedingValves);
    }
    return super(parent);
}

// One form for the drains of several roads. The one-second tick is subscribed just while the vat
// drains, so the board's step time does not run down here during the prompts before or after.
QState FilterService::vatDraining(QEvt const* e, const Draining& form)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.oilLifeFirst)
            services_->oil_life_reset(v);
        (services_->*form.panel)(v, form.prompt);
        if (form.subscribeStep)
            subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(TICK_1S_SIG);
        if (form.savePoint)
            setPointSave(v);
        // With 30 seconds stored, counting at entry shows 29 at once and stores it, while the
        // other choice shows 30 and leaves the first second to the next tick.
        if (form.countAtEntry)
            stepTimeCountDown(form.time);
        else
            stepTimeShow(form.time);
        panExpected.store(PAN_CONSUMED);
        if (form.disposal)
            services_->dispose_record(v);
        return handled();
    case QSIG_EXIT:
        if (form.subscribeStep)
            unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        stepTimeCountDown(form.time);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(form.next);
    }
    return super(form.parent);
}

QState FilterService::vatEmpty(QEvt const* e, const VatEmpty& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        (services_->*form.panel)(vat(), 6);
        if (form.subscribeStep)
            subscribe(FIB_BUTTON_REQUEST_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        if (form.subscribeStep)
            unsubscribe(FIB_BUTTON_REQUEST_SIG);
        services_->sib_v_relay(vat(), 0);
        return handled();
    case UI_BUTTON_CONFIRM:
        if (form.onConfirm != nullptr)
            return tran(form.onConfirm);
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // A form without a next step lets the parent decide what the board's request means.
        if (form.onStep == nullptr)
            break;
        return tran(form.onStep);
    }
    return super(form.parent);
}

QState FilterService::poll(QEvt const* e, const Poll& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.prompt);
        // The first time-out comes after ticks and later ones every period. With a period of 0 the
        // timer fires once, and a nullptr from next then leaves the state waiting for other
        // events.
        timeEvt_.armX(form.ticks, form.period);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        // The choice is made by a function that gets the machine as const: it may look at the
        // state of things but not change it, so asking again at each time-out has no side effect
        // on the machine.
        if (const StateFn next = form.next(*this); next != nullptr)
            return tran(next);
        return handled();
    }
    return super(form.parent);
}

QState FilterService::refill(StateFn manual, StateFn parent)
{
    switch (disposeButtonRequest()) {
    // The rotation event has already been posted to the machine itself, and disposeAndRotate makes
    // the move when it arrives. A transition here as well would move the machine twice.
    case Refill::Rotate:
        return handled();
    case Refill::Bulk:
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    case Refill::Manual:
        return tran(manual);
    case Refill::None:
        break;
    }
    return super(parent);
}

QState FilterService::requestConfirm(QEvt const* e, const RequestConfirm& form)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        (services_->*form.panel)(v, 0);
        for (QSignal s : form.answers)
            subscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : form.answers)
            unsubscribe(s);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(form.request, ACTION_START, 0, v);
        // Without a wait state the question stays up and its buttons stay live, so the board's
        // answer is taken right here. With one, that state has the buttons until the answer
        // arrives.
        return form.wait != nullptr ? tran(form.wait) : handled();
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(form.request, ACTION_STOP, 0, v);
        (services_->*form.close)(v);
        return form.wait != nullptr ? tran(form.wait) : handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        return tran(form.accepted);
    // A refusal has to give the vat back either way. A fill has changed the vat and needs the
    // fuller end; where nothing was changed, the end event is enough.
    case FIB_REQUEST_REFUSED_SIG:
        if (form.fillEnds)
            fillEnd();
        else
            endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(form.parent);
}

// Swallows both buttons so that a second press does not reach the parent, where it could send the
// request again. Other signals pass through.
QState FilterService::buttonsWait(QEvt const* e, StateFn parent)
{
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        return handled();
    }
    return super(parent);
}

// A release before the board fills is kept, so that filling stops at once.
QState FilterService::pressAndHold(QEvt const* e, StateFn parent, Panel panel, StateFn filling)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        holdReleased_ = 0;
        subscribe(FIB_FILLING_SIG);
        (services_->*panel)(vat(), 2);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILLING_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdReleased_ = 0;
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        // Letting go of the hold button arrives as a cancel. It is just noted, and the board is
        // not told yet: press, release, then the filling status enters the filling state with the
        // flag at 1, while a new press before that sets it back to 0.
        holdReleased_ = 1;
        return handled();
    case FIB_FILLING_SIG:
        return tran(filling);
    }
    return super(parent);
}

// ---------------------------------------------------------------------------------------------------

QActive* FILTER_SERVICE_getAO() { return g_object.find(); }

FilterService* FILTER_SERVICE_object() { return g_object.find(); }

void FILTER_SERVICE_init() { g_object.ensure(); }

std::uint8_t FILTER_SERVICE_idleGet(QActive* fs)
{
    const FilterService* me = g_object.find();
    // A missing machine, or a pointer that is not the present one, counts as idle, so a caller
    // waiting for the service to finish is not held up by an object that is gone.
    if (fs == nullptr || me == nullptr || fs != me)
        return 1;
    return me->idle() ? 1 : 0;
}

void FILTER_SERVICE_request(std::uint32_t kind, std::uint8_t vat)
{
    FilterService* fs = g_object.find();
    if (fs == nullptr) {
        UIC_TRACE("filter service request %u vat %u: no filter service", kind, vat);
        return;
    }
    // The request is queued and not run here, so the machine may still read as idle when this
    // returns. The vat is passed as given; serviceIdle folds it to a valid side when it takes the
    // event.
    QACTIVE_POST(fs, qf::new_event<FilterRequestEvt>(FILTER_SERVICE_REQUEST_SIG, kind, vat, 0u));
}

void FILTER_SERVICE_setPointSave(std::uint8_t vat) { setPointSaveWith(liveServices(), vat); }
void FILTER_SERVICE_setPointRestore(std::uint8_t vat) { setPointRestoreWith(liveServices(), vat); }
void FILTER_SERVICE_viewSave(std::uint8_t vat, std::uint8_t view) { viewSaveWith(liveServices(), vat, view); }
void FILTER_SERVICE_viewRestore(std::uint8_t vat) { viewRestoreWith(liveServices(), vat); }
void FILTER_SERVICE_disposeStart() { disposeStartSteps(); }
