/*
 * Checks the CAN driver against an emulated bus, a local socket in a temporary root, so no CAN
 * hardware is needed. In most tests a hub carries frames between the driver and a probe, which
 * sends what the driver should read and receives what it wrote. The hub has to be running before
 * the probe connects, and the driver joins last, through CAN_init. The driver's state and read
 * timeout are global, so the fixture resets them after each test. The last tests do without the
 * hub, to reach the board's own socket and a peer that never reads.
 */
#include "canbus/can_hub.h"
#include "platform/can_socket.h"
#include "platform/command_runner.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An upper bound for things that should happen quickly; a passing test does not wait this long.
// The concurrent test also uses it as its limit on repeated writes.
constexpr int WAIT_MS = 5000;

// Each CAN_init runs these three, even for a port it then refuses. The first successful one adds a
// plain "up" command after them.
const std::vector<std::string> IP_COMMANDS = {
    "ip link set can0 down",
    "ip link set can0 txqueuelen 10000",
    "ip link set can0 up type can bitrate 500000 restart-ms 100 sample-point 0.866",
};

// The count includes the "." and ".." entries and the descriptor opened for the listing itself, so
// only the difference between two counts means anything.
int open_fd_count()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr)
            ++n;
        ::closedir(d);
    }
    return n;
}

// The length is given apart from the data, so a test can make the two disagree, for example a
// length of 12 with 8 bytes. At most 8 bytes are copied.
CanMsg msg_of(std::uint32_t id, std::vector<std::uint8_t> data, std::uint8_t dlc, std::uint8_t ext = 0,
              std::uint8_t rtr = 0)
{
    CanMsg m;
    m.id = id;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 8), m.data.begin());
    m.dlc = dlc;
    m.extended = ext;
    m.remote = rtr;
    return m;
}

// The driver on the emulated bus of a fresh root, with a probe member.
class CanSocketTest : public ::testing::Test {
protected:
    // The variable would redirect the driver to another bus, so it is cleared first. The hub must
    // be started before the probe can connect to its path.
    void SetUp() override
    {
        ::unsetenv("UIC_CANBUS");
        ASSERT_TRUE(hub.start());
        ASSERT_TRUE(probe.connect(hub.path()));
    }
    void TearDown() override
    {
        // The result is ignored because a test may have closed the port already or never opened
        // it. The timeout outlives the port and has to be put back separately.
        CAN_deinit(CAN_PORT);
        CAN_setReadTimeout(70000);
    }
    void init()
    {
        ASSERT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_OK);
        // The two members are the probe and the driver. Waiting for both ensures that a frame sent
        // right after this reaches the driver.
        ASSERT_TRUE(hub.wait_members(2, WAIT_MS));
    }

    // The root comes first because the hub's path is built from it. The recorder takes the ip
    // commands, so they do not change this machine's network.
    TempRoot root;
    CommandRecorder commands;
    TraceCapture trace;
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanBusMember probe;
};

TEST_F(CanSocketTest, InitRunsTheIpCommandsAndOpensOneSocket)
{
    init();
    std::vector<std::string> expected = IP_COMMANDS;
    expected.push_back("ip link set can0 up");
    EXPECT_EQ(commands.lines(), expected);
    EXPECT_TRUE(trace.contains("CAN_init"));
    EXPECT_TRUE(trace.contains("is_can_inited 1"));

    // Again: the commands run again, the socket stays the one.
    commands.clear();
    EXPECT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_OK);
    EXPECT_EQ(commands.lines(), IP_COMMANDS);
    ::usleep(20000);
    EXPECT_EQ(hub.members(), 2u);
}

