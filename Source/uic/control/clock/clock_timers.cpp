/*
 * Turns the clock's ticks into counters, stored parameters, prompts and alarms. The tick handlers
 * of ClockTimers run small steps that read the fryer through the service table sv and the settings
 * through param, and keep their own counts between ticks. Steps pass results on through shared
 * state instead of calls: idleCount fills idle_count and timeBasedFiltration sets a due flag, and
 * RTC_quickFilterPromptDue later reads both. Free functions reach the counters through g_timers,
 * which is null while no instance exists, so they check it first. load must run before the ticks
 * begin, or the hourly store would replace the day's saved statistics with counts that started at
 * zero.
 */
#include "control/clock/clock_timers.h"

#include "can/can_send.h"
#include "can/oqs_messages.h"
#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/filtration/wait_for_filter.h"
#include "ui/app_flags.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "upgrade/auto_upgrade.h"

namespace {

// ---- parameters -----------------------------------------------------------------------------

// Time-based filtration of one vat: its last filtration (date and time), its
// interval in minutes and its due flag.
struct FilterDue {
    ParamId last;
    ParamId interval;
    ParamId due;
};
constexpr FilterDue DUE_RIGHT{LAST_FILTER_TIME_RIGHT, TIME_TO_FILTER_RIGHT, FILTER_TIME_DUE_RIGHT};
constexpr FilterDue DUE_LEFT{LAST_FILTER_TIME_LEFT, TIME_TO_FILTER_LEFT, FILTER_TIME_DUE_LEFT};

// Recovery fault of one vat: how often it recovered and when E45 was raised.
struct RecoveryFault {
    ParamId count;
    ParamId raised;
    std::uint32_t kind;
};
// Indexed directly by vat id in recoveryFault, so the left vat's row has to stay first.
constexpr std::array<RecoveryFault, 2> RECOVERY = {{
    {RECOVERY_FAULT_COUNT_LEFT, E45_TIME_LEFT, ERROR_KIND_LEFT},
    {RECOVERY_FAULT_COUNT_RIGHT, E45_TIME_RIGHT, ERROR_KIND_RIGHT},
}};
constexpr std::uint32_t RECOVERIES_BEFORE_SERVICE = 2;  // above: E45
constexpr std::int32_t RECOVERY_REPEAT_SECONDS = 3600;

// ---- codes ----------------------------------------------------------------------------------

constexpr std::uint8_t OQS_REQUEST_OIL_TYPES = 2;
constexpr std::uint32_t AF_STEP_PROMPT_FIRST = 2;
constexpr std::uint32_t AF_STEP_PROMPT_LAST = 3;
constexpr std::uint64_t OIL_LIFE_FIRST_CHECK = 30;
constexpr std::uint64_t OIL_LIFE_CHECK_EVERY = 3600;
constexpr std::uint8_t WAIT_CODE_REQUESTED = 10;
constexpr std::uint8_t WAIT_CODE_WAITING = 1;
constexpr std::uint8_t CLEAN_MODE_PROMPT = 0;
constexpr std::uint8_t CLEAN_MODE_COUNTDOWN = 1;
constexpr std::uint8_t CLEAN_BEEP_EVERY = 10;
constexpr std::int32_t IDLE_MIN_TEMPERATURE = 309;  // whole degrees F: above it the oil is hot enough
constexpr std::uint8_t SKIPPED_TYPE_COOKS = 1;
constexpr std::uint8_t SKIPPED_TYPE_TIME = 2;
constexpr std::uint8_t SKIPPED_TYPE_IDLE = 3;
constexpr std::uint8_t SMART_FILTER_OFF = 0;
constexpr std::uint8_t SMART_FILTER_INITIAL = 1;
constexpr std::uint8_t FILTER_PROMPT_BY_TIME = 1;

// Oil-quality sensor age: seconds from its installation.
constexpr std::int64_t SENSOR_AGEING = 1034 * SECONDS_PER_DAY;  // 34 months: the second stage begins
constexpr std::int64_t SENSOR_EXPIRED = 1095 * SECONDS_PER_DAY;  // 36 months: readings are disabled
constexpr std::int64_t SENSOR_SECOND_STAGE = 30 * SECONDS_PER_DAY;
// Makes the daily stages follow on from SENSOR_STAGE_AGEING: 30 days into the ageing period gives
// 30 - 27 = 3, the next day 4, and so on.
constexpr std::int64_t SENSOR_STAGE_OFFSET = 27;
constexpr std::uint8_t SENSOR_STAGE_NEW = 1;
constexpr std::uint8_t SENSOR_STAGE_AGEING = 2;
constexpr std::uint8_t SENSOR_STAGE_LAST = OQS_SENSOR_DAYS_DISABLED;
constexpr std::uint8_t OQS_ON = 1;
constexpr std::uint8_t OQS_OFF = 0;
constexpr std::uint8_t OQS_ENABLE_LAST = 3;
// Holds both limits to a day of 86400 seconds: 1095 x 86400 = 94608000 and 1034 x 86400 =
// 89337600.
static_assert(SENSOR_EXPIRED == 94608000 && SENSOR_AGEING == 89337600);

// ---- the instance and the services ------------------------------------------------------------

std::atomic<ClockTimers*> g_timers{nullptr};

// Filled by position, so the entries must keep the order of the fields in ClockTimerServices; two
// neighbours with the same signature would swap without a compile error. The lambdas fetch the
// subsystem's object at each call, not when the table is built, so the table does not depend on
// those objects existing at program start.
const ClockTimerServices kProgram = {
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [] { return FILTER_MAIN_stateGet(FILTER_MAIN_getAO()); },
    [] { return FILTER_MAIN_vatGet(FILTER_MAIN_getAO()); },
    VIB_preheatMonitorGet,
    [](std::uint8_t vat) { return VAT_UI_recoveryFaultShownGet(VAT_UI_getAO(vat)); },
    [](std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); },

