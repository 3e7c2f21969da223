#pragma once
// The local gateway process's end of the bridge queues: it takes the frames
// the controller sends from "/receivelocal" and puts frames for the
// controller into "/sendlocal". Queue names carry the run's prefix
// (UIC_MQ_PREFIX), as the controller's do.

#include "can/gateway_bridge.h"

#include <cstdint>
#include <span>

class GatewayQueueEnd {
public:
    GatewayQueueEnd() = default;
    ~GatewayQueueEnd();
    GatewayQueueEnd(const GatewayQueueEnd&) = delete;
    GatewayQueueEnd& operator=(const GatewayQueueEnd&) = delete;

    // Opens both queues, creating them when missing.
    bool open();
    void close();
    // Removes both queue names (the run is over).
    void unlink();

    // Waits up to timeout_ms for one frame the controller sent.
    bool receive(LocalQueueMsg& msg, int timeout_ms);
    // Puts a frame (at most 8 bytes) into "/sendlocal".
    bool send(std::uint32_t id, std::span<const std::uint8_t> data);
    // Puts any message, also one the controller must skip.
    bool send_raw(const LocalQueueMsg& msg);

private:
    mqd_t from_controller_ = static_cast<mqd_t>(-1);
    mqd_t to_controller_ = static_cast<mqd_t>(-1);
};
