// The clock object's periodic timers: on and use seconds, the top-off hour
// and day counters, the one-second prompts and alarms, the per-minute
// time-based filtration and recovery fault, the two-second idle count and
// clean-screen prompt, the quick-filter prompt, the day timer and the
// oil-quality sensor's age. The rest of the fryer is a table of stand-ins.
#include "clock_fixture.h"
#include "control/errors/error_codes.h"
#include "control/vat/vat_manager.h"
#include "params/daily_stats.h"
#include "platform/byte_order.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/screen_ids.h"

#include <array>
#include <vector>

namespace {

// What the rest of the fryer shows the timers, and what they asked of it.
struct World {
    // Index 0 is the left vat and index 1 the right one, here and in the other two-element arrays,
    // as the left and right counters of the tests show.
    std::array<std::uint8_t, 2> vat_state{};
    // With the default of 1 a vat counts use seconds by its own state alone. With 5 the vat named
    // in filter_vat counts them too, even when its own state is off.
    std::uint32_t filter_state = 1;
    std::uint8_t filter_vat = 0;
    std::array<std::uint8_t, 2> watch{};
    std::array<std::uint8_t, 2> fault_shown{};
    std::int32_t screen = SCREEN_HOME;
    std::array<std::uint32_t, 2> view_state{};
    std::uint32_t af_step = 0;
    std::uint8_t waiting_shown = 0;
    std::uint8_t clean_mode = 0;
    // The defaults from here to off_time describe a fryer that is free to filter, so the idle
    // count can rise from them without further set-up. A test changes one of them to see the count
    // cleared, for instance temp from 350 to 309.
    int blocked = 0;
    std::uint8_t other_filtering = 0;
    std::int32_t temp = 350;
    std::uint32_t busy = 0;
    std::uint8_t vat_filter_status = 1;
    int off_time = 0;
    // Zero lets the sensor's view be powered off when its stage changes to the first or the last
    // one. The sensor age test sets 3 to see that the call is then left out.
    std::uint8_t previous_view = 0;
    std::uint8_t oil_type_messages = 0;

    // Calls made.
    int hold_ticks = 0, reading_checks = 0, oil_life_checks = 0, indicator_updates = 0, upgrade_checks = 0;
    // These counters and the vectors below only grow. A test that needs the calls of one stretch
    // alone clears them first or compares with the number reached so far.
    int filter_requests = 0, clean_switches = 0, invalidates = 0, beeps = 0, on_time_sends = 0, settings_sends = 0;
    int powered_off = 0;
    std::vector<std::uint8_t> oqs_requests;
    std::vector<std::uint32_t> tunes_played, tunes_stopped;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> errors;  // id, kind
    std::vector<std::array<std::uint8_t, 3>> alarms;
    std::vector<std::uint8_t> sensor_flags;
};
World w;

// The entries are matched to the members of ClockTimerServices by position, and many share one
// signature. Two swapped entries would still compile and would count calls in the wrong field, so
// a new service must go in at its member's place. The getters indexed by vat answer 0 for a vat
// above 1 instead of reading past their two-element arrays.
const ClockTimerServices kWorld = {
    [](std::uint8_t v) { return v < 2 ? w.vat_state[v] : std::uint8_t{0}; },
    [] { return w.filter_state; },
    [] { return w.filter_vat; },
    [](std::uint8_t v) { return v < 2 ? w.watch[v] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? w.fault_shown[v] : std::uint8_t{0}; },
    [](std::uint32_t id, std::uint32_t kind) { w.errors.emplace_back(id, kind); },

    [] { return w.screen; },
    [] { return w.screen == SCREEN_HOME ? 1 : 0; },
    [](std::uint32_t v) { return v < 2 ? w.view_state[v] : 0U; },
    [](std::uint32_t) { return w.af_step; },
    [] { return w.waiting_shown; },
    [] { ++w.filter_requests; },
    [] { return w.clean_mode; },
    [] { ++w.clean_switches; },
    [] { ++w.invalidates; },
    [] { ++w.hold_ticks; },
    [] { ++w.reading_checks; },
    [] { ++w.oil_life_checks; },
    [] { ++w.indicator_updates; },
    [] { return w.blocked; },
    [](std::uint8_t) { return w.other_filtering; },
    [](std::uint8_t) { return w.temp; },
    [] { return w.busy; },
    [](std::uint8_t) { return w.vat_filter_status; },
    [] { return w.off_time; },
    [](std::uint8_t v) { w.sensor_flags.push_back(v); },
    [](std::uint8_t) { return w.previous_view; },
    [](std::uint32_t) { ++w.powered_off; },

    [](std::uint32_t t) { w.tunes_played.push_back(t); },
    [](std::uint32_t t) { w.tunes_stopped.push_back(t); },
    [] { ++w.beeps; },

    [] { return w.oil_type_messages; },
    [](std::uint8_t c) { w.oqs_requests.push_back(c); },
    [] { ++w.on_time_sends; },
    [](std::uint8_t c, std::uint8_t v, std::uint8_t on) { w.alarms.push_back({c, v, on}); },
    [] { ++w.settings_sends; },
    [] { ++w.upgrade_checks; },
};

// second, minute, hour, day, month, year since 2000, weekday
ClockRecord at(int year, int month, int day, int hour, int minute, int second)
{
    // The year is kept as an offset from 2000 in one byte, so the helper suits years from 2000 to
    // 2255. The weekday is worked out from the date rather than passed in, so a record cannot
    // carry one that contradicts it. For example at(2024, 3, 10, 14, 30, 0) gives 0, 30, 14, 10,
    // 3, 24 and the weekday of that date.
    return ClockRecord{static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(minute),
                       static_cast<std::uint8_t>(hour),   static_cast<std::uint8_t>(day),
                       static_cast<std::uint8_t>(month),  static_cast<std::uint8_t>(year - 2000),
                       RTC_weekdayOf(static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                                     static_cast<std::uint8_t>(year - 2000))};
}

// Stores a time the way the timers read it back, as the seven bytes rtc_to_bytes makes.
// NVM_paramSet gets a bare pointer without a length, so id has to name a parameter of that size.
void store_time(ParamId id, const ClockRecord& r)
{
    std::array<std::uint8_t, 7> b{};
    rtc_to_bytes(r, b.data());
    NVM_paramSet(id, b.data());
}

class ClockTimersTest : public ClockFixture {
protected:
    ClockTimersTest()
    {
        // The base constructor has already reset the parameters and the hardware clock. This drops
        // the state and the recorded calls of the test before.
        w = World{};
        RTC_setTimerServices(&kWorld);
    }
    ~ClockTimersTest() override { RTC_setTimerServices(nullptr); }

