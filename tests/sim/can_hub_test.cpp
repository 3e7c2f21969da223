/*
 * Tests a CAN hub that passes frames between members joined at a filesystem path, along with the
 * candump and cansend text forms and the command line tool built on them. The hub tests run a hub
 * inside the test process, join members to it, send through one and read through the others, with
 * bounded waits in place of fixed sleeps. The tool tests spawn the binary, read its output through
 * a pipe and talk to it as ordinary members. A member has to be counted by the hub before a frame
 * is sent that it should hear.
 */
#include "canbus/can_hub.h"
#include "platform/command_runner.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int WAIT_MS = 5000;

// Compares the whole struct, padding and unused data bytes included, so both frames must have been
// filled the same way.
bool same(const can_frame& a, const can_frame& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class HubTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hub.start()); }

    // Joins n members and waits until the hub has them all.
    void join(std::vector<CanBusMember>& members)
    {
        for (auto& m : members)
            ASSERT_TRUE(m.connect(hub.path()));
        // Without this wait a frame sent straight away could pass before the last member is in.
        ASSERT_TRUE(hub.wait_members(members.size(), WAIT_MS));
    }

    // Declared before hub, whose initializer uses it; destruction runs in reverse, so the hub goes
    // while its directory still exists.
    TempRoot root;
    CanHub hub{root.host("/tmp/canbus/can0")};
};

