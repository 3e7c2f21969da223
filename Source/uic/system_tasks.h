#pragma once
// The small tasks of the process that have no module of their own: the GUI
// task and its 5 ms tick, and the one-second tick; and the controls of the
// one-second task and the full-save worker that other parts use.

#include "platform/os_layer.h"

#include <atomic>
#include <cstdint>

// Event flag 2 of the GUI task: the 5 ms tick.
inline constexpr OsEventFlags GUI_TASK_TICK_FLAG = 2;
// Event flag 1 of the one-second and the GUI tick tasks: release.
inline constexpr OsEventFlags TICK_TASK_RELEASE_FLAG = 1;
inline constexpr int GUI_TICK_MS = 5;
inline constexpr int SECOND_TICK_MS = 1000;

// 0 until the desktop has been started, then 1.
extern std::atomic<std::uint8_t> g_gui_running;

// The GUI task's pass counting. Each pass runs the deferred UI action and the
// painting, then waits for the 5 ms tick; after the wait the pass may hold
// the one-second housekeeping (first 3 s after the start, then every second),
// the five-second housekeeping (every fifth one-second step) and the soft
// timers' 10 ms tick (every second pass).
class GuiTaskPasses {
public:
    static constexpr std::uint32_t FIRST_COUNTDOWN = 600;
    static constexpr std::uint32_t SECOND_COUNTDOWN = 200;
    static constexpr std::uint32_t FULL_COPY_EVERY = 20;
    static constexpr std::uint32_t SECONDS_PER_SLOW_STEP = 5;

    // Before the wait: true when, with the GUI not yet running, this pass
    // copies the whole frame.
    bool full_copy_due() const { return countdown_ % FULL_COPY_EVERY == 0; }
    // Counts the pass (called right before the wait).
    void count_pass();
    struct AfterWait {
        bool second_step;
        bool five_second_step;
        bool timer_tick;
    };
    // What the pass does after the wait.
    AfterWait after_wait();

private:
    std::uint32_t countdown_ = FIRST_COUNTDOWN;
    std::uint32_t passes_ = 0;
    std::uint32_t refresh_ = 0;
};

// Task bodies.
void gui_task();
void gui_tick_task();
void second_tick_task();

// Creates the one-second task (priority 10, 1 KiB) unless it exists.
void start_second_tick_task();
// Ends the one-second task when it exists.
void stop_second_tick_task();
// Sets event flag 1 of the one-second task and of the GUI tick task.
void release_tick_tasks();
// Sets event flag 32 of the full-save worker.
void signal_reset_all_task();
