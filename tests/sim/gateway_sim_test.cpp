// The simulated gateway against a board played by a scripted bus member: its
// answers to the version and data requests, its cellular identity frames,
// and both directions of the block transfer with their faults.
#include "canbus/can_hub.h"
#include "canbus/scripted_member.h"
#include "gateway/simulated_gateway.h"
#include "testkit/temp_root.h"
#include "upgrade/image_integrity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simgateway;

constexpr int WAIT_MS = 5000;
constexpr std::uint8_t NODE = 1;
constexpr std::uint8_t BIT = 1 << NODE;

std::uint16_t crc_of(const Bytes& b) { return crc16_compute(b.data(), static_cast<std::uint32_t>(b.size())); }

std::vector<Bytes> bytes_of(const std::vector<can_frame>& frames)
{
    std::vector<Bytes> out;
    for (const can_frame& f : frames)
        out.push_back(frame_bytes(f));
    return out;
}

class GatewaySimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hub.start());
        ASSERT_TRUE(gateway.start(hub.path()));
        ASSERT_TRUE(board.start(hub.path()));
        ASSERT_TRUE(hub.wait_members(2, WAIT_MS));
    }
    // The board's block to the gateway, its data in frames of 8.
    void board_block(std::uint8_t type, const Bytes& block, std::uint16_t crc)
    {
        board.send(ID_BOARD_ANNOUNCE_BASE + NODE, {type});
        for (std::size_t at = 0; at < block.size(); at += 8)
            board.send(ID_BOARD_DATA_BASE + NODE,
                       std::span<const std::uint8_t>(block.data() + at, std::min<std::size_t>(8, block.size() - at)));
        board.send(ID_BOARD_CRC_BASE + NODE, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    }

    TempRoot root;
    CanHub hub{root.host("/tmp/canbus/can0")};
    SimulatedGateway gateway;
    ScriptedBusMember board;
};

TEST_F(GatewaySimTest, ItAnswersTheVersionAndDataRequestsWithItsVersionStatusAndIdentity)
{
    gateway.set_version({0x0102, 3, 4, 0x0506});
    gateway.set_status(0x02);
    gateway.set_imei("356938035643809");
    gateway.set_sim_number("8944500312345678901");
    board.send(ID_VERSION_REQUEST, std::span<const std::uint8_t>{});
    ASSERT_TRUE(board.wait_count(ID_VERSION, 1, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_VERSION)[0]), (Bytes{0x02, 0x01, 3, 0, 4, 0, 0x06, 0x05}));

    board.send(ID_DATA_REQUEST, {0});
    // Status, two IMEI frames, the SIM number's start and three parts.
    ASSERT_TRUE(board.wait_count(ID_INFO, 6, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_STATUS)[0]), (Bytes{0x02}));
    EXPECT_EQ(bytes_of(board.received(ID_INFO)), (std::vector<Bytes>{
                                                     {5, 0x35, 0x69, 0x38, 0x03, 0x56, 0x43},
                                                     {6, 0x80, 0x90, 0, 0, 0, 15},
                                                     {7, 19, '8', '9', '4', '4', '5'},
                                                     {8, '0', '0', '3', '1', '2', '3'},
                                                     {9, '4', '5', '6', '7', '8', '9'},
                                                     {10, '0', '1', 0, 0, 0, 0},
                                                 }));
    // Every frame the board sent was recorded.
    EXPECT_EQ(gateway.bus().count(ID_VERSION_REQUEST), 1u);
    EXPECT_EQ(gateway.bus().count(ID_DATA_REQUEST), 1u);
}

TEST_F(GatewaySimTest, ABlockFromABoardIsCheckedAndAcknowledged)
{
    Bytes block(27);
    std::iota(block.begin(), block.end(), std::uint8_t{1});
    board_block(1, block, crc_of(block));
    ASSERT_TRUE(gateway.wait_blocks(1, WAIT_MS));
    ASSERT_TRUE(board.wait_count(ID_BLOCK_ACK, 1, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_CTS)[0]), (Bytes{1, BIT}));
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_ACK)[0]), (Bytes{1}));
    const BlockFromBoard b = gateway.blocks()[0];
    EXPECT_EQ(b.node, NODE);
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.bytes, block);
    EXPECT_TRUE(b.crc_ok);

    // A bad CRC is acknowledged 0.
    board_block(0, block, static_cast<std::uint16_t>(crc_of(block) + 1));
    ASSERT_TRUE(board.wait_count(ID_BLOCK_ACK, 2, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_ACK)[1]), (Bytes{0}));
    EXPECT_FALSE(gateway.blocks()[1].crc_ok);
}

