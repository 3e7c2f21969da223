#pragma once
// The simulated IO board as a member of the emulated CAN bus
// (canbus/scripted_member.h).
//
// The panel boards learn its version through the gateway: the IO board
// announces it (ID_VERSION, three little-endian u16: major, minor, build)
// when it starts and whenever it changes, and the gateway carries it in
// words 1..3 of its own version answer (0x601), which the panel boards show
// as the IO board's. It takes its own image from the panel boards' firmware
// transfer (image kind 11) as the filter board takes its one, answering on
// the ids 0x400..0x403, and keeps it for a byte-for-byte comparison. Tests
// can make it refuse every block or go quiet in the middle of an image.
//
//   simiob::IoBoard board;
//   board.start(fryer.bus_path());
//   ... board.firmware_image() ...
//
// Every call may come from any thread; the board reads the bus in a thread
// of its own.

#include "canbus/scripted_member.h"
#include "firmware/firmware_receiver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace simiob {

// The version announcement, heard by the gateway; no panel board reads it.
inline constexpr std::uint32_t ID_VERSION = 0x610;
inline constexpr std::uint8_t VERSION_DLC = 6;
// The image kind the board takes.
inline constexpr std::uint8_t IMAGE_TYPE = 11;

// Major, minor, build.
using Version = std::array<std::uint16_t, 3>;

struct IoBoardOptions {
    Version version{1, 4, 27};
    // The ids it answers a firmware transfer on.
    simfw::AnswerIds firmware_ids = simfw::kOtherIds;
};

class IoBoard {
public:
    explicit IoBoard(IoBoardOptions options = {});
    ~IoBoard();
    IoBoard(const IoBoard&) = delete;
    IoBoard& operator=(const IoBoard&) = delete;

    // Joins the bus and announces the version. False when the hub cannot be
    // reached.
    bool start(const std::string& bus_path);
    void stop();
    // The board's connection: any frame, and what it received.
    ScriptedBusMember& bus() { return bus_; }

    Version version() const;
    // Takes the version and announces it.
    bool set_version(const Version& version);
    bool send_version();

    // The image the board received by firmware transfer, as far as it got,
    // and whether its end was acknowledged good.
    std::vector<std::uint8_t> firmware_image() const;
    bool firmware_complete() const;
    // Every block answered bad with this code from now on (0: none).
    void firmware_refuse(std::uint8_t code);
    // Quiet once the image holds this many bytes (0: never).
    void firmware_silence_after(std::size_t bytes);

private:
    void on_frame(const can_frame& f);

    ScriptedBusMember bus_;
    mutable std::mutex lock_;  // guards everything below
    Version version_;
    simfw::FirmwareReceiver firmware_;
};

// The version announcement's bytes.
std::array<std::uint8_t, VERSION_DLC> version_bytes(const Version& version);
// The version an announcement carries; false when it is too short.
bool version_of(const can_frame& f, Version& version);

}  // namespace simiob
