#pragma once
// The periodic timers of the clock object: the work its one-second tick, its
// two-second and day time events and each new minute do beside keeping the
// time (on and use times, top-off counters, prompts, sensor age, ...).
// Only the hooks the clock object calls, the clean-screen reset, the two
// functions the CAN messages call, the oil-level watch count and the
// idle-timer reset so far; completed with the periodic timers, which keep
// their counters here.

#include <cstdint>

class ClockAo;

class ClockTimers {
public:
    // At the object's start: the per-day counters from today's statistics.
    void load();
    // The one-second work, before the clock advances.
    void secondTick(ClockAo& clock);
    // After the clock advanced: the per-minute work when the minute changed.
    void afterAdvance(ClockAo& clock);
    void twoSecondTick(ClockAo& clock);
    void dayTimerTick(ClockAo& clock);
    // The per-day on and use counters := 0.
    void dailyCountersReset();
};

// Clears the clock object's per-day counters after a change of day.
void RTC_dailyCountersReset(ClockAo* me);

// 1 when the quick-filter prompt is due, else 0.
std::uint8_t RTC_quickFilterPromptDue();
// The oil-quality sensor's age check (also run after a date set from CAN).
void oqssensortime();

// Resets the clean-screen prompt counters.
void ResetCleanScreenParams();

// The oil-level (E65) watch count of a vat in seconds, and its reset to 0.
std::uint16_t RTC_e65DelayCounterGet(std::uint8_t vat);
void RTC_e65DelayCounterReset(std::uint8_t vat);
// The fryer is in use: the idle count starts again.
void RTC_idleTimerReset();
