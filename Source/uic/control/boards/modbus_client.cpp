/*
 * Turns read and write requests into Modbus RTU frames and runs them one at a time in a
 * hierarchical state machine. The request functions near the end fill the caller's record and hand
 * it to modbus_request_post, which refuses bad ones and posts the rest. The idle state takes one
 * request; the substates of busy send it, collect the reply, judge it, then resend or resolve it
 * and pause. current_ points to the record in progress, while received_, overflow_ and the rx
 * buffer describe the present attempt. Buffers have to be set first: with a tx size of 0
 * frameBuild returns 0 and requests are refused.
 */
#include "control/boards/modbus_client.h"

#include "platform/byte_order.h"
#include "platform/serial.h"
#include "platform/trace.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Location numbers of the assertion reports.
constexpr int LOC_NULL_ARGUMENT = 10;
constexpr int LOC_BAD_QUANTITY = 11;
constexpr int LOC_FRAME_TOO_LARGE = 12;
constexpr int LOC_DEFER_FULL = 13;
constexpr int LOC_RX_BUFFER_FULL = 14;
constexpr int LOC_BAD_BUFFERS = 15;
constexpr int LOC_FRAME_BUILD = 16;

constexpr std::size_t CRC_SIZE = 2;
constexpr std::size_t HEADER_SIZE = 2;          // address, function
constexpr std::size_t READ_REPLY_OVERHEAD = 5;  // address, function, byte count, CRC
constexpr std::size_t WRITE_ECHO_SIZE = 8;      // address, function, two words, CRC
constexpr std::size_t EXCEPTION_SIZE = 5;       // address, function | 0x80, code, CRC
constexpr std::size_t MIN_REPLY_SIZE = 4;       // "more than 3 bytes"
constexpr std::size_t FILE_RECORD_HEADER = 10;  // address to record length

// The lower bound is 1 for each listed function, so only the upper one is stored.
struct QuantityRange {
    std::uint8_t function;
    std::uint16_t max;
};
// At its limit each function's longest frame is 255 bytes: 125 registers are read in 5 + 250
// bytes, 1968 coils are written in 2 + 5 + 246 + 2. The byte count therefore also fits its single
// byte.
constexpr std::array<QuantityRange, 6> kQuantityLimits{{
    {MODBUS_FN_READ_COILS, 2000},
    {MODBUS_FN_READ_DISCRETE_INPUTS, 2000},
    {MODBUS_FN_READ_HOLDING_REGISTERS, 125},
    {MODBUS_FN_READ_INPUT_REGISTERS, 125},
    {MODBUS_FN_WRITE_MULTIPLE_COILS, 1968},
    {MODBUS_FN_WRITE_MULTIPLE_REGISTERS, 123},
}};

// Result signal of each final status.
struct StatusResult {
    // Values are distinct, so answer() finds at most one entry; MODBUS_STATUS_PENDING has none and
    // would post nothing.
    std::uint32_t status;
    QEvt event;
};
// The receive event handed on to the reply wait when it came before the
// transmit-done event.
constexpr QEvt kRxEvent{UART_RX_SIG, 0, 0};

// Posted by address, so the events need static storage. Cancelled has to stay last: the request
// functions take it with back() when they have no record to mark.
constexpr std::array<StatusResult, 5> kResults{{
    {MODBUS_STATUS_NO_REPLY, QEvt{MBC_REPLY_TIMEOUT, 0, 0}},
    {MODBUS_STATUS_EXCEPTION, QEvt{MBC_ERROR_RETURNED, 0, 0}},
    {MODBUS_STATUS_GOOD, QEvt{MBC_REPLY_OK_SIG, 0, 0}},
    {MODBUS_STATUS_BAD, QEvt{MBC_BAD_REPLY_FOUND, 0, 0}},
    {MODBUS_STATUS_CANCELLED, QEvt{MBC_REQUEST_CANCELLED, 0, 0}},
}};

// Rounds up to whole bytes: 8 bits need 1, 10 bits need (10 + 7) / 8 = 2. The sum is an int, so
// even 65535 bits do not wrap.
std::uint16_t packed_bytes(std::uint16_t bits) { return static_cast<std::uint16_t>((bits + 7) / 8); }

