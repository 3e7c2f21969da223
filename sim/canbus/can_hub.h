#pragma once
// The emulated CAN bus. A hub listens on a Unix socket (SOCK_SEQPACKET) and
// carries every 16-byte Linux CAN frame that one member sends to every other
// member, as a bus does: the sender does not receive its own frame. Any
// number of processes join by connecting: controller boards (through the CAN
// driver), simulated peer boards, tools and test probes.
//
// A member that stops reading does not hold up the bus: the hub keeps up to
// CanHub::MEMBER_BACKLOG frames for it and drops (and counts) the rest, as a
// receiver's full buffer does on a real bus.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <linux/can.h>
#include <span>
#include <string>
#include <string_view>
#include <thread>

class CanHub {
public:
    static constexpr std::size_t MEMBER_BACKLOG = 8192;

    explicit CanHub(std::string socket_path);
    ~CanHub();
    CanHub(const CanHub&) = delete;
    CanHub& operator=(const CanHub&) = delete;

    // Listens (replacing a stale socket file, creating its folder) and runs
    // in a thread of its own. False when the socket cannot be made.
    bool start();
    // Listens and runs in the calling thread until stop(); 0 after a stop,
    // 1 when the socket cannot be made.
    int run();
    void stop();

    const std::string& path() const { return path_; }
    std::size_t members() const { return members_.load(); }
    std::uint64_t frames() const { return frames_.load(); }
    std::uint64_t dropped() const { return dropped_.load(); }
    // Waits until at least n members are connected; false after timeout_ms.
    bool wait_members(std::size_t n, int timeout_ms) const;

private:
    bool listen();
    void loop();

    std::string path_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    std::thread thread_;
    std::atomic<std::size_t> members_{0};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

// One member's connection to the hub, for tools, peers and probes.
class CanBusMember {
public:
    CanBusMember() = default;
    ~CanBusMember();
    CanBusMember(const CanBusMember&) = delete;
    CanBusMember& operator=(const CanBusMember&) = delete;

    bool connect(const std::string& path);
    void close();
    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Sends one frame (waits while the hub is busy); false when the hub is gone.
    bool send(const can_frame& frame);
    // Sends 16 raw bytes or fewer, for tests of malformed input.
    bool send_bytes(const void* bytes, std::size_t size);
    // Waits up to timeout_ms (-1 forever) for one frame; false on time-out or
    // when the hub is gone.
    bool receive(can_frame& frame, int timeout_ms);

private:
    int fd_ = -1;
};

// Builds a standard data frame (at most 8 bytes are taken).
can_frame can_frame_make(std::uint32_t id, std::span<const std::uint8_t> data);
can_frame can_frame_make(std::uint32_t id, std::initializer_list<std::uint8_t> data);

// One line of traffic as can-utils' candump prints it:
// "can0  123   [8]  11 22 33 44 55 66 77 88" (extended ids with 8 digits,
// remote frames as "remote request").
std::string candump_line(std::string_view ifname, const can_frame& frame);

// Parses a frame given as can-utils' cansend takes it: "123#1122334455667788",
// "12345678#11.22" (an 8-digit id is extended), "123#R" (remote). False on
// anything else.
bool cansend_parse(std::string_view text, can_frame& frame);
