/*
 * Runs the valve board as a QP active object that talks to it over Modbus. The state machine rests
 * in idle and leaves it to poll registers, send configuration, write one output or transfer
 * firmware; a failed request leads to commFailure. A good poll is copied into image_, and
 * statusDecode then turns that image into events, valve and probe errors, redrives and cached
 * status values. The free VIB_ functions either post requests to the object's queue or read the
 * image and cached values directly. After a failure the board counts as missing until a
 * configuration write succeeds and a run of further polls completes.
 */
#include "control/boards/vib_board.h"

#include "can/can_send.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/clock/clock_timers.h"
#include "control/boards/oil_in_basin.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/serial.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <utility>

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_NOT_BUILT = 12;
constexpr int LOC_NOT_ENABLED = 14;
constexpr int LOC_BAD_OUTPUT = 16;



// The filtration main machine's step that reports the valve board's state.
constexpr std::uint32_t FILTER_STEP_VIB_REPORT = 16;

// The air counters stop at this value, so airSwitchCheck can test for it with ==; one detected
// reading starts the count again from 0.
constexpr std::uint8_t AIR_COUNT_LIMIT = 4;
constexpr std::uint16_t AIF_FAULT_ABOVE = 5000;
constexpr std::uint8_t AIF_FAULT_READS = 59;  // a fault once the count passes this
constexpr std::uint16_t DEMO_AIF_TEMPERATURE = 3600;
constexpr std::uint8_t LON_AIF_ALARM = 2;
// The count must pass this, so starting from 0 the configuration is sent again on the 11th poll
// that finds the board missing and not asking for it.
constexpr std::uint8_t CONFIG_RETRY_LIMIT = 10;
// Counted in decoded polls after a successful configuration; from 0, the sixth one ends the
// recovery.
constexpr std::uint8_t RECOVERY_READS = 5;
constexpr std::uint8_t FIB_RESET_READS = 5;
constexpr std::uint8_t FIB_RESET_VALUE_CALLED = 4;
constexpr std::uint8_t FIB_RESET_REQUEST = 1;

// Valve-error codes (GUI_App_SetValveError).
constexpr std::uint8_t VE_RV1_NOT_CLOSED = 0;
constexpr std::uint8_t VE_RV1_NOT_OPEN = 1;
constexpr std::uint8_t VE_DV2_NOT_OPEN = 3;
constexpr std::uint8_t VE_RV3_NOT_CLOSED = 4;
constexpr std::uint8_t VE_RV3_NOT_OPEN = 5;
constexpr std::uint8_t VE_RV4_NOT_CLOSED = 6;
constexpr std::uint8_t VE_RV4_NOT_OPEN = 7;

// A valve left open and the error it raises: the drain valve's goes to the
// vat manager, a return valve's is a valve error, reported only where the
// fryer has that return valve.
constexpr std::int8_t DRAIN_ERROR = -1;
struct LeftOpenRow {
    std::uint8_t valve;
    std::int8_t code;
    bool (*fitted)(std::uint32_t return_valves);
};
// Example: with two return valves RV3 is checked (2 > 1) and RV4 is skipped, as it needs exactly
// three.
constexpr std::array<LeftOpenRow, vib::VALVE_COUNT> kLeftOpen{{
    {vib::VALVE_DV2, DRAIN_ERROR, [](std::uint32_t) { return true; }},
    {vib::VALVE_RV1, VE_RV1_NOT_CLOSED, [](std::uint32_t) { return true; }},
    {vib::VALVE_RV3, VE_RV3_NOT_CLOSED, [](std::uint32_t n) { return n > 1; }},
    {vib::VALVE_RV4, VE_RV4_NOT_CLOSED, [](std::uint32_t n) { return n == 3; }},
}};

// The valve errors a closed valve clears, in the order they are checked.
constexpr std::int8_t NO_CODE = -1;
// Both codes of a row are reset together, even when only one of them is set. NO_CODE fills an
// unused slot and must be skipped before a code is used as an index.
struct ClosedRow {
    std::uint8_t valve;
    std::array<std::int8_t, 2> codes;
    const char* trace;
};
// DV2 has a single code because its left-open error goes to the vat manager and is not a valve
// error.
constexpr std::array<ClosedRow, vib::VALVE_COUNT> kClosedClears{{
    {vib::VALVE_DV2, {VE_DV2_NOT_OPEN, NO_CODE}, nullptr},
    {vib::VALVE_RV1, {VE_RV1_NOT_CLOSED, VE_RV1_NOT_OPEN}, nullptr},
    {vib::VALVE_RV4, {VE_RV4_NOT_CLOSED, VE_RV4_NOT_OPEN}, "APP_VIB clear central return valve errors"},
    {vib::VALVE_RV3, {VE_RV3_NOT_CLOSED, VE_RV3_NOT_OPEN}, "APP_VIB clear left return valve errors"},
}};