bool is_register_read(std::uint8_t fn)
{
    return fn == MODBUS_FN_READ_HOLDING_REGISTERS || fn == MODBUS_FN_READ_INPUT_REGISTERS;
}

bool is_bit_read(std::uint8_t fn) { return fn == MODBUS_FN_READ_COILS || fn == MODBUS_FN_READ_DISCRETE_INPUTS; }

// The image rule is keyed on the request: its registers sit at their own
// numbers in the requester's array.
bool image_indexed(const ModbusRequest& r)
{
    if (r.slave != MODBUS_IMAGE_SLAVE)
        return false;
    if (is_register_read(r.function))
        return true;
    // Reads are handled above, so the plain start is an exception for writes only: a read from
    // register 80 still lands at data[80].
    return r.function == MODBUS_FN_WRITE_MULTIPLE_REGISTERS && r.start != MODBUS_IMAGE_PLAIN_START;
}

// Index in data of the request's first register. frameBuild, arrays_hold and respPacketParse all
// use it, so the size check and the copies agree on the place.
std::size_t register_offset(const ModbusRequest& r) { return image_indexed(r) ? r.start : 0; }

// Passes functions without a table entry, unknown ones included; arrays_hold rejects the unknown
// ones, so the two checks have to be used together.
bool quantity_allowed(const ModbusRequest& r)
{
    for (const auto& q : kQuantityLimits)
        if (q.function == r.function)
            return r.quantity >= 1 && r.quantity <= q.max;
    return true;  // single writes and file records carry no quantity
}

// The data the request needs, in elements; false when the arrays are short.
bool arrays_hold(const ModbusRequest& r)
{
    switch (r.function) {
    case MODBUS_FN_READ_COILS:
    case MODBUS_FN_READ_DISCRETE_INPUTS:
        return r.bits.size() >= packed_bytes(r.quantity);
    case MODBUS_FN_READ_HOLDING_REGISTERS:
    case MODBUS_FN_READ_INPUT_REGISTERS:
    case MODBUS_FN_WRITE_MULTIPLE_REGISTERS:
        // The last index used is start + quantity - 1. Start 250 with 5 registers gives 255 and
        // passes, with 6 it gives 256 and is refused, however large the array is.
        if (image_indexed(r) && r.start + r.quantity > MODBUS_IMAGE_LIMIT)
            return false;
        // Under the image rule the elements before start count too: 4 registers from 20 need an
        // array of 24, for another slave only 4.
        return r.data.size() >= register_offset(r) + r.quantity;
    case MODBUS_FN_WRITE_SINGLE_COIL:
    case MODBUS_FN_WRITE_SINGLE_REGISTER:
        return !r.data.empty();
    case MODBUS_FN_WRITE_MULTIPLE_COILS:
        return r.data.size() >= packed_bytes(r.quantity);
    case MODBUS_FN_WRITE_FILE_RECORD:
        return r.data.size() >= r.record_length;
    default:
        return false;
    }
}

// The length of a good, non-exception reply to the request.
std::size_t expected_reply_length(const ModbusRequest& r)
{
    switch (r.function) {
    case MODBUS_FN_READ_COILS:
    case MODBUS_FN_READ_DISCRETE_INPUTS:
        return READ_REPLY_OVERHEAD + packed_bytes(r.quantity);
    case MODBUS_FN_READ_HOLDING_REGISTERS:
    case MODBUS_FN_READ_INPUT_REGISTERS:
        return READ_REPLY_OVERHEAD + 2U * r.quantity;
    case MODBUS_FN_WRITE_FILE_RECORD:
        return FILE_RECORD_HEADER + 2U * r.record_length + CRC_SIZE;  // the request echoed
    default:
        return WRITE_ECHO_SIZE;
    }
}

// Stores the status before posting, so a requester that takes the event finds the final value.
// After the post the record is not touched again, because it is back in its requester's hands.
void answer(ModbusRequest* r, QActive* requester, std::uint32_t status)
{
    if (r != nullptr)
        r->status = status;
    if (requester == nullptr)
        return;
    for (const auto& res : kResults)
        if (res.status == status)
            QACTIVE_POST(requester, &res.event);
}

}  // namespace

QpModbusClient::QpModbusClient() : QActive(&QpModbusClient::initial) {}