    // Starts the object (after a test has set what it loads at start) and
    // runs its first second, in which today's statistics take its date.
    void start()
    {
        // The totals a test sees include this first second. After start() and seconds(3), for
        // example, the hold timers have run four times.
        startClock();
        seconds(1);
    }
    // Moves the clock without a change of day.
    void set_clock(const ClockRecord& r) { clock->setClock(r); }
    ClockTimers& timers() { return clock->timers(); }
    // The per-minute work at the given time.
    void minute_at(const ClockRecord& r)
    {
        // The time has to be set first, because afterAdvance works from the time the clock object
        // holds. No tick is published, so the given minute is handled once and the seconds do not
        // move.
        set_clock(r);
        timers().afterAdvance(*clock);
    }
    void two_second_events(unsigned n)
    {
        // One call stands for two seconds, so 30 calls make a minute and 1800 an hour.
        for (unsigned i = 0; i < n; ++i)
            timers().twoSecondTick(*clock);
    }
};

// ---- on and use seconds -------------------------------------------------------------------------

TEST_F(ClockTimersTest, OnAndUseSecondsCountWhileTheVatIsInUseOrFiltered)
{
    start();
    struct Case {
        std::uint8_t state;
        std::uint32_t filter_state;
        std::uint8_t filter_vat;
        bool left_used, right_used;
    };
    // The last two columns say whether the left and the right vat count use seconds. A cooking vat
    // counts in its busy state but not in VAT_STATE_COOKING. In the rows with filter state 5 both
    // vats are off and just the one being filtered counts. On seconds rise in every row, even for
    // a vat that is off.
    const Case cases[] = {
        {VAT_STATE_READY, 1, 0, false, false},         {VAT_STATE_FILTER, 1, 0, true, true},
        {VAT_STATE_ENERGY_SAVING, 1, 0, true, true}, {VAT_STATE_BOIL_OUT, 1, 0, true, true},
        {VAT_STATE_COOKING_BUSY, 1, 0, true, true},  {VAT_STATE_COOKING, 1, 0, false, false},
        {VAT_STATE_OFF, 5, 0, true, false},          {VAT_STATE_OFF, 5, 1, false, true},
        {VAT_STATE_MELT, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        // Drops the second counted by start() and those of the case before, so each case expects
        // exactly 3.
        timers().dailyCountersReset();
        w.vat_state = {c.state, c.state};
        w.filter_state = c.filter_state;
        w.filter_vat = c.filter_vat;
        seconds(3);
        EXPECT_EQ(timers().on_seconds[0].load(), 3U);
        EXPECT_EQ(timers().on_seconds[1].load(), 3U);
        EXPECT_EQ(timers().use_seconds[0].load(), c.left_used ? 3U : 0U) << int(c.state) << " " << c.filter_state;
        EXPECT_EQ(timers().use_seconds[1].load(), c.right_used ? 3U : 0U) << int(c.state) << " " << c.filter_state;
    }
}

TEST_F(ClockTimersTest, TheCountersStartFromTodaysRecordAndAreStoredEveryFullHour)
{
    NVM_dailyStatsSetValue(DAILY_STATS_USE_SECONDS_LEFT, 100);
    NVM_dailyStatsSetValue(DAILY_STATS_ON_SECONDS_LEFT, 3000);
    NVM_dailyStatsSetValue(DAILY_STATS_USE_SECONDS_RIGHT, 200);
    NVM_dailyStatsSetValue(DAILY_STATS_ON_SECONDS_RIGHT, 3595);
    // Today's record belongs to the day the clock starts on.
    std::array<std::uint8_t, 14> filter_today{};
    // Bytes 8, 9 and 10 hold day, month and year since 2000, here the fixture's 10 March 2024.
    // With another date the first tick would take the record for an earlier day's and clear the
    // seconds loaded above.
    filter_today[8] = 10;
    filter_today[9] = 3;
    filter_today[10] = 24;
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, filter_today.data());
    w.vat_state = {VAT_STATE_COOKING_BUSY, VAT_STATE_READY};
    start();  // one second counted
    EXPECT_EQ(timers().on_seconds[1].load(), 3596U);
    EXPECT_EQ(w.on_time_sends, 0);
    // The running count is already 3596, but the stored value stays at 3595 until the next full
    // hour.
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_RIGHT), 3595U);
    // The right vat goes from 3596 to 3600 on seconds, and that full hour stores the four counters
    // together. The left vat's are written in mid-hour, as 3000 + 5 and 100 + 5. The right vat is
    // ready, not in use, so its use seconds stay at 200.
    seconds(4);
    EXPECT_EQ(w.on_time_sends, 1);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_USE_SECONDS_LEFT), 105U);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_LEFT), 3005U);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_USE_SECONDS_RIGHT), 200U);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_RIGHT), 3600U);
    // The left vat passes its own full hour in this stretch, from 3005 through 3600, yet nothing
    // is sent. The right vat's on seconds alone set the moment of storing, next at 7200.
    seconds(3599);
    EXPECT_EQ(w.on_time_sends, 1);
    seconds(1);
    EXPECT_EQ(w.on_time_sends, 2);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_ON_SECONDS_RIGHT), 7200U);
}

