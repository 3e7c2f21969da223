#pragma once
// The user interface's software timers: 16 slots (1..15 handed out), counted in
// 10 ms ticks by the GUI task. A callback runs inside the tick, in the GUI task.
// Timers are created, started and deleted from other threads too, so the table
// is guarded; callbacks run outside the guard and may use any timer call.

#include <cstdint>

inline constexpr int TIMER_SLOTS = 16;
inline constexpr std::uint32_t TIMER_TYPE_FREE = 0;
inline constexpr std::uint32_t TIMER_TYPE_ONE_SHOT = 1;
inline constexpr std::uint32_t TIMER_TYPE_PERIODIC = 2;
inline constexpr int TIMER_ERR_TYPE = -1;
inline constexpr int TIMER_ERR_FULL = -2;
// TIMER_Start mode that restarts with the stored reload.
inline constexpr int TIMER_MODE_RELOAD = 1;

using TimerCallback = void (*)();

void TIMER_Init();
int TIMER_Create(std::uint32_t type, std::uint32_t reload, TimerCallback callback);
void TIMER_Start(int slot, int mode, std::uint32_t ticks);
void TIMER_Delete(int slot);
void TIMER_Tick();

// Read-only view of a slot, for tests and diagnostics.
struct SoftTimerState {
    std::uint32_t type;
    std::uint32_t reload;
    std::uint32_t count;
    bool running;
};
SoftTimerState TIMER_State(int slot);