    UI_GetCurrentScreen,
    GUI_App_IsOnHomeScreen,
    gCookVATSpecific_GetVATState,
    gCookVATSpecific_AF_GetStep,
    gWaitForFilter_IsWaitingShown,
    gFiltrationMenu_StartRequest3,
    gCleanScreen_GetMode,
    gCommon_SwitchCleanScreen,
    [] { UI_InvalidateScreen(); },
    gHoldTimers_Tick,
    UI_CheckOqsReadingDue,
    gCheckUpdateForOilLife,
    UI_UpdateCooksRemainingIndicator,
    GUI_App_IsFiltrationBlocked,
    GUI_App_IsOtherVatFiltering,
    GUI_App_GetActualTempAO,
    getFilterstatus,
    GUI_App_GetVatFilterStatus,
    GUI_App_IsFilterOffTime,
    setOQSSensorFlag,
    Get_Previous_VATState,
    gCookVATSpecific_SetPoweredOff,

    Play_Tune,
    Stop_Tune,
    [] { AUDIO_keyBeep(AUDIO_getAO(), 1); },

    CAN_OQSOilTypeMsgCountGet,
    [](std::uint8_t command) { CAN_Send_OQS_Request(command); },
    [] { CAN_Send_Misc_OnTime(); },
    [](std::uint8_t code, std::uint8_t vat, std::uint8_t on) { CAN_Send_Lon_Alarm_Status(code, vat, on); },
    [] { CAN_Send_OQS_Settings_Cmd(); },
    SWUP_autoUpgradeMonitor,
};
ServicesSlot<ClockTimerServices> sv{kProgram};

// ---- helpers ------------------------------------------------------------------------------------

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }

// Seconds since 2000 of a clock record, or of one stored as 7 bytes.
std::int32_t seconds_of(const ClockRecord& c)
{
    return rtc_seconds_since_2000(c);
}

ClockRecord stored_time(ParamId id)
{
    // The seven bytes go into the ClockRecord in stored order, so the field order of that struct
    // and the stored layout must match.
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> b{};
    NVM_paramGet(id, b.data());
    return ClockRecord{b[0], b[1], b[2], b[3], b[4], b[5], b[6]};
}

// Counts up by one while below the limit; false at the limit. Safe against
// the resets other threads make meanwhile.
template <typename T>
bool count_up_to(std::atomic<T>& counter, T limit)
{
    T c = counter.load();
    while (c < limit) {
        // A failed exchange loads the current value into c, and the loop tests it against the
        // limit again. If another thread resets the counter from 50 to 0 after the load, the
        // exchange fails, c becomes 0 and 1 is stored, so the reset is not overwritten by 51.
        if (counter.compare_exchange_weak(c, static_cast<T>(c + 1)))
            return true;
    }
    return false;
}

// The vat states that count as use in onAndUseSeconds. A vat held by the filtration machine is
// added there separately, whatever its own state says.
bool in_use(std::uint8_t state)
{
    return state == VAT_STATE_FILTER || state == VAT_STATE_ENERGY_SAVING || state == VAT_STATE_BOIL_OUT ||
           state == VAT_STATE_COOKING_BUSY;
}

bool split_fryer() { return param(VAT_LIB_SIZE) != 0; }

// The filtration side, the vats and the filter board leave the fryer quiet
// enough for a prompt.
bool filtration_quiet()
{
    // Only the right vat is asked, also on a split fryer. idleCount and cleanScreenPrompt both
    // build on this test and add their own conditions.
    return sv().filtration_blocked() == 0 && sv().vat_state(VAT_ID_RIGHT) != VAT_STATE_FAULTED &&
           sv().other_vat_filtering(VAT_ID_RIGHT) == 0 && sv().filter_busy() == 0;
}

