/*
 * Turns the filter board's CAN frames into stored parameters, signals for the state machines and
 * calls to the screens. Constant tables say which bits, status codes, valves and error ids lead to
 * which parameter, signal or action, and the handlers at the end walk them. Handlers for addressed
 * requests first check this board's bit in byte 0 and the sequence number, so that a repeated
 * frame is not acted on twice. A few atomics carry state between messages: an error report sets
 * the error flag, and a later reset answer clears it along with the recorded valve error. The
 * other subsystems are reached largely through CAN_services(), and several direct calls wait until
 * events are accepted.
 */
#include "can/fib_messages.h"

#include "can/can_encode.h"
#include "can/can_manager_post.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/can_signals.h"
#include "can/reliable_messages.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_registers.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/information/oil_life.h"
#include "ui/app_flags.h"
#include "ui/gui_app_valves.h"
#include "ui/screen_ids.h"

#include <algorithm>
#include <array>
#include <atomic>

using namespace can_encode;

namespace {

// ---------------------------------------------------------------------------
// Module state (written by the receive thread, read by any).

std::atomic<std::uint8_t> g_confirmation{0};
// Set when a ValveError row is raised. Every error report clears it on arrival, so it speaks for
// the latest report only.
std::atomic<std::uint8_t> g_error_block{0};
// Set by the first error report and cleared by a reset answer. Filtration availability is sent
// only when it changes, not with each repeated report.
std::atomic<std::uint8_t> g_error_seen{0};
// Tells a reset asked for by this board from one asked for elsewhere; the next answer 1, 2 or 8
// takes it back.
std::atomic<std::uint8_t> g_reset_requested{0};
// The last reservoir state acted on, which lets the periodic status repeat without repeating the
// alert.
std::atomic<std::uint8_t> g_reservoir_handled{0};
// Marks the vats whose reservoir error was put up here, so that only those are cleared again.
std::array<std::atomic<std::uint8_t>, 2> g_reservoir_shown{};

// Vat states and views the handlers look for.
constexpr std::uint8_t VAT_FILTERING = VAT_STATE_FILTER;
constexpr std::uint32_t VIEW_INIT = ngVAT_InitState;
constexpr std::uint8_t RIGHT_VAT = VAT_ID_RIGHT;
constexpr std::uint8_t LEFT_VAT = VAT_ID_LEFT;
constexpr std::uint8_t VATS = 2;

// ---------------------------------------------------------------------------
// Periodic status (0x22): bit fields of data[1..3] and their parameters.

struct InputField {
    // Byte index into the frame's data. The mask applies after the shift, so it is written for the
    // field at bit 0.
    std::uint8_t byte;
    std::uint8_t shift;
    std::uint8_t mask;
    ParamId param;
};
constexpr std::uint8_t read_field(const CanRxFrame* f, const InputField& field)
{
    // With data[1] = 0x84, the filter pump field (shift 2, mask 3) reads 0x21 & 3 = 1, the reset
    // switch (shift 7) reads 1, and the two pump fields at shifts 0 and 5 read 0.
    return static_cast<std::uint8_t>((f->data[field.byte] >> field.shift) & field.mask);
}
// Stored as they come.
constexpr std::array<InputField, 6> INPUTS{{
    {1, 0, 0x3, ATO_PUMP_ON},
    {1, 2, 0x3, FILTER_PUMP_ON},
    {1, 5, 0x1, JIB_PUMP_ON},
    {1, 7, 0x1, JIB_RESET_SWITCH},
    {2, 0, 0x3, TOP_OFF_MODE},
    {2, 2, 0x3, BULK_SOLENOID},
}};
// Kept until the active objects run, and then followed by the posts.
constexpr InputField PAN_SWITCH{2, 5, 0x1, FILTER_PAN_SWITCH};
// Stored after the pan switch.
constexpr std::array<InputField, 5> LATE_INPUTS{{
    {2, 7, 0x1, DISPOSE_VALVE_SWITCH_A},
    {3, 1, 0x1, DISPOSE_VALVE_SWITCH_B},
    {3, 3, 0x1, RTI_TANK_FULL_STATUS},
    {3, 4, 0x3, FIB_INPUT_653},
    {3, 6, 0x3, FIB_INPUT_654},
}};
// Refers to the TOP_OFF_MODE row by position; inserting a row before it in INPUTS would make the
// reservoir logic read another field.
constexpr InputField RESERVOIR = INPUTS[4];
constexpr std::uint8_t RESERVOIR_EMPTY = 2;

constexpr QEvt kPanChanged{FILTER_PAN_CHANGED_SIG, 0, 0};
// Picked by vat id in pan_switch, so the order of the entries must follow the ids.
constexpr std::array<QEvt, VATS> kDeepCleanPanChanged{{
    {DEEP_CLEAN_PAN_CHANGED_LEFT_SIG, 0, 0},
    {DEEP_CLEAN_PAN_CHANGED_RIGHT_SIG, 0, 0},
}};

// ---------------------------------------------------------------------------
// Filter response (0x26): what each board status publishes or posts.

enum class StatusAction : std::uint8_t {
    // Publishing uses only the row's signal number, while the two post actions hand over a pointer
    // to the row's event.
    Publish,
    PostFilterBoard,
    PostFilterMain,
    OilInPanRequest,
};
// Statuses whose row has a condition of its own.
enum class StatusRule : std::uint8_t {
    None,
    PromptTime,        // 11: the automatic-filtration prompt time first
    ValvesIdle,        // 30: only with every valve idle, else a board reset
    ChangePadAtClean,  // 47: answered at once on the clean screen
    IdleByVat,         // 51: the left vat's idle has a signal of its own
};
// One status code with its reaction. The event lies inside the row, so rows must stay in static
// storage: a queue may still hold the pointer after the handler has returned.
struct StatusRow {
    std::uint8_t code;
    StatusAction action;
    QEvt event;
    const char* trace;
    StatusRule rule;
};
constexpr StatusRow pub(std::uint8_t code, QSignal sig, const char* trace = nullptr,
                        StatusRule rule = StatusRule::None)
{
    return {code, StatusAction::Publish, {sig, 0, 0}, trace, rule};
}
// Posted rows get no rule; the statuses with a condition are all built with pub().
constexpr StatusRow post(std::uint8_t code, StatusAction to, QSignal sig, const char* trace)
{
    return {code, to, {sig, 0, 0}, trace, StatusRule::None};
}

constexpr std::uint8_t STATUS_PROMPT_TIME = 11;
constexpr std::uint8_t STATUS_OIL_IN_PAN = 30;
constexpr std::uint8_t STATUS_39 = 39;
constexpr std::uint8_t STATUS_CHANGE_PAD = 47;
constexpr std::uint8_t STATUS_BOIL_OUT = 49;

// The gaps are deliberate for the lookup: a code without a row, such as 22, still stores its
// time-out but sends nothing. Code 49 has no row either, since the response handler deals with it
// while looking at the confirmation.
constexpr auto STATUS_TABLE = std::to_array<StatusRow>({
    pub(2, 258),
    pub(3, 249),
    pub(4, 251),
    pub(7, 282),
    pub(8, 252),
    pub(9, 269),
    pub(STATUS_PROMPT_TIME, FIB_FILTER_COMPLETE_SIG, nullptr, StatusRule::PromptTime),
    pub(16, 271),
    pub(18, 275),
    pub(20, 272),
    pub(21, 268),
    pub(23, 279),
    pub(24, 254),
    pub(25, 277),
    pub(26, FIB_INSERT_PAN_SIG, "FIB_INSERT_PAN_SIG received"),
    pub(28, 274),
    pub(STATUS_OIL_IN_PAN, FIB_OIL_IN_PAN_VALVES_CLOSED_SIG, nullptr, StatusRule::ValvesIdle),
    pub(32, 260),
    pub(33, 281),
    pub(34, 288),
    pub(35, FIB_DISPOSING_SIG, "FIB_DISPOSING_SIG received"),
    pub(36, 262),
    pub(38, 292),
    pub(STATUS_39, FIB_STATUS_39_SIG),
    pub(40, 291),
    pub(41, 293),
    pub(42, 295),
    pub(43, 296),
    pub(44, 297),
    pub(45, 298),
    pub(46, 299),
    pub(STATUS_CHANGE_PAD, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG, nullptr, StatusRule::ChangePadAtClean),
    pub(48, 310),
    pub(50, 333),
    pub(51, 327, "Filter Idle sent for LEFT VAT", StatusRule::IdleByVat),
    pub(52, 344, "ATO COMPLETE MSG RECEIVED FROM FIB"),
    post(53, StatusAction::PostFilterBoard, FIB_CLOSE_DISPOSE_VALVE_SIG, "CLOSE DISPOSE VALVE CMD RECEIVED...."),
    post(54, StatusAction::PostFilterBoard, FIB_OPEN_DISPOSE_VALVE_SIG, "FIB_OPEN_DISPOSE_VALVE_SIG received"),
    pub(55, 345),
    pub(56, 346),
    post(57, StatusAction::PostFilterMain, FIB_IS_VAT_FULL_SIG, "IS VAT FULL MSG IS REC...."),
    pub(58, 294),
    post(59, StatusAction::PostFilterMain, FIB_IS_VAT_FULL_AFTER_E41_SIG, "IS VAT FULL AFTER E41 CLEAR...."),
    post(60, StatusAction::PostFilterMain, FIB_FILLING_AFTER_E41_SIG, "FILLING AFTER E41 CLEAR...."),
    post(61, StatusAction::PostFilterMain, FIB_DEEP_CLEAN_REQUEST_SIG, nullptr),
    pub(62, FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG),
    pub(63, 390),
    pub(64, 389),
    pub(65, 388),
    pub(66, 391),
    pub(67, 392),
    pub(68, 393),
    pub(69, 394),
    pub(70, 395),
    pub(71, 396),
    pub(72, 398),
    pub(73, 401),
    pub(74, 402),
    post(75, StatusAction::OilInPanRequest, 0, "EVT_TRIG_MAIN_ROTATE_OIL_DRAINING...."),
    pub(76, 404),
    pub(77, 405),
    pub(78, 407),
    pub(79, 408),
    pub(80, 406),
    pub(81, 409),
    pub(82, 410),
    pub(83, 411),
    pub(84, 412),
    pub(85, 413),
});

// The row of a status; nullptr for a code that publishes nothing. Rows are
// static: their events are posted as they are.
const StatusRow* status_row(std::uint8_t code)
{
    // A linear search that takes the first match, so a code entered twice would use only its
    // earlier row.
    const auto it = std::find_if(STATUS_TABLE.begin(), STATUS_TABLE.end(),
                                 [code](const StatusRow& r) { return r.code == code; });
    return it != STATUS_TABLE.end() ? &*it : nullptr;
}

// Statuses whose time-out is not the board's step time.
constexpr std::array<std::uint8_t, 5> KEEP_TIMEOUT_STATUSES{21, 26, 42, 78, 79};

// Confirmation 1 accepts. Codes 3 to 66 are kept as the reason, and 17 to 22 among them also clear
// a recorded valve error. 68 marks the I/O board as missing. Codes outside 3 to 66, such as 2 or
// 67, leave the stored reason at 0.
constexpr std::uint8_t CONFIRM_ACCEPTED = 1;
constexpr std::uint8_t CONFIRM_CODE_FIRST = 3;
constexpr std::uint8_t CONFIRM_CODE_LAST = 66;
constexpr std::uint8_t CONFIRM_VALVE_FIRST = 17;
constexpr std::uint8_t CONFIRM_VALVE_LAST = 22;
constexpr std::uint8_t CONFIRM_HALTED = 68;
constexpr std::uint8_t LEFT_VAT_BIT = LEFT_VAT_MASK;

// ---------------------------------------------------------------------------
// Valve request (0x23): the requests in data order with the board's valve
// and the signals that ask the valve-control side to move it.

constexpr std::uint8_t VALVE_CLOSE = 0;
constexpr std::uint8_t VALVE_OPEN = 1;
// Neither open nor close, so a request overwritten with it fails both comparisons and moves
// nothing.
constexpr std::uint8_t NO_REQUEST = 2;
// Ties a request byte to the valve whose status is compared with it and to the signals that would
// move that valve.
struct RequestedValve {
    std::uint8_t byte;
    std::uint8_t valve;  // the valve board's index
    QSignal open_sig;
    QSignal close_sig;
};
constexpr std::array<RequestedValve, 4> REQUESTED_VALVES{{
    {1, vib::VALVE_RV3, FIB_RV3_OPEN_SIG, FIB_RV3_CLOSE_SIG},
    {2, vib::VALVE_RV1, FIB_RV1_OPEN_SIG, FIB_RV1_CLOSE_SIG},
    {3, vib::VALVE_RV4, FIB_RV4_OPEN_SIG, FIB_RV4_CLOSE_SIG},
    {4, vib::VALVE_DV2, FIB_DRAIN_OPEN_SIG, FIB_DRAIN_CLOSE_SIG},
}};
// Positions in REQUESTED_VALVES and in the request array built from it. They must follow the order
// of that table, which is the order of the frame's bytes and not of the valve numbers.
constexpr std::size_t RV3 = 0;
constexpr std::size_t RV1 = 1;
constexpr std::size_t RV4 = 2;
constexpr std::size_t DV2 = 3;

// ---------------------------------------------------------------------------
// Error report (0x40): what an error id raises while a filtration runs.

enum class ErrorAction : std::uint8_t { ValveError, ValveErrorNoBlock, DrainNotClosed, IoBoard };
// The valve code goes to the screens' valve error calls; the I/O board row does not use it.
struct ErrorRow {
    std::uint8_t id;
    ErrorAction action;
    std::uint8_t valve_code;
    const char* trace;
};
constexpr std::array<ErrorRow, 9> ERROR_TABLE{{
    {2, ErrorAction::ValveError, 1, "RETURN 1 VALVE NOT OPENED"},
    {3, ErrorAction::ValveError, 3, "DRAIN VALVE 2 NOT OPENED"},
    {4, ErrorAction::ValveErrorNoBlock, 0, "RETURN 1 VALVE NOT CLOSED"},
    {5, ErrorAction::DrainNotClosed, 2, "DRAIN 2 VALVE NOT CLOSED"},
    {9, ErrorAction::ValveError, 5, "RETURN 3 VALVE NOT OPENED"},
    {10, ErrorAction::ValveError, 7, "RETURN 4 VALVE NOT OPENED"},
    {11, ErrorAction::ValveError, 4, "RETURN 3 VALVE NOT CLOSED"},
    {12, ErrorAction::ValveError, 6, "RETURN 4 VALVE NOT CLOSED"},
    {13, ErrorAction::IoBoard, 0, "WHICH_ERROR_IOB_MISSING"},
}};
constexpr std::uint8_t ERROR_IO_BOARD = 13;

// ---------------------------------------------------------------------------
// Reset answer (0x10A).

constexpr std::uint8_t RESET_REFUSED = 0;
constexpr std::uint8_t RESET_1 = 1;
constexpr std::uint8_t RESET_2 = 2;
constexpr std::uint8_t RESET_8 = 8;
constexpr std::uint16_t OQS_READING_AFTER_DISPOSAL = 10;

// ---------------------------------------------------------------------------

bool addressed(const CanRxFrame* f) { return (f->data[0] & node_bit()) != 0; }

// Addressed to this board and new; every addressed copy is acknowledged.
bool addressed_and_new(const CanRxFrame* f, std::size_t sequence_byte)
{
    // The address is tested first, so a frame meant only for other boards never reaches the
    // sequence check and cannot disturb its count.
    return addressed(f) && CAN_SequenceCheck(f->id, f->data[sequence_byte]) == 1;
}

void publish(QSignal sig) { CAN_RxPublish(sig); }

void clear_valve_error_report()
{
    // An error id of 0 means none is recorded, and then neither parameter is written. This spares
    // the writes on the common path, as each accepted request and each reset answer comes through
    // here.
    if (NVM_paramGetValue(FIB_LAST_VALVE_ERROR) != 0) {
        NVM_paramSetValue(FIB_LAST_VALVE_ERROR, 0);
        NVM_paramSetValue(FIB_ERROR_DATA, 0);
    }
}

// Carries out a row without looking at its rule; filter_status must have settled the rule before
// calling.
void run_status_row(const StatusRow& row)
{
    const CanFibServices& fib = CAN_services().fib;
    if (row.trace != nullptr)
        debug_printf("%s", row.trace);
    switch (row.action) {
    case StatusAction::Publish:
        publish(row.event.sig);
        break;
    case StatusAction::PostFilterBoard:
        CAN_RxPost(fib.fib_ao(), &row.event);
        break;
    case StatusAction::PostFilterMain:
        CAN_RxPost(fib.filter_main_ao(), &row.event);
        break;
    case StatusAction::OilInPanRequest:
        // This action is a direct call with no event behind it. While events are not accepted the
        // request is dropped, not kept for later.
        if (CAN_RxEventsAccepted())
            fib.oil_in_pan_request();
        break;
    }
}

// The filter response's status (steps 5 and 6 of the response).
void filter_status(std::uint8_t status, std::uint16_t timeout)
{
    // Works in a fixed order: status 39 first, then the time-out, then the row's rule, and last
    // the row's action. A rule that answers the status itself returns before the action.
    const CanServices& s = CAN_services();
    debug_printf("Filter_Status = %d\nFilter_Confirmation = %d\n", status, g_confirmation.load());
    debug_printf("TIMEOUT IS  STORED Filter_Timeout = %d....", timeout);
    const StatusRow* row = status_row(status);
    // Leaves before the time-out is stored, so status 39 keeps the current step time. The row is
    // used without a null test and must therefore stay in STATUS_TABLE.
    if (status == STATUS_39) {
        run_status_row(*row);
        return;
    }
    // Comes before the null test on purpose: status 22 with data bytes 0x2C and 0x01 stores 300
    // although it has no row. The five listed statuses leave the step time as it was.
    if (std::find(KEEP_TIMEOUT_STATUSES.begin(), KEEP_TIMEOUT_STATUSES.end(), status) == KEEP_TIMEOUT_STATUSES.end())
        NVM_paramSetValue(FIB_STEP_TIMEOUT, timeout);
    if (row == nullptr)
        return;
    switch (row->rule) {
    case StatusRule::None:
        break;
    case StatusRule::PromptTime:
        // Only the storing of the prompt time depends on these conditions; the filter-complete
        // signal goes out either way, and after it.
        if (FILTER_lowOilStepActive.load() == 0 && CAN_RxEventsAccepted())
            s.fib.aif_prompt_time_store();
        break;
    case StatusRule::ValvesIdle:
        // With a valve not idle the oil-in-pan signal is withheld and a reset is requested
        // instead, so the state machines do not move on from this status.
        if (s.fib.valves_idle() == 0) {
            CAN_Send_FIB_Reset_Req(1);
            debug_printf("Valve open or in error state when oil in pan ,giving FIB RESET 1");
            return;
        }
        debug_printf("Valve close when oil in pan, success");
        break;
    case StatusRule::IdleByVat:
        // Relies on the response handler having stored the vat of this very frame before it
        // called. The left vat's own signal replaces the row's signal and its trace.
        if (FILTER_currentVat.load() == LEFT_VAT) {
            publish(FIB_FILTER_IDLE_LEFT_SIG);
            return;
        }
        break;
    case StatusRule::ChangePadAtClean:
        debug_printf("WHICH_STATE_CHANGE_FILTER_PAD_INIT");
        // Either condition is enough. The board gets a cancel response at once, and the pad-change
        // signal is not published.
        if (s.fib.current_screen() == SCREEN_CLEAN_SCREEN || s.vat_view_state(RIGHT_VAT) == VIEW_INIT) {
            CAN_Send_FILTER_RESP_Cmd(1, FILTER_RESPONSE_CANCEL, 0);
            return;
        }
        break;
    }
    run_status_row(*row);
}

// Raises an error report's fault only with the valve board there and the
// filter board not missing (and, during start-up, not before the objects
// that take it run).
bool may_raise()
{
    return CAN_services().vib_board_missing() == 0 && NVM_paramGetValue(FIB_MISSING) == 0 && CAN_RxEventsAccepted();
}

void error_during_filtration(std::uint8_t id)
{
    // Reached only while a filtration runs. An id without a row is just traced, and the caller
    // still publishes the general error signal for it.
    const auto it =
        std::find_if(ERROR_TABLE.begin(), ERROR_TABLE.end(), [id](const ErrorRow& r) { return r.id == id; });
    if (it == ERROR_TABLE.end()) {
        debug_printf("do nothing  %d \n", id);
        return;
    }
    const ErrorRow& row = *it;
    switch (row.action) {
    case ErrorAction::ValveError:
    case ErrorAction::ValveErrorNoBlock:
        // Both actions show the valve error; they differ only in the block flag. Id 4 leaves it at
        // 0, as the report handler has just cleared it, while id 2 sets it to 1.
        if (may_raise()) {
            debug_printf("%s", row.trace);
            GUI_App_SetValveError(row.valve_code, 0);
            if (row.action == ErrorAction::ValveError)
                g_error_block.store(1);
        }
        break;
    case ErrorAction::DrainNotClosed:
        // Published before and outside the test, so the error signal goes out even when
        // may_raise() holds back the vat's drain valve error and its flag.
        publish(FIB_ERROR_SIG);
        if (may_raise()) {
            debug_printf("%s", row.trace);
            CAN_services().fib.drain_valve_open_error(RIGHT_VAT);
            GUI_App_SetValveErrorFlag(row.valve_code);
            debug_printf("%s %d...VAT_ID %d Set_Error_Flag %d Set_Error_Flag[INDEX_DV2_OPEN_ERROR] %d", __func__,
                         __LINE__, RIGHT_VAT, 1, 1);
        }
        break;
    case ErrorAction::IoBoard:
        debug_printf("%s", row.trace);
        // Does not use may_raise(): a missing I/O board is reported even if the valve board or the
        // filter board is also marked missing. Only the start-up condition remains.
        if (CAN_RxEventsAccepted())
            ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E91, ERROR_KIND_SYSTEM);
        publish(FIB_ERROR_SIG);
        break;
    }
}

