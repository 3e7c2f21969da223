/*
 * Relays CAN frames between processes over a Unix packet socket and converts frames to and from
 * text. CanHub opens the listening socket and an eventfd, then runs a Loop in its own thread or
 * the caller's. The Loop reads a frame from one member and sends it to the others, queueing it for
 * a member whose socket is full. The hub's atomic counters are shared with the Loop, so other
 * threads can read them meanwhile. CanBusMember is the client end of the same socket.
 */
#include "canbus/can_hub.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int LISTEN_BACKLOG = 64;
// Frames read from one member before the others get a turn.
constexpr int READ_BURST = 64;
constexpr int MAX_EVENTS = 32;
constexpr std::size_t FRAME_SIZE = sizeof(can_frame);

// One connection's state: the frames its socket would not take yet, oldest first, and whether
// EPOLLOUT is being watched for it.
struct Member {
    std::deque<can_frame> backlog;
    bool waiting_out = false;
};

// Refuses an empty path and one that would leave no room for the closing zero byte, which comes
// from clearing the address before the copy.
bool make_address(const std::string& path, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// A member's socket is watched for its messages and its hang-up.
constexpr std::uint32_t MEMBER_EVENTS = EPOLLIN | EPOLLRDHUP;

// The hub's event loop, used by one thread. It owns the epoll descriptor and the members' sockets,
// while the listening socket and the eventfd stay the CanHub's to close.
class Loop {
public:
    Loop(int listen_fd, int stop_fd, std::atomic<std::size_t>& members, std::atomic<std::uint64_t>& frames,
         std::atomic<std::uint64_t>& dropped)
        : listen_fd_(listen_fd), stop_fd_(stop_fd), member_count_(members), frames_(frames), dropped_(dropped)
    {
        epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
        watch(listen_fd_, EPOLLIN, EPOLL_CTL_ADD);
        watch(stop_fd_, EPOLLIN, EPOLL_CTL_ADD);
    }
    ~Loop()
    {
        for (auto& [fd, m] : members_)
            ::close(fd);
        member_count_.store(0);
        ::close(epoll_fd_);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void run()
    {
        epoll_event events[MAX_EVENTS];
        for (;;) {
            const int n = ::epoll_wait(epoll_fd_, events, MAX_EVENTS, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stop_fd_)
                    return;
                if (fd == listen_fd_) {
                    accept_members();
                    continue;
                }
                if ((events[i].events & EPOLLOUT) != 0)
                    flush(fd);
                if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0)
                    read_member(fd, events[i].events);
            }
            // Members are dropped only after the batch. Dropping one earlier would erase from
            // members_ while read_member walks it, and a newly accepted socket could get the freed
            // number while later events still mean the old one.
            for (int fd : gone_)
                drop_member(fd);
            gone_.clear();
        }
    }

private:
    void watch(int fd, std::uint32_t events, int op)
    {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        ::epoll_ctl(epoll_fd_, op, fd, &ev);
    }

    void accept_members()
    {
        for (;;) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            members_.emplace(fd, Member{});
            watch(fd, MEMBER_EVENTS, EPOLL_CTL_ADD);
            member_count_.store(members_.size());
        }
    }

    // A read of nothing is an empty packet, which is dropped like any
    // message that is no frame, unless the member has hung up.
    void read_member(int fd, std::uint32_t events)
    {
        const bool hung_up = (events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR)) != 0;
        // One byte more than a frame tells a frame from a longer message.
        std::uint8_t buf[FRAME_SIZE + 1];
        // epoll is level-triggered here, so messages left after the burst are reported again by
        // the next epoll_wait.
        for (int i = 0; i < READ_BURST; ++i) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    gone_.push_back(fd);
                return;
            }
            if (n == 0) {
                if (hung_up) {
                    gone_.push_back(fd);
                    return;
                }
                dropped_.fetch_add(1);
                continue;
            }
            if (static_cast<std::size_t>(n) != FRAME_SIZE) {
                dropped_.fetch_add(1);
                continue;
            }
            can_frame frame;
            std::memcpy(&frame, buf, FRAME_SIZE);
            frames_.fetch_add(1);
            for (auto& [other, m] : members_) {
                if (other != fd)
                    deliver(other, m, frame);
            }
        }
    }

    // Sends at once only when nothing is queued for this member; otherwise the frame joins the
    // queue, since a direct send could overtake older frames. A full socket (EAGAIN) also leads to
    // the queue, and other send errors mark the member for dropping.
    void deliver(int fd, Member& m, const can_frame& frame)
    {
        if (m.backlog.empty()) {
            const ssize_t n = ::send(fd, &frame, FRAME_SIZE, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n == static_cast<ssize_t>(FRAME_SIZE))
                return;
            if (n < 0 && errno != EAGAIN) {
                gone_.push_back(fd);
                return;
            }
        }
        // With a full backlog the new frame is lost and the older ones stay. The count goes up for
        // each member that misses it, so one frame can add more than 1.
        if (m.backlog.size() >= CanHub::MEMBER_BACKLOG) {
            dropped_.fetch_add(1);
            return;
        }
        m.backlog.push_back(frame);
        // EPOLLOUT is watched only while something is queued; a socket with free space would
        // otherwise wake epoll_wait over and over.
        if (!m.waiting_out) {
            m.waiting_out = true;
            watch(fd, MEMBER_EVENTS | EPOLLOUT, EPOLL_CTL_MOD);
        }
    }

    // Sends the backlog in order once the socket has space. A frame leaves the queue only after it
    // is sent whole, so on EAGAIN it stays in front and EPOLLOUT stays watched for the next try.
    void flush(int fd)
    {
        auto it = members_.find(fd);
        if (it == members_.end())
            return;
        Member& m = it->second;
        while (!m.backlog.empty()) {
            const ssize_t n = ::send(fd, &m.backlog.front(), FRAME_SIZE, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n != static_cast<ssize_t>(FRAME_SIZE)) {
                if (n < 0 && errno != EAGAIN)
                    gone_.push_back(fd);
                return;
            }
            m.backlog.pop_front();
        }
        m.waiting_out = false;
        watch(fd, MEMBER_EVENTS, EPOLL_CTL_MOD);
    }

    // A descriptor can be in gone_ more than once, for example after failed sends of two frames in
    // one batch. Only the first call finds it in members_; the others return before a second
    // close.
    void drop_member(int fd)
    {
        if (members_.erase(fd) == 0)
            return;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        member_count_.store(members_.size());
    }

    int epoll_fd_ = -1;
    int listen_fd_;
    int stop_fd_;
    std::map<int, Member> members_;
    std::vector<int> gone_;
    std::atomic<std::size_t>& member_count_;
    std::atomic<std::uint64_t>& frames_;
    std::atomic<std::uint64_t>& dropped_;
};

}  // namespace

