// The controller with the simulated filter board on the emulated bus: a start
// while the board already floods the bus, the board's version in the
// settings, a reliable message repeated by the board, and the filter board's
// watch (E64 when the board falls silent, cleared when it comes back).
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kNodeBit = 1u << kBoard;
constexpr std::uint32_t kAckId = 0x41;
constexpr std::uint8_t kValveRequestId = 0x23;
constexpr std::uint32_t kVersionRequestId = 0x2A;
constexpr std::uint32_t kRemoteErrorId = 0x10D + kBoard;  // a new error-history entry
constexpr std::size_t kRemoteErrorCode = 6;               // its byte with the E-code
constexpr std::uint8_t kE64 = 64;
constexpr simfib::Version kVersion{0x0A0B, 2, 0x0304, 0x1234};

class FilterBoardTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    // Acknowledgements of an id from this board.
    static std::size_t acks(const BusRecorder& bus, std::uint8_t id)
    {
        std::size_t n = 0;
        for (const can_frame& f : bus.frames())
            n += (f.can_id & CAN_SFF_MASK) == kAckId && f.data[0] == kNodeBit && f.data[1] == id ? 1 : 0;
        return n;
    }
    // Error-history entries of an E-code the board announced.
    static std::size_t announced(const BusRecorder& bus, std::uint8_t e_code)
    {
        std::size_t n = 0;
        for (const can_frame& f : bus.frames())
            n += (f.can_id & CAN_SFF_MASK) == kRemoteErrorId && f.data[kRemoteErrorCode] == e_code ? 1 : 0;
        return n;
    }
    bool traced(const std::string& text) const { return read(kBoard, "/trace.txt").find(text) != std::string::npos; }
    // The fryer with its filter board, the bus recorded from before the
    // controller's start; `before` runs between the peers and the controller;
    // the fryer's time `speed` times the real.
    void start_fryer(const std::function<void()>& before = {}, int speed = test_time_scale())
    {
        make_fryer({kBoard}, 1.0, true, speed);
        ASSERT_NO_FATAL_FAILURE(start_recorded(before));
        ASSERT_TRUE(wait_home(kBoard));
    }
};

// Filter-board traffic every 20 ms of the fryer's time, each reliable frame
// a new one for this board: statuses with the pan out and the reservoir
// empty, responses of every status code, valve requests, prompts, error
// reports and reset answers. Frames [first, first + count) of the endless
// flood.
simfib::Sequence flood(int first, int count)
{
    constexpr auto kGap = 20ms;
    simfib::Sequence s;
    for (int i = first; i < first + count; ++i) {
        const auto seq = static_cast<simfib::ScriptByte>((i / 7) & 1);
        const auto code = static_cast<simfib::ScriptByte>(i % 90);
        switch (i % 7) {
        case 0: s.push_back({0x22, {0, 0x03, 0x22, 0xFF}, kGap, true}); break;
        case 1: s.push_back({0x26, {kNodeBit, 1, code, 5, 0, seq}, kGap, true}); break;
        case 2: s.push_back({0x23, {kNodeBit, 1, 0, 1, 0, seq}, kGap, true}); break;
        case 3: s.push_back({0x28, {kNodeBit, seq}, kGap, true}); break;
        case 4: s.push_back({0x32, {kNodeBit, 1, seq}, kGap, true}); break;
        case 5: s.push_back({0x40, {kNodeBit, 13, seq}, kGap, true}); break;
        default: s.push_back({0x10A, {0, 8}, kGap, true}); break;
        }
    }
    return s;
}