// Called three times on the way of a request: by modbus_request_post to refuse it early, by idle
// before accepting it, and by pollRequestSend for the frame that is sent. The frame is put
// together in a local array, so out stays unchanged when the result is 0.
std::size_t QpModbusClient::frameBuild(const ModbusRequest& r, std::span<std::uint8_t> out)
{
    if (!quantity_allowed(r) || !arrays_hold(r))
        return 0;
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> f{};
    std::size_t n = 0;
    f[n++] = r.slave;
    f[n++] = r.function;
    auto put16 = [&](std::uint16_t v) {
        put_be16(&f[n], v);
        n += 2;
    };
    // Bounds are checked against the frame's room before each variable part.
    auto fits = [&](std::size_t more) { return n + more + CRC_SIZE <= std::min(out.size(), UART_MAX_TRANSFER); };
    switch (r.function) {
    case MODBUS_FN_READ_COILS:
    case MODBUS_FN_READ_DISCRETE_INPUTS:
    case MODBUS_FN_READ_HOLDING_REGISTERS:
    case MODBUS_FN_READ_INPUT_REGISTERS:
        put16(r.start);
        put16(r.quantity);
        break;
    case MODBUS_FN_WRITE_SINGLE_COIL:
    case MODBUS_FN_WRITE_SINGLE_REGISTER:
        put16(r.start);
        put16(r.data[0]);
        break;
    case MODBUS_FN_WRITE_MULTIPLE_COILS: {
        const std::uint16_t count = packed_bytes(r.quantity);
        // The 5 bytes are start, quantity and byte count. With n at 2 for the header, 10 coils
        // need 2 + 5 + 2 + 2 = 11 bytes. The check comes before the loop so that an oversized part
        // is not written at all.
        if (!fits(5U + count))
            return 0;
        put16(r.start);
        put16(r.quantity);
        f[n++] = static_cast<std::uint8_t>(count);
        // Only the low byte of each element goes out: 0x0103 is sent as 0x03.
        for (std::size_t i = 0; i < count; ++i)
            f[n++] = static_cast<std::uint8_t>(r.data[i]);
        break;
    }
    case MODBUS_FN_WRITE_MULTIPLE_REGISTERS: {
        if (!fits(5U + 2U * r.quantity))
            return 0;
        put16(r.start);
        put16(r.quantity);
        f[n++] = static_cast<std::uint8_t>(2 * r.quantity);
        const std::size_t at = register_offset(r);
        for (std::size_t i = 0; i < r.quantity; ++i)
            put16(r.data[at + i]);
        break;
    }
    case MODBUS_FN_WRITE_FILE_RECORD:
        // record_length has no entry in the quantity table, so this is its upper bound. 100
        // registers make a frame of 10 + 200 + 2 = 212 bytes.
        if (!fits(FILE_RECORD_HEADER - HEADER_SIZE + 2U * r.record_length))
            return 0;
        f[n++] = r.byte_count;
        f[n++] = r.reference_type;
        put16(r.file_number);
        put16(r.record_number);
        put16(r.record_length);
        for (std::size_t i = 0; i < r.record_length; ++i)
            put16(r.data[i]);
        break;
    default:
        return 0;
    }
    // Covers the fixed-length requests, which have not been checked yet: n is 6 there, so out must
    // hold 8 bytes.
    if (!fits(0))
        return 0;
    // The CRC covers everything from the address on and goes low byte first, unlike the big-endian
    // words before it.
    put_le16(&f[n], QpModbusClient_crc16(std::span<const std::uint8_t>(f.data(), n)));
    n += CRC_SIZE;
    std::copy_n(f.begin(), n, out.begin());
    return n;
}