// Switches the right vat's view to powered off only when its previous view state is 0; with any
// other previous state the view is left alone and nothing is traced.
void switch_view_off_unless_returning(const char* trace)
{
    if (sv().previous_view_state(VAT_ID_RIGHT) != 0)
        return;
    sv().set_powered_off(VAT_ID_RIGHT);
    debug_printf("%s", trace);
}

}  // namespace

const ClockTimerServices& RTC_timerServices() { return sv(); }

void RTC_setTimerServices(const ClockTimerServices* services)
{
    sv.set(services);
}

const ClockTimerServices& RTC_programTimerServices() { return kProgram; }

// ---- the counters -------------------------------------------------------------------------------

ClockTimers::ClockTimers() { g_timers.store(this); }

ClockTimers::~ClockTimers()
{
    // The pointer is cleared only if it still names this object, so destroying an older instance
    // does not unregister a newer one. The local copy is needed because a failed exchange writes
    // the value it found into it.
    ClockTimers* self = this;
    g_timers.compare_exchange_strong(self, nullptr);
}

void ClockTimers::load()
{
    use_seconds[VAT_ID_LEFT].store(NVM_dailyStatsGetValue(DAILY_STATS_USE_SECONDS_LEFT));
    on_seconds[VAT_ID_LEFT].store(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_LEFT));
    use_seconds[VAT_ID_RIGHT].store(NVM_dailyStatsGetValue(DAILY_STATS_USE_SECONDS_RIGHT));
    on_seconds[VAT_ID_RIGHT].store(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_RIGHT));
}

// Clears the running counts only; the saved statistics keep their values until the next store in
// onAndUseSeconds. Clearing the right vat's on count also restarts the hour that leads up to that
// store.
void ClockTimers::dailyCountersReset()
{
    for (std::size_t v = 0; v < on_seconds.size(); ++v) {
        on_seconds[v].store(0);
        use_seconds[v].store(0);
    }
}

void ClockTimers::secondTick(ClockAo& clock)
{
    // One copy of the clock serves the whole tick, so the day and hour handed to topOffCounters
    // belong to the same moment.
    const ClockRecord now = clock.clock();
    onAndUseSeconds();
    topOffCounters(now.day, now.hour);
    sv().hold_timers_tick();
    batteryOn();
    sv().check_oqs_reading_due();
    filtrationAlarm();
    oilLifeCheck();
    waitForFilter();
    cleanScreenSecond();
    oilLevelWatch();
}

void ClockTimers::onAndUseSeconds()
{
    const bool filtering = sv().filter_main_state() != FILTER_MAIN_IDLE;
    // The 0 is a filler while the machine is idle. It is also the left vat's id, so the comparison
    // below has to be guarded by filtering.
    const std::uint8_t filter_vat = filtering ? sv().filter_main_vat() : 0;
    for (std::uint8_t v = VAT_ID_LEFT; v <= VAT_ID_RIGHT; ++v) {
        on_seconds[v].fetch_add(1);
        // One condition covers both sources, so a vat whose state and filtration machine both
        // report filtering still gains one second, not two.
        if (in_use(sv().vat_state(v)) || (filtering && filter_vat == v))
            use_seconds[v].fetch_add(1);
    }
    // The right vat's on count paces the store for both vats. It follows the loaded value, not the
    // time since start: after loading 5000 the next store comes at 7200, 2200 seconds later.
    if (on_seconds[VAT_ID_RIGHT].load() % STORE_EVERY_SECONDS != 0)
        return;
    // A restart loses at most the seconds since this store.
    NVM_dailyStatsSetValue(DAILY_STATS_USE_SECONDS_LEFT, use_seconds[VAT_ID_LEFT].load());
    NVM_dailyStatsSetValue(DAILY_STATS_ON_SECONDS_LEFT, on_seconds[VAT_ID_LEFT].load());
    NVM_dailyStatsSetValue(DAILY_STATS_USE_SECONDS_RIGHT, use_seconds[VAT_ID_RIGHT].load());
    NVM_dailyStatsSetValue(DAILY_STATS_ON_SECONDS_RIGHT, on_seconds[VAT_ID_RIGHT].load());
    sv().send_on_times();
}

