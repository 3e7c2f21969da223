#pragma once
// The filter service machine (FILTER_SERVICE): the oil-handling services that
// are not a filtration. The filtration main machine reserves the filter board
// for a vat and hands the request over (683 with kind and vat); the machine
// walks the operator through the board's steps on the vat's service panel
// and gives the vat back with FILTER_END_SIG (705). Built here: the frame
// (idle dispatch, the switch-off before a drain, the disposal container and
// its shared steps), the disposal with the disposal unit, the disposal to the
// bulk tank, the fill from bulk, the manual top-off, the drain to pan (which
// hands the vat to the main machine's oil-in-pan sequence) and the fill from
// the drain pan, the disposals with the front and the external wand and the
// oil rotation from another frypot into the emptied vat.
//
// What the machine calls outside goes through FilterServiceServices (program
// defaults call the owners by name; tests replace them).

#include "can/fib_messages.h"
#include "filtration/filter_main/auto_filter.h"
#include "control/audio/tune_holds.h"
#include "filtration/filter_main/filter_main.h"
#include "platform/rtc.h"
#include "qf/qf.h"
#include "screens/cook/vat_views/vat_view_states.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

// ---- signals -------------------------------------------------------------------------------------
// Board statuses the sequences take (published by the CAN side), beside
// those the automatic filtration names.
inline constexpr QSignal FIB_REMOVE_PAN_SIG = 260;        // status 32
inline constexpr QSignal FIB_STOP_FILLING_SIG = 282;      // status 7
inline constexpr QSignal FIB_PRESS_AND_HOLD_SIG = 293;    // status 41
inline constexpr QSignal FIB_STATUS_58_SIG = 294;         // status 58
inline constexpr QSignal FIB_DISPOSE_FINISHED_SIG = 401;  // status 73
inline constexpr QSignal FIB_RETURN_VALVE_CLOSING_SIG = 411;  // status 83
inline constexpr QSignal FIB_REMOVE_UNIT_SIG = 345;           // status 55
inline constexpr QSignal FIB_DISPOSE_QUESTION_SIG = 413;      // status 85
inline constexpr QSignal FILTER_SERVICE_TIMEOUT_SIG = 316;
inline constexpr QSignal FILTER_SERVICE_IDLE_REQ_SIG = 840;
inline constexpr QSignal TRIG_ROTATE_OIL_SIG = 841;
inline constexpr QSignal FILTER_SERVICE_BULK_FILL_SIG = 842;

// View states of the service panels.
inline constexpr std::uint8_t VIEW_DISPOSE = ngVAT_DisposeState;
inline constexpr std::uint8_t VIEW_DRAIN_TO_PAN = ngVAT_DTPState;
inline constexpr std::uint8_t VIEW_FILL_FROM_PAN = ngVAT_FillPanState;
inline constexpr std::uint8_t VIEW_FILL_FROM_BULK = ngVAT_FillBulkState;
inline constexpr std::uint8_t VIEW_TOP_OFF = ngVAT_MTOState;

