#include "can/gateway_bridge.h"

#include "can/can_dispatch.h"
#include "can/rx_task.h"
#include "platform/tasks.h"
#include "platform/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>

namespace {

constexpr std::string_view RECEIVE_LOCAL = "receivelocal";
constexpr std::string_view SEND_LOCAL = "sendlocal";
constexpr const char* PREFIX_SETTING = "UIC_MQ_PREFIX";
constexpr std::size_t PREFIX_MAX = 64;
// The kernel's default per-queue limit for processes without the privilege
// to exceed it.
constexpr long SYSTEM_DEFAULT_DEPTH = 10;
constexpr mode_t QUEUE_MODE = 0644;
constexpr time_t RECEIVE_WAIT_S = 1;
constexpr std::size_t ID_OFFSET = 0;
constexpr std::size_t LEN_OFFSET = 4;
constexpr std::size_t DATA_OFFSET = 8;
constexpr std::size_t FRAME_DATA_MAX = 8;
const mqd_t CLOSED = static_cast<mqd_t>(-1);

// Guards both descriptors: senders in any thread, the closing receive thread.
std::mutex g_queue_lock;
mqd_t g_receivelocal = CLOSED;
mqd_t g_sendlocal = CLOSED;
RxTask g_queue_task;

bool prefix_valid(std::string_view prefix)
{
    return prefix.size() <= PREFIX_MAX && std::all_of(prefix.begin(), prefix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

void close_queue(mqd_t& q)
{
    if (q != CLOSED)
        mq_close(q);
    q = CLOSED;
}

struct QueueOpening {
    GatewayQueue queue;
    int flags;
    const char* side;  // "send" or "recv", as the reports name it
};

// Opens one queue into its slot and reports the outcome.
bool open_into(mqd_t& slot, const QueueOpening& opening)
{
    const mqd_t q = gatewayQueueOpen(opening.queue, opening.flags);
    if (q == CLOSED) {
        const int err = errno;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "In %s mq_open()", opening.side);
        std::perror(prefix);
        debug_printf("%s mq open failed errno[%d]", opening.side, err);
        return false;
    }
    {
        std::lock_guard lock(g_queue_lock);
        close_queue(slot);
        slot = q;
    }
    debug_printf("%s mq open success", opening.side);
    return true;
}

// Ends the queue thread: asks it to stop and wakes its receive with a
// message it skips (identifier 0). A full queue needs no wake-up: the thread
// is not waiting then.
void stop_queue_thread()
{
    if (g_queue_task.running()) {
        g_queue_task.request_stop();
        std::lock_guard lock(g_queue_lock);
        if (g_sendlocal != CLOSED) {
            const std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> wake{};
            const timespec now{};
            mq_timedsend(g_sendlocal, reinterpret_cast<const char*>(wake.data()), wake.size(), 0, &now);
        }
    }
    g_queue_task.wait_ended(tasks().gateway_rx);
}

}  // namespace

void localQueueMsgEncode(const LocalQueueMsg& msg, std::span<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> out)
{
    std::fill(out.begin(), out.end(), 0);
    for (std::size_t i = 0; i < 4; ++i)
        out[ID_OFFSET + i] = static_cast<std::uint8_t>(msg.id >> (8 * i));
    out[LEN_OFFSET] = msg.len;
    std::copy(msg.data.begin(), msg.data.end(), out.begin() + DATA_OFFSET);
}

LocalQueueMsg localQueueMsgDecode(std::span<const std::uint8_t, LOCAL_QUEUE_MSG_SIZE> in)
{
    LocalQueueMsg msg;
    for (std::size_t i = 0; i < 4; ++i)
        msg.id |= static_cast<std::uint32_t>(in[ID_OFFSET + i]) << (8 * i);
    msg.len = in[LEN_OFFSET];
    std::copy(in.begin() + DATA_OFFSET, in.end(), msg.data.begin());
    return msg;
}

std::string gatewayQueueName(GatewayQueue queue)
{
    std::string name = "/";
    const char* prefix = std::getenv(PREFIX_SETTING);
    if (prefix != nullptr && prefix_valid(prefix))
        name += prefix;
    name += queue == GatewayQueue::ReceiveLocal ? RECEIVE_LOCAL : SEND_LOCAL;
    return name;
}

mqd_t gatewayQueueOpen(GatewayQueue queue, int extra_flags)
{
    const std::string name = gatewayQueueName(queue);
    mq_attr attr{};
    attr.mq_maxmsg = LOCAL_QUEUE_DEPTH;
    attr.mq_msgsize = LOCAL_QUEUE_MSG_SIZE;
    mqd_t q = mq_open(name.c_str(), O_RDWR | O_CREAT | extra_flags, QUEUE_MODE, &attr);
    if (q == CLOSED && errno == EINVAL) {
        attr.mq_maxmsg = SYSTEM_DEFAULT_DEPTH;
        q = mq_open(name.c_str(), O_RDWR | O_CREAT | extra_flags, QUEUE_MODE, &attr);
    }
    return q;
}

int initmqueue()
{
    debug_printf("%s %d", "initmqueue", __LINE__);
    // Sends never wait: a gateway that stopped reading must not hold up the
    // program's senders (the frame still goes to the bus).
    return open_into(g_receivelocal, {GatewayQueue::ReceiveLocal, O_NONBLOCK, "send"}) &&
                   open_into(g_sendlocal, {GatewayQueue::SendLocal, 0, "recv"})
               ? 1
               : 0;
}

int deinitMqueueLocal()
{
    {
        std::lock_guard lock(g_queue_lock);
        close_queue(g_receivelocal);
        if (g_sendlocal == CLOSED)
            return -1;
    }
    // The queue thread may be waiting on "/sendlocal": end it before closing.
    stop_queue_thread();
    {
        std::lock_guard lock(g_queue_lock);
        close_queue(g_sendlocal);
    }
    debug_printf("%s %d", "deinitMqueueLocal", __LINE__);
    return 0;
}

void gatewayBridgeStop()
{
    stop_queue_thread();
    std::lock_guard lock(g_queue_lock);
    close_queue(g_receivelocal);
    close_queue(g_sendlocal);
}

int sendMqueueLocal(const LocalQueueMsg* msg)
{
    if (msg != nullptr) {
        std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> bytes;
        localQueueMsgEncode(*msg, bytes);
        std::lock_guard lock(g_queue_lock);
        if (g_receivelocal != CLOSED &&
            mq_send(g_receivelocal, reinterpret_cast<const char*>(bytes.data()), bytes.size(), LOCAL_QUEUE_PRIORITY) ==
                0)
            return 1;
    }
    debug_printf("message queue send failed to send to can");
    return 0;
}

int receiveMqueueLocal(LocalQueueMsg* msg)
{
    std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> bytes{};
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += RECEIVE_WAIT_S;
    mqd_t q = CLOSED;
    {
        std::lock_guard lock(g_queue_lock);
        q = g_sendlocal;
    }
    // Only this thread receives, and the queue is closed only after it ended.
    const ssize_t n = q == CLOSED ? -1
                                  : mq_timedreceive(q, reinterpret_cast<char*>(bytes.data()), bytes.size(), nullptr,
                                                    &deadline);
    if (n < 0) {
        // A queue that is not open fails at once; keep the pace of one try a second.
        if (q == CLOSED || errno != ETIMEDOUT)
            g_queue_task.pause_until(std::chrono::system_clock::time_point(
                std::chrono::seconds(deadline.tv_sec) + std::chrono::nanoseconds(deadline.tv_nsec)));
        debug_printf("fails to receive response from can");
        return MQ_RECEIVE_NOTHING;
    }
    if (msg == nullptr)
        return MQ_RECEIVE_INVALID;
    *msg = localQueueMsgDecode(bytes);
    // A length above 8 would not fit the frame: such a message is skipped.
    const bool valid = n > 0 && msg->id >= LOCAL_QUEUE_ID_MIN && msg->id <= LOCAL_QUEUE_ID_MAX &&
                       msg->len <= FRAME_DATA_MAX;
    return valid ? MQ_RECEIVE_VALID : MQ_RECEIVE_INVALID;
}

void thcanmqueuereceive()
{
    RxTask::Running running(g_queue_task);
    debug_printf("ab_mqueue: %s %d", "thcanmqueuereceive", __LINE__);
    while (!g_queue_task.stopping()) {
        LocalQueueMsg msg;
        if (receiveMqueueLocal(&msg) != MQ_RECEIVE_VALID || g_queue_task.stopping())
            continue;
        CanRxFrame frame;
        frame.id = msg.id;
        frame.dlc = msg.len;
        std::copy_n(msg.data.begin(), msg.len, frame.data.begin());
        CAN_RxDispatch(frame);
    }
}

bool gatewayQueueThreadStart()
{
    return g_queue_task.start(thcanmqueuereceive, RX_TASK_PRIO, RX_TASK_STACK, tasks().gateway_rx);
}

bool gatewayQueueThreadRunning() { return g_queue_task.running(); }
