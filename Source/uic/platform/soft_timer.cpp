/*
 * Counts software timers down in one fixed table guarded by one mutex. TIMER_Create claims a free
 * slot, TIMER_Start arms it, and TIMER_Tick decrements the armed counts and runs the callbacks of
 * those that expire. The type marks a slot as free or taken: an expired one-shot stops but keeps
 * its slot until TIMER_Delete resets it.
 */
#include "platform/soft_timer.h"

#include <array>
#include <mutex>

namespace {

struct SoftTimer {
    std::uint32_t type = TIMER_TYPE_FREE;
    std::uint32_t reload = 0;
    std::uint32_t count = 0;
    TimerCallback callback = nullptr;
    bool running = false;
};

std::array<SoftTimer, TIMER_SLOTS> g_timers;
std::mutex g_timer_lock;

// Slot 0 is never handed out; numbers outside 1..15 are ignored.
bool usable(int slot) { return slot >= 1 && slot < TIMER_SLOTS; }

}  // namespace

void TIMER_Init()
{
    std::lock_guard lock(g_timer_lock);
    g_timers.fill(SoftTimer{});
}

int TIMER_Create(std::uint32_t type, std::uint32_t reload, TimerCallback callback)
{
    if (type != TIMER_TYPE_ONE_SHOT && type != TIMER_TYPE_PERIODIC)
        return TIMER_ERR_TYPE;
    std::lock_guard lock(g_timer_lock);
    for (int slot = 1; slot < TIMER_SLOTS; ++slot) {
        SoftTimer& t = g_timers[static_cast<size_t>(slot)];
        if (t.type == TIMER_TYPE_FREE) {
            t = SoftTimer{type, reload, 0, callback, false};
            return slot;
        }
    }
    return TIMER_ERR_FULL;
}

void TIMER_Start(int slot, int mode, std::uint32_t ticks)
{
    if (!usable(slot))
        return;
    std::lock_guard lock(g_timer_lock);
    SoftTimer& t = g_timers[static_cast<size_t>(slot)];
    if (t.type == TIMER_TYPE_FREE)
        return;
    // Any mode but TIMER_MODE_RELOAD also replaces the stored reload, so a periodic timer repeats
    // with the new value.
    if (mode != TIMER_MODE_RELOAD)
        t.reload = ticks;
    t.count = t.reload;
    t.running = true;
}

void TIMER_Delete(int slot)
{
    if (!usable(slot))
        return;
    std::lock_guard lock(g_timer_lock);
    g_timers[static_cast<size_t>(slot)] = SoftTimer{};
}

void TIMER_Tick()
{
    for (size_t slot = 0; slot < g_timers.size(); ++slot) {
        TimerCallback fire = nullptr;
        bool expired = false;
        {
            std::lock_guard lock(g_timer_lock);
            SoftTimer& t = g_timers[slot];
            if (!t.running)
                continue;
            // Expiry comes on the tick that finds the count at 0: started with 3, three ticks
            // count down and the fourth fires.
            if (t.count > 0) {
                --t.count;
            } else {
                expired = true;
                if (t.type == TIMER_TYPE_ONE_SHOT)
                    t.running = false;
                else
                    t.count = t.reload;
                fire = t.callback;
            }
        }
        // The callback was copied under the lock and runs after its release, because the mutex is
        // not recursive and a callback may itself start or delete timers.
        if (expired && fire != nullptr)
            fire();
    }
}

SoftTimerState TIMER_State(int slot)
{
    if (slot < 0 || slot >= TIMER_SLOTS)
        return {};
    std::lock_guard lock(g_timer_lock);
    const SoftTimer& t = g_timers[static_cast<size_t>(slot)];
    return {t.type, t.reload, t.count, t.running};
}

void TIMER_StartOneShotOnce(std::atomic<int>& kept, std::uint32_t ticks, TimerCallback callback)
{
    // A one-shot that has fired still counts as kept, so TIMER_DeleteKept must come before the
    // next start.
    if (kept.load() != 0) return;
    const int slot = TIMER_Create(TIMER_TYPE_ONE_SHOT, ticks, callback);
    if (slot <= 0) return;
    kept.store(slot);
    TIMER_Start(slot, 0, ticks);
}

void TIMER_DeleteKept(std::atomic<int>& kept)
{
    const int slot = kept.exchange(0);
    if (slot > 0) TIMER_Delete(slot);
}
