/*
 * Drives the board's CAN traffic from a state machine fed by queued events. Sending threads report
 * successful writes and long runs of failures through CAN_ManagerPost; the manager handles these
 * one at a time, so its plain members need no lock, while those with public readers are atomic. A
 * success sets sendOk_, which lets the next tick send the periodic block and is then cleared; the
 * block's own successful writes come back as events and open the next one. Repeated failures lead
 * to CAN_busError, which hands what it does not handle to its parent CAN_running, so ticks go on
 * there. CAN_Init_Manager must run before CAN_getAO.
 */
#include "can/can_manager.h"

#include "can/can_link.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/settings_messages.h"
#include "control/errors/error_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"

#include <array>

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_GET_AO = 495;
constexpr int LOC_INIT_AGAIN = 504;

// Posts of the send path and of the filter board's status keep this many
// places free in the manager's queue: a lost success or failure is repeated
// by the next send, a lost status by the next one a second later, and a full
// queue would restart the board.
constexpr std::uint16_t SEND_PATH_POST_MARGIN = 4;

// The bare events are constants with pool number 0, which marks them as static to the framework:
// they are not recycled after handling, and the same object may sit in the queue several times.
constexpr QEvt kTxOk{CAN_TX_OK_SIG, 0, 0};
constexpr QEvt kTxError{CAN_TX_ERROR_SIG, 0, 0};
constexpr QEvt kFibPeriodic{FIB_PERIODIC_MESSAGE_SIG, 0, 0};
constexpr QEvt kPeriodicTxOff{CAN_PERIODIC_TX_OFF_SIG, 0, 0};
constexpr QEvt kFibError{FIB_ERROR_SIG, 0, 0};

constexpr std::uint32_t DEMO_ON = 1;
constexpr std::uint32_t DEMO_OFF = 0;
constexpr std::uint32_t LAST_ICON_VAT_LIB_SIZE = 1;
constexpr std::uint8_t VALVE_STATUS_MASK_BITS = 1;
constexpr std::uint8_t ACCESS_LEVELS = 4;

qf::Instance<CanManager> g_manager;

// A request-flag parameter and what it has sent.
struct RequestFlag {
    // Any non-zero value counts as a request; serve() sets it back to 0 before calling send.
    ParamId flag;
    void (*send)();
};

// Served by the periodic block, in this order.
constexpr std::array<RequestFlag, 8> PERIODIC_FLAGS{{
    {SYSTEM_SETTINGS_SEND_PENDING, [] { CAN_Send_System_Settings_Cmd(); }},
    {LANGUAGE_SEND_PENDING, [] { CAN_Send_Language_Cmd(); }},
    {ACCESS_CODES_SEND_PENDING,
     [] {
         for (std::uint8_t level = 0; level < ACCESS_LEVELS; ++level)
             CAN_Send_Access_Code(level);
     }},
    {ACCESS_CODE_SEND_PENDING, [] { CAN_Send_Access_Code(CAN_services().passcode_level()); }},
    {DST_SEND_PENDING, [] { CAN_Send_DST_Settings(); }},
    {BLOWER_TYPE_SEND_PENDING, [] { CAN_Send_BlowerType_Cmd(); }},
    {FILTER_TIMES_SEND_PENDING, [] { CAN_Send_FilterTimeSettings_Cmd(); }},
    {SCREEN_SAVER_SEND_PENDING, [] { CAN_Send_ScreenSaverTimer_Cmd(); }},
}};

// Served on every tick, in this order.
constexpr std::array<RequestFlag, 5> EVERY_TICK_FLAGS{{
    {DATE_MESSAGES_PENDING,
     [] {
         CAN_Send_Date_Time_Status_Cmd();
         CAN_Send_System_Settings_Cmd();
         CAN_Send_DST_Settings();
         CAN_Send_NTP_Status();
     }},
    {CONFIG_MESSAGES_PENDING,
     [] {
         CAN_Send_System_Config_Cmd();
         CAN_Send_Commission_Date();
         CAN_Send_Time_SinceATO_Event();
         CAN_Send_Filtration_Availibility();
         CAN_Send_Lane_Assignment_Status();
     }},
    {FILTER_PAD_SEND_PENDING, [] { CAN_Send_Filter_Pad_Time_Cmd(); }},
    {FIB_RESET_SEND_PENDING,
     [] { CAN_Send_FIB_Reset_Req(static_cast<std::uint8_t>(NVM_paramGetValue(FIB_RESET_VALUE))); }},
    {FIB_OUTPUT_SEND,
     [] {
         // Reads the outputs when the message is sent, not when it was requested, and keeps the
         // low byte only: a stored 300 would go out as 44.
         const auto b = [](ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); };
         CAN_Send_FIB_Output_Cmd(b(FIB_OUTPUT_1), b(FIB_OUTPUT_2), b(FIB_OUTPUT_3), b(FIB_OUTPUT_4));
     }},
}};