TEST_F(CanSocketTest, OnlyPortOneExists)
{
    EXPECT_EQ(CAN_init(2, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_BAD_PORT);
    EXPECT_EQ(commands.lines(), IP_COMMANDS);  // the commands run first
    EXPECT_TRUE(trace.contains("CAN 2 does not supported"));
    init();
    CanMsg m = msg_of(0x123, {1}, 1);
    EXPECT_EQ(CAN_write(2, &m), CAN_RESULT_BAD_PORT);
    EXPECT_EQ(CAN_read(0, &m), CAN_RESULT_BAD_PORT);
}

// Closing is not idempotent: a CAN_deinit without an open port fails, whether the port was never
// opened or has just been closed.
TEST_F(CanSocketTest, NothingWorksBeforeInitOrAfterDeinit)
{
    CanMsg m = msg_of(0x123, {1}, 1);
    EXPECT_EQ(CAN_write(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
    EXPECT_EQ(CAN_deinit(CAN_PORT), CAN_RESULT_DEINIT_FAILED);
    EXPECT_TRUE(trace.contains("CAN is not inited"));
    init();
    EXPECT_EQ(CAN_deinit(CAN_PORT), CAN_RESULT_OK);
    EXPECT_EQ(CAN_write(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
    EXPECT_EQ(CAN_deinit(CAN_PORT), CAN_RESULT_DEINIT_FAILED);
}

TEST_F(CanSocketTest, WriteSendsTheKernelFrame)
{
    init();
    struct Case {
        CanMsg msg;
        can_frame frame;
    };
    // An extended id keeps its low 29 bits, so 0xFABCDEF0 goes out as 0x1ABCDEF0 with the extended
    // flag added.
    can_frame ext = can_frame_make(0x1ABCDEF0 | CAN_EFF_FLAG, {0xAA});
    const Case cases[] = {
        {msg_of(0x123, {0x11, 0x22, 0x33}, 3), can_frame_make(0x123, {0x11, 0x22, 0x33})},
        // A standard id keeps its low 11 bits.
        {msg_of(0x923, {0x44}, 1), can_frame_make(0x123, {0x44})},
        {msg_of(0xFABCDEF0, {0xAA}, 1, 1), ext},
        // A length above 8 sends 8 bytes and a length of 8.
        {msg_of(0x41, {1, 2, 3, 4, 5, 6, 7, 8}, 12), can_frame_make(0x41, {1, 2, 3, 4, 5, 6, 7, 8})},
        // The remote flag is not sent.
        {msg_of(0x26, {}, 0, 0, 1), can_frame_make(0x26, {})},
        {msg_of(0x168, {0x99}, 0), can_frame_make(0x168, {})},
    };
    for (const Case& c : cases) {
        // CAN_write changes the record it is given: it clears the remote flag. The case is const,
        // so each write gets a copy.
        CanMsg m = c.msg;
        ASSERT_EQ(CAN_write(CAN_PORT, &m), CAN_RESULT_OK);
        EXPECT_EQ(m.remote, 0);
        can_frame got;
        ASSERT_TRUE(probe.receive(got, WAIT_MS));
        // The whole frame is compared, including the bytes beyond its length. In the last case the
        // length is 0, so the 0x99 in the record must not appear on the bus.
        EXPECT_EQ(std::memcmp(&got, &c.frame, sizeof got), 0) << std::hex << c.msg.id;
    }
}

TEST_F(CanSocketTest, ReadFillsTheRecordAndDropsIdentifierZero)
{
    init();
    struct Case {
        can_frame frame;
        int rc;
        CanMsg msg;
    };
    // The frame claims 15 bytes although a classic CAN frame holds 8, and the record must come out
    // with a length of 8.
    can_frame long_len = can_frame_make(0x26, {1, 2, 3, 4, 5, 6, 7, 8});
    long_len.len = 15;
    const Case cases[] = {
        {can_frame_make(0x123, {0x11, 0x22}), CAN_RESULT_OK, msg_of(0x123, {0x11, 0x22}, 2)},
        {can_frame_make(0x1ABCDEF0 | CAN_EFF_FLAG, {0x33}), CAN_RESULT_OK, msg_of(0x1ABCDEF0, {0x33}, 1, 1)},
        {can_frame_make(0x26 | CAN_RTR_FLAG, {}), CAN_RESULT_OK, msg_of(0x26, {}, 0, 0, 1)},
        {long_len, CAN_RESULT_OK, msg_of(0x26, {1, 2, 3, 4, 5, 6, 7, 8}, 8)},
        {can_frame_make(0, {0x55}), CAN_RESULT_NO_FRAME, {}},
        {can_frame_make(0x7FF, {}), CAN_RESULT_OK, msg_of(0x7FF, {}, 0)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(probe.send(c.frame));
        CanMsg m;
        ASSERT_EQ(CAN_read(CAN_PORT, &m), c.rc) << std::hex << c.frame.can_id;
        // Without a frame there is no record to compare; that is the case of identifier 0.
        if (c.rc != CAN_RESULT_OK)
            continue;
        EXPECT_EQ(m.id, c.msg.id);
        EXPECT_EQ(m.dlc, c.msg.dlc);
        EXPECT_EQ(m.extended, c.msg.extended);
        EXPECT_EQ(m.remote, c.msg.remote);
        EXPECT_EQ(m.data, c.msg.data);
    }
}

TEST_F(CanSocketTest, SilentBusTimesOut)
{
    init();
    // Shortens the wait so that the timeout path runs at once instead of after the usual 70000.
    CAN_setReadTimeout(30);
    CanMsg m;
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NO_FRAME);
    EXPECT_TRUE(trace.contains("NO CAN message received for 1 min "));
    EXPECT_TRUE(trace.contains("CAN FD Timeout is "));
}

// A read cannot tell a bus that has gone from one that is quiet; both give CAN_RESULT_NO_FRAME. A
// write has to fail, but the test leaves open with which code.
TEST_F(CanSocketTest, EndedHubLooksLikeASilentBus)
{
    init();
    CAN_setReadTimeout(30);
    hub.stop();
    CanMsg m;
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NO_FRAME);
    EXPECT_NE(CAN_write(CAN_PORT, &m), CAN_RESULT_OK);
}

// A thread blocked in CAN_read must return when another one closes the port, not sit out its
// timeout. The short sleep gives it time to start waiting. The reopening afterwards shows that the
// wake-up does not linger and end the next read.
TEST_F(CanSocketTest, DeinitWakesAWaitingRead)
{
    init();
    std::atomic<int> rc{-100};
    std::thread reader([&] {
        CanMsg m;
        rc = CAN_read(CAN_PORT, &m);
    });
    ::usleep(20000);
    EXPECT_EQ(CAN_deinit(CAN_PORT), CAN_RESULT_OK);
    reader.join();
    EXPECT_EQ(rc.load(), CAN_RESULT_NOT_INITED);
    // And the port opens again.
    init();
    ASSERT_TRUE(probe.send(can_frame_make(0x10, {7})));
    CanMsg m;
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_OK);
    EXPECT_EQ(m.id, 0x10u);
}

TEST_F(CanSocketTest, ConcurrentWritesAndReadsShareTheSocket)
{
    init();
    constexpr int N = 200;
    // The probe takes the board's frames as they come, as a member of a bus
    // does: the hub drops what a member leaves unread once its queue is full.
    std::atomic<int> received{0};
    std::thread listener([&] {
        can_frame got;
        // Two writers owe 2 x 200 = 400 frames. The loop also ends when no frame comes for
        // WAIT_MS, so a lost frame fails the count below instead of blocking the join. Other
        // identifiers are not counted.
        while (received.load() < 2 * N && probe.receive(got, WAIT_MS))
            if ((got.can_id & CAN_SFF_MASK) == 0x100)
                ++received;
    });
    std::thread reader([] {
        // Expects the 200 frames the probe sends as 0x200 and gives up at the first failed read,
        // so the join below cannot hang.
        for (int i = 0; i < N; ++i) {
            CanMsg m;
            if (CAN_read(CAN_PORT, &m) != CAN_RESULT_OK)
                return;
        }
    });
    // A write waits a few milliseconds for room on the bus and is then
    // refused as a full buffer (a loaded machine can hold the hub that long);
    // the writers send a refused frame again, as the board's senders count
    // and report it, so every frame is still owed to the probe.
    std::atomic<int> refused{0};
    std::thread writers[2];
    for (auto& w : writers)
        w = std::thread([&refused] {
            for (int i = 0; i < N; ++i) {
                CanMsg m = msg_of(0x100, {static_cast<std::uint8_t>(i)}, 1);
                int rc = CAN_write(CAN_PORT, &m);
                // Only a refusal for a full buffer is tried again, up to 5000 times per frame. Any
                // other failure leaves the loop and fails the check.
                for (int again = 0; rc == CAN_RESULT_WRITE_INCOMPLETE && again < WAIT_MS; ++again) {
                    ++refused;
                    rc = CAN_write(CAN_PORT, &m);
                }
                EXPECT_EQ(rc, CAN_RESULT_OK);
            }
        });
    for (int i = 0; i < N; ++i)
        ASSERT_TRUE(probe.send(can_frame_make(0x200, {static_cast<std::uint8_t>(i)})));
    for (auto& w : writers)
        w.join();
    // Joined after the probe has sent everything, since the reader is waiting for those frames.
    reader.join();
    listener.join();
    EXPECT_EQ(received.load(), 2 * N) << "frames the hub dropped: " << hub.dropped() << ", writes refused: " << refused.load();
}

// A socket that cannot be made is a failure, not a success on a dead socket.
TEST_F(CanSocketTest, NoSocketIsAFailure)
{
    // The hub's thread is idle from here on: nothing else needs a descriptor.
    ASSERT_TRUE(hub.wait_members(1, WAIT_MS));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number, and the limit is one above the highest number
    // allowed. If 9 is the lowest free, a limit of 9 allows numbers up to 8, all in use, so the
    // next socket cannot be made.
    const int lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The limit is put back directly after this call, before any check, because it holds for the
    // whole process and later steps need descriptors again.
    const int rc = CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(rc, CAN_RESULT_NO_INTERFACE);
    EXPECT_TRUE(trace.contains("CAN_init open socket failed"));
    CanMsg m;
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
    EXPECT_EQ(CAN_write(CAN_PORT, &m), CAN_RESULT_NOT_INITED);
}

// A path from the variable is used as it stands, even if nothing is there, so the failure comes at
// the bind. The descriptor count then shows that the socket made for the attempt was closed again.
TEST_F(CanSocketTest, MissingBusIsABindFailureAndLeavesNoSocket)
{
    const std::string missing = root.host("/tmp/no-bus-here");
    ::setenv("UIC_CANBUS", missing.c_str(), 1);
    EXPECT_EQ(CAN_emulatedBusPath("can0"), missing);
    ASSERT_TRUE(hub.wait_members(1, WAIT_MS));  // the hub's descriptors are all made
    const int before = open_fd_count();
    EXPECT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_NO_INTERFACE);
    EXPECT_TRUE(trace.contains("CAN_init bind failed"));
    EXPECT_LE(open_fd_count(), before + 1);  // at most the wake-up descriptor, made once
    ::unsetenv("UIC_CANBUS");
    EXPECT_EQ(CAN_emulatedBusPath("can0"), root.host("/tmp/canbus/can0"));
}

// The fresh root has no bus socket and the variable is unset, so neither way to an emulated bus is
// open.
TEST(CanSocketBoard, WithoutTheEmulatedBusTheBoardSocketIsUsed)
{
    TempRoot root;
    CommandRecorder commands;
    TraceCapture trace;
    ::unsetenv("UIC_CANBUS");
    // This machine has no can0 (or no SocketCAN at all): either way a failure.
    EXPECT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_NO_INTERFACE);
    EXPECT_TRUE(trace.contains("CAN_init open socket failed") || trace.contains("CAN_init ioctl failed"));
}

// A bus peer that takes frames but never reads them, or sends odd messages.
class StuckPeer {
public:
    explicit StuckPeer(const std::string& path)
    {
        // A SOCK_SEQPACKET socket keeps message boundaries, so a short send arrives as one short
        // message and is not joined with the next.
        listen_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
    }
    ~StuckPeer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listen_);
    }
    // The listening socket queues connections, so the driver can connect before this is called.
    // The test relies on that, as it does both on one thread.
    int accept() { return peer_ = ::accept(listen_, nullptr, nullptr); }