TEST_F(HubTest, AFrameReachesEveryOtherMemberButNotItsSender)
{
    std::vector<CanBusMember> m(3);
    join(m);
    const can_frame f1 = can_frame_make(0x123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    ASSERT_TRUE(m[0].send(f1));
    can_frame got;
    ASSERT_TRUE(m[1].receive(got, WAIT_MS));
    EXPECT_TRUE(same(got, f1));
    ASSERT_TRUE(m[2].receive(got, WAIT_MS));
    EXPECT_TRUE(same(got, f1));
    // The hub handled f1 before f2 (sent after f1 arrived), so a copy of f1
    // for its sender would come first.
    const can_frame f2 = can_frame_make(0x7FF, {});
    ASSERT_TRUE(m[1].send(f2));
    ASSERT_TRUE(m[0].receive(got, WAIT_MS));
    EXPECT_TRUE(same(got, f2));
    // Counts frames taken in, not copies delivered: two sends to two listeners each give 2, not 4.
    EXPECT_EQ(hub.frames(), 2u);
}

TEST_F(HubTest, MembersComeAndGo)
{
    std::vector<CanBusMember> m(3);
    join(m);
    m[2].close();
    // Sent without waiting for the hub to notice the departure, so a member just gone must not
    // keep the frame from m[1].
    ASSERT_TRUE(m[0].send(can_frame_make(0x10, {1})));
    can_frame got;
    ASSERT_TRUE(m[1].receive(got, WAIT_MS));
    EXPECT_EQ(got.can_id, 0x10u);
    // Polls for roughly 100 ms at least, as the hub may see the closed connection only after it
    // has passed the frame on.
    for (int i = 0; i < 100 && hub.members() != 2; ++i)
        ::usleep(1000);
    EXPECT_EQ(hub.members(), 2u);
    CanBusMember late;
    ASSERT_TRUE(late.connect(hub.path()));
    ASSERT_TRUE(hub.wait_members(3, WAIT_MS));
    ASSERT_TRUE(m[1].send(can_frame_make(0x11, {2})));
    ASSERT_TRUE(late.receive(got, WAIT_MS));
    EXPECT_EQ(got.can_id, 0x11u);
}

TEST_F(HubTest, MessagesThatAreNotFramesAreDropped)
{
    std::vector<CanBusMember> m(2);
    join(m);
    // A can_frame is 16 bytes, so 8 and 20 fall on either side of the only accepted size.
    const std::uint8_t short_msg[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t long_msg[20] = {};
    ASSERT_TRUE(m[0].send_bytes(short_msg, sizeof short_msg));
    ASSERT_TRUE(m[0].send_bytes(long_msg, sizeof long_msg));
    // An empty packet is a message too, not the member leaving.
    ASSERT_TRUE(m[0].send_bytes(short_msg, 0));
    // Messages from one member are handled in order, so once this frame arrives the three before
    // it have been counted and dropped() can be read without a wait.
    ASSERT_TRUE(m[0].send(can_frame_make(0x42, {9})));
    can_frame got;
    ASSERT_TRUE(m[1].receive(got, WAIT_MS));
    EXPECT_EQ(got.can_id, 0x42u);
    EXPECT_EQ(hub.dropped(), 3u);
    EXPECT_EQ(hub.members(), 2u);
    ASSERT_TRUE(m[1].send(can_frame_make(0x43, {1})));
    ASSERT_TRUE(m[0].receive(got, WAIT_MS));
    EXPECT_EQ(got.can_id, 0x43u);
}

TEST_F(HubTest, AMemberThatStopsReadingDoesNotHoldUpTheBus)
{
    std::vector<CanBusMember> m(3);  // m[2] never reads
    join(m);
    // More than one member's backlog by 4000, so the queue of the silent member must overflow.
    const int total = static_cast<int>(CanHub::MEMBER_BACKLOG) + 4000;
    int received = 0;
    can_frame got;
    for (int i = 0; i < total; ++i) {
        // Id and data byte both wrap every 256 frames: i = 300 sends id 0x12C with data 0x2C.
        ASSERT_TRUE(m[0].send(can_frame_make(0x100 + (i & 0xFF), {static_cast<std::uint8_t>(i)})));
        // A zero timeout takes only what is already there, which keeps m[1]'s own backlog from
        // filling while m[0] sends.
        while (m[1].receive(got, 0))
            ++received;
    }
    while (received < total && m[1].receive(got, WAIT_MS))
        ++received;
    EXPECT_EQ(received, total);
    // m[1] got every frame, so these drops are copies meant for m[2].
    EXPECT_GT(hub.dropped(), 0u);
}

TEST(CanDump, LinesAsCandumpPrintsThem)
{
    struct Case {
        can_frame frame;
        const char* line;
    };
    can_frame ext = can_frame_make(0x1234567 | CAN_EFF_FLAG, {0xDE, 0xAD});
    can_frame rtr = can_frame_make(0x123 | CAN_RTR_FLAG, {});
    // Standard ids are padded to three hex digits and extended ones to eight; an empty data frame
    // keeps the blank after its length.
    const Case cases[] = {
        {can_frame_make(0x123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
         "can0  123   [8]  11 22 33 44 55 66 77 88"},
        {can_frame_make(0x26, {0x01, 0x00, 0x0B, 0x00, 0x00, 0x01}), "can0  026   [6]  01 00 0B 00 00 01"},
        {can_frame_make(0x168, {}), "can0  168   [0] "},
        {ext, "can0  01234567   [2]  DE AD"},
        {rtr, "can0  123   [0]  remote request"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(candump_line("can0", c.frame), c.line);
}

TEST(CanSend, FramesAsCansendTakesThem)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t id;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"123#1122334455667788", true, 0x123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"026#01.00.0b", true, 0x26, {0x01, 0x00, 0x0B}},
        {"168#", true, 0x168, {}},
        {"12345678#DEAD", true, 0x12345678 | CAN_EFF_FLAG, {0xDE, 0xAD}},
        {"123#R", true, 0x123 | CAN_RTR_FLAG, {}},
        {"800#11", false, 0, {}},              // above 11 bits
        {"12#11", false, 0, {}},               // neither 3 nor 8 digits
        {"123#112233445566778899", false, 0, {}},  // 9 bytes
        {"123#1", false, 0, {}},               // half a byte
        {"12G#11", false, 0, {}},
        {"123#zz", false, 0, {}},
        {"123", false, 0, {}},
        {"", false, 0, {}},
        {"3FFFFFFF#11", false, 0, {}},         // above 29 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        can_frame f{};
        ASSERT_EQ(cansend_parse(c.text, f), c.ok);
        // Refused texts carry placeholder ids and data in the table, which are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(f.can_id, c.id);
        // Must hold before the comparison below, which reads as many bytes as the table expects.
        ASSERT_EQ(f.len, c.data.size());
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), f.data));
    }
}

