#pragma once
// The key publisher: the touch buttons of the cook screen act as the fryer's
// keys 0..47. A press is published as KEY_PRESS_SIG with the key number; the
// remote-control object and the key monitor turn it into the key's own
// signal. Only the publisher so far, which the screens need; completed with
// the key monitor and the remote-control object.

#include "control/control_signals.h"
#include "qf/qf.h"

#include <cstdint>

inline constexpr std::uint32_t KEY_COUNT = 48;

// Key events: KEY_PRESS_SIG and KEY_RELEASE_SIG from the publisher,
// KEY_DOWN_SIG and KEY_UP_SIG, and the key signals of the key monitor.
struct KeyEvent : QEvt {
    std::uint32_t key;
};
static_assert(qf::PoolEvent<KeyEvent>);

// Fills the 48 records: press event {42, key}, release event {43, key},
// state 0. Run once the active objects are started, before any key press.
void KEY_eventsInit();
// Makes the key current, marks it pressed and publishes its press event. A
// key above 47 is reported and nothing is published.
void KEY_pressPublish(std::uint32_t key);
// Marks the current key released and publishes its release event.
void KEY_releasePublish();
// The key pressed last.
std::uint32_t KEY_currentKey();
