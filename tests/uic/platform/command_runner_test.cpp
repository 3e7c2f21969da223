#include "platform/command_runner.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

namespace {

TEST(CommandRunner, RunsProgramsWithoutAShell)
{
    EXPECT_EQ(command_run({"true"}), 0);
    EXPECT_EQ(command_run({"false"}), 1);
    EXPECT_EQ(command_run({"no-such-program-here"}), -1);
    TempRoot root;
    // A file name full of shell syntax is one argument, never a command.
    const std::string odd = root.host("/tmp/a; touch pwned");
    EXPECT_EQ(command_run({"touch", odd.c_str()}), 0);
    EXPECT_TRUE(root.exists("/tmp/a; touch pwned"));
    EXPECT_FALSE(root.exists("/tmp/pwned"));
}

TEST(CommandRunner, AToolStartsWithNoSignalBlockedWhateverTheProgramBlocks)
{
    // The program keeps its termination signals blocked in every thread.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    // A tool that ends itself with SIGTERM is ended by it.
    const int status = command_run({"sh", "-c", "kill -TERM $$; exit 3"});
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(CommandRunner, RecorderTakesTheCommandsInstead)
{
    CommandRecorder rec(3);
    EXPECT_EQ(command_run({"ip", "link", "set", "can0", "up"}), 3);
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"ip link set can0 up"}));
    rec.set_responder([](const auto& argv) { return argv[0] == "tar" ? 2 : 0; });
    EXPECT_EQ(command_run({"tar", "xf", "a.tar"}), 2);
    EXPECT_EQ(rec.commands().size(), 2u);
}

TEST(CommandRunner, GlobExpandsInTheRoot)
{
    TempRoot root;
    root.write("/opt/KT2600/log_file.txt", "");
    root.write("/opt/KT2600/log2", "");
    root.write("/opt/KT2600/NVMSETT", "");
    const auto found = path_glob("/opt/KT2600/log*");
    EXPECT_EQ(found, (std::vector<std::string>{root.host("/opt/KT2600/log2"), root.host("/opt/KT2600/log_file.txt")}));
    EXPECT_TRUE(path_glob("/opt/KT2600/zz*").empty());
    EXPECT_TRUE(path_glob("/no/folder/*").empty());
}

}  // namespace
