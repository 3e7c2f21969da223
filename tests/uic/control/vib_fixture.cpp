/*
 * Surrounds the board object with a scripted setting and records what it does there. A frame the
 * object sends passes through the real client to the line, whose responder hands it to
 * FakeValveBoard::answer(); the reply goes back the same way and is decoded as the test ticks.
 * What the object then asks of other subsystems lands as text in the one shared VibWorld, and what
 * it publishes lands in VibListener. The constructor resets the shared state before any object
 * starts, and the destructor takes the services and hooks out again.
 */
#include "vib_fixture.h"

#include "board_objects.h"
#include "platform/ao_bootstrap.h"
#include "platform/serial.h"
#include "ui/gui_app.h"

#include <algorithm>

namespace {

// Tests compare this text exactly: "valve_error_set" with 4 and 1 becomes "valve_error_set 4 1",
// and a call without arguments is the bare name.
std::string call(const char* name, std::initializer_list<int> args)
{
    std::string s = name;
    for (int a : args)
        s += " " + std::to_string(a);
    return s;
}

void record(const char* name, std::initializer_list<int> args = {}) { vib_world().calls.push_back(call(name, args)); }

// The entries are matched to the members of VibServices by position alone. Neighbours often share
// a signature, so two swapped entries would still compile and record under the wrong name. The
// mask in vat & 1 keeps the index inside the two-element arrays.
const VibServices kTestServices{
    [](std::uint8_t vat) { return vib_world().vat_state[vat & 1]; },
    [](std::uint8_t vat) { record("energy_type_error", {vat}); },
    [](std::uint8_t vat) { record("drain_valve_open_error", {vat}); },
    [] { return vib_world().filter_vat; },
    [] { return vib_world().filter_busy; },
    [] { return vib_world().filter_step; },
    GUI_App_IsAnyValveErrorSetVIB,
    [](std::uint8_t code, std::uint8_t publish) {
        record("valve_error_set", {code, publish});
        // Passed on as well as recorded, because the query for a set valve error above is the real
        // one and has to see what was raised here.
        GUI_App_SetValveError(code, publish);
    },
    [](std::uint8_t code) {
        record("valve_error_reset", {code});
        GUI_App_ResetValveError(code);
    },
    [] { record("duplicate_unit_clear"); },
    [](std::uint8_t) { return vib_world().top_off_alarm; },
    [](std::uint32_t id, std::uint32_t kind) { record("error_set", {static_cast<int>(id), static_cast<int>(kind)}); },
    [](std::uint32_t id, std::uint32_t kind) {
        record("error_clear", {static_cast<int>(id), static_cast<int>(kind)});
    },
    [](std::uint8_t code, std::uint8_t vat, std::uint8_t on) { record("lon_alarm", {code, vat, on}); },
    [] { record("vib_state_send"); },
    [](std::uint8_t value) { record("fib_reset_send", {value}); },
    [] { record("port_reopen"); },
    [](std::uint8_t vat) { return vib_world().temperature[vat & 1]; },
    [](std::uint8_t vat) { return vib_world().cook_temperature[vat & 1]; },
    [](std::uint8_t vat) { return vib_world().set_point_restored[vat & 1]; },
    [](std::uint8_t) { return vib_world().melt_skipped; },
    [](std::uint8_t vat) { record("oib_sensor_fail", {vat}); },
    [](std::uint8_t vat) { record("oil_level_fault_set", {vat}); },
    [](std::uint8_t) { return vib_world().e65_delay; },
    [](std::uint8_t vat) { record("e65_delay_reset", {vat}); },
    [](std::uint8_t vat, std::uint16_t percent) { record("duty_cycle_write", {vat, percent}); },
};

}  // namespace

VibWorld& vib_world()
{
    static VibWorld w;
    return w;
}

int VibWorld::count(const std::string& c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }

const VibServices& vib_test_services() { return kTestServices; }

void oib_reset()
{
    oib::reset();
    for (std::size_t slot = 0; slot < CLOCK_TICK_SECOND_SLOTS; ++slot)
        clock_tick_set_second_hook(slot, nullptr);
}

