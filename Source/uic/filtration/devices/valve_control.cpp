/*
 * Opens or closes the drain valve and the return valves one after another for a requester, and
 * posts it one event when the last valve has reported its position. An open or close request
 * starts a short pause, after which the valve set picks the first valve; each step then drives one
 * output and waits for that valve's report before the next step begins. Opening and closing share
 * two handlers, delay and driveStep, fed by constant tables that name the states, signals and
 * error codes. The set and the requester come from outside the machine and are looked up as it
 * runs, so they must stay unchanged until the answer is out.
 */
#include "filtration/devices/valve_control.h"

#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "control/boards/vib_registers.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/gui_app_valves.h"

#include <atomic>

// Shared with the code that makes the requests; here it is only read. The requester is loaded when
// the answer is posted, not when the request arrives.
ValveRequestRecord ValveRequest;

namespace {

constexpr int LOC_INIT_TWICE = 10;

constexpr std::uint8_t OPEN = 1;
constexpr std::uint8_t CLOSE = 0;
constexpr std::uint8_t PUBLISHED = 1;
constexpr std::uint8_t NOT_PUBLISHED = 0;

// Constant events with pool id 0, so the framework neither counts nor frees them and the same two
// can be posted again and again from any thread.
constexpr QEvt kOpened{VALVES_OPEN_DONE, 0, 0};
constexpr QEvt kClosed{VALVES_CLOSE_DONE, 0, 0};

// The initialisers are positional and must keep the member order of ValveControlServices. The
// first lambda looks the valve board up at each call, so this table does not need the board to
// exist when it is built.
const ValveControlServices kProgram{
    [](std::uint8_t output, std::uint8_t on, QActive* requester) {
        VIB_OutputDrive(VIB_getAO(), output, on, requester);
    },
    GUI_App_IsReturnValvePresent,
    GUI_App_SetValveError,
    GUI_App_SetValveErrorFlag,
    VAT_drainValveOpenErrorPost,
    FILTER_MAIN_active,
    FILTER_SERVICE_getAO,
    DeepClean_getAO,
    [] { return static_cast<std::uint8_t>(gLaneConf_IsSplitVat()); },
};

qf::Published<ValveControl> g_object;

}  // namespace

const ValveControlServices& VALVE_CONTROL_programServices() { return kProgram; }

// Without a services table the program's own is used; a caller's table is kept by pointer and must
// outlive the object.
ValveControl::ValveControl(const ValveControlServices* services)
    : QActive(&ValveControl::initial), services_(services != nullptr ? services : &kProgram)
{
    g_object.publish(this);
}

ValveControl::~ValveControl() { g_object.withdraw(this); }

bool ValveControl::present(std::uint8_t valve) const { return services_->return_valve_present(valve) != 0; }

// The valve error is raised and the machine goes on waiting: a valve that
// reports late still completes the request.
QState ValveControl::timedOut(const Step& step)
{
    // A drain valve that fails to close takes its own error path, always reported for the right
    // vat. The same valve failing to open goes through the general path below.
    if (step.valve == vib::VALVE_DV2 && step.on == CLOSE) {
        UIC_TRACE("drain valve not closed");
        services_->drain_valve_open_error(VAT_ID_RIGHT);
        services_->valve_error_flag_set(step.error_code);
        return handled();
    }
    UIC_TRACE("valve %u not %s", step.valve, step.on == OPEN ? "opened" : "closed");
    services_->valve_error_set(step.error_code, step.on == OPEN ? NOT_PUBLISHED : PUBLISHED);
    // Must count as handled: passed up, the timeout would reach the pause state above the step,
    // which would start the set over. With all valves requested, a late RV3 would send the machine
    // back to DV2.
    return handled();
}

void ValveControl::reply(QEvt const* e) const
{
    QActive* to = nullptr;
    switch (ValveRequest.requester.load()) {
    case VALVE_REQUESTER_FILTER_MAIN:
        to = services_->filter_main();
        break;
    case VALVE_REQUESTER_FILTER_SERVICE:
        to = services_->filter_service();
        break;
    case VALVE_REQUESTER_DEEP_CLEAN: {
        // The left object is told only on a split fryer; on a one-vat fryer the answer goes to the
        // right one even if deepCleanVat says left.
        const bool left = deepCleanVat.load() == VAT_ID_LEFT && services_->split_fryer() != 0;
        to = services_->deep_clean(left ? VAT_ID_LEFT : VAT_ID_RIGHT);
        break;
    }
    default:
        return;  // nobody to tell
    }
    QACTIVE_POST(to, e);
}

