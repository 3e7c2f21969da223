#pragma once
// The periodic timers of the clock object: the work its one-second tick, its
// two-second and day time events and each new minute do beside keeping the
// time. They count the vats' on and use seconds of the day, roll the auto
// top-off counters over by hour and day, sound the filtration alarm, drive
// the wait-for-filter, clean-screen and quick-filter prompts, mark
// time-based filtrations as due, re-raise the recovery fault and keep track
// of the oil-quality sensor's age.
//
// Everything runs in the clock object's thread except the small functions
// below ClockTimers, which other threads call; the counters they touch are
// atomics of the one ClockTimers instance.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class ClockAo;

// What the periodic timers read from, and tell, the other subsystems. The
// program's table calls each function by its name through its subsystem's
// header; tests put their own table in place.
struct ClockTimerServices {
    // Vats, boards and the filtration machine.
    std::uint8_t (*vat_state)(std::uint8_t vat);             // VAT_stateGet
    std::uint32_t (*filter_main_state)();                    // FILTER_MAIN_stateGet
    std::uint8_t (*filter_main_vat)();                       // FILTER_MAIN_vatGet
    std::uint8_t (*oil_level_watch)(std::uint8_t vat);       // the valve board's preheat-monitor flag
    std::uint8_t (*recovery_fault_shown)(std::uint8_t vat);  // VAT_UI_recoveryFaultShownGet
    void (*error_set)(std::uint32_t id, std::uint32_t kind);

    // Screens and glue.
    std::int32_t (*current_screen)();
    int (*home_screen)();                                 // GUI_App_IsOnHomeScreen
    std::uint32_t (*vat_view_state)(std::uint32_t view);  // gCookVATSpecific_GetVATState
    std::uint32_t (*af_step)(std::uint32_t view);         // gCookVATSpecific_AF_GetStep
    std::uint8_t (*wait_for_filter_shown)();
    void (*filter_request3)();  // gFiltrationMenu_StartRequest3
    std::uint8_t (*clean_screen_mode)();
    void (*switch_clean_screen)();
    void (*invalidate_screen)();
    void (*hold_timers_tick)();
    void (*check_oqs_reading_due)();
    void (*check_oil_life)();             // gCheckUpdateForOilLife
    void (*cooks_remaining_indicator)();  // UI_UpdateCooksRemainingIndicator
    int (*filtration_blocked)();
    std::uint8_t (*other_vat_filtering)(std::uint8_t vat);
    std::int32_t (*actual_temp)(std::uint8_t vat);  // GUI_App_GetActualTempAO, whole degrees F
    std::uint32_t (*filter_busy)();                 // getFilterstatus
    std::uint8_t (*vat_filter_status)(std::uint8_t vat);
    int (*filter_off_time)();
    void (*set_oqs_sensor_flag)(std::uint8_t value);
    std::uint8_t (*previous_view_state)(std::uint8_t vat);  // Get_Previous_VATState
    void (*set_powered_off)(std::uint32_t view);            // gCookVATSpecific_SetPoweredOff

    // Sounds.
    void (*play_tune)(std::uint32_t tune);
    void (*stop_tune)(std::uint32_t tune);
    void (*key_beep)();

    // CAN messages and the upgrade.
    std::uint8_t (*oqs_oil_type_messages)();  // CAN_OQSOilTypeMsgCountGet
    void (*send_oqs_request)(std::uint8_t command);
    void (*send_on_times)();  // CAN_Send_Misc_OnTime
    void (*send_alarm)(std::uint8_t code, std::uint8_t vat, std::uint8_t on);
    void (*send_oqs_settings)();
    void (*auto_upgrade_monitor)();
};

// The table in use; nullptr puts the program's back.
const ClockTimerServices& RTC_timerServices();
void RTC_setTimerServices(const ClockTimerServices* services);
const ClockTimerServices& RTC_programTimerServices();

class ClockTimers {
public:
    ClockTimers();
    ~ClockTimers();
    ClockTimers(const ClockTimers&) = delete;
    ClockTimers& operator=(const ClockTimers&) = delete;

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