// A changed (or still removed) pan: the filtration main machine, or a vat's
// deep clean waiting to stop, is told.
void pan_switch(const CanRxFrame* f)
{
    const CanServices& s = CAN_services();
    const std::uint8_t now = read_field(f, PAN_SWITCH);
    // The old value has to be read before the new one is stored, or no change could be seen.
    const auto old = static_cast<std::uint8_t>(NVM_paramGetValue(FILTER_PAN_SWITCH));
    NVM_paramSetValue(FILTER_PAN_SWITCH, now);
    // A steady 0 ends here, but a steady 1 goes on, so each periodic status with the switch at 1
    // tells the objects again. The change from 1 to 0 is told once.
    if (now == old && now != 1)
        return;
    // The main machine is told only when it is idle and neither vat runs a deep clean. The loop
    // below requires a running deep clean, so one frame never goes to both sides.
    if (FILTER_mainIdle.load() != 0 && s.deep_clean_running(LEFT_VAT) == 0 && s.deep_clean_running(RIGHT_VAT) == 0)
        CAN_RxPost(s.fib.filter_main_ao(), &kPanChanged);
    for (std::uint8_t vat : {RIGHT_VAT, LEFT_VAT})
        if (panWatch[vat].load() != 0 && s.deep_clean_running(vat) != 0)
            CAN_RxPost(s.fib.deep_clean_ao(vat), &kDeepCleanPanChanged[vat]);
}

