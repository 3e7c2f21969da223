/*
 * Runs one temperature board per vat as an active object that speaks Modbus. The SIB_ functions
 * check the board, prepare values in the caller's thread and post events; the state machine turns
 * these into bus requests and moves on when a reply arrives. A poll reads the input registers and
 * then the discrete inputs into a shared image, from which the read functions answer without
 * touching the bus. A configuration is stored under a lock first and then sent in fixed steps:
 * latch reset, block write, apply, settle. A communication failure zeroes the image and holds the
 * board until it is started or stopped again.
 */
#include "control/boards/sib_board.h"

#include "can/tech_mode.h"
#include "control/boards/board_temperature.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/os_layer.h"
#include "platform/platform_signals.h"
#include "platform/services_slot.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/vat_views/vat_view_states.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <utility>

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_BAD_VAT = 11;
constexpr int LOC_NOT_BUILT = 12;
constexpr int LOC_NOT_ENABLED = 14;
constexpr int LOC_BAD_COIL = 16;

constexpr std::uint16_t TECH_HEAT_DUTY = 100;
constexpr std::uint8_t VIEW_STATE_MELT = ngVAT_MeltState;
constexpr std::uint16_t DEMO_TEMPERATURE = 3600;
constexpr std::uint8_t PRODUCT_FIELD_COOK_TEMP = 3;

// A constant event without data, so an immediate answer needs no allocation.
constexpr QEvt kRequestDone{SIB_REQUEST_DONE_SIG, 0, 0};

// Holds the board of each vat: the constructor publishes it and the destructor withdraws it.
qf::Published<SibBoard, sib::VAT_COUNT> g_boards;

// ---- services -------------------------------------------------------------------

void tap_wait(int ms) { os_dly_wait(ms); }

// Filled by position, so the order must follow the members of SibServices. The two lambdas turn a
// vat number into the vat manager object that the getters want.
constexpr SibServices kDefaultServices{
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat) { return VAT_offStateGet(VAT_getAO(vat)); },
    CAN_techModeGet,
    GUI_App_HeatIndicator_Show,
    GUI_App_HeatIndicator_Remove,
    GUI_App_IsOnHomeScreen,
    GUI_App_SwitchVatOff,
    gCook_FindLaneTimerWidget,
    gLaneProducts_FindButtonById,
    tap_wait,
    VIB_shortMeltCycleGet,
    VIB_oibTimeCountGet,
    VIB_meltThresholdGet,
};
ServicesSlot<SibServices> g_services{kDefaultServices};

// ---- the configuration block ----------------------------------------------------

namespace cfg {
// Positions within the configuration block; position n goes to board register
// sib::REG_CONFIG_FIRST + n.
constexpr std::uint16_t R_FLAGS = 0;
constexpr std::uint16_t R_BLOWER = 1;
constexpr std::uint16_t R_FIELD_11 = 2;
constexpr std::uint16_t R_FIELD_12 = 3;
constexpr std::uint16_t R_FIELD_13 = 4;
constexpr std::uint16_t R_FIELD_14 = 5;
constexpr std::uint16_t R_HEAT_ON_MS = 6;
constexpr std::uint16_t R_HEAT_OFF_MS = 7;
constexpr std::uint16_t R_9 = 9;
constexpr std::uint16_t R_10 = 10;
constexpr std::uint16_t R_11 = 11;
constexpr std::uint16_t R_CYCLE_MS = 12;
constexpr std::uint16_t R_18 = 18;
constexpr std::uint16_t R_19 = 19;
constexpr std::uint16_t R_21 = 21;

// Fixed values.
constexpr std::uint16_t V_9 = 4600;
constexpr std::uint16_t V_10_LOCALE_1 = 3650;
constexpr std::uint16_t V_10_OTHER = 3800;
constexpr std::uint16_t V_11 = 50;
constexpr std::uint16_t V_18 = 30;
constexpr std::uint16_t V_19 = 2000;
constexpr std::uint16_t V_21 = 900;
// 12 s on in a 36 s cycle; both replace the tuning values while the short melt flag is set.
constexpr std::uint16_t SHORT_MELT_ON_MS = 12000;
constexpr std::uint16_t SHORT_MELT_CYCLE_MS = 36000;
constexpr std::uint16_t MS_PER_S = 1000;
// Tuning fields 13 and 14 are sent multiplied by ten.
constexpr std::uint16_t FIELD_SCALE = 10;

// Register 0, bit 0: gas fryer with tuning field 6 equal to 5.
constexpr std::uint16_t FLAGS_GAS_FIELD6 = 1u << 0;
constexpr std::uint16_t FIELD6_GAS_VALUE = 5;
// Register 1: blower type code in bits 0..2, gas in bit 3, option off in bit 4.
constexpr std::uint16_t BLOWER_GAS = 1u << 3;
constexpr std::uint16_t BLOWER_OPTION_OFF = 1u << 4;

// Vat-tuning fields.
constexpr std::uint8_t F_6 = 6, F_11 = 11, F_12 = 12, F_13 = 13, F_14 = 14, F_MELT_ON = 17, F_CYCLE = 18,
                       F_MIN_ON = 21, F_MIN_OFF = 22, F_MELT_OFF = 23;

// Maps the value of the blower parameter to the code in the low three bits of register 1.
struct BlowerCode {
    std::uint8_t type;
    std::uint16_t code;
    const char* name;
};
// Codes start at 1, so 0 in those bits means that no blower type was given.
constexpr std::array<BlowerCode, 4> kBlowerCodes{{
    {0, 1, "AC NO SWITCH"},
    {1, 2, "DC NO SWITCH"},
    {2, 3, "AC SWITCH"},
    {3, 4, "DC SWITCH"},
}};
}  // namespace cfg

