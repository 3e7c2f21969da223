/*
 * Plays both heating-control boards and the subsystems around them, so that the real board objects
 * and Modbus client can run against a test clock. A frame sent by the client reaches the responder
 * set in the SibTest constructor, which picks a FakeBoard by slave address and returns its reply.
 * The events the objects then publish are collected by the StatusListener. What the objects ask of
 * other subsystems goes to one shared ServiceState, which the constructor resets before the
 * objects start.
 */
#include "sib_fixture.h"

#include "board_objects.h"

#include <ostream>

namespace {

// The entries are matched to SibServices by position, so their order must follow its members. The
// mask vat & 1 keeps the index inside the two-element arrays.
const SibServices kTestServices{
    [](std::uint8_t vat) { return services_state().vat_state[vat & 1]; },
    [](std::uint8_t vat) { return services_state().vat_off[vat & 1]; },
    [] { return services_state().tech_mode; },
    [](std::uint8_t vat) { services_state().indicator.emplace_back(vat, true); },
    [](std::uint8_t vat) { services_state().indicator.emplace_back(vat, false); },
    [] { return services_state().home_shown; },
    [](std::uint8_t vat) { services_state().switched_off.push_back(vat); },
    [](int id) {
        services_state().timer_asked.push_back(id);
        return services_state().lane_timer;
    },
    [](int) { return services_state().lane_button; },
    [](int) { ++services_state().tap_waits; },
    [] { return std::uint8_t{0}; },
    [](std::uint8_t) { return std::int16_t{0}; },
    [](std::uint8_t) { return std::int16_t{0}; },
};

}  // namespace

ServiceState& services_state()
{
    static ServiceState s;
    return s;
}

std::optional<Bytes> FakeBoard::answer(const Bytes& f)
{
    const std::optional<BoardRequest> q = request_of(f);
    if (silent || !q)
        return std::nullopt;
    const auto [fn, start, qty] = *q;
    switch (fn) {
    case MODBUS_FN_READ_INPUT_REGISTERS:
        return registers_reply(f, std::span<const std::uint16_t>(input).subspan(start, qty));
    case MODBUS_FN_READ_DISCRETE_INPUTS: {
        // The mask keeps the qty inputs asked for and needs qty below 32. The reply has one byte
        // per eight inputs, rounded up, lowest inputs first: 20 inputs give (20 + 7) / 8 = 3
        // bytes.
        const std::uint32_t bits = (inputs >> start) & ((1u << qty) - 1);
        Bytes r{f[0], fn, static_cast<std::uint8_t>((qty + 7) / 8)};
        for (int i = 0; i < r[2]; ++i)
            r.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return with_crc(r);
    }
    case MODBUS_FN_WRITE_SINGLE_COIL:
        coil_writes.emplace_back(start, qty);
        // For a single write qty holds the value written. A test that sets the echo to 0 plays a
        // board that lost its configuration, and this copy restores the echo.
        if (start == sib::COIL_APPLY_CONFIG && qty == MODBUS_COIL_ON)
            input[sib::IN_CONFIG_ECHO] = holding[sib::REG_CONFIG_ECHOED];
        return write_echo(f);
    case MODBUS_FN_WRITE_SINGLE_REGISTER:
        register_writes.emplace_back(start, qty);
        holding[start] = qty;
        return write_echo(f);
    case MODBUS_FN_WRITE_MULTIPLE_REGISTERS:
        ++block_writes;
        return store_registers(f, holding);
    default:
        return exception_reply(f);
    }
}

std::ostream& operator<<(std::ostream& os, const Status& s)
{
    return os << "{" << s.sig << ", vat " << s.vat << ", " << s.value << "}";
}

std::vector<Status> StatusListener::of(QSignal sig) const
{
    std::vector<Status> out;
    for (const auto& s : got)
        if (s.sig == sig)
            out.push_back(s);
    return out;
}

QState StatusListener::initial(QEvt const*)
{
    for (QSignal s = SIB_STATUS_HOT_HI_3; s <= SIB_STATUS_HOT_HI_1_CLEARED; ++s)
        subscribe(s);
    return tran(&StatusListener::listening);
}

QState StatusListener::listening(QEvt const* e)
{
    if (e->sig >= SIB_STATUS_HOT_HI_3 && e->sig <= SIB_STATUS_HOT_HI_1_CLEARED) {
        const auto* s = static_cast<const SibStatusEvent*>(e);
        // Signals outside this range are recorded with value 0 and never cast to SibValueEvent.
        const bool has_value = e->sig >= SIB_STATUS_TEMPERATURE && e->sig <= SIB_STATUS_INPUT_12;
        got.push_back({e->sig, s->vat, has_value ? static_cast<const SibValueEvent*>(e)->value : 0});
        return handled();
    }
    return super(&StatusListener::top);
}

SibTest::SibTest()
{
    nvm_reset_memory();
    setDemoMode(0);
    services_state() = ServiceState{};
    SIB_setServices(&kTestServices);
    start_client_and_boards(fw, client, sib0, sib1, tx, rx);
    fw.start(listener, 10, 60);
    fw.start(requester, 11, 60);
    for (auto& b : boards)
        b.configured(ECHO);
    line.respond([this](const Bytes& f) -> std::optional<Bytes> {
        // Frames to other slave addresses get no reply, which the client sees as silence.
        if (f[0] == sib::SLAVE_BASE || f[0] == sib::SLAVE_BASE + 1)
            return boards[f[0] - sib::SLAVE_BASE].answer(f);
        return std::nullopt;
    });
    line.clock = &now;
}

SibTest::~SibTest()
{
    SIB_setServices(nullptr);
    UART_InitClient(UART_PORT_PBUS);
    setDemoMode(0);
}

std::vector<Bytes> SibTest::frames_to(std::uint8_t vat, std::uint8_t fn) const
{
    std::vector<Bytes> out;
    for (const auto& f : line.sent())
        if (f[0] == sib::SLAVE_BASE + vat && (fn == 0 || f[1] == fn))
            out.push_back(f);
    return out;
}

void SibTest::start_and_poll(std::uint8_t vat)
{
    SIB_start(vat == 0 ? &sib0 : &sib1, nullptr);
    fw.settle();
    next_poll(vat);
}

void SibTest::next_poll(std::uint8_t vat)
{
    // Watches for the input read, the second frame of a poll, so the status read before it has
    // been answered by then. The bound of 400 ticks ends the wait when the board is no longer
    // polled.
    const std::size_t reads = frames_to(vat, MODBUS_FN_READ_DISCRETE_INPUTS).size();
    for (int i = 0; i < 400 && frames_to(vat, MODBUS_FN_READ_DISCRETE_INPUTS).size() == reads; ++i)
        tick();
    tick(MODBUS_SILENCE_TICKS);  // the input read's reply is judged
}
