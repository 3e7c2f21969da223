#pragma once
// The user interface's software timers: 16 slots (1..15 handed out), counted in
// 10 ms ticks by the GUI task. A callback runs inside the tick, in the GUI task.
// Timers are created, started and deleted from other threads too, so the table
// is guarded; callbacks run outside the guard and may use any timer call.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

inline constexpr int TIMER_SLOTS = 16;
inline constexpr std::uint32_t TIMER_TYPE_FREE = 0;
inline constexpr std::uint32_t TIMER_TYPE_ONE_SHOT = 1;
inline constexpr std::uint32_t TIMER_TYPE_PERIODIC = 2;
inline constexpr int TIMER_ERR_TYPE = -1;
inline constexpr int TIMER_ERR_FULL = -2;
// TIMER_Start mode that restarts with the stored reload.
inline constexpr int TIMER_MODE_RELOAD = 1;

using TimerCallback = void (*)();

// One timer callback per index 0..N-1, each calling `F` with its index: a
// timer per lane, place or slot, all served by one function.
template <void (*F)(std::uint32_t), std::uint32_t I>
void timer_call_with_index()
{
    F(I);
}
template <void (*F)(std::uint32_t), std::size_t... I>
constexpr std::array<TimerCallback, sizeof...(I)> timer_callbacks_by_index(std::index_sequence<I...>)
{
    return {&timer_call_with_index<F, static_cast<std::uint32_t>(I)>...};
}
template <void (*F)(std::uint32_t), std::size_t N>
constexpr std::array<TimerCallback, N> timer_callbacks_by_index()
{
    return timer_callbacks_by_index<F>(std::make_index_sequence<N>{});
}

void TIMER_Init();
int TIMER_Create(std::uint32_t type, std::uint32_t reload, TimerCallback callback);
void TIMER_Start(int slot, int mode, std::uint32_t ticks);
void TIMER_Delete(int slot);
void TIMER_Tick();
// A one-shot timer whose slot the caller keeps in `kept` (0: none): created
// and started for `ticks` unless `kept` holds one already; the slot is kept
// before the timer starts. Nothing when no slot is free.
void TIMER_StartOneShotOnce(std::atomic<int>& kept, std::uint32_t ticks, TimerCallback callback);
// Deletes the timer kept in `kept`, if any, and sets `kept` to 0.
void TIMER_DeleteKept(std::atomic<int>& kept);

// Read-only view of a slot, for tests and diagnostics.
struct SoftTimerState {
    std::uint32_t type;
    std::uint32_t reload;
    std::uint32_t count;
    bool running;
};
SoftTimerState TIMER_State(int slot);
