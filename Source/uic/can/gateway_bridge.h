#pragma once
// The gateway bridge. On the master board of a connected fryer the local
// gateway process runs beside this program; until the CAN bus delivers its
// first frame, CAN traffic between the two also goes through two POSIX
// message queues: every frame sent is copied into "/receivelocal", and frames
// the gateway puts into "/sendlocal" are dispatched as if read from the bus.
// The first frame read from the bus closes both queues for good.
//
// The setting UIC_MQ_PREFIX (letters, digits, '-', '_') goes before both
// names ("/<prefix>receivelocal"), so parallel tests and simulator runs never
// share a queue.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mqueue.h>
#include <span>
#include <string>

inline constexpr std::size_t LOCAL_QUEUE_MSG_SIZE = 72;
inline constexpr long LOCAL_QUEUE_DEPTH = 100;
inline constexpr unsigned LOCAL_QUEUE_PRIORITY = 10;
// Identifiers of valid queue messages.
inline constexpr std::uint32_t LOCAL_QUEUE_ID_MIN = 1;
inline constexpr std::uint32_t LOCAL_QUEUE_ID_MAX = 2046;

// Results of receiveMqueueLocal.
inline constexpr int MQ_RECEIVE_VALID = 0;
inline constexpr int MQ_RECEIVE_INVALID = 1;
inline constexpr int MQ_RECEIVE_NOTHING = 8;

// One queue message, laid out as the kernel's CAN FD frame: offset 0 u32
// identifier (little-endian), 4 length, 5..7 zero, 8..71 data (the frame's
// bytes first, the rest zero).
struct LocalQueueMsg {
    std::uint32_t id = 0;
    std::uint8_t len = 0;
    std::array<std::uint8_t, 64> data{};
};

void localQueueMsgEncode(const LocalQueueMsg& msg, std::span<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> out);
LocalQueueMsg localQueueMsgDecode(std::span<const std::uint8_t, LOCAL_QUEUE_MSG_SIZE> in);

enum class GatewayQueue : std::uint8_t { ReceiveLocal, SendLocal };

// The queue's name with this run's prefix.
std::string gatewayQueueName(GatewayQueue queue);
// Opens a queue read-write, creating it when missing (mode 0644, 100 messages
// of 72 bytes; where the system allows fewer messages per queue, its default
// limit of 10). (mqd_t)-1 on failure.
mqd_t gatewayQueueOpen(GatewayQueue queue, int extra_flags);

// 1 when both queues are open, 0 otherwise.
int initmqueue();
// Stops the queue thread and closes both queues; -1 when "/sendlocal" was
// already closed (only the first call after initmqueue has an effect).
int deinitMqueueLocal();
// 1 sent, 0 not sent (queue closed or full: the bus write goes on regardless).
int sendMqueueLocal(const LocalQueueMsg* msg);
// 0 valid message, 1 invalid message, 8 nothing received within 1 s.
int receiveMqueueLocal(LocalQueueMsg* msg);
// Body of the queue receive thread.
void thcanmqueuereceive();

// Starts the queue receive thread (nominal priority 21).
bool gatewayQueueThreadStart();
// Stops the queue thread and closes what is open, whatever state the bridge
// is in (shutdown and tests).
void gatewayBridgeStop();
// True while the queue thread runs.
bool gatewayQueueThreadRunning();