std::optional<Bytes> FakeValveBoard::answer(const Bytes& f)
{
    const std::optional<BoardRequest> q = request_of(f);
    // No value means no reply on the line, so the client runs into its time-out. A silent board
    // also stores nothing.
    if (silent || !q)
        return std::nullopt;
    const auto [fn, start, qty] = *q;
    switch (fn) {
    case MODBUS_FN_READ_HOLDING_REGISTERS:
        return registers_reply(f, std::span<const std::uint16_t>(reg).subspan(start, qty));
    case MODBUS_FN_WRITE_SINGLE_REGISTER:
        // For function 6 the third field is the value, not a quantity: output 2 switched on
        // arrives as start 5, qty 1. Configuration writes are only counted, not listed here.
        writes.emplace_back(start, qty);
        reg[start] = qty;
        return write_echo(f);
    case MODBUS_FN_WRITE_MULTIPLE_REGISTERS:
        ++config_writes;
        return store_registers(f, reg);
    default:
        return exception_reply(f);
    }
}

int VibListener::count(QSignal sig) const
{
    return static_cast<int>(std::count_if(got.begin(), got.end(), [sig](const VibSeen& s) { return s.sig == sig; }));
}

QState VibListener::initial(QEvt const*)
{
    subscribe(VIB_VALVE_STATUS_SIG);
    subscribe(VIB_INPUT_STATUS_SIG);
    subscribe(VIB_STATUS_COMM_FAIL);
    return tran(&VibListener::listening);
}

QState VibListener::listening(QEvt const* e)
{
    switch (e->sig) {
    case VIB_VALVE_STATUS_SIG:
    case VIB_INPUT_STATUS_SIG:
        got.push_back({e->sig, 0});
        return handled();
    case VIB_STATUS_COMM_FAIL:
        // Only this signal is read as a VibCommFailEvent; the other two are stored with vat 0,
        // which says nothing about a vat.
        got.push_back({e->sig, static_cast<const VibCommFailEvent*>(e)->vat});
        return handled();
    default:
        break;
    }
    return super(&VibListener::top);
}

VibTest::VibTest()
{
    nvm_reset_memory();
    setDemoMode(0);
    setFilterstatus(0);
    vib_world() = VibWorld{};
    // Installed before the objects start, so that the board object finds its services from its
    // first event on.
    VIB_setServices(&kTestServices);
    oib_reset();
    client_prepare(client, tx, rx);
    fw.start(client, 2, 60);
    fw.start(vib, 5, 60);
    fw.start(listener, 10, 60);
    fw.start(requester, 11, 60);
    // A configured board with every valve closed.
    for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
        board.valve(v, vib::VALVE_CLOSED);
    board.reg[vib::REG_ALL_CLOSED] = 1;
    board.reg[vib::REG_AIF_TEMP_RIGHT] = 700;
    line.respond([this](const Bytes& f) -> std::optional<Bytes> {
        if (f[0] == vib::SLAVE)
            return board.answer(f);
        return std::nullopt;
    });
    // Send times are then stamped in the test's own ticks and can be subtracted from values of
    // now.
    line.clock = &now;
}

VibTest::~VibTest()
{
    oib_reset();
    VIB_setServices(nullptr);
    UART_InitClient(UART_PORT_PBUS);
    setDemoMode(0);
}

std::vector<Bytes> VibTest::frames(std::uint8_t fn) const
{
    std::vector<Bytes> out;
    for (const auto& f : line.sent())
        if (f[0] == vib::SLAVE && (fn == 0 || f[1] == fn))
            out.push_back(f);
    return out;
}

void VibTest::next_poll()
{
    const std::size_t reads = frames(MODBUS_FN_READ_HOLDING_REGISTERS).size();
    // Ends on the tick that sends a new read, or quietly after 400 ticks if polling has stopped;
    // the caller's expectations have to notice that. A retry counts as a read too.
    for (int i = 0; i < 400 && frames(MODBUS_FN_READ_HOLDING_REGISTERS).size() == reads; ++i)
        tick();
    tick(MODBUS_SILENCE_TICKS);  // the read's reply is judged and decoded
}

void VibTest::start_and_poll()
{
    // Without a requester, so the tests find requester.got still empty afterwards.
    VIB_start(&vib, nullptr);
    fw.settle();
    next_poll();
}
