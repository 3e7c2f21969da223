/*
 * Runs a dbus-daemon as a child process on a socket of its own. start() writes the configuration,
 * forks, and reads a pipe until the daemon has printed its address line, which shows that it is
 * listening; stop() ends and reaps the child and removes the socket. pid_ carries the state
 * between them: above zero there is a child to reap, otherwise nothing to do.
 */
#include "fum/private_bus.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace simfum {

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kAddressFd = 3;

// Anyone may connect, own any name and send anything: the bus exists for
// one test or one simulated board.
std::string config_text(const std::string& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>" +
           unix_address(socket) +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_type=\"method_call\"/>\n"
           "    <allow send_type=\"method_return\"/>\n"
           "    <allow send_type=\"signal\"/>\n"
           "    <allow send_type=\"error\"/>\n"
           "    <allow receive_type=\"method_call\"/>\n"
           "    <allow receive_type=\"method_return\"/>\n"
           "    <allow receive_type=\"signal\"/>\n"
           "    <allow receive_type=\"error\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

std::string unix_address(const std::string& socket_path)
{
    // Bytes outside the plain set of D-Bus addresses are written as % and two hex digits, so a
    // space in the path becomes %20.
    char* escaped = dbus_address_escape_value(socket_path.c_str());
    std::string address = std::string("unix:path=") + (escaped != nullptr ? escaped : "");
    dbus_free(escaped);
    return address;
}

// The address is built from the member socket_, which is declared first and so already filled; the
// parameter has been moved from by then.
PrivateBus::PrivateBus(std::string socket_path) : socket_(std::move(socket_path)), address_(unix_address(socket_)) {}

PrivateBus::~PrivateBus() { stop(); }

bool PrivateBus::start()
{
    if (running())
        return true;
    std::error_code ec;
    const fs::path folder = fs::path(socket_).parent_path();
    fs::create_directories(folder, ec);
    // A socket file left by an earlier run would keep the daemon from binding to the path.
    fs::remove(socket_, ec);
    const std::string config = (folder / "private_bus.conf").string();
    std::ofstream(config) << config_text(socket_);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return false;
    // The argument strings are built before the fork, because the child must not allocate memory.
    const std::string config_arg = "--config-file=" + config;
    const std::string print_arg = "--print-address=" + std::to_string(kAddressFd);
    const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--nopidfile", "--nosyslog",
                          print_arg.c_str(), nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come, so the child
        // checks for a changed parent and ends itself.
        if (::getppid() != parent)
            _exit(127);
        ::dup2(pipe_fds[1], kAddressFd);
        // The daemon's notes (an fd limit it may not raise, say) are of no use here.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The mask survives exec, and a caller may have SIGTERM blocked, as the fryer's main does.
        // The daemon would then never act on the SIGTERM from stop(), and waitpid would not
        // return.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    ::close(pipe_fds[1]);
    // Set before the wait, so that the stop() on the failure path finds the child.
    pid_ = pid;
    // The daemon prints its address once it listens.
    std::string printed;
    pollfd p{pipe_fds[0], POLLIN, 0};
    // A read may bring only part of the line, hence the loop. The time-out applies to each poll,
    // not to the whole wait.
    while (printed.find('\n') == std::string::npos && ::poll(&p, 1, kStartTimeoutMs) > 0) {
        char buf[256];
        const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        printed.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    if (printed.find('\n') == std::string::npos) {
        stop();
        return false;
    }
    return true;
}

void PrivateBus::stop()
{
    // Besides making a second call harmless, this keeps -1 away from kill, which would signal
    // every process it may reach.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    std::error_code ec;
    fs::remove(socket_, ec);
}

}  // namespace simfum
