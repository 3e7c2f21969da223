/*
 * Moves blocks of data between this board and the gateway over CAN, in one active object that
 * receives or sends one block at a time. A receive goes from the announcement through clear to
 * send, data and checksum to applying and acknowledging the block; a send takes the same steps
 * from the other side and retries from the announcement. Receive handlers copy frames into events
 * and publish them, while the frame functions publish CAN_TX_OK_SIG, which moves the state machine
 * to its next step. The subscriptions, changed as a transfer starts and ends, decide which frames
 * reach it.
 */
#include "can/blob_transfer.h"

#include "can/can_encode.h"
#include "can/can_services.h"
#include "can/can_signals.h"
#include "control/vat/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "ui/gui_app_blob.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <bit>

using namespace can_encode;

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_INIT_AGAIN = 40;
constexpr int LOC_GET_AO = 41;

// Receive handlers keep this many pool blocks free: a burst of block frames
// is dropped before it could starve the rest of the program of events.
constexpr std::uint16_t RX_EVENT_MARGIN = 8;

// A constant event needs no pool block, so a hand-over can be reported even when the pool has run
// low.
constexpr QEvt kTxOk{CAN_TX_OK_SIG, 0, 0};

constexpr std::uint8_t CTS_READY = 1;
constexpr std::uint8_t CTS_REFUSED = 0;
constexpr std::uint8_t ACK_APPLIED = 1;

// A type-3 block: index (big-endian), value length, value.
constexpr std::size_t CONFIG_HEADER = 3;

qf::Instance<BlobTransfer> g_blob;

// This board's bit in an announcement, 0 when the node has none.
std::uint8_t target_bit_of_this_board()
{
    const std::uint8_t bit = node_bit();
    // A node bit outside the target mask counts as none.
    return (bit & BLOB_TARGET_MASK) == bit ? bit : 0;
}

bool announced_here(const CanRxFrame& announcement)
{
    const std::uint8_t bit = target_bit_of_this_board();
    // This is a comparison, not a bit test: an announcement that names two boards at once matches
    // neither.
    return bit != 0 && (announcement.data[1] & BLOB_TARGET_MASK) == bit;
}

std::uint32_t id_of_bit(std::uint32_t base, std::uint8_t bit)
{
    // The position of the bit selects the id: bit 0x04 has two zeros below it and gives base + 2.
    // The bit must not be 0, which would add 32; announced_here() rules that out before a receive
    // starts.
    return base + static_cast<std::uint32_t>(std::countr_zero(static_cast<unsigned>(bit)));
}

bool vats_off()
{
    const CanServices& s = CAN_services();
    // The left vat matters only on a split fryer, where both must be off.
    return s.vat_state(VAT_ID_RIGHT) == VAT_STATE_OFF && (!split_fryer() || s.vat_state(VAT_ID_LEFT) == VAT_STATE_OFF);
}

int handed_over(int rc)
{
    // The signal waits in the queue, so a state that sends in its entry action handles it after
    // that entry has finished. It follows whatever rc is; the result goes to the caller alone.
    QF_publish_(&kTxOk);
    return rc;
}

void publish_frame(QSignal sig, const CanRxFrame* frame)
{
    auto* e = qf::new_event_x<CanMsgEvent>(RX_EVENT_MARGIN, sig);
    if (e == nullptr) {
        debug_printf("Blob: frame %x dropped, no free event", static_cast<unsigned>(frame->id));
        return;
    }
    // The event needs its own copy, because the state machine reads the frame later, after the
    // handler has returned.
    e->frame = *frame;
    QF_publish_(e);
}

// Valid only for events from publish_frame(); a send request and CAN_TX_OK_SIG are of other types.
const CanRxFrame& frame_of(QEvt const* e) { return static_cast<const CanMsgEvent*>(e)->frame; }

}  // namespace

BlobTransfer::BlobTransfer() : QActive(&BlobTransfer::initial) {}

// The pace of a transfer and the waits for the gateway's answers are the
// peer's times: real, however fast the program's time runs.
void BlobTransfer::armStep(QTimeEvtCtr ticks)
{
    // period_ keeps the count as asked for, while the timer gets the one scaled to real time.
    period_ = static_cast<std::uint16_t>(ticks);
    stepEvt_.armRealX(ticks);
}