// The board floods the bus from its construction until stop(), however long
// the controller takes to start on a loaded machine: a second of the
// fryer's time at a time.
class Flood {
public:
    Flood(simfib::FilterBoard& board, int real_ms_per_second) : board_(board)
    {
        thread_ = std::thread([this, real_ms_per_second] {
            constexpr int kChunk = 50;  // a second of frames 20 ms apart
            for (int first = 0; !stopping_.load(); first += kChunk) {
                board_.run(flood(first, kChunk));
                std::this_thread::sleep_for(std::chrono::milliseconds(real_ms_per_second));
            }
        });
    }
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    void stop()
    {
        stopping_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

private:
    simfib::FilterBoard& board_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST_F(FilterBoardTest, AControllerStartedWhileTheBoardFloodsTheBusComesUpAndKeepsTheBoardsVersion)
{
    std::unique_ptr<Flood> flooding;
    ASSERT_NO_FATAL_FAILURE(start_fryer([&] {
        board().set_version(kVersion);
        flooding = std::make_unique<Flood>(board(), real_ms(1000));
    }));
    BusRecorder& bus = recorder();
    // The flood reached the board from its start on, and it answers.
    ASSERT_TRUE(wait_until([&] { return acks(bus, kValveRequestId) > 0; }, WAIT_MS));
    flooding->stop();
    EXPECT_TRUE(fryer().controller_running(kBoard));
    EXPECT_FALSE(traced("QP ASSERT"));

    // A version request on the bus: the board's answer lands in the settings.
    ASSERT_TRUE(bus.send(kVersionRequestId, {kNodeBit, 0, 0, 1}));
    ASSERT_TRUE(board().wait_received(kVersionRequestId, 1, WAIT_MS));
    ASSERT_TRUE(bus.wait_for(simfib::VERSION_ID, WAIT_MS));
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(FIB_VERSION_FIRST), 0x0Bu) << "the low byte of the first value";
    EXPECT_EQ(NVM_paramGetValue(FIB_VERSION_BASE), 2u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(FIB_VERSION_BASE + 1)), 0x0304u);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(FIB_VERSION_BASE + 2)), 0x1234u);
}

TEST_F(FilterBoardTest, AReliableFrameRepeatedByTheBoardIsAcknowledgedEachTimeAndActedOnOnce)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer());
    BusRecorder& bus = recorder();
    // A valve request that closes every valve: the controller has the valve
    // board close them all, one command on the RS-485 line.
    simbus::ValveBoard& valves = fryer().serial_ports(kBoard).valve_board();
    const int writes = static_cast<int>(
        wait_settled([&] { return static_cast<std::size_t>(valves.output_writes()); }, WAIT_MS));
    const auto copy = [&](std::uint8_t sequence) {
        board().send_raw(kValveRequestId, {kNodeBit, 0, 0, 0, 0, sequence});
        std::this_thread::sleep_for(100ms);
    };
    copy(0);  // sequence bit 0
    copy(2);  // its repetitions: retry 1, 2
    copy(4);
    EXPECT_TRUE(wait_until([&] { return acks(bus, kValveRequestId) == 3; }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return valves.output_writes() == writes + 1; }, WAIT_MS));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(valves.output_writes(), writes + 1) << "acted on once";
    // The next message toggles the bit and is acted on again.
    copy(1);
    EXPECT_TRUE(wait_until([&] { return acks(bus, kValveRequestId) == 4; }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return valves.output_writes() == writes + 2; }, WAIT_MS));
    for (const can_frame& f : bus.frames()) {
        if ((f.can_id & CAN_SFF_MASK) == kAckId && f.data[1] == kValveRequestId) {
            EXPECT_EQ(f.data[3], 0) << "accepted, repetitions too";
        }
    }
}

TEST_F(FilterBoardTest, ASilentBoardRaisesE64AndItsReturnClearsIt)
{
    // Its minutes of waiting in the fryer's time, 16 times the real.
    ASSERT_NO_FATAL_FAILURE(start_fryer({}, 16));
    BusRecorder& bus = recorder();
    // Well past the minute the controller waits for the board's status.
    pass_fryer_time(75000);
    EXPECT_EQ(announced(bus, kE64), 0u);
    EXPECT_FALSE(traced("ERROR CODE:64"));

    board().set_talking(false);
    EXPECT_TRUE(wait_until([&] { return announced(bus, kE64) == 1; }, WAIT_MS));
    EXPECT_TRUE(traced("ERROR CODE:64 ACTIVE"));
    board().set_talking(true);
    EXPECT_TRUE(wait_until([&] { return traced("ERROR CODE:64 CLEARED"); }, WAIT_MS));
    EXPECT_EQ(announced(bus, kE64), 1u);
}

}  // namespace
}  // namespace system_test