// The result must fit 16 bits, so the tuning times may be at most 65 s (65000).
std::uint16_t ms(std::uint16_t seconds) { return static_cast<std::uint16_t>(seconds * cfg::MS_PER_S); }

// Gathers the whole block from parameters, the vat's tuning record, the view state and the
// oil-in-basin monitor. It only reads, and SIB_configWrite stores the result.
std::array<std::uint16_t, sib::CONFIG_REGISTERS> config_block_build(std::uint8_t vat)
{
    using namespace cfg;
    const SibServices& sv = SIB_services();
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    auto field = [&](std::uint8_t f) { return NVM_vatLibFieldGetValue(f, tuning); };
    std::uint8_t view = 0;
    NVM_vatViewStateGet(vat, &view);
    std::uint8_t view_right = 0;
    NVM_vatViewStateGet(VAT_ID_RIGHT, &view_right);
    const bool locale_1 = NVM_paramGetValue(LOCALE_TYPE) == 1;
    const bool short_melt = sv.short_melt_cycle() != 0;

    // Starts as zeros, so a register not assigned below is sent as 0.
    std::array<std::uint16_t, sib::CONFIG_REGISTERS> b{};
    if (energy == 0 && field(F_6) == FIELD6_GAS_VALUE)
        b[R_FLAGS] |= FLAGS_GAS_FIELD6;
    // The type code is sent for gas fryers only, and then outside demo mode on fryers other than
    // the KT20, or whenever the right vat's view state is 1.
    if (energy == 0 &&
        ((getDemoMode() == 0 && NVM_paramGetValue(FRYER_TYPE) != FRYER_TYPE_KT20) || view_right == 1)) {
        const std::uint32_t type = NVM_paramGetValue(BLOWER_TYPE);
        const auto* code = std::find_if(kBlowerCodes.begin(), kBlowerCodes.end(),
                                        [&](const BlowerCode& c) { return c.type == type; });
        // An unknown blower type leaves the code bits at 0.
        if (code != kBlowerCodes.end()) {
            b[R_BLOWER] |= code->code;
            UIC_TRACE("%s", code->name);
        } else {
            UIC_TRACE("DEFAULT HIT");
        }
    }
    // The parts of register 1 are combined by or. Gas with blower type 2 and the option off gives
    // 3 + 8 + 16 = 27.
    if (energy == 0)
        b[R_BLOWER] |= BLOWER_GAS;
    if (NVM_paramGetValue(SIB_CONFIG_OPTION) == 0)
        b[R_BLOWER] |= BLOWER_OPTION_OFF;
    b[R_FIELD_11] = field(F_11);
    b[R_FIELD_12] = field(F_12);
    b[R_FIELD_13] = static_cast<std::uint16_t>(field(F_13) * FIELD_SCALE);
    b[R_FIELD_14] = static_cast<std::uint16_t>(field(F_14) * FIELD_SCALE);

    // Melt heating also applies outside the melt view: on gas, while the oil-in-basin countdown
    // still runs and the vat is no warmer than its ready threshold. With a cook temperature of 350
    // that threshold is 335.
    const bool melt_on = view == VIEW_STATE_MELT ||
                         (GUI_App_GetActualTempAO(vat) <= sv.melt_threshold(vat) && energy == 0 &&
                          sv.oib_time_count(vat) > 0 && NVM_paramGetValue(BASIC_AUTO_FILTER) == 0);
    if (melt_on) {
        b[R_HEAT_ON_MS] = ms(field(F_MELT_ON));
        UIC_TRACE("Melt ON set");
    } else {
        b[R_HEAT_ON_MS] = ms(field(F_MIN_ON));
        UIC_TRACE("Minimum Heat ON set");
    }
    // Comes after the choice above because it overrides either on time.
    if (short_melt)
        b[R_HEAT_ON_MS] = SHORT_MELT_ON_MS;
    // Goes by the view state alone, so a melt on time chosen through the countdown is paired with
    // the minimum off time.
    if (view == VIEW_STATE_MELT) {
        b[R_HEAT_OFF_MS] = ms(field(F_MELT_OFF));
        UIC_TRACE("Melt OFF set");
    } else {
        b[R_HEAT_OFF_MS] = ms(field(F_MIN_OFF));
        UIC_TRACE("Minimum Heat OFF set");
    }
    // SIB_expectedEcho derives the same value from the same parameter; change the two together.
    b[sib::REG_CONFIG_ECHOED] = locale_1 ? sib::ECHO_LOCALE_1 : sib::ECHO_OTHER;
    b[R_9] = V_9;
    b[R_10] = locale_1 ? V_10_LOCALE_1 : V_10_OTHER;
    b[R_11] = V_11;
    b[R_CYCLE_MS] = ms(field(F_CYCLE));
    // Must follow the tuning value it replaces, and belongs with the short on time set above.
    if (short_melt) {
        b[R_CYCLE_MS] = SHORT_MELT_CYCLE_MS;
        UIC_TRACE("duty cycle 36");
    }
    b[R_18] = V_18;
    b[R_19] = V_19;
    b[R_21] = V_21;
    return b;
}

}  // namespace

