#pragma once
// Private to the framework's sources.

#include "qf/qf_event.h"
#include "qf/qf_run.h"

#include <cstdint>

namespace qf::detail {

// Location numbers of the framework's own assertion reports.
enum Loc : int {
    LOC_POOL_EMPTY = 110,
    LOC_POOL_TOO_BIG = 111,
    LOC_POOL_INIT = 112,
    LOC_POOL_FOREIGN = 113,
    LOC_QUEUE_FULL = 210,
    LOC_QUEUE_FULL_LIFO = 211,
    LOC_POST_NO_TARGET = 212,
    LOC_START_PRIO = 220,
    LOC_START_STORAGE = 221,
    LOC_START_THREAD = 222,
    LOC_SUBSCRIBE_SIG = 230,
    LOC_PUBLISH_SIG = 231,
    LOC_PUBSUB_INIT = 232,
    LOC_SUBSCRIBE_PRIO = 233,
    LOC_NEST_DEPTH = 310,
    LOC_INIT_TARGET = 311,
    LOC_TICK_RATE = 410,
    LOC_TIME_OWNER = 411,
    LOC_TIME_ZERO = 412,
    LOC_DISPATCH_REENTRY = 510,
};

// Marks a framework time event: a static event (pool id 0) whose counter
// byte, unused by static events, carries this value.
inline constexpr std::uint8_t kTimeEventMark = 0xA5;

inline bool is_time_event(QEvt const* e) { return e->poolId_ == 0 && e->refCtr_ == kTimeEventMark; }

// Resets the pools (framework reset).
void pools_reset();

}  // namespace qf::detail

namespace qf::detail {
// The owner took a time event from its queue: false when that expiry was
// cancelled by a disarm or a new arming meanwhile.
bool time_event_deliver(QEvt const* e);
// Disarms every time event and forgets expiries in flight (framework reset).
void time_reset();
}  // namespace qf::detail

namespace qf::detail {
// Forgets every active object and subscription (framework reset).
void registry_reset();
// Lets the active-object threads take events.
void open_gate();
// Ends and joins every active-object thread; closes the gate again.
void stop_threads();
// Deterministic mode: dispatches one event of the highest-priority object
// with a waiting event; false when every queue is empty.
bool dispatch_one();
// Stops every thread and resets the framework into mode m.
void reset(Mode m);
// True when no object has an event waiting or in dispatch; *posts is the
// number of posts made so far, to tell two idle looks apart.
bool all_idle(std::uint64_t* posts);
}  // namespace qf::detail