void BlobTransfer::armWait(QTimeEvtCtr ticks)
{
    period_ = static_cast<std::uint16_t>(ticks);
    waitEvt_.armRealX(ticks);
}

QState BlobTransfer::initial(QEvt const* /*e*/)
{
    period_ = BLOB_INITIAL_PERIOD;
    subscribe(CAN_PERIODIC_TX_OFF_SIG);
    GUI_App_LoadBlobMenuUpdated();
    return tran(&BlobTransfer::blob);
}

QState BlobTransfer::blob(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&BlobTransfer::idle);
    // Handled in the common parent, so a transfer in either direction is left for the upgrade at
    // once.
    case CAN_PERIODIC_TX_OFF_SIG:
        debug_printf("BLOB: SW upgrade entry");
        return tran(&BlobTransfer::upgrade);
    }
    return super(&BlobTransfer::top);
}

QState BlobTransfer::upgrade(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Nothing is taken any more: the firmware transfer's frame hand-overs
        // (CAN_TX_OK_SIG) would only fill the queue.
        stepEvt_.disarm();
        waitEvt_.disarm();
        unsubscribeAll();
        flushDeferred(nextAnnouncement_);
        return handled();
    // These two must still name the parent, or the framework could not find this state's place in
    // the hierarchy.
    case QSIG_EMPTY:
    case QSIG_INIT:
        return super(&BlobTransfer::blob);
    }
    // Other signals end here instead of reaching blob(), so no event leads out of this state.
    return handled();
}

QState BlobTransfer::idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        debug_printf("Blob Idle\n");
        stepEvt_.disarm();
        waitEvt_.disarm();
        // startReceive() and startSend() drop the first two again, so that no second transfer
        // starts during the one under way.
        for (QSignal sig : {BLOB_BEGIN_SIG, BLOB_SEND_REQ_SIG, BLOB_STEP_TIMEOUT_SIG, BLOB_WAIT_TIMEOUT_SIG, CAN_TX_OK_SIG})
            subscribe(sig);
        for (QSignal sig : {BLOB_CTS_SIG, BLOB_ACK_SIG, BLOB_DATA_SIG, BLOB_CRC_SIG})
            unsubscribe(sig);
        // Brings back an announcement that apply() deferred; it then arrives here as an ordinary
        // BLOB_BEGIN_SIG.
        recall(nextAnnouncement_);
        // A request published while a block was on its way found nobody
        // listening; the product's mark is all that is left of it.
        if (sendNext_) {
            // The flag is set when a receive ends, also by time-out, and when a sent block was
            // acknowledged as applied. A send that failed leaves it false, so idle does not start
            // the same product again at once.
            sendNext_ = false;
            if (GUI_App_BlobAnyProductMarked())
                GUI_App_BlobSendNextProduct();
        }
        return handled();
    case BLOB_BEGIN_SIG: {
        const CanRxFrame& f = frame_of(e);
        if (!announced_here(f))
            return handled();
        startReceive(f);
        return tran(&BlobTransfer::sendCts);
    }
    case BLOB_SEND_REQ_SIG:
        startSend(*static_cast<const BlobSendRequestEvent*>(e));
        return tran(&BlobTransfer::announce);
    }
    return super(&BlobTransfer::blob);
}

void BlobTransfer::startReceive(const CanRxFrame& announcement)
{
    debug_printf("Blob Received UID match\n");
    type_ = announcement.data[0];
    targetBit_ = announcement.data[1] & BLOB_TARGET_MASK;
    received_ = 0;
    overflow_ = false;
    badCrcFrame_ = false;
    earlyCrc_ = false;
    // Subscribed before the clear to send goes out, because the gateway's first frames may follow
    // it immediately.
    subscribe(BLOB_DATA_SIG);
    subscribe(BLOB_CRC_SIG);
    // From here a new announcement is not delivered until apply() subscribes to it again.
    unsubscribe(BLOB_BEGIN_SIG);
    unsubscribe(BLOB_SEND_REQ_SIG);
    armStep(BLOB_STEP_TICKS);
}

