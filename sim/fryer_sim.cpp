// The simulated fryer: builds an install root, then runs one controller on it
// until Ctrl-C. The peer boards, the bus hub and the front panel join it as
// they are built.
#include "modbus/heating_board.h"
#include "modbus/modbus_line.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <controller> [root]\n", argv[0]);
        return 2;
    }
    std::string root;
    if (argc >= 3) {
        root = argv[2];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "fryer-sim-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            return 1;
        root = tmpl;
    }
    for (const char* dir : {"/opt/KT2600/bin", "/opt/tobrix/can_app/config", "/tmp/wdt", "/media/usbstorage", "/dev"})
        fs::create_directories(root + dir);
    std::printf("simulated fryer root: %s\n", root.c_str());
    std::fflush(stdout);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    // The serial ports: the console and the RS-485 line with both
    // heating-control boards.
    simbus::Console console(root + "/dev/ttySTM0");
    simbus::Line rs485(root + "/dev/ttySTM2");
    for (std::uint8_t vat = 0; vat < 2; ++vat)
        rs485.attach(std::make_shared<simbus::HeatingBoard>(static_cast<std::uint8_t>(0x10 + vat)));
    rs485.start();

    const pid_t child = ::fork();
    if (child == 0) {
        sigprocmask(SIG_UNBLOCK, &stop, nullptr);
        ::setenv("UIC_ROOT", root.c_str(), 1);
        ::setenv("UIC_COMMANDS", "record", 1);
        ::execl(argv[1], argv[1], static_cast<char*>(nullptr));
        std::perror("exec");
        _exit(127);
    }
    int sig = 0;
    sigwait(&stop, &sig);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::printf("controller ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