// The tool, run as a separate process.
class Tool {
public:
    explicit Tool(std::vector<std::string> args)
    {
        int out[2];
        // On failure pid_ stays -1 and out_ null, so line() returns an empty string.
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<char*> argv{const_cast<char*>(FRYER_CANHUB_PATH)};
        // The strings move into the member first, because argv keeps pointers into them.
        for (auto& a : args_ = std::move(args))
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number rather than -1, hence the test against 0.
        if (posix_spawn(&pid_, FRYER_CANHUB_PATH, &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        // With the parent's write end closed, reading meets end of file once the tool exits
        // instead of blocking forever.
        out_ = ::fdopen(out[0], "r");
    }
    ~Tool()
    {
        // After stop() or a failed spawn pid_ is -1, which kill would take as every process it may
        // signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ != nullptr)
            std::fclose(out_);
    }
    std::string line()
    {
        char buf[256] = {};
        // End of output and a blank line both come back as an empty string.
        if (out_ == nullptr || std::fgets(buf, sizeof buf, out_) == nullptr)
            return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    int stop()
    {
        int status = 0;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status, 0);
        // The process is reaped and its id may be reused, so the destructor must not signal it
        // again.
        pid_ = -1;
        // Death by the signal itself gives -1; 0 means the tool caught SIGTERM and exited
        // normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

TEST_F(HubTest, ToolSendsAndDumpsFrames)
{
    Tool dump({"dump", hub.path()});
    CanBusMember probe;
    ASSERT_TRUE(probe.connect(hub.path()));
    // The two are the probe and the dump process, which joins at its own pace.
    ASSERT_TRUE(hub.wait_members(2, WAIT_MS));
    ASSERT_TRUE(probe.send(can_frame_make(0x41, {0x01, 0x26, 0x02, 0x00})));
    EXPECT_EQ(dump.line(), "can0  041   [4]  01 26 02 00");

    EXPECT_EQ(command_run({FRYER_CANHUB_PATH, "send", "123#1122", hub.path().c_str()}), 0);
    can_frame got;
    ASSERT_TRUE(probe.receive(got, WAIT_MS));
    EXPECT_TRUE(same(got, can_frame_make(0x123, {0x11, 0x22})));
    EXPECT_EQ(dump.line(), "can0  123   [2]  11 22");
    // Half a byte does not parse, and the tool must report that in its exit status.
    EXPECT_NE(command_run({FRYER_CANHUB_PATH, "send", "123#1", hub.path().c_str()}), 0);
}

TEST(HubTool, ServesABusUntilTerminated)
{
    TempRoot root;
    const std::string path = root.host("/tmp/canbus/can0");
    Tool serve({"serve", path});
    // Blocks until the tool announces itself, so the members connect only after that.
    EXPECT_EQ(serve.line(), "CAN hub on " + path);
    CanBusMember a;
    CanBusMember b;
    ASSERT_TRUE(a.connect(path));
    ASSERT_TRUE(b.connect(path));
    ASSERT_TRUE(a.send(can_frame_make(0x600, {1})));
    can_frame got;
    ASSERT_TRUE(b.receive(got, WAIT_MS));
    EXPECT_EQ(got.can_id, 0x600u);
    EXPECT_EQ(serve.stop(), 0);
    struct stat st{};
    // stop() has waited for the exit, so the path must already be removed here.
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

}  // namespace