void BlobTransfer::startSend(const BlobSendRequestEvent& request)
{
    ctsRetries_ = 0;
    ackRetries_ = 0;
    sendLength_ = static_cast<std::uint8_t>(std::min<std::size_t>(request.length, buffer_.size()));
    type_ = request.type;
    // The block is kept for the whole transfer, since each retry sends it again from buffer_ and
    // the request event is gone by then.
    std::copy_n(request.data.begin(), sendLength_, buffer_.begin());
    // Read once for each block, so its announcement, data and checksum frames use the same node
    // even if the parameter changes meanwhile.
    node_ = static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID));
    armStep(BLOB_STEP_TICKS);
    armWait(BLOB_CTS_WAIT_TICKS);
    subscribe(BLOB_CTS_SIG);
    subscribe(BLOB_ACK_SIG);
    unsubscribe(BLOB_BEGIN_SIG);
    unsubscribe(BLOB_SEND_REQ_SIG);
}

// ---------------------------------------------------------------------------
// Receiving

QState BlobTransfer::rx(QEvt const* e)
{
    // Time-outs shared by the receiving states: the step timer watches our own frames, the wait
    // timer the gateway's. Both give the block up without a retry from this side; the gateway has
    // to announce it again.
    switch (e->sig) {
    case BLOB_STEP_TIMEOUT_SIG:
        debug_printf("BLOB : ERROR TIMEOUT OCCURED !!!!!!! \r\n");
        sendNext_ = true;
        return tran(&BlobTransfer::idle);
    case BLOB_WAIT_TIMEOUT_SIG:
        debug_printf("BLOB : Rx data TIMEOUT OCCURED !!!!!!! \r\n");
        sendNext_ = true;
        return tran(&BlobTransfer::idle);
    }
    return super(&BlobTransfer::blob);
}

std::uint8_t BlobTransfer::clearToSend() const
{
    switch (type_) {
    case BLOB_TYPE_VATLIB:
    case BLOB_TYPE_CONFIG:
        return CTS_READY;
    case BLOB_TYPE_PRODUCT:
        // The vats must be off for a product; applyBlock() asks again, as one may have been turned
        // on while the data came in.
        return vats_off() ? CTS_READY : CTS_REFUSED;
    default:
        // A refusal is sent as a frame too. The machine then goes on to rxData() as usual, and the
        // wait time-out brings it back to idle when nothing follows.
        return CTS_REFUSED;
    }
}

QState BlobTransfer::sendCts(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        debug_printf("Send CTS\n");
        armStep(BLOB_CTS_SEND_TICKS);
        CAN_Send_Blob_Cts(id_of_bit(BLOB_CTS_TO_GATEWAY_BASE, targetBit_), clearToSend());
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    // The gateway sends on as soon as our clear to send is on the bus, which
    // may be before its hand-over reaches us: what comes meanwhile is kept.
    case BLOB_DATA_SIG:
        appendData(frame_of(e));
        return handled();
    case BLOB_CRC_SIG:
        takeCrc(frame_of(e));
        // The block is complete, but apply() must wait for the hand-over of the clear to send.
        // Entered now, it would take that CAN_TX_OK_SIG for the hand-over of its own acknowledge.
        earlyCrc_ = true;
        return handled();
    case CAN_TX_OK_SIG:
        if (earlyCrc_)
            return tran(&BlobTransfer::apply);
        armWait(BLOB_WAIT_TICKS);
        return tran(&BlobTransfer::rxData);
    }
    return super(&BlobTransfer::rx);
}

void BlobTransfer::takeCrc(const CanRxFrame& f)
{
    // Two bytes are needed for the checksum. The flag is kept apart from the value, because the 0
    // stored for a short frame could equal the computed checksum.
    badCrcFrame_ = f.dlc < 2;
    receivedCrc_ = badCrcFrame_ ? 0 : get_be16(f.data.data());
    debug_printf("me->receivedCrc1 = %X", f.data[0]);
    debug_printf("me->receivedCrc2 = %X", receivedCrc_);
}

void BlobTransfer::appendData(const CanRxFrame& f)
{
    // Bytes that no longer fit are dropped and only flagged, so received_ stops at the buffer's
    // size and applyBlock() refuses the block.
    for (std::uint8_t i = 0; i < f.dlc; ++i) {
        if (received_ < buffer_.size())
            buffer_[received_++] = f.data[i];
        else
            overflow_ = true;
        debug_printf("Blob: data received- %d", f.data[i]);
    }
    debug_printf("Blob: Received packet size = %d", received_);
}

