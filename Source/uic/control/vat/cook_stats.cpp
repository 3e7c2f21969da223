/*
 * Keeps the running figures behind finished cooks: how many cooks overlap on both vats, how many
 * minutes at least one was running, and how near the next filtration prompt is. A start opens a
 * time span, a cancel only lowers the count, and a finished cook closes the span and updates the
 * stored counters. The completion runs in a fixed order, because the commissioning check reads
 * lifetime counts that already include this cook. Everything in memory, and each read-then-write
 * of a stored counter, happens under one lock that the public functions take and the helpers
 * expect to be held.
 */
#include "control/vat/cook_stats.h"

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "ui/app_flags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// The same two shifts pack a date as day, month, year and a time as second, minute, hour, lowest
// byte first. 14:05:09 becomes 14 * 65536 + 5 * 256 + 9 = 918793.
constexpr unsigned MONTH_SHIFT = 8;
constexpr unsigned YEAR_SHIFT = 16;

// Per-vat counters, vat 0 first.
constexpr std::array<ParamId, 2> COOKS_SINCE_DISPOSAL{292, 293};
constexpr std::array<ParamId, 2> LIFETIME_COOKS{307, 308};
constexpr std::array<ParamId, 2> COOK_MINUTES{COOK_MINUTES_LEFT, COOK_MINUTES_RIGHT};

// The total has to exceed this, so the 25th finished cook sets the commissioning date.
constexpr std::uint32_t COMMISSION_AFTER_COOKS = 24;
constexpr std::uint32_t OQS_ENABLE_BIT1 = 0x2;
constexpr std::uint32_t PROMPT_BY_TIME = 1;
constexpr std::uint32_t SKIPPED_BY_COUNT = 1;  // SKIPPED_FILTER_TYPE
constexpr std::uint32_t SKIPPED_BY_PERCENTAGE = 2;
constexpr std::uint32_t SKIPPED_NONE = 3;
constexpr float HUNDRED = 100.0F;
constexpr std::uint32_t PERCENT = 100;

// The start belongs to the open span, not to a particular cook: it is set when the first of
// several overlapping cooks begins and moves forward each time one finishes while others go on.
struct CookTimes {
    std::uint8_t in_progress = 0;
    ClockRecord start{};
    ClockRecord end{};
    std::uint32_t remainder = 0;  // seconds not yet counted as a minute
};

std::mutex g_lock;
CookTimes g_times;  // guarded by g_lock, as are the stored counters' updates

// Going through absolute seconds lets a span cross midnight or a month end without special
// handling.
std::int64_t seconds_since_2000(const ClockRecord& r)
{
    const std::uint32_t date = r.day + (static_cast<std::uint32_t>(r.month) << MONTH_SHIFT) +
                               (static_cast<std::uint32_t>(r.year) << YEAR_SHIFT);
    const std::uint32_t time = r.second + (static_cast<std::uint32_t>(r.minute) << MONTH_SHIFT) +
                               (static_cast<std::uint32_t>(r.hour) << YEAR_SHIFT);
    return gOilStats_SecondsSince2000(date, time);
}

// Reads and writes in two separate calls, so without g_lock two vats finishing together could lose
// a count.
void add_one(ParamId id) { NVM_paramSetValue(id, NVM_paramGetValue(id) + 1); }


// Commission_Date: day, month, year since 2000; day 0 = not commissioned.
std::array<std::uint8_t, 3> commission_date()
{
    std::array<std::uint8_t, 3> d{};
    NVM_paramGet(Commission_Date, d.data());
    return d;
}

// Stores the sensor's installation date once: the sensor must be on, no date stored yet and the
// unit already commissioned. It runs before commissioning_check, so the cook that sets the
// commissioning date leaves this date to the next finished cook.
void oqs_installation_check()
{
    // Bit 1 is masked out before the comparison, so stored values 1 and 3 both count as on, while
    // 0 and 2 do not.
    const bool sensor_on = (NVM_paramGetValue(OQS_ENABLE) & ~OQS_ENABLE_BIT1) == 1;
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> installed{};
    NVM_paramGet(OQS_SENSOR_INSTALLED_DATE, installed.data());
    if (sensor_on && installed[0] == 0 && commission_date()[0] != 0) {
        UIC_TRACE("\nUpdating OQS Sensor time ");
        gOqsSetup_StoreSensorInstalledDate();
    }
}