void hide_reservoir_errors()
{
    const CanFibServices& fib = CAN_services().fib;
    fib.top_off_alert(false);
    // The exchange reads and clears the mark in one step, so a second call hides no error twice.
    for (std::uint8_t vat = 0; vat < VATS; ++vat)
        if (g_reservoir_shown[vat].exchange(0) != 0)
            fib.reservoir_error(vat, false);
}

// The fresh-oil reservoir: the alert once per change of state.
void reservoir(std::uint8_t state)
{
    // Any state but 0 is remembered in the parameter, even during start-up. State 0 does not clear
    // it here.
    if (state != 0) {
        NVM_paramSetValue(FRESH_OIL_RESET_FLAG, state);
        debug_printf("FRESH OIL JIB RESET FLAG SET");
    }
    // During start-up the state is not marked as handled, so a reservoir already empty then still
    // brings up the alert with the first status after the start. After that only a change gets
    // through: the states 0, 2, 2, 1 show the alert once and hide it once.
    if (!CAN_RxEventsAccepted() || state == g_reservoir_handled.load())
        return;
    const CanFibServices& fib = CAN_services().fib;
    if (state == RESERVOIR_EMPTY) {
        fib.top_off_alert(true);
        for (std::uint8_t vat = 0; vat < VATS; ++vat) {
            if (fib.return_done(vat) != 0) {
                fib.reservoir_error(vat, true);
                g_reservoir_shown[vat].store(1);
                // At most one vat gets the error, the first whose return is done. If there is
                // none, only the general alert is shown.
                break;
            }
        }
    } else {
        hide_reservoir_errors();
    }
    g_reservoir_handled.store(state);
}

