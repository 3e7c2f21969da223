/*
 * Drives CAN_Send over a local socket that stands in for the bus and checks three things: the
 * result it returns, the signals it posts to the CAN manager and the frame that comes out. The
 * first three tests use the LinkTest fixture, where nothing can be sent until start() has run. The
 * last builds its own listener, so that it can leave the connection unread. Tests that end with
 * failures counted reset the counter for whoever runs next.
 */
#include "can/can_manager_post.h"
#include "link_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>

namespace {

const std::vector<std::uint16_t> NONE;
const std::vector<std::uint16_t> ERROR{CAN_TX_ERROR_SIG};

TEST_F(LinkTest, TwentyFailedSendsThenEverySendReportsTheErrorUntilOneSucceeds)
{
    tables = {};
    const CanMsg m = can_msg(0x2E, {1, 2, 3, 4, 5, 6, 7, 8});
    // The port is not open yet: every write fails.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(CAN_Send(&m), CAN_RESULT_NOT_INITED);
        EXPECT_EQ(CAN_txFailureCount(), i);
    }
    EXPECT_EQ(manager_posts(), NONE);
    EXPECT_EQ(trace.count("CAN UNKNOWN ERROR"), 20);
    // The twentieth failure brought the counter to 20 without a post; this send finds it already
    // there and posts the error.
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_NOT_INITED);  // the 21st
    EXPECT_EQ(manager_posts(), ERROR);
    for (int i = 0; i < 4; ++i)
        CAN_Send(&m);
    // Further failures leave the counter at its maximum, yet each still posts: sends 21 to 25 give
    // the five signals.
    EXPECT_EQ(CAN_txFailureCount(), CAN_TX_FAILURE_MAX);
    EXPECT_EQ(manager_posts().size(), 5u);

    // The first write that succeeds: the error first (the counter was still
    // up), then the success, and the counter starts again.
    start();
    clear_manager_posts();
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_EQ(manager_posts(), (std::vector<std::uint16_t>{CAN_TX_ERROR_SIG, CAN_TX_OK_SIG}));
    EXPECT_EQ(CAN_txFailureCount(), 0);
    EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x2E, {1, 2, 3, 4, 5, 6, 7, 8})));
    clear_manager_posts();
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_EQ(manager_posts(), (std::vector<std::uint16_t>{CAN_TX_OK_SIG}));

    CAN_deinit(CAN_PORT);
    clear_manager_posts();
    // Failing again after a success starts from one, so no error is due yet.
    EXPECT_NE(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_EQ(CAN_txFailureCount(), 1);
    EXPECT_EQ(manager_posts(), NONE);
    CAN_txFailureCountReset();
    EXPECT_EQ(CAN_txFailureCount(), 0);
}

TEST_F(LinkTest, SendWritesAStandardDataFrameOfTheCallersBytes)
{
    start();
    CanMsg m = can_msg(0x41, {0x04, 0x26, 0x02, 0x00});
    m.data[5] = 0xEE;  // beyond the length: not sent
    m.extended = 1;    // encoders leave the flags 0; the link sends standard frames only
    m.remote = 1;
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x41, {0x04, 0x26, 0x02, 0x00})));
    m = can_msg(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    // A length above eight is cut to the eight bytes a frame can hold.
    m.dlc = 12;
    EXPECT_EQ(CAN_Send(&m), CAN_RESULT_OK);
    EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x123, {1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(CAN_Send(nullptr), CAN_RESULT_WRITE_INCOMPLETE);
}

// A handler that answers: the filter response gets a confirmation.
void answer(const CanRxFrame* f)
{
    record<1>(f);
    // The mask is built from the node id, not copied: for node 3 it is 1 << 3 = 0x08, even when
    // the request came with 0x48.
    const CanMsg reply = can_msg(0x29, {static_cast<std::uint8_t>(1u << CAN_UiNodeId()), f->data[1], 0x00,
                                        f->data[3], f->data[4]});
    CAN_Send(&reply);
}
const CanRxTableRow ANSWERING[] = {{0x26, answer, 6}};

TEST_F(LinkTest, RepliesFromAHandlerGoOutByteForByte)
{
    set_node(3);
    tables = {ANSWERING, {}, {}};
    start();
    const struct {
        can_frame in;
        can_frame out;
    } cases[] = {
        {can_frame_make(0x26, {0x08, 0x05, 0x0B, 0x34, 0x12, 0x00}), can_frame_make(0x29, {0x08, 0x05, 0x00, 0x34, 0x12})},
        {can_frame_make(0x26, {0x48, 0x42, 0x2A, 0xFF, 0x00, 0x01}), can_frame_make(0x29, {0x08, 0x42, 0x00, 0xFF, 0x00})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(probe.send(c.in));
        EXPECT_TRUE(same_frame(next_on_bus(), c.out));
    }
    EXPECT_EQ(received().size(), 2u);
}

TEST(CanSendBusy, ABusThatTakesNothingFailsWithAFullBuffer)
{
    TempRoot root;
    CommandRecorder commands;
    TraceCapture trace;
    ::unsetenv("UIC_CANBUS");
    // A peer that takes the connection but never reads.
    const std::string path = root.host("/tmp/canbus/can0");
    root.mkdir("/tmp/canbus");
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed address and the copy limit of one less than its size keep the path terminated.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Connecting succeeds without an accept, because the listener's backlog holds the connection.
    ASSERT_EQ(CAN_StartRx(), 1);
    const CanMsg m = can_msg(0x1B, {1, 2, 3, 4, 5, 6, 7, 8});
    int rc = CAN_RESULT_OK;
    // Stops at the first failure, which is why exactly one is counted below; the bound ends the
    // loop if the queue never fills.
    for (int i = 0; i < 100000 && rc == CAN_RESULT_OK; ++i)
        rc = CAN_Send(&m);
    EXPECT_EQ(rc, CAN_RESULT_WRITE_INCOMPLETE);
    EXPECT_TRUE(trace.contains("CAN internal buffer is full"));
    EXPECT_EQ(CAN_txFailureCount(), 1);
    CAN_StopRx();
    ::close(listener);
    CAN_txFailureCountReset();
}

}  // namespace