TEST_F(ClockTimersTest, ANewDayStartsTheCountersAgainAndYesterdayKeepsItsSeconds)
{
    start();
    set_clock(at(2024, 3, 10, 23, 59, 58));
    // Clears the second counted by start(), so the counts below begin at zero just before
    // midnight.
    timers().dailyCountersReset();
    w.vat_state = {VAT_STATE_COOKING_BUSY, VAT_STATE_COOKING_BUSY};
    // Written straight to the record, apart from the running counters. The old day should keep
    // this stored 3600, not the 2 seconds counted since the reset.
    NVM_dailyStatsSetValue(DAILY_STATS_ON_SECONDS_RIGHT, 3600);
    // These ticks reach 23:59:59 and 00:00:00. The count is still 2 afterwards, because a tick
    // looks for a new day before it advances the time, so midnight is noticed one tick later.
    seconds(2);  // the second one passes midnight
    EXPECT_EQ(timers().on_seconds[1].load(), 2U);
    seconds(1);  // the first tick of the new day moves the statistics and clears the counters
    EXPECT_EQ(timers().on_seconds[1].load(), 1U);
    EXPECT_EQ(timers().use_seconds[0].load(), 1U);
    std::array<std::uint8_t, DAILY_STATS_SIZE> yesterday{};
    // The record after today's is yesterday's. Its right on seconds are the four little-endian
    // bytes from offset 28.
    NVM_paramGet(DAILY_STATS_TODAY + 1, yesterday.data());
    EXPECT_EQ(get_le32(&yesterday[28]), 3600U);
}

// ---- top-off counters -----------------------------------------------------------------------------

TEST_F(ClockTimersTest, TopOffCountersRollOverByExactlyOneHourOrDayAndClearOtherwise)
{
    start();
    struct Case {
        const char* what;
        std::uint8_t stored_day, stored_hour;
        ClockRecord now;
        // 234 last hour, 235 last day, 237 hour, 238 day, 240, 241 afterwards
        std::array<std::uint32_t, 6> after;
    };
    // Parameters 234, 235, 237 and 238 start as 1, 2, 3 and 4, so a result shows where each value
    // went. From the 14th at 23 h to the 15th at 0 h, the hour count 3 moves to 234 and the day
    // count 4 to 235, both counts become 0, and the stamps become 0 and 15. From the 31st to the
    // 1st the day numbers do not differ by exactly one, so the counts are cleared instead of
    // moved. A stored day of 0 means no stamp yet: the counts stay and the stamps are set.
    const Case cases[] = {
        {"the same hour", 10, 14, at(2024, 3, 10, 14, 30, 0), {1, 2, 3, 4, 14, 10}},
        {"the next hour", 10, 13, at(2024, 3, 10, 14, 30, 0), {3, 2, 0, 4, 14, 10}},
        {"two hours later", 10, 12, at(2024, 3, 10, 14, 30, 0), {0, 2, 0, 4, 14, 10}},
        {"an hour back", 10, 15, at(2024, 3, 10, 14, 30, 0), {0, 2, 0, 4, 14, 10}},
        {"the 14th to the 15th", 14, 23, at(2024, 3, 15, 0, 0, 5), {3, 4, 0, 0, 0, 15}},
        {"the 31st to the 1st", 31, 23, at(2024, 4, 1, 0, 0, 5), {0, 0, 0, 0, 0, 1}},
        {"two days later", 13, 10, at(2024, 3, 15, 10, 0, 5), {0, 0, 0, 0, 10, 15}},
        {"not started yet", 0, 0, at(2024, 3, 10, 14, 30, 0), {1, 2, 3, 4, 14, 10}},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(234, 1);
        NVM_paramSetValue(235, 2);
        NVM_paramSetValue(237, 3);
        NVM_paramSetValue(238, 4);
        NVM_paramSetValue(240, c.stored_hour);
        NVM_paramSetValue(241, c.stored_day);
        set_clock(c.now);
        // The roll-over is part of the one-second work, so a single tick carries it out. The times
        // in the table lie far enough from the next hour that this tick does not cross it.
        seconds(1);
        const std::array<std::uint32_t, 6> got = {NVM_paramGetValue(234), NVM_paramGetValue(235),
                                                  NVM_paramGetValue(237), NVM_paramGetValue(238),
                                                  NVM_paramGetValue(240), NVM_paramGetValue(241)};
        EXPECT_EQ(got, c.after) << c.what;
    }
}

// ---- one-second work ------------------------------------------------------------------------------

TEST_F(ClockTimersTest, EverySecondTheHoldTimersAndTheReadingCheckRunAndTheSensorIsAskedForItsOilTypes)
{
    start();  // the first second
    seconds(3);
    EXPECT_EQ(w.hold_ticks, 4);
    EXPECT_EQ(w.reading_checks, 4);
    EXPECT_TRUE(w.oqs_requests.empty());  // four seconds of waiting
    // The fifth and the sixth second each ask with code 2. The request is repeated every second
    // until an oil type message has arrived, and the next lines show that it then stops.
    seconds(2);
    EXPECT_EQ(w.oqs_requests, (std::vector<std::uint8_t>{2, 2}));
    w.oil_type_messages = 1;
    seconds(3);
    EXPECT_EQ(w.oqs_requests.size(), 2U);
}