// The CRC is checked before any field is believed, so a damaged address or function byte counts as
// a bad reply and not as an answer from another board.
QpModbusClient::Verdict QpModbusClient::replyCheck(const ModbusRequest& r, std::span<const std::uint8_t> reply)
{
    const std::size_t len = reply.size();
    // Below this size there would be no address and function byte in front of the CRC, and the
    // subtraction below could wrap.
    if (len < MIN_REPLY_SIZE)
        return Verdict::bad;
    const auto body = reply.first(len - CRC_SIZE);
    if (get_le16(&reply[len - CRC_SIZE]) != QpModbusClient_crc16(body))
        return Verdict::bad;
    if (reply[0] != r.slave)
        return Verdict::bad;
    // Tested before the plain function comparison, which would reject the flagged code: function 3
    // is refused with 0x83.
    if (reply[1] == (r.function | MODBUS_EXCEPTION_FLAG))
        return len == EXCEPTION_SIZE ? Verdict::exception : Verdict::bad;
    if (reply[1] != r.function)
        return Verdict::bad;
    if (len != expected_reply_length(r))
        return Verdict::bad;
    // The byte count has to agree with the real length as well, since respPacketParse copies as
    // many bytes as it says.
    if (is_bit_read(r.function) || is_register_read(r.function))
        return reply[2] == len - READ_REPLY_OVERHEAD ? Verdict::good : Verdict::bad;
    return Verdict::good;
}

QState QpModbusClient::initial(QEvt const*) { return tran(&QpModbusClient::operational); }

QState QpModbusClient::operational(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        current_ = nullptr;
        received_ = 0;
        // Registration happens on this entry only, and no later transition leaves this state. The
        // port therefore has to be set before the client starts for its events to come from the
        // right one.
        UART_RegisterClient(port_.load(), this);
        return handled();
    case QSIG_INIT:
        return tran(&QpModbusClient::idle);
    }
    return super(&QpModbusClient::top);
}

QState QpModbusClient::idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Brings back a request that was deferred while the client was busy; the others stay
        // queued until idle is entered again.
        recall(deferred_);
        return handled();
    case MBC_REQUEST_SIG: {
        ModbusRequest* r = static_cast<const ModbusRequestEvent*>(e)->request;
        std::array<std::uint8_t, MODBUS_BUFFER_SIZE> probe{};
        // The frame is tried again although modbus_request_post did so, because the tx size may
        // have been changed while the request was queued.
        if (r == nullptr || frameBuild(*r, std::span<std::uint8_t>(probe.data(), txSize_.load())) == 0) {
            qf::assert_report("QpModbusClient_pollRequestSend", LOC_FRAME_BUILD);
            if (r != nullptr)
                answer(r, r->requester, MODBUS_STATUS_CANCELLED);
            // The client stays in idle here, so the entry action does not run again. Without this
            // call the remaining deferred requests would wait until some new request came.
            recall(deferred_);
            return handled();
        }
        current_ = r;
        return tran(&QpModbusClient::busy);
    }
    }
    return super(&QpModbusClient::operational);
}

// Parent of all states between accepting a request and the end of the pause after it, so a request
// arriving in any of them is deferred by the same handler.
QState QpModbusClient::busy(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&QpModbusClient::sending);
    case MBC_REQUEST_SIG:
        // With the queue full the request is answered as cancelled at once, so its requester is
        // not left waiting for a result.
        if (!defer(deferred_, e)) {
            qf::assert_report("QpModbusClient_busy", LOC_DEFER_FULL);
            ModbusRequest* r = static_cast<const ModbusRequestEvent*>(e)->request;
            if (r != nullptr)
                answer(r, r->requester, MODBUS_STATUS_CANCELLED);
        }
        return handled();
    }
    return super(&QpModbusClient::operational);
}

QState QpModbusClient::sending(QEvt const* e)
{
    switch (e->sig) {
    // Runs for the first try and for each retry; a retry comes straight from waitingForReply or
    // its substates, without a pause.
    case QSIG_ENTRY:
        earlyRx_ = false;
        pollRequestSend();
        return handled();
    case UART_RX_SIG:
        // A fast reply may be signalled before the transmit-done event; the
        // port signals it only once.
        earlyRx_ = true;
        return handled();
    case UART_TX_DONE_SIG:
        // Posted to the front of the queue, the event is the next one handled after the
        // transition, in waitingFirstByte. Otherwise the bytes already received would lie unread
        // until the reply time-out.
        if (earlyRx_)
            postLIFO(&kRxEvent);
        return tran(&QpModbusClient::waitingForReply);
    }
    return super(&QpModbusClient::busy);
}