QState ValveControl::replyOpened()
{
    // A new request the receiver makes at once waits in this object's queue until the change to
    // idle is finished.
    reply(&kOpened);
    return tran(&ValveControl::valveIdle);
}

QState ValveControl::replyClosed()
{
    reply(&kClosed);
    return tran(&ValveControl::valveIdle);
}

// ---- the two forms -------------------------------------------------------------------------

// The pause before the first valve; the valve set names the first one.
QState ValveControl::delay(QEvt const* e, const Way& way)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeEvt_.armX(PAUSE_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case VALVE_CONTROL_TIMEOUT_SIG:
        switch (valveSet()) {
        case VALVE_SET_DV2:
        case VALVE_SET_ALL:
            return tran(way.dv2);
        case VALVE_SET_RV1:
        case VALVE_SET_RETURNS:
            return tran(way.rv1);
        case VALVE_SET_RV3:
            return tran(way.rv3);
        case VALVE_SET_RV4:
            return tran(way.rv4);
        // No timer runs after this and no answer is sent; the machine stays here until the next
        // request.
        default:
            UIC_TRACE("valve set %u drives nothing", valveSet());
            return handled();
        }
    }
    return super(way.parent);
}

// The output, then the 40 s watch; the board's report of the position
// leads to the next valve of the set or ends the request.
QState ValveControl::driveStep(QEvt const* e, const Step& step)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->output_drive(step.valve, step.on, this);
        timeEvt_.armX(VALVE_TICKS);
        return handled();
    case QSIG_EXIT:
        // The next step arms the same time event on entry, and arming one that is still running is
        // an assertion failure in QP.
        timeEvt_.disarm();
        return handled();
    case VALVE_CONTROL_TIMEOUT_SIG:
        return timedOut(step);
    }
    // Only the awaited valve's report counts. One for another valve passes up unused and is not
    // remembered for its later step.
    if (e->sig == step.reached) {
        // A missing next function and one that returns null both mean this was the last valve.
        if (const StateFn next = step.next != nullptr ? step.next(*this) : nullptr; next != nullptr)
            return tran(next);
        return step.on == OPEN ? replyOpened() : replyClosed();
    }
    return super(step.parent);
}

// The next valve when the set goes on past this one and the valve is fitted.
ValveControl::StateFn ValveControl::onward(std::uint8_t lastSet, std::uint8_t valve, StateFn next) const
{
    // An unfitted valve ends the chain instead of being skipped: with RV3 absent, a request for
    // the return valves is answered after RV1 and RV4 is not driven.
    return valveSet() != lastSet && present(valve) ? next : nullptr;
}

QState ValveControl::initial(QEvt const*) { return tran(&ValveControl::valveControl); }

// A request is taken here, whatever runs: the running step is left at once.
QState ValveControl::valveControl(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&ValveControl::valveIdle);
    case VALVE_OPEN_REQ_SIG:
        // The exit of a running step stops its timer, but a valve already driven is not driven
        // back, and the request cut short gets no answer.
        return tran(&ValveControl::openDelay);
    case VALVE_CLOSE_REQ_SIG:
        return tran(&ValveControl::closeDelay);
    }
    return super(&ValveControl::top);
}

QState ValveControl::valveIdle(QEvt const*) { return super(&ValveControl::valveControl); }

// ---- opening --------------------------------------------------------------------------------

QState ValveControl::valvesOpening(QEvt const*) { return super(&ValveControl::valveControl); }

QState ValveControl::openDelay(QEvt const* e)
{
    static constexpr Way way{&ValveControl::valvesOpening, &ValveControl::openDV2, &ValveControl::openRV1,
                             &ValveControl::openRV3, &ValveControl::openRV4};
    return delay(e, way);
}

QState ValveControl::openDV2(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_DV2, OPEN, VALVE_ERROR_DV2_NOT_OPENED, VALVE_DRAIN_OPEN_SIG,
                               &ValveControl::openDelay, [](const ValveControl&) -> StateFn {
                                   // RV1 follows without a check that it is fitted; only RV3 and
                                   // RV4 are checked, and only when reached from the valve before.
                                   return valveSet() == VALVE_SET_DV2 ? nullptr : &ValveControl::openRV1;
                               }};
    return driveStep(e, step);
}