TEST_F(ClockTimersTest, TheFiltrationAlarmSoundsAfterThirtySecondsOnOnePromptStep)
{
    start();
    // The alarm needs the right vat in its filter state, the left view in ngVAT_AFState and a step
    // that prompts. Steps 2 and 3 prompt here and step 4 does not.
    w.vat_state[1] = VAT_STATE_FILTER;
    w.view_state[0] = ngVAT_AFState;
    w.af_step = 2;
    seconds(29);
    EXPECT_TRUE(w.tunes_played.empty());
    seconds(1);
    EXPECT_EQ(w.tunes_played, (std::vector<std::uint32_t>{2}));
    // Staying on the step does not play the tune a second time.
    seconds(10);
    EXPECT_EQ(w.tunes_played.size(), 1U);
    // The next step stops the tune and counts again.
    w.af_step = 3;
    // The second in which the step changes stops the tune and already counts as the first on the
    // new step. With the 28 and the 1 below that makes 30 again.
    seconds(1);
    EXPECT_EQ(w.tunes_stopped, (std::vector<std::uint32_t>{2}));
    seconds(28);
    EXPECT_EQ(w.tunes_played.size(), 1U);
    seconds(1);
    EXPECT_EQ(w.tunes_played.size(), 2U);
    // The prompt ends: the tune stops once.
    w.af_step = 4;
    // Two seconds are run to show that the stop is sent on leaving the prompt and not repeated in
    // the second after it.
    seconds(2);
    EXPECT_EQ(w.tunes_stopped.size(), 2U);
    // Back on a prompt step the count starts from nothing.
    w.af_step = 2;
    seconds(29);
    EXPECT_EQ(w.tunes_played.size(), 2U);
    // The vat leaves its filter state after 29 seconds, one short of the alarm. No tune is
    // sounding then, so no further stop is sent either.
    w.vat_state[1] = VAT_STATE_READY;
    seconds(40);
    EXPECT_EQ(w.tunes_played.size(), 2U);
    EXPECT_EQ(w.tunes_stopped.size(), 2U);
}

TEST_F(ClockTimersTest, TheOilLifeIsCheckedAtThirtySecondsAndEveryHour)
{
    start();
    // With the second from start() this makes 29, one short of the first check.
    seconds(28);
    EXPECT_EQ(w.oil_life_checks, 0);
    seconds(1);
    EXPECT_EQ(w.oil_life_checks, 1);
    // This reaches second 3600 since the start. The hourly check counts from the start and not
    // from the check at 30 seconds; otherwise it would come at 3630.
    seconds(3600 - 30);
    EXPECT_EQ(w.oil_life_checks, 2);
    seconds(3599);
    EXPECT_EQ(w.oil_life_checks, 2);
    seconds(1);
    EXPECT_EQ(w.oil_life_checks, 3);
}

TEST_F(ClockTimersTest, WaitingForTheFilterAsksAgainEveryTwoNodesPlusThreeSeconds)
{
    start();
    struct Case {
        std::uint8_t node, code, subcode;
        int requests_in_30_s;
    };
    // The interval is 2 × node + 3 seconds: node 0 asks every 3 s and makes 10 requests in 30 s,
    // node 1 every 5 s and makes 6, node 2 every 7 s and makes 4. Code 10 asks with either subcode
    // tried, code 1 with subcode 0 but not with 1, and code 2 not at all.
    const Case cases[] = {
        {0, 10, 0, 10}, {1, 10, 1, 6}, {2, 1, 0, 4}, {0, 1, 1, 0}, {0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(UI_NODE_ID, c.node);
        NVM_paramSetValue(FILTER_SYSTEM_CODE, c.code);
        NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, c.subcode);
        w.filter_requests = 0;
        w.waiting_shown = 1;
        seconds(30);
        EXPECT_EQ(w.filter_requests, c.requests_in_30_s) << int(c.node) << " " << int(c.code);
        // Another screen starts the count again.
        w.waiting_shown = 0;
        // Without this second off the waiting screen, seconds left over from one case would count
        // towards the next. Node 2, for example, ends 2 seconds after its last request.
        seconds(1);
    }
}

TEST_F(ClockTimersTest, TheCleanScreenBeepsInItsPromptAndCountsDownInItsCountdown)
{
    start();
    w.screen = SCREEN_CLEAN_SCREEN;
    w.clean_mode = 0;
    // Beeps fall on seconds 10 and 20, which leaves 5 seconds on the count. If the visit to the
    // home screen did not clear them, the 9 seconds below would already bring the third beep.
    seconds(25);
    EXPECT_EQ(w.beeps, 2);
    w.screen = SCREEN_HOME;  // elsewhere the beep count starts again
    seconds(1);
    w.screen = SCREEN_CLEAN_SCREEN;
    seconds(9);
    EXPECT_EQ(w.beeps, 2);
    seconds(1);
    EXPECT_EQ(w.beeps, 3);

    w.clean_mode = 1;
    EXPECT_EQ(RTC_cleanScreenCountdownGet(), 30);
    // Each of the 30 seconds takes one off the countdown and redraws the screen. Reaching 0 does
    // not yet leave the screen; the following second switches and loads 30 again for the next run.
    seconds(30);
    EXPECT_EQ(RTC_cleanScreenCountdownGet(), 0);
    EXPECT_EQ(w.invalidates, 30);
    EXPECT_EQ(w.clean_switches, 0);
    seconds(1);
    EXPECT_EQ(w.clean_switches, 1);
    EXPECT_EQ(RTC_cleanScreenCountdownGet(), 30);
}

TEST_F(ClockTimersTest, TheOilLevelWatchCountsToThreeMinutesWhileTheVatIsWatched)
{
    start();
    w.watch = {0, 1};
    seconds(10);
    EXPECT_EQ(RTC_e65DelayCounterGet(0), 0);
    EXPECT_EQ(RTC_e65DelayCounterGet(1), 10);
    RTC_e65DelayCounterReset(1);
    EXPECT_EQ(RTC_e65DelayCounterGet(1), 0);
    w.watch = {1, 1};
    // Runs past the limit: the left vat counts from 0 and the right one from 0 after its reset,
    // and both stop at 180, which is three minutes.
    seconds(200);
    EXPECT_EQ(RTC_e65DelayCounterGet(0), 180);
    EXPECT_EQ(RTC_e65DelayCounterGet(1), 180);
    EXPECT_EQ(RTC_e65DelayCounterGet(2), 0);
    // Vat 2 does not exist. Reading it gives 0, and resetting it has no result to compare, so the
    // call just has to return.
    RTC_e65DelayCounterReset(2);
}