// ---- services ------------------------------------------------------------------------------------
// Vats are 0 (left) and 1 (right); prompts are the panels' prompt numbers.
struct FilterServiceServices {
    // The vat's service panels (panel glue).
    void (*dispose_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*dispose_close)(std::uint8_t vat);
    void (*dispose_done)(std::uint8_t vat);
    void (*dispose_set_time)(std::uint8_t vat, std::uint16_t seconds);
    void (*drain_to_pan_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*drain_to_pan_close)(std::uint8_t vat);
    void (*drain_to_pan_set_time)(std::uint8_t vat, std::uint16_t seconds);
    void (*fill_from_pan_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*fill_from_pan_close)(std::uint8_t vat);
    void (*fill_from_pan_set_time)(std::uint8_t vat, std::uint16_t seconds);
    void (*maint_filter_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*bulk_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*bulk_close)(std::uint8_t vat);
    void (*top_off_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*top_off_close)(std::uint8_t vat);
    void (*trigger_mode)(std::uint32_t mode);
    void (*filter_countdown_reset)(std::uint8_t vat);  // cooks and time to filter reloaded
    // The vat.
    std::uint8_t (*vat_state)(std::uint8_t vat);        // the VAT machine's state
    std::uint32_t (*vat_status)(std::uint8_t vat);      // the vat manager's state
    std::uint8_t (*filtering_from_off)(std::uint8_t vat);  // in filter mode, entered from off
    std::int32_t (*set_point)(std::uint8_t vat);
    void (*vat_set_point_set)(std::uint8_t vat, std::uint16_t degrees);
    std::uint8_t (*view_state_get)(std::uint8_t vat);
    void (*view_state_set)(std::uint8_t vat, std::uint8_t state);
    std::uint8_t (*previous_view_get)(std::uint8_t vat);
    void (*previous_view_set)(std::uint8_t vat, std::uint8_t state);
    void (*switch_vat_off)(std::uint8_t vat);
    void (*filter_mode_enter)(std::uint8_t vat);  // the VAT machine told the vat is in a service
    std::uint8_t (*any_valve_error)();
    // Its heating board and the valve board.
    void (*sib_v_relay)(std::uint8_t vat, std::uint8_t on);
    void (*sib_set_point)(std::uint8_t vat, std::uint16_t value);
    void (*sib_blower)(std::uint8_t vat, std::uint8_t on);
    void (*vib_output_drive)(std::uint8_t output, std::uint8_t on);
    // The filtration main machine and the filter board object.
    void (*main_post)(QEvt const* e);
    std::uint8_t (*tpm_done)();
    std::uint8_t (*main_vat)();
    std::uint32_t (*main_vat_status_at_reserve)();  // the vat manager's state when the board was reserved
    std::uint32_t (*suspended_kind)();  // the filtration an oil-quality disposal interrupted
    void (*main_which_filter_set)(std::uint32_t kind);
    void (*aif_stop)();
    // The E41 record and the error manager (pump not filling).
    void (*e41_update)(std::uint8_t state, std::uint8_t kind, std::uint8_t vat);
    void (*error_set)(std::uint32_t id, std::uint32_t kind);
    // The frypot chosen on the dispose panel for a rotation (0 none) and its
    // clearing.
    std::uint8_t (*rotate_frypot)();
    void (*rotate_frypot_clear)();
    // Audio (nullptr: through the machine's tune holds), the clock, the
    // oil-life bookkeeping.
    void (*tune)(std::uint32_t tune, std::uint8_t on);
    void (*clock_now)(RtcTimeDate* out);
    void (*dispose_record)(std::uint8_t vat);
    void (*oil_life_reset)(std::uint8_t vat);
};
const FilterServiceServices& FILTER_SERVICE_programServices();

class FilterService : public QActive {
public:
    explicit FilterService(const FilterServiceServices* services = nullptr);
    ~FilterService();
    FilterService(const FilterService&) = delete;
    FilterService& operator=(const FilterService&) = delete;

    std::uint8_t vat() const { return vat_.load(); }
    std::uint32_t requestType() const { return requestType_; }
    std::uint8_t disposeStep() const { return disposeStep_; }
    std::uint16_t topOffSeconds() const { return topOffSeconds_; }
    bool idle() const { return idle_.load(); }
    bool tuneHeld(std::uint32_t t) const { return tunes_.holds(t); }
    const FilterServiceServices& services() const { return *services_; }