// A stored day other than 0 ends the check at once, so the date and the two oil-life stamps are
// written a single time. All three come from one clock reading and therefore agree.
void commissioning_check()
{
    if (commission_date()[0] != 0)
        return;
    const std::uint32_t cooks = NVM_paramGetValue(LIFETIME_COOKS[0]) + NVM_paramGetValue(LIFETIME_COOKS[1]);
    if (cooks <= COMMISSION_AFTER_COOKS)
        return;
    const ClockRecord t = RTC_now();
    const std::array<std::uint8_t, 3> date{t.day, t.month, t.year};
    NVM_paramSet(Commission_Date, date.data());
    CAN_Send_Commission_Date();
    NVM_paramSetStamp(OIL_LIFE_RESET_RIGHT, t);
    NVM_paramSetStamp(OIL_LIFE_RESET_LEFT, t);
}

// Minutes with at least one cook in progress that this completion closes
// (runs under g_lock).
std::uint32_t cook_time_minutes(const ClockRecord& t)
{
    // A completion without a matching start must not wrap the count from 0 to 255, which would
    // make later starts look like overlapping ones.
    if (g_times.in_progress != 0)
        --g_times.in_progress;
    UIC_TRACE("total cook completed = %d", g_times.in_progress);
    g_times.end = t;
    UIC_TRACE("Cook end time = %d:%d:%d\n", t.hour, t.minute, t.second);
    const std::int64_t end = seconds_since_2000(g_times.end);
    const std::int64_t start = seconds_since_2000(g_times.start);
    std::int64_t span = 0;
    // If the clock was set back during the cook, the end is not after the start and the span
    // counts as 0 instead of going negative.
    if (end > start) {
        span = end - start;
        UIC_TRACE("diffTime = %d\n", static_cast<int>(span));
    }
    // Seconds short of a minute are carried to the next completion, so short cooks are not lost.
    // With 40 seconds carried and a span of 95, the total of 135 gives 2 minutes and carries 15.
    const std::int64_t total = g_times.remainder + span;
    const auto minutes = static_cast<std::uint32_t>(total / SECONDS_PER_MINUTE);
    g_times.remainder = static_cast<std::uint32_t>(total % SECONDS_PER_MINUTE);
    UIC_TRACE("totalMin = %d\n", static_cast<int>(minutes));
    UIC_TRACE("remainingCookTimeStats = %d\n", static_cast<int>(g_times.remainder));
    // Other cooks still run, so the next span begins here and the shared time is not counted
    // twice. Cooks running from 0 to 180 s and from 60 to 240 s give 3 minutes, then 1, not 3 and
    // 3.
    if (g_times.in_progress != 0) {
        g_times.start = t;
        UIC_TRACE("Cook start time in the Cook Done = %d:%d:%d\n", t.hour, t.minute, t.second);
    }
    return minutes;
}

// ---- filter-prompt counting ---------------------------------------------------------

float increment_counter_get()
{
    // The parameter store holds 32-bit integers, so the fractional counter is kept as the bit
    // pattern of its float. Reading it as a number without the cast would give a meaningless
    // value.
    const float f = std::bit_cast<float>(NVM_paramGetValue(COOK_INCREMENT_COUNTER));
    // A damaged counter starts again rather than never reaching its target.
    if (!std::isfinite(f) || f < 0.0F) {
        UIC_TRACE("cook increment counter damaged, restarted");
        return 0.0F;
    }
    return f;
}

void increment_counter_set(float f) { NVM_paramSetValue(COOK_INCREMENT_COUNTER, std::bit_cast<std::uint32_t>(f)); }

// F x 100 truncated to an unsigned number, held within its range.
std::uint32_t hundredths(float f)
{
    const float x = f * HUNDRED;
    // Written as a negated comparison so that NaN also ends up as 0; a plain x <= 0 would let it
    // through to the cast.
    if (!(x > 0.0F))
        return 0;
    // As a float this limit rounds up to 2^32, so every value below it fits the cast, and anything
    // at or above it is held at the maximum.
    constexpr auto LIMIT = static_cast<float>(std::numeric_limits<std::uint32_t>::max());
    return x >= LIMIT ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(x);
}

