#pragma once
// The simulated oil-quality sensor as a member of the emulated CAN bus
// (canbus/scripted_member.h).
//
// It announces its version (0x500), its identification (0x510) and its stored
// oil type (0x510 {0xFF, type}) when it starts and then once a period, as a
// sensor on the bus does (a panel board that starts later still learns them,
// and a measurement counts the version messages). It keeps a list of named
// oil types, numbered 1..n in list order, a stored type and a cursor: the
// panel boards' requests (0x522 + 2 x node) step the cursor to the next (1)
// or previous (2) type, wrapping round, each step answered with the type's
// name frame (0x530, the name's 8 bytes, which begin with 'O') and its type
// frame (0x530 {0xFF, type}); a set request (3) stores the cursor's type and
// answers with the stored type (0x510 {0xFF, type}). Tests script readings
// (0x60) and error bits, send any frame through bus(), change the list, the
// stored type and the version, and read back the requests received.
//
// It takes its own images from the panel boards' firmware transfer: once an
// upgrade starts (an initiation 0x200) or a test offers it, it sends its
// ready message (0x500 {17, version}) every half second until a start frame
// 0xB0 names one of its images (selector 0x11 or 0x12); it keeps the size
// (0xC0) and the data (0xD0) it receives, checks the end frame's CRC (0xE0)
// against the whole image, and on a match sends its ready message again, as
// a sensor does when it restarts into the new image. The all-images end
// (0x21E) stops the offer. What it received stays for a byte-for-byte
// comparison.
//
//   simoqs::OqsSensor sensor;
//   sensor.start(fryer.bus_path());
//   sensor.send_reading(120);
//   sensor.wait_requests(1, 5000);

#include "canbus/scripted_member.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simoqs {

inline constexpr std::uint32_t ID_READING = 0x060;
inline constexpr std::uint32_t ID_VERSION = 0x500;
inline constexpr std::uint32_t ID_IDENTIFICATION = 0x510;
inline constexpr std::uint32_t ID_OIL_TYPE = 0x530;
// Requests from panel board n come on 0x522 + 2 x n.
inline constexpr std::uint32_t ID_REQUEST_BASE = 0x522;
inline constexpr std::uint8_t NODES = 6;
inline constexpr std::uint8_t REQUEST_NEXT = 1;
inline constexpr std::uint8_t REQUEST_PREVIOUS = 2;
inline constexpr std::uint8_t REQUEST_SET = 3;
inline constexpr std::uint8_t TYPE_FRAME = 0xFF;
inline constexpr std::size_t NAME_BYTES = 8;
// Version message type of the ready message.
inline constexpr std::uint8_t READY_MESSAGE = 17;
inline constexpr std::uint32_t ID_BOOT_START = 0x0B0;
inline constexpr std::uint32_t ID_BOOT_SIZE = 0x0C0;
inline constexpr std::uint32_t ID_BOOT_DATA = 0x0D0;
inline constexpr std::uint32_t ID_BOOT_END = 0x0E0;
// Image selectors of kinds 5 and 6.
inline constexpr std::uint8_t SELECT_FIRST = 0x11;
inline constexpr std::uint8_t SELECT_SECOND = 0x12;

struct OqsSensorOptions {
    // Message type and four version numbers (each below 100).
    std::array<std::uint8_t, 5> version{1, 2, 0, 3, 7};
    std::array<std::uint8_t, 8> identification{0x4F, 0x51, 0x53, 0x30, 0x30, 0x34, 0x31, 0x37};
    // Types 1..n; at most 24, at most 8 bytes each, beginning with 'O'.
    std::vector<std::string> oil_types{"OC01V02", "OC02V02", "OC03V02", "OC04V02", "OC05V02", "OC06V02"};
    std::uint8_t oil_type = 3;
    // Between announcements; zero: only at the start.
    std::chrono::milliseconds period{1000};
    // Between ready messages while the sensor offers itself for an image,
    // and from a good image end to the ready message that follows it.
    std::chrono::milliseconds ready_period{500};
    std::chrono::milliseconds ready_delay{200};
};

// An image as the sensor received it.
struct ReceivedImage {
    std::uint32_t size = 0;  // as announced
    std::vector<std::uint8_t> bytes;
    bool complete = false;  // its end's CRC and the size matched
};

// A request as the sensor received it.
struct Request {
    std::uint8_t node = 0;
    std::uint8_t command = 0;
};

class OqsSensor {
public:
    explicit OqsSensor(OqsSensorOptions options = {});
    ~OqsSensor();
    OqsSensor(const OqsSensor&) = delete;
    OqsSensor& operator=(const OqsSensor&) = delete;

    // Joins the bus, announces itself and starts its period. False when the
    // bus cannot be joined.
    bool start(const std::string& bus_path);
    void stop();
    // The sensor's connection: any frame, scripted answers, what it received.
    ScriptedBusMember& bus() { return bus_; }

    // Readings: a TPM value (big-endian), or error bits.
    bool send_reading(std::uint16_t tpm);
    bool send_error(std::uint8_t bits);
    // Announces version, identification and stored type now.
    bool announce();

    void set_version(const std::array<std::uint8_t, 5>& version);
    void set_oil_types(std::vector<std::string> names);
    void set_oil_type(std::uint8_t type);
    std::uint8_t oil_type() const;
    std::uint8_t cursor() const;

    std::vector<Request> requests() const;
    bool wait_requests(std::size_t n, int timeout_ms) const;

    // Offers itself for an image now (ready messages until a start frame).
    void offer();
    // The image of selector 0x11 (kind 5) or 0x12 (kind 6) as received.
    ReceivedImage image(std::uint8_t selector) const;
    bool wait_image(std::uint8_t selector, int timeout_ms) const;
    std::size_t ready_messages() const;

private:
    void on_frame(const can_frame& f);
    void step(std::int8_t direction);
    bool send_type(std::uint32_t id, std::uint8_t type);
    void period_loop();
    void ready_loop();
    bool send_ready();
    void on_boot_frame(std::uint32_t id, const can_frame& f);
    ReceivedImage* image_locked(std::uint8_t selector);

    ScriptedBusMember bus_;
    mutable std::mutex lock_;  // guards everything below
    mutable std::condition_variable changed_;
    OqsSensorOptions options_;
    std::uint8_t cursor_ = 0;
    std::vector<Request> requests_;
    bool stopping_ = false;
    bool offering_ = false;
    std::chrono::steady_clock::time_point next_ready_{};
    std::uint8_t taking_ = 0;  // the selector of the image coming in, or 0
    std::size_t ready_sent_ = 0;
    std::array<ReceivedImage, 2> images_;
    std::thread period_thread_;
    std::thread ready_thread_;
};

}  // namespace simoqs