// Only a difference of exactly one hour or day rolls the counters over; any
// other change (midnight for the hour, the first of a month for the day, a
// clock set) clears them.
void ClockTimers::topOffCounters(std::uint8_t day, std::uint8_t hour)
{
    // Days of a month start at 1, so a stored 0 means that no day has been recorded yet. With day
    // and hour set here, both differences below are 0 and this pass moves no counter.
    if (param(ATO_LAST_DAY) == 0) {
        NVM_paramSetValue(ATO_LAST_DAY, day);
        NVM_paramSetValue(ATO_LAST_HOUR, hour);
        debug_printf("\nIn APP RTC \nInitialize date and hour ");
    }
    // The cast makes a step backwards a large number: from the 14th to the 15th gives 1, while
    // from the 31st to the 1st gives 1 - 31 = -30, which becomes 226 and takes the clearing
    // branch.
    const auto days = static_cast<std::uint8_t>(day - param(ATO_LAST_DAY));
    // The current counters are taken and cleared in one step each: the
    // filter board's top-off adds to them from its own thread.
    if (days == 1) {
        NVM_paramSetValue(ATO_LAST_DAY_SECONDS, NVM_paramExchangeValue(ATO_DAY_SECONDS, 0));
        NVM_paramSetValue(ATO_LAST_HOUR_SECONDS, NVM_paramExchangeValue(ATO_HOUR_SECONDS, 0));
    } else if (days > 1) {
        for (ParamId id : {ATO_LAST_HOUR_SECONDS, ATO_LAST_DAY_SECONDS, ATO_HOUR_SECONDS, ATO_DAY_SECONDS})
            NVM_paramSetValue(id, 0);
        debug_printf("\nIn APP RTC \nReset date timer since not expected ");
    }
    // Recording the hour here as well makes the hour difference below 0 after any change of day.
    // Otherwise midnight, 0 - 23 = 233, would clear the hour counters that the day branch has just
    // rolled over.
    if (days != 0) {
        NVM_paramSetValue(ATO_LAST_DAY, day);
        NVM_paramSetValue(ATO_LAST_HOUR, hour);
    }
    // The parameter is read again because the day step may just have changed it.
    const auto hours = static_cast<std::uint8_t>(hour - param(ATO_LAST_HOUR));
    if (hours == 1) {
        NVM_paramSetValue(ATO_LAST_HOUR_SECONDS, NVM_paramExchangeValue(ATO_HOUR_SECONDS, 0));
    } else if (hours > 1) {
        NVM_paramSetValue(ATO_HOUR_SECONDS, 0);
        NVM_paramSetValue(ATO_LAST_HOUR_SECONDS, 0);
        debug_printf("\nIn APP RTC \nReset hour timer since not expected ");
    }
    if (hours != 0)
        NVM_paramSetValue(ATO_LAST_HOUR, hour);
}

// After the first seconds the sensor is asked for its oil types every second
// until it has sent one.
void ClockTimers::batteryOn()
{
    // The first four ticks only count, so the fifth is the earliest that can send a request.
    if (battery_on_count_ < BATTERY_ON_SECONDS) {
        ++battery_on_count_;
        debug_printf("batteryOnCount = %d", battery_on_count_);
    } else if (sv().oqs_oil_type_messages() == 0) {
        sv().send_oqs_request(OQS_REQUEST_OIL_TYPES);
    }
}

// While vat 1 filters and vat 0's view prompts in its automatic-filtration
// panel, the prompt tune sounds after 30 s on the same step.
void ClockTimers::filtrationAlarm()
{
    // Does nothing while the tune is silent, so the code below can call it every second without
    // sending repeated stops.
    const auto stop = [this](const char* trace) {
        if (!filter_alarm_playing_)
            return;
        sv().stop_tune(TUNE_CHANGE_FILTER);
        filter_alarm_playing_ = false;
        debug_printf("%s", trace);
    };
    const std::uint32_t step = sv().af_step(VAT_ID_LEFT);
    const bool prompting = sv().vat_state(VAT_ID_RIGHT) == VAT_STATE_FILTER &&
                           sv().vat_view_state(VAT_ID_LEFT) == ngVAT_AFState && step >= AF_STEP_PROMPT_FIRST &&
                           step <= AF_STEP_PROMPT_LAST;
    // Step 0 is outside the prompting range of 2 to 3, so the next prompt is taken as a new step
    // and gets its full 30 seconds.
    if (!prompting) {
        filter_alarm_count_ = 0;
        filter_alarm_step_ = 0;
        stop(sv().vat_state(VAT_ID_RIGHT) == VAT_STATE_FILTER ? "filterAudioPlaying false 2"
                                                           : "filterAudioPlaying false 3");
        return;
    }
    // Moving from step 2 to step 3 silences the tune and starts the wait again. The count is
    // raised in this same tick, so the tune starts on the 30th second of a step.
    if (step != filter_alarm_step_) {
        filter_alarm_step_ = step;
        filter_alarm_count_ = 0;
        stop("filterAudioPlaying false 1");
    }
    if (filter_alarm_count_ < FILTER_ALARM_SECONDS)
        ++filter_alarm_count_;
    // The count stays at 30 while the step lasts, so it is the playing flag that keeps the tune
    // from being started again each second.
    if (filter_alarm_count_ == FILTER_ALARM_SECONDS && !filter_alarm_playing_) {
        sv().play_tune(TUNE_CHANGE_FILTER);
        filter_alarm_playing_ = true;
        debug_printf("filterAudioPlaying true");
    }
}

