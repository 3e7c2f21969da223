/*
 * Counts the cooks running on both vats and turns the time in which at least one runs into whole
 * minutes, added to a stored parameter of the vat whose cook ends. A start opens a time span if no
 * cook was running, a finish closes it and opens the next if others still cook, and a cancel only
 * lowers the count. Leftover seconds carry over, and one mutex guards the shared times.
 */
#include "control/cook_stats.h"

#include "control/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <mutex>

namespace {

constexpr std::int64_t SECONDS_PER_MINUTE = 60;
constexpr unsigned MONTH_SHIFT = 8;
constexpr unsigned YEAR_SHIFT = 16;

struct CookTimes {
    std::uint8_t in_progress = 0;
    ClockRecord start{};
    ClockRecord end{};
    std::uint32_t remainder = 0;  // seconds not yet counted as a minute
};

std::mutex g_lock;
CookTimes g_times;  // guarded by g_lock

ClockRecord now()
{
    ClockRecord r{};
    RTC_dateTimeGet(RTC_getAO(), &r);
    return r;
}

std::int64_t seconds_since_2000(const ClockRecord& r)
{
    // Day, month and year go into bytes 0, 1 and 2, and second, minute and hour likewise below:
    // day 5, month 3, year 24 give 5 + 768 + 1572864 = 1573637.
    const std::uint32_t date = r.day + (static_cast<std::uint32_t>(r.month) << MONTH_SHIFT) +
                               (static_cast<std::uint32_t>(r.year) << YEAR_SHIFT);
    const std::uint32_t time = r.second + (static_cast<std::uint32_t>(r.minute) << MONTH_SHIFT) +
                               (static_cast<std::uint32_t>(r.hour) << YEAR_SHIFT);
    return gOilStats_SecondsSince2000(date, time);
}

}  // namespace

void COOK_statsCookStarted()
{
    const ClockRecord t = now();
    std::lock_guard lock(g_lock);
    // Only the first of overlapping cooks sets the start; a later one would cut off the time
    // already running.
    if (g_times.in_progress == 0) {
        g_times.start = t;
        UIC_TRACE("Cook start time = %d:%d:%d\n", t.hour, t.minute, t.second);
    }
    ++g_times.in_progress;
    UIC_TRACE("total cook started = %d", g_times.in_progress);
}

void COOK_statsCookCancelled()
{
    std::lock_guard lock(g_lock);
    if (g_times.in_progress == 0)
        return;
    // The start time stays, so if another cook is still running, its finish counts the time from
    // there on.
    --g_times.in_progress;
    UIC_TRACE("total cook cancelled completed = %d", g_times.in_progress);
}

void COOK_statsCookDone(std::uint8_t vat, std::uint32_t /*slot*/, std::uint8_t /*product*/)
{
    const ClockRecord t = now();
    std::uint32_t minutes = 0;
    {
        std::lock_guard lock(g_lock);
        if (g_times.in_progress != 0)
            --g_times.in_progress;
        UIC_TRACE("total cook completed = %d", g_times.in_progress);
        g_times.end = t;
        UIC_TRACE("Cook end time = %d:%d:%d\n", t.hour, t.minute, t.second);
        const std::int64_t end = seconds_since_2000(g_times.end);
        const std::int64_t start = seconds_since_2000(g_times.start);
        std::int64_t span = 0;
        // A clock set back during the cook gives a span of 0, not a negative one.
        if (end > start) {
            span = end - start;
            UIC_TRACE("diffTime = %d\n", static_cast<int>(span));
        }
        // With 40 seconds left over and a span of 50, total is 90: 1 minute is credited and 30
        // seconds are kept.
        const std::int64_t total = g_times.remainder + span;
        minutes = static_cast<std::uint32_t>(total / SECONDS_PER_MINUTE);
        g_times.remainder = static_cast<std::uint32_t>(total % SECONDS_PER_MINUTE);
        UIC_TRACE("totalMin = %d\n", static_cast<int>(minutes));
        UIC_TRACE("remainingCookTimeStats = %d\n", static_cast<int>(g_times.remainder));
        // The remaining cooks count from here, so the span just credited is not counted twice.
        if (g_times.in_progress != 0) {
            g_times.start = t;
            UIC_TRACE("Cook start time in the Cook Done = %d:%d:%d\n", t.hour, t.minute, t.second);
        }
    }
    const ParamId id = vat != 0 ? COOK_MINUTES_RIGHT : COOK_MINUTES_LEFT;
    NVM_paramSetValue(id, NVM_paramGetValue(id) + minutes);
}

std::uint8_t COOK_statsInProgressGet()
{
    std::lock_guard lock(g_lock);
    return g_times.in_progress;
}

void COOK_statsReset()
{
    std::lock_guard lock(g_lock);
    g_times = CookTimes{};
}