// Each flag is taken and cleared in one step, so that a request made while
// the tick runs is served at the next one instead of being lost.
template <std::size_t N>
void serve(const std::array<RequestFlag, N>& flags)
{
    for (const RequestFlag& r : flags)
        if (NVM_paramExchangeValue(r.flag, 0) != 0)
            r.send();
}

}  // namespace

CanManager::CanManager() : QActive(&CanManager::initial) {}

QState CanManager::initial(QEvt const* /*e*/)
{
    subscribe(CAN_PERIODIC_TX_OFF_SIG);
    periodicEnable_.store(1);
    // Opened last, so that CAN_ManagerPost drops every event until the subscription and the
    // periodic flag are in place.
    accepting_.store(true);
    return tran(&CanManager::CAN_waitStart);
}

QState CanManager::CAN_waitStart(QEvt const* e)
{
    if (e->sig == CAN_MANAGER_START_SIG)
        return tran(&CanManager::CAN_running);
    // Write results arriving before the start signal end up here, so they change neither sendOk_
    // nor busError_.
    return super(&CanManager::top);
}

QState CanManager::CAN_running(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        tickEvt_.armX(CAN_TICK_TICKS, CAN_TICK_TICKS);
        // One-shot, since the interval is 0: it fires once after 6000 ticks without a filter-board
        // status and stays quiet until filterBoardPeriodic arms it again.
        fibWatchEvt_.armX(CAN_FIB_WATCH_TICKS, 0);
        sendOk_ = 0;
        busError_.store(0);
        return handled();
    case QSIG_EXIT:
        tickEvt_.disarm();
        fibWatchEvt_.disarm();
        return handled();
    case CAN_PERIODIC_TX_OFF_SIG:
        // Only initial() sets this back to 1. The requests in PERIODIC_FLAGS stop with the block
        // and stay pending, while EVERY_TICK_FLAGS are still served.
        periodicEnable_.store(0);
        return handled();
    case CAN_TX_OK_SIG:
        sendOk_ = 1;
        if (busError_.load() != 0)
            busRecovered();
        return handled();
    case CAN_TICK_SIG:
        tick();
        return handled();
    case CAN_TX_ERROR_SIG:
        debug_printf("CAN ERROR.....................................................................................");
        return tran(&CanManager::CAN_busError);
    case FIB_MISSING_TIMEOUT_SIG:
        filterBoardMissing();
        return handled();
    case FIB_PERIODIC_MESSAGE_SIG:
        filterBoardPeriodic();
        return handled();
    }
    return super(&CanManager::top);
}

// Entered when the link's failure counter has passed its report limit. Flagged requests are still
// sent by the parent's tick, and one successful write among them is enough to end the error.
QState CanManager::CAN_busError(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        busError_.store(1);
        errorTicks_ = 0;
        // Stays set until busRecovered(), so entering the state again during the same outage does
        // not raise E53 twice.
        if (errorReported_ == 0) {
            ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E53, ERROR_KIND_SYSTEM);
            errorReported_ = 1;
        }
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        if (busError_.load() == 0)
            return tran(&CanManager::CAN_running);
        // With a limit of 10 the counter passes 1 to 9 silently, and the tenth event (10 > 9)
        // writes the trace line and starts over.
        if (++errorTicks_ > CAN_ERROR_LOG_SECONDS - 1) {
            debug_printf("CAN COMMUNICATION ERROR, reinit");
            errorTicks_ = 0;
        }
        return handled();
    // Consumed here because CAN_running would answer it with another transition into this state,
    // and the link posts it again before each send while the counter is high.
    case CAN_TX_ERROR_SIG:
        return handled();
    // Recovery goes back to running, so that a later run of failures is
    // reported again.
    case CAN_TX_OK_SIG:
        sendOk_ = 1;
        busRecovered();
        return tran(&CanManager::CAN_running);
    case FIB_PERIODIC_MESSAGE_SIG:
        filterBoardPeriodic();
        return tran(&CanManager::CAN_running);
    }
    return super(&CanManager::CAN_running);
}

