/*
 * Holds the gateway's end of two POSIX message queues, one for each direction. Frames cross them
 * as fixed-size encoded messages, so receive() decodes and send() fills a message that send_raw()
 * encodes. Before open() and after close() both calls return false.
 */
#include "gateway/gateway_queues.h"

#include <algorithm>
#include <ctime>

namespace {

const mqd_t CLOSED = static_cast<mqd_t>(-1);
constexpr std::size_t FRAME_DATA_MAX = 8;

}  // namespace

GatewayQueueEnd::~GatewayQueueEnd() { close(); }

bool GatewayQueueEnd::open()
{
    close();
    from_controller_ = gatewayQueueOpen(GatewayQueue::ReceiveLocal, 0);
    to_controller_ = gatewayQueueOpen(GatewayQueue::SendLocal, 0);
    return from_controller_ != CLOSED && to_controller_ != CLOSED;
}

void GatewayQueueEnd::close()
{
    if (from_controller_ != CLOSED)
        mq_close(from_controller_);
    if (to_controller_ != CLOSED)
        mq_close(to_controller_);
    from_controller_ = to_controller_ = CLOSED;
}

void GatewayQueueEnd::unlink()
{
    mq_unlink(gatewayQueueName(GatewayQueue::ReceiveLocal).c_str());
    mq_unlink(gatewayQueueName(GatewayQueue::SendLocal).c_str());
}

bool GatewayQueueEnd::receive(LocalQueueMsg& msg, int timeout_ms)
{
    if (from_controller_ == CLOSED)
        return false;
    // mq_timedreceive wants an absolute CLOCK_REALTIME time. With 1500 ms at 0.7 s past a second,
    // the nanoseconds reach 1.2 billion, so one second is carried and 0.2 s remain.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> bytes{};
    // The call fails if the buffer is smaller than the queue's message size, so the full encoded
    // size is offered.
    const ssize_t n =
        mq_timedreceive(from_controller_, reinterpret_cast<char*>(bytes.data()), bytes.size(), nullptr, &deadline);
    if (n <= 0)
        return false;
    msg = localQueueMsgDecode(bytes);
    return true;
}

bool GatewayQueueEnd::send(std::uint32_t id, std::span<const std::uint8_t> data)
{
    LocalQueueMsg msg;
    msg.id = id;
    // Longer data is cut, not refused: of 10 bytes the first 8 are sent.
    msg.len = static_cast<std::uint8_t>(std::min(data.size(), FRAME_DATA_MAX));
    std::copy_n(data.begin(), msg.len, msg.data.begin());
    return send_raw(msg);
}

bool GatewayQueueEnd::send_raw(const LocalQueueMsg& msg)
{
    if (to_controller_ == CLOSED)
        return false;
    std::array<std::uint8_t, LOCAL_QUEUE_MSG_SIZE> bytes;
    localQueueMsgEncode(msg, bytes);
    return mq_send(to_controller_, reinterpret_cast<const char*>(bytes.data()), bytes.size(), LOCAL_QUEUE_PRIORITY) ==
           0;
}
