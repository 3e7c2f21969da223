/*
 * Starts small programs through command_run and checks what comes back and what is left on disk. A
 * real run gives the tool's exit status, 128 plus the signal number for a tool ended by a signal,
 * or -1 for a program that does not exist. A CommandRecorder takes the place of real runs, and
 * host mode splits the two: tools whose paths resolve inside the temporary root run, other
 * commands are logged and answered with 0. The mode is set through a free function and outlives a
 * test, so tests that set it put it back with std::nullopt.
 */
#include "platform/command_runner.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
    // The old mask is kept and restored before the check, so the blocked SIGTERM does not leak
    // into later tests of the same process.
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    // A tool that ends itself with SIGTERM is ended by it.
    const int status = command_run({"sh", "-c", "kill -TERM $$; exit 3"});
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // SIGTERM is 15, so the expected status is 143. If the tool inherited the blocked signal, the
    // kill would stay pending and the shell would go on to exit 3.
    EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(CommandRunner, RecorderTakesTheCommandsInstead)
{
    // The recorder answers 3 to a command until a responder is set; from then on the responder
    // picks the status from the arguments.
    CommandRecorder rec(3);
    EXPECT_EQ(command_run({"ip", "link", "set", "can0", "up"}), 3);
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"ip link set can0 up"}));
    rec.set_responder([](const auto& argv) { return argv[0] == "tar" ? 2 : 0; });
    EXPECT_EQ(command_run({"tar", "xf", "a.tar"}), 2);
    // Setting a responder does not clear the record, so the ip command and the tar command both
    // count.
    EXPECT_EQ(rec.commands().size(), 2u);
}

TEST(CommandRunner, GlobExpandsInTheRoot)
{
    TempRoot root;
    root.write("/opt/KT2600/log_file.txt", "");
    root.write("/opt/KT2600/log2", "");
    root.write("/opt/KT2600/NVMSETT", "");
    const auto found = path_glob("/opt/KT2600/log*");
    // The vectors are compared in order: log2 comes first because '2' has a lower character code
    // than '_'. NVMSETT does not match the pattern, and the paths come back as host paths, not as
    // the root's own.
    EXPECT_EQ(found, (std::vector<std::string>{root.host("/opt/KT2600/log2"), root.host("/opt/KT2600/log_file.txt")}));
    EXPECT_TRUE(path_glob("/opt/KT2600/zz*").empty());
    EXPECT_TRUE(path_glob("/no/folder/*").empty());
}

}  // namespace

namespace {

// A folder outside any root, for what a host must never touch.
class Outside {
public:
    Outside()
    {
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable string and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "uic-outside-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        std::ofstream(path_ + "/keep") << "keep";
    }
    ~Outside() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The members are built before the constructor body and destroyed after the destructor body, so
// host mode is on only while the root and the outside folder both exist.
class HostMode : public ::testing::Test {
protected:
    HostMode() { command_set_mode(CommandMode::host); }
    ~HostMode() override { command_set_mode(std::nullopt); }
    std::string recorded() const { return root.read("/tmp/uic-commands.log"); }

