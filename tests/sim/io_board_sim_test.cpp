// The simulated IO board on the emulated bus, seen by a probe that plays the
// master panel board: its version announcement and the gateway that carries
// it to the panel boards, and the image of its own kind that it takes.
#include "canbus/can_hub.h"
#include "firmware_master_probe.h"
#include "gateway/simulated_gateway.h"
#include "ioboard/io_board.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using simtest::Bytes;
using simtest::bytes_of;

constexpr int WAIT_MS = 5000;
constexpr int QUIET_MS = 300;

class IoBoardSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hub.start());
        ASSERT_TRUE(probe.connect(hub.path()));
    }
    void start_board()
    {
        ASSERT_TRUE(board.start(hub.path()));
        can_frame f{};
        ASSERT_TRUE(simtest::next_frame(probe, simiob::ID_VERSION, f, WAIT_MS));
    }
    // The gateway's answer to a version request.
    Bytes gateway_version()
    {
        can_frame f{};
        if (!probe.send(can_frame_make(simgateway::ID_VERSION_REQUEST, std::span<const std::uint8_t>{})) ||
            !simtest::next_frame(probe, simgateway::ID_VERSION, f, WAIT_MS))
            return {};
        return bytes_of(f);
    }
    static Bytes pattern(std::size_t n)
    {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return b;
    }

    TempRoot root;
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanBusMember probe;
    simiob::IoBoard board;
};

TEST_F(IoBoardSim, ItAnnouncesItsVersionAsItStartsAndWhenItChanges)
{
    ASSERT_TRUE(board.start(hub.path()));
    can_frame f{};
    ASSERT_TRUE(simtest::next_frame(probe, simiob::ID_VERSION, f, WAIT_MS));
    EXPECT_EQ(bytes_of(f), (Bytes{1, 0, 4, 0, 27, 0}));
    ASSERT_TRUE(board.set_version({2, 0x0103, 0x03FF}));
    ASSERT_TRUE(simtest::next_frame(probe, simiob::ID_VERSION, f, WAIT_MS));
    EXPECT_EQ(bytes_of(f), (Bytes{2, 0, 3, 1, 0xFF, 3}));
}

// The panel boards read the IO board's version from words 1..3 of the
// gateway's version answer: zeros until an IO board announced itself, its
// latest version afterwards; word 0 stays the gateway's own.
TEST_F(IoBoardSim, TheGatewaysVersionAnswerCarriesTheIoBoardsVersion)
{
    simgateway::SimulatedGateway gateway;
    ASSERT_TRUE(gateway.start(hub.path()));
    EXPECT_EQ(gateway_version(), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    const auto heard = [&](std::size_t n) { return gateway.bus().wait_count(simiob::ID_VERSION, n, WAIT_MS); };
    ASSERT_NO_FATAL_FAILURE(start_board());
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(gateway_version(), (Bytes{1, 0, 1, 0, 4, 0, 27, 0}));
    ASSERT_TRUE(board.set_version({3, 2, 0x0201}));
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(gateway_version(), (Bytes{1, 0, 3, 0, 2, 0, 1, 2}));

    // A malformed announcement changes nothing.
    ASSERT_TRUE(probe.send(can_frame_make(simiob::ID_VERSION, {9, 0, 9})));
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(gateway_version(), (Bytes{1, 0, 3, 0, 2, 0, 1, 2}));
}

TEST_F(IoBoardSim, ItTakesAnIoBoardImageOnTheOtherIdsAndKeepsItByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(start_board());
    const Bytes image = pattern(300);
    ASSERT_NO_FATAL_FAILURE(simtest::send_image(probe, simiob::IMAGE_TYPE, image, simfw::kOtherIds, WAIT_MS));
    EXPECT_EQ(board.firmware_image(), image);
    EXPECT_TRUE(board.firmware_complete());

    // A filter-board image is not its business.
    can_frame f{};
    ASSERT_TRUE(probe.send(simtest::initiation(3)));
    EXPECT_FALSE(simtest::next_frame(probe, simfw::kOtherIds.response, f, QUIET_MS));
    EXPECT_EQ(board.firmware_image(), image);

    // Refusing: every block answered bad with the code, the image not taken.
    board.firmware_refuse(1);
    ASSERT_NO_FATAL_FAILURE(simtest::send_one_block(probe, simiob::IMAGE_TYPE, simfw::kOtherIds, WAIT_MS));
    ASSERT_NO_FATAL_FAILURE(simtest::expect_answer(probe, simfw::kOtherIds.block_ack, {0xF1, 1}, WAIT_MS));
    EXPECT_TRUE(board.firmware_image().empty());
    EXPECT_FALSE(board.firmware_complete());
}

TEST_F(IoBoardSim, ABoardGoneQuietInTheMiddleOfItsImageAnswersNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(start_board());
    const Bytes image = pattern(300);
    board.firmware_silence_after(simtest::kBlockBytes);
    ASSERT_NO_FATAL_FAILURE(
        simtest::start_image(probe, simiob::IMAGE_TYPE, image.size(), simfw::kOtherIds, WAIT_MS));
    std::uint16_t crc = CRC16_INIT;
    ASSERT_NO_FATAL_FAILURE(simtest::send_block(probe, image, 1, crc));
    ASSERT_NO_FATAL_FAILURE(simtest::expect_answer(probe, simfw::kOtherIds.block_ack, {0xF0}, WAIT_MS));
    ASSERT_NO_FATAL_FAILURE(simtest::send_block(probe, image, 2, crc));
    can_frame f{};
    EXPECT_FALSE(simtest::next_frame(probe, simfw::kOtherIds.block_ack, f, QUIET_MS));
    EXPECT_EQ(board.firmware_image(), Bytes(image.begin(), image.begin() + simtest::kBlockBytes));
    EXPECT_FALSE(board.firmware_complete());
}

}  // namespace