// ---- per-minute work ----------------------------------------------------------------------------

TEST_F(ClockTimersTest, TimeBasedFiltrationBecomesDueOneMinuteAfterItsInterval)
{
    start();
    NVM_paramSetValue(FILTER_PROMPT_TYPE, 1);
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    // Parameters 658 and 659 are the intervals in minutes of vat 1 and vat 0. Their last
    // filtrations are stored in 83 and 82 in the same order, so the higher number does not go with
    // the higher vat in both pairs.
    NVM_paramSetValue(658, 240);  // vat 1
    NVM_paramSetValue(659, 120);  // vat 0
    store_time(83, at(2024, 3, 10, 6, 1, 0));
    store_time(82, at(2024, 3, 10, 8, 0, 0));
    // Whole minutes count: from 6:01:00 to 10:00:59 is 239. The left vat is at exactly its
    // interval of 120 and not yet due, since the elapsed time has to exceed the interval.
    minute_at(at(2024, 3, 10, 10, 0, 59));  // 120 and 239 minutes
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_LEFT), 0U);
    set_clock(at(2024, 3, 10, 10, 0, 59));
    seconds(1);  // 10:01 in the tick's own order: 121 and 240 minutes
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_LEFT), 1U);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0U);
    minute_at(at(2024, 3, 10, 10, 2, 0));  // 241 minutes
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 1U);
}

TEST_F(ClockTimersTest, TimeBasedFiltrationOnAFullVatAndWithALastFiltrationInTheFuture)
{
    start();
    NVM_paramSetValue(FILTER_PROMPT_TYPE, 1);
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    NVM_paramSetValue(658, 240);
    NVM_paramSetValue(659, 1);
    store_time(83, at(2024, 3, 11, 6, 0, 0));  // tomorrow: counts as long ago
    // Vat 0 would be long overdue with its interval of one minute. Its flag stays clear because a
    // library size of 0 means a full vat, for which vat 0 is not looked at.
    store_time(82, at(2020, 1, 1, 0, 0, 0));
    minute_at(at(2024, 3, 10, 10, 1, 0));
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 1U);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_LEFT), 0U);  // a full vat has only vat 1

    // Filtrations not prompted by time leave the flags alone.
    NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 0);
    // The last filtration still counts as long ago, so with the flag cleared above, the prompt
    // type is all that keeps it from being set again.
    NVM_paramSetValue(FILTER_PROMPT_TYPE, 2);
    minute_at(at(2024, 3, 10, 10, 2, 0));
    minute_at(at(2024, 3, 10, 10, 3, 0));
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0U);
}

// Prepares a fryer in which vat 1 can report E45: home screen, ready vats and three recoveries
// counted in parameter 369. Parameter 371 holds the time its fault was raised. Vat 0 has the same
// pair in 368 and 370, which a test must set itself, so without them the right vat reports alone.
class RecoveryFaultTest : public ClockTimersTest {
protected:
    RecoveryFaultTest()
    {
        start();
        w.screen = SCREEN_HOME;
        w.vat_state = {VAT_STATE_READY, VAT_STATE_READY};
        NVM_paramSetValue(369, 3);
    }
    // The per-minute work of the next minute from 10:00; the E45 requests made.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> next_minute()
    {
        // Cleared first, so the returned list holds the requests of this minute and not those of
        // earlier calls.
        w.errors.clear();
        w.alarms.clear();
        // The minute is raised before use, so the first call runs at 10:01. The value goes into
        // the record unchecked, which limits a test to 59 calls.
        minute_at(at(2024, 3, 10, 10, ++minute_, 0));
        return w.errors;
    }
    int minute_ = 0;
};

TEST_F(RecoveryFaultTest, E45ComesBackAnHourAfterItWasRaisedOncePerMinute)
{
    store_time(371, at(2024, 3, 10, 9, 2, 0));
    EXPECT_TRUE(next_minute().empty());  // 10:01, 59 minutes
    // Exactly 60 minutes is enough here, unlike the filtration interval, which has to be exceeded.
    const auto errors = next_minute();   // 10:02, 60 minutes
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], std::make_pair(std::uint32_t{VAT_ERROR_E45}, std::uint32_t{ERROR_KIND_RIGHT}));
    EXPECT_EQ(w.alarms, (std::vector<std::array<std::uint8_t, 3>>{{7, 1, 1}}));
    // The raise time is not renewed by the request, so the fault is asked for again in each
    // following minute.
    EXPECT_EQ(next_minute().size(), 1U);
    // A raise time in the future counts as long ago.
    store_time(371, at(2024, 3, 10, 11, 0, 0));
    EXPECT_EQ(next_minute().size(), 1U);
}

