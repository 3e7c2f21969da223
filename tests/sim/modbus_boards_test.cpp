// The Modbus client and both heating-control board objects, on the real
// serial driver, against the simulated boards (libmodbus slaves) behind the
// pseudo-terminal: configuration, polling, set point, heating, failures and
// restarts. The framework runs threaded on a fast tick.

#include "control/modbus_client.h"
#include "control/sib_board.h"
#include "modbus/serial_ports.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "testkit/serial_tasks.h"
#include "testkit/temp_root.h"
#include "uic/control/board_objects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto TICK = 2ms;
constexpr auto WAIT_LIMIT = 10s;

// Ticks as fast as the test wants them.
class FastTicks : public qf::TickSource {
public:
    bool wait_tick() override
    {
        std::this_thread::sleep_for(TICK);
        return true;
    }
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

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(lock_);
        return seen_;
    }
    bool has(const std::function<bool(const Seen&)>& pred) const
    {
        std::lock_guard lock(lock_);
        return std::any_of(seen_.begin(), seen_.end(), pred);
    }
    int count(QSignal sig, std::uint32_t vat) const
    {
        std::lock_guard lock(lock_);
        return static_cast<int>(
            std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.sig == sig && s.vat == vat; }));
    }
    void clear()
    {
        std::lock_guard lock(lock_);
        seen_.clear();
    }

private:
    QState initial(QEvt const*)
    {
        for (QSignal s = SIB_STATUS_HOT_HI_3; s <= SIB_STATUS_HOT_HI_1_CLEARED; ++s)
            subscribe(s);
        return tran(&Recorder::listening);
    }
    QState listening(QEvt const* e)
    {
        if (e->sig < QSIG_USER)
            return super(&Recorder::top);
        Seen s{e->sig, 0, 0};
        if (e->sig >= SIB_STATUS_HOT_HI_3 && e->sig <= SIB_STATUS_HOT_HI_1_CLEARED) {
            s.vat = static_cast<const SibStatusEvent*>(e)->vat;
            if (e->sig >= SIB_STATUS_TEMPERATURE && e->sig <= SIB_STATUS_INPUT_12)
                s.value = static_cast<const SibValueEvent*>(e)->value;
        }
        std::lock_guard lock(lock_);
        seen_.push_back(s);
        return handled();
    }

    mutable std::mutex lock_;
    std::vector<Seen> seen_;  // guarded by lock_
};

class BoardsOnTheLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        nvm_reset_memory();
        simbus::OilModel model;
        model.time_scale = 10.0;
        ports_ = std::make_unique<simbus::SerialPorts>(root_.path(), model);

        serial_init();
        serial_tasks_ = std::make_unique<SerialTasks>();
        start_client_and_boards(fw_, client_, sib0_, sib1_, tx_, rx_);
        fw_.start(recorder_, 10, 60);
        qf::set_tick_source(&ticks_);
        runner_ = std::thread([] { QF_run(); });
    }
    void TearDown() override
    {
        QF_stop();
        runner_.join();
        serial_tasks_.reset();
        UART_ClosePort(UART_PORT_CONSOLE);
        UART_ClosePort(UART_PORT_PBUS);
        UART_InitClient(UART_PORT_PBUS);
        ports_.reset();
    }

    static bool eventually(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    simbus::HeatingBoard& board(int vat) { return ports_->heating_board(vat); }
    const simbus::Line& line() const { return ports_->line(); }
    SibBoard* sib(int vat) { return vat == 0 ? &sib0_ : &sib1_; }
    bool temperature_seen(std::uint32_t vat, const std::function<bool(std::uint16_t)>& pred) const
    {
        return recorder_.has([&](const Seen& s) {
            return s.sig == SIB_STATUS_TEMPERATURE && s.vat == vat && pred(static_cast<std::uint16_t>(s.value));
        });
    }
    // Starts both objects and configures both boards.
    void start_and_configure()
    {
        for (int vat = 0; vat < 2; ++vat) {
            SIB_start(sib(vat), nullptr);
            SIB_configWrite(sib(vat), &recorder_);
        }
        ASSERT_TRUE(eventually([&] { return board(0).configured() && board(1).configured(); }));
    }

    TempRoot root_;
    std::unique_ptr<simbus::SerialPorts> ports_;
    std::unique_ptr<SerialTasks> serial_tasks_;
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx_{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx_{};
    QpModbusClient client_;
    SibBoard sib0_{0, &client_};
    SibBoard sib1_{1, &client_};
    Recorder recorder_;
    qf_test::Framework fw_{qf::Mode::threaded};
    FastTicks ticks_;
    std::thread runner_;
};

TEST_F(BoardsOnTheLine, BothBoardsAreConfiguredAndPolledAndTheirTemperaturesPublished)
{
    board(0).set_temperature(2500);
    board(1).set_temperature(2600);
    start_and_configure();
    EXPECT_TRUE(eventually([&] { return recorder_.count(SIB_CONFIG_DONE_SIG, 0) == 2; }));
    EXPECT_EQ(board(0).holding(sib::REG_CONFIG_ECHOED), sib::ECHO_OTHER);
    ASSERT_TRUE(eventually([&] {
        return temperature_seen(0, [](std::uint16_t t) { return t > 2000; }) &&
               temperature_seen(1, [](std::uint16_t t) { return t > 2000; });
    }));
    EXPECT_TRUE(eventually([&] { return SIB_commFailLeftGet(sib(0)) == 0 && SIB_commFailRightGet(sib(1)) == 0; }));
    // Three frames configure a board; each poll is two more.
    EXPECT_TRUE(eventually([&] { return line().frames_to(0x10) >= 7 && line().frames_to(0x11) >= 7; }));
    EXPECT_EQ(board(0).frames_refused() + board(1).frames_refused(), 0) << "libmodbus took every frame we sent";
    EXPECT_EQ(line().frames_to(0x01), 0);
}

TEST_F(BoardsOnTheLine, ASetPointChangeReachesTheBoardAndTheOilHeatsTowardsIt)
{
    start_and_configure();
    SibBoard* s = sib(1);
    SIB_setPointWrite(s, &recorder_, 1800);
    SIB_dutyCycleWrite(s, nullptr, 100);
    SIB_vRelayOnWrite(s, nullptr);
    ASSERT_TRUE(eventually([&] { return board(1).holding(sib::REG_SET_POINT) == 1800; }));
    EXPECT_TRUE(eventually([&] { return board(1).relay(); }));
    EXPECT_TRUE(eventually([&] {
        return recorder_.has([](const Seen& e) { return e.sig == SIB_STATUS_HEAT_RELAY && e.vat == 1 && e.value == 1; });
    }));
    // The oil heats and the status events carry its temperature; the relay
    // drops once the set point is reached.
    EXPECT_TRUE(eventually([&] { return temperature_seen(1, [](std::uint16_t t) { return t >= 1800; }); }));
    EXPECT_TRUE(eventually([&] { return !board(1).relay(); }));
    EXPECT_GE(SIB_actualTempGet(s), 1700);
    EXPECT_EQ(board(0).holding(sib::REG_SET_POINT), 0) << "only vat 1's board was asked";
}

TEST_F(BoardsOnTheLine, ASilentBoardEndsInCommunicationFailureAndAStartBringsItBack)
{
    start_and_configure();
    board(1).set_silent(true);
    ASSERT_TRUE(eventually([&] { return recorder_.count(SIB_STATUS_COMM_FAIL, 1) == 1; }));
    EXPECT_EQ(SIB_commFailRightGet(sib(1)), 1);
    EXPECT_EQ(SIB_actualTempGet(sib(1)), 0);
    EXPECT_EQ(recorder_.count(SIB_STATUS_COMM_FAIL, 0), 0) << "the other board goes on";
    const int frames = line().frames_to(0x11);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(line().frames_to(0x11), frames) << "nothing more is sent to a failed board";

    board(1).set_silent(false);
    board(1).set_temperature(3300);
    SIB_start(sib(1), nullptr);
    EXPECT_TRUE(eventually([&] { return SIB_actualTempGet(sib(1)) >= 3000; }));
    EXPECT_TRUE(eventually([&] { return SIB_commFailRightGet(sib(1)) == 0; }));
}

TEST_F(BoardsOnTheLine, ARestartedBoardIsConfiguredAgain)
{
    start_and_configure();
    ASSERT_TRUE(eventually([&] { return board(0).configurations() == 1; }));
    board(0).restart();
    EXPECT_FALSE(board(0).configured());
    EXPECT_TRUE(eventually([&] { return board(0).configurations() == 2 && board(0).configured(); }));
    EXPECT_EQ(board(0).holding(sib::REG_CONFIG_ECHOED), sib::ECHO_OTHER);
    EXPECT_EQ(board(1).configurations(), 1);
}

TEST_F(BoardsOnTheLine, DamagedLateAndMisaddressedRepliesAreRetriedWithoutAFailure)
{
    start_and_configure();
    board(0).bad_crc_replies(3);
    board(0).wrong_address_replies(3, 0x11);
    board(1).short_replies(3);
    board(1).late_replies(2, 150ms);  // longer than the 100 ms reply time-out
    board(0).set_error_word(sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(eventually([&] { return recorder_.count(SIB_STATUS_PROBE_FAIL, 0) == 1; }));
    recorder_.clear();
    ASSERT_TRUE(eventually([&] {
        return recorder_.count(SIB_STATUS_TEMPERATURE, 0) >= 3 && recorder_.count(SIB_STATUS_TEMPERATURE, 1) >= 3;
    }));
    EXPECT_EQ(recorder_.count(SIB_STATUS_COMM_FAIL, 0) + recorder_.count(SIB_STATUS_COMM_FAIL, 1), 0);
    EXPECT_EQ(board(0).frames_refused() + board(1).frames_refused(), 0);
}

}  // namespace