TEST_F(GatewaySimTest, ItCanRefuseTheClearToSendWithholdOrRefuseTheAcknowledgement)
{
    const Bytes block{1, 2, 3};
    gateway.refuse_cts(true);
    board_block(0, block, crc_of(block));
    ASSERT_TRUE(board.wait_count(ID_BLOCK_CTS, 1, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_CTS)[0]), (Bytes{0, BIT}));
    gateway.refuse_cts(false);

    gateway.withhold_acks(true);
    board_block(0, block, crc_of(block));
    ASSERT_TRUE(gateway.wait_blocks(1, WAIT_MS));
    EXPECT_EQ(gateway.blocks()[0].ack, -1);
    gateway.withhold_acks(false);

    gateway.nack_blocks(true);
    board_block(0, block, crc_of(block));
    ASSERT_TRUE(board.wait_count(ID_BLOCK_ACK, 1, WAIT_MS));
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_ACK)[0]), (Bytes{0}));
    EXPECT_EQ(gateway.blocks().size(), 2u) << "the refused clear to send brought no block";
}

TEST_F(GatewaySimTest, ABlockToABoardGoesThroughEveryStep)
{
    // The board: clear to send on the announcement, acknowledgement on the CRC.
    board.answer(ID_BLOCK_ANNOUNCE, {}, {can_frame_make(ID_BOARD_CTS_BASE + NODE, {1})});
    board.answer(ID_BLOCK_CRC, {}, {can_frame_make(ID_BOARD_ACK_BASE + NODE, {1})});
    Bytes value(20);
    std::iota(value.begin(), value.end(), std::uint8_t{0x40});
    BlockResult r = gateway.send_block({3, BIT, value, false, false}, WAIT_MS);
    EXPECT_EQ(r.cts, 1);
    EXPECT_EQ(r.ack, 1);
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_ANNOUNCE)[0]), (Bytes{3, BIT}));
    EXPECT_EQ(bytes_of(board.received(ID_BLOCK_DATA)),
              (std::vector<Bytes>{Bytes(value.begin(), value.begin() + 8), Bytes(value.begin() + 8, value.begin() + 16),
                                  Bytes(value.begin() + 16, value.end())}));
    const std::uint16_t crc = crc_of(value);
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_CRC)[0]),
              (Bytes{static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));

    // A bad CRC and too many bytes go out as asked; the second id set too.
    board.clear_received();
    board.answer(ID_BLOCK_ANNOUNCE_2, {}, {can_frame_make(ID_BOARD_CTS_BASE + NODE, {1})});
    board.answer(ID_BLOCK_CRC_2, {}, {can_frame_make(ID_BOARD_ACK_BASE + NODE, {0})});
    Bytes big(70, 0x11);
    r = gateway.send_block({3, BIT, big, true, true}, WAIT_MS);
    EXPECT_EQ(r.ack, 0);
    EXPECT_EQ(board.count(ID_BLOCK_DATA_2), 9u);
    EXPECT_NE(frame_bytes(board.received(ID_BLOCK_CRC_2)[0]),
              (Bytes{static_cast<std::uint8_t>(crc_of(big) >> 8), static_cast<std::uint8_t>(crc_of(big))}));

    // A refused clear to send ends it.
    board.clear_answers();
    board.clear_received();
    board.answer(ID_BLOCK_ANNOUNCE, {}, {can_frame_make(ID_BOARD_CTS_BASE + NODE, {0})});
    r = gateway.send_block({0, BIT, value, false, false}, WAIT_MS);
    EXPECT_EQ(r.cts, 0);
    EXPECT_EQ(r.ack, -1);
    EXPECT_EQ(board.count(ID_BLOCK_DATA), 0u);
}

}  // namespace