void ClockTimers::oilLifeCheck()
{
    ++seconds_since_start_;
    // Lets the check through at second 30 and then at 3600, 7200 and so on, counted from the start
    // of ticking and not from the clock's time, so setting the clock does not move it.
    if (seconds_since_start_ != OIL_LIFE_FIRST_CHECK && seconds_since_start_ % OIL_LIFE_CHECK_EVERY != 0)
        return;
    debug_printf("gCountSecondUpdate %lu", static_cast<unsigned long>(seconds_since_start_));
    sv().check_oil_life();
}

// While the wait-for-filter page shows, the filtration is asked for again
// every 2 x node + 3 seconds, so the boards do not ask at the same moment.
void ClockTimers::waitForFilter()
{
    if (sv().wait_for_filter_shown() != 1) {
        wait_for_filter_count_ = 0;
        return;
    }
    ++wait_for_filter_count_;
    // Node 1 waits 2 x 1 + 3 = 5 seconds and node 2 waits 7.
    if (wait_for_filter_count_ < 2 * param(UI_NODE_ID) + 3)
        return;
    // Cleared before the code is examined, so a pass that sends no request also waits a full
    // period before looking again.
    wait_for_filter_count_ = 0;
    const std::uint32_t code = param(FILTER_SYSTEM_CODE);
    // Code 10 asks again whatever the subcode; code 1 asks again only while the subcode is not 1.
    if (code == WAIT_CODE_REQUESTED || (code == WAIT_CODE_WAITING && param(FILTER_SYSTEM_SUBCODE) != 1))
        sv().filter_request3();
}

void ClockTimers::cleanScreenSecond()
{
    // Leaving the screen restarts the beep rhythm but keeps the countdown where it was.
    if (sv().current_screen() != SCREEN_CLEAN_SCREEN) {
        clean_beep_count_ = 0;
        return;
    }
    const std::uint8_t mode = sv().clean_screen_mode();
    if (mode == CLEAN_MODE_PROMPT) {
        ++clean_beep_count_;
        if (clean_beep_count_ % CLEAN_BEEP_EVERY == 0)
            sv().key_beep();
    } else if (mode == CLEAN_MODE_COUNTDOWN) {
        const std::uint8_t left = clean_countdown.load();
        // From 30 the count reaches 0 after 30 ticks, each followed by a redraw. The tick after
        // that sets it back to 30 for the next run and switches the screen.
        if (left > 0) {
            clean_countdown.store(static_cast<std::uint8_t>(left - 1));
            sv().invalidate_screen();
        } else {
            clean_countdown.store(CLEAN_COUNTDOWN_SECONDS);
            sv().switch_clean_screen();
        }
    }
}

// A cleared flag pauses the count but does not reset it; RTC_e65DelayCounterReset does that. Each
// count stops at 180.
void ClockTimers::oilLevelWatch()
{
    for (std::uint8_t v = VAT_ID_LEFT; v <= VAT_ID_RIGHT; ++v)
        if (sv().oil_level_watch(v) != 0)
            count_up_to(oil_level_watch[v], OIL_LEVEL_WATCH_SECONDS);
}

void ClockTimers::afterAdvance(ClockAo& clock)
{
    const ClockRecord c = clock.clock();
    // last_minute_ starts at 0xFF, which is no real minute, so the first call runs the checks at
    // once. Later any difference counts, including a clock set backwards.
    if (c.minute == last_minute_)
        return;
    last_minute_ = c.minute;
    debug_printf("last_min = %d\n", c.minute);
    const std::int32_t now = seconds_of(c);
    timeBasedFiltration(now);
    recoveryFault(now);
}

void ClockTimers::timeBasedFiltration(std::int32_t now)
{
    if (param(FILTER_PROMPT_TYPE) != FILTER_PROMPT_BY_TIME)
        return;
    const auto check = [now](const FilterDue& f) {
        // A flag that is already set is left alone; this code sets it but does not clear it.
        if (param(f.due) == 1)
            return;
        // Unsigned: a last filtration in the future counts as very long ago.
        const auto elapsed = static_cast<std::uint32_t>(now - seconds_of(stored_time(f.last)));
        // Whole minutes are compared and must exceed the interval: with 60, an elapsed 3659
        // seconds still gives 60 and is not due, while 3660 gives 61 and is.
        if (elapsed / 60 <= param(f.interval))
            return;
        NVM_paramSetValue(f.due, 1);
        debug_printf(" 1 hr Timer reahced jjjjjj ");
    };
    // The right vat is checked on every fryer, the left one only on a split fryer.
    if (split_fryer())
        check(DUE_LEFT);
    check(DUE_RIGHT);
}