private:
    int listen_ = -1;
    int peer_ = -1;
};

TEST(CanSocketPeer, FullBusGivesWriteIncompleteAndShortMessagesAreNoFrames)
{
    TempRoot root;
    CommandRecorder commands;
    ::unsetenv("UIC_CANBUS");
    const std::string path = root.host("/tmp/canbus/can0");
    // The directory has to exist before the peer binds its socket there, and the peer must be
    // listening before CAN_init connects.
    std::filesystem::create_directories(root.host("/tmp/canbus"));
    StuckPeer peer(path);
    ASSERT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), CAN_RESULT_OK);
    const int fd = peer.accept();
    ASSERT_GE(fd, 0);

    // Eight bytes are half of a 16-byte can_frame. The driver must drop such a message and report
    // that there was no frame.
    const std::uint8_t short_msg[8] = {0x23, 0x01, 0, 0, 2, 1, 2, 0};
    ASSERT_EQ(::send(fd, short_msg, sizeof short_msg, 0), static_cast<ssize_t>(sizeof short_msg));
    CanMsg m;
    EXPECT_EQ(CAN_read(CAN_PORT, &m), CAN_RESULT_NO_FRAME);

    int rc = CAN_RESULT_OK;
    // The peer never reads, so the writes pile up in the socket's buffer until one is refused. The
    // bound ends the loop if that never happens, and the check below then fails.
    for (int i = 0; i < 100000 && rc == CAN_RESULT_OK; ++i) {
        CanMsg w = msg_of(0x123, {1, 2, 3}, 3);
        rc = CAN_write(CAN_PORT, &w);
    }
    EXPECT_EQ(rc, CAN_RESULT_WRITE_INCOMPLETE);
    EXPECT_EQ(CAN_deinit(CAN_PORT), CAN_RESULT_OK);
}

}  // namespace
