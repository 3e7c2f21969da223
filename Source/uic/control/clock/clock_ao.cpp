/*
 * Keeps one clock record that the one-second tick advances and that hardware readings or the
 * setters replace, with a state machine deciding which of them counts. RTC_waitingForTime is both
 * the first state and the ancestor of the others, so a reading that no inner state takes is
 * adopted there and leads to RTC_running. The setters change the record in the caller's thread,
 * hand it to the hardware and then post an event that makes the object pass over the next reading.
 * RTC_init has to build the object first; given a null object, getters report and yield zeros, and
 * setters refuse.
 */
#include "control/clock/clock_ao.h"

#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/settings/information/filter_stats.h"
#include "ui/status_bar.h"
#include "upgrade/upgrade_state.h"

#include <array>
#include <mutex>

namespace {

constexpr int LOC_NO_CLOCK = 10;

// Constant events outside the event pools, so the same one can be posted again and again from
// different threads.
constexpr QEvt kStartEvt{RTC_START_SIG, 0, 0};
constexpr QEvt kTimeSetEvt{RTC_TIME_SET_SIG, 0, 0};

constexpr std::uint8_t LAST_SECOND = 59;
constexpr std::uint8_t LAST_MINUTE = 59;
constexpr std::uint8_t LAST_HOUR = 23;
constexpr std::uint8_t LAST_MONTH = 12;
constexpr std::uint8_t DST_ON = 1;
constexpr std::uint8_t DST_FORWARD = 1;
constexpr std::uint8_t DST_BACK = 0;
// Daylight saving moves at 02:00: hours up to this one are still before it.
constexpr std::uint8_t DST_LAST_HOUR_BEFORE = 1;

qf::Instance<ClockAo> g_clock;

void next_day(ClockRecord& r)
{
    // The raised day is tested against the month it is leaving: 28 February 2023 becomes 29,
    // exceeds 28 and turns into 1 March. 31 December also carries through month 13 into the next
    // year.
    if (++r.day > rtc_month_length(r.month, r.year)) {
        r.day = 1;
        if (++r.month > LAST_MONTH) {
            r.month = 1;
            ++r.year;
        }
    }
}

void previous_day(ClockRecord& r)
{
    if (r.day > 1) {
        --r.day;
        return;
    }
    if (r.month > 1) {
        --r.month;
    } else {
        r.month = LAST_MONTH;
        --r.year;
    }
    // Looked up after the month and year have moved, because the length needed is that of the
    // earlier month: 1 March gives 28 in 2023 and 29 in 2024.
    r.day = rtc_month_length(r.month, r.year);
}

// The statistics belong to the date of parameter 300; a clock on another date
// moves them by the days between and takes that date, and the report-card
// days and the per-day counters move with them. True when the date differed.
// A date set from another thread and the clock's own day check can meet:
// the compare and the moves are one step, so the days move once.
std::mutex g_statistics_move_lock;

bool statistics_follow(std::uint8_t day, std::uint8_t month, std::uint8_t year)
{
    std::lock_guard lock(g_statistics_move_lock);
    std::int32_t days = 0;
    if (!gFilterStats_RollOver(rtc_pack_date(day, month, year), days))
        return false;
    NVM_dailyStatsDayChange(days);
    return true;
}

bool report_missing(ClockAo* me, const char* where)
{
    if (me == nullptr)
        qf::assert_report(where, LOC_NO_CLOCK);
    return me == nullptr;
}

}  // namespace

// Counts days modulo 7, with y / 4 adding the leap days. 1 January 2023: 1 - 2 + 2023 + 505 =
// 2527, remainder 0, so 1 (Sunday). In a leap year y / 4 already includes that year's own day, so
// the remainder is used without the + 1: 1 January 2024 gives 2529, remainder 2, Monday.
std::uint8_t RTC_weekdayOf(std::uint8_t day, std::uint8_t month, std::uint8_t year)
{
    const int y = 2000 + year;
    const int w = (day - 2 + y + y / 4 + rtc_days_before_month(month, year)) % DAYS_PER_WEEK;
    if (rtc_is_leap_year(year))
        return static_cast<std::uint8_t>(w == 0 ? DAYS_PER_WEEK : w);
    return static_cast<std::uint8_t>(w + 1);
}

ClockAo::ClockAo() : QActive(&ClockAo::initial) {}

ClockRecord ClockAo::clock() const
{
    const std::lock_guard lock(clock_lock_);
    return clock_;
}