// Once the vat recovered more than twice, E45 is asked for again every minute
// from an hour after it was raised (the error manager ignores repeats).
void ClockTimers::recoveryFault(std::int32_t now)
{
    for (std::uint8_t v = VAT_ID_LEFT; v <= VAT_ID_RIGHT; ++v) {
        const RecoveryFault& r = RECOVERY[v];
        // Each vat is judged by itself, so one that fails a condition does not keep the other from
        // being reported.
        if (sv().home_screen() == 0 || sv().vat_state(v) != VAT_STATE_READY || sv().recovery_fault_shown(v) != 0 ||
            param(r.count) <= RECOVERIES_BEFORE_SERVICE)
            continue;
        const std::int32_t raised = seconds_of(stored_time(r.raised));
        // Stays quiet for the first hour after the stored time. If that time lies in the future
        // because the clock was set back, the fault is reported at once instead of being held back
        // until then.
        if (now >= raised && now - raised < RECOVERY_REPEAT_SECONDS)
            continue;
        sv().error_set(VAT_ERROR_E45, r.kind);
        sv().send_alarm(ALARM_RECOVERY_FAULT, v, 1);
    }
}

void ClockTimers::twoSecondTick(ClockAo&)
{
    sv().cooks_remaining_indicator();
    idleCount();
    cleanScreenPrompt();
    sv().auto_upgrade_monitor();
}

// Two-second units in which the hot fryer could be filtered but nothing
// happens; the quick-filter prompt waits for them.
void ClockTimers::idleCount()
{
    const std::uint32_t smart = param(SYS_KT2600_SMART_FILTER_STATE);
    const bool idle = filtration_quiet() && sv().actual_temp(VAT_ID_RIGHT) > IDLE_MIN_TEMPERATURE &&
                      sv().vat_filter_status(VAT_ID_RIGHT) != 0 && smart != SMART_FILTER_OFF &&
                      sv().filter_off_time() == 0 &&
                      (param(SKIPPED_FILTER_TYPE) == SKIPPED_TYPE_IDLE || smart == SMART_FILTER_INITIAL);
    if (idle) {
        // The count stops at 1801 units of two seconds, just over an hour.
        // RTC_quickFilterPromptDue compares it with minutes x 30, so the longest delay it can
        // reach is 60 minutes, 60 x 30 = 1800.
        if (count_up_to(idle_count, static_cast<std::uint16_t>(IDLE_COUNT_LIMIT + 1)))
            debug_printf("TwoSecTick %d", idle_count.load());
    } else if (idle_count.exchange(0) != 0) {
        debug_printf("Reset the Idle timer");
        debug_printf("TWO_SEC_TICK : Reset the Idle timer");
    }
}

void ClockTimers::cleanScreenPrompt()
{
    const std::uint32_t hours = param(CLEAN_SCREEN_TIME_HRS);
    // With 0 hours the prompt is off, and the step and its counts stay as they are.
    if (hours == 0)
        return;
    // One step runs per tick, so a change of step takes effect two seconds later. The order is
    // Counting, WaitingForQuiet, Prompting, Prompted.
    switch (clean_step.load()) {
    case CleanStep::Counting:
        // fetch_add returns the value before the addition, hence the + 1. A setting of 2 hours is
        // reached on the tick that brings the count to 3600.
        if (clean_prompt_count.fetch_add(1) + 1 >= static_cast<std::int32_t>(hours) * TWO_SECONDS_PER_HOUR)
            clean_step.store(CleanStep::WaitingForQuiet);
        break;
    case CleanStep::WaitingForQuiet: {
        // The fryer must stay quiet for the initial delay before the prompt.
        const auto delay = static_cast<std::int32_t>(param(INITIAL_DELAY_TIMER) * TWO_SECONDS_PER_MINUTE);
        const std::uint8_t state = sv().vat_state(VAT_ID_RIGHT);
        const bool quiet = filtration_quiet() && state != VAT_STATE_COOKING_BUSY && state != VAT_STATE_MELT &&
                           state != VAT_STATE_LOW_TEMP;
        // The quiet time has to be unbroken: with a delay of 5 minutes, 150 quiet ticks in a row
        // are needed, and one busy tick starts them again from 0.
        if (quiet && clean_delay_count.load() <= delay) {
            // Reached also with no delay at all, so a delay of 0 prompts at once.
            if (clean_delay_count.fetch_add(1) + 1 >= delay)
                clean_step.store(CleanStep::Prompting);
        } else {
            clean_delay_count.store(0);
            debug_printf("CLEANSCREEN_RUNDELAYTIMER Reset");
        }
        break;
    }
    case CleanStep::Prompting:
        // The prompt is held back, without a time limit, until the home screen is showing.
        if (sv().home_screen() != 0) {
            sv().switch_clean_screen();
            clean_step.store(CleanStep::Prompted);
        }
        break;
    // Nothing more happens until ResetCleanScreenParams returns the step to Counting.
    case CleanStep::Prompted:
        break;
    }
}