QState QpModbusClient::waitingForReply(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // A setting shorter than one tick divides to 0; it is raised to 1 tick.
        replyTimeoutEvt_.armRealX(std::max(1U, pollTimeOutMs_.load() / qf::kTickPeriodMs));
        return handled();
    // Leaving by any path, a retry included, stops both timers, so neither runs on into the next
    // attempt or the pause.
    case QSIG_EXIT:
        replyTimeoutEvt_.disarm();
        silenceEvt_.disarm();
        return handled();
    case QSIG_INIT:
        return tran(&QpModbusClient::waitingFirstByte);
    case MBC_REPLY_TIMEOUT:
        // retries_left was already lowered when the frame was sent, so 0 means that the last
        // permitted try has failed.
        if (current_->retries_left != 0)
            return tran(&QpModbusClient::sending);
        pollResolved(MODBUS_STATUS_NO_REPLY);
        return tran(&QpModbusClient::pause);
    }
    return super(&QpModbusClient::busy);
}

QState QpModbusClient::waitingFirstByte(QEvt const* e)
{
    switch (e->sig) {
    case UART_RX_SIG:
        silenceEvt_.armRealX(MODBUS_SILENCE_TICKS);
        // From the first bytes on, the silence timer decides when the reply ends. The time-out
        // limits only the wait for the reply to begin, so a long reply is not cut off by it.
        replyTimeoutEvt_.disarm();
        replyRead();
        return tran(&QpModbusClient::receiving);
    }
    return super(&QpModbusClient::waitingForReply);
}

QState QpModbusClient::receiving(QEvt const* e)
{
    switch (e->sig) {
    case UART_RX_SIG:
        // Each receive event starts the silence count again, so the reply ends only after a full
        // gap without one.
        silenceEvt_.armRealX(MODBUS_SILENCE_TICKS);
        replyRead();
        return handled();
    case MBC_RX_SILENCE_SIG:
        // Collects bytes that came in since the last receive event, so the judgement sees the
        // whole reply.
        replyRead();
        return replyJudge();
    }
    return super(&QpModbusClient::waitingForReply);
}

// Still inside busy: a requester that posts its next request on getting the result has it deferred
// until the pause is over.
QState QpModbusClient::pause(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        pollDelayEvt_.armRealX(std::max(1U, pollDelayMs_.load() / qf::kTickPeriodMs));
        return handled();
    case QSIG_EXIT:
        pollDelayEvt_.disarm();
        return handled();
    case MBC_POLL_DELAY_SIG:
        return tran(&QpModbusClient::idle);
    }
    return super(&QpModbusClient::busy);
}

void QpModbusClient::pollRequestSend()
{
    // Each attempt starts with an empty receive state. Bytes left from a late or damaged reply
    // would otherwise stand in front of the new one and spoil its CRC; the flush below removes
    // those still held by the port.
    std::fill_n(rx_, rxSize_, 0);
    received_ = 0;
    overflow_ = false;
    const std::uint8_t port = port_.load();
    UART_FlushRx(port);
    txLength_ = frameBuild(*current_, std::span<std::uint8_t>(tx_, txSize_.load()));
    if (txLength_ == 0)
        qf::assert_report("QpModbusClient_pollRequestSend", LOC_FRAME_BUILD);
    UART_Send(port, std::span<const std::uint8_t>(tx_, txLength_));
    // With 2 retries asked for, the count starts at 3 and goes to 2, 1 and 0 over three sends. The
    // test keeps a count of 0 from wrapping to 255.
    if (current_->retries_left != 0)
        --current_->retries_left;
}

void QpModbusClient::pollResolved(std::uint32_t status)
{
    ModbusRequest* r = current_;
    // Cleared before the answer goes out, because the requester may reuse its record as soon as it
    // has the event.
    current_ = nullptr;
    answer(r, r->requester, status);
}

void QpModbusClient::replyRead()
{
    const std::uint8_t port = port_.load();
    while (UART_RxCount(port) != 0) {
        // Reached only when more bytes are waiting, so a reply that exactly fills the buffer is
        // still judged normally. received_ keeps its value, so later bytes of the same attempt are
        // discarded here too, and the report is made once per attempt.
        if (received_ >= rxSize_) {
            // Longer than any reply: judged bad, the rest discarded.
            if (!overflow_)
                qf::assert_report("QpModbusClient_resp_packet_build", LOC_RX_BUFFER_FULL);
            overflow_ = true;
            UART_FlushRx(port);
            return;
        }
        const std::uint16_t n = UART_Receive(port, std::span<std::uint8_t>(rx_ + received_, rxSize_ - received_));
        // Ends the loop when the port counts bytes but delivers none; it would otherwise spin.
        if (n == 0)
            return;
        received_ += n;
    }
}