    // The shared steps every service uses (the other services' machines call
    // them with their vat).
    void setPointSave(std::uint8_t vat);
    void setPointRestore(std::uint8_t vat);
    void viewSave(std::uint8_t vat, std::uint8_t view);
    void viewRestore(std::uint8_t vat);
    // A fill's end: the vat back to its prior state (view `view`, switched
    // off when `switchOff`) when it is on, not faulted and no valve is in error.
    void vatBack(std::uint8_t vat, std::uint8_t view, bool switchOff);
    // A fill ended in a state: the vat back (view 0, switched off) before 705.
    void fillEnd();

private:
    QState initial(QEvt const* e);
    QState serviceFilterTop(QEvt const* e);
    QState serviceIdle(QEvt const* e);
    bool vatOffForDrain(std::uint8_t vat) const;
    QState switchOffVatForDrain(QEvt const* e);
    QState disposeAndRotate(QEvt const* e);
    QState waitForDisposeExit(QEvt const* e);
    // Drain to pan.
    QState drainToPan(QEvt const* e);
    QState drainConfirm(QEvt const* e);
    QState drainCancelWait(QEvt const* e);
    QState drainRequested(QEvt const* e);
    QState drainStartPrompt(QEvt const* e);
    QState drainRunning(QEvt const* e);
    QState draining(QEvt const* e);
    QState vatEmptyConfirm(QEvt const* e);
    QState panCountdown(QEvt const* e);
    QState waitValveClose(QEvt const* e);
    QState WandHoseCloseDTP(QEvt const* e);
    QState drain_dispose_valve_checkDTP(QEvt const* e);
    QState panRemovedDTP(QEvt const* e);
    // Disposal with the front wand.
    QState disposeFrontWand(QEvt const* e);
    QState frontDisposeConfirm(QEvt const* e);
    QState RemoveFilterPanFD(QEvt const* e);
    QState isFilterPanEmptyFD(QEvt const* e);
    QState frontInsertPanCheck(QEvt const* e);
    QState frontStartDispose(QEvt const* e);
    QState frontDraining(QEvt const* e);
    QState frontVatEmpty(QEvt const* e);
    QState frontCleanComplete(QEvt const* e);
    QState frontAlert(QEvt const* e);
    QState frontPositionUnit(QEvt const* e);
    QState frontUnitInPlace(QEvt const* e);
    QState frontPanRemoved(QEvt const* e);
    QState frontDisposing(QEvt const* e);
    QState frontDisposingQuestion(QEvt const* e);
    QState frontRemovePan(QEvt const* e);
    QState panEmptyCheckFD(QEvt const* e);
    QState frontOpenDisposeValve(QEvt const* e);
    QState frontCleanFilterPan(QEvt const* e);
    QState frontFilterPanDry(QEvt const* e);
    QState frontInsertPan(QEvt const* e);
    QState returnValveClosingRTI(QEvt const* e);
    QState frontRemoveUnit(QEvt const* e);
    QState frontManualFill(QEvt const* e);
    QState frontCloseDisposeValve(QEvt const* e);
    QState frontWandHoseClose(QEvt const* e);
    // Disposal with the external wand.
    QState disposeExternalWand(QEvt const* e);
    QState extDisposeConfirm(QEvt const* e);
    QState extWandInPlace(QEvt const* e);
    QState extStartDispose(QEvt const* e);
    QState extUseWand(QEvt const* e);
    QState extDisposing(QEvt const* e);
    QState extFrypotEmpty(QEvt const* e);
    QState extRemovePan(QEvt const* e);
    QState extPanEmpty(QEvt const* e);
    QState extUseWandPan(QEvt const* e);
    QState extUseWandPan2(QEvt const* e);
    QState extClean(QEvt const* e);
    QState extScrub(QEvt const* e);
    QState extPanDryCheck(QEvt const* e);
    QState extManualFill(QEvt const* e);
    QState extInsertPan(QEvt const* e);
    QState extWandHoseClose(QEvt const* e);
    // Oil rotation from another frypot.
    QState rotateShortening(QEvt const* e);
    QState rotateStart(QEvt const* e);
    QState SelectVatToRotateOil(QEvt const* e);
    QState rotateReselect(QEvt const* e);
    QState rotateDrainSource(QEvt const* e);
    QState DrainValveClosing(QEvt const* e);
    QState ReturnValveOpening(QEvt const* e);
    QState rotateFilling(QEvt const* e);
    QState rotatePaused(QEvt const* e);
    QState rotateInsertPanWait(QEvt const* e);
    QState RotateOilRemovePan(QEvt const* e);
    QState RotateOilIsPanEmpty(QEvt const* e);
    QState RotateOilInsertPan(QEvt const* e);
    QState ManuallyFillOilToFrypot(QEvt const* e);
    QState rotateBulkFill(QEvt const* e);
    // Fill from the drain pan.
    QState fillVatFromDrainPan(QEvt const* e);
    QState fillPanCheck(QEvt const* e);
    QState fillConfirm(QEvt const* e);
    QState fillConfirmWait(QEvt const* e);
    QState fillAccepted(QEvt const* e);
    QState fillFromPanFilling(QEvt const* e);
    QState vatFullConfirm(QEvt const* e);
    QState fillReturnValveClosing(QEvt const* e);
    QState fillDrainValveCheck(QEvt const* e);
    QState fillFilterPanCheck(QEvt const* e);
    QState fillDisposeValveCheck1(QEvt const* e);
    QState fillDisposeValveCheck2(QEvt const* e);
    // Disposal with the disposal unit.
    QState disposeUnit(QEvt const* e);
    QState sduDisposeConfirm(QEvt const* e);
    QState sduRemovePanCheck(QEvt const* e);
    QState sduPanEmptyConfirm(QEvt const* e);
    QState sduWaitBoard(QEvt const* e);
    QState sduInsertUnit(QEvt const* e);
    QState sduUnitInPlace(QEvt const* e);
    QState sduStartDispose(QEvt const* e);
    QState sduDisposing(QEvt const* e);
    QState sduVatEmptyCheck(QEvt const* e);
    QState sduCleanVatCompleted(QEvt const* e);
    QState sduAlert(QEvt const* e);
    QState sduButtonRequest(QEvt const* e);
    QState sduWaitBulkFill(QEvt const* e);
    QState sduManualFill(QEvt const* e);
    QState sduRemovePan(QEvt const* e);
    QState sduDisposeInsertPan(QEvt const* e);
    QState sduWandHoseClose(QEvt const* e);
    // Disposal to the bulk tank.
    QState disposeBulk(QEvt const* e);
    QState bulkDisposeConfirm(QEvt const* e);
    QState bulkRemovePanCheck(QEvt const* e);
    QState bulkPanEmptyConfirm(QEvt const* e);
    QState bulkStartDispose(QEvt const* e);
    QState bulkDraining(QEvt const* e);
    QState bulkVatEmpty(QEvt const* e);
    QState bulkCleanComplete(QEvt const* e);
    QState bulkAlert(QEvt const* e);
    QState bulkOpenDisposeValve(QEvt const* e);
    QState bulkDisposing(QEvt const* e);
    QState bulkRemovePan(QEvt const* e);
    QState bulkPanEmptyCheck(QEvt const* e);
    QState bulkTankFullCheck(QEvt const* e);
    QState bulkReturnValveClosing(QEvt const* e);
    QState bulkManualFill(QEvt const* e);
    QState bulkCloseDisposeValve(QEvt const* e);
    QState bulkWandHoseClose(QEvt const* e);
    QState bulkPanRemoved(QEvt const* e);
    // Fill from bulk.
    QState fillVatFromBulk(QEvt const* e);
    QState bulkFillConfirm(QEvt const* e);
    QState bulkFillAccepted(QEvt const* e);
    QState bulkPressAndHold(QEvt const* e);
    QState bulkFilling(QEvt const* e);
    QState bulkStopFilling(QEvt const* e);
    QState bulkFillConfirmAfterRotate(QEvt const* e);
    QState bulkFillInsertPan(QEvt const* e);
    QState WandHoseCloseFillFromBulk(QEvt const* e);
    QState bulkDisposeValveCheck(QEvt const* e);
    QState bulkPrompt5(QEvt const* e);
    // Manual top-off.
    QState manualTopOff(QEvt const* e);
    QState mtoConfirm(QEvt const* e);
    QState mtoConfirmWait(QEvt const* e);
    QState mtoAccepted(QEvt const* e);
    QState mtoReady(QEvt const* e);
    QState mtoPressAndHold(QEvt const* e);
    QState mtoFilling(QEvt const* e);
    QState mtoContinue(QEvt const* e);

