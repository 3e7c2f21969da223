#include "link_fixture.h"
#include "platform/board_number.h"

#include <algorithm>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>


namespace {

// How long two processes of their own may take to start and join the bus: on
// two loaded cores under the sanitizers a start takes seconds, and the start
// is not what is tested.
constexpr int START_MS = 60000;

// A controller-side link in a process of its own, on the hub at bus_path.
class Board {
public:
    Board(std::uint8_t node, const std::string& bus_path)
    {
        root_.write("/opt/KT2600/vat_id.cfg", "vat_id = " + std::to_string(node) + "\n");
        std::vector<std::string> env = board_environment(root_.path(), bus_path);
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(CAN_LINK_MEMBER_PATH), nullptr};
        if (posix_spawn(&pid_, CAN_LINK_MEMBER_PATH, nullptr, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
    }
    ~Board() { stop(); }
    bool started() const { return pid_ > 0; }
    // Ends the process; its exit status (0 after a clean stop).
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    TempRoot root_;
    pid_t pid_ = -1;
};

std::vector<std::string> lines_of(std::vector<can_frame> frames)
{
    std::vector<std::string> out;
    for (const can_frame& f : frames)
        out.push_back(candump_line("can0", f));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CanLinkProcesses, TwoBoardsAndAProbeExchangeFramesOnOneBus)
{
    TempRoot bus_root;
    CanHub hub(bus_root.host("/tmp/canbus/can0"));
    ASSERT_TRUE(hub.start());
    Board one(1, hub.path());
    Board two(2, hub.path());
    ASSERT_TRUE(one.started());
    ASSERT_TRUE(two.started());
    ASSERT_TRUE(hub.wait_members(2, START_MS));
    CanBusMember probe;
    ASSERT_TRUE(probe.connect(hub.path()));
    ASSERT_TRUE(hub.wait_members(3, WAIT_MS));

    auto next = [&] {
        can_frame f{};
        EXPECT_TRUE(probe.receive(f, WAIT_MS));
        return f;
    };
    // Board 1 pings, board 2 answers; neither hears its own frame.
    ASSERT_TRUE(probe.send(can_frame_make(0x39, {0x02})));
    EXPECT_TRUE(same_frame(next(), can_frame_make(0x02, {1, 'P', 0, 0})));
    EXPECT_TRUE(same_frame(next(), can_frame_make(0x1D, {2, 1, 0, 0, 0, 0, 0, 0xA5})));
    ASSERT_TRUE(probe.send(can_frame_make(0x39, {0x04})));
    EXPECT_TRUE(same_frame(next(), can_frame_make(0x03, {2, 'P', 0, 0})));
    EXPECT_TRUE(same_frame(next(), can_frame_make(0x1C, {1, 2, 0, 0, 0, 0, 0, 0xA5})));
    // Both at once.
    ASSERT_TRUE(probe.send(can_frame_make(0x39, {0x06})));
    std::vector<can_frame> both;
    for (int i = 0; i < 4; ++i)
        both.push_back(next());
    EXPECT_EQ(lines_of(both), lines_of({can_frame_make(0x02, {1, 'P', 1, 0}), can_frame_make(0x03, {2, 'P', 1, 0}),
                                        can_frame_make(0x1C, {1, 2, 1, 0, 0, 0, 0, 0xA5}),
                                        can_frame_make(0x1D, {2, 1, 1, 0, 0, 0, 0, 0xA5})}));
    can_frame extra;
    EXPECT_FALSE(probe.receive(extra, 50));

    EXPECT_EQ(one.stop(), 0);
    EXPECT_EQ(two.stop(), 0);
}

}  // namespace