// Outputs: the register each drives and the valve whose command it
// remembers (none for close-all and the monitors).
struct OutputRow {
    std::uint16_t reg;
    std::int8_t valve;
};
// Indexed by the output number, so the rows must stay in the order of the VIB_OUTPUT_ numbers.
// Output 6, for example, writes REG_VALVE_OTHER + 1 and remembers its command under valve 1.
// Outputs 0 to 3 equal the valve numbers, which valveRedrive depends on.
constexpr std::array<OutputRow, VIB_OUTPUT_COUNT> kOutputs{{
    {vib::REG_VALVE_COMMAND + 0, 0},
    {vib::REG_VALVE_COMMAND + 1, 1},
    {vib::REG_VALVE_COMMAND + 2, 2},
    {vib::REG_VALVE_COMMAND + 3, 3},
    {vib::REG_CLOSE_ALL, -1},
    {vib::REG_VALVE_OTHER + 0, 0},
    {vib::REG_VALVE_OTHER + 1, 1},
    {vib::REG_VALVE_OTHER + 2, 2},
    {vib::REG_VALVE_OTHER + 3, 3},
    {vib::REG_OIB_MONITOR_RIGHT, -1},
    {vib::REG_OIB_MONITOR_LEFT, -1},
}};

// Constant events with pool id 0, which QP treats as static: they can be posted or published by
// address again and again and are not recycled.
constexpr QEvt kImageSizeBad{VIB_IMAGE_SIZE_BAD_SIG, 0, 0};
constexpr QEvt kValveStatus{VIB_VALVE_STATUS_SIG, 0, 0};
constexpr QEvt kInputStatus{VIB_INPUT_STATUS_SIG, 0, 0};

// Holds the one board object: its constructor publishes it here and its destructor withdraws it.
qf::Published<VibBoard> g_object;

// ---- services -----------------------------------------------------------------------

void error_set(std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); }
void error_clear(std::uint32_t id, std::uint32_t kind) { ERROR_clear(ERROR_getAO(), id, kind); }

void duty_cycle_write(std::uint8_t vat, std::uint16_t percent)
{
    // A vat without a SIB board is skipped silently.
    if (SibBoard* sib = SIB_getAO(vat))
        SIB_dutyCycleWrite(sib, nullptr, percent);
}

// Filled by position, so the entries must follow the field order of VibServices; several have the
// same signature, and swapping two of those would still compile.
constexpr VibServices kDefaultServices{
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat) { VAT_energyTypeErrorPost(VAT_getAO(vat)); },
    VAT_drainValveOpenErrorPost,
    [] { return FIB_activeVatGet(FIB_GetAO()); },
    getFilterstatus,
    [] { return FILTER_MAIN_stateGet(FILTER_MAIN_getAO()); },
    GUI_App_IsAnyValveErrorSetVIB,
    GUI_App_SetValveError,
    GUI_App_ResetValveError,
    GUI_App_ClearDuplicateUnit,
    [](std::uint8_t vat) {
        SibBoard* sib = SibBoard::find(vat);
        // A vat with no SIB board reads as alarm value 0.
        return sib != nullptr ? SIB_alarmValueGet(sib) : std::uint16_t{0};
    },
    error_set,
    error_clear,
    [](std::uint8_t code, std::uint8_t vat, std::uint8_t on) { CAN_Send_Lon_Alarm_Status(code, vat, on); },
    [] { CAN_Send_VIB_E36_ERROR(); },
    [](std::uint8_t value) { CAN_Send_FIB_Reset_Req(value); },
    UART_Reinit_PBUS,
    GUI_App_GetActualTempAO,
    [](std::uint8_t vat) { return static_cast<int>(SIB_laneProductSetPoint(vat)); },
    FILTER_setPointRestoredGet,
    [](std::uint8_t vat) { return VAT_meltSkippedGet(VAT_getAO(vat)); },
    VAT_oibSensorFailPost,
    [](std::uint8_t vat) { VAT_oilLevelFaultSet(vat, 1); },
    RTC_e65DelayCounterGet,
    RTC_e65DelayCounterReset,
    duty_cycle_write,
};
ServicesSlot<VibServices> g_services{kDefaultServices};

bool check(const VibBoard* vib, const char* where) { return modbus_board_check(vib, where); }

void post_control(VibBoard* vib, QSignal sig, QActive* requester)
{
    // Posting leaves the work to the object's own event loop, so a call made in the middle of a
    // decode takes effect only after that decode has finished.
    QACTIVE_POST(vib, qf::new_event<VibControlEvent>(sig, requester));
}

// A valve in motion counts as not closed. Any other status, such as a redrive request, is no proof
// of an open valve and raises no left-open error.
bool not_closed(std::uint16_t status) { return status == vib::VALVE_OPEN || status == vib::VALVE_MOVING; }

}  // namespace

// ---- the object -------------------------------------------------------------------

