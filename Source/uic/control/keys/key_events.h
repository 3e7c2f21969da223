#pragma once
// The key events and the key publisher: the touch buttons of the cook screen
// act as the fryer's keys 0..47. A press is published as KEY_PRESS_SIG with
// the key number; the remote-control object (remote_control.h) turns it into
// a key down, and the key monitor (key_monitor.h) publishes the key's own
// signal when it comes up.

#include "control/control_signals.h"
#include "qf/qf.h"

#include <array>
#include <cstdint>

inline constexpr std::uint32_t KEY_COUNT = 48;

// Keys the screens press.
inline constexpr std::uint32_t KEY_VAT_RIGHT = 0;  // on/off of the right vat or of a one-vat fryer
inline constexpr std::uint32_t KEY_VAT_LEFT = 13;  // on/off of the left vat of a split fryer
inline constexpr std::uint32_t KEY_ENERGY_SAVER = 30;
// Lane keys by lane (basket) 0..11: the key that starts a cook or
// acknowledges, and the key that cancels.
inline constexpr std::uint32_t KEY_LANES = 12;
inline constexpr std::array<std::uint32_t, KEY_LANES> LANE_START_KEYS = {9, 15, 10, 16, 31, 33, 35, 37, 39, 41, 43, 45};
inline constexpr std::array<std::uint32_t, KEY_LANES> LANE_CANCEL_KEYS = {8, 6, 11, 23, 32, 34, 36, 38, 40, 42, 44, 46};

// KEY_PRESS_SIG and KEY_RELEASE_SIG from the publisher, KEY_DOWN_SIG and
// KEY_UP_SIG from the remote-control object (REMOTE_KEY_PRESS_SIG and
// REMOTE_KEY_RELEASE_SIG from a remote source), and the key signals of the
// key monitor.
struct KeyEvent : QEvt {
    std::uint32_t key;
};
static_assert(qf::PoolEvent<KeyEvent>);

// One static event of the signal per key number 0..47.
constexpr std::array<KeyEvent, KEY_COUNT> KEY_staticEvents(QSignal sig)
{
    std::array<KeyEvent, KEY_COUNT> events{};
    for (std::uint32_t k = 0; k < KEY_COUNT; ++k) {
        events[k].sig = sig;
        events[k].key = k;
    }
    return events;
}

// Fills the 48 records: press event {42, key}, release event {43, key},
// state 0. Run once the active objects are started, before any key press.
void KEY_eventsInit();
// Makes the key current, marks it pressed and publishes its press event. A
// key above 47 is reported ("QP ASSERT !: KEY_pressPublish") and nothing
// changes.
void KEY_pressPublish(std::uint32_t key);
// Marks the current key released and publishes its release event.
void KEY_releasePublish();
// The key pressed last.
std::uint32_t KEY_currentKey();
// 0 after a press, 1 after a release (0 for a key above 47).
std::uint32_t KEY_stateGet(std::uint32_t key);
