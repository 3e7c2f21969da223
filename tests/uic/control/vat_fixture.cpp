/*
 * Builds a two-vat rig without hardware: each request frame the Modbus client sends is answered in
 * memory by one of two heating boards or the valve board. Construction first resets state kept
 * outside the fixture, then starts the boards, the valve object and the vats. Tests then move time
 * with tick, directly or through run_until, and read back what the fake boards logged. The logs
 * and recorders accumulate until cleared, so a test clears them before counting new activity.
 */
#include "vat_fixture.h"

#include "board_objects.h"
#include "vat_objects.h"
#include "vib_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/vat/cook_stats.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/platform_signals.h"
#include "ui/gui_app.h"

#include <algorithm>

namespace {

// Pool id 0 marks a static event, which the framework never recycles, so the same object can be
// published every second.
constexpr QEvt kSecond{TICK_1S_SIG, 0, 0};

}  // namespace

std::vector<std::uint16_t> writes_to(const FakeValveBoard& board, std::uint16_t reg)
{
    std::vector<std::uint16_t> out;
    for (const auto& [r, value] : board.writes)
        if (r == reg)
            out.push_back(value);
    return out;
}

VatTest::VatTest(StatusTargets targets)
{
    nvm_reset_memory();
    setDemoMode(0);
    COOK_statsReset();
    oib_reset();
    VAT_sharedFlagsReset();
    RTC_init();
    for (std::uint8_t kind = 0; kind < 3; ++kind)
        GUI_App_SetBusyFlag(kind, 0);
    vat_test_settings();

    start_client_and_boards(fw, client, sib0, sib1, tx, rx);
    fw.start(vib, 5, 60);
    const bool record = targets == StatusTargets::recorders;
    vat_objects_start(fw, vat1, vat0, record ? &ui1 : nullptr, record ? &ui0 : nullptr);
    for (auto& b : boards) {
        b.configured(ECHO);
        // Tenths of a degree: 70.0 F, cold oil, until a test calls oil().
        b.input[sib::IN_TEMPERATURE] = 700;
    }
    for (std::uint32_t v = 0; v < vib::VALVE_COUNT; ++v)
        valves.valve(v, vib::VALVE_CLOSED);
    valves.reg[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    valves.reg[vib::REG_OIB_RIGHT] = vib::OIB_OIL;
    valves.reg[vib::REG_AIR_SWITCH_LEFT] = 1;
    valves.reg[vib::REG_AIR_SWITCH_RIGHT] = 1;
    // The first byte of a frame is the slave address, and its offset from SLAVE_BASE picks the
    // board. Any other address gets no reply.
    line.respond([this](const Bytes& f) -> std::optional<Bytes> {
        if (f[0] == sib::SLAVE_BASE || f[0] == sib::SLAVE_BASE + 1)
            return boards[f[0] - sib::SLAVE_BASE].answer(f);
        if (f[0] == vib::SLAVE)
            return valves.answer(f);
        return std::nullopt;
    });
    line.clock = &now;
    VIB_start(&vib, nullptr);
    fw.settle();
}

VatTest::~VatTest()
{
    UART_InitClient(UART_PORT_PBUS);
    setDemoMode(0);
}

void VatTest::tick(unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        ++now;
        fw.tick();
        // The count runs on across calls, so tick(50) twice publishes one second, not none.
        if (now % 100 == 0) {
            QF_publish_(&kSecond);
            fw.settle();
        }
    }
}

void VatTest::flush()
{
    // The board object settles 1.5 s after a configuration before it writes.
    tick(200);
}

bool VatTest::run_until(const std::function<bool()>& done, unsigned limit)
{
    // The predicate is tested before each tick, so a condition that already holds costs no time;
    // the last test covers the final tick.
    for (unsigned i = 0; i < limit; ++i) {
        if (done())
            return true;
        tick();
    }
    return done();
}

std::vector<std::uint16_t> VatTest::register_writes(std::uint8_t id, std::uint16_t reg) const
{
    std::vector<std::uint16_t> out;
    for (const auto& [r, v] : boards[id].register_writes)
        if (r == reg)
            out.push_back(v);
    return out;
}

int VatTest::coil_on_writes(std::uint8_t id, std::uint16_t coil) const
{
    return static_cast<int>(std::count(boards[id].coil_writes.begin(), boards[id].coil_writes.end(),
                                       std::pair<std::uint16_t, std::uint16_t>{coil, MODBUS_COIL_ON}));
}

void VatTest::clear_writes()
{
    for (auto& b : boards) {
        b.register_writes.clear();
        b.coil_writes.clear();
    }
    valves.writes.clear();
}

void VatTest::enable(std::uint8_t id)
{
    VAT_enable(&vat(id), 1);
    // An off status recorded earlier also satisfies this wait. On a timeout ASSERT_TRUE leaves
    // only this helper, and the calling test runs on.
    ASSERT_TRUE(run_until([&] { return status_seen(id, VAT_STATUS_OFF); }));
    flush();
}

void VatTest::to_ready(std::uint8_t id)
{
    oil(id, PRODUCT_SET_POINT * 10);
    enable(id);
    VAT_onRequest(&vat(id));
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat(id)) == VAT_STATE_READY; }));
}

std::uint32_t VatTest::active_errors(std::uint8_t id)
{
    return ERROR_activeMaskGet(ERROR_getAO(), id == 0 ? ERROR_KIND_LEFT : ERROR_KIND_RIGHT);
}

CookRequest VatTest::request(std::uint16_t cook_time) const
{
    CookRequest r;
    r.cookTimeSec = cook_time;
    r.setPoint = PRODUCT_SET_POINT;
    r.productId = VAT_TEST_PRODUCT;
    return r;
}
