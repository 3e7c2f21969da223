#pragma once
// The tunes one state machine has requested from the audio object and not yet
// released. The audio object counts requests per tune across all requesters,
// so a machine that asked twice in one alarm, or released a request it never
// made, would keep a tune sounding or silence another machine's alarm. A
// machine asks through its holds instead: a tune it already holds is not
// requested again, and a release gives back only a request it made.
//
// Owned by one machine and used in its thread; held() may be read by any.

#include <atomic>
#include <cstdint>

class TuneHolds {
public:
    // Requests the tune unless this machine holds it already. Nothing is held
    // while the audio is muted: the audio object does not count such requests.
    void play(std::uint32_t tune);
    // Releases the tune when this machine holds it.
    void stop(std::uint32_t tune);
    void stopAll();
    bool holds(std::uint32_t tune) const { return tune < 32 && (held_.load() & (1u << tune)) != 0; }
    // Bit n for tune n.
    std::uint32_t held() const { return held_.load(); }

private:
    std::atomic<std::uint32_t> held_{0};
};