QState BlobTransfer::rxData(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        armWait(BLOB_WAIT_TICKS);
        return handled();
    case QSIG_EXIT:
        waitEvt_.disarm();
        return handled();
    case BLOB_DATA_SIG:
        appendData(frame_of(e));
        // Each data frame starts the wait again, so the limit applies to the gap between frames
        // and not to the whole block.
        armWait(BLOB_WAIT_TICKS);
        return handled();
    case BLOB_CRC_SIG:
        takeCrc(frame_of(e));
        return tran(&BlobTransfer::apply);
    }
    return super(&BlobTransfer::rx);
}

// Gives the value for the acknowledge: 1 when the block is accepted, 0 when it is refused. Only a
// configuration block is stored here; accepted blocks of each type go on to the GUI from apply().
std::uint32_t BlobTransfer::applyBlock()
{
    computedCrc_ = crc16_compute(buffer_.data(), received_);
    if (overflow_) {
        debug_printf("Blob: block longer than %u bytes", static_cast<unsigned>(buffer_.size()));
        return 0;
    }
    if (badCrcFrame_ || computedCrc_ != receivedCrc_) {
        debug_printf("CRC Invalid\n");
        return 0;
    }
    if (type_ == BLOB_TYPE_PRODUCT)
        return vats_off() ? 1 : 0;
    if (type_ != BLOB_TYPE_CONFIG)
        return 1;
    if (received_ < CONFIG_HEADER) {
        debug_printf("Blob: short block of %d bytes", received_);
        return 0;
    }
    // For the bytes 01 02 03 the index is 0x0102 and the length 3, so at least 6 bytes must have
    // been received.
    const std::uint16_t index = get_be16(buffer_.data());
    const std::uint8_t length = buffer_[2];
    if (NVM_DB_configIndexValid(index) == 0) {
        debug_printf("Index Invalid\n");
        return 0;
    }
    // The value must lie inside the entry and inside the bytes received.
    if (NVM_DB_configLengthCheck(index, length) == 0 || CONFIG_HEADER + length > received_) {
        debug_printf("Length Invalid\n");
        return 0;
    }
    debug_printf("config_index = %d", index);
    // Reduced to 0 or 1, because apply() compares with 1 and sends the value on as one byte.
    return NVM_DB_configSet(index, buffer_.data() + CONFIG_HEADER, length) != 0 ? 1 : 0;
}

QState BlobTransfer::apply(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The block is applied before the acknowledge goes out, since the acknowledge carries the
        // result.
        result_ = applyBlock();
        // The gateway may announce its next block as soon as it has the acknowledge, which can be
        // before the hand-over is seen here.
        subscribe(BLOB_BEGIN_SIG);
        CAN_Send_Blob_Ack(id_of_bit(BLOB_ACK_TO_GATEWAY_BASE, targetBit_), static_cast<std::uint8_t>(result_));
        armStep(BLOB_STEP_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case BLOB_BEGIN_SIG:
        // The announcement cannot start a receive yet, as buffer_ is still needed for the GUI. It
        // is deferred for idle() to recall, and reported as dropped when there is no room to defer
        // it.
        if (announced_here(frame_of(e)) && !defer(nextAnnouncement_, e))
            qf::outside_input_drop("Blob announcement", static_cast<int>(frame_of(e).id));
        return handled();
    case CAN_TX_OK_SIG:
        // The GUI must get the bytes before the return to idle, where the next block may overwrite
        // them.
        if (result_ == 1)
            GUI_App_BlobReceiveProduct(buffer_.data(), received_, type_);
        sendNext_ = true;
        return tran(&BlobTransfer::idle);
    }
    return super(&BlobTransfer::rx);
}

// ---------------------------------------------------------------------------
// Sending

QState BlobTransfer::tx(QEvt const* e)
{
    // One of our own frames was not handed over in time. The send ends without a retry, and the
    // product's mark stays as it was.
    if (e->sig == BLOB_STEP_TIMEOUT_SIG) {
        debug_printf("BLOB : ERROR Transfer TIMEOUT OCCURED !!!!!!! \r\n");
        return tran(&BlobTransfer::idle);
    }
    return super(&BlobTransfer::blob);
}