namespace {

bool check(const SibBoard* sib, const char* where) { return modbus_board_check(sib, where); }

void post_control(SibBoard* sib, QSignal sig, QActive* requester)
{
    // The requester travels in the event, so the board can answer it once the work is done. Null
    // means that nobody waits.
    QACTIVE_POST(sib, qf::new_event<SibControlEvent>(sig, requester));
}

void post_write(SibBoard* sib, std::uint8_t kind, std::uint16_t address, std::uint16_t value, QActive* requester)
{
    // Coil and register writes share one signal; kind tells writeSend which of them to issue.
    QACTIVE_POST(sib, qf::new_event<SibRequest>(SIB_REQUEST_SIG, kind, address, value, requester));
}

void post_coil(SibBoard* sib, std::uint16_t coil, bool on, QActive* requester)
{
    post_write(sib, SIB_WRITE_COIL, coil, on ? MODBUS_COIL_ON : MODBUS_COIL_OFF, requester);
}

}  // namespace

// Hands the shared board logic this board's signals, timings, states and write functions. The
// entries are matched by position, so the order must follow ModbusBoardForm.
const ModbusBoardForm<SibBoard> SibBoard::kForm{
    SIB_START_SIG,
    SIB_STOP_SIG,
    SIB_CONFIG_REQ_SIG,
    SIB_REQUEST_SIG,
    SIB_TRANSFER_START_SIG,
    SIB_POLL_TIMEOUT_SIG,
    SIB_TRANSFER_TIMEOUT_SIG,
    QEvt{SIB_CONFIG_DONE_SIG, 0, 0},
    QEvt{SIB_REQUEST_DONE_SIG, 0, 0},
    "SIB_busy",
    SIB_POLL_TICKS,
    SIB_SETTLE_TICKS,
    &SibBoard::stopped,
    &SibBoard::running,
    &SibBoard::idle,
    &SibBoard::busy,
    &SibBoard::polling,
    &SibBoard::configuring,
    &SibBoard::writing,
    &SibBoard::transfer,
    &SibBoard::commFailure,
    &SibBoard::writeTake,
    &SibBoard::writeSend,
};

// The slave address is the base plus the vat number, so both boards can share a client.
SibBoard::SibBoard(std::uint8_t vat, QpModbusClient* client)
    : ModbusBoard(&SibBoard::initial, kForm, SIB_FIRMWARE, client, static_cast<std::uint8_t>(sib::SLAVE_BASE + vat)),
      vat_(vat)
{
    g_boards.publish(vat, this);
}

SibBoard::~SibBoard() { g_boards.withdraw(vat_, this); }

SibBoard* SibBoard::find(std::uint8_t vat) { return g_boards.find(vat); }

// Zeroes the same three words as the entry to the running state, here for a new configuration.
void SibBoard::lastWordsClear()
{
    lastStatus_.store(0);
    lastError_.store(0);
    lastInputs_.store(0);
}

void SibBoard::configStore(const std::array<std::uint16_t, sib::CONFIG_REGISTERS>& block)
{
    // Callers store from their own threads while the board object reads the block in blockWrite,
    // hence the lock. The block's set point entry replaces the remembered one too.
    std::lock_guard lock(configLock_);
    config_ = block;
}

std::array<std::uint16_t, sib::CONFIG_REGISTERS> SibBoard::configGet()
{
    // Returns a copy, so the lock is not held while the block goes over the bus.
    std::lock_guard lock(configLock_);
    return config_;
}

void SibBoard::setPointStore(std::uint16_t value)
{
    // Changes the one register in the stored block, so a set point written after a configuration
    // is what SIB_setPointGet reports.
    std::lock_guard lock(configLock_);
    config_[sib::REG_SET_POINT] = value;
}