    // ---- the shared state forms ----
    // Sibling states that differ only by their data stay handlers of their
    // own names; each hands a static table of its data to one form.
    using StateFn = QState (FilterService::*)(QEvt const*);
    using Panel = void (*FilterServiceServices::*)(std::uint8_t vat, std::uint8_t prompt);
    using PanelClose = void (*FilterServiceServices::*)(std::uint8_t vat);
    using PanelTime = void (*FilterServiceServices::*)(std::uint8_t vat, std::uint16_t seconds);
    // How the board's filter complete ends a disposal: the vat given back,
    // and for a completed one the oil booked new as well (a valve in error
    // leaving the vat running where the road heeds the valves).
    enum class DisposalEnd : std::uint8_t { None, Ended, Completed, CompletedHeedingValves };
    QState disposalEnd(DisposalEnd how);
    // A prompt on one of the vat's panels (none without `panel`: the state
    // only waits for the board). A button the form takes answers
    // the board (`answer...`) and/or moves on (`on...`); one it does not take
    // goes to the parent. With `onStep` the state waits for the board's
    // status `stepSig` (answered first when `answerStep`). A cancel's answer
    // puts up `cancelPrompt` where the panel has one for it. With
    // `onComplete` the board's filter complete ends the disposal; with
    // `alertTune` the dispose alert sounds while the prompt is up.
    struct Prompt {
        StateFn parent{};
        Panel panel{};
        std::uint8_t prompt = 0;
        bool pan = false;  // the pan's oil is the service's from the entry on
        bool answerConfirm = false;
        bool answerCancel = false;
        StateFn onConfirm{};
        StateFn onStep{};
        QSignal stepSig = FIB_BUTTON_REQUEST_SIG;
        bool answerStep = false;
        bool stepHeldAbove = false;  // the parent holds the step's subscription
        std::optional<std::uint8_t> cancelPrompt{};
        DisposalEnd onComplete = DisposalEnd::None;
        bool alertTune = false;
    };
    QState prompt(QEvt const* e, const Prompt& form);
    // The disposal's first question (prompt 0 or the variant's own); after an
    // oil-quality reading the confirm skips the pan (asking the board to start
    // first when `requestOnPending`).
    enum class Cancel : std::uint8_t { Resume, PowerOff, PowerOffAnswered };
    struct DisposeConfirm {
        StateFn parent{};
        std::uint8_t plainPrompt = 0;
        StateFn next{};
        StateFn pendingNext{};
        bool requestOnPending = false;
        Cancel cancel = Cancel::Resume;
    };
    QState disposeConfirm(QEvt const* e, const DisposeConfirm& form);
    QState disposeCancel(Cancel how);
    // The pan pulled out for the disposal: polled until the switch reads it out.
    QState removePanCheck(QEvt const* e, StateFn parent, StateFn next);
    // "Is the filter pan empty?": the confirm goes on (asking the board to
    // start first when `requestStart`), the cancel abandons the disposal.
    struct PanEmptyConfirm {
        StateFn parent{};
        StateFn next{};
        bool requestStart = false;
    };
    QState panEmptyConfirm(QEvt const* e, const PanEmptyConfirm& form);
    // "Start the disposal?": the confirm asks the board (heating down, and
    // the oil life reset when `resetOilLife`) or answers its question.
    struct StartDispose {
        StateFn parent{};
        bool request = false;
        bool resetOilLife = false;
        StateFn next{};
        Cancel cancel = Cancel::Resume;
    };
    QState startDispose(QEvt const* e, const StartDispose& form);
    // The refill by hand, ended by the board's filter complete. After a
    // disposal the confirm is answered and the complete ends the service
    // (`DisposalGiveBack` gives the vat back on the way out as well); after a
    // declined rotation the confirm tells the board the disposal's end and
    // the complete is booked, the vat given back on the way out.
    enum class ManualFillEnd : std::uint8_t { Disposal, DisposalGiveBack, Rotation };
    QState manualFill(QEvt const* e, StateFn parent, ManualFillEnd end);
    // The request's question on a fill or top-off panel: the confirm and the
    // cancel start and stop the board's request, whose answer moves on.
    struct RequestConfirm {
        StateFn parent{};
        Panel panel{};
        PanelClose close{};
        std::uint8_t request = 0;
        std::span<const QSignal> answers{};  // subscribed in this order
        StateFn wait{};  // after a button (nullptr: stays)
        StateFn accepted{};
        bool fillEnds = false;  // a refusal ends the fill (else only 705)
    };
    QState requestConfirm(QEvt const* e, const RequestConfirm& form);
    // The vat draining while the board's step time counts down on a panel
    // (the oil life reset first when `oilLifeFirst`; the button request
    // subscribed here when `subscribeStep`, else by the parent); the board's
    // button request moves on.
    struct Draining {
        StateFn parent{};
        Panel panel = &FilterServiceServices::dispose_show;
        PanelTime time = &FilterServiceServices::dispose_set_time;
        std::uint8_t prompt = 0;
        bool oilLifeFirst = false;
        bool subscribeStep = false;
        bool savePoint = false;
        bool countAtEntry = false;  // the step time counted down at the entry (else shown)
        bool disposal = true;       // the oil's disposal booked at the entry
        StateFn next{};
    };
    QState vatDraining(QEvt const* e, const Draining& form);
    // "Is the vat empty?": the heating's relay goes off on the way out; the
    // confirm moves on (`onConfirm`) or answers the board.
    struct VatEmpty {
        StateFn parent{};
        Panel panel{};
        bool subscribeStep = false;
        StateFn onConfirm{};
        StateFn onStep{};
    };
    QState vatEmpty(QEvt const* e, const VatEmpty& form);
    // A prompt while a timer polls; `next` names the state to go to at a
    // time-out (nullptr: wait on).
    struct Poll {
        StateFn parent{};
        std::uint8_t prompt = 0;
        QTimeEvtCtr ticks = 0;
        QTimeEvtCtr period = 0;
        StateFn (*next)(const FilterService& me) = nullptr;
    };
    QState poll(QEvt const* e, const Poll& form);
    // The refill the board asks for after a disposal; `manual` for a
    // reservoir system.
    QState refill(StateFn manual, StateFn parent);
    // After the request's answer is asked for, the buttons wait for it.
    QState buttonsWait(QEvt const* e, StateFn parent);
    // The hold button while the board gets ready to pump.
    QState pressAndHold(QEvt const* e, StateFn parent, Panel panel, StateFn filling);
    // The pump running while the button is held: a release (one kept from
    // the hold state too) tells the board to stop.
    QState holdFilling(QEvt const* e, StateFn parent);

