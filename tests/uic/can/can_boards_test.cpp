// Boards 0 and 1, each the CAN side of a panel board in a process of its own,
// on one emulated bus: configuration, date and time, shared settings and the
// frypot status reach the other board.
#include "canbus/can_hub.h"
#include "link_fixture.h"
#include "params/param_ids.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


namespace {

// The longest a board process may take to start and say it is ready.
constexpr int START_WAIT_MS = 60000;

// One board process, driven line by line through its standard input and
// output.
class Board {
public:
    Board(std::uint8_t node, const std::string& bus_path)
    {
        root_.write("/opt/KT2600/vat_id.cfg", "vat_id = " + std::to_string(node) + "\n");
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
            return;
        std::vector<std::string> env = board_environment(root_.path(), bus_path);
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        char* argv[] = {const_cast<char*>(CAN_BOARD_MEMBER_PATH), nullptr};
        if (posix_spawn(&pid_, CAN_BOARD_MEMBER_PATH, &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
        // Its start is not what is tested: a process under the sanitizers on
        // a loaded machine may take many seconds to start.
        ready_ = line(START_WAIT_MS) == "ready";
    }
    ~Board()
    {
        if (in_ >= 0) {
            send("quit");
            ::close(in_);
        }
        if (pid_ > 0) {
            int status = 0;
            if (!wait_exit(status)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (out_ >= 0)
            ::close(out_);
    }
    bool ready() const { return ready_; }

    // One command and its answer ("" after WAIT_MS).
    std::string ask(const std::string& command)
    {
        send(command);
        return line();
    }
    // Asks until the answer is the one wanted; false after WAIT_MS.
    bool until(const std::string& command, const std::string& wanted, std::string* last = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        std::string answer;
        while (std::chrono::steady_clock::now() < deadline) {
            answer = ask(command);
            if (answer == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (last != nullptr)
            *last = answer;
        return false;
    }
    void second() { EXPECT_EQ(ask("tick 100"), "ok"); }

private:
    void send(const std::string& command)
    {
        const std::string text = command + "\n";
        if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "board did not take " << command;
    }
    std::string line(int timeout_ms = WAIT_MS)
    {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto pos = buffer_.find('\n');
            if (pos != std::string::npos) {
                out = buffer_.substr(0, pos);
                buffer_.erase(0, pos + 1);
                return out;
            }
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return out;
    }
    bool wait_exit(int& status)
    {
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempRoot root_;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool ready_ = false;
};

std::string param(ParamId id) { return std::to_string(id); }

class TwoBoards : public ::testing::Test {
protected:
    TwoBoards()
    {
        EXPECT_TRUE(hub.start());
        master = std::make_unique<Board>(0, hub.path());
        EXPECT_TRUE(master->ready());
        EXPECT_TRUE(hub.wait_members(1, WAIT_MS));
        // The master's clock, the slave's wrong one.
        EXPECT_EQ(master->ask("setclock 24 5 17 9 30 15"), "ok");
        slave = std::make_unique<Board>(1, hub.path());
        EXPECT_TRUE(slave->ready());
        EXPECT_TRUE(hub.wait_members(2, WAIT_MS));
    }

    TempRoot bus_root;
    CanHub hub{bus_root.host("/tmp/canbus/can0")};
    std::unique_ptr<Board> master;
    std::unique_ptr<Board> slave;
};

TEST_F(TwoBoards, TheSlavesStartUpBringsItTheMastersDateAndTime)
{
    EXPECT_EQ(slave->ask("setclock 23 1 1 0 0 0"), "ok");
    // The slave's start-up message asked the master for its date messages.
    ASSERT_TRUE(master->until("get " + param(DATE_MESSAGES_PENDING), "1"));
    master->second();
    EXPECT_EQ(master->ask("get " + param(DATE_MESSAGES_PENDING)), "0");
    std::string clock;
    EXPECT_TRUE(slave->until("clock", "24 5 17 9 30 15", &clock)) << clock;
}

TEST_F(TwoBoards, ASettingChangedOnOneBoardReachesTheOther)
{
    // Master to slave: the system settings.
    EXPECT_EQ(master->ask("set " + param(TIME_FORMAT) + " 1"), "ok");
    EXPECT_EQ(master->ask("set " + param(BRIGHTNESS) + " 60"), "ok");
    EXPECT_EQ(master->ask("set " + param(SYSTEM_SETTINGS_SEND_PENDING) + " 1"), "ok");
    master->second();
    EXPECT_TRUE(slave->until("get " + param(TIME_FORMAT), "1"));
    EXPECT_TRUE(slave->until("get " + param(BRIGHTNESS), "60"));
    // Slave to master: the languages.
    EXPECT_EQ(slave->ask("set " + param(PRIMARY_LANGUAGE) + " 6"), "ok");
    EXPECT_EQ(slave->ask("set " + param(LANGUAGE_SEND_PENDING) + " 1"), "ok");
    slave->second();
    EXPECT_TRUE(master->until("get " + param(PRIMARY_LANGUAGE), "6"));
    EXPECT_TRUE(master->until("get " + param(CURRENT_LANGUAGE), "6"));
}

TEST_F(TwoBoards, EachBoardSeesTheOthersFrypotStatus)
{
    EXPECT_EQ(master->ask("vat 1 9"), "ok");  // cooking
    EXPECT_EQ(slave->ask("vat 0 3"), "ok");
    master->second();
    slave->second();
    std::string seen;
    EXPECT_TRUE(slave->until("frypot 0", "0 0 9 9", &seen)) << seen;
    EXPECT_TRUE(master->until("frypot 1", "0 3 0 0", &seen)) << seen;
    // The configuration a board announces marks its frypot present.
    EXPECT_EQ(slave->ask("present 0"), "0");
    EXPECT_EQ(master->ask("set " + param(CONFIG_MESSAGES_PENDING) + " 1"), "ok");
    master->second();
    EXPECT_TRUE(slave->until("present 0", "1"));
    EXPECT_EQ(master->ask("present 1"), "0");
}

}  // namespace
