#pragma once
// The clock object: keeps the system's date and time in a software clock that
// the one-second tick advances, resynchronises it with the hardware clock
// every 300 seconds, lets screens and the CAN date-and-time message read and
// set it, applies daylight saving and notices a change of day, which moves
// the daily statistics. It also runs the periodic timers (clock_timers.h).
//
// Everything except the getters and setters runs in the object's thread; the
// 7-byte clock shared with other threads is guarded by one lock.

#include "control/clock_error_audio_signals.h"
#include "control/clock/clock_timers.h"
#include "platform/rtc.h"
#include "qf/qf.h"

#include <cstdint>
#include <mutex>

using ClockRecord = RtcTimeDate;
struct ClockTime {
    std::uint8_t second;
    std::uint8_t minute;
    std::uint8_t hour;
};
struct ClockDate {
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t year;  // since 2000
};

class ClockAo : public QActive {
public:
    ClockAo();

    ClockRecord clock() const;
    void setClock(const ClockRecord& r);
    ClockTimers& timers() { return timers_; }

    // One-second ticks between hardware resynchronisations.
    static constexpr std::uint16_t RESYNC_SECONDS = 300;
    // Tries, and ticks between them, while the hardware clock is busy.
    static constexpr std::int8_t RESYNC_TRIES = 5;
    static constexpr QTimeEvtCtr RESYNC_RETRY_TICKS = 5;
    // Longest wait for the hardware's reading after a set or a restart.
    static constexpr QTimeEvtCtr HARDWARE_WAIT_TICKS = RESYNC_TRIES * RESYNC_RETRY_TICKS;
    static constexpr QTimeEvtCtr DAY_TIMER_TICKS = 12000;
    static constexpr QTimeEvtCtr TWO_SECOND_TICKS = 200;

private:
    QState initial(QEvt const* e);
    QState RTC_waitingForTime(QEvt const* e);
    QState RTC_running(QEvt const* e);
    QState RTC_resync(QEvt const* e);
    QState RTC_afterSet(QEvt const* e);
    QState RTC_restart(QEvt const* e);
    QState RTC_restartWaiting(QEvt const* e);
    // What the states that wait for the hardware's reading share.
    QState hardwareWait(QEvt const* e);

    // A one-second tick's work in its order; true when the tick resyncs.
    bool secondTick();
    void checkDayChange();
    void drawStatusBar();
    void daylightSaving();
    void advanceOneSecond();
    void adoptHardwareReading();
    void recordPowerOn();
    void requestReading();

    QTimeEvt resync_te_{this, RTC_RESYNC_RETRY_SIG};
    QTimeEvt day_te_{this, RTC_DAY_TIMER_SIG};
    QTimeEvt two_sec_te_{this, RTC_TWO_SEC_SIG};
    std::uint16_t ticks_since_resync_ = 0;
    std::int8_t resync_tries_ = 0;
    bool power_on_recorded_ = false;  // the object lives as long as the process
    std::uint8_t drawn_minute_ = 0xFF;
    std::uint8_t drawn_hour_ = 0xFF;
    ClockTimers timers_;

    mutable std::mutex clock_lock_;
    ClockRecord clock_{};
};

void RTC_init();
ClockAo* RTC_getAO();
// Posts the start event.
void RTC_start(ClockAo* me);

// Getters and setters, callable from any thread.
void RTC_dateGet(ClockAo* me, ClockDate* out);
void RTC_timeGet(ClockAo* me, ClockTime* out);
int RTC_dateTimeGet(ClockAo* me, ClockRecord* out);
// The clock object's reading now (all zero, with a report, before it is built).
ClockRecord RTC_now();
// Replace the time (or the date), recompute the weekday, hand the record to
// the hardware clock and tell the object. Values out of range (a second of
// 60, the 30th of February, a year the hardware refuses) are refused with a
// report: 0; accepted 1.
int RTC_timeSet(ClockAo* me, const ClockTime& t);
int RTC_dateSet(ClockAo* me, const ClockDate& d);
// Moves the clock one hour forward (1) or back (0) for daylight saving.
void RTC_dstAdjust(ClockAo* me, std::uint8_t direction);

// Weekday 1 = Sunday .. 7 of a date (year since 2000).
std::uint8_t RTC_weekdayOf(std::uint8_t day, std::uint8_t month, std::uint8_t year);
