#pragma once
// The Modbus client, both heating-control board objects and the
// valve-interface board object on the real serial driver, against the
// simulated boards (libmodbus slaves) behind the pseudo-terminal. The
// framework runs threaded on a fast tick that a test can also hurry.

#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "control/boards/vib_board.h"
#include "modbus/serial_ports.h"
#include "qf/qf_test.h"
#include "testkit/serial_tasks.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Ticks every 2 ms (or the period set before the run), or as fast as they
// come while a burst lasts. With a second period set, every that many ticks
// also publishes the one-second tick, as the one-second task does.
class FastTicks : public qf::TickSource {
public:
    bool wait_tick() override;
    void burst(unsigned ticks) { burst_.store(ticks); }
    bool bursting() const { return burst_.load() != 0; }
    void period(std::chrono::milliseconds p) { period_ = p; }
    void seconds(unsigned ticks) { second_ticks_ = ticks; }

private:
    std::atomic<unsigned> burst_{0};
    std::chrono::milliseconds period_{2};
    unsigned second_ticks_ = 0;
    unsigned count_ = 0;
};

struct Seen {
    QSignal sig;
    std::uint32_t vat;
    std::uint32_t value;
};

// Records what the board objects publish and answer, for the test's thread.
class Recorder : public QActive {
public:
    Recorder() : QActive(&Recorder::initial) {}

    std::vector<Seen> seen() const;
    bool has(const std::function<bool(const Seen&)>& pred) const;
    int count(QSignal sig, std::uint32_t vat = 0) const;
    void clear();

private:
    QState initial(QEvt const*);
    QState listening(QEvt const* e);

    mutable std::mutex lock_;
    std::vector<Seen> seen_;  // guarded by lock_
};

class BoardsOnTheLine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until done() holds (false after 10 s).
    static bool eventually(const std::function<bool()>& done);

    simbus::HeatingBoard& board(int vat) { return ports_->heating_board(vat); }
    simbus::ValveBoard& valve_board() { return ports_->valve_board(); }
    const simbus::Line& line() const { return ports_->line(); }
    SibBoard* sib(int vat) { return vat == 0 ? &sib0_ : &sib1_; }
    // Objects of a derived fixture, started before the framework runs.
    virtual void start_more() {}
    bool temperature_seen(std::uint32_t vat, const std::function<bool(std::uint16_t)>& pred) const;
    // Starts both heating-control objects and configures both boards.
    void start_and_configure();
    // Once the board has taken a reset request (its bootloader restarted
    // more than `restarts` times), the board object's reset delay passes in
    // a burst. Should the burst come before the reset's reply was taken, the
    // reply times out and the transfer takes the board for one already in
    // its bootloader: the same steps follow.
    void hurry_reset_delay(const simbus::RtuSlave& board, int restarts);

    // The oil model's speed (model seconds per real second), set before SetUp.
    double oil_time_scale_ = 10.0;
    TempRoot root_;
    std::unique_ptr<simbus::SerialPorts> ports_;
    std::unique_ptr<SerialTasks> serial_tasks_;
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx_{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx_{};
    QpModbusClient client_;
    SibBoard sib0_{0, &client_};
    SibBoard sib1_{1, &client_};
    VibBoard vib_{&client_};
    Recorder recorder_;
    qf_test::Framework fw_{qf::Mode::threaded};
    FastTicks ticks_;
    std::thread runner_;
};
