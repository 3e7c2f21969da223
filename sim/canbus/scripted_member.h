#pragma once
// A scripted member of the emulated bus, for simulated peer boards and tests:
// it sends any frame, answers a received frame with scripted frames, hands
// every frame to its owner's protocol logic, and keeps every frame it
// received for reading back. One thread of its own reads the bus.

#include "canbus/can_hub.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class ScriptedBusMember {
public:
    using FrameHandler = std::function<void(const can_frame&)>;

    ScriptedBusMember() = default;
    ~ScriptedBusMember();
    ScriptedBusMember(const ScriptedBusMember&) = delete;
    ScriptedBusMember& operator=(const ScriptedBusMember&) = delete;

    // The owner's logic, called in the member's thread for every frame after
    // it was recorded and answered; set before start.
    void on_frame(FrameHandler handler) { handler_ = std::move(handler); }
    // Joins the bus and starts reading. False when the hub cannot be reached.
    bool start(const std::string& bus_path);
    void stop();
    bool running() const { return member_.connected(); }

    bool send(const can_frame& frame);
    bool send(std::uint32_t id, std::span<const std::uint8_t> data);
    bool send(std::uint32_t id, std::initializer_list<std::uint8_t> data);

    // Every later frame of this id whose first bytes are `prefix` is answered
    // with the replies, in order, each time it comes.
    void answer(std::uint32_t id, std::vector<std::uint8_t> prefix, std::vector<can_frame> replies);
    void clear_answers();

    // What was received, in order, and the frames of one id.
    std::vector<can_frame> received() const;
    std::vector<can_frame> received(std::uint32_t id) const;
    std::size_t count(std::uint32_t id) const;
    void clear_received();
    // Waits until cond() holds (checked at every received frame and every
    // 50 ms); false after timeout_ms.
    bool wait(const std::function<bool()>& cond, int timeout_ms) const;
    bool wait_count(std::uint32_t id, std::size_t n, int timeout_ms) const;

private:
    struct Answer {
        std::uint32_t id;
        std::vector<std::uint8_t> prefix;
        std::vector<can_frame> replies;
    };
    void loop();

    CanBusMember member_;
    FrameHandler handler_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex send_lock_;
    mutable std::mutex lock_;  // guards everything below
    mutable std::condition_variable changed_;
    std::vector<can_frame> received_;
    std::vector<Answer> answers_;
};

// The 11-bit id of a frame.
inline std::uint32_t frame_id(const can_frame& f) { return f.can_id & CAN_SFF_MASK; }
// Its bytes.
// A length byte above 8 (a malformed frame on the bus) counts as 8.
inline std::vector<std::uint8_t> frame_bytes(const can_frame& f)
{
    return {f.data, f.data + std::min<std::size_t>(f.can_dlc, sizeof f.data)};
}