    // The shared disposal steps.
    // The disposal's end on the vat: the panel told; given back, the vat is
    // switched off when it runs (and, where `heedValveErrors`, no valve is in
    // error), the main machine told, the view back to 0; completed, the oil
    // is new too.
    void disposeEnded(bool heedValveErrors);
    void disposeGiveBack(bool heedValveErrors);
    void disposeCompleted(bool heedValveErrors);
    void disposeCancelRecord();
    QState disposeCancelResume();
    void disposeCancelPowerOff(bool answerCancel);
    enum class Refill : std::uint8_t { Rotate, Bulk, Manual, None };
    Refill disposeButtonRequest();
    void disposeStop();
    // A road's container: the road's view shown (for a disposal over the
    // vat's own, kept to go back to) and the board statuses it takes
    // subscribed; on the way out the pan's oil is the service's to the end.
    void disposeRoadEnter(std::span<const QSignal> statuses);
    void fillRoadEnter(std::uint8_t view, std::span<const QSignal> statuses);
    void roadExit(std::span<const QSignal> statuses);
    // The request stopped, the dispose panel closed and the view given back.
    void disposeWithdraw();
    // The heating board set for a drain (relay on, set point 0, blower
    // on); for a disposal the oil monitor output goes off too.
    void heatingForDrain();
    void heatingDown();
    void stepTimeShow(PanelTime time = &FilterServiceServices::dispose_set_time);
    void stepTimeCountDown(PanelTime time = &FilterServiceServices::dispose_set_time);
    void topOffAccount();
    std::int64_t nowSeconds() const;

