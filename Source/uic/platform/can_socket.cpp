/*
 * Sends and receives fixed-size CAN frames over one process-wide socket, either a raw SocketCAN
 * socket or a Unix connection to a hub. CAN_init chooses the transport, runs its open, lookup and
 * bind steps in that order and then publishes the descriptor under the exclusive lock. CAN_read
 * and CAN_write use the descriptor under the shared lock and convert between CanMsg and the
 * kernel's frame. CAN_deinit must wake a waiting read through an eventfd before it asks for the
 * exclusive lock, because that read holds the shared lock while it polls.
 */
#include "platform/can_socket.h"

#include "platform/bounded_string.h"
#include "platform/command_runner.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <mutex>
#include <net/if.h>
#include <poll.h>
#include <shared_mutex>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static_assert(sizeof(can_frame) == 16, "the kernel's CAN frame is 16 bytes");

namespace {

constexpr const char* EMULATED_BUS_DIR = "/tmp/canbus/";
constexpr const char* EMULATED_BUS_SETTING = "UIC_CANBUS";
constexpr std::uint32_t READ_TIMEOUT_MS = 70000;
constexpr suseconds_t SEND_TIMEOUT_US = 5000;
constexpr int RESTART_MS = 100;
constexpr int SOCKETCAN_SETTLE_MS = 1000;

// What differs between the board's SocketCAN and the emulated bus: how the
// socket is made and attached. Reading and writing are the same on both.
struct Transport {
    int (*open)();
    bool (*lookup)(int fd, const char* ifname);
    bool (*bind)(int fd);
    int settle_ms;  // the interface needs this long after the bind
};

// The target of lookup, used by bind of the same CAN_init.
int g_ifindex = 0;
// Both targets are touched only inside CAN_init while g_init_lock is held, so they need no lock of
// their own.
sockaddr_un g_bus_addr{};

int socketcan_open() { return ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW); }

bool socketcan_lookup(int fd, const char* ifname)
{
    ifreq ifr{};
    // ifr_name holds 15 characters and the terminator; a longer name is cut and looked up in its
    // short form.
    copy_cut(ifr.ifr_name, ifname);
    if (::ioctl(fd, SIOCGIFINDEX, &ifr) < 0)
        return false;
    g_ifindex = ifr.ifr_ifindex;
    return true;
}

bool socketcan_bind(int fd)
{
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = g_ifindex;
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

// SOCK_SEQPACKET keeps message boundaries, so one send arrives as one recv, as on a raw CAN
// socket. A stream could join or split frames and break the size checks in read and write.
int bus_open() { return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0); }

bool bus_lookup(int /*fd*/, const char* ifname)
{
    g_bus_addr = sockaddr_un{};
    g_bus_addr.sun_family = AF_UNIX;
    // A path too long for sun_path fails the lookup instead of connecting to a shortened path.
    return copy_cut(g_bus_addr.sun_path, CAN_emulatedBusPath(ifname));
}

// Joining the emulated bus is a connect, not a bind: the hub owns the address and this side is its
// client.
bool bus_bind(int fd)
{
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&g_bus_addr), sizeof g_bus_addr) == 0;
}

constexpr Transport SOCKETCAN{socketcan_open, socketcan_lookup, socketcan_bind, SOCKETCAN_SETTLE_MS};
constexpr Transport EMULATED_BUS{bus_open, bus_lookup, bus_bind, 0};

// A non-empty setting wins without checking that its socket exists; a wrong path then shows up as
// a failed bind. Otherwise the path must hold a socket, so an ordinary file there still selects
// SocketCAN.
const Transport& transport_for(const char* ifname)
{
    const char* setting = std::getenv(EMULATED_BUS_SETTING);
    if (setting != nullptr && *setting != '\0')
        return EMULATED_BUS;
    struct stat st{};
    const std::string path = CAN_emulatedBusPath(ifname);
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return EMULATED_BUS;
    return SOCKETCAN;
}

// init and deinit run one at a time; reads and writes share the socket and
// hold g_socket_lock while they use it, so it is never closed under them.
std::mutex g_init_lock;
std::shared_mutex g_socket_lock;
bool g_inited = false;  // guarded by g_socket_lock
int g_fd = -1;          // guarded by g_socket_lock
// Wakes reads waiting on the socket when it is being closed.
int g_wake_fd = -1;
// Atomic because it may be changed while other threads read; it is not covered by g_socket_lock.
std::atomic<std::uint32_t> g_read_timeout_ms{READ_TIMEOUT_MS};

