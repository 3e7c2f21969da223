#pragma once
// A scripted RS-485 line for deterministic tests of the Modbus client and
// the board objects: it records every frame sent and answers from a script
// or a responder, posting the serial events the driver's tasks would post.

#include "control/boards/board_signals.h"
#include "control/boards/modbus_client.h"
#include "platform/serial.h"
#include "qf/qf.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A frame with its CRC appended, low byte first.
Bytes with_crc(Bytes body);

// Replies as a board gives them to a request: the registers read, the echo
// of a write (a single write whole, the header of a multiple write) and an
// exception.
Bytes registers_reply(const Bytes& request, std::span<const std::uint16_t> words);
Bytes write_echo(const Bytes& request);
Bytes exception_reply(const Bytes& request, std::uint8_t code = 1);

// A request as a board reads it: its function, its first address and its
// count (a single write's value in place of the count); none for a frame too
// short to be one.
struct BoardRequest {
    std::uint8_t fn;
    std::uint16_t start;
    std::uint16_t qty;
};
std::optional<BoardRequest> request_of(const Bytes& frame);
// A multiple write's words stored in regs from its first address on, and
// the echo.
Bytes store_registers(const Bytes& request, std::span<std::uint16_t> regs);

class ScriptedLine : public SerialLine {
public:
    // Answers a frame sent, or stays silent (nullopt).
    using Responder = std::function<std::optional<Bytes>(const Bytes& frame)>;

    explicit ScriptedLine(QActive* client);
    ~ScriptedLine() override;
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    int send(std::span<const std::uint8_t> bytes) override;
    int receive(std::span<std::uint8_t> buffer) override;
    int waiting() override;
    void flush_rx() override;

    // Replies given in order, one per frame sent (nullopt: silence); once
    // they run out the responder (if any) answers.
    void script(std::vector<std::optional<Bytes>> replies);
    void respond(Responder r) { responder_ = std::move(r); }
    // Bytes that arrive now, as if the line carried them.
    void arrive(const Bytes& bytes);

    const std::vector<Bytes>& sent() const { return sent_; }
    void clear_sent() { sent_.clear(); }
    // The receive event of a reply comes before the transmit-done event, as
    // when the reply is faster than the transmit-done task.
    bool rx_before_tx_done = false;
    // Ticks of the test clock at each send, when the test keeps the count.
    std::vector<unsigned> sent_at;
    unsigned* clock = nullptr;

private:
    QActive* client_;
    std::vector<Bytes> sent_;
    std::deque<std::optional<Bytes>> script_;
    Responder responder_;
    Bytes pending_;
};

// Records the signals an object receives.
class Probe : public QActive {
public:
    Probe() : QActive(&Probe::initial) {}
    std::vector<QSignal> got;
    int count(QSignal s) const;

private:
    QState initial(QEvt const*) { return tran(&Probe::listening); }
    QState listening(QEvt const* e);
};
