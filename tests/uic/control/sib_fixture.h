#pragma once
// Both heating-control board objects on the real Modbus client and a
// scripted line that answers as two boards would, with the services the
// objects ask of other subsystems under the test's control.

#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "scripted_line.h"
#include "ui/gui_app.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

// One simulated board as the scripted line sees it: answers functions 2, 4,
// 5, 6 and 16, and applies its configuration on coil 16.
struct FakeBoard {
    std::array<std::uint16_t, sib::INPUT_REGISTERS> input{};
    std::uint32_t inputs = 0;
    std::array<std::uint16_t, sib::HOLDING_REGISTERS> holding{};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> coil_writes;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> register_writes;
    int block_writes = 0;
    bool silent = false;

    std::optional<Bytes> answer(const Bytes& frame);
    void configured(std::uint16_t echo) { input[sib::IN_CONFIG_ECHO] = echo; }
};

// A published status event as a subscriber saw it.
struct Status {
    QSignal sig;
    std::uint32_t vat;
    std::uint32_t value;
    bool operator==(const Status&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Status& s);

class StatusListener : public QActive {
public:
    StatusListener() : QActive(&StatusListener::initial) {}
    std::vector<Status> got;
    std::vector<Status> of(QSignal sig) const;
    int count(QSignal sig) const { return static_cast<int>(of(sig).size()); }

private:
    QState initial(QEvt const*);
    QState listening(QEvt const* e);
};

// What the services report and what they were asked to do.
struct ServiceState {
    std::array<std::uint8_t, 2> vat_state{};
    std::array<std::uint8_t, 2> vat_off{};
    std::uint8_t tech_mode = 0;
    int home_shown = 0;
    int lane_timer = -1;
    int lane_button = -1;
    std::vector<int> timer_asked;
    std::vector<std::pair<std::uint8_t, bool>> indicator;  // vat, shown
    std::vector<std::uint8_t> switched_off;
    int tap_waits = 0;
};
ServiceState& services_state();

class SibTest : public ::testing::Test {
protected:
    SibTest();
    ~SibTest() override;

    void tick(unsigned n = 1)
    {
        for (unsigned i = 0; i < n; ++i) {
            ++now;
            fw.tick();
        }
    }
    FakeBoard& board(std::uint8_t vat) { return boards[vat]; }
    // Frames sent to a slave, by function code.
    std::vector<Bytes> frames_to(std::uint8_t vat, std::uint8_t fn = 0) const;
    // Starts the vat's board and lets its first poll run.
    void start_and_poll(std::uint8_t vat);
    // Ticks until the next status read of the vat's board has been decoded.
    void next_poll(std::uint8_t vat);

    static constexpr std::uint16_t ECHO = sib::ECHO_OTHER;

    QpModbusClient client;
    SibBoard sib0{0, &client};
    SibBoard sib1{1, &client};
    StatusListener listener;
    Probe requester;
    qf_test::Deterministic fw;
    ScriptedLine line{&client};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx{};
    std::array<FakeBoard, 2> boards;
    unsigned now = 0;
};