    // Limits and steps of the counters.
    static constexpr std::uint32_t STORE_EVERY_SECONDS = 3600;
    static constexpr std::uint8_t BATTERY_ON_SECONDS = 4;
    static constexpr std::uint8_t FILTER_ALARM_SECONDS = 30;
    static constexpr std::uint8_t CLEAN_COUNTDOWN_SECONDS = 30;
    static constexpr std::uint16_t OIL_LEVEL_WATCH_SECONDS = 180;
    static constexpr std::uint16_t IDLE_COUNT_LIMIT = 1800;
    static constexpr std::uint16_t DAY_TIMER_FIRINGS = 720;
    // Two-second units per hour and per minute.
    static constexpr std::int32_t TWO_SECONDS_PER_HOUR = 1800;
    static constexpr std::uint16_t TWO_SECONDS_PER_MINUTE = 30;

    // Clean-screen prompt steps.
    enum class CleanStep : std::uint8_t { Counting = 0, WaitingForQuiet = 1, Prompting = 2, Prompted = 3 };

    // Counters shared with other threads.
    std::array<std::atomic<std::uint32_t>, 2> on_seconds{};
    std::array<std::atomic<std::uint32_t>, 2> use_seconds{};
    std::atomic<std::uint16_t> idle_count{0};
    std::atomic<CleanStep> clean_step{CleanStep::Counting};
    std::atomic<std::int32_t> clean_prompt_count{0};
    std::atomic<std::int32_t> clean_delay_count{0};
    std::atomic<std::uint8_t> clean_countdown{CLEAN_COUNTDOWN_SECONDS};
    std::array<std::atomic<std::uint16_t>, 2> oil_level_watch{};
    std::atomic<std::uint8_t> sensor_refresh_pending{0};
    // oqssensortime runs in the clock's thread and in the CAN receive thread.
    std::mutex sensor_lock;

    std::uint16_t dayTimerCount() const { return day_timer_count_; }

private:
    void onAndUseSeconds();
    void topOffCounters(std::uint8_t day, std::uint8_t hour);
    void batteryOn();
    void filtrationAlarm();
    void oilLifeCheck();
    void waitForFilter();
    void cleanScreenSecond();
    void oilLevelWatch();
    void timeBasedFiltration(std::int32_t now);
    void recoveryFault(std::int32_t now);
    void idleCount();
    void cleanScreenPrompt();

    std::uint8_t battery_on_count_ = 0;
    std::uint8_t wait_for_filter_count_ = 0;
    std::uint8_t clean_beep_count_ = 0;  // wraps at 256
    std::uint8_t last_minute_ = 0xFF;
    std::uint64_t seconds_since_start_ = 0;
    std::uint8_t filter_alarm_count_ = 0;
    std::uint32_t filter_alarm_step_ = 0;
    bool filter_alarm_playing_ = false;
    std::uint16_t day_timer_count_ = 0;
};

// Clears the clock object's per-day counters after a change of day.
void RTC_dailyCountersReset(ClockAo* me);

// 1 when the quick-filter prompt is due, else 0.
std::uint8_t RTC_quickFilterPromptDue();
// The fryer is in use: the idle count starts again.
void RTC_idleTimerReset();
// 1 when the oil-quality measurement interval has passed since the last
// measurement (parameter 116); 0 while the sensor is disabled.
std::uint8_t RTC_oqsIntervalElapsed();
// The oil-quality sensor's age check (also run after a date set from CAN).
void oqssensortime();

// The clean screen's countdown (30 down to 0), and the reset of its prompt
// counters.
std::uint8_t RTC_cleanScreenCountdownGet();
void ResetCleanScreenParams();

// The oil-level (E65) watch count of a vat in seconds, and its reset to 0.
std::uint16_t RTC_e65DelayCounterGet(std::uint8_t vat);
void RTC_e65DelayCounterReset(std::uint8_t vat);