const ModbusBoardForm<VibBoard> VibBoard::kForm{
    VIB_START_SIG,
    VIB_STOP_SIG,
    VIB_CONFIG_REQ_SIG,
    VIB_OUTPUT_REQ_SIG,
    VIB_TRANSFER_START_SIG,
    VIB_POLL_TIMEOUT_SIG,
    VIB_TRANSFER_TIMEOUT_SIG,
    QEvt{VIB_CONFIG_DONE_SIG, 0, 0},
    QEvt{VIB_REQUEST_DONE_SIG, 0, 0},
    "VIB_busy",
    VIB_POLL_TICKS,
    VIB_SETTLE_TICKS,
    &VibBoard::stopped,
    &VibBoard::running,
    &VibBoard::idle,
    &VibBoard::busy,
    &VibBoard::polling,
    &VibBoard::configuring,
    &VibBoard::writing,
    &VibBoard::transfer,
    &VibBoard::commFailure,
    &VibBoard::writeTake,
    &VibBoard::writeSend,
};

VibBoard::VibBoard(QpModbusClient* client)
    : ModbusBoard(&VibBoard::initial, kForm, VIB_FIRMWARE, client, vib::SLAVE)
{
    oib::samplesClear();
    // Published last, so the object can be found only once the oil samples have been cleared.
    g_object.publish(this);
}

VibBoard::~VibBoard() { g_object.withdraw(this); }

void VibBoard::e37FlagClear()
{
    // Resets only the flag and its count; the E37 error and the LON alarm stay as they are. A new
    // fault then needs the full run of high readings again.
    aifFault_.store(0);
    aifCounter_.store(0);
}

void VibBoard::writeTake(QEvt const* e)
{
    // The values are copied out because QP recycles a dynamic event once its handlers are done,
    // while writeSend needs them afterwards.
    const auto* w = static_cast<const VibOutputEvent*>(e);
    pendingRegister_ = w->reg;
    writeWord_[0] = w->value;
    requester_ = w->requester;
}

void VibBoard::writeSend()
{
    // Uses the register and word that writeTake stored, so writeTake has to run first.
    record_.posted(QpModbusClient_singleRegisterWrite(client_, vib::SLAVE, pendingRegister_, VIB_RETRIES, writeWord_,
                                                     &record_.request, this));
}

// ---- states -----------------------------------------------------------------------

QState VibBoard::initial(QEvt const*) { return tran(&VibBoard::stopped); }

QState VibBoard::stopped(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // A stop is complete only on entry here, so this is where its requester gets the answer.
        answer(stopRequester_, VIB_REQUEST_DONE_SIG);
        return handled();
    case VIB_START_SIG:
        return startTaken(e);
    default:
        return notRunningForm(e);
    }
}

QState VibBoard::running(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The first read publishes both status events for any valve not reporting 0.
        lastValveStatus_.fill(0);
        return handled();
    case QSIG_INIT:
        // boardMissing_ is deliberately absent from this list: a restart after a failure still
        // reads as missing until recoveryCheck clears it.
        configRetry_ = 0;
        fibResetPending_ = 0;
        recovery_ = 0;
        oib::runningClear();
        return tran(&VibBoard::idle);
    default:
        return runningForm(e);
    }
}

QState VibBoard::idle(QEvt const* e) { return idleForm(e); }

// Parent of the request states: a request that fails in any of them and is not handled there ends
// up in commFailure through these cases.
QState VibBoard::busy(QEvt const* e)
{
    switch (e->sig) {
    case MBC_REPLY_TIMEOUT:
        record_.taken(e);
        UIC_TRACE(" Because of MBC_REPLY_TIMEOUT \n");
        return tran(&VibBoard::commFailure);
    case MBC_ERROR_RETURNED:
        record_.taken(e);
        UIC_TRACE(" Because of MBC_ERROR_RETURNED \n");
        return tran(&VibBoard::commFailure);
    case MBC_BAD_REPLY_FOUND:
    // A cancelled request counts as a communication failure too and leaves the same trace text as
    // a bad reply.
    case MBC_REQUEST_CANCELLED:
        record_.taken(e);
        UIC_TRACE(" Because of MBC_BAD_REPLY_FOUND \n");
        return tran(&VibBoard::commFailure);
    default:
        return busyForm(e);
    }
}

QState VibBoard::polling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        record_.posted(QpModbusClient_holdingRegistersRead(client_, vib::SLAVE, vib::POLL_FIRST, vib::POLL_COUNT,
                                                          VIB_RETRIES, wire_, &record_.request, this));
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        // Replies land in wire_ first and reach image_ only when the read succeeded, so readers do
        // not see data from a failed poll. Both arrays are indexed by register number.
        for (std::uint16_t r = vib::POLL_FIRST; r < vib::POLL_FIRST + vib::POLL_COUNT; ++r)
            image_[r].store(wire_[r]);
        // Decoding runs before the transition to idle; the writes it asks for wait in the queue
        // until this event is finished.
        statusDecode();
        return tran(&VibBoard::idle);
    default:
        break;
    }
    return super(&VibBoard::busy);
}