std::uint16_t SibBoard::setPointRemembered()
{
    std::lock_guard lock(configLock_);
    return config_[sib::REG_SET_POINT];
}

void SibBoard::topOffClear()
{
    topOffCounter_.store(0);
    topOffReported_.store(0);
}

// ---- requests --------------------------------------------------------------------

void SibBoard::coilOnSend(std::uint16_t coil)
{
    // The reply arrives later as MBC_REPLY_OK_SIG in the state that called this.
    record_.posted(
        QpModbusClient_singleCoilWrite(client_, slave_, coil, SIB_RETRIES, coilOnWord_, &record_.request, this));
}

// Copies what writeSend needs into members, because QP may recycle the event once its handler has
// returned. The cast is unchecked, so only SibRequest events may come here.
void SibBoard::writeTake(QEvt const* e)
{
    const auto* w = static_cast<const SibRequest*>(e);
    pendingKind_ = w->kind;
    pendingAddress_ = w->address;
    writeWord_[0] = w->value;
    requester_ = w->requester;
}

void SibBoard::writeSend()
{
    // A kind other than SIB_WRITE_COIL is sent as a register write.
    if (pendingKind_ == SIB_WRITE_COIL)
        record_.posted(QpModbusClient_singleCoilWrite(client_, slave_, pendingAddress_, SIB_RETRIES, writeWord_,
                                                     &record_.request, this));
    else
        record_.posted(QpModbusClient_singleRegisterWrite(client_, slave_, pendingAddress_, SIB_RETRIES, writeWord_,
                                                         &record_.request, this));
}

// ---- states ----------------------------------------------------------------------

QState SibBoard::initial(QEvt const*)
{
    restartCounter_ = 0;
    commFail_[vat_].store(0);
    return tran(&SibBoard::stopped);
}

QState SibBoard::stopped(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Answered on entry, so whoever asked for the stop hears of it once the board really is
        // stopped.
        answer(stopRequester_, SIB_REQUEST_DONE_SIG);
        restartError_ = 0;
        restartCounter_ = 0;
        return handled();
    case QSIG_EXIT:
        // Each start begins without the old mark; commFailure clears it separately because its way
        // out does not pass through here.
        hotHigh1_[vat_].store(0);
        return handled();
    case SIB_START_SIG:
        return startTaken(e);
    case SIB_STOP_SIG:
        return doneAtOnce(e);
    }
    return notRunningForm(e);
}

QState SibBoard::running(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The decode after the first poll thus has no words left from an earlier run to compare
        // with.
        lastStatus_.store(0);
        lastError_.store(0);
        lastInputs_.store(0);
        // The one-second tick drives topOffTick and is received only while running; the exit ends
        // the subscription.
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case QSIG_INIT:
        restartError_ = 0;
        restartCounter_ = 0;
        return tran(&SibBoard::idle);
    case TICK_1S_SIG:
        topOffTick();
        return handled();
    // Handled here, so the signal works from the substates that pass it up.
    case SIB_COMM_FAIL_SIG:
        return tran(&SibBoard::commFailure);
    }
    return runningForm(e);
}

QState SibBoard::idle(QEvt const* e) { return idleForm(e); }

QState SibBoard::busy(QEvt const* e) { return busyForm(e); }

// A poll is two reads in sequence, statusRead and then inputRead, before the board returns to
// idle.
QState SibBoard::polling(QEvt const* e)
{
    if (e->sig == QSIG_INIT)
        return tran(&SibBoard::statusRead);
    return super(&SibBoard::busy);
}

QState SibBoard::statusRead(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        record_.posted(QpModbusClient_inputRegistersRead(client_, slave_, 0, sib::INPUT_REGISTERS, SIB_RETRIES,
                                                        readWords_, &record_.request, this));
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        // The image is filled before it is decoded. Each word is an atomic of its own, so another
        // thread may see words of two polls side by side while this loop runs.
        for (std::size_t i = 0; i < image_.size(); ++i)
            image_[i].store(readWords_[i]);
        statusDecode();
        return tran(&SibBoard::inputRead);
    }
    return super(&SibBoard::polling);
}

QState SibBoard::inputRead(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        record_.posted(QpModbusClient_discreteInputsRead(client_, slave_, 0, sib::DISCRETE_INPUTS, SIB_RETRIES,
                                                        readBits_, &record_.request, this));
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            inputs_[i].store(readBits_[i]);
        // Decoded only after all bits are stored; this ends the poll.
        inputDecode();
        return tran(&SibBoard::idle);
    }
    return super(&SibBoard::polling);
}

// Steps through latchReset, blockWrite, apply and settle. Each step waits for its reply, so a
// later one is not sent before the board has acknowledged the earlier.
QState SibBoard::configuring(QEvt const* e)
{
    if (e->sig == QSIG_INIT)
        return tran(&SibBoard::latchReset);
    return super(&SibBoard::busy);
}