TEST_F(RecoveryFaultTest, E45WaitsForTheHomeScreenAReadyVatAndThirdRecovery)
{
    store_time(371, at(2024, 3, 10, 8, 0, 0));
    // Any count from three up will do, so vat 0 with 5 recoveries qualifies in each case that
    // shows the home screen. Where one request is expected it must therefore be the left vat's.
    NVM_paramSetValue(368, 5);
    store_time(370, at(2024, 3, 10, 8, 0, 0));
    struct Case {
        const char* what;
        void (*arrange)();
        std::size_t expected;
    };
    const Case cases[] = {
        {"both vats", [] {}, 2},
        {"not on the home screen", [] { w.screen = SCREEN_CLEAN_SCREEN; }, 0},
        {"vat 1 not ready", [] { w.vat_state[1] = VAT_STATE_COOKING_BUSY; }, 1},
        {"vat 1's fault shown", [] { w.fault_shown[1] = 1; }, 1},
        {"vat 1 recovered twice only", [] { NVM_paramSetValue(369, 2); }, 1},
    };
    for (const Case& c : cases) {
        // Undoes what the case before arranged. Parameter 369 is not part of World and has to be
        // restored separately below.
        w = World{};
        w.screen = SCREEN_HOME;
        w.vat_state = {VAT_STATE_READY, VAT_STATE_READY};
        NVM_paramSetValue(369, 3);
        c.arrange();
        const auto errors = next_minute();
        EXPECT_EQ(errors.size(), c.expected) << c.what;
        if (c.expected == 2) {
            EXPECT_EQ(errors[0].second, ERROR_KIND_LEFT);
            EXPECT_EQ(errors[1].second, ERROR_KIND_RIGHT);
        }
        if (c.expected == 1) {
            EXPECT_EQ(errors[0].second, ERROR_KIND_LEFT) << c.what;
        }
    }
}

// ---- two-second work ----------------------------------------------------------------------------

TEST_F(ClockTimersTest, TheTwoSecondEventRunsEveryTwoHundredTicks)
{
    start();
    // The framework ticks run by start() have used up part of the first period. Stepping to the
    // first event finds the timer's phase, from where exact periods of 200 ticks can be checked:
    // 199 bring nothing and one more brings the event.
    for (int i = 0; i < 200 && w.indicator_updates == 0; ++i)
        framework_ticks(1);
    ASSERT_EQ(w.indicator_updates, 1);
    EXPECT_EQ(w.upgrade_checks, 1);
    framework_ticks(199);
    EXPECT_EQ(w.indicator_updates, 1);
    framework_ticks(1);
    EXPECT_EQ(w.indicator_updates, 2);
    framework_ticks(400);
    EXPECT_EQ(w.indicator_updates, 4);
}

class IdleTest : public ClockTimersTest {
protected:
    // Together with World's defaults these settings let the idle count rise: smart filtering in
    // state 1 and the right vat ready. Skipped type 1, by cooks, matters once a test sets state 2,
    // where the count runs for type 3.
    IdleTest()
    {
        start();
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
        NVM_paramSetValue(SKIPPED_FILTER_TYPE, 1);
        w.vat_state[1] = VAT_STATE_READY;
    }
};

TEST_F(IdleTest, TheIdleCountRisesWhileTheHotFryerCouldBeFilteredAndStopsAt1801)
{
    two_second_events(5);
    EXPECT_EQ(timers().idle_count.load(), 5);
    // The count rises by one per event and would be 2005 without its limit. At 1801 it stands for
    // 3602 seconds, just over an hour.
    two_second_events(2000);
    EXPECT_EQ(timers().idle_count.load(), 1801);
    RTC_idleTimerReset();
    EXPECT_EQ(timers().idle_count.load(), 0);
}

TEST_F(IdleTest, AnythingThatKeepsTheFryerFromFilteringClearsTheIdleCount)
{
    struct Case {
        const char* what;
        void (*arrange)();
    };
    // Each case spoils a single condition of a fryer that could be filtered, so a cleared count
    // can be put down to that condition. In the last one the state becomes 2 while the skipped
    // type is still 1, so idle time has no part in the prompt.
    const Case cases[] = {
        {"filtration blocked", [] { w.blocked = 1; }},
        {"vat 1 faulted", [] { w.vat_state[1] = VAT_STATE_FAULTED; }},
        {"the other vat filtering", [] { w.other_filtering = 1; }},
        {"oil at 309 F", [] { w.temp = 309; }},
        {"the filter busy", [] { w.busy = 1; }},
        {"vat 1 not set for filtering", [] { w.vat_filter_status = 0; }},
        {"smart filtering off", [] { NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0); }},
        {"filter-off time", [] { w.off_time = 1; }},
        {"a skipped prompt not by idle time", [] { NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 2); }},
    };
    for (const Case& c : cases) {
        w = World{};
        w.vat_state[1] = VAT_STATE_READY;
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
        // The count has to be above zero before the condition is spoiled. Otherwise a 0 afterwards
        // could mean that it had never risen.
        two_second_events(3);
        ASSERT_GT(timers().idle_count.load(), 0) << c.what;
        c.arrange();
        two_second_events(1);
        EXPECT_EQ(timers().idle_count.load(), 0) << c.what;
    }
    // Skipped prompts counted by idle time count on.
    w = World{};
    w.vat_state[1] = VAT_STATE_READY;
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 2);
    NVM_paramSetValue(SKIPPED_FILTER_TYPE, 3);
    two_second_events(3);
    // Exactly 3 is expected because the last case above left the count at 0.
    EXPECT_EQ(timers().idle_count.load(), 3);
}