void cooks_to_filter_set(std::uint16_t n)
{
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, n);
    CAN_Send_Cooks_To_Filter(n);
}

// Read once for each finished cook, so the choice of path and the count itself work from the same
// values.
struct PromptSettings {
    std::uint32_t prompt_type;   // P, FILTER_PROMPT_TYPE
    std::uint32_t smart_state;   // S, SYS_KT2600_SMART_FILTER_STATE
    std::uint32_t skipped_type;  // Y, SKIPPED_FILTER_TYPE
    std::uint32_t skipped_cooks; // N, SKIPPED_COOK_COUNT
};

// Weighs cooks of different products against one target: each adds k / c to a stored fraction, and
// the caller guarantees c is not 0. With k = 8 and c = 4 a cook adds 2, leaving 6 cooks to go; the
// fourth reaches 8.00, so 800 is no longer above 800 and the prompt falls due.
void counter_path(const PromptSettings& p, std::uint32_t k, std::uint8_t c, std::uint32_t target)
{
    float f = increment_counter_get() + static_cast<float>(k) / static_cast<float>(static_cast<int>(c));
    if (p.prompt_type != FILTER_PROMPT_BY_COOKS) {
        UIC_TRACE("Not in FAC");
    } else if (p.smart_state == 0) {
        target = k;
        UIC_TRACE("Initial Cook Count Check");
    } else if (p.skipped_type == SKIPPED_BY_COUNT) {
        // The increment above was already taken with the old k. Replacing k here changes only the
        // remaining count, which then runs down from the same number as the target.
        target = p.skipped_cooks;
        k = p.skipped_cooks;
        UIC_TRACE("Skipped Cook Count Check %d", static_cast<int>(target));
    } else if (p.skipped_type == SKIPPED_BY_PERCENTAGE) {
        target = NVM_paramGetValue(NEXT_PROMPT_COOKS);
        k = target;
        UIC_TRACE("Skipped Percentage Check %d", static_cast<int>(target));
    } else {
        UIC_TRACE("checkForNextPrompt invalid condition");
    }
    const std::uint32_t check = hundredths(f);
    UIC_TRACE("checkForNextPrompt=%d", static_cast<int>(check));
    UIC_TRACE("cookIncremntCounter=%f, f1=%f", static_cast<double>(f),
              static_cast<double>(static_cast<float>(k) / static_cast<float>(static_cast<int>(c))));
    UIC_TRACE("NoOfCoooks=%u, tempCount=%d, cookCountCheck=%d, checkForNextPrompt=%d", k, c, static_cast<int>(target),
              static_cast<int>(check));
    // Zero already means a filtration is due, so it is left alone and not raised back to a
    // positive count.
    if (NVM_paramGetValue(COOKS_TO_FILTER_RIGHT) != 0) {
        const std::uint32_t done = check / PERCENT;
        // Once more cooks are done than asked for, the subtraction would wrap, so the remainder
        // stops at 0.
        cooks_to_filter_set(static_cast<std::uint16_t>(k > done ? k - done : 0));
    }
    // Compared in whole hundredths, and in 64 bits so that a large stored target cannot overflow
    // when multiplied by 100.
    if (static_cast<std::uint64_t>(target) * PERCENT > check) {
        UIC_TRACE(" Cook Increment Counter not satisfied ");
    } else {
        cooks_to_filter_set(0);
        f = 0.0F;
        UIC_TRACE(" Cook Increment Counter satisfied ");
    }
    increment_counter_set(f);
}

void individual_path(std::uint8_t lane_product, std::uint8_t c)
{
    UIC_TRACE(" Individual Cook Count handling case");
    const auto id = static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + lane_product);
    // The filter count c fits in one byte, so a count held at 255 still reaches any c.
    const std::uint32_t count = std::min<std::uint32_t>(NVM_paramGetValue(id) + 1, std::numeric_limits<std::uint8_t>::max());
    NVM_paramSetValue(id, count);
    UIC_TRACE("Recipie filter count %u/%u", count, c);
    // A count left above a lowered filter count still prompts.
    if (count >= c) {
        cooks_to_filter_set(0);
        GUI_App_ClearProductCookCounts();
        UIC_TRACE(" IRCC satisfied ");
    }
}

