#pragma once
// Both vat managers on the real heating-control and valve-interface board
// objects, the real Modbus client and a scripted line that answers as the
// three boards would; recorders in place of the per-vat UI machines record
// what the managers report, the error manager records their errors. Ticks are driven
// by hand; the one-second tick is published every 100 ticks.

#include "control/vat/cook_slots.h"
#include "control/errors/error_manager.h"
#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "qf/qf_test.h"
#include "scripted_line.h"
#include "status_recorder.h"
#include "sib_fixture.h"
#include "vib_fixture.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

// The values a valve board's register was written, in order.
std::vector<std::uint16_t> writes_to(const FakeValveBoard& board, std::uint16_t reg);

class VatTest : public ::testing::Test {
protected:
    // Who takes the vat managers' status events: the recorders, or objects a
    // derived fixture starts and links itself (priorities 9 and 10 left free).
    enum class StatusTargets { recorders, none };
    VatTest() : VatTest(StatusTargets::recorders) {}
    explicit VatTest(StatusTargets targets);
    ~VatTest() override;

    static constexpr std::uint16_t ECHO = sib::ECHO_OTHER;
    static constexpr std::uint16_t PRODUCT_SET_POINT = 350;  // whole degrees F

    // n ticks; every 100th also publishes the one-second tick.
    void tick(unsigned n = 1);
    void seconds(unsigned n) { tick(n * 100); }
    // Ticks until the writes queued on the boards have been carried out.
    void flush();
    // Ticks until the predicate holds (false after `limit` ticks).
    bool run_until(const std::function<bool()>& done, unsigned limit = 20000);

    Vat& vat(std::uint8_t id) { return id == 0 ? vat0 : vat1; }
    StatusRecorder& ui(std::uint8_t id) { return id == 0 ? ui0 : ui1; }
    const StatusRecorder& ui(std::uint8_t id) const { return id == 0 ? ui0 : ui1; }
    FakeBoard& board(std::uint8_t id) { return boards[id]; }
    // Oil temperature of a vat's board, tenths of a degree F.
    void oil(std::uint8_t id, std::uint16_t tenths) { boards[id].input[sib::IN_TEMPERATURE] = tenths; }
    // Register and coil writes the vat's board took since the last clear.
    std::vector<std::uint16_t> register_writes(std::uint8_t id, std::uint16_t reg) const;
    int coil_on_writes(std::uint8_t id, std::uint16_t coil) const;
    void clear_writes();
    bool status_seen(std::uint8_t id, QSignal status) const { return ui(id).count(status) > 0; }

    // Enables the vat and lets it reach off.
    void enable(std::uint8_t id);
    // Switches an enabled vat on and runs until it reports ready (the oil
    // already hot).
    void to_ready(std::uint8_t id);
    // The errors of a vat's kind now active.
    std::uint32_t active_errors(std::uint8_t id);

    CookRequest request(std::uint16_t cook_time) const;

    QpModbusClient client;
    SibBoard sib0{0, &client};
    SibBoard sib1{1, &client};
    VibBoard vib{&client};
    Vat vat0{VAT_ID_LEFT, &sib0};
    Vat vat1{VAT_ID_RIGHT, &sib1};
    StatusRecorder ui0;
    StatusRecorder ui1;
    TraceCapture trace;
    qf_test::Deterministic fw;
    ScriptedLine line{&client};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx{};
    std::array<FakeBoard, 2> boards;
    FakeValveBoard valves;
    unsigned now = 0;
};