QState QpModbusClient::replyJudge()
{
    // After an overflow only the first part of the reply is in the buffer, so it is bad without
    // looking at it.
    const Verdict v = overflow_ ? Verdict::bad : replyCheck(*current_, std::span<const std::uint8_t>(rx_, received_));
    switch (v) {
    // An exception is an intact answer from the board, so it ends the request even when tries are
    // left; only silence and bad replies are repeated.
    case Verdict::exception:
        pollResolved(MODBUS_STATUS_EXCEPTION);
        return tran(&QpModbusClient::pause);
    case Verdict::good:
        // Has to come before pollResolved, which clears current_ and gives the data array back to
        // the requester.
        respPacketParse();
        pollResolved(MODBUS_STATUS_GOOD);
        return tran(&QpModbusClient::pause);
    case Verdict::bad:
        break;
    }
    if (current_->retries_left != 0)
        return tran(&QpModbusClient::sending);
    pollResolved(MODBUS_STATUS_BAD);
    return tran(&QpModbusClient::pause);
}

// Copies the data of a checked reply; the check bounds it by the quantity
// requested.
void QpModbusClient::respPacketParse()
{
    const ModbusRequest& r = *current_;
    // replyCheck has matched this byte to the requested quantity, and arrays_hold has matched the
    // quantity to the array, so the copies below stay within it.
    const std::uint8_t count = rx_[2];
    if (is_bit_read(r.function)) {
        std::copy_n(rx_ + 3, count, r.bits.begin());
    } else if (is_register_read(r.function)) {
        // Reading 3 registers from 40 of the image slave gives a count of 6 and fills data[40] to
        // data[42] from rx_[3] to rx_[8]; for another slave the same bytes go to data[0] to
        // data[2].
        const std::size_t at = register_offset(r);
        for (std::size_t i = 0; i < count / 2U; ++i)
            r.data[at + i] = get_be16(rx_ + 3 + 2 * i);
    }
}

// The single instance is constructed on the first call and lives until the program ends.
QpModbusClient* QpModbusClient_getAO()
{
    static QpModbusClient client;
    return &client;
}

// Puts the settings back to their defaults and drops deferred requests without answering them.
// Port and buffers are left as they are.
void QpModbusClient_ctor(QpModbusClient* me)
{
    if (me == nullptr) {
        qf::assert_report("QpModbusClient_ctor", LOC_NULL_ARGUMENT);
        return;
    }
    me->setInitial(&QpModbusClient::initial);
    me->pollDelayMs_.store(MODBUS_POLL_DELAY_MS);
    me->pollTimeOutMs_.store(MODBUS_POLL_TIMEOUT_MS);
    me->current_ = nullptr;
    me->received_ = 0;
    me->flushDeferred(me->deferred_);
    me->pollDelayEvt_.ctorX(me, MBC_POLL_DELAY_SIG);
    me->replyTimeoutEvt_.ctorX(me, MBC_REPLY_TIMEOUT);
    me->silenceEvt_.ctorX(me, MBC_RX_SILENCE_SIG);
}

// Only the pointers are kept, so both arrays have to outlive their use by the client. A refused
// call leaves the earlier buffers in place.
void QpModbusClient_setBuffers(QpModbusClient* me, std::uint8_t* tx, std::uint8_t* rx, std::uint16_t tx_size,
                               std::uint16_t rx_size)
{
    if (me == nullptr || tx == nullptr || rx == nullptr || tx_size == 0 || rx_size == 0) {
        qf::assert_report("QpModbusClient_setBuffers", LOC_BAD_BUFFERS);
        return;
    }
    me->tx_ = tx;
    me->rx_ = rx;
    me->txSize_.store(tx_size);
    me->rxSize_ = rx_size;
}

void QpModbusClient_portSet(QpModbusClient* me, std::uint8_t port)
{
    if (me == nullptr) {
        qf::assert_report("QpModbusClient_portSet", LOC_NULL_ARGUMENT);
        return;
    }
    // Sending and reading use the new value from their next call on; the registration made on
    // entering operational is not repeated.
    me->port_.store(port);
}

