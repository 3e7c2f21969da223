#pragma once
// The CAN port driver: brings can0 up with the ip tool and reads and writes
// 16-byte Linux CAN frames on one socket.
//
// Below read and write sits the transport, chosen at CAN_init: a raw SocketCAN
// socket bound to the interface on the board; on a host without SocketCAN the
// emulated bus, a hub joined through a Unix socket. The emulated bus is used
// when the setting UIC_CANBUS names the hub's socket, or when the install root
// holds one at /tmp/canbus/<interface>. Both carry the same frames, so
// everything above the socket runs unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The program's CAN frame record. Encoders fill id, data and dlc and leave
// both flags 0: every frame the program sends is a standard data frame.
struct CanMsg {
    std::uint32_t id = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint8_t dlc = 0;
    std::uint8_t extended = 0;
    std::uint8_t remote = 0;
};

inline constexpr std::uint8_t CAN_PORT = 1;
inline constexpr std::uint32_t CAN_BITRATE = 500000;
inline constexpr const char* CAN_INTERFACE = "can0";
inline constexpr std::uint8_t CAN_DATA_MAX = 8;

// Results of CAN_init, CAN_read and CAN_write.
inline constexpr int CAN_RESULT_OK = 0;
inline constexpr int CAN_RESULT_BAD_PORT = 1;
inline constexpr int CAN_RESULT_NO_FRAME = 4;       // time-out, error or unusable frame
inline constexpr int CAN_RESULT_NO_INTERFACE = 10;  // socket, interface lookup or bind failed
inline constexpr int CAN_RESULT_NOT_INITED = 11;
inline constexpr int CAN_RESULT_WRITE_INCOMPLETE = 12;
// Result of CAN_deinit when not initialised or when closing failed.
inline constexpr int CAN_RESULT_DEINIT_FAILED = -1;

// Runs the ip commands, then opens the port (once). 0 ready (also when
// already open), 1 port other than 1, 10 the socket could not be opened or
// bound to the interface (the driver then stays closed).
int CAN_init(std::uint8_t port, std::uint32_t bitrate, const char* ifname);

// 0 closed, -1 when not initialised or when closing failed. A read waiting
// meanwhile returns 11 at once; the socket is closed only after every read
// and write in progress has left it.
int CAN_deinit(std::uint8_t port);

// Sends one standard (or, with the extended flag, 29-bit) data frame of at
// most 8 bytes; the record's remote flag is cleared. 0 written, 1 unsupported
// port, 11 not initialised, 12 not taken within the 5 ms send time-out.
int CAN_write(std::uint8_t port, CanMsg* msg, std::uint32_t unused = 0);

// Waits for one frame (70 s at most). 0 read, 1 unsupported port,
// 11 not initialised, 4 time-out, error or a frame with identifier word 0.
int CAN_read(std::uint8_t port, CanMsg* msg);

// The read wait in milliseconds (70 s); tests shorten it.
void CAN_setReadTimeout(std::uint32_t ms);

// The emulated bus's socket for an interface: UIC_CANBUS when set, else
// <root>/tmp/canbus/<interface>.
std::string CAN_emulatedBusPath(std::string_view ifname);
