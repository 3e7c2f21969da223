#include "control/clock_timers.h"

#include "control/clock_ao.h"
#include "platform/trace.h"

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