void ClockAo::setClock(const ClockRecord& r)
{
    const std::lock_guard lock(clock_lock_);
    clock_ = r;
}

QState ClockAo::initial(QEvt const*)
{
    subscribe(TICK_1S_SIG);
    subscribe(RTC_TIME_SIG);
    timers_.load();
    return tran(&ClockAo::RTC_waitingForTime);
}

// A start event that comes before the first reading is not handled here and has no effect.
QState ClockAo::RTC_waitingForTime(QEvt const* e)
{
    if (e->sig == RTC_TIME_SIG) {
        adoptHardwareReading();
        return tran(&ClockAo::RTC_running);
    }
    return super(&ClockAo::top);
}

QState ClockAo::RTC_running(QEvt const* e)
{
    switch (e->sig) {
    // Runs again after each resynchronisation, set or restart, so both periodic timers then begin
    // a full period anew. Only the power-on record is kept to the first entry.
    case QSIG_ENTRY:
        recordPowerOn();
        day_te_.armX(DAY_TIMER_TICKS, DAY_TIMER_TICKS);
        two_sec_te_.armX(TWO_SECOND_TICKS, TWO_SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        day_te_.disarm();
        two_sec_te_.disarm();
        return handled();
    case TICK_1S_SIG:
        return secondTick() ? tran(&ClockAo::RTC_resync) : handled();
    case RTC_DAY_TIMER_SIG:
        timers_.dayTimerTick(*this);
        return handled();
    case RTC_TWO_SEC_SIG:
        timers_.twoSecondTick(*this);
        return handled();
    case RTC_TIME_SET_SIG:
        return tran(&ClockAo::RTC_afterSet);
    case RTC_START_SIG:
        return tran(&ClockAo::RTC_restart);
    }
    return super(&ClockAo::RTC_waitingForTime);
}

QState ClockAo::RTC_resync(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Cleared on entry rather than on success, so after a failed attempt the next one is again
        // 300 ticks away.
        ticks_since_resync_ = 0;
        resync_tries_ = RESYNC_TRIES;
        requestReading();
        return handled();
    case QSIG_EXIT:
        resync_te_.disarm();
        return handled();
    case RTC_RESYNC_RETRY_SIG:
        // The entry makes the first request and the retries four more: the count goes 5, 4, 3, 2,
        // 1, and the fifth timeout brings it to 0, 25 ticks after entry.
        if (--resync_tries_ <= 0) {
            // The hardware stays busy: this second goes on in software.
            advanceOneSecond();
            timers_.afterAdvance(*this);
            return tran(&ClockAo::RTC_running);
        }
        requestReading();
        return handled();
    case TICK_1S_SIG:
        return handled();  // not counted while waiting for the hardware
    }
    return super(&ClockAo::RTC_waitingForTime);
}

// Not a state of its own but a plain function: RTC_afterSet and RTC_restart return its result for
// events they do not take, which gives them the timeout and their parent.
QState ClockAo::hardwareWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        resync_te_.armX(HARDWARE_WAIT_TICKS);
        return handled();
    case QSIG_EXIT:
        resync_te_.disarm();
        return handled();
    }
    return super(&ClockAo::RTC_waitingForTime);
}

// Takes the reading itself so that it does not reach RTC_waitingForTime, which would overwrite the
// value just set.
QState ClockAo::RTC_afterSet(QEvt const* e)
{
    switch (e->sig) {
    case RTC_TIME_SIG:  // the clock already holds the new value
        return tran(&ClockAo::RTC_running);
    case RTC_RESYNC_RETRY_SIG:
        UIC_TRACE("no hardware reading after the set, going on in software");
        return tran(&ClockAo::RTC_running);
    }
    return hardwareWait(e);
}

// The timeout is armed on entry here and stays armed in the inner state RTC_restartWaiting. A
// second start event ends the wait early.
QState ClockAo::RTC_restart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&ClockAo::RTC_restartWaiting);
    case RTC_START_SIG:
        return tran(&ClockAo::RTC_running);
    case RTC_RESYNC_RETRY_SIG:
        UIC_TRACE("no hardware reading after the restart, going on in software");
        return tran(&ClockAo::RTC_running);
    }
    return hardwareWait(e);
}

QState ClockAo::RTC_restartWaiting(QEvt const* e)
{
    if (e->sig == RTC_TIME_SIG)
        return tran(&ClockAo::RTC_running);
    return super(&ClockAo::RTC_restart);
}