// The product whose menu-updated mark a transfer's result concerns: the
// record's first byte, for product records only.
std::uint8_t BlobTransfer::productSent() const
{
    return type_ == BLOB_TYPE_PRODUCT && sendLength_ > 0 ? buffer_[0] : NO_PRODUCT;
}

QState BlobTransfer::announce(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Retries come back to this state, so the block starts again from its first byte.
        sent_ = 0;
        CAN_Send_Blob_Announce(BLOB_ANNOUNCE_TO_GATEWAY_BASE + node_, static_cast<std::uint8_t>(type_));
        return handled();
    case CAN_TX_OK_SIG:
        stepEvt_.disarm();
        return tran(&BlobTransfer::waitCts);
    }
    return super(&BlobTransfer::tx);
}

QState BlobTransfer::waitCts(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Starts the wait anew, in place of the one begun in startSend(), so the time to hand over
        // the announcement does not count.
        armWait(BLOB_CTS_WAIT_TICKS);
        return handled();
    case BLOB_CTS_SIG:
        // A refusal leaves the timer running: a ready that comes later is still taken, and
        // otherwise the time-out counts as a failed try.
        if (frame_of(e).data[0] != CTS_READY)
            return handled();
        waitEvt_.disarm();
        return tran(&BlobTransfer::sendData);
    case BLOB_WAIT_TIMEOUT_SIG:
        debug_printf("UIB: CTS Timeout \r\n");
        // Counted before the comparison, so the limit includes the first announcement. Were it 3,
        // the first two time-outs would announce again and the third would give up.
        if (++ctsRetries_ < BLOB_RETRIES) {
            armStep(BLOB_STEP_TICKS);
            return tran(&BlobTransfer::announce);
        }
        debug_printf("BLOB UIB : CTS Retry failed !!!!!!! \r\n");
        GUI_App_ClearBlobMenuUpdated(1, productSent());
        return tran(&BlobTransfer::idle);
    }
    return super(&BlobTransfer::tx);
}

QState BlobTransfer::sendData(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        armStep(BLOB_STEP_TICKS);
        // The last piece may be shorter: with 8 bytes to a frame, a block of 20 goes out as 8, 8
        // and 4.
        const auto n = static_cast<std::uint8_t>(std::min<int>(sendLength_ - sent_, BLOB_FRAME_BYTES));
        CAN_Send_Blob_Data(BLOB_DATA_TO_GATEWAY_BASE + node_, buffer_.data() + sent_, n);
        sent_ = static_cast<std::uint8_t>(sent_ + n);
        return handled();
    }
    case CAN_TX_OK_SIG:
        stepEvt_.disarm();
        // The transition to the same state runs its entry again, which sends the next piece.
        if (sent_ < sendLength_)
            return tran(&BlobTransfer::sendData);
        return tran(&BlobTransfer::sendCrc);
    }
    return super(&BlobTransfer::tx);
}

QState BlobTransfer::sendCrc(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        armStep(BLOB_STEP_TICKS);
        // Covers exactly the bytes sent, computed the same way as applyBlock() checks a received
        // block.
        CAN_Send_Blob_Crc(BLOB_CRC_TO_GATEWAY_BASE + node_, crc16_compute(buffer_.data(), sendLength_));
        return handled();
    case CAN_TX_OK_SIG:
        stepEvt_.disarm();
        return tran(&BlobTransfer::waitAck);
    }
    return super(&BlobTransfer::tx);
}

QState BlobTransfer::waitAck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        armWait(BLOB_WAIT_TICKS);
        return handled();
    case BLOB_ACK_SIG:
        waitEvt_.disarm();
        return acknowledged(frame_of(e).data[0]);
    case BLOB_WAIT_TIMEOUT_SIG:
        debug_printf("BLOB GIB: ACK TIMEOUT OCCURED !!!!!!! \r\n");
        // Without an acknowledge it is unknown what the gateway received, so the whole block is
        // repeated from the announcement.
        if (++ackRetries_ < BLOB_RETRIES)
            return tran(&BlobTransfer::announce);
        GUI_App_ClearBlobMenuUpdated(1, productSent());
        return tran(&BlobTransfer::idle);
    }
    return super(&BlobTransfer::tx);
}