    void show(std::uint8_t prompt) { services_->dispose_show(vat(), prompt); }
    void disposeConfirmEntry(std::uint8_t plainPrompt);
    void drainShow(std::uint8_t prompt) { services_->drain_to_pan_show(vat(), prompt); }
    void fillShow(std::uint8_t prompt) { services_->fill_from_pan_show(vat(), prompt); }
    // The main machine takes the vat over (681 oil in pan, 682 pad change).
    void handOff(QSignal sig);
    // The drain ended by the operator or the board: view and set point back.
    void drainGiveBack();
    // The operator's cancel of the drain: the board's request stopped, the
    // panel closed, the view (unless the vat ran when reserved) and the set
    // point back.
    void drainCancelled(std::uint8_t v);
    void bulkShow(std::uint8_t prompt) { services_->bulk_show(vat(), prompt); }
    void topOffShow(std::uint8_t prompt) { services_->top_off_show(vat(), prompt); }
    void endPost();
    void postSelf(QEvt const* e) { QACTIVE_POST(this, e); }
    void holdAnswer(std::uint16_t answer);
    void tune(std::uint32_t t, bool on);

    const FilterServiceServices* services_;
    std::atomic<std::uint8_t> vat_{1};
    std::uint32_t requestType_ = 0;
    QTimeEvt timeEvt_{this, FILTER_SERVICE_TIMEOUT_SIG};
    std::uint8_t promptPending_ = 0;
    std::int16_t countdown_ = 0;
    std::uint8_t disposeStep_ = 0;
    std::atomic<bool> idle_{false};
    // Manual top-off: pump seconds of this top-off and the current pump run.
    std::uint16_t topOffSeconds_ = 0;
    std::int64_t pumpStart_ = 0;
    std::int64_t pumpStop_ = 0;
    // The hold button was released before the board reported filling.
    std::uint8_t holdReleased_ = 0;
    // The hand-off to the main machine (681 / 682 with the request kind).
    FilterKindEvt handoff_{};
    // The fill count-down's seconds (loaded under the main machine's
    // fill-timer reload flag).
    std::uint16_t fillSeconds_ = 0;
    // The external wand's count-down (loaded under the same flag).
    std::uint16_t wandSeconds_ = 0;
    TuneHolds tunes_;
    // The rotation's source frypot as chosen at its confirmation.
    std::uint8_t rotateFrypot_ = 0;
    // The vat given back at the end of a rotation or a manual fill.
    void rotateVatBack();
    void rotateCompleted();
};