void reset_requested_answer(const char* trace, bool select_target)
{
    // The exchange uses up the request, so one request matches one answer. An answer to another
    // board's reset finds 0 and leaves the diagnostics target alone.
    if (g_reset_requested.exchange(0) == 0)
        return;
    debug_printf("%s", trace);
    if (select_target)
        CAN_services().fib.diagnostics_target();
}

}  // namespace

// ---------------------------------------------------------------------------
// State

std::uint8_t CAN_FilterConfirmationGet() { return g_confirmation.load(); }

std::uint8_t CAN_FibErrorBlockGet() { return g_error_block.load(); }

std::uint8_t CAN_FibErrorFlagGet() { return g_error_seen.load(); }

// To be called by the side that asks for a reset, before the answer can arrive. A refusal leaves
// the mark set.
void CAN_FibResetRequestedSet() { g_reset_requested.store(1); }

std::uint8_t CAN_FibResetRequestedGet() { return g_reset_requested.load(); }

std::uint8_t CAN_FibReservoirStateGet() { return g_reservoir_handled.load(); }

// A vat number out of range reads as not shown.
std::uint8_t CAN_FibReservoirErrorShown(std::uint8_t vat) { return vat < VATS ? g_reservoir_shown[vat].load() : 0; }

// Puts only this module's atomics back to their starting values; the stored parameters and alerts
// already on the screen are untouched.
void CAN_fibMessagesReset()
{
    g_confirmation.store(0);
    g_error_block.store(0);
    g_error_seen.store(0);
    g_reset_requested.store(0);
    g_reservoir_handled.store(0);
    for (auto& shown : g_reservoir_shown)
        shown.store(0);
}