std::uint8_t QpModbusClient_portGet(const QpModbusClient* me)
{
    if (me == nullptr) {
        qf::assert_report("QpModbusClient_portGet", LOC_NULL_ARGUMENT);
        return 0;
    }
    return me->port_.load();
}

void QpModbusClient_setPollDelay(QpModbusClient* me, std::uint16_t ms)
{
    if (me == nullptr) {
        qf::assert_report("QpModbusClient_setPollDelay", LOC_NULL_ARGUMENT);
        return;
    }
    me->pollDelayMs_.store(ms);
}

void QpModbusClient_setPollTimeOut(QpModbusClient* me, std::uint16_t ms)
{
    if (me == nullptr) {
        qf::assert_report("QpModbusClient_setPollTimeOut", LOC_NULL_ARGUMENT);
        return;
    }
    me->pollTimeOutMs_.store(ms);
}

std::uint16_t QpModbusClient_pollTimeOutGet(const QpModbusClient* me)
{
    // A null client gives 0 without a report, unlike portGet.
    return me != nullptr ? me->pollTimeOutMs_.load() : 0;
}

std::uint16_t QpModbusClient_crc16(std::span<const std::uint8_t> bytes)
{
    return crc16_compute(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Checks a filled record and posts it; a refused request is answered with
// 430 at once.
bool modbus_request_post(QpModbusClient* me, ModbusRequest* r, const char* where)
{
    if (me == nullptr || r == nullptr) {
        qf::assert_report(where, LOC_NULL_ARGUMENT);
        // Without a client the requester still gets its result. With a null record nobody can be
        // answered from here, so the request functions post the cancelled event themselves
        // beforehand.
        if (r != nullptr)
            answer(r, r->requester, MODBUS_STATUS_CANCELLED);
        return false;
    }
    // frameBuild makes the same checks, but doing them first lets the report tell bad arguments
    // from a frame that is too large.
    if (!quantity_allowed(*r) || !arrays_hold(*r)) {
        qf::assert_report(where, r->data.empty() && r->bits.empty() ? LOC_NULL_ARGUMENT : LOC_BAD_QUANTITY);
        answer(r, r->requester, MODBUS_STATUS_CANCELLED);
        return false;
    }
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> frame{};
    if (QpModbusClient::frameBuild(*r, std::span<std::uint8_t>(frame.data(), me->txSize_.load())) == 0) {
        qf::assert_report(where, LOC_FRAME_TOO_LARGE);
        answer(r, r->requester, MODBUS_STATUS_CANCELLED);
        return false;
    }
    // Set before the post: the client may run at once and store the final status, which a later
    // write would overwrite.
    r->status = MODBUS_STATUS_PENDING;
    QACTIVE_POST(me, qf::new_event<ModbusRequestEvent>(MBC_REQUEST_SIG, r));
    return true;
}

namespace {

// Groups the three numbers that differ between the request functions, so each can pass them as one
// braced list.
struct Fill {
    std::uint8_t function;
    std::uint16_t start;
    std::uint16_t quantity;
};

// Common path of the requests apart from the file record. The record is reset first, so nothing
// from an earlier use is carried over, and it is filled even when the post then refuses it.
bool request(QpModbusClient* me, const char* where, std::uint8_t slave, Fill f, std::uint8_t retries,
             std::span<std::uint16_t> data, std::span<std::uint8_t> bits, ModbusRequest* r, QActive* requester)
{
    if (r != nullptr) {
        *r = ModbusRequest{};
        r->slave = slave;
        r->function = f.function;
        r->start = f.start;
        r->quantity = f.quantity;
        // The cast wraps: 255 + 1 becomes 0, which pollRequestSend sends once and does not repeat.
        r->retries_left = static_cast<std::uint8_t>(retries + 1);
        r->data = data;
        r->bits = bits;
        r->requester = requester;
    } else if (requester != nullptr) {
        QACTIVE_POST(requester, &kResults.back().event);
    }
    return modbus_request_post(me, r, where);
}

}  // namespace

bool QpModbusClient_coilsRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start, std::uint16_t quantity,
                              std::uint8_t retries, std::span<std::uint8_t> bits, ModbusRequest* r,
                              QActive* requester)
{
    return request(me, "QpModbusClient_coilsRead", slave, {MODBUS_FN_READ_COILS, start, quantity}, retries, {}, bits,
                   r, requester);
}

bool QpModbusClient_discreteInputsRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                       std::uint16_t quantity, std::uint8_t retries, std::span<std::uint8_t> bits,
                                       ModbusRequest* r, QActive* requester)
{
    return request(me, "QpModbusClient_discreteInputsRead", slave, {MODBUS_FN_READ_DISCRETE_INPUTS, start, quantity},
                   retries, {}, bits, r, requester);
}