bool ClockAo::secondTick()
{
    // Looks at the record before this tick advances it, so a midnight rollover is noticed one tick
    // later.
    checkDayChange();
    ++ticks_since_resync_;
    drawStatusBar();
    daylightSaving();
    timers_.secondTick(*this);
    // The 300th tick is not advanced here because the hardware reading brings that second; if none
    // comes, RTC_resync advances it.
    if (ticks_since_resync_ >= RESYNC_SECONDS)
        return true;
    advanceOneSecond();
    timers_.afterAdvance(*this);
    return false;
}

void ClockAo::checkDayChange()
{
    const ClockRecord now = clock();
    if (!statistics_follow(now.day, now.month, now.year))
        return;
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 0);
    debug_printf("autoUpgradeState Day Reset");
}

void ClockAo::drawStatusBar()
{
    const ClockRecord now = clock();
    if (now.minute == drawn_minute_ && now.hour == drawn_hour_)
        return;
    // Noted even while an upgrade suppresses the drawing, so that minute is skipped and not drawn
    // late. The initial 0xFF matches no real time, which makes the first tick draw.
    drawn_minute_ = now.minute;
    drawn_hour_ = now.hour;
    if (upgradeFlag.load() != 1)
        UI_DrawStatusBarDateTime(1);
}

void ClockAo::daylightSaving()
{
    const auto on = NVM_paramGetValue(DST_ON_OFF);
    const auto applied = NVM_paramGetValue(DST_APPLIED);
    if (on != DST_ON) {
        // The adjustment also clears DST_APPLIED, so switching daylight saving off takes the hour
        // back once.
        if (applied != 0)
            RTC_dstAdjust(this, DST_BACK);
        return;
    }
    const ClockRecord now = clock();
    const auto start_month = NVM_paramGetValue(DST_START_MONTH);
    const auto end_month = NVM_paramGetValue(DST_END_MONTH);
    const auto nth_sunday = [&](ParamId month, ParamId sunday) {
        return gDST_GetNthSundayOfMonth(static_cast<std::uint8_t>(NVM_paramGetValue(month)),
                                        static_cast<std::uint8_t>(NVM_paramGetValue(sunday)));
    };
    if (now.month == start_month) {
        const std::uint8_t n = nth_sunday(DST_START_MONTH, DST_START_SUNDAY);
        const bool after = now.day > n || (now.day == n && now.hour > DST_LAST_HOUR_BEFORE);
        if (applied == 0 && after)
            RTC_dstAdjust(this, DST_FORWARD);
        else if (applied != 0 && !after)
            RTC_dstAdjust(this, DST_BACK);
    } else if (now.month == end_month) {
        const std::uint8_t n = nth_sunday(DST_END_MONTH, DST_END_SUNDAY);
        // Hour 1 of the changeover day is left out on purpose: at 02:00 the clock goes back to
        // 01:00 with DST_APPLIED 0, and testing for hour 1 here would move it forward again.
        if (applied == 0 && (now.day < n || (now.day == n && now.hour == 0)))
            RTC_dstAdjust(this, DST_FORWARD);
        else if (applied != 0 && (now.day > n || (now.day == n && now.hour > DST_LAST_HOUR_BEFORE)))
            RTC_dstAdjust(this, DST_BACK);
    }
}

void ClockAo::advanceOneSecond()
{
    // Held over the whole carry, so no reader sees 23:00:00 on the way from 23:59:59 to midnight.
    // The mutex is not recursive, so clock() and setClock() must not be called in here.
    const std::lock_guard lock(clock_lock_);
    ClockRecord& c = clock_;
    if (++c.second <= LAST_SECOND)
        return;
    c.second = 0;
    if (++c.minute <= LAST_MINUTE)
        return;
    c.minute = 0;
    if (++c.hour <= LAST_HOUR)
        return;
    c.hour = 0;
    next_day(c);  // the weekday follows at the next resynchronisation
}

void ClockAo::adoptHardwareReading()
{
    ClockRecord r{};
    HAL_getLastTimeDate(&r);
    setClock(r);
}

// RTC_running is first reached through an adopted reading, so the stamp holds hardware time and
// not the zero record.
void ClockAo::recordPowerOn()
{
    if (power_on_recorded_)
        return;
    power_on_recorded_ = true;
    const ClockRecord now = clock();
    NVM_paramSetValue(POWER_ON_FLAG, 1);
    NVM_paramSetStamp(POWER_ON_TIME, now);
}

void ClockAo::requestReading()
{
    // Also bounds an accepted request whose reading never comes.
    HAL_requestTimeDateRead();
    // The timer is one-shot and has already fired when a retry comes here, so it can be armed
    // again.
    resync_te_.armX(RESYNC_RETRY_TICKS);
}