CanHub::CanHub(std::string socket_path) : path_(std::move(socket_path)) {}

CanHub::~CanHub() { stop(); }

// The unlink comes before bind, because bind fails when the path already exists. A folder that
// cannot be created is not reported here but shows as a failed bind.
bool CanHub::listen()
{
    sockaddr_un addr;
    if (!make_address(path_, addr))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    ::unlink(path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        return false;
    if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, LISTEN_BACKLOG) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return stop_fd_ >= 0;
}

void CanHub::loop()
{
    Loop loop(listen_fd_, stop_fd_, members_, frames_, dropped_);
    loop.run();
}

// Listening is done before the thread starts, so a failure reaches the caller, and after true a
// member can connect at once. A hub that is already listening returns false.
bool CanHub::start()
{
    if (listen_fd_ >= 0 || !listen())
        return false;
    thread_ = std::thread([this] { loop(); });
    return true;
}

int CanHub::run()
{
    if (listen_fd_ >= 0 || !listen())
        return 1;
    loop();
    return 0;
}

// The order matters: the eventfd wakes the loop from its unlimited epoll_wait, the join waits for
// a thread made by start(), and only then are the descriptors closed. A second call finds both at
// -1 and no thread to join.
void CanHub::stop()
{
    if (stop_fd_ >= 0) {
        const std::uint64_t one = 1;
        if (::write(stop_fd_, &one, sizeof one) < 0) {
            // The loop is already gone.
        }
    }
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        ::unlink(path_.c_str());
    }
    if (stop_fd_ >= 0) {
        ::close(stop_fd_);
        stop_fd_ = -1;
    }
}

bool CanHub::wait_members(std::size_t n, int timeout_ms) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (members_.load() < n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::usleep(1000);
    }
    return true;
}

CanBusMember::~CanBusMember() { close(); }

bool CanBusMember::connect(const std::string& path)
{
    close();
    sockaddr_un addr;
    if (!make_address(path, addr))
        return false;
    fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close();
        return false;
    }
    return true;
}

