/*
 * Publishes key presses and releases as static events and keeps a pressed or released mark per
 * key. KEY_pressPublish sets the current key, which KEY_releasePublish reads back to choose its
 * event, and KEY_stateGet exposes the marks.
 */
#include "control/keys/key_events.h"

#include <atomic>

namespace {

constexpr int LOC_BAD_KEY = 10;

constexpr std::uint32_t kPressed = 0;
constexpr std::uint32_t kReleased = 1;

// Publishing never takes from the pool.
constexpr std::array<KeyEvent, KEY_COUNT> kPressEvents = KEY_staticEvents(KEY_PRESS_SIG);
constexpr std::array<KeyEvent, KEY_COUNT> kReleaseEvents = KEY_staticEvents(KEY_RELEASE_SIG);

// Written by the GUI task and the key monitor's thread.
std::array<std::atomic<std::uint32_t>, KEY_COUNT> g_state{};
std::atomic<std::uint32_t> g_current{0};

}  // namespace

void KEY_eventsInit()
{
    for (auto& s : g_state)
        s.store(kPressed);
}

void KEY_pressPublish(std::uint32_t key)
{
    if (key >= KEY_COUNT) {
        qf::assert_report_id("KEY_pressPublish", LOC_BAD_KEY, static_cast<int>(key));
        return;
    }
    g_current.store(key);
    g_state[key].store(kPressed);
    QF_publish_(&kPressEvents[key]);
}

void KEY_releasePublish()
{
    const std::uint32_t key = g_current.load();
    // The index needs no check: g_current starts at 0 and takes only keys that passed the range
    // test in KEY_pressPublish. The mark changes before the event goes out.
    g_state[key].store(kReleased);
    QF_publish_(&kReleaseEvents[key]);
}

std::uint32_t KEY_currentKey() { return g_current.load(); }

std::uint32_t KEY_stateGet(std::uint32_t key) { return key < KEY_COUNT ? g_state[key].load() : kPressed; }