QState VibBoard::configuring(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The whole block is sent, so registers that VIB_configWrite does not set go out with
        // whatever value the image holds.
        for (std::uint16_t r = vib::CONFIG_FIRST; r < vib::CONFIG_FIRST + vib::CONFIG_REGISTERS; ++r)
            wire_[r] = image_[r].load();
        record_.posted(QpModbusClient_holdingRegistersWrite(client_, vib::SLAVE, vib::CONFIG_FIRST,
                                                           vib::CONFIG_REGISTERS, VIB_RETRIES, wire_, &record_.request,
                                                           this));
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        answer(requester_, VIB_CONFIG_DONE_SIG);
        return tran(&VibBoard::settle);
    default:
        break;
    }
    return super(&VibBoard::busy);
}

QState VibBoard::settle(QEvt const* e)
{
    switch (e->sig) {
    case VIB_POLL_TIMEOUT_SIG:
        answer(requester_, VIB_CONFIG_DONE_SIG);
        // A successful configuration does not clear the missing flag by itself; it only starts the
        // recovery, which recoveryCheck completes after several more good polls.
        if (boardMissing_.load() != 0) {
            recovery_ = 1;
            UIC_TRACE(" reset_vib_board_missing set to true ");
        }
        return tran(&VibBoard::idle);
    default:
        return settleForm(e, &VibBoard::busy);
    }
}

QState VibBoard::writing(QEvt const* e) { return writingForm(e); }

QState VibBoard::transfer(QEvt const* e) { return transferForm(e); }

QState VibBoard::commFailure(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // Zeroing the image makes the register getters return 0 during the failure instead of
        // values from the last good poll.
        for (auto& word : image_)
            word.store(0);
        const VibServices& sv = VIB_services();
        // The state sent reports the board-missing flag as it stood before.
        if (sv.filter_main_state() == FILTER_STEP_VIB_REPORT)
            sv.vib_state_send();
        // The port is opened again once per failure after a good period.
        if (boardMissing_.load() == 0)
            sv.port_reopen();
        // A recovery that was under way is abandoned; another successful configuration is needed
        // to start it again.
        recovery_ = 0;
        configRetry_ = 0;
        // Set before the vats hear of the failure, so that whoever reacts to
        // it already reads the board as missing.
        boardMissing_.store(1);
        for (std::uint32_t vat = 0; vat < VAT_ID_COUNT; ++vat)
            QF_publish_(qf::new_event<VibCommFailEvent>(VIB_STATUS_COMM_FAIL, vat));
        return handled();
    }
    case VIB_START_SIG:
        // Forgets the requester of the request that failed before the new start is taken.
        requester_ = nullptr;
        return startTaken(e);
    case VIB_STOP_SIG:
        return stopTaken(e);
    default:
        return notRunningForm(e);
    }
}

// ---- the status decode ------------------------------------------------------------------

void VibBoard::statusDecode()
{
    // Runs after each good poll. The error checks are suspended while the board is missing, but
    // recording, redrive, events, recovery and the cached status values continue.
    const VibServices& sv = VIB_services();
    std::array<std::uint8_t, VIB_VALVE_ERROR_CODES> valve_errors{};
    NVM_paramGet(VALVE_ERROR_FLAGS, valve_errors.data());
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);

    oib::samplesRecord(imageGet(vib::REG_OIB_RIGHT), imageGet(vib::REG_OIB_LEFT));
    airSwitchCheck(energy);
    valveRedrive();
    statusEventsPublish();
    oib::detect(imageGet(vib::REG_OIB_RIGHT), imageGet(vib::REG_OIB_LEFT));

    if (boardMissing_.load() == 0) {
        // The valve and probe checks follow the state of the right vat only.
        const std::uint8_t s = sv.vat_state(VAT_ID_RIGHT);
        if (s != VAT_STATE_OFF && s != VAT_STATE_FILTER && s != VAT_STATE_FAULTED) {
            // The hi-limit test skips the probe and oil checks, yet valves left open are still
            // looked for.
            if (s != VAT_STATE_HILIMIT_TEST) {
                aifProbeCheck();
                oib::e65Watch(imageGet(vib::REG_OIB_RIGHT));
            }
            valvesLeftOpenCheck(s);
        }
        closedValvesClear(valve_errors);
        // Done after closedValvesClear, which uses these flags to decide what to reset. Clearing
        // them with the vat off lets a valve that is still open be reported again later.
        if (s == VAT_STATE_OFF)
            valveOpenReported_.fill(0);
    }

    // Runs even while the board is missing, since this is the step that ends that condition.
    recoveryCheck();

    board_version_store(*this, vib::REG_VERSION, vib::VERSION_WORDS, VIB_VERSION_BASE);
    // Only the exact register value 1 gives 1; every other value is stored as 0.
    status642_.store(imageGet(vib::REG_STATUS_642) == 1 ? 1 : 0);
    statusBytes_[0].store(imageGet(vib::REG_STATUS_BYTE_0) == 1 ? 1 : 0);
    statusBytes_[1].store(imageGet(vib::REG_STATUS_BYTE_1) == 1 ? 1 : 0);
    // Keeps just the low byte: 0x1234 is stored as 0x34.
    statusBytes_[2].store(static_cast<std::uint8_t>(imageGet(vib::REG_STATUS_BYTE_2) & 0xFF));
}

