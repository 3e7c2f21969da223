/*
 * Stands in for the serial line on the PBUS port: each frame the client sends is recorded and
 * answered from queued replies or, once those run out, by a responder function. Reply bytes
 * collect in one pending buffer, and a receive event tells the client to fetch them through the
 * port's receive calls. The free functions build and parse the Modbus frames that such replies
 * need, and a probe object records the signals posted to it.
 */
#include "scripted_line.h"

#include "platform/byte_order.h"

#include <algorithm>

namespace {

constexpr QEvt kRxEvent{UART_RX_SIG, 0, 0};

}  // namespace

Bytes with_crc(Bytes body)
{
    // The CRC goes out low byte first, unlike the register words, which are high byte first:
    // 0x1234 is appended as 0x34, 0x12.
    const std::uint16_t crc = QpModbusClient_crc16(body);
    body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}

Bytes registers_reply(const Bytes& request, std::span<const std::uint16_t> words)
{
    Bytes r{request[0], request[1], static_cast<std::uint8_t>(2 * words.size())};
    for (std::uint16_t w : words) {
        r.push_back(static_cast<std::uint8_t>(w >> 8));
        r.push_back(static_cast<std::uint8_t>(w));
    }
    return with_crc(r);
}

Bytes write_echo(const Bytes& request)
{
    constexpr std::size_t SINGLE_WRITE_FRAME = 8;
    constexpr std::size_t MULTIPLE_WRITE_HEADER = 6;
    const std::uint8_t fn = request[1];
    if (fn == MODBUS_FN_WRITE_SINGLE_COIL || fn == MODBUS_FN_WRITE_SINGLE_REGISTER)
        return Bytes(request.begin(), request.begin() + SINGLE_WRITE_FRAME);
    // The reply stops after the quantity field, so the request's CRC no longer fits and a new one
    // is computed; a single write is echoed whole, CRC included.
    return with_crc(Bytes(request.begin(), request.begin() + MULTIPLE_WRITE_HEADER));
}

std::optional<BoardRequest> request_of(const Bytes& frame)
{
    constexpr std::size_t kShortestRequest = 8;
    if (frame.size() < kShortestRequest)
        return std::nullopt;
    return BoardRequest{frame[1], get_be16(&frame[2]), get_be16(&frame[4])};
}

Bytes store_registers(const Bytes& request, std::span<std::uint16_t> regs)
{
    constexpr std::size_t kFirstWord = 7;
    // The request must hold at least 8 bytes, and regs must reach start + qty, since neither is
    // checked here.
    const BoardRequest q = *request_of(request);
    for (std::uint16_t i = 0; i < q.qty; ++i)
        regs[q.start + i] = get_be16(&request[kFirstWord + 2 * i]);
    return write_echo(request);
}

Bytes exception_reply(const Bytes& request, std::uint8_t code)
{
    return with_crc({request[0], static_cast<std::uint8_t>(request[1] | MODBUS_EXCEPTION_FLAG), code});
}

ScriptedLine::ScriptedLine(QActive* client) : client_(client) { UART_SetLine(UART_PORT_PBUS, this); }

ScriptedLine::~ScriptedLine() { UART_SetLine(UART_PORT_PBUS, nullptr); }

int ScriptedLine::send(std::span<const std::uint8_t> bytes)
{
    sent_.emplace_back(bytes.begin(), bytes.end());
    if (clock != nullptr)
        sent_at.push_back(*clock);
    // The events the driver's tasks post; the port's lock is held here, so
    // they are posted directly.
    if (!rx_before_tx_done)
        USART_Send_Tx_Event();
    std::optional<Bytes> reply;
    // A queued entry is used up by one send even if it is nullopt or empty; that send then gets
    // silence, not the responder's answer.
    if (!script_.empty()) {
        reply = script_.front();
        script_.pop_front();
    } else if (responder_) {
        reply = responder_(sent_.back());
    }
    if (reply && !reply->empty()) {
        // The bytes are stored before the event is posted, so the client finds them when it
        // handles it.
        pending_.insert(pending_.end(), reply->begin(), reply->end());
        QACTIVE_POST(client_, &kRxEvent);
    }
    if (rx_before_tx_done)
        USART_Send_Tx_Event();
    return static_cast<int>(bytes.size());
}

int ScriptedLine::receive(std::span<std::uint8_t> buffer)
{
    const std::size_t n = std::min(buffer.size(), pending_.size());
    std::copy_n(pending_.begin(), n, buffer.begin());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

int ScriptedLine::waiting() { return static_cast<int>(pending_.size()); }

void ScriptedLine::flush_rx() { pending_.clear(); }

void ScriptedLine::script(std::vector<std::optional<Bytes>> replies)
{
    // Replies left from an earlier script are dropped.
    script_.assign(replies.begin(), replies.end());
}

void ScriptedLine::arrive(const Bytes& bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    QACTIVE_POST(client_, &kRxEvent);
}

int Probe::count(QSignal s) const { return static_cast<int>(std::count(got.begin(), got.end(), s)); }

QState Probe::listening(QEvt const* e)
{
    // Signals below QSIG_USER are the framework's own, such as entry and exit, and are not
    // recorded.
    if (e->sig >= QSIG_USER) {
        got.push_back(e->sig);
        return handled();
    }
    return super(&Probe::top);
}