// ---------------------------------------------------------------------------
// Handlers

void CAN_Receive_FIB_Config_Response(const CanRxFrame* f)
{
    // The board echoes the id of the configuration it answers, so an answer to a different one is
    // ignored. Of the rest, only results 1 and 0 publish anything.
    if (f->data[0] != NVM_paramGetValue(CONFIG_ID_SENT))
        return;
    if (f->data[1] == 1)
        publish(FIB_PRESENT_SIG);
    else if (f->data[1] == 0)
        publish(FIB_CONFIG_REFUSED_SIG);
}

void CAN_Receive_FIB_Version(const CanRxFrame* f)
{
    NVM_paramSetValue(FIB_VERSION_FIRST, get_le16(&f->data[0]));
    // The first version word sits in bytes 0 and 1; this loop takes bytes 2-3, 4-5 and 6-7, low
    // byte first. All four are stored before the signal, so a receiver reads a complete set.
    for (std::uint8_t i = 0; i < 3; ++i)
        NVM_paramSetValue(static_cast<ParamId>(FIB_VERSION_BASE + i), get_le16(&f->data[2 + 2 * i]));
    publish(FIB_VERSION_SIG);
}

void CAN_Receive_FIB_Inputs(const CanRxFrame* f)
{
    for (const InputField& field : INPUTS)
        NVM_paramSetValue(field.param, read_field(f, field));
    // Until every object runs the pan switch keeps its value: the change is
    // then seen, and told, with the first status after the start.
    if (CAN_RxEventsAccepted())
        pan_switch(f);
    for (const InputField& field : LATE_INPUTS)
        NVM_paramSetValue(field.param, read_field(f, field));
    // Published after the input parameters are written, so that receivers read the values of this
    // frame.
    publish(FIB_INPUT_STATUS_SIG);
    reservoir(read_field(f, RESERVOIR));
    if (CAN_RxEventsAccepted())
        CAN_ManagerPost(FIB_PERIODIC_MESSAGE_SIG);
}