void VibBoard::airSwitchCheck(std::uint32_t energy)
{
    // The air switches matter only on electric fryers. For other energy types the counts and the
    // posted mark are reset, so a later change to electric starts fresh.
    if (energy != ENERGY_ELECTRIC) {
        NVM_paramSetValue(AIR_SWITCH_ERROR_POSTED, 0);
        airCounter_.fill(0);
        return;
    }
    const VibServices& sv = VIB_services();
    const std::uint8_t left = sv.vat_state(VAT_ID_LEFT);
    const std::uint8_t right = sv.vat_state(VAT_ID_RIGHT);
    // Saturates instead of wrapping: 3 becomes 4, and 4 stays 4.
    const auto count_up = [](std::uint8_t& c) { c = std::min<std::uint8_t>(c + 1, AIR_COUNT_LIMIT); };
    if (left == VAT_STATE_OFF) {
        airCounter_[VAT_ID_LEFT] = 0;
    } else if (imageGet(vib::REG_AIR_SWITCH_LEFT) == 1) {
        airCounter_[VAT_ID_LEFT] = 0;
        UIC_TRACE("LEFT AIR detected");
    } else {
        count_up(airCounter_[VAT_ID_LEFT]);
        UIC_TRACE("LEFT AIR not detected");
    }
    if (right == VAT_STATE_OFF) {
        airCounter_[VAT_ID_RIGHT] = 0;
    } else if (imageGet(vib::REG_AIR_SWITCH_RIGHT) == 1) {
        airCounter_[VAT_ID_RIGHT] = 0;
    } else {
        count_up(airCounter_[VAT_ID_RIGHT]);
        UIC_TRACE("RIGHT AIR not detected");
    }
    // The posted mark is withdrawn when both vats are off. Detected air resets only the counts, so
    // the error is not posted a second time while either vat is still on.
    if (left == VAT_STATE_OFF && right == VAT_STATE_OFF) {
        NVM_paramSetValue(AIR_SWITCH_ERROR_POSTED, 0);
    } else if ((airCounter_[VAT_ID_LEFT] == AIR_COUNT_LIMIT || airCounter_[VAT_ID_RIGHT] == AIR_COUNT_LIMIT) &&
               NVM_paramGetValue(AIR_SWITCH_ERROR_POSTED) == 0) {
        // One vat reaching the limit is enough, but the error is posted for both.
        sv.energy_type_error(VAT_ID_RIGHT);
        sv.energy_type_error(VAT_ID_LEFT);
        NVM_paramSetValue(AIR_SWITCH_ERROR_POSTED, 1);
    }
}

void VibBoard::valveRedrive()
{
    // When the board asks for a redrive, the last remembered command is sent again; any remembered
    // value other than 1 is sent as 0. The valve number doubles as the output number here.
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        if (imageGet(vib::REG_VALVE_STATUS + valve) == vib::VALVE_REDRIVE)
            VIB_OutputDrive(this, valve, valveCommand_[valve].load() == 1 ? 1 : 0, this);
}

void VibBoard::statusEventsPublish()
{
    // The drain valve has its own event, while the return valves share one, published once per
    // poll however many of them changed.
    const std::uint16_t drain = imageGet(vib::REG_VALVE_STATUS + vib::VALVE_DV2);
    if (drain != lastValveStatus_[vib::VALVE_DV2]) {
        lastValveStatus_[vib::VALVE_DV2] = drain;
        QF_publish_(&kValveStatus);
    }
    bool changed = false;
    // Starts at RV1, so the drain valve must keep a lower number than the return valves. Every
    // valve's last status is updated even after a change has been found.
    for (std::uint8_t valve = vib::VALVE_RV1; valve < vib::VALVE_COUNT; ++valve) {
        const std::uint16_t status = imageGet(vib::REG_VALVE_STATUS + valve);
        changed = changed || status != lastValveStatus_[valve];
        lastValveStatus_[valve] = status;
    }
    if (changed)
        QF_publish_(&kInputStatus);
}

