/*
 * Takes the crew out of a running deep clean, one state machine per vat slot. An exit request
 * shows a question on the vat's panel; a yes stops the filter pump, closes an open drain or return
 * valve for a timed wait, and then posts the exit signal to that vat's deep-clean machine. A no
 * puts the interrupted step back on the panel. Filtration_State is 1 from the question until the
 * idle state is entered again, and outside calls go through a services table.
 */
#include "filtration/deep_clean/deep_clean_exit.h"

#include "can/can_send.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "can/fib_messages.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"

#include <array>
#include <atomic>

namespace {

constexpr int LOC_INIT_TWICE = 10;
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;

// The two valves the exit watches, and their positions.
constexpr std::uint8_t kDrainValve = 0;
constexpr std::uint8_t kReturnValve1 = 1;
constexpr std::uint16_t kClosedMax = 1;  // 0 and 1 read closed
constexpr std::uint16_t kOpen = 2;       // above: no valid position

// Filter-board command fields: drain valve, return valve, filter pump, bulk fill.
constexpr std::uint8_t kOff = 0;
constexpr std::uint8_t kKeep = 4;

// The VIB outputs the board's close requests switch off.
constexpr std::uint8_t kOutRightDrain = 0;
constexpr std::uint8_t kOutRightReturn = 1;
constexpr std::uint8_t kOutLeftDrain = 2;
constexpr std::uint8_t kOutLeftReturn = 3;

constexpr std::uint32_t kTriggerDeepClean = 1;

struct ExitEvt : QEvt {};
static_assert(qf::PoolEvent<ExitEvt>);

// The defaults for an object built without its own services. The instance lookup at the end of the
// file reads the split-fryer setting from here too, whatever services an object was given.
const DeepCleanExitServices kProgram{
    [](std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); },
    [](std::uint8_t output, std::uint8_t on, QActive* self) { VIB_OutputDrive(VIB_getAO(), output, on, self); },
    [](std::uint8_t vat, std::uint8_t a, std::uint8_t b, std::uint8_t v, std::uint8_t w) {
        CAN_Send_Manual_Filter_Cmd(vat, a, b, v, w);
    },
    GUI_App_DeepClean_SetExitFlag,
    GUI_App_DeepClean_Show,
    GUI_App_DeepClean_GetSavedState,
    FILTER_deepCleanExitAllowedGet,
    FILTER_deepCleanExitAllowedSet,
    GUI_App_SetTriggerMode,
    DeepClean_getAO,
    [] { return static_cast<std::uint8_t>(gLaneConf_IsSplitVat() != 0); },
};

// The optionals hold the objects in static memory and leave them unbuilt until the init call; the
// atomic pointers publish them, so nullptr means not built yet.
std::array<std::optional<DeepCleanExit>, VAT_ID_COUNT> g_storage;
std::array<std::atomic<DeepCleanExit*>, VAT_ID_COUNT> g_self{};

}  // namespace

const DeepCleanExitServices& DEEP_CLEAN_EXIT_programServices() { return kProgram; }

// The services are kept by pointer, so a table passed in must outlive the object.
DeepCleanExit::DeepCleanExit(std::uint8_t vat, const DeepCleanExitServices* services)
    : QActive(&DeepCleanExit::initial), services_(services != nullptr ? services : &kProgram), vatId_(vat)
{
}

// Last step of an exit, reached directly from the question or after the closing wait. The trigger
// mode is set before the machine is looked up, so it changes even when no deep-clean machine
// exists and nothing is posted.
void DeepCleanExit::exitRequest()
{
    services_->trigger_mode_set(kTriggerDeepClean);
    // The exit goes to this vat's own deep clean: the vat of the deep clean
    // that started last may be the other one.
    const QSignal sig = vatId_ == kLeft ? DEEP_CLEAN_EXIT_LEFT_SIG : DEEP_CLEAN_EXIT_RIGHT_SIG;
    QActive* dc = services_->deep_clean(vatId_);
    if (dc == nullptr) {
        UIC_TRACE("deep clean exit %u: no deep-clean machine", static_cast<unsigned>(vatId_));
        return;
    }
    QACTIVE_POST(dc, qf::new_event<ExitEvt>(sig));
}

QState DeepCleanExit::initial(QEvt const*)
{
    closing_ = 0;
    return tran(&DeepCleanExit::deepCleanExitTop);
}

QState DeepCleanExit::deepCleanExitTop(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&DeepCleanExit::deepCleanExitIdle);
    case QSIG_EXIT:
        Filtration_State.store(0);
        return handled();
    case DEEP_CLEAN_EXIT_LEFT_SIG:
    case DEEP_CLEAN_EXIT_RIGHT_SIG: {
        // Vat 0's request names vat 0 only where it has a vat of its own.
        const bool left = e->sig == DEEP_CLEAN_EXIT_LEFT_SIG && services_->split_fryer() != 0;
        vatId_ = left ? kLeft : kRight;
        // A request is dropped while valves are closing or when either position is above 2. With
        // drain 2 and return 1 the question opens; with drain 3 it does not.
        if (closing_ == 1 || position(kDrainValve) > kOpen || position(kReturnValve1) > kOpen)
            return handled();
        return tran(&DeepCleanExit::deepCleanExitConfirm);
    }
    }
    return super(&DeepCleanExit::top);
}

QState DeepCleanExit::deepCleanExitIdle(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        Filtration_State.store(0);
        return handled();
    }
    return super(&DeepCleanExit::deepCleanExitTop);
}