// The external wand's count-down, once a second: 119 s loaded when `reload`
// is set (cleared by the load), else counted down unless it is 0 or 32767.
// `done` when it stands at 0: the board is told the wand work is over.
struct WandTick {
    std::uint16_t shown;
    bool done;
};
WandTick FILTER_wandCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds);

// The dispose valve as the oil rotation sees it, from its switch pair (2
// closed, 1 open, 0 unknown) and the waste oil type: 2 the oil may move (the
// valve closed, or open where the waste does not leave through it: types 0
// and 3), 1 it is open on a bulk or front-wand waste, 0 unknown.
std::uint8_t FILTER_rotateValveClass(std::uint8_t pairState, std::uint32_t wasteType);
// The frypot status request's index for a chosen frypot (0 for none).
std::uint8_t FILTER_frypotRequestIndex(std::uint8_t frypot);

// The board step's time-out, once a second: FIB_STEP_TIMEOUT decremented
// and written back unless it is 0 (ended) or 32767 (nothing to count);
// returns the value to show.
std::uint16_t FILTER_stepTimeoutTick();

// The machine; nullptr while it does not exist.
QActive* FILTER_SERVICE_getAO();
FilterService* FILTER_SERVICE_object();
// Builds the program's machine; FILTER_init calls it once.
void FILTER_SERVICE_init();
// 1 while the machine rests in its idle state; a missing machine is idle.
std::uint8_t FILTER_SERVICE_idleGet(QActive* fs);
// The filtration main machine's hand-off: FILTER_SERVICE_REQUEST_SIG (683)
// with the kind and the vat. Traced when the machine does not exist.
void FILTER_SERVICE_request(std::uint32_t kind, std::uint8_t vat);

// The shared steps for the other services: the vat's set point saved (and
// the heating board's taken to 0 while the vat runs) and given back, its
// view saved as the previous one with the service's view shown, and given
// back. They use the running machine's services (the program's without one).
void FILTER_SERVICE_setPointSave(std::uint8_t vat);
void FILTER_SERVICE_setPointRestore(std::uint8_t vat);
void FILTER_SERVICE_viewSave(std::uint8_t vat, std::uint8_t view);
void FILTER_SERVICE_viewRestore(std::uint8_t vat);
// The disposal container's start: the disposal step cleared, filtration
// state 0 and the rotate-oil valves request cleared.
void FILTER_SERVICE_disposeStart();