namespace {

// A product record board 0 sent is passed on to board 1, which first lets the
// announcement pass unanswered (busy with a block of its own), then refuses
// the clear to send (its vat in use): the gateway offers it again until board
// 1 takes it, and records only how the last offer went.
TEST_F(GatewaySimTest, AProductRecordIsOfferedAgainToABoardThatIgnoredOrRefusedIt)
{
    constexpr std::uint8_t kSender = 0;
    ScriptedBusMember sender;
    ASSERT_TRUE(sender.start(hub.path()));
    ASSERT_TRUE(hub.wait_members(3, WAIT_MS));
    gateway.relay_products((1u << kSender) | BIT);
    Bytes record(26, 0);
    record[0] = 6;
    std::memcpy(&record[1], "LUNC", 4);
    const std::uint16_t crc = crc_of(record);
    sender.send(ID_BOARD_ANNOUNCE_BASE + kSender, {0});
    for (std::size_t at = 0; at < record.size(); at += 8)
        sender.send(ID_BOARD_DATA_BASE + kSender,
                    std::span<const std::uint8_t>(record.data() + at, std::min<std::size_t>(8, record.size() - at)));
    sender.send(ID_BOARD_CRC_BASE + kSender, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    ASSERT_TRUE(sender.wait_count(ID_BLOCK_ACK, 1, WAIT_MS));

    const std::uint32_t cts_id = ID_BOARD_CTS_BASE + NODE;
    ASSERT_TRUE(board.wait_count(ID_BLOCK_ANNOUNCE, 1, WAIT_MS));
    board.answer(ID_BLOCK_ANNOUNCE, {}, {can_frame_make(cts_id, {0})});
    ASSERT_TRUE(gateway.bus().wait_count(cts_id, 1, 2 * WAIT_MS)) << "the second offer is refused";
    board.clear_answers();
    board.answer(ID_BLOCK_ANNOUNCE, {}, {can_frame_make(cts_id, {1})});
    board.answer(ID_BLOCK_CRC, {}, {can_frame_make(ID_BOARD_ACK_BASE + NODE, {1})});
    ASSERT_TRUE(gateway.bus().wait([&] { return !gateway.relayed().empty(); }, 2 * WAIT_MS));
    EXPECT_EQ(board.count(ID_BLOCK_ANNOUNCE), 3u);
    const auto relayed = gateway.relayed();
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed.front().node, NODE);
    EXPECT_EQ(relayed.front().result.ack, 1);
    EXPECT_EQ(relayed.front().bytes, record);
    EXPECT_EQ(frame_bytes(board.received(ID_BLOCK_DATA)[0]), Bytes(record.begin(), record.begin() + 8));
}

}  // namespace

namespace {

// The filter system's parameters (0x162): the fryer's own from the start and
// again to a board that joins later; a change is sent at once; another
// member's frame sets them, and the gateway repeats it at once, so that
// frame's values are the last a board receives.
TEST_F(GatewaySimTest, ItTellsTheBoardsTheFilterSystemAndRepeatsAnotherMembersFrame)
{
    const auto last_is = [](const ScriptedBusMember& m, const Bytes& want) {
        return m.wait(
            [&] {
                const std::vector<can_frame> got = m.received(ID_FILTER_SYSTEM);
                return !got.empty() && frame_bytes(got.back()) == want;
            },
            WAIT_MS);
    };
    EXPECT_TRUE(last_is(board, {0, 0, 10, 0, 0})) << "a filter board that filters by itself";
    ScriptedBusMember later;
    ASSERT_TRUE(later.start(hub.path()));
    ASSERT_TRUE(hub.wait_members(3, WAIT_MS));
    EXPECT_TRUE(last_is(later, {0, 0, 10, 0, 0})) << "a board that joined later";

    const std::size_t before = board.count(ID_FILTER_SYSTEM);
    gateway.set_filter_system({1, 11, 0, 0});
    EXPECT_TRUE(last_is(board, {0, 1, 11, 0, 0}));
    EXPECT_GT(board.count(ID_FILTER_SYSTEM), before);

    const std::size_t own_before = board.count(ID_FILTER_SYSTEM);
    later.send(ID_FILTER_SYSTEM, {0, 0, 1, 0, 1});
    ASSERT_TRUE(board.wait_count(ID_FILTER_SYSTEM, own_before + 2, WAIT_MS)) << "the frame and its repetition";
    EXPECT_TRUE(last_is(board, {0, 0, 1, 0, 1}));
    EXPECT_TRUE(last_is(later, {0, 0, 1, 0, 1})) << "the gateway repeated it";
    EXPECT_EQ(gateway.filter_system(), (FilterSystem{0, 1, 0, 1}));
}

}  // namespace
