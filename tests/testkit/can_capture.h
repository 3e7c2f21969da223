#pragma once
// Collects every frame the CAN link sends while alive (whether or not the
// write succeeds), in order, from any thread.

#include "can/can_link.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

// A sent frame as its id and bytes, for comparing whole sequences.
struct SentFrame {
    std::uint32_t id;
    std::vector<std::uint8_t> bytes;
    bool operator==(const SentFrame&) const = default;
};
inline void PrintTo(const SentFrame& s, std::ostream* os)
{
    *os << std::hex << "0x" << s.id << ":";
    for (std::uint8_t b : s.bytes)
        *os << " " << int(b);
}

class CanCapture {
public:
    CanCapture()
    {
        clear();
        previous_ = CAN_SendObserverSet(&CanCapture::record);
    }
    ~CanCapture() { CAN_SendObserverSet(previous_); }
    CanCapture(const CanCapture&) = delete;
    CanCapture& operator=(const CanCapture&) = delete;

    std::vector<CanMsg> frames() const
    {
        std::lock_guard lock(state().lock);
        return state().frames;
    }
    // The frames of one id.
    std::vector<CanMsg> frames(std::uint32_t id) const
    {
        std::vector<CanMsg> out;
        for (const CanMsg& m : frames())
            if (m.id == id)
                out.push_back(m);
        return out;
    }
    // The sent bytes of a frame (its length of them).
    static std::vector<std::uint8_t> bytes(const CanMsg& m) { return {m.data.begin(), m.data.begin() + m.dlc}; }
    // Every frame as its id and bytes, in order.
    std::vector<SentFrame> sent_frames() const
    {
        std::vector<SentFrame> out;
        for (const CanMsg& m : frames())
            out.push_back({m.id, bytes(m)});
        return out;
    }
    // The sent bytes of every frame of one id, in order.
    std::vector<std::vector<std::uint8_t>> payloads(std::uint32_t id) const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const CanMsg& m : frames(id))
            out.push_back(bytes(m));
        return out;
    }
    void clear()
    {
        std::lock_guard lock(state().lock);
        state().frames.clear();
    }

private:
    struct State {
        std::mutex lock;
        std::vector<CanMsg> frames;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static void record(const CanMsg& m)
    {
        std::lock_guard lock(state().lock);
        state().frames.push_back(m);
    }
    CanSendObserver previous_ = nullptr;
};