void CAN_Receive_FIB_Valve_Request(const CanRxFrame* f)
{
    const auto& d = f->data;
    debug_printf("CAN_Receive_FIB_Valve_Request %d %d %d %d, GET:%d UI:%d", d[1], d[2], d[3], d[4], d[0], node());
    if (!addressed_and_new(f, 5))
        return;
    // The number of return valves decides which request bytes count. It is read once, so the
    // masking and the all-close test agree.
    const std::uint32_t n = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    debug_printf("valveNumber %u", n);
    std::array<std::uint8_t, REQUESTED_VALVES.size()> request{};
    for (std::size_t i = 0; i < request.size(); ++i)
        request[i] = d[REQUESTED_VALVES[i].byte];
    // A byte for a valve that is not fitted may hold 0, which would read as a close request; it is
    // replaced so that the loop at the end passes over it.
    if (n < 2)
        request[RV3] = NO_REQUEST;
    if (n != 3)
        request[RV4] = NO_REQUEST;
    debug_printf("%s %d Return_Valve_3_Cmd %d Return_Valve_1_Cmd %d Return_Valve_4_Cmd %d RDrain_Valve_Cmd %d", __func__,
                 __LINE__, request[0], request[1], request[2], request[3]);
    // Return valve 1 and the drain valve are always fitted; return valve 3
    // from two return valves on, return valve 4 with three.
    const auto closes = [&](std::size_t i) { return request[i] == VALVE_CLOSE; };
    // With two return valves and request bytes 0, 0, 1, 0 the third byte is ignored, and the rest
    // all ask for closing, so one common signal replaces the single ones. With 0 return valves the
    // test fails, and valve 1 and the drain valve are handled one by one.
    const bool all_close =
        n >= 1 && closes(RV1) && closes(DV2) && (n < 2 || closes(RV3)) && (n != 3 || closes(RV4));
    if (all_close) {
        debug_printf("CLOSE_ALL_VALVE_SIG");
        publish(CLOSE_ALL_VALVE_SIG);
        return;
    }
    const CanServices& s = CAN_services();
    for (std::size_t i = 0; i < request.size(); ++i) {
        const RequestedValve& v = REQUESTED_VALVES[i];
        const std::uint16_t status = s.vib_valve_status(v.valve);
        // Compared with the wanted end position, so a valve in another state, not just the
        // opposite one, gets the signal. A valve already there gets none.
        if (request[i] == VALVE_OPEN && status != vib::VALVE_OPEN)
            publish(v.open_sig);
        else if (request[i] == VALVE_CLOSE && status != vib::VALVE_CLOSED)
            publish(v.close_sig);
    }
}

