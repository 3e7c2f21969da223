// Frames per second between two processes through the emulated bus hub,
// against the real bus: 500 kbit/s carries about 3,800 eight-byte frames a
// second, and the emulated bus must never be what a test waits for (target:
// at least ten times that). The baseline measured in the same run is the same
// exchange over a direct socket pair, without the hub.
//
// Sender and receiver are separate processes (and the hub a third); the
// receiver acknowledges every ACK_EVERY frames and the sender keeps at most
// WINDOW frames unacknowledged, so nothing is lost on the way.
#include "canbus/can_hub.h"
#include "platform/can_socket.h"
#include "platform/command_runner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double BUS_LIMIT_FRAMES_PER_S = 3800.0;
constexpr std::uint32_t WINDOW = 1024;
constexpr std::uint32_t ACK_EVERY = 256;
constexpr std::uint32_t BATCH = 16 * 1024;
constexpr std::uint32_t BASELINE_FRAMES = 64 * 1024;
constexpr std::uint32_t DATA_ID = 0x1B;
constexpr std::uint32_t ACK_ID = 0x7FE;
constexpr std::uint32_t HELLO_ID = 0x7FD;
constexpr std::uint32_t STOP_ID = 0x7FF;

using Clock = std::chrono::steady_clock;

std::uint32_t count_of(const std::uint8_t* data)
{
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

void put_count(std::uint8_t* data, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// One end of the exchange: the CAN driver on the hub, or a raw socket.
struct End {
    virtual ~End() = default;
    virtual bool send(std::uint32_t id, std::uint32_t n) = 0;
    // Waits for a frame; its id and count.
    virtual bool receive(std::uint32_t& id, std::uint32_t& n) = 0;
};

struct DriverEnd : End {
    bool send(std::uint32_t id, std::uint32_t n) override
    {
        CanMsg m;
        m.id = id;
        m.dlc = 8;
        put_count(m.data.data(), n);
        int rc = CAN_RESULT_WRITE_INCOMPLETE;
        while ((rc = CAN_write(CAN_PORT, &m)) == CAN_RESULT_WRITE_INCOMPLETE) {
        }
        return rc == CAN_RESULT_OK;
    }
    bool receive(std::uint32_t& id, std::uint32_t& n) override
    {
        CanMsg m;
        if (CAN_read(CAN_PORT, &m) != CAN_RESULT_OK)
            return false;
        id = m.id;
        n = count_of(m.data.data());
        return true;
    }
};

// The same exchange as the driver does it (poll, then one 16-byte message).
struct RawEnd : End {
    explicit RawEnd(int f) : fd(f) {}
    bool send(std::uint32_t id, std::uint32_t n) override
    {
        can_frame f = can_frame_make(id, {0, 0, 0, 0, 0, 0, 0, 0});
        put_count(f.data, n);
        return ::send(fd, &f, sizeof f, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof f);
    }
    bool receive(std::uint32_t& id, std::uint32_t& n) override
    {
        pollfd p{fd, POLLIN, 0};
        can_frame f{};
        if (::poll(&p, 1, -1) <= 0 || ::recv(fd, &f, sizeof f, 0) != static_cast<ssize_t>(sizeof f))
            return false;
        id = f.can_id;
        n = count_of(f.data);
        return true;
    }
    int fd;
};

// The receiving process: answers hellos, acknowledges every ACK_EVERY frames.
[[noreturn]] void receiver(End& end)
{
    std::uint32_t count = 0;
    std::uint32_t id = 0;
    std::uint32_t n = 0;
    while (end.receive(id, n)) {
        if (id == STOP_ID)
            break;
        if (id == HELLO_ID) {
            end.send(HELLO_ID, 0);
            continue;
        }
        if (++count % ACK_EVERY == 0)
            end.send(ACK_ID, count);
    }
    _exit(0);
}

// Sends n frames and waits until all are acknowledged.
bool send_frames(End& end, std::uint32_t n, std::uint32_t& acked)
{
    const std::uint32_t target = acked + n;
    std::uint32_t sent = acked;
    std::uint32_t id = 0;
    std::uint32_t count = 0;
    while (acked < target) {
        if (sent < target && sent - acked < WINDOW) {
            if (!end.send(DATA_ID, sent++))
                return false;
            continue;
        }
        if (!end.receive(id, count))
            return false;
        if (id == ACK_ID && count > acked)
            acked = count;
    }
    return true;
}

bool hello(End& end)
{
    std::uint32_t id = 0;
    std::uint32_t n = 0;
    for (int i = 0; i < 200; ++i) {
        end.send(HELLO_ID, 0);
        if (end.receive(id, n) && id == HELLO_ID)
            return true;
    }
    return false;
}

// The hub and the receiver in processes of their own, the sender here.
class HubRig {
public:
    HubRig()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "uic-canbench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            return;
        dir_ = tmpl;
        const std::string path = dir_ + "/can0";
        ::setenv("UIC_CANBUS", path.c_str(), 1);
        hub_ = ::fork();
        if (hub_ == 0) {
            sigset_t stop;
            sigemptyset(&stop);
            sigaddset(&stop, SIGTERM);
            sigprocmask(SIG_BLOCK, &stop, nullptr);
            CanHub hub(path);
            if (!hub.start())
                _exit(1);
            int sig = 0;
            sigwait(&stop, &sig);
            hub.stop();
            _exit(0);
        }
        for (int i = 0; i < 5000 && !std::filesystem::exists(path); ++i)
            ::usleep(1000);
        CommandRecorder commands;
        receiver_ = ::fork();
        if (receiver_ == 0) {
            DriverEnd end;
            if (CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE) != CAN_RESULT_OK)
                _exit(1);
            receiver(end);
        }
        ok_ = CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE) == CAN_RESULT_OK && hello(end_);
    }
    ~HubRig()
    {
        end_.send(STOP_ID, 0);
        CAN_deinit(CAN_PORT);
        for (pid_t p : {receiver_, hub_}) {
            if (p > 0) {
                ::kill(p, SIGTERM);
                ::waitpid(p, nullptr, 0);
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    End& end() { return end_; }
    std::uint32_t acked = 0;

private:
    std::string dir_;
    pid_t hub_ = -1;
    pid_t receiver_ = -1;
    DriverEnd end_;
    bool ok_ = false;
};

// Frames per second over a direct socket pair between two processes.
double direct_frames_per_second()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        RawEnd end(pair[1]);
        receiver(end);
    }
    ::close(pair[1]);
    RawEnd end(pair[0]);
    std::uint32_t acked = 0;
    const auto t0 = Clock::now();
    const bool ok = send_frames(end, BASELINE_FRAMES, acked);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    end.send(STOP_ID, 0);
    ::waitpid(child, nullptr, 0);
    ::close(pair[0]);
    return ok && seconds > 0 ? BASELINE_FRAMES / seconds : 0;
}

void BM_FramesThroughTheHub(benchmark::State& state)
{
    static const double direct = direct_frames_per_second();
    static HubRig rig;
    if (!rig.ok()) {
        state.SkipWithError("the emulated bus could not be set up");
        return;
    }
    double frames = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        if (!send_frames(rig.end(), BATCH, rig.acked)) {
            state.SkipWithError("the exchange broke off");
            return;
        }
        frames += BATCH;
    }
    const double rate = frames / std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["frames_per_s"] = rate;
    state.counters["x_bus_limit"] = rate / BUS_LIMIT_FRAMES_PER_S;
    state.counters["direct_frames_per_s"] = direct;
    state.counters["vs_direct"] = direct > 0 ? rate / direct : 0;
}
BENCHMARK(BM_FramesThroughTheHub)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
