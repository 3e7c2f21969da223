/*
 * Publishes key presses and releases from constant event tables indexed by key number. A press
 * records its key as the current one, and a release has no argument but takes that recorded key,
 * so it belongs to the latest press.
 */
#include "control/key_events.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {

constexpr std::uint32_t kPressed = 0;
constexpr std::uint32_t kReleased = 1;

// Static events, one press and one release per key: publishing never takes
// from the pool.
constexpr std::array<KeyEvent, KEY_COUNT> make_events(QSignal sig)
{
    std::array<KeyEvent, KEY_COUNT> events{};
    for (std::uint32_t k = 0; k < KEY_COUNT; ++k) {
        events[k].sig = sig;
        events[k].key = k;
    }
    return events;
}
constexpr std::array<KeyEvent, KEY_COUNT> kPressEvents = make_events(KEY_PRESS_SIG);
constexpr std::array<KeyEvent, KEY_COUNT> kReleaseEvents = make_events(KEY_RELEASE_SIG);

std::array<std::atomic<std::uint32_t>, KEY_COUNT> g_state{};
std::atomic<std::uint32_t> g_current{0};

}  // namespace

void KEY_eventsInit()
{
    for (auto& s : g_state) s.store(kPressed);
}

void KEY_pressPublish(std::uint32_t key)
{
    if (key >= KEY_COUNT) {
        UIC_TRACE("key %u out of range", key);
        return;
    }
    // Stored only after the range check, so KEY_releasePublish can index with g_current unchecked.
    // Before the first press it is 0, and a release then goes out for key 0.
    g_current.store(key);
    g_state[key].store(kPressed);
    QF_publish_(&kPressEvents[key]);
}

void KEY_releasePublish()
{
    const std::uint32_t key = g_current.load();
    g_state[key].store(kReleased);
    QF_publish_(&kReleaseEvents[key]);
}

std::uint32_t KEY_currentKey() { return g_current.load(); }