void run_ip_commands(std::uint32_t bitrate)
{
    char rate[16];
    char restart[16];
    std::snprintf(rate, sizeof rate, "%u", static_cast<unsigned>(bitrate));
    std::snprintf(restart, sizeof restart, "%d", RESTART_MS);
    // The link goes down first because the kernel refuses a new bitrate on a running CAN
    // interface. The commands name can0 whatever interface CAN_init was given, and their results
    // are not checked here.
    command_run({"ip", "link", "set", "can0", "down"});
    command_run({"ip", "link", "set", "can0", "txqueuelen", "10000"});
    command_run({"ip", "link", "set", "can0", "up", "type", "can", "bitrate", rate, "restart-ms", restart,
                 "sample-point", "0.866"});
}

void close_socket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

// The setting is returned as it stands, without the install root and whatever the interface name
// is. An empty setting counts as unset.
std::string CAN_emulatedBusPath(std::string_view ifname)
{
    const char* setting = std::getenv(EMULATED_BUS_SETTING);
    if (setting != nullptr && *setting != '\0')
        return setting;
    std::string path(EMULATED_BUS_DIR);
    path += ifname;
    return root_path(path);
}

// Applies from the next wait on; a poll already running keeps its old limit. 0 makes reads return
// at once, and a value above INT_MAX turns negative, which poll takes as no limit.
void CAN_setReadTimeout(std::uint32_t ms) { g_read_timeout_ms.store(ms); }

int CAN_init(std::uint8_t port, std::uint32_t bitrate, const char* ifname)
{
    // Runs before the port and already-open checks, so a repeated call also takes the link down
    // and up again.
    run_ip_commands(bitrate);
    if (port != CAN_PORT) {
        debug_printf("CAN %d does not supported", port);
        return CAN_RESULT_BAD_PORT;
    }
    std::lock_guard init(g_init_lock);
    {
        std::shared_lock lock(g_socket_lock);
        if (g_inited)
            return CAN_RESULT_OK;
    }
    // Created once and kept over later deinit and init cycles, so a read never polls a closed wake
    // descriptor. It is non-blocking so that draining an empty counter in CAN_deinit returns at
    // once.
    if (g_wake_fd < 0)
        g_wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    const Transport& transport = transport_for(ifname != nullptr ? ifname : CAN_INTERFACE);
    const int fd = transport.open();
    if (fd < 0) {
        debug_printf("CAN_init open socket failed");
        return CAN_RESULT_NO_INTERFACE;
    }
    if (!transport.lookup(fd, ifname != nullptr ? ifname : CAN_INTERFACE)) {
        debug_printf("CAN_init ioctl failed");
        close_socket(fd);
        return CAN_RESULT_NO_INTERFACE;
    }
    // Limits how long a send may block on a full queue to 5 ms. A failure here is only logged, and
    // the port still opens.
    const timeval send_timeout{0, SEND_TIMEOUT_US};
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) != 0)
        debug_printf("setsockopt failed");
    if (!transport.bind(fd)) {
        debug_printf("CAN_init bind failed");
        close_socket(fd);
        return CAN_RESULT_NO_INTERFACE;
    }
    // The descriptor is not published yet, so during this wait reads and writes still return
    // CAN_RESULT_NOT_INITED.
    os_dly_wait(transport.settle_ms);
    command_run({"ip", "link", "set", "can0", "up"});
    {
        std::unique_lock lock(g_socket_lock);
        g_fd = fd;
        g_inited = true;
    }
    debug_printf("%s %d is_can_inited %d", "CAN_init", __LINE__, 1);
    return CAN_RESULT_OK;
}

int CAN_deinit(std::uint8_t /*port*/)
{
    debug_printf("CAN_deinit");
    // Held to the end: only init and deinit change g_inited, so the state checked below still
    // holds when the exclusive lock is taken.
    std::lock_guard init(g_init_lock);
    bool inited = false;
    {
        std::shared_lock lock(g_socket_lock);
        inited = g_inited;
    }
    debug_printf("%s %d is_can_inited %d", "CAN_deinit", __LINE__, inited ? 1 : 0);
    if (!inited) {
        debug_printf("CAN is not inited");
        return CAN_RESULT_DEINIT_FAILED;
    }
    // Must come before the exclusive lock is requested: a read in poll holds the shared lock and
    // could otherwise delay the close by its whole time-out. The eventfd stays readable until
    // drained, so a read that starts polling just after this write returns too.
    const std::uint64_t one = 1;
    if (::write(g_wake_fd, &one, sizeof one) < 0) {
        // The counter cannot overflow with one pending wake-up; nothing to do.
    }
    std::unique_lock lock(g_socket_lock);
    g_inited = false;
    ::shutdown(g_fd, SHUT_RDWR);
    const int rc = ::close(g_fd);
    g_fd = -1;
    // Resets the wake counter while no read can be polling. Left set, it would make reads after
    // the next CAN_init return as if the port were closing.
    std::uint64_t drained = 0;
    if (::read(g_wake_fd, &drained, sizeof drained) < 0) {
        // Already drained.
    }
    return rc == 0 ? CAN_RESULT_OK : CAN_RESULT_DEINIT_FAILED;
}