void VibBoard::aifProbeCheck()
{
    const VibServices& sv = VIB_services();
    // High readings are counted until they become an E37 fault; a normal reading resets the count
    // and withdraws the fault. Readings of 0 or exactly 5000 do neither, so they leave a running
    // count untouched.
    const std::uint16_t aif = imageGet(vib::REG_AIF_TEMP_RIGHT);
    if (getDemoMode() != 0)
        return;
    if (aif > AIF_FAULT_ABOVE) {
        // Once the fault stands or the count has passed its limit, counting stops, which also
        // keeps the 8-bit counter from wrapping.
        if (aifFault_.load() != 0 || aifCounter_.load() > AIF_FAULT_READS)
            return;
        const std::uint8_t count = static_cast<std::uint8_t>(aifCounter_.load() + 1);
        aifCounter_.store(count);
        // Counting from 0, the 60th high reading makes 60 > 59 and raises the fault, once.
        if (count > AIF_FAULT_READS) {
            sv.error_set(VAT_ERROR_E37, ERROR_KIND_RIGHT);
            sv.lon_alarm(LON_AIF_ALARM, VAT_ID_RIGHT, 1);
            aifFault_.store(1);
        }
    } else if (aif != 0 && aif < AIF_FAULT_ABOVE) {
        aifCounter_.store(0);
        if (aifFault_.load() != 0) {
            sv.error_clear(VAT_ERROR_E37, ERROR_KIND_RIGHT);
            // The LON alarm is switched off only if the top-off alarm is not active for the same
            // vat; the E37 error is cleared either way.
            if (sv.top_off_alarm(VAT_ID_RIGHT) == 0)
                sv.lon_alarm(LON_AIF_ALARM, VAT_ID_RIGHT, 0);
            aifFault_.store(0);
        }
    }
}

void VibBoard::valvesLeftOpenCheck(std::uint8_t state)
{
    const VibServices& sv = VIB_services();
    // An open valve is an error only when nothing explains it: no filtration, no valve check, the
    // board not reporting all closed and no valve error already set. This is tested once before
    // the loop, so one poll can still report several valves.
    if (sv.filter_active_vat() != FIB_NO_VAT || sv.filter_status() != 0 || imageGet(vib::REG_ALL_CLOSED) != 0 ||
        state == VAT_STATE_VALVE_CHECK || sv.any_valve_error() != 0)
        return;
    const std::uint32_t return_valves = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    for (const auto& row : kLeftOpen) {
        if (!row.fitted(return_valves) || valveOpenReported_[row.valve] != 0 ||
            !not_closed(imageGet(vib::REG_VALVE_STATUS + row.valve)))
            continue;
        if (row.code == DRAIN_ERROR) {
            UIC_TRACE("vAt_Drain_Valve_Open(VAT_ID_RIGHT);");
            sv.drain_valve_open_error(VAT_ID_RIGHT);
        } else {
            sv.valve_error_set(static_cast<std::uint8_t>(row.code), 1);
        }
        // Limits the report to once per opening; the mark goes when the valve is seen closed or
        // the vat is off.
        valveOpenReported_[row.valve] = 1;
    }
}

void VibBoard::closedValvesClear(const std::array<std::uint8_t, VIB_VALVE_ERROR_CODES>& valve_errors)
{
    const VibServices& sv = VIB_services();
    for (const auto& row : kClosedClears) {
        if (imageGet(vib::REG_VALVE_STATUS + row.valve) != vib::VALVE_CLOSED)
            continue;
        // An error counts as present if this object reported it or if its stored flag is set,
        // which also covers errors raised elsewhere. Example: RV1 closed with only code 1 stored
        // resets codes 0 and 1.
        bool flagged = valveOpenReported_[row.valve] != 0;
        for (std::int8_t code : row.codes)
            flagged = flagged || (code != NO_CODE && valve_errors[static_cast<std::size_t>(code)] != 0);
        if (!flagged)
            continue;
        for (std::int8_t code : row.codes)
            if (code != NO_CODE)
                sv.valve_error_reset(static_cast<std::uint8_t>(code));
        valveOpenReported_[row.valve] = 0;
        if (row.trace != nullptr)
            UIC_TRACE("%s", row.trace);
    }
}