QState DeepCleanExit::deepCleanExitConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The permission is used up here: a repeated request enters this state again, but does not
        // redraw the question unless the exit has been allowed again meanwhile.
        if (services_->exit_allowed() == 1) {
            services_->exit_flag_set(vatId_, 1);
            services_->panel_show(vatId_, EXIT_QUESTION_STEP);
            services_->exit_allowed_set(vatId_, 0);
        }
        Filtration_State.store(1);
        closing_ = 0;
        return handled();
    case UI_BUTTON_CONFIRM: {
        // Stops the pump and leaves both valves as they are; closing them is left to the states
        // below.
        services_->fib_cmd(vatId_, kKeep, kKeep, kOff, kKeep);
        services_->exit_flag_set(vatId_, 0);
        const std::uint16_t drain = position(kDrainValve);
        const std::uint16_t ret = position(kReturnValve1);
        services_->exit_allowed_set(vatId_, 1);
        // Drain 2 goes to the drain state whatever the return valve reads; drain 3 with return 2
        // goes to the return state; drain 3 with return 1 stays here and posts no exit. With both
        // at 0 or 1 the exit is posted at once.
        if (drain >= kOpen || ret >= kOpen) {
            if (drain == kOpen) return tran(&DeepCleanExit::deepCleanExitCloseDrainValves);
            if (ret == kOpen) return tran(&DeepCleanExit::deepCleanExitCloseReturnValves);
            return handled();  // a position unknown: the question stays
        }
        exitRequest();
        return tran(&DeepCleanExit::deepCleanExitIdle);
    }
    // Allowing the exit again lets the next request show the question anew.
    case UI_BUTTON_CANCEL:
        services_->exit_flag_set(vatId_, 0);
        services_->panel_show(vatId_, services_->saved_step(vatId_));
        services_->exit_allowed_set(vatId_, 1);
        return handled();
    }
    return super(&DeepCleanExit::deepCleanExitTop);
}

QState DeepCleanExit::deepCleanExitCloseDrainValves(QEvt const* e)
{
    // Closes the drain and keeps the return valve; the left and right pairs each tie a board close
    // request to the output it switches off.
    static const ClosePair form{kOff, kKeep, FIB_RV4_CLOSE_SIG, kOutLeftDrain, FIB_DRAIN_CLOSE_SIG, kOutRightDrain};
    return closePair(e, form);
}

QState DeepCleanExit::deepCleanExitCloseReturnValves(QEvt const* e)
{
    static const ClosePair form{kKeep, kOff, FIB_RV3_CLOSE_SIG, kOutLeftReturn, FIB_RV1_CLOSE_SIG, kOutRightReturn};
    return closePair(e, form);
}

// Shared body of both closing states. Entry commands the filter board and arms the timer; the
// board's close requests switch the outputs off meanwhile, and the timer's signal, not those
// requests, ends the wait and posts the exit.
QState DeepCleanExit::closePair(QEvt const* e, const ClosePair& form)
{
    if (e->sig == QSIG_ENTRY) {
        services_->fib_cmd(vatId_, form.drain, form.ret, kKeep, kKeep);
        // Makes the top state ignore further exit requests until this state is left.
        closing_ = 1;
        closeTimer_.armX(CLOSE_TICKS, CLOSE_TICKS);
        // Subscribed for this state alone, so close requests sent at other times do not make this
        // machine drive the outputs.
        subscribe(form.leftSig);
        subscribe(form.rightSig);
        return handled();
    }
    if (e->sig == QSIG_EXIT) {
        closeTimer_.disarm();
        unsubscribe(form.leftSig);
        unsubscribe(form.rightSig);
        closing_ = 0;
        return handled();
    }
    if (e->sig == form.leftSig) {
        services_->output_drive(form.leftOutput, kOff, this);
        return handled();
    }
    if (e->sig == form.rightSig) {
        services_->output_drive(form.rightOutput, kOff, this);
        return handled();
    }
    if (e->sig == DEEP_CLEAN_EXIT_CLOSE_SIG) {
        exitRequest();
        return tran(&DeepCleanExit::deepCleanExitIdle);
    }
    return super(&DeepCleanExit::deepCleanExitTop);
}

void deepCleanExit_ctor(std::optional<DeepCleanExit>& me, std::uint8_t vat) { me.emplace(vat); }

// Vat 0 builds instance 0, and any other number builds instance 1.
void deepCleanExit_Init(std::uint8_t vat)
{
    const std::uint8_t i = vat == kLeft ? kLeft : kRight;
    if (g_self[i].load() != nullptr) {
        // A running object is never built again under its own thread.
        qf::assert_report("deepCleanExit_Init", LOC_INIT_TWICE);
        return;
    }
    deepCleanExit_ctor(g_storage[i], i);
    // Published after construction, so a reader gets either nullptr or a complete object.
    g_self[i].store(&*g_storage[i]);
}

QActive* deepCleanExit_instanceGet(std::uint8_t instance) { return instance < VAT_ID_COUNT ? g_self[instance].load() : nullptr; }

// Vat 0 of a fryer that is not split is served by instance 1, matching the vat chosen for a
// request; the result is nullptr until that instance is built.
QActive* deepCleanExit_getAO(std::uint8_t vat)
{
    const bool left = vat == kLeft && kProgram.split_fryer() != 0;
    return deepCleanExit_instanceGet(left ? kLeft : kRight);
}