int CAN_write(std::uint8_t port, CanMsg* msg, std::uint32_t /*unused*/)
{
    if (port != CAN_PORT)
        return CAN_RESULT_BAD_PORT;
    if (msg == nullptr)
        return CAN_RESULT_WRITE_INCOMPLETE;
    can_frame frame{};
    // A standard identifier keeps its low 11 bits, so 0x1234 goes out as 0x234; an extended one
    // keeps 29 bits and gets the flag that marks it.
    frame.can_id = msg->extended != 0 ? (msg->id & CAN_EFF_MASK) | CAN_EFF_FLAG : msg->id & CAN_SFF_MASK;
    msg->remote = 0;
    // A dlc above 8 is cut to 8, which keeps the copy inside both 8-byte arrays.
    frame.len = std::min(msg->dlc, CAN_DATA_MAX);
    std::copy_n(msg->data.begin(), frame.len, frame.data);

    std::shared_lock lock(g_socket_lock);
    if (!g_inited)
        return CAN_RESULT_NOT_INITED;
    // MSG_NOSIGNAL turns a hub that has gone away into a failed send instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(g_fd, &frame, sizeof frame, MSG_NOSIGNAL);
    return n == static_cast<ssize_t>(sizeof frame) ? CAN_RESULT_OK : CAN_RESULT_WRITE_INCOMPLETE;
}

int CAN_read(std::uint8_t port, CanMsg* msg)
{
    if (port != CAN_PORT)
        return CAN_RESULT_BAD_PORT;
    if (msg == nullptr)
        return CAN_RESULT_NO_FRAME;
    std::shared_lock lock(g_socket_lock);
    if (!g_inited)
        return CAN_RESULT_NOT_INITED;
    pollfd fds[2] = {{g_fd, POLLIN, 0}, {g_wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(g_read_timeout_ms.load()));
    if (ready < 0) {
        debug_printf("Select call failed");
        return CAN_RESULT_NO_FRAME;
    }
    if (ready == 0) {
        debug_printf("NO CAN message received for 1 min ");
        debug_printf("CAN FD Timeout is %d ", g_fd);
        return CAN_RESULT_NO_FRAME;
    }
    // Checked before the socket, so a close wins even when a frame is waiting.
    if ((fds[1].revents & POLLIN) != 0)
        return CAN_RESULT_NOT_INITED;  // being closed
    // The second wait below watches only the wake descriptor, since the hung-up socket would
    // report again at once. CAN_deinit can still end it.
    if ((fds[0].revents & POLLIN) == 0) {
        // A bus that hung up (the emulated hub ended) stays silent: wait as
        // on a silent bus instead of failing again at once.
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0)
            ::poll(&fds[1], 1, static_cast<int>(g_read_timeout_ms.load()));
        return CAN_RESULT_NO_FRAME;
    }
    can_frame frame{};
    // Reads share the lock, so another thread may have taken the frame since poll returned.
    // Without MSG_DONTWAIT this one would then block where the wake descriptor cannot reach it.
    const ssize_t n = ::recv(g_fd, &frame, sizeof frame, MSG_DONTWAIT);
    // The whole word is compared, flags included: an extended frame with identifier 0 still passes
    // because its flag bit is set.
    if (n != static_cast<ssize_t>(sizeof frame) || frame.can_id == 0)
        return CAN_RESULT_NO_FRAME;
    msg->extended = (frame.can_id & CAN_EFF_FLAG) != 0 ? 1 : 0;
    msg->id = msg->extended != 0 ? frame.can_id & CAN_EFF_MASK : frame.can_id & CAN_SFF_MASK;
    msg->remote = (frame.can_id & CAN_RTR_FLAG) != 0 ? 1 : 0;
    msg->dlc = std::min(frame.len, CAN_DATA_MAX);
    // Bytes beyond dlc become 0 instead of keeping those of an earlier frame in the caller's
    // record.
    msg->data = {};
    std::copy_n(frame.data, msg->dlc, msg->data.begin());
    return CAN_RESULT_OK;
}
