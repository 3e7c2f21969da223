#include "control/clock_timers.h"

#include "control/clock_ao.h"
#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<std::uint16_t>, 2> g_e65_delay{};

}  // namespace

// Until the periodic timers exist the clock object only keeps the time.
void ClockTimers::load() {}
void ClockTimers::secondTick(ClockAo&) {}
void ClockTimers::afterAdvance(ClockAo&) {}
void ClockTimers::twoSecondTick(ClockAo&) {}
void ClockTimers::dayTimerTick(ClockAo&) {}
void ClockTimers::dailyCountersReset() {}

void RTC_dailyCountersReset(ClockAo* me)
{
    if (me != nullptr)
        me->timers().dailyCountersReset();
}

std::uint8_t RTC_quickFilterPromptDue() { return 0; }

void oqssensortime() {}

void ResetCleanScreenParams() { UIC_TRACE("clean-screen counters reset"); }

// Until the periodic timers count it the watch count stays where it is set.
std::uint16_t RTC_e65DelayCounterGet(std::uint8_t vat) { return vat < g_e65_delay.size() ? g_e65_delay[vat].load() : 0; }

void RTC_e65DelayCounterReset(std::uint8_t vat)
{
    if (vat < g_e65_delay.size())
        g_e65_delay[vat].store(0);
}

void RTC_idleTimerReset() { UIC_TRACE("Reset the Idle timer"); }
