#pragma once
// The framework's life cycle and its two modes.
//
// Threaded mode (the program): each active object runs in its own thread;
// QF_run lets them take events and then runs the 10 ms tick loop, calling
// QF_onClockTick every tick, until QF_stop.
//
// Deterministic mode (tests, through qf_test::Framework): no threads; posts
// wait in the queues until the test dispatches them, highest priority first,
// and ticks are advanced by hand. The same active-object code runs in both.

#include <cstdint>

// Resets the framework: no objects, no subscriptions, no pools, time events
// disarmed. Keeps the mode. Call before any object starts.
void QF_init();
// Calls QF_onStartup, lets the objects run, ticks every 10 ms (or as the
// tick source says) calling QF_onClockTick, and when stopped ends the
// objects' threads, calls QF_onCleanup and returns 0.
int QF_run();
// Asks QF_run to return; any thread may call it, also before QF_run starts.
void QF_stop();

// Supplied by the program.
void QF_onStartup();
void QF_onCleanup();
void QF_onClockTick();

namespace qf {

enum class Mode : std::uint8_t { threaded, deterministic };
Mode mode();

// Where QF_run takes its ticks from: wait_tick() returns at the next tick,
// or false to end the run.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual bool wait_tick() = 0;
};
// Replaces the 10 ms clock (nullptr restores it). Call while QF_run is not
// running.
void set_tick_source(TickSource* source);

}  // namespace qf