bool QpModbusClient_holdingRegistersRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                         std::uint16_t quantity, std::uint8_t retries, std::span<std::uint16_t> data,
                                         ModbusRequest* r, QActive* requester)
{
    return request(me, "QpModbusClient_holdingRegistersRead", slave,
                   {MODBUS_FN_READ_HOLDING_REGISTERS, start, quantity}, retries, data, {}, r, requester);
}

bool QpModbusClient_inputRegistersRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                       std::uint16_t quantity, std::uint8_t retries, std::span<std::uint16_t> data,
                                       ModbusRequest* r, QActive* requester)
{
    return request(me, "QpModbusClient_inputRegistersRead", slave, {MODBUS_FN_READ_INPUT_REGISTERS, start, quantity},
                   retries, data, {}, r, requester);
}

bool QpModbusClient_singleCoilWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t coil, std::uint8_t retries,
                                    std::span<std::uint16_t> data, ModbusRequest* r, QActive* requester)
{
    // The quantity of 1 is neither checked nor sent. data[0] goes out unchanged, so it has to hold
    // MODBUS_COIL_ON or MODBUS_COIL_OFF, not 1 or 0.
    return request(me, "QpModbusClient_singleCoilWrite", slave, {MODBUS_FN_WRITE_SINGLE_COIL, coil, 1}, retries, data,
                   {}, r, requester);
}

bool QpModbusClient_singleRegisterWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t address,
                                        std::uint8_t retries, std::span<std::uint16_t> data, ModbusRequest* r,
                                        QActive* requester)
{
    return request(me, "QpModbusClient_singleRegisterWrite", slave, {MODBUS_FN_WRITE_SINGLE_REGISTER, address, 1},
                   retries, data, {}, r, requester);
}

bool QpModbusClient_coilsWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t start, std::uint16_t quantity,
                               std::uint8_t retries, std::span<std::uint16_t> data, ModbusRequest* r,
                               QActive* requester)
{
    // The quantity counts coils, not elements: 10 coils take data[0] and data[1].
    return request(me, "QpModbusClient_coilsWrite", slave, {MODBUS_FN_WRITE_MULTIPLE_COILS, start, quantity}, retries,
                   data, {}, r, requester);
}

bool QpModbusClient_holdingRegistersWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                          std::uint16_t quantity, std::uint8_t retries,
                                          std::span<std::uint16_t> data, ModbusRequest* r, QActive* requester)
{
    // For the image slave the values come from data[start] on, except at start 80, where they come
    // from data[0].
    return request(me, "QpModbusClient_holdingRegistersWrite", slave,
                   {MODBUS_FN_WRITE_MULTIPLE_REGISTERS, start, quantity}, retries, data, {}, r, requester);
}

bool QpModbusClient_fileRecordWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t file_number,
                                    std::uint8_t byte_count, std::uint16_t record_number,
                                    std::uint16_t record_length, std::uint8_t retries, std::span<std::uint16_t> data,
                                    ModbusRequest* r, QActive* requester)
{
    // Fills the record itself, since the file fields have no place in Fill. start and quantity
    // stay 0 and are not used for this function.
    if (r != nullptr) {
        *r = ModbusRequest{};
        r->slave = slave;
        r->function = MODBUS_FN_WRITE_FILE_RECORD;
        r->byte_count = byte_count;
        r->reference_type = MODBUS_FILE_REFERENCE_TYPE;
        r->file_number = file_number;
        r->record_number = record_number;
        r->record_length = record_length;
        r->retries_left = static_cast<std::uint8_t>(retries + 1);
        r->data = data;
        r->requester = requester;
    } else if (requester != nullptr) {
        QACTIVE_POST(requester, &kResults.back().event);
    }
    return modbus_request_post(me, r, "QpModbusClient_fileRecordWrite");
}