    TempRoot root;
    Outside outside;
};

TEST_F(HostMode, FileToolsRunInTheRoot)
{
    const std::string a = root.host("/opt/a");
    // The trailing slash makes cp put the file into the folder, and lets b + "a" below name the
    // copy.
    const std::string b = root.host("/opt/b/");
    root.write("/opt/a", "data");
    EXPECT_EQ(command_run({"mkdir", "-p", b.c_str()}), 0);
    EXPECT_EQ(command_run({"cp", "-f", a.c_str(), b.c_str()}), 0);
    EXPECT_EQ(command_run({"chmod", "0770", (b + "a").c_str()}), 0);
    EXPECT_EQ(command_run({"tar", "-cf", root.host("/opt/a.tar").c_str(), "-C", root.host("/opt").c_str(), "a"}), 0);
    // The original goes last, because cp and tar above still read it.
    EXPECT_EQ(command_run({"rm", "-f", a.c_str()}), 0);
    EXPECT_EQ(root.read("/opt/b/a"), "data");
    EXPECT_TRUE(root.exists("/opt/a.tar"));
    EXPECT_FALSE(root.exists("/opt/a"));
    // A tool's failure is its own.
    EXPECT_NE(command_run({"cp", root.host("/no/such").c_str(), b.c_str()}), 0);
    // Nothing was recorded, not even the cp that failed: a tool that is allowed to run reports its
    // own status and leaves no log line.
    EXPECT_EQ(recorded(), "");
}

TEST_F(HostMode, WhatWouldChangeThisMachineIsRecorded)
{
    const std::string keep = outside.path() + "/keep";
    const std::string in_root = root.host("/opt/x");
    // This path begins with the root's own text, but its two ".." steps lead from opt to the
    // root's parent. A check of the unresolved text would take it for a path inside.
    const std::string climbing = root.host("/opt/../../") + std::filesystem::path(outside.path()).filename().string();
    std::filesystem::create_directories(root.host("/opt"));
    std::filesystem::create_symlink(outside.path(), root.host("/opt/link"));
    // The link's target does not exist. A cp onto the link would create it outside the root, so
    // the target has to be judged and not the link's own place.
    std::filesystem::create_symlink(outside.path() + "/nowhere", root.host("/opt/dangling"));
    root.write("/opt/script.sh", "#!/bin/sh\necho ran > \"$1\"\n");
    const std::string climbing_keep = climbing + "/keep";
    const std::string through_link = root.host("/opt/link/copied");
    const std::string dangling = root.host("/opt/dangling");
    // The vectors hold bare pointers, so the strings behind them are named variables that live to
    // the end of the test.
    const std::vector<std::vector<const char*>> refused = {
        {"reboot"},
        {"systemctl", "restart", "fryer"},
        {"ip", "link", "set", "can0", "up"},
        {"sync"},
        {"rm", "-f", keep.c_str()},
        {"rm", "-rf", climbing_keep.c_str()},
        {"cp", in_root.c_str(), through_link.c_str()},
        {"cp", in_root.c_str(), dangling.c_str()},
        {"cp", in_root.c_str(), "relative-name"},
        {"sh", "-c", "touch pwned"},
        {"sh", keep.c_str()},
    };
    // The source of the cp commands really exists, so a missing copy shows that the command was
    // held back and did not merely fail.
    root.write("/opt/x", "x");
    for (const auto& argv : refused)
        EXPECT_EQ(command_run(std::span<const char* const>(argv)), 0) << argv[0];
    EXPECT_TRUE(std::filesystem::exists(keep));
    EXPECT_FALSE(std::filesystem::exists(outside.path() + "/copied"));
    EXPECT_FALSE(std::filesystem::exists(outside.path() + "/nowhere"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    const std::string log = recorded();
    EXPECT_NE(log.find("reboot\n"), std::string::npos);
    EXPECT_NE(log.find("sync\n"), std::string::npos);
    EXPECT_NE(log.find("rm -f " + keep + "\n"), std::string::npos);
    // One log line for each refused command, eleven in all. The count is taken before the script
    // below runs.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(refused.size()));
    // A script of the root runs, its arguments inside the root.
    const std::string script = root.host("/opt/script.sh");
    const std::string out = root.host("/opt/out");
    EXPECT_EQ(command_run({"sh", script.c_str(), out.c_str()}), 0);
    EXPECT_EQ(root.read("/opt/out"), "ran\n");
}

TEST_F(HostMode, PathsInTheRoot)
{
    EXPECT_TRUE(command_path_in_root(root.path()));
    EXPECT_TRUE(command_path_in_root(root.host("/opt/new/file")));
    // The dots are resolved before the comparison: opt/../opt/./x is opt/x, still inside, while
    // "/.." on the next line climbs out.
    EXPECT_TRUE(command_path_in_root(root.host("/opt/../opt/./x")));
    EXPECT_FALSE(command_path_in_root(root.host("/..")));
    // The root's path with an x added names a neighbour that shares the same leading text, so the
    // match has to end at a path separator.
    EXPECT_FALSE(command_path_in_root(root.path() + "x/file"));
    EXPECT_FALSE(command_path_in_root("relative"));
    EXPECT_FALSE(command_path_in_root("/etc/passwd"));
}

TEST(CommandRunner, OutputGoesWhereItIsAsked)
{
    TempRoot root;
    const std::string out = root.host("/tmp/out.txt");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(command_run_to({"echo", "first"}, fd), 0);
    // Only standard output goes to the descriptor. The line sent to standard error must not show
    // up in the file.
    EXPECT_EQ(command_run_to({"sh", "-c", "echo second; echo hidden >&2"}, fd), 0);
    ::close(fd);
    EXPECT_EQ(root.read("/tmp/out.txt"), "first\nsecond\n");
    // Recorded commands write nothing.
    command_set_mode(CommandMode::record);
    const int again = ::open(out.c_str(), O_WRONLY | O_APPEND);
    // In record mode the echo is answered with 0 without being run, so the file keeps its two
    // lines.
    EXPECT_EQ(command_run_to({"echo", "third"}, again), 0);
    ::close(again);
    command_set_mode(std::nullopt);
    EXPECT_EQ(root.read("/tmp/out.txt"), "first\nsecond\n");
}

}  // namespace