QState SibBoard::latchReset(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The same coil as SIB_vRelayOffWrite, so a configuration also resets the latch; the relay
        // has to be switched on after it.
        coilOnSend(sib::COIL_LATCH_RESET);
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        return tran(&SibBoard::blockWrite);
    }
    return super(&SibBoard::configuring);
}

QState SibBoard::blockWrite(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // Fetched only when the write begins, so a store made since the request was posted is
        // included. The copy is a member, so it outlives this handler.
        blockWords_ = configGet();
        record_.posted(QpModbusClient_holdingRegistersWrite(client_, slave_, sib::REG_CONFIG_FIRST,
                                                           sib::CONFIG_REGISTERS, SIB_RETRIES, blockWords_,
                                                           &record_.request, this));
        return handled();
    }
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        return tran(&SibBoard::apply);
    }
    return super(&SibBoard::configuring);
}

QState SibBoard::apply(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        coilOnSend(sib::COIL_APPLY_CONFIG);
        return handled();
    case MBC_REPLY_OK_SIG:
        record_.taken(e);
        // The requester is answered on the reply to the apply coil, before the settle state is
        // entered.
        answer(requester_, SIB_CONFIG_DONE_SIG);
        return tran(&SibBoard::settle);
    }
    return super(&SibBoard::configuring);
}

QState SibBoard::settle(QEvt const* e) { return settleForm(e, &SibBoard::configuring); }

QState SibBoard::writing(QEvt const* e) { return writingForm(e); }

QState SibBoard::transfer(QEvt const* e) { return transferForm(e); }

// ---- the firmware transfer's requests ---------------------------------------------

bool SibBoard::resetSend()
{
    // The client's result goes back to the caller instead of into record_, unlike the ordinary
    // requests; the retry count differs as well.
    return QpModbusClient_singleCoilWrite(client_, slave_, sib::COIL_RESET, FW_COMMAND_RETRIES, coilOnWord_,
                                          &record_.request, this);
}

bool SibBoard::finalReadSend()
{
    return QpModbusClient_inputRegistersRead(client_, slave_, 0, sib::INPUT_REGISTERS, FW_COMMAND_RETRIES,
                                             readWords_, &record_.request, this);
}

void SibBoard::finalReadTaken()
{
    // Stores the words without decoding them, so the read sets off none of the decode's work.
    for (std::size_t i = 0; i < image_.size(); ++i)
        image_[i].store(readWords_[i]);
}

void SibBoard::versionClear()
{
    for (std::uint16_t i = 0; i < sib::VERSION_WORDS; ++i)
        image_[sib::IN_VERSION + i].store(0);
}

void SibBoard::imageRejected(QActive* requester)
{
    // The event carries the vat number, so a requester serving both boards can tell them apart.
    if (requester != nullptr)
        QACTIVE_POST(requester, qf::new_event<SibStatusEvent>(SIB_IMAGE_SIZE_BAD_SIG, std::uint32_t{vat_}));
}

QState SibBoard::commFailure(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // No temperature can be read any more, so the vat's heat indicator goes.
        SIB_services().heat_indicator_remove(vat_);
        // From here on the read functions return 0 instead of values from the last good poll.
        for (auto& word : image_)
            word.store(0);
        // The flag before the status: whoever the status wakes reads the flag set.
        commFail_[vat_].store(1);
        publish(SIB_STATUS_COMM_FAIL);
        return handled();
    case SIB_START_SIG: {
        // Two parties may be waiting: the one whose request the failure interrupted and the one
        // asking for the start. Both are answered, and a new start goes directly to running.
        QActive* r = requester_of(e);
        answer(requester_, SIB_REQUEST_DONE_SIG);
        answer(r, SIB_REQUEST_DONE_SIG);
        hotHigh1_[vat_].store(0);
        return tran(&SibBoard::running);
    }
    case SIB_STOP_SIG:
        return stopTaken(e);
    }
    return notRunningForm(e);
}

// ---- construction and access -------------------------------------------------------

void SIB_setServices(const SibServices* services)
{
    g_services.set(services);
}

const SibServices& SIB_services() { return g_services(); }

void SIB_init(std::uint8_t vat, QpModbusClient* client)
{
    // The reply timeout is set only when a board was actually built, not after a bad or repeated
    // vat number.
    if (g_boards.init("SIB_init", vat, LOC_BAD_VAT, LOC_INIT_TWICE, vat, client) != nullptr)
        QpModbusClient_setPollTimeOut(client, SIB_REPLY_TIMEOUT_MS);
}

SibBoard* SIB_getAO(std::uint8_t vat) { return g_boards.get("SIB_getAO", vat, LOC_BAD_VAT, LOC_NOT_BUILT); }

