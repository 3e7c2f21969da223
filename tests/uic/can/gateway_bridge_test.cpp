/*
 * Relays frames between the CAN bus and the local queues "/receivelocal" and "/sendlocal", with
 * the test playing the gateway at their far end. bridge_on() sets up the folder, network mode and
 * node and opens the gateway's end, start() then brings up reception, and dispatched frames land
 * in the list that received() returns. The plain TESTs check the on/off decision, the message
 * layout and the queue names without starting a link.
 */
#include "params/param_db.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "params/param_ids.h"
#include "can/gateway_bridge.h"
#include "gateway/gateway_queues.h"
#include "link_fixture.h"
#include "platform/fryer_config.h"
#include "upgrade/upgrade_state.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each row names a handler by number, so a test can tell from the recorded number which row took a
// frame. The sentinel row must stay: send_then_sentinel() waits for handler 9.
const CanRxTableRow BRIDGE_MAIN[] = {{0x26, record<1>, 6}, {SENTINEL_ID, record<9>, 1}};
const CanRxTableRow BRIDGE_FT[] = {{0x20F, record<4>, 8}};

class BridgeTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        tables = {BRIDGE_MAIN, BRIDGE_FT, {}};
    }
    // The gateway's queues go first, while the name prefix is still set; the base TearDown unsets
    // it. Removing the file and reading the configuration again keeps ETHERNET from reaching the
    // next test.
    void TearDown() override
    {
        gateway.close();
        gateway.unlink();
        root.remove(FRYER_CONF_PATH);
        readConfig();
        LinkTest::TearDown();
    }
    // The master board of a connected fryer.
    void bridge_on()
    {
        root.mkdir(BRIDGE_DIR_PATH);
        // The on/off answer is worked out once and kept, so the kept one is dropped before the new
        // settings are put in place.
        gSwUpgrade_Reset();
        root.write(FRYER_CONF_PATH, "NETWORK_MODE=ETHERNET\n");
        readConfig();
        set_node(0);
        ASSERT_TRUE(gateway.open());
    }
    // Counts the recorded frames that went to one handler since the last clear_received().
    std::size_t handled(int handler) const
    {
        std::size_t n = 0;
        for (const Received& r : received())
            n += r.handler == handler ? 1 : 0;
        return n;
    }

    GatewayQueueEnd gateway;
};

TEST_F(BridgeTest, QueuesCarryFramesUntilTheFirstBusFrameThenCloseForGood)
{
    bridge_on();
    CAN_setReadTimeout(50);  // the bus is silent between frames
    start();
    EXPECT_TRUE(trace.contains("send mq open success"));
    EXPECT_TRUE(trace.contains("recv mq open success"));
    EXPECT_TRUE(gatewayQueueThreadRunning());

    // Frames sent go to the bus and into "/receivelocal".
    const CanMsg m = can_msg(0x2E, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    LocalQueueMsg got;
    ASSERT_TRUE(gateway.receive(got, WAIT_MS));
    EXPECT_EQ(got.id, 0x2Eu);
    EXPECT_EQ(got.len, 8);
    EXPECT_EQ(got.data[0], 1);
    EXPECT_EQ(got.data[7], 8);
    // A queue message has room for 64 data bytes; those past the 8 of the frame must be zero.
    EXPECT_EQ(got.data[8], 0);
    EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x2E, {1, 2, 3, 4, 5, 6, 7, 8})));

    // Frames from "/sendlocal" are dispatched as from the bus; bad ones skipped.
    const std::uint8_t response[] = {0x01, 0x00, 0x0B, 0x00, 0x00, 0x01};
    ASSERT_TRUE(gateway.send(0x26, response));
    LocalQueueMsg bad;
    bad.len = 6;
    // None of these ids has a row in the tables, so they must leave no record and must not stop
    // the thread from taking the next message.
    for (const std::uint32_t id : {0u, 2047u, 0x7FFFu}) {
        bad.id = id;
        ASSERT_TRUE(gateway.send_raw(bad));
    }
    bad.id = 0x20F;  // matched on id alone: a length above 8 would overrun the frame
    bad.len = 9;
    ASSERT_TRUE(gateway.send_raw(bad));
    const std::uint8_t block[] = {9, 8, 7};
    ASSERT_TRUE(gateway.send(0x20F, block));
    const std::uint8_t sentinel[] = {0x51};
    ASSERT_TRUE(gateway.send(SENTINEL_ID, sentinel));
    // The sentinel was queued last, so once handler 9 has run the earlier messages have been dealt
    // with. Three records remain of the seven messages: 0x26, the short 0x20F and the sentinel.
    ASSERT_TRUE(wait_handler(9, 0));
    auto r = received();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].handler, 1);
    EXPECT_EQ(r[0].frame.dlc, 6);
    EXPECT_EQ(r[0].frame.data[2], 0x0B);
    EXPECT_EQ(r[1].handler, 4);
    // Three bytes are accepted although the row says 8; the frame keeps its real length and the
    // rest reads as zero.
    EXPECT_EQ(r[1].frame.dlc, 3);
    EXPECT_EQ(r[1].frame.data[3], 0);

    // The first bus frame closes both queues and ends the queue thread.
    clear_received();
    // With an empty list just the sentinel is sent, and it serves as the first bus frame.
    send_then_sentinel({});
    // The thread ends on its own time, so it is polled about once a millisecond, for WAIT_MS
    // rounds at most.
    for (int i = 0; i < WAIT_MS && gatewayQueueThreadRunning(); ++i)
        ::usleep(1000);
    EXPECT_FALSE(gatewayQueueThreadRunning());
    EXPECT_TRUE(trace.contains("deinitMqueueLocal"));

    // Frames from "/sendlocal" are no longer taken.
    ASSERT_TRUE(gateway.send(0x26, response));
    // The sentinel marks a point by which a relayed 0x26 would have had time to show up; handler 1
    // must still have no record.
    send_then_sentinel({});
    EXPECT_EQ(handled(1), 0u);

    // The bus falls silent again: frames are written to the bus only, and the
    // attempt to relay them fails.
    for (int i = 0; i < WAIT_MS && !CAN_isBusDown(); ++i)
        ::usleep(1000);
    ASSERT_TRUE(CAN_isBusDown());
    // Emptied so that the message looked for below can come from this send alone.
    trace.clear();
    ASSERT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_TRUE(trace.contains("message queue send failed to send to can"));
    EXPECT_FALSE(gateway.receive(got, 100));
}

