// Technician mode on the simulated fryer, driven from the bus as a service
// tool drives it: a wrong key changes nothing, the right one with the vat off
// shows "SYSTEM TESTING", answers and stops the board's periodic frames; the
// heat test reaches the heating-control board and ends with the mode; a beep
// reaches the sound device; the version query answers with this program's
// version, outside the mode only for the full-vat kinds.
#include "control/boards/sib_registers.h"
#include "process_init.h"
#include "system_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kBit = 1u << kBoard;
constexpr std::uint32_t kModeRequest = 0x123;
constexpr std::uint32_t kModeAnswer = 0x124;
constexpr std::uint32_t kQuery = 0x125;
constexpr std::uint32_t kQueryAnswer = 0x126;
constexpr std::uint32_t kVersionQuery = 0x127;
constexpr std::uint32_t kVersionAnswer = 0x128;
constexpr std::uint32_t kBeep = 0x142;
constexpr std::uint32_t kHeatTest = 0x143;
constexpr std::uint32_t kFrypotStatus = 0x01B + kBoard;
// The factory key, little-endian.
constexpr std::uint8_t kKey[] = {0x5A, 0xA5, 0x00, 0x26};
// The full-vat fryer's heating-control board.
constexpr int kVat = 1;
constexpr std::uint16_t kHeatTestSetPoint = 3760;
constexpr std::uint16_t kFullDuty = 100;
constexpr std::size_t kBeepFrames = 48000 * 300 / 1000;

class TechnicianModeTest : public SystemTest {
protected:
    // The frames of one id as the service tool received them.
    static std::vector<std::vector<std::uint8_t>> received(const BusRecorder& bus, std::uint32_t id)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const can_frame& f : bus.frames())
            if ((f.can_id & CAN_SFF_MASK) == id)
                out.emplace_back(f.data, f.data + f.can_dlc);
        return out;
    }
    // A version query of a kind, and the answers it brought once the
    // following kind-1 query is answered.
    static void version_query(BusRecorder& bus, std::uint8_t kind)
    {
        ASSERT_TRUE(bus.send(kVersionQuery, {kBit, kind}));
    }
    // Counted by the kind-1 answers: the answers to the queries before it
    // may still be on their way when it is sent.
    static void settle_answers(BusRecorder& bus)
    {
        const auto kind1_answers = [&] {
            const auto answers = received(bus, kVersionAnswer);
            return std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.size() > 1 && a[1] == 1; });
        };
        const auto before = kind1_answers();
        version_query(bus, 1);
        ASSERT_TRUE(wait_until([&] { return kind1_answers() > before; }, WAIT_MS));
    }
};

TEST_F(TechnicianModeTest, AServiceToolEntersTestsAndLeaves)
{
    make_fryer();
    sound_to_file(kBoard);
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kBoard));
    simbus::HeatingBoard& heating = fryer().serial_ports(kBoard).heating_board(kVat);

    // Outside the mode: the version kinds of a full-vat fryer are answered,
    // kind 4 and the queries are not; this program's version 10.00.146.
    version_query(bus, 4);
    ASSERT_TRUE(bus.send(kQuery, {kBit, 1}));
    version_query(bus, 8);
    settle_answers(bus);
    const auto versions = received(bus, kVersionAnswer);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0][1], 8);
    const std::vector<std::uint8_t> own{kBoard + 1, 1, UIB_SW_VERSION_MAJOR, 0, UIB_SW_VERSION_MINOR, 0,
                                        UIB_SW_VERSION_BUILD, 0};
    EXPECT_EQ(versions[1], own);
    EXPECT_EQ(bus.count(kQueryAnswer), 0u);

    // A wrong key: nothing changes, nothing answers.
    ASSERT_TRUE(bus.send(kModeRequest, {1, kKey[0], kKey[1], kKey[2], 0x27}));
    settle_answers(bus);
    EXPECT_EQ(bus.count(kModeAnswer), 0u);
    EXPECT_FALSE(shows(kBoard, "SYSTEM TESTING"));

    // The right key with the vat off.
    ASSERT_TRUE(bus.send(kModeRequest, {1, kKey[0], kKey[1], kKey[2], kKey[3]}));
    ASSERT_TRUE(bus.wait_for(kModeAnswer, WAIT_MS));
    EXPECT_EQ(received(bus, kModeAnswer)[0], (std::vector<std::uint8_t>{kBoard + 1, 1}));
    EXPECT_TRUE(wait_screen(kBoard, "SYSTEM TESTING"));
    // The periodic frames stop.
    const std::size_t statuses = wait_settled([&] { return bus.count(kFrypotStatus); }, WAIT_MS);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(bus.count(kFrypotStatus), statuses);
    // Queries are answered now.
    ASSERT_TRUE(bus.send(kQuery, {kBit, 1}));
    ASSERT_TRUE(bus.wait_for(kQueryAnswer, WAIT_MS));
    EXPECT_EQ(received(bus, kQueryAnswer)[0], (std::vector<std::uint8_t>{kBoard + 1, 1, 1}));

    // The heat test: 376.0 F at full duty on the heating-control board.
    ASSERT_TRUE(bus.send(kHeatTest, {kBit, 1, kVat}));
    EXPECT_TRUE(wait_until(
        [&] {
            return heating.holding(sib::REG_SET_POINT) == kHeatTestSetPoint &&
                   heating.holding(sib::REG_DUTY_CYCLE) == kFullDuty;
        },
        WAIT_MS))
        << heating.holding(sib::REG_SET_POINT) << " " << heating.holding(sib::REG_DUTY_CYCLE);

    // A beep: a third of a second more on the sound device.
    const std::size_t sound = sound_left(kBoard).size();
    ASSERT_TRUE(bus.send(kBeep, {kBit, 1}));
    EXPECT_TRUE(wait_until([&] { return sound_left(kBoard).size() >= sound + kBeepFrames; }, WAIT_MS))
        << sound_left(kBoard).size() - sound;

    // Leaving ends the heat test that was left running.
    ASSERT_TRUE(bus.send(kModeRequest, {0, 0, 0, 0, 0}));
    ASSERT_TRUE(wait_until([&] { return bus.count(kModeAnswer) == 2; }, WAIT_MS));
    EXPECT_EQ(received(bus, kModeAnswer)[1], (std::vector<std::uint8_t>{kBoard + 1, 0}));
    EXPECT_TRUE(wait_until([&] { return heating.holding(sib::REG_SET_POINT) == 0; }, WAIT_MS))
        << heating.holding(sib::REG_SET_POINT);
    // Queries are refused again.
    const std::size_t queries = bus.count(kQueryAnswer);
    ASSERT_TRUE(bus.send(kQuery, {kBit, 1}));
    settle_answers(bus);
    EXPECT_EQ(bus.count(kQueryAnswer), queries);
}

}  // namespace
}  // namespace system_test