void RTC_init() { g_clock.rebuild(); }

ClockAo* RTC_getAO() { return g_clock.get("RTC_getAO", LOC_NO_CLOCK); }

void RTC_start(ClockAo* me)
{
    if (!report_missing(me, "RTC_start"))
        QACTIVE_POST(me, &kStartEvt);
}

void RTC_dateGet(ClockAo* me, ClockDate* out)
{
    if (out == nullptr)
        return;
    const ClockRecord r = report_missing(me, "RTC_dateGet") ? ClockRecord{} : me->clock();
    *out = ClockDate{r.day, r.month, r.year};
}

void RTC_timeGet(ClockAo* me, ClockTime* out)
{
    if (out == nullptr)
        return;
    const ClockRecord r = report_missing(me, "RTC_timeGet") ? ClockRecord{} : me->clock();
    *out = ClockTime{r.second, r.minute, r.hour};
}

// Returns 0 only for a null out; a missing clock object still gives 1, with a zero record.
int RTC_dateTimeGet(ClockAo* me, ClockRecord* out)
{
    if (out == nullptr)
        return 0;
    *out = report_missing(me, "RTC_dateTimeGet") ? ClockRecord{} : me->clock();
    return 1;
}

ClockRecord RTC_now()
{
    ClockRecord now{};
    RTC_dateTimeGet(RTC_getAO(), &now);
    return now;
}

int RTC_timeSet(ClockAo* me, const ClockTime& t)
{
    if (report_missing(me, "RTC_timeSet"))
        return 0;
    if (t.second > LAST_SECOND || t.minute > LAST_MINUTE || t.hour > LAST_HOUR) {
        UIC_TRACE("refused %u:%u:%u", t.hour, t.minute, t.second);
        return 0;
    }
    ClockRecord r = me->clock();
    r.second = t.second;
    r.minute = t.minute;
    r.hour = t.hour;
    r.weekday = RTC_weekdayOf(r.day, r.month, r.year);
    // Must precede the post, since RTC_afterSet relies on the record already holding the new
    // value.
    me->setClock(r);
    HAL_requestTimeDateWrite(&r);
    QACTIVE_POST(me, &kTimeSetEvt);
    return 1;
}

int RTC_dateSet(ClockAo* me, const ClockDate& d)
{
    if (report_missing(me, "RTC_dateSet"))
        return 0;
    ClockRecord r = me->clock();
    r.day = d.day;
    r.month = d.month;
    r.year = d.year;
    // The month is checked before its length is looked up. The record is still a local copy, so a
    // refused date leaves the clock unchanged.
    if (d.month < 1 || d.month > LAST_MONTH || d.day < 1 || d.day > rtc_month_length(d.month, d.year) ||
        HAL_isYearValid(&r) == 0) {
        UIC_TRACE("refused %u-%u-%u", d.day, d.month, d.year);
        return 0;
    }
    r.weekday = RTC_weekdayOf(r.day, r.month, r.year);
    me->setClock(r);
    statistics_follow(r.day, r.month, r.year);
    HAL_requestTimeDateWrite(&r);
    QACTIVE_POST(me, &kTimeSetEvt);
    return 1;
}

void RTC_dstAdjust(ClockAo* me, std::uint8_t direction)
{
    if (report_missing(me, "RTC_dstAdjust"))
        return;
    ClockRecord r = me->clock();
    // Crossing midnight moves the date too: 23:30 forward becomes 00:30 of the next day, and 00:10
    // on 1 March 2023 back becomes 23:10 on 28 February.
    if (direction == DST_FORWARD) {
        if (++r.hour > LAST_HOUR) {
            r.hour = 0;
            next_day(r);
        }
    } else if (r.hour == 0) {
        r.hour = LAST_HOUR;
        previous_day(r);
    } else {
        --r.hour;
    }
    // Each setter replaces only its own half of the record, so both are called; the second
    // hardware write carries the complete result.
    RTC_timeSet(me, ClockTime{r.second, r.minute, r.hour});
    RTC_dateSet(me, ClockDate{r.day, r.month, r.year});
    UI_DrawStatusBarDateTime(1);
    NVM_paramSetValue(DATE_MESSAGES_PENDING, 1);
    // The direction doubles as the flag daylightSaving tests: 1 while the hour is added, 0 once it
    // is taken back.
    NVM_paramSetValue(DST_APPLIED, direction);
}