void VibBoard::recoveryCheck()
{
    const VibServices& sv = VIB_services();
    const std::uint16_t asks = imageGet(vib::REG_CONFIG_REQUEST);
    if (asks == 1)
        VIB_configWrite(this, nullptr);
    // The short circuit matters: the counter advances only while the board is missing and not
    // asking for its configuration.
    if (boardMissing_.load() != 0 && asks == 0 && ++configRetry_ > CONFIG_RETRY_LIMIT) {
        VIB_configWrite(this, nullptr);
        configRetry_ = 0;
    }
    if (recovery_ != 0 && ++recoveryCounter_ > RECOVERY_READS) {
        recovery_ = 0;
        recoveryCounter_ = 0;
        // Cleared before vib_state_send below, so the state sent already shows the board as
        // present.
        boardMissing_.store(0);
        // With filtration active the FIB reset is held here to be sent by the step below;
        // otherwise it is left in parameters as pending.
        if (NVM_paramGetValue(FILTRATION_ACTIVE) == 1) {
            fibResetPending_ = 1;
        } else {
            NVM_paramSetValue(FIB_RESET_VALUE, FIB_RESET_VALUE_CALLED);
            NVM_paramSetValue(FIB_RESET_SEND_PENDING, 1);
        }
        sv.duplicate_unit_clear();
        sv.vib_state_send();
    }
    if (fibResetPending_ != 0 && ++configRetry_ > FIB_RESET_READS) {
        sv.fib_reset_send(FIB_RESET_REQUEST);
        UIC_TRACE("FIB RESET SENT ");
        configRetry_ = 0;
        fibResetPending_ = 0;
    }
}

// ---- the firmware transfer's requests ----------------------------------------------------

bool VibBoard::resetSend()
{
    writeWord_[0] = 1;
    return QpModbusClient_singleRegisterWrite(client_, vib::SLAVE, vib::REG_RESET, FW_COMMAND_RETRIES, writeWord_,
                                              &record_.request, this);
}

bool VibBoard::finalReadSend()
{
    // Reads the same registers as a normal poll, into the same buffer, but with the retry count
    // for firmware commands.
    return QpModbusClient_holdingRegistersRead(client_, vib::SLAVE, vib::POLL_FIRST, vib::POLL_COUNT,
                                               FW_COMMAND_RETRIES, wire_, &record_.request, this);
}

void VibBoard::finalReadTaken()
{
    // Only refreshes the image: statusDecode is not called, so this read raises no events or
    // errors.
    for (std::uint16_t r = vib::POLL_FIRST; r < vib::POLL_FIRST + vib::POLL_COUNT; ++r)
        image_[r].store(wire_[r]);
}

void VibBoard::versionClear()
{
    for (std::uint16_t i = 0; i < vib::VERSION_WORDS; ++i)
        image_[vib::REG_VERSION + i].store(0);
}

void VibBoard::imageRejected(QActive* requester)
{
    // Without a requester the rejection is dropped, as there is nobody to tell.
    if (requester != nullptr)
        QACTIVE_POST(requester, &kImageSizeBad);
}

// ---- construction and access ---------------------------------------------------------------

void VIB_setServices(const VibServices* services)
{
    g_services.set(services);
}

const VibServices& VIB_services() { return g_services(); }

void VIB_init(QpModbusClient* client)
{
    g_object.init("VIB_init", LOC_INIT_TWICE, client);
}

VibBoard* VIB_getAO()
{
    return g_object.get("VIB_getAO", LOC_NOT_BUILT);
}

void VIB_start(VibBoard* vib, QActive* requester)
{
    if (!check(vib, "VIB_start"))
        return;
    // Set in the caller at once, before the start event is handled, so a VIB_configWrite made
    // right after this call already finds the board enabled.
    vib->enabledSet(1);
    post_control(vib, VIB_START_SIG, requester);
}

void VIB_stop(VibBoard* vib, QActive* requester)
{
    if (!check(vib, "VIB_stop"))
        return;
    vib->enabledSet(0);
    post_control(vib, VIB_STOP_SIG, requester);
}

void VIB_configWrite(VibBoard* vib, QActive* requester)
{
    if (!check(vib, "VIB_configWrite"))
        return;
    const std::uint32_t valves = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    // A count outside 1 to 3 leaves the register in the image unchanged instead of sending an
    // impossible value; an unknown energy type below is handled the same way.
    if (valves >= 1 && valves <= 3)
        vib->imageSet(vib::REG_RETURN_VALVES, static_cast<std::uint16_t>(valves * vib::RETURN_VALVES_SCALE));
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    if (energy <= ENERGY_ELECTRIC)
        vib->imageSet(vib::REG_ENERGY_TYPE, static_cast<std::uint16_t>(energy));
    if (vib->enabledGet() == 0)
        qf::assert_report("VIB_configWrite", LOC_NOT_ENABLED);
    post_control(vib, VIB_CONFIG_REQ_SIG, requester);
}