QState ValveControl::openRV1(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_RV1, OPEN, VALVE_ERROR_RV1_NOT_OPENED, VALVE_RV1_OPEN_SIG,
                               &ValveControl::openDelay, [](const ValveControl& me) {
                                   return me.onward(VALVE_SET_RV1, vib::VALVE_RV3, &ValveControl::openRV3);
                               }};
    return driveStep(e, step);
}

QState ValveControl::openRV3(QEvt const* e)
{
    // As the first valve of its own set, RV3 is driven without the fitted check and the request
    // ends here.
    static constexpr Step step{vib::VALVE_RV3, OPEN, VALVE_ERROR_RV3_NOT_OPENED, VALVE_RV3_OPEN_SIG,
                               &ValveControl::openDelay, [](const ValveControl& me) {
                                   return me.onward(VALVE_SET_RV3, vib::VALVE_RV4, &ValveControl::openRV4);
                               }};
    return driveStep(e, step);
}

QState ValveControl::openRV4(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_RV4, OPEN, VALVE_ERROR_RV4_NOT_OPENED, VALVE_RV4_OPEN_SIG,
                               &ValveControl::openDelay, nullptr};
    return driveStep(e, step);
}

// ---- closing --------------------------------------------------------------------------------

QState ValveControl::valvesClosing(QEvt const*) { return super(&ValveControl::valveControl); }

QState ValveControl::closeDelay(QEvt const* e)
{
    // Closing keeps the order of opening, drain valve first, then RV1, RV3 and RV4.
    static constexpr Way way{&ValveControl::valvesClosing, &ValveControl::closeDV2, &ValveControl::closeRV1,
                             &ValveControl::closeRV3, &ValveControl::closeRV4};
    return delay(e, way);
}

QState ValveControl::closeDV2(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_DV2, CLOSE, VALVE_ERROR_DV2_NOT_CLOSED, VALVE_DRAIN_CLOSED_SIG,
                               &ValveControl::closeDelay, [](const ValveControl&) -> StateFn {
                                   return valveSet() == VALVE_SET_DV2 ? nullptr : &ValveControl::closeRV1;
                               }};
    return driveStep(e, step);
}

QState ValveControl::closeRV1(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_RV1, CLOSE, VALVE_ERROR_RV1_NOT_CLOSED, VALVE_RV1_CLOSED_SIG,
                               &ValveControl::closeDelay, [](const ValveControl& me) {
                                   // For example, the set of return valves with RV3 fitted and RV4
                                   // not closes RV1, then RV3, and answers there.
                                   return me.onward(VALVE_SET_RV1, vib::VALVE_RV3, &ValveControl::closeRV3);
                               }};
    return driveStep(e, step);
}

QState ValveControl::closeRV3(QEvt const* e)
{
    static constexpr Step step{vib::VALVE_RV3, CLOSE, VALVE_ERROR_RV3_NOT_CLOSED, VALVE_RV3_CLOSED_SIG,
                               &ValveControl::closeDelay, [](const ValveControl& me) {
                                   return me.onward(VALVE_SET_RV3, vib::VALVE_RV4, &ValveControl::closeRV4);
                               }};
    return driveStep(e, step);
}

QState ValveControl::closeRV4(QEvt const* e)
{
    // No next function: RV4 ends whichever set reached it.
    static constexpr Step step{vib::VALVE_RV4, CLOSE, VALVE_ERROR_RV4_NOT_CLOSED, VALVE_RV4_CLOSED_SIG,
                               &ValveControl::closeDelay, nullptr};
    return driveStep(e, step);
}

// ---------------------------------------------------------------------------------------------

void VALVE_CONTROL_Init()
{
    g_object.init("VALVE_CONTROL_Init", LOC_INIT_TWICE);
}

QActive* VALVE_CONTROL_getAO() { return g_object.find(); }

// Answers the current requester without moving a valve or changing the machine's state; does
// nothing while no object exists. It runs in the caller's thread.
void VALVE_CONTROL_sendValveOpenedEvent()
{
    if (const ValveControl* me = g_object.find())
        me->reply(&kOpened);
}

void VALVE_CONTROL_sendValveClosedEvent()
{
    if (const ValveControl* me = g_object.find())
        me->reply(&kClosed);
}
