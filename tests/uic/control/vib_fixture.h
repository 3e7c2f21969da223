#pragma once
// The valve-interface board object on the real Modbus client and a scripted
// line that answers as the board would, with the services the object and
// its oil-in-basin monitors ask of other subsystems recorded by the test.

#include "control/boards/modbus_client.h"
#include "control/boards/oil_in_basin.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "scripted_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

// The board as the scripted line sees it: answers functions 3, 6 and 16 on
// its 240 holding registers.
struct FakeValveBoard {
    std::array<std::uint16_t, vib::IMAGE_REGISTERS> reg{};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;  // function 6
    int config_writes = 0;
    bool silent = false;

    std::optional<Bytes> answer(const Bytes& frame);
    void valve(std::uint8_t v, std::uint16_t status) { reg[vib::REG_VALVE_STATUS + v] = status; }
};

// What the object asked of other subsystems, in order, as text.
struct VibWorld {
    std::array<std::uint8_t, 2> vat_state{};
    std::uint8_t filter_vat = 2;
    std::uint32_t filter_busy = 0;
    std::uint32_t filter_step = 1;
    std::uint16_t top_off_alarm = 0;
    std::array<int, 2> temperature{};  // whole degrees F
    std::array<int, 2> cook_temperature{};
    std::array<std::uint8_t, 2> set_point_restored{};
    std::uint8_t melt_skipped = 0;
    std::uint16_t e65_delay = 0;
    std::vector<std::string> calls;

    int count(const std::string& call) const;
};
VibWorld& vib_world();

// A published 229, 230 or 232 as a subscriber saw it.
struct VibSeen {
    QSignal sig;
    std::uint32_t vat;
    bool operator==(const VibSeen&) const = default;
};

class VibListener : public QActive {
public:
    VibListener() : QActive(&VibListener::initial) {}
    std::vector<VibSeen> got;
    int count(QSignal sig) const;

private:
    QState initial(QEvt const*);
    QState listening(QEvt const* e);
};

class VibTest : public ::testing::Test {
protected:
    VibTest();
    ~VibTest() override;

    void tick(unsigned n = 1)
    {
        for (unsigned i = 0; i < n; ++i) {
            ++now;
            fw.tick();
        }
    }
    // Frames sent to the board, by function code (0: all).
    std::vector<Bytes> frames(std::uint8_t fn = 0) const;
    // Ticks until the next status read has been decoded.
    void next_poll();
    // Starts the object and lets its first read be decoded.
    void start_and_poll();

    QpModbusClient client;
    VibBoard vib{&client};
    VibListener listener;
    Probe requester;
    qf_test::Deterministic fw;
    ScriptedLine line{&client};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx{};
    FakeValveBoard board;
    unsigned now = 0;
};

// Services that record into vib_world(); installed by VibTest and the
// oil-in-basin tests.
const VibServices& vib_test_services();
// Both oil-in-basin monitors back to their start and the clock tick's slots
// emptied.
void oib_reset();