void ClockTimers::dayTimerTick(ClockAo&)
{
    // The first 720 firings only count; the 721st clears the count and runs the sensor's age
    // check.
    if (day_timer_count_ < DAY_TIMER_FIRINGS) {
        ++day_timer_count_;
        debug_printf("\nRunning 1 dAY timer %d", day_timer_count_);
        return;
    }
    day_timer_count_ = 0;
    debug_printf("\nResetting 1 DAY minute timer");
    oqssensortime();
}

// ---- the functions other threads call -------------------------------------------------------------

void RTC_dailyCountersReset(ClockAo* me)
{
    if (me != nullptr)
        me->timers().dailyCountersReset();
}

std::uint8_t RTC_quickFilterPromptDue()
{
    const ClockTimers* t = g_timers.load();
    // Without a clock object the idle time counts as 0, so a delay above 0 is not yet over.
    const std::uint32_t idle = t != nullptr ? t->idle_count.load() : 0;
    const std::uint32_t smart = param(SYS_KT2600_SMART_FILTER_STATE);
    const std::uint32_t initial_delay = param(INITIAL_DELAY_TIMER);
    if (smart == SMART_FILTER_OFF)
        return 0;
    if (smart == SMART_FILTER_INITIAL) {
        if (initial_delay == 0)
            return 1;
        // A delay of 5 minutes needs 5 x 30 = 150 idle units. In this state the skipped-filter
        // settings below are not looked at.
        if (idle < initial_delay * ClockTimers::TWO_SECONDS_PER_MINUTE)
            return 0;
        debug_printf("Quick Filter Initial delay Timer Expired");
        return 1;
    }
    // A skipped delay of 0 is due at once, since 0 >= 0. The tests further down can make the
    // prompt due before this delay has run out.
    if (idle >= param(SKIPPED_DELAY_TIME) * ClockTimers::TWO_SECONDS_PER_MINUTE) {
        debug_printf("Quick Filter Skipped delay Timer Expired");
        return 1;
    }
    const std::uint32_t skipped = param(SKIPPED_FILTER_TYPE);
    if (skipped != SKIPPED_TYPE_COOKS && skipped != SKIPPED_TYPE_TIME)
        return 0;
    // Applies to both remaining types, cooks and time: no cooks left before the right vat's
    // filtration makes the prompt due.
    if (param(COOKS_TO_FILTER_RIGHT) == 0) {
        debug_printf("Quick Filter Skipped percent or cook");
        return 1;
    }
    // Only the time type uses the flag set by timeBasedFiltration, and only while prompting by
    // time is still selected, so a flag left from earlier has no effect after the setting changes.
    if (skipped == SKIPPED_TYPE_TIME && param(FILTER_TIME_DUE_RIGHT) != 0 &&
        param(FILTER_PROMPT_TYPE) == FILTER_PROMPT_BY_TIME) {
        debug_printf("Quick Filter Time based skipped prompt");
        return 1;
    }
    return 0;
}

void RTC_idleTimerReset()
{
    if (ClockTimers* t = g_timers.load())
        t->idle_count.store(0);
    debug_printf("Reset the Idle timer");
}

std::uint8_t RTC_oqsIntervalElapsed()
{
    const std::uint32_t enable = param(OQS_ENABLE);
    if (enable < OQS_ON || enable > OQS_ENABLE_LAST) {
        debug_printf("OQS disabled....\n");
        return 0;
    }
    const ClockRecord now = RTC_now();
    // 1 hour and 30 minutes give 3600 + 1800 = 5400 seconds. An interval of 0 counts as elapsed on
    // every call.
    const std::uint32_t interval = param(OQS_DISPOSE_DELAY_TIME_HRS) * 3600 + param(OQS_DISPOSE_DELAY_TIME_MIN) * 60;
    // Unsigned as for the filtration's due time: a measurement stamped in the
    // future (the clock was set back) does not hold the next one back.
    const auto elapsed = static_cast<std::uint32_t>(seconds_of(now) - seconds_of(stored_time(OQS_LAST_MEASUREMENT)));
    return elapsed >= interval ? 1 : 0;
}