TEST_F(BridgeTest, AGatewayThatStopsReadingHoldsUpNoSender)
{
    bridge_on();
    start();
    // Nobody reads "/receivelocal" here, so 20 frames more than its depth overfill it. The sends
    // must still succeed, and the bus must get the frames complete and in order.
    const int frames = static_cast<int>(LOCAL_QUEUE_DEPTH) + 20;
    for (int i = 0; i < frames; ++i) {
        const CanMsg m = can_msg(0x1B, {static_cast<std::uint8_t>(i)});
        ASSERT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    }
    EXPECT_TRUE(trace.contains("message queue send failed to send to can"));
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(next_on_bus().data[0], static_cast<std::uint8_t>(i));
}

TEST_F(BridgeTest, BridgeOffOpensNoQueue)
{
    start();
    EXPECT_FALSE(trace.contains("initmqueue"));
    EXPECT_FALSE(gatewayQueueThreadRunning());
    // Cleared first, so that ENOENT can only come from this mq_open call: the queue was never
    // created.
    errno = 0;
    EXPECT_EQ(mq_open(gatewayQueueName(GatewayQueue::ReceiveLocal).c_str(), O_RDONLY), static_cast<mqd_t>(-1));
    EXPECT_EQ(errno, ENOENT);
    const CanMsg m = can_msg(0x2E, {1});
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_FALSE(trace.contains("message queue send failed to send to can"));
}

TEST(GatewayBridge, OnOnlyForANetworkedMasterWithTheExchangeFolder)
{
    struct Case {
        bool folder;
        std::uint8_t node;
        const char* mode;
        int on;
    };
    const Case cases[] = {
        {true, 0, "ETHERNET", 1}, {true, 0, "WI-FI", 1},   {true, 0, "CELLULAR", 1}, {true, 0, "DISABLED", 0},
        {true, 0, "", 0},         {true, 1, "ETHERNET", 0}, {false, 0, "ETHERNET", 0},
    };
    for (const Case& c : cases) {
        TempRoot root;
        if (c.folder)
            root.mkdir(BRIDGE_DIR_PATH);
        root.write(FRYER_CONF_PATH, std::string("NETWORK_MODE=") + c.mode + "\n");
        readConfig();
        NVM_paramSet(UI_NODE_ID, &c.node);
        // Must follow the new configuration and node and precede the first query, or the answer
        // kept from the previous case would be returned.
        gSwUpgrade_Reset();
        EXPECT_EQ(gSwUpgrade_IsCanBridgeOn(), c.on) << c.folder << " " << int(c.node) << " " << c.mode;
        // Worked out once: a later change of the folder or the node is not seen.
        const std::uint8_t other = c.node == 0 ? 1 : 0;
        NVM_paramSet(UI_NODE_ID, &other);
        EXPECT_EQ(gSwUpgrade_IsCanBridgeOn(), c.on);
    }
}

TEST(GatewayBridge, QueueMessagesAreLaidOutAsACanFdFrame)
{
    LocalQueueMsg msg;
    msg.id = 0x12345;
    msg.len = 3;
    msg.data[0] = 0xAA;
    msg.data[2] = 0xCC;
    msg.data[63] = 0x77;
    std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> bytes;
    // Filled with 0xFF so that a byte the encoder leaves unwritten shows up, including the zero
    // bytes between the length and the data.
    bytes.fill(0xFF);
    localQueueMsgEncode(msg, bytes);
    std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> expected{};
    // The id is stored low byte first, 0x12345 as 45 23 01 00; the length is at 4 and the data
    // starts at 8, so data[63] lands at 8 + 63 = 71.
    expected[0] = 0x45;
    expected[1] = 0x23;
    expected[2] = 0x01;
    expected[4] = 3;
    expected[8] = 0xAA;
    expected[10] = 0xCC;
    expected[71] = 0x77;
    EXPECT_EQ(bytes, expected);
    const LocalQueueMsg back = localQueueMsgDecode(bytes);
    EXPECT_EQ(back.id, msg.id);
    EXPECT_EQ(back.len, msg.len);
    EXPECT_EQ(back.data, msg.data);
}

TEST(GatewayBridge, QueueNamesCarryTheRunsPrefix)
{
    ::setenv("UIC_MQ_PREFIX", "run-42_", 1);
    // The prefix goes after the leading slash, and the variable is read on each call: unsetting it
    // changes the next name at once.
    EXPECT_EQ(gatewayQueueName(GatewayQueue::ReceiveLocal), "/run-42_receivelocal");
    EXPECT_EQ(gatewayQueueName(GatewayQueue::SendLocal), "/run-42_sendlocal");
    ::unsetenv("UIC_MQ_PREFIX");
    EXPECT_EQ(gatewayQueueName(GatewayQueue::ReceiveLocal), "/receivelocal");
    EXPECT_EQ(gatewayQueueName(GatewayQueue::SendLocal), "/sendlocal");
}

}  // namespace