void CanManager::tick()
{
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    const std::uint32_t pan = NVM_paramGetValue(FILTER_PAN_SWITCH);
    const std::uint32_t demo = NVM_paramGetValue(DEMO_MODE);
    const CanServices& s = CAN_services();
    // All three must hold: a write has succeeded since the last block, no duplicate filter unit is
    // reported, and periodic sending is still on. The flag is cleared after the block without
    // losing its results, because those wait in the queue until this tick returns.
    if (sendOk_ != 0 && s.fib_duplicate_unit() == 0 && periodicEnable_.load() != 0) {
        periodicBlock();
        sendOk_ = 0;
    }
    if (demo == DEMO_ON)
        s.demo_icon(true);
    else if (demo == DEMO_OFF)
        s.demo_icon(false);
    // Sizes 0 and 1 only. The icon is requested at each tick while the pan is out, but removed
    // just once, and only if it was shown from here.
    if (size <= LAST_ICON_VAT_LIB_SIZE) {
        if (pan == FILTER_PAN_OUT) {
            s.status_icon(true);
            statusIconShown_ = true;
        } else if (pan == FILTER_PAN_IN && statusIconShown_) {
            s.status_icon(false);
            statusIconShown_ = false;
        }
    }
    serve(EVERY_TICK_FLAGS);
    CAN_SettingsTransferWatch();
}

void CanManager::periodicBlock()
{
    CAN_Send_Temperatures();
    CAN_Send_AIF_Temperatures();
    CAN_Send_Frypot_Status();
    CAN_Send_Valve_Status(VALVE_STATUS_MASK_BITS);
    CAN_Send_OIB_Sensor_Status(0);
    CAN_Send_OIB_Sensor_Status(1);
    CAN_Send_VatLib_Status();
    if (NVM_paramGetValue(VAT_LIB_SIZE) == 1)
        CAN_Send_Vat_Statistics(0);
    CAN_Send_Vat_Statistics(1);
    serve(PERIODIC_FLAGS);
}

void CanManager::filterBoardMissing()
{
    NVM_paramSetValue(FIB_MISSING, 1);
    ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
    CAN_services().fib_missing();
    debug_printf("FIB_BOARD_MISSING ");
    QF_publish_(&kFibError);
}

void CanManager::filterBoardPeriodic()
{
    // The parameter itself remembers the missing board, so E64 is cleared only on the first status
    // after a silence.
    if (NVM_paramGetValue(FIB_MISSING) == 1) {
        debug_printf("FIB_PERIODIC_MESSAGE true");
        CAN_services().fib_start();
        NVM_paramSetValue(FIB_MISSING, 0);
        ERROR_clear(ERROR_getAO(), SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
    }
    // Each status restarts the full 60 seconds; a time event has to be disarmed before it can be
    // armed again.
    fibWatchEvt_.disarm();
    fibWatchEvt_.armX(CAN_FIB_WATCH_TICKS, 0);
    if (busError_.load() != 0) {
        debug_printf(" from fib periodic message Can Reint after Error\n");
        // A received status counts as proof that the bus works, even if no write has succeeded
        // yet.
        sendOk_ = 1;
        busRecovered();
    }
}

void CanManager::busRecovered()
{
    ERROR_clear(ERROR_getAO(), SYSTEM_ERROR_E53, ERROR_KIND_SYSTEM);
    busError_.store(0);
    errorReported_ = 0;
    // After a recovery by reception the counter may still be at 21. Left there, the next
    // CAN_SendMessage would see 21 > 19 and post CAN_TX_ERROR_SIG before writing, throwing the
    // manager straight back into the error state.
    CAN_txFailureCountReset();
}

void CAN_Init_Manager()
{
    g_manager.init("CAN_Init_Manager", LOC_INIT_AGAIN);
}

CanManager* CAN_getAO()
{
    return g_manager.get("CAN_getAO", LOC_GET_AO);
}

void CAN_PeriodicTxStop() { QF_publish_(&kPeriodicTxOff); }

void CAN_ServiceModeEnter()
{
    ERROR_enable(ERROR_getAO(), 0);
    VAT_UI_lifoPost(VAT_UI_getAO(0));
    VAT_UI_lifoPost(VAT_UI_getAO(1));
}

// Runs in the caller's thread and only queues. A hook takes the signal even when no manager
// exists, and a signal other than the three below is ignored.
void CAN_ManagerPost(std::uint16_t sig)
{
    if (CanManagerPostHook hook = CAN_ManagerPostHookGet()) {
        hook(sig);
        return;
    }
    CanManager* m = g_manager.load();
    // Before the object runs nothing follows the send path.
    if (m == nullptr || !m->accepting())
        return;
    if (sig == CAN_TX_OK_SIG)
        QACTIVE_POST_X(m, &kTxOk, SEND_PATH_POST_MARGIN);
    else if (sig == CAN_TX_ERROR_SIG)
        QACTIVE_POST_X(m, &kTxError, SEND_PATH_POST_MARGIN);
    else if (sig == FIB_PERIODIC_MESSAGE_SIG)
        QACTIVE_POST_X(m, &kFibPeriodic, SEND_PATH_POST_MARGIN);
}