void VIB_OutputDrive(VibBoard* vib, std::uint8_t output, std::uint8_t on, QActive* requester)
{
    if (!check(vib, "VIB_OutputDrive"))
        return;
    UIC_TRACE("VIB_OutputDrive: %u", output);
    if (output >= kOutputs.size()) {
        qf::assert_report("VIB_OutputDrive", LOC_BAD_OUTPUT);
        return;
    }
    if (output == VIB_OUTPUT_OIB_RIGHT || output == VIB_OUTPUT_OIB_LEFT) {
        // With this parameter set, a monitor request ends here: nothing is queued and the
        // requester gets no answer from it.
        if (NVM_paramGetValue(BASIC_AUTO_FILTER) != 0)
            return;
        const std::uint8_t vat = output == VIB_OUTPUT_OIB_RIGHT ? VAT_ID_RIGHT : VAT_ID_LEFT;
        // A value other than 0 or 1 changes no monitoring but is still written to the register.
        if (on == 1)
            oib::monitorStart(vat);
        else if (on == 0)
            oib::monitorStop(vat);
    }
    const OutputRow& row = kOutputs[output];
    // Remembered at once rather than when the write succeeds, so that valveRedrive repeats the
    // newest command. Both outputs of a valve share one slot: outputs 1 and 6 both overwrite valve
    // 1.
    if (row.valve >= 0)
        vib->valveCommandSet(static_cast<std::uint8_t>(row.valve), on);
    QACTIVE_POST(vib, qf::new_event<VibOutputEvent>(VIB_OUTPUT_REQ_SIG, row.reg, std::uint16_t{on}, requester));
}

void VIB_firmwareTransferStart(VibBoard* vib, QActive* requester)
{
    if (check(vib, "VIB_firmwareTransferStart"))
        post_control(vib, VIB_TRANSFER_START_SIG, requester);
}

// ---- reads --------------------------------------------------------------------------------------

std::uint16_t VIB_valveStatusGet(VibBoard* vib, std::uint8_t valve)
{
    if (!check(vib, "VIB_valveStatusGet") || valve >= vib::VALVE_COUNT)
        return 0;
    return vib->imageGet(vib::REG_VALVE_STATUS + valve);
}

std::uint16_t VIB_aifTempGet(VibBoard* vib, std::uint8_t vat)
{
    if (!check(vib, "VIB_aifTempGet") || vat >= VAT_ID_COUNT)
        return 0;
    const std::uint16_t reg = vat == VAT_ID_RIGHT ? vib::REG_AIF_TEMP_RIGHT : vib::REG_AIF_TEMP_LEFT;
    // Demo mode puts its fixed temperature into the image itself, so other readers of this
    // register see it too until the next poll overwrites it.
    if (getDemoMode() != 0)
        vib->imageSet(reg, DEMO_AIF_TEMPERATURE);
    return vib->imageGet(reg);
}

void VIB_versionStore(VibBoard* vib)
{
    if (!check(vib, "VIB_versionStore"))
        return;
    board_version_store(*vib, vib::REG_VERSION, vib::VERSION_WORDS, VIB_VERSION_BASE);
}

void VIB_versionClear(VibBoard* vib)
{
    if (!check(vib, "VIB_versionClear"))
        return;
    board_version_clear(*vib, vib::REG_VERSION, vib::VERSION_WORDS, VIB_VERSION_BASE);
}

std::uint8_t VIB_boardMissingGet()
{
    // Uses find instead of get, so asking before the object exists simply gives 0.
    const VibBoard* vib = g_object.find();
    return vib != nullptr ? vib->boardMissingGet() : 0;
}

std::uint8_t VIB_e37FlagGet(std::uint8_t vat, VibBoard* vib)
{
    if (!check(vib, "VIB_e37FlagGet"))
        return 0;
    // The probe fault is tracked for the right vat only; any other vat reads 0.
    return vat == VAT_ID_RIGHT ? vib->e37FlagGet() : 0;
}

void VIB_e37FlagClear(VibBoard* vib, std::uint8_t vat)
{
    if (check(vib, "VIB_e37FlagClear") && vat == VAT_ID_RIGHT)
        vib->e37FlagClear();
}

std::uint8_t VIB_status642Get()
{
    const VibBoard* vib = g_object.find();
    // Holds the value of the last decode. A communication failure zeroes the image but not this
    // copy, unlike the register read in VIB_reg142Get.
    return vib != nullptr ? vib->status642Get() : 0;
}

std::uint16_t VIB_reg142Get()
{
    const VibBoard* vib = g_object.find();
    return vib != nullptr ? vib->imageGet(vib::REG_142) : 0;
}

std::uint16_t get_VIB_in_all_valve_close()
{
    const VibBoard* vib = g_object.find();
    // Reads 0 after a communication failure, so 0 does not prove that a valve is open.
    return vib != nullptr ? vib->imageGet(vib::REG_ALL_CLOSED) : 0;
}

std::uint8_t VIB_statusByte0Get()
{
    const VibBoard* vib = g_object.find();
    return vib != nullptr ? vib->statusByteGet(0) : 0;
}

std::uint8_t VIB_statusByte1Get()
{
    const VibBoard* vib = g_object.find();
    return vib != nullptr ? vib->statusByteGet(1) : 0;
}

std::uint8_t VIB_statusByte2Get()
{
    const VibBoard* vib = g_object.find();
    // Returns the register's full low byte, whereas status bytes 0 and 1 are reduced to 0 or 1.
    return vib != nullptr ? vib->statusByteGet(2) : 0;
}