TEST_F(IdleTest, TheQuickFilterPromptIsDueByTheIdleCountOrTheSkippedRules)
{
    struct Case {
        const char* what;
        std::uint8_t smart, initial_delay, skipped_delay, skipped_type, prompt_type;
        std::uint16_t cooks_left;
        std::uint8_t time_due;
        unsigned idle;
        std::uint8_t due;
    };
    // State 1 uses the initial delay and state 2 the rules for skipped prompts. One idle count is
    // two seconds, so 10 minutes are due at 10 × 30 = 300 and 5 minutes at 150. Skipped type 1
    // waits for no cooks left, type 2 for the time flag and then only with prompt type 1, and type
    // 3 for the idle count. With state 0 nothing is due, even with an idle count of 1801 and the
    // time flag set.
    const Case cases[] = {
        {"initial delay of 10 minutes, 299 idle", 1, 10, 5, 1, 2, 5, 0, 299, 0},
        {"initial delay of 10 minutes, 300 idle", 1, 10, 5, 1, 2, 5, 0, 300, 1},
        {"no initial delay", 1, 0, 5, 1, 2, 5, 0, 0, 1},
        {"smart filtering off", 0, 0, 0, 1, 1, 0, 1, 1801, 0},
        {"skipped, 150 idle", 2, 10, 5, 3, 2, 5, 0, 150, 1},
        {"skipped, 149 idle", 2, 10, 5, 3, 2, 5, 0, 149, 0},
        {"skipped by cooks, none left", 2, 10, 5, 1, 2, 0, 0, 0, 1},
        {"skipped by cooks, some left", 2, 10, 5, 1, 2, 3, 1, 0, 0},
        {"skipped by time, due", 2, 10, 5, 2, 1, 3, 1, 0, 1},
        {"skipped by time, prompts not by time", 2, 10, 5, 2, 2, 3, 1, 0, 0},
        {"skipped by time, not due", 2, 10, 5, 2, 1, 3, 0, 0, 0},
        {"skipped by idle, cooks used up", 3, 10, 5, 3, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, c.smart);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, c.initial_delay);
        NVM_paramSetValue(SKIPPED_DELAY_TIME, c.skipped_delay);
        NVM_paramSetValue(SKIPPED_FILTER_TYPE, c.skipped_type);
        NVM_paramSetValue(FILTER_PROMPT_TYPE, c.prompt_type);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, c.cooks_left);
        NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, c.time_due);
        // Sets the count directly, so no event runs that could raise or clear it before the prompt
        // is asked for.
        timers().idle_count.store(static_cast<std::uint16_t>(c.idle));
        EXPECT_EQ(RTC_quickFilterPromptDue(), c.due) << c.what;
    }
}

// Sets one hour until the prompt, which is 1800 events, and a quiet time of one minute, which is
// 30. The screen is not the home screen at first, so a test can see the prompt being held back
// before it lets it through.
class CleanScreenPromptTest : public ClockTimersTest {
protected:
    CleanScreenPromptTest()
    {
        start();
        NVM_paramSetValue(CLEAN_SCREEN_TIME_HRS, 1);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 1);
        w.vat_state[1] = VAT_STATE_READY;
        w.screen = SCREEN_CLEAN_SCREEN;
    }
    ClockTimers::CleanStep step() { return timers().clean_step.load(); }
};

TEST_F(CleanScreenPromptTest, AfterTheSetHoursAndAQuietMinuteTheHomeScreenOpensTheCleanScreen)
{
    using Step = ClockTimers::CleanStep;
    two_second_events(1799);
    EXPECT_EQ(step(), Step::Counting);
    two_second_events(1);
    EXPECT_EQ(step(), Step::WaitingForQuiet);
    two_second_events(29);
    EXPECT_EQ(step(), Step::WaitingForQuiet);
    // A cook restarts the quiet minute.
    w.vat_state[1] = VAT_STATE_COOKING_BUSY;
    // This would have been the 30th quiet event. The busy vat sets the quiet count back to 0 but
    // keeps the step, so the full hour is not counted again.
    two_second_events(1);
    EXPECT_EQ(timers().clean_delay_count.load(), 0);
    w.vat_state[1] = VAT_STATE_READY;
    two_second_events(29);
    EXPECT_EQ(step(), Step::WaitingForQuiet);
    two_second_events(1);
    EXPECT_EQ(step(), Step::Prompting);
    // Only on the home screen.
    two_second_events(5);
    EXPECT_EQ(w.clean_switches, 0);
    w.screen = SCREEN_HOME;
    two_second_events(1);
    EXPECT_EQ(w.clean_switches, 1);
    EXPECT_EQ(step(), Step::Prompted);
    // The Prompted step lasts until ResetCleanScreenParams, so staying on the home screen does not
    // open the clean screen again.
    two_second_events(10);
    EXPECT_EQ(w.clean_switches, 1);
    ResetCleanScreenParams();
    EXPECT_EQ(step(), Step::Counting);
    EXPECT_EQ(timers().clean_prompt_count.load(), 0);
}

TEST_F(CleanScreenPromptTest, WithoutAnInitialDelayThePromptFollowsAtOnceAndZeroHoursNeverPrompt)
{
    using Step = ClockTimers::CleanStep;
    NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
    two_second_events(1800);
    // Event 1800 ends the hour and the next one ends the wait. Even with no delay the steps are
    // taken one per event, not both in the same one.
    two_second_events(1);
    EXPECT_EQ(step(), Step::Prompting);

    ResetCleanScreenParams();
    NVM_paramSetValue(CLEAN_SCREEN_TIME_HRS, 0);
    // 5000 events are 10000 seconds, well past an hour. The count stays at 0 throughout, so
    // setting the hours later would start a full interval.
    two_second_events(5000);
    EXPECT_EQ(step(), Step::Counting);
    EXPECT_EQ(timers().clean_prompt_count.load(), 0);
}

// ---- the day timer and the sensor's age ------------------------------------------------------------

TEST_F(ClockTimersTest, TheDayTimerChecksTheSensorOnceEvery721Firings)
{
    start();
    // A sensor installed today belongs in stage 1, so a stage still at 5 proves that the check has
    // not run yet. The 720 firings below leave it at 5, and the 721st corrects it and sets the
    // count back to 0.
    NVM_paramSetValue(OQS_SENSOR_DAYS, 5);  // a stage the check changes
    store_time(509, at(2024, 3, 10, 9, 0, 0));  // installed today
    for (int i = 0; i < 720; ++i)
        timers().dayTimerTick(*clock);
    EXPECT_EQ(timers().dayTimerCount(), 720);
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 5U);
    timers().dayTimerTick(*clock);
    EXPECT_EQ(timers().dayTimerCount(), 0);
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 1U);
}

