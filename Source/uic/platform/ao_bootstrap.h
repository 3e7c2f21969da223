#pragma once
// Start of the active objects and the framework's callbacks.
//
// ao_bootstrap is the body of the framework thread: it sizes the event pool
// and the publish-subscribe table, constructs the active objects, starts
// them one by one in the order of the start table with the table's queue
// lengths, releases the tasks that wait for the framework and runs the
// framework's 10 ms tick for the life of the process.

#include "platform/os_layer.h"
#include "qf/qf.h"

#include <cstddef>
#include <cstdint>
#include <span>

// One row of the start table. An object that is not yet part of the program
// has no getter and is skipped; adding it means filling in its row.
struct AoStartRow {
    const char* name;
    std::uint8_t prio;         // priority on a one-vat fryer; 0: split fryer only
    std::uint8_t prio_split;   // priority on a split (two-vat) fryer
    std::uint16_t queue_len;
    std::uint8_t build_order;  // place in the construction order; 0: built right before its start
    void (*build)();           // constructs the object; nullptr when another row's build does
    QActive* (*get)();         // the object
    void (*after_start)();     // runs right after the object started (at its place when it has no
                               // object yet); may be nullptr
};

// The program's start table, in start order.
std::span<const AoStartRow> ao_start_table();

// One step that follows the starts (bring up CAN, release the waiting tasks,
// enable the error manager, ...). Steps of objects not yet in the program
// have no function.
struct AoFinishStep {
    const char* what;
    void (*run)();
};
// The program's steps after the starts, in order.
std::span<const AoFinishStep> ao_finish_steps();

// Everything before the framework runs: the pool and the publish-subscribe
// table, construction, the starts in table order (split: the two-vat
// priorities), the finish steps and the framework-started flag. Returns the
// number of objects started. Each queue holds queue_scale times its row's
// places: the program's time running that many times faster (os_time_scale()),
// its periodic events come that much more often, and an object held up for a
// while of real time has as many more waiting.
std::size_t ao_bootstrap_start(std::span<const AoStartRow> table, bool split, std::span<const AoFinishStep> finish,
                               std::uint32_t queue_scale = os_time_scale());

// Thread entry: ao_bootstrap_start with the program's table, then QF_run.
// Returns when the framework stops.
void ao_bootstrap();

// Event flag 1 of the start-up thread, the one-second task and the GUI tick
// task: the active objects are started.
inline constexpr OsEventFlags AO_STARTED_FLAG = 1;

// Hooks QF_onClockTick calls: the real-time-clock request hook on every tick,
// and two one-second slots, each called every 100 ticks by its own counter.
// A slot's counter keeps its count while the slot is empty, so a hook set
// again fires after the rest of the count.
using ClockTickHook = void (*)();
inline constexpr std::size_t CLOCK_TICK_SECOND_SLOTS = 2;
inline constexpr std::uint8_t CLOCK_TICKS_PER_SECOND = 100;

void clock_tick_set_rtc_hook(ClockTickHook hook);
void clock_tick_set_second_hook(std::size_t slot, ClockTickHook hook);
// The slot's tick counter (0..99).
std::uint8_t clock_tick_second_count(std::size_t slot);
// Every hook cleared and each slot's counter back to 0, as at the start; not
// while the clock ticks.
void clock_tick_reset();