void SIB_start(SibBoard* sib, QActive* requester)
{
    if (!check(sib, "SIB_start"))
        return;
    // Enabled in the caller's thread before the event is handled, so a SIB_configWrite directly
    // after this passes its enabled test.
    sib->enabledSet(1);
    post_control(sib, SIB_START_SIG, requester);
}

void SIB_stop(SibBoard* sib, QActive* requester)
{
    if (!check(sib, "SIB_stop"))
        return;
    // Only the call that clears the flag posts a stop. When the board is already disabled, the
    // requester gets its answer at once.
    if (sib->enabledClear()) {
        post_control(sib, SIB_STOP_SIG, requester);
    } else if (requester != nullptr) {
        QACTIVE_POST(requester, &kRequestDone);
    }
}

void SIB_configWrite(SibBoard* sib, QActive* requester)
{
    if (!check(sib, "SIB_configWrite"))
        return;
    // Stored before the request is posted, because blockWrite fetches the block from the store and
    // the event carries only the requester.
    sib->configStore(config_block_build(sib->vat()));
    sib->lastWordsClear();
    if (sib->enabledGet() == 0)
        qf::assert_report("SIB_configWrite", LOC_NOT_ENABLED);
    post_control(sib, SIB_CONFIG_REQ_SIG, requester);
}

void SIB_firmwareTransferStart(SibBoard* sib, QActive* requester)
{
    if (check(sib, "SIB_firmwareTransferStart"))
        post_control(sib, SIB_TRANSFER_START_SIG, requester);
}

void SIB_setPointWrite(SibBoard* sib, QActive* requester, std::uint16_t set_point)
{
    if (!check(sib, "SIB_setPointWrite"))
        return;
    std::uint16_t value = set_point;
    // A set point at or above the limit is replaced by the fallback unless the right vat is in the
    // high-limit test or technician mode is on.
    if (value >= SIB_SET_POINT_LIMIT && SIB_services().vat_state(VAT_ID_RIGHT) != VAT_STATE_HILIMIT_TEST &&
        SIB_services().technician_mode() == 0) {
        UIC_TRACE("SIB Set point not in range changing to 363F");
        value = SIB_SET_POINT_FALLBACK;
    }
    // Comes last, so demo mode sends 0 whatever was asked for.
    if (getDemoMode() != 0)
        value = 0;
    // Remembered before the board has confirmed it, so SIB_setPointGet returns the new value
    // straight away.
    sib->setPointStore(value);
    post_write(sib, SIB_WRITE_REGISTER, sib::REG_SET_POINT, value, requester);
}

std::uint16_t SIB_setPointGet(SibBoard* sib)
{
    if (!check(sib, "SIB_setPointGet"))
        return 0;
    // In demo mode the board was sent 0, so the set point shown is worked out from the lane's
    // product instead: 350 degrees becomes 3500 tenths.
    if (getDemoMode() != 0)
        sib->setPointStore(static_cast<std::uint16_t>(SIB_laneProductSetPoint(sib->vat()) * BOARD_TEMP_TENTHS_PER_DEGREE));
    return sib->setPointRemembered();
}

void SIB_dutyCycleWrite(SibBoard* sib, QActive* requester, std::uint16_t percent)
{
    if (check(sib, "SIB_dutyCycleWrite"))
        post_write(sib, SIB_WRITE_REGISTER, sib::REG_DUTY_CYCLE, percent, requester);
}

void SIB_reg14Write(SibBoard* sib, QActive* requester, std::uint16_t value)
{
    if (check(sib, "SIB_reg14Write"))
        post_write(sib, SIB_WRITE_REGISTER, sib::REG_14, value, requester);
}

void SIB_instantOnTimeWrite(SibBoard* sib, QActive* requester, std::uint16_t time)
{
    if (!check(sib, "SIB_instantOnTimeWrite"))
        return;
    // The first of two requests has no requester; the answer comes with the second, when both are
    // done. Posting order puts the time on the board before the coil starts it.
    post_write(sib, SIB_WRITE_REGISTER, sib::REG_INSTANT_ON, time, nullptr);
    post_coil(sib, sib::COIL_INSTANT_ON, true, requester);
    // Lets SIB_instantOnTimeGet return the new time before the next poll has read it back.
    sib->imageSet(sib::IN_INSTANT_ON, time);
}

void SIB_modeSet(SibBoard* sib, QActive* requester, std::uint8_t on)
{
    if (!check(sib, "SIB_modeSet"))
        return;
    const std::uint16_t value = on != 0 ? sib::MODE_KEY : 0;
    sib->modeStore(value);
    // The register goes before the coil, and the requester is answered only for the coil.
    // Switching off writes 0 and clears the coil in the same order.
    post_write(sib, SIB_WRITE_REGISTER, sib::REG_MODE, value, nullptr);
    post_coil(sib, sib::COIL_MODE, on != 0, requester);
}