void CAN_Receive_Filter_Response(const CanRxFrame* f)
{
    const auto& d = f->data;
    debug_printf("Message->data[0] = %d\n", d[0]);
    debug_printf("Message->data[1] = %d\n", d[1]);
    debug_printf("Message->data[2] = %d\n", d[2]);
    if (!addressed_and_new(f, 5))
        return;
    // Must come before filter_status(), whose idle rule reads it. If the left bit is set the left
    // vat wins, whatever the other bits say.
    FILTER_currentVat.store((d[0] & LEFT_VAT_BIT) != 0 ? LEFT_VAT : RIGHT_VAT);
    const std::uint8_t confirmation = d[1];
    const std::uint8_t status = d[2];
    if (confirmation == CONFIRM_ACCEPTED) {
        // Boil-out is accepted under its own signal only if no ATO request is stored; otherwise
        // the acceptance counts as an ordinary one.
        if (status == STATUS_BOIL_OUT && NVM_paramGetValue(ATO_REQUEST_STORED) != 1) {
            debug_printf("BOIL OUT MSG IS RECEIVED....2");
            publish(FIB_BOIL_OUT_ACCEPTED_SIG);
        } else {
            debug_printf("SENDING response ok");
            publish(FIB_REQUEST_ACCEPTED_SIG);
        }
        clear_valve_error_report();
        NVM_paramSetValue(IOB_MISSING, 0);
        g_confirmation.store(0);
    } else {
        debug_printf("CAN_Receive_Filter_Response Filter_Confirmation %d\n", confirmation);
        if (confirmation >= CONFIRM_CODE_FIRST && confirmation <= CONFIRM_CODE_LAST) {
            g_confirmation.store(confirmation);
            debug_printf("isFilterBusy %d\n", confirmation);
            // A valve code in the refusal takes the place of the error recorded earlier, so the
            // old record is cleared.
            if (confirmation >= CONFIRM_VALVE_FIRST && confirmation <= CONFIRM_VALVE_LAST &&
                NVM_paramGetValue(FIB_LAST_VALVE_ERROR) != 0) {
                debug_printf("Clear Valve error status");
                clear_valve_error_report();
            }
        } else {
            g_confirmation.store(0);
            if (confirmation == CONFIRM_HALTED)
                NVM_paramSetValue(IOB_MISSING, 1);
        }
        // Everything other than confirmation 1 counts as refused, including codes outside the
        // known ranges.
        publish(FIB_REQUEST_REFUSED_SIG);
    }
    // The status is handled after acceptance and refusal alike, so one frame can publish two
    // signals: first the answer to the request, then the status.
    filter_status(status, get_le16(&d[3]));
}

void CAN_Receive_FIB_Prompt(const CanRxFrame* f)
{
    if (addressed_and_new(f, 1))
        publish(FIB_BUTTON_REQUEST_SIG);
}

void CAN_Receive_FIB_Two_Way_Prompt(const CanRxFrame* f)
{
    if (!addressed_and_new(f, 2))
        return;
    // Other choices publish nothing, though their sequence number has already been checked.
    if (f->data[1] == 1)
        publish(FIB_HEAT_ON_REQ_SIG);
    else if (f->data[1] == 2)
        publish(FIB_PROMPT_CHOICE_2_SIG);
}