void oqssensortime()
{
    ClockTimers* t = g_timers.load();
    if (t == nullptr) {
        UIC_TRACE("no clock");
        return;
    }
    // Held until the function returns, so that reading the stage, deciding and writing it back
    // form one step. The mutex is not recursive: nothing called from here may call oqssensortime
    // again on the same thread.
    const std::lock_guard lock(t->sensor_lock);
    const std::uint32_t stage = param(OQS_SENSOR_DAYS);
    debug_printf("%s %d oqs_sensor_flow %d", __func__, __LINE__, static_cast<int>(stage));
    // Stage 0 and stages above the last are not tracked: neither the stage nor the enable setting
    // changes.
    if (stage == 0 || stage > SENSOR_STAGE_LAST) {
        debug_printf("else do nothing in oqssensortime function");
        return;
    }
    const ClockRecord installed = stored_time(OQS_SENSOR_INSTALLED_DATE);
    ClockDate today{};
    RTC_dateGet(RTC_getAO(), &today);
    // Only the dates count, so the age grows in whole days whatever the time of installation. The
    // cast makes the subtraction and the later multiplication by seconds 64 bits wide.
    const std::int64_t days = static_cast<std::int64_t>(rtc_day_number(today.day, today.month, today.year)) -
                              rtc_day_number(installed.day, installed.month, installed.year);
    const std::int64_t age = days * SECONDS_PER_DAY;
    debug_printf("DifferenceTimestamp :%lld\n", static_cast<long long>(age));
    // A date before the installation gives no usable age, so the stored stage stays as it is.
    if (days < 0) {
        UIC_TRACE("the date lies before the sensor's installation");
        return;
    }

    if (age >= SENSOR_EXPIRED) {
        sv().set_oqs_sensor_flag(1);
        NVM_paramSetValue(OQS_SENSOR_DAYS, SENSOR_STAGE_LAST);
        NVM_paramSetValue(OQS_ENABLE, OQS_OFF);
        // The exchange returns the old flag, so only the first expired pass switches the view,
        // while later passes still write the parameters and redraw. The flag starts at 0 in a new
        // ClockTimers, so this can happen once more after a restart.
        if (t->sensor_refresh_pending.exchange(1) == 0)
            switch_view_off_unless_returning("\nRefresh for OQS disabled after 36 months");
        sv().invalidate_screen();
        return;
    }
    if (age >= SENSOR_AGEING) {
        const std::int64_t into = age - SENSOR_AGEING;
        // Worked through: ages of 1034 to 1063 days give stage 2, day 1064 gives 30 - 27 = 3, and
        // day 1094, the last before expiry, gives 60 - 27 = 33.
        const auto next = static_cast<std::uint32_t>(into < SENSOR_SECOND_STAGE
                                                         ? SENSOR_STAGE_AGEING
                                                         : into / SECONDS_PER_DAY - SENSOR_STAGE_OFFSET);
        // Writes and signals only when the stage changes, so repeated checks on the same day leave
        // the parameter alone.
        if (next != stage) {
            debug_printf("oqs_sensor days %d, prev days %d", static_cast<int>(next), static_cast<int>(stage));
            NVM_paramSetValue(OQS_SENSOR_DAYS, next);
            sv().set_oqs_sensor_flag(1);
            debug_printf("oqs_sensor_flow DB value %d", static_cast<int>(next));
            if (next == SENSOR_STAGE_LAST) {
                switch_view_off_unless_returning("\nRefresh for OQS disabled");
                sv().invalidate_screen();
            }
        }
        // Arms the expired branch again: if the date moves back into this period and the sensor
        // expires later, the view is switched once more.
        if (t->sensor_refresh_pending.exchange(0) != 0)
            debug_printf("oqs_sensor refresh ");
        return;
    }
    debug_printf("still not reached 34 months");
    // A young sensor already at stage 1 needs nothing. Going on means that the stage was higher
    // while the age is now below 1034 days, as after a new installation date, so the sensor starts
    // over at stage 1 and is switched on again.
    if (stage == SENSOR_STAGE_NEW)
        return;
    NVM_paramSetValue(OQS_SENSOR_DAYS, SENSOR_STAGE_NEW);
    NVM_paramSetValue(OQS_ENABLE, OQS_ON);
    sv().send_oqs_settings();
    switch_view_off_unless_returning("\nRefresh for OQS disabled");
    sv().invalidate_screen();
}

std::uint8_t RTC_cleanScreenCountdownGet()
{
    const ClockTimers* t = g_timers.load();
    // Without a clock object the full 30 is returned, the same value a fresh countdown has.
    return t != nullptr ? t->clean_countdown.load() : ClockTimers::CLEAN_COUNTDOWN_SECONDS;
}

void ResetCleanScreenParams()
{
    if (ClockTimers* t = g_timers.load()) {
        // Brings the prompt back to its first step from any other, including Prompted. The
        // 30-second countdown of the clean screen is separate and keeps its value.
        t->clean_step.store(ClockTimers::CleanStep::Counting);
        t->clean_prompt_count.store(0);
        t->clean_delay_count.store(0);
    }
    debug_printf("ResetCleanScreenParams");
}

std::uint16_t RTC_e65DelayCounterGet(std::uint8_t vat)
{
    const ClockTimers* t = g_timers.load();
    // A missing clock object and a vat number outside the array both read as 0, which looks the
    // same as a watch that has not started.
    return t != nullptr && vat < t->oil_level_watch.size() ? t->oil_level_watch[vat].load() : 0;
}

void RTC_e65DelayCounterReset(std::uint8_t vat)
{
    ClockTimers* t = g_timers.load();
    if (t != nullptr && vat < t->oil_level_watch.size())
        t->oil_level_watch[vat].store(0);
}
