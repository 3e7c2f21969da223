// The simulated fryer: builds an install root, then runs one controller on it
// until Ctrl-C. The peer boards, the bus hub and the front panel join it as
// they are built.
#include "modbus/serial_ports.h"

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

    const simbus::SerialPorts serial_ports(root);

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