void SIB_blowerSet(SibBoard* sib, QActive* requester, std::uint16_t coil, std::uint8_t on)
{
    if (!check(sib, "SIB_blowerSet"))
        return;
    if (coil > sib::COIL_BLOWER_LAST) {
        qf::assert_report("SIB_blowerSet", LOC_BAD_COIL);
        return;
    }
    std::uint8_t view_right = 0;
    NVM_vatViewStateGet(VAT_ID_RIGHT, &view_right);
    bool value = on != 0;
    // The request is turned into an off command and still sent, so the requester gets its answer.
    if (getDemoMode() != 0 || (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 && view_right != 1))
        value = false;
    post_coil(sib, coil, value, requester);
    UIC_TRACE("Blower Req posted");
}

void SIB_outputCoilWrite(SibBoard* sib, QActive* requester, std::uint8_t output, std::uint8_t on)
{
    if (!check(sib, "SIB_outputCoilWrite"))
        return;
    // Outputs other than 0 and 1 share one coil.
    const std::uint16_t coil = output == 0   ? sib::COIL_OUTPUT_0
                               : output == 1 ? sib::COIL_OUTPUT_1
                                             : sib::COIL_OUTPUT_OTHER;
    // Only the value 1 switches on, whereas SIB_coil15Write takes any value but 0.
    post_coil(sib, coil, on == 1, requester);
}

void SIB_coil15Write(SibBoard* sib, std::uint8_t on)
{
    if (check(sib, "SIB_coil15Write"))
        post_coil(sib, sib::COIL_15, on != 0, nullptr);
}

void SIB_vRelayOnWrite(SibBoard* sib, QActive* requester)
{
    // The relay has one coil to set and another to reset, so switching off also writes its coil
    // with on.
    if (check(sib, "SIB_vRelayOnWrite"))
        post_coil(sib, sib::COIL_LATCH_SET, true, requester);
}

void SIB_vRelayOffWrite(SibBoard* sib, QActive* requester)
{
    if (check(sib, "SIB_vRelayOffWrite"))
        post_coil(sib, sib::COIL_LATCH_RESET, true, requester);
}

void SIB_coil19Write(SibBoard* sib, QActive* requester)
{
    if (check(sib, "SIB_coil19Write"))
        post_coil(sib, sib::COIL_19, true, requester);
}

void SIB_coil22Write(SibBoard* sib, QActive* requester)
{
    if (check(sib, "SIB_coil22Write"))
        post_coil(sib, sib::COIL_22, true, requester);
}

void SIB_VRelay_on(std::uint8_t vat)
{
    SibBoard* sib = SIB_getAO(vat);
    if (sib == nullptr)
        return;
    // Must come before SIB_configWrite, which reports an assertion for a board that is not
    // enabled.
    sib->enabledSet(1);
    post_control(sib, SIB_START_SIG, nullptr);
    // Goes before the relay command, because the configuration begins by resetting the latch and
    // would undo it.
    SIB_configWrite(sib, nullptr);
    // The set point is 0 both before and after the relay comes on.
    SIB_setPointWrite(sib, nullptr, 0);
    SIB_vRelayOnWrite(sib, nullptr);
    SIB_setPointWrite(sib, nullptr, 0);
}

void SIB_VRelay_off(std::uint8_t vat)
{
    // Resets the latch only; the board stays enabled and keeps running.
    if (SibBoard* sib = SIB_getAO(vat))
        SIB_vRelayOffWrite(sib, nullptr);
}

void SIB_techHeatSet(std::uint8_t vat, std::uint8_t on)
{
    SibBoard* sib = SIB_getAO(vat);
    if (sib == nullptr)
        return;
    if (on == 1) {
        // Sends the limit value itself, which SIB_setPointWrite lets through only in technician
        // mode or the right vat's high-limit test; otherwise the fallback is sent.
        SIB_setPointWrite(sib, nullptr, SIB_SET_POINT_LIMIT);
        SIB_dutyCycleWrite(sib, nullptr, TECH_HEAT_DUTY);
        SIB_reg14Write(sib, nullptr, 0);
    } else {
        // Heating is ended through the set point; the duty cycle and register 14 stay as they
        // were.
        SIB_setPointWrite(sib, nullptr, 0);
    }
}

// ---- reads -----------------------------------------------------------------------------

std::uint16_t SIB_actualTempGet(SibBoard* sib)
{
    if (!check(sib, "SIB_actualTempGet"))
        return 0;
    // Demo mode shows the vat one degree above its set point: 350 gives 351 * 10 = 3510. The value
    // is written into the image, so other readers of the image see it too.
    if (getDemoMode() != 0)
        sib->imageSet(sib::IN_TEMPERATURE, 
            static_cast<std::uint16_t>((SIB_laneProductSetPoint(sib->vat()) + 1) * BOARD_TEMP_TENTHS_PER_DEGREE));
    return sib->imageGet(sib::IN_TEMPERATURE);
}