class SensorAgeTest : public ClockTimersTest {
protected:
    SensorAgeTest() { start(); }
    // Installed `days` days before today (10 March 2024).
    void installed_days_ago(int days)
    {
        const std::int32_t today = rtc_day_number(10, 3, 24);
        std::int32_t n = today - days;
        int year = 0;
        while (rtc_day_number(1, 1, static_cast<unsigned>(year + 1)) <= n)
            ++year;
        int month = 1;
        // The limit of 12 keeps the search from asking for the first day of month 13 when the date
        // lies in December.
        while (month < 12 && rtc_day_number(1, static_cast<std::uint8_t>(month + 1), static_cast<unsigned>(year)) <= n)
            ++month;
        // The first of the month has a difference of 0, hence the added 1.
        const int day = n - rtc_day_number(1, static_cast<std::uint8_t>(month), static_cast<unsigned>(year)) + 1;
        store_time(509, at(2000 + year, month, day, 9, 0, 0));
    }
};

TEST_F(SensorAgeTest, TheStageFollowsTheSensorsAgeInDays)
{
    struct Case {
        int days;
        std::uint8_t stage, enable;
        int powered_off;
    };
    // The second stage starts on day 1034 and lasts 30 days; one stage a day
    // follows, the last (33) on day 1094; from day 1095 the sensor is off.
    const Case cases[] = {
        {0, 1, 1, 1},     {1033, 1, 1, 1},   {1034, 2, 1, 0},  {1063, 2, 1, 0},
        {1064, 3, 1, 0},  {1065, 4, 1, 0},   {1093, 32, 1, 0}, {1094, 33, 1, 1},
        {1095, 33, 0, 1}, {3000, 33, 0, 1},
    };
    for (const Case& c : cases) {
        // Starting from stage 2 makes a move to stage 1 visible, and for ages 1034 and 1063 it
        // shows that a stage that already fits is kept.
        NVM_paramSetValue(OQS_SENSOR_DAYS, 2);
        NVM_paramSetValue(OQS_ENABLE, 1);
        w.powered_off = 0;
        // The flag lives in the timers and not in World, so it would carry over from the case
        // before.
        timers().sensor_refresh_pending.store(0);
        installed_days_ago(c.days);
        oqssensortime();
        EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), c.stage) << c.days << " days";
        EXPECT_EQ(NVM_paramGetValue(OQS_ENABLE), c.enable) << c.days << " days";
        EXPECT_EQ(w.powered_off, c.powered_off) << c.days << " days";
    }
}

TEST_F(SensorAgeTest, AReplacedSensorStartsAgainAndAnOffOrUnknownStageIsLeftAlone)
{
    installed_days_ago(1095);
    NVM_paramSetValue(OQS_SENSOR_DAYS, 20);
    oqssensortime();
    ASSERT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 33U);
    ASSERT_EQ(NVM_paramGetValue(OQS_ENABLE), 0U);
    EXPECT_EQ(w.powered_off, 1);
    oqssensortime();  // the view is switched off once
    EXPECT_EQ(w.powered_off, 1);

    // An installation date of today stands for the replaced sensor. The stage goes back from 33 to
    // 1, the sensor is enabled again and the settings are sent once; the second call finds nothing
    // to change and sends nothing.
    installed_days_ago(0);
    oqssensortime();
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 1U);
    EXPECT_EQ(NVM_paramGetValue(OQS_ENABLE), 1U);
    EXPECT_EQ(w.settings_sends, 1);
    oqssensortime();
    EXPECT_EQ(w.settings_sends, 1);

    // A view that returns to another one is not switched off.
    w.previous_view = 3;
    w.powered_off = 0;
    installed_days_ago(1094);
    oqssensortime();
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 33U);
    EXPECT_EQ(w.powered_off, 0);

    // These values lie outside the stages 1 to 33. The age of 1095 days would switch a sensor with
    // a known stage off, but here both the stage and the enable setting stay as they are.
    for (std::uint8_t stage : {0, 34, 200}) {
        NVM_paramSetValue(OQS_SENSOR_DAYS, stage);
        NVM_paramSetValue(OQS_ENABLE, 1);
        installed_days_ago(1095);
        oqssensortime();
        EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), stage);
        EXPECT_EQ(NVM_paramGetValue(OQS_ENABLE), 1U);
    }
    // An installation date after today changes nothing.
    NVM_paramSetValue(OQS_SENSOR_DAYS, 5);
    // Three days ahead is 13 March 2024. If this counted as an age of 0, the stage would become 1
    // instead of staying at 5.
    installed_days_ago(-3);
    oqssensortime();
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 5U);
}

TEST_F(ClockTimersTest, TheOilQualityIntervalCountsFromTheLastMeasurement)
{
    start();
    set_clock(at(2024, 3, 10, 12, 0, 0));
    NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_HRS, 1);
    NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_MIN, 30);
    struct Case {
        std::uint8_t enable;
        ClockRecord last;
        std::uint8_t elapsed;
    };
    // The interval is 1 h 30 min and the clock stands at noon. A measurement at 10:30:00 is
    // exactly 90 minutes old and enough, while one at 10:30:01 falls a second short. Enable values
    // 1 to 3 take part; 0 and 4 give 0 even for a measurement a day old. A time in the future
    // counts as elapsed, so a clock set back cannot block the next measurement.
    const Case cases[] = {
        {1, at(2024, 3, 10, 10, 30, 0), 1}, {2, at(2024, 3, 10, 10, 30, 1), 0}, {3, at(2024, 3, 9, 12, 0, 0), 1},
        {0, at(2024, 3, 9, 12, 0, 0), 0},   {4, at(2024, 3, 9, 12, 0, 0), 0},   {1, at(2024, 3, 11, 12, 0, 0), 1},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(OQS_ENABLE, c.enable);
        // Parameter 116 holds the time of the last measurement, from which the interval is
        // counted.
        store_time(116, c.last);
        EXPECT_EQ(RTC_oqsIntervalElapsed(), c.elapsed) << int(c.enable) << " " << int(c.last.hour);
    }
}

}  // namespace