QState BlobTransfer::acknowledged(std::uint8_t value)
{
    if (value == ACK_APPLIED) {
        // The first argument is 0 for a block applied and 1 for one given up.
        GUI_App_ClearBlobMenuUpdated(0, productSent());
        sendNext_ = true;
        return tran(&BlobTransfer::idle);
    }
    // Refusals and missing acknowledges share this counter, which only startSend() clears, so one
    // block cannot be repeated endlessly.
    if (ackRetries_ < BLOB_RETRIES) {
        ++ackRetries_;
        return tran(&BlobTransfer::announce);
    }
    return tran(&BlobTransfer::idle);
}

// ---------------------------------------------------------------------------

void BLOB_init()
{
    g_blob.init("BLOB_init", LOC_INIT_AGAIN);
}

BlobTransfer* BLOB_getAO()
{
    return g_blob.get("BLOB_getAO", LOC_GET_AO);
}

// Copies the block into an event and publishes it. A result of 1 means published, not sent: during
// a transfer the object is not subscribed to requests, and idle() later goes by the product marks
// instead.
int BLOB_sendRequest(std::uint8_t length, const std::uint8_t* data, std::uint32_t type)
{
    if (data == nullptr || length == 0 || length > BLOB_BUFFER_SIZE) {
        debug_printf("BLOB_sendRequest: block of %d bytes refused", length);
        return 0;
    }
    auto* e = qf::new_event_x<BlobSendRequestEvent>(RX_EVENT_MARGIN, BLOB_SEND_REQ_SIG);
    if (e == nullptr) {
        debug_printf("BLOB_sendRequest: no free event");
        return 0;
    }
    e->length = length;
    std::copy_n(data, length, e->data.begin());
    e->type = type;
    QF_publish_(e);
    return 1;
}

// ---------------------------------------------------------------------------
// Frame functions

int CAN_Send_Blob_Announce(std::uint32_t id, std::uint8_t type) { return handed_over(send_byte(id, type)); }

int CAN_Send_Blob_Cts(std::uint32_t id, std::uint8_t value) { return handed_over(send_byte(id, value)); }

int CAN_Send_Blob_Data(std::uint32_t id, const std::uint8_t* bytes, std::uint8_t count)
{
    // No CAN_TX_OK_SIG follows in this case, so a state waiting for it would end by its step
    // time-out.
    if (bytes == nullptr || count < 1 || count > BLOB_FRAME_BYTES)
        return CAN_RESULT_NO_FRAME;
    CanMsg m = frame(id, count);
    std::copy_n(bytes, count, m.data.begin());
    return handed_over(send(m));
}

int CAN_Send_Blob_Crc(std::uint32_t id, std::uint16_t crc)
{
    CanMsg m = frame(id, 2);
    // High byte first, the order takeCrc() reads.
    put_be16(m.data.data(), crc);
    return handed_over(send(m));
}

int CAN_Send_Blob_Ack(std::uint32_t id, std::uint8_t value) { return handed_over(send_byte(id, value)); }

// ---------------------------------------------------------------------------
// Receive handlers

void CAN_Receive_Blob_Announce(const CanRxFrame* f)
{
    debug_printf("Blob message ID= %x\n", f->data[0]);
    debug_printf("UIB ID= %x\n", f->data[1]);
    // Whether this board is meant is checked later by the state machine, in idle() and apply().
    publish_frame(BLOB_BEGIN_SIG, f);
}

void CAN_Receive_Blob_Cts(const CanRxFrame* f)
{
    const std::uint8_t bit = target_bit_of_this_board();
    // The whole byte must equal this board's bit, and other boards' frames are dropped here before
    // they use a pool event.
    if (bit == 0 || f->data[1] != bit)
        return;
    debug_printf("CTS = %x\n", f->data[0]);
    publish_frame(BLOB_CTS_SIG, f);
}

// Published without a look at the contents; outside a receive the object is not subscribed and
// does not see it.
void CAN_Receive_Blob_Data(const CanRxFrame* f) { publish_frame(BLOB_DATA_SIG, f); }

void CAN_Receive_Blob_Crc(const CanRxFrame* f) { publish_frame(BLOB_CRC_SIG, f); }

void CAN_Receive_Blob_Ack(const CanRxFrame* f) { publish_frame(BLOB_ACK_SIG, f); }