std::uint16_t SIB_probeTempGet(SibBoard* sib)
{
    if (!check(sib, "SIB_probeTempGet"))
        return 0;
    if (getDemoMode() != 0)
        sib->imageSet(sib::IN_PROBE_TEMPERATURE, DEMO_TEMPERATURE);
    return sib->imageGet(sib::IN_PROBE_TEMPERATURE);
}

std::uint16_t SIB_alarmValueGet(SibBoard* sib)
{
    if (!check(sib, "SIB_alarmValueGet"))
        return 0;
    if (getDemoMode() != 0)
        sib->imageSet(sib::IN_TOP_OFF_FAULT, DEMO_TEMPERATURE);
    return sib->imageGet(sib::IN_TOP_OFF_FAULT);
}

std::uint16_t SIB_instantOnTimeGet(SibBoard* sib)
{
    if (!check(sib, "SIB_instantOnTimeGet"))
        return 0;
    // Asking a disabled board is reported as an assertion here, while SIB_blowerSwitchGet answers
    // 0.
    if (sib->enabledGet() == 0)
        qf::assert_report("SIB_instantOnTimeGet", LOC_NOT_ENABLED);
    return sib->imageGet(sib::IN_INSTANT_ON);
}

std::uint8_t SIB_heatRelayGet(SibBoard* sib)
{
    if (!check(sib, "SIB_heatRelayGet"))
        return 0;
    return (sib->imageGet(sib::IN_STATUS_WORD) & sib::ST_HEAT_RELAY) != 0 ? 1 : 0;
}

std::uint8_t SIB_blowerSwitchGet(SibBoard* sib)
{
    if (!check(sib, "SIB_blowerSwitchGet") || sib->enabledGet() == 0)
        return 0;
    return (sib->imageGet(sib::IN_STATUS_WORD) & sib::ST_BLOWER_SWITCH) != 0 ? 1 : 0;
}

std::uint8_t SIB_commFailLeftGet(SibBoard* sib)
{
    // Asks for entry 0, whichever vat's board is passed; the right-hand getter asks for entry 1.
    return check(sib, "SIB_commFailLeftGet") ? sib->commFailGet(0) : 0;
}

std::uint8_t SIB_commFailRightGet(SibBoard* sib)
{
    return check(sib, "SIB_commFailRightGet") ? sib->commFailGet(1) : 0;
}

std::uint8_t SIB_hotReachedGet(SibBoard* sib)
{
    return check(sib, "SIB_hotReachedGet") ? sib->hotReachedGet() : 0;
}

void SIB_hotReachedClear(SibBoard* sib)
{
    if (check(sib, "SIB_hotReachedClear"))
        sib->hotReachedClear();
}

void SIB_atoAlarmReset(SibBoard* sib)
{
    if (!check(sib, "SIB_atoAlarmReset"))
        return;
    sib->topOffClear();
}

void SIB_versionStore(SibBoard* sib)
{
    if (!check(sib, "SIB_versionStore"))
        return;
    board_version_store(*sib, sib::IN_VERSION, sib::VERSION_WORDS, SIB_VERSION_BASE);
}

void SIB_versionClear(SibBoard* sib)
{
    if (!check(sib, "SIB_versionClear"))
        return;
    board_version_clear(*sib, sib::IN_VERSION, sib::VERSION_WORDS, SIB_VERSION_BASE);
}

std::uint16_t SIB_expectedEcho()
{
    // Must choose as config_block_build does for the echoed register.
    return NVM_paramGetValue(LOCALE_TYPE) == 1 ? sib::ECHO_LOCALE_1 : sib::ECHO_OTHER;
}

std::uint16_t SIB_laneProductSetPoint(std::uint8_t vat)
{
    // Lane 0 serves the left vat and a single-vat layout. For the right vat the basket
    // configuration decides: 1 and 3 give lane 1, 2 and 12 give lane 2, others stay at lane 0.
    int lane = 0;
    if (NVM_paramGetValue(VAT_LIB_SIZE) != 0 && vat == VAT_ID_RIGHT) {
        switch (NVM_paramGetValue(BASKET_CONFIG)) {
        case 1:
        case 3:
            lane = 1;
            break;
        case 2:
        case 12:
            lane = 2;
            break;
        default:
            break;
        }
    }
    // A lane without a product (-1) or with a number beyond the library has
    // no set point.
    const int product = gCook_GetLaneProduct(lane);
    if (product < 0 || product >= static_cast<int>(PLIB_PRODUCT_COUNT))
        return 0;
    // Zeroed first, so a read that fills nothing yields a set point of 0.
    std::uint8_t bytes[2] = {};
    NVM_productFieldGet(PRODUCT_FIELD_COOK_TEMP, static_cast<std::uint8_t>(product), bytes, sizeof bytes);
    // The library keeps the temperature low byte first: 0x5E, 0x01 is 350 whole degrees, and
    // callers scale it to tenths.
    return get_le16(bytes);
}