// Decides whether a finished cook counts at all, and if so by the shared weighted counter or by
// the product's own count. The enable setting comes from the slot's product, the filter count and
// the individual counter from the product of the lane.
void filter_prompt_count(std::uint32_t slot, std::uint8_t product)
{
    const std::int32_t m = gCook_GetLaneProduct(slot);
    // A lane without a product (-1) or with a damaged one counts nothing.
    if (m < 0 || m >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) {
        UIC_TRACE("lane %u holds no product (%d): no filter count", slot, static_cast<int>(m));
        return;
    }
    const auto lane_product = static_cast<std::uint8_t>(m);
    const std::uint16_t aif = NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::AifEnable), product);
    auto c = static_cast<std::uint8_t>(
        NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::FilterCount), lane_product));
    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    std::uint32_t k = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, tuning);
    const std::uint32_t t = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, tuning);
    // A product without its own filter count takes the vat library's number, so with k = 10 each
    // cook adds 10 / 10 = 1.
    if (c == 0)
        c = static_cast<std::uint8_t>(k);
    if (aif != 1 || c == 0)
        return;

    const PromptSettings p{NVM_paramGetValue(FILTER_PROMPT_TYPE), NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE),
                           NVM_paramGetValue(SKIPPED_FILTER_TYPE), NVM_paramGetValue(SKIPPED_COOK_COUNT)};
    std::uint32_t target = 0;
    bool counter = false;
    if (p.prompt_type == FILTER_PROMPT_BY_COOKS) {
        // No cook target in the vat library: the shared counter has nothing to count towards,
        // which leaves the product's own count, provided the time setting is 0 too.
        if (k == 0) {
            counter = false;
        } else if (p.skipped_type == SKIPPED_BY_COUNT || p.skipped_type == SKIPPED_BY_PERCENTAGE ||
                   (p.skipped_type == SKIPPED_NONE && p.smart_state == 0)) {
            counter = true;
        } else {
            return;
        }
    } else if (p.prompt_type == PROMPT_BY_TIME && p.skipped_type == SKIPPED_BY_COUNT && p.smart_state > 1) {
        UIC_TRACE("Timer based Cook Count Check");
        // Both values become the skipped count: k sets the weight of this cook, and counter_path
        // keeps the target as passed in because the prompt type is not by cooks.
        target = p.skipped_cooks;
        k = p.skipped_cooks;
        counter = true;
    } else if (k != 0) {
        return;
    }

    // Without the shared counter k is 0 at this point, so c is the product's own filter count and
    // not the fallback.
    if (counter)
        counter_path(p, k, c, target);
    else if (t == 0)
        individual_path(lane_product, c);
}

}  // namespace

void COOK_statsCookStarted()
{
    const ClockRecord t = RTC_now();
    std::lock_guard lock(g_lock);
    // Only the first of several overlapping cooks opens the span; a later start would otherwise
    // cut off time already running.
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
    // No minutes are credited here. If other cooks go on, the start stays as it is and their next
    // completion covers the time.
    --g_times.in_progress;
    UIC_TRACE("total cook cancelled completed = %d", g_times.in_progress);
}

void COOK_statsCookDone(std::uint8_t vat, std::uint32_t slot, std::uint8_t product)
{
    const std::uint8_t v = vat != 0 ? 1 : 0;
    std::lock_guard lock(g_lock);
    // Must come before commissioning_check, which adds up the lifetime counts and expects this
    // cook in them.
    add_one(LIFETIME_COOKS[v]);
    NVM_dailyFilterStatsCount(DailyFilterCount::Cook, v);
    add_one(COOKS_SINCE_DISPOSAL[v]);
    oqs_installation_check();
    commissioning_check();
    const std::uint32_t minutes = cook_time_minutes(RTC_now());
    NVM_paramSetValue(COOK_MINUTES[v], NVM_paramGetValue(COOK_MINUTES[v]) + minutes);
    filter_prompt_count(slot, product);
}

std::uint8_t COOK_statsInProgressGet()
{
    std::lock_guard lock(g_lock);
    return g_times.in_progress;
}

void COOK_statsReset()
{
    std::lock_guard lock(g_lock);
    // Clears only the figures in memory; the stored counters keep their values.
    g_times = CookTimes{};
}