void CAN_Receive_FIB_ERROR_STATUS_MESSAGE(const CanRxFrame* f)
{
    const CanServices& s = CAN_services();
    const std::uint8_t id = f->data[1];
    // Runs before the address test, because an error reported to another board also affects
    // whether filtration is available here.
    if (g_error_seen.exchange(1) == 0)
        CAN_Send_Filtration_Availibility();
    s.fib.manual_filter_timeout();
    g_error_block.store(0);
    // Recorded for all boards' reports, including repeated ones and those that arrive without a
    // filtration. A later accepted request or reset answer clears both values.
    NVM_paramSetValue(FIB_ERROR_DATA, f->data[0]);
    NVM_paramSetValue(FIB_LAST_VALVE_ERROR, id);
    debug_printf("FIB ERROR MESSAGE RECEIVED.........ERROR_ID %d", id);
    if (!addressed(f)) {
        // Kept as the board expects: a report for another board still ends a
        // filtration step here.
        debug_printf("wrong vat id");
        if (s.filter_busy() != 0 || s.vat_state(LEFT_VAT) == VAT_FILTERING || s.vat_state(RIGHT_VAT) == VAT_FILTERING)
            publish(FIB_ERROR_STATUS_SIG);
        return;
    }
    debug_printf("UI ID OK....");
    // The address and sequence tests are separate here because a report for another board has work
    // of its own above.
    if (CAN_SequenceCheck(f->id, f->data[2]) == 0)
        return;
    if (s.filter_busy() == 0) {
        debug_printf("do nothing because it is not a filtration %d \n", id);
    } else {
        // The specific fault is raised first and the general error signal follows, even for an id
        // without a row.
        error_during_filtration(id);
        publish(FIB_ERROR_STATUS_SIG);
    }
    // Outside the filtration test, so the missing I/O board is recorded also when no filtration
    // runs and nothing is raised.
    if (id == ERROR_IO_BOARD)
        NVM_paramSetValue(IOB_MISSING, 1);
}

void CAN_Receive_FIB_Config_Request(const CanRxFrame* f)
{
    // Only marks the messages as pending; this handler sends nothing itself.
    if (addressed(f))
        NVM_paramSetValue(CONFIG_MESSAGES_PENDING, 1);
}

void CAN_Receive_Filter_Pad(const CanRxFrame* f) { NVM_paramSetValue(CHANGE_FILTER_PAD, f->data[0]); }

// The stamp and flag share their places with the clock's power-on record.
void CAN_Receive_FIB_Reservoir_Reset(const CanRxFrame* f)
{
    const ClockRecord now = RTC_now();
    std::array<std::uint8_t, 7> stamp{};
    // Read first because only six of the seven bytes are replaced below; the last one is written
    // back as it was.
    NVM_paramGet(POWER_ON_TIME, stamp.data());
    const std::array<std::uint8_t, 6> fields{now.second, now.minute, now.hour, now.day, now.month, now.year};
    std::copy(fields.begin(), fields.end(), stamp.begin());
    NVM_paramSet(POWER_ON_TIME, stamp.data());
    NVM_paramSetValue(POWER_ON_FLAG, f->data[1]);
    debug_printf("JIB RESET MEG RECEIVED....");
}

void CAN_Receive_OIP_Seq(const CanRxFrame* f)
{
    if (f->data[3] != 1)
        return;
    // The owner is stored before the duplicate-unit call, so that call can already rely on it.
    NVM_paramSetValue(VALVE_OWNER_NODE, f->data[4]);
    GUI_App_SetDuplicateUnit();
}

void CAN_Receive_FIB_Error_Notice(const CanRxFrame* f)
{
    debug_printf("FIB error recived");
    // The result only decides a trace, but the call matters: it runs the sequence check for an
    // addressed notice.
    if (addressed_and_new(f, 2))
        debug_printf("FIB error recived with valid id ");
}

void CAN_Receive_FIB_Reset_Response(const CanRxFrame* f)
{
    // The answer carries no address test here; the reset-requested mark is what tells this board's
    // own request from another's. The cleanup after the switch runs for every answer code.
    const CanFibServices& fib = CAN_services().fib;
    debug_printf("MESSAGE RECEIVED.......................................");
    switch (f->data[1]) {
    case RESET_1:
        reset_requested_answer("SAME UI TRIGGERED 1", true);
        debug_printf("FIB RESET RESPONSE- 1");
        publish(FIB_RESET_REQ_SIG);
        break;
    case RESET_2:
        reset_requested_answer("SAME UI TRIGGERED 2", true);
        debug_printf("FIB RESET RESPONSE- 2");
        publish(FIB_RESET_ANSWER_2_SIG);
        // Answer 2 does more than signal: it resets the cook count, updates the oil life, stores
        // and sends a new oil reading and ends the pending disposal. The header bar is refreshed
        // last, after these values are in place.
        fib.cooks_to_filter_reset();
        gUpdateOilLifeAfterDispose();
        NVM_paramSetValue(OQS_LAST_TPM, OQS_READING_AFTER_DISPOSAL);
        CAN_Send_oqs_data();
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
        fib.header_bar_refresh();
        break;
    case RESET_8:
        reset_requested_answer("SAME UI TRIGGERED 4", false);
        debug_printf("FIB RESET RESPONSE- 4");
        publish(FIB_RESET_ANSWER_8_SIG);
        break;
    case RESET_REFUSED:
        // A refusal shows the error view and publishes no signal.
        fib.filtration_error_view();
        break;
    default:
        break;
    }
    clear_valve_error_report();
    // Sends availability only if an error had been reported since the last answer. The flag is
    // already 0 when the message is built.
    if (g_error_seen.exchange(0) != 0)
        CAN_Send_Filtration_Availibility();
    debug_printf("FIB ERROR FLAG RESET.........................");
}
