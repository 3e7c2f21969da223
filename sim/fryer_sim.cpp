// The simulated fryer: builds an install root, serves the front panel and
// runs one controller on the root until Ctrl-C. The peer boards and the bus
// hub join it as they are built.
//
//   fryer_sim [--port N] <controller> [root]
//   fryer_sim snapshot <root> <out.png>
#include "front_panel.h"
#include "modbus/serial_ports.h"
#include "panel_frame.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t DEFAULT_PANEL_PORT = 8600;

void write_if_missing(const fs::path& path, const std::string& content)
{
    if (!fs::exists(path))
        std::ofstream(path) << content;
}

// The board's folders and the host stand-ins for its devices.
void prepare_root(const std::string& root)
{
    for (const char* dir : {"/opt/KT2600/bin", "/opt/tobrix/can_app/config", "/tmp/wdt", "/media/usbstorage", "/dev/input",
                            "/sys/class/backlight/backlight", "/sys/class/graphics/fb0"})
        fs::create_directories(root + dir);
    // Sound goes to ALSA's null device; the clock runs at the host's time.
    write_if_missing(root + "/opt/KT2600/asound.conf", "pcm.default { type null }\n");
    write_if_missing(root + "/dev/rtc0", "offset=0\n");
}

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s [--port N] <controller> [root]\n       %s snapshot <root> <out.png>\n", self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "snapshot") == 0) {
        if (argc != 4)
            return usage(argv[0]);
        if (!panel_snapshot(std::string(argv[2]) + "/dev/fb0", argv[3])) {
            std::fprintf(stderr, "no screen in %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    int arg = 1;
    std::uint16_t port = DEFAULT_PANEL_PORT;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--port") == 0) {
        port = static_cast<std::uint16_t>(std::atoi(argv[arg + 1]));
        arg += 2;
    }
    if (arg >= argc)
        return usage(argv[0]);
    const char* controller = argv[arg++];
    std::string root;
    if (arg < argc) {
        root = argv[arg];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "fryer-sim-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            return 1;
        root = tmpl;
    }
    prepare_root(root);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    const simbus::SerialPorts serial_ports(root);

    FrontPanel panel(root, port);
    if (!panel.start()) {
        FrontPanel* any = new FrontPanel(root, 0);  // the port is taken: any free one
        if (!any->start()) {
            std::fprintf(stderr, "front panel: no port\n");
            return 1;
        }
        std::printf("front panel: %s\n", any->url().c_str());
    } else {
        std::printf("front panel: %s\n", panel.url().c_str());
    }
    std::printf("simulated fryer root: %s\n", root.c_str());
    std::fflush(stdout);

    const pid_t child = ::fork();
    if (child == 0) {
        sigprocmask(SIG_UNBLOCK, &stop, nullptr);
        ::setenv("UIC_ROOT", root.c_str(), 1);
        ::setenv("UIC_COMMANDS", "record", 1);
        ::execl(controller, controller, static_cast<char*>(nullptr));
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