void CanBusMember::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool CanBusMember::send(const can_frame& frame) { return send_bytes(&frame, FRAME_SIZE); }

bool CanBusMember::send_bytes(const void* bytes, std::size_t size)
{
    if (fd_ < 0)
        return false;
    return ::send(fd_, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// A hub that has closed makes the socket readable with a zero-length read, which fails the size
// test and returns false like a time-out.
bool CanBusMember::receive(can_frame& frame, int timeout_ms)
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0)
        return false;
    return ::recv(fd_, &frame, FRAME_SIZE, 0) == static_cast<ssize_t>(FRAME_SIZE);
}

// Ten bytes give a length of 8 and the last two are left out. The id is stored as given, so flag
// bits in it are kept.
can_frame can_frame_make(std::uint32_t id, std::span<const std::uint8_t> data)
{
    can_frame frame{};
    frame.can_id = id;
    frame.len = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), CAN_MAX_DLEN));
    std::copy_n(data.begin(), frame.len, frame.data);
    return frame;
}

can_frame can_frame_make(std::uint32_t id, std::initializer_list<std::uint8_t> data)
{
    return can_frame_make(id, std::span<const std::uint8_t>(data.begin(), data.size()));
}

std::string candump_line(std::string_view ifname, const can_frame& frame)
{
    char line[96];
    int n = 0;
    const std::string name(ifname);
    if ((frame.can_id & CAN_EFF_FLAG) != 0)
        n = std::snprintf(line, sizeof line, "%s  %08X   [%u] ", name.c_str(), frame.can_id & CAN_EFF_MASK, frame.len);
    else
        n = std::snprintf(line, sizeof line, "%s  %03X   [%u] ", name.c_str(), frame.can_id & CAN_SFF_MASK, frame.len);
    std::string out(line, static_cast<std::size_t>(std::max(n, 0)));
    if ((frame.can_id & CAN_RTR_FLAG) != 0)
        return out + " remote request";
    const unsigned len = std::min<unsigned>(frame.len, CAN_MAX_DLEN);
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(line, sizeof line, " %02X", frame.data[i]);
        out += line;
    }
    return out;
}

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

}  // namespace

// The place of the '#' chooses the form: 3 digits for a standard id, 8 for an extended one. The
// frame is filled as parsing goes on, so its content counts only after true.
bool cansend_parse(std::string_view text, can_frame& frame)
{
    const std::size_t hash = text.find('#');
    if (hash != 3 && hash != 8)
        return false;
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < hash; ++i) {
        const int v = hex_value(text[i]);
        if (v < 0)
            return false;
        id = id << 4 | static_cast<std::uint32_t>(v);
    }
    frame = can_frame{};
    if (hash == 8) {
        // Eight digits can exceed the 29 bits of an extended id: 1FFFFFFF passes and 20000000 is
        // refused. Likewise 7FF is the last standard id and 800 is refused.
        if (id > CAN_EFF_MASK)
            return false;
        frame.can_id = id | CAN_EFF_FLAG;
    } else {
        if (id > CAN_SFF_MASK)
            return false;
        frame.can_id = id;
    }
    std::string_view rest = text.substr(hash + 1);
    if (!rest.empty() && (rest[0] == 'R' || rest[0] == 'r')) {
        frame.can_id |= CAN_RTR_FLAG;
        if (rest.size() == 2 && rest[1] >= '0' && rest[1] <= '8')
            frame.len = static_cast<std::uint8_t>(rest[1] - '0');
        // Plain R has length 0 and R5 has length 5. R9 leaves len at 0, which differs from 9, so
        // it is refused, as is anything after the digit.
        return rest.size() <= 2 && (rest.size() == 1 || frame.len == rest[1] - '0');
    }
    std::size_t len = 0;
    while (!rest.empty()) {
        // Dots may stand between bytes but not inside one: 11.22 gives two bytes, while 1.12 fails
        // because the dot is read as a digit.
        if (rest[0] == '.') {
            rest.remove_prefix(1);
            continue;
        }
        if (rest.size() < 2 || len == CAN_MAX_DLEN)
            return false;
        const int hi = hex_value(rest[0]);
        const int lo = hex_value(rest[1]);
        if (hi < 0 || lo < 0)
            return false;
        frame.data[len++] = static_cast<std::uint8_t>(hi << 4 | lo);
        rest.remove_prefix(2);
    }
    frame.len = static_cast<std::uint8_t>(len);
    return true;
}
