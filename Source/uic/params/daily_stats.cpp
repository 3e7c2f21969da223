#include "params/daily_stats.h"

#include "control/clock_ao.h"
#include "params/eeprom_records.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/rtc.h"

#include <array>

namespace {

constexpr ParamId DISPOSAL_DATE_LEFT = 290;
constexpr ParamId DISPOSAL_DATE_RIGHT = 291;
constexpr ParamId OIL_LIFE_RESET_LEFT = 432;
constexpr ParamId OIL_LIFE_RESET_RIGHT = 433;

constexpr std::size_t DAILY_STATS_SIZE = 36;
constexpr std::int32_t DAILY_STATS_DAYS = DAILY_STATS_LAST - DAILY_STATS_TODAY + 1;
// A report-card day with nothing recorded: both oil statuses "no reading".
constexpr std::size_t OIL_STATUS_LEFT_OFFSET = 4;
constexpr std::size_t OIL_STATUS_RIGHT_OFFSET = 5;
constexpr std::uint8_t OIL_STATUS_NO_READING = 3;

constexpr std::array<std::uint8_t, DAILY_STATS_SIZE> make_default_day()
{
    std::array<std::uint8_t, DAILY_STATS_SIZE> d{};
    d[OIL_STATUS_LEFT_OFFSET] = OIL_STATUS_NO_READING;
    d[OIL_STATUS_RIGHT_OFFSET] = OIL_STATUS_NO_READING;
    return d;
}
constexpr std::array<std::uint8_t, DAILY_STATS_SIZE> kDefaultDay = make_default_day();

// Moves records first..last one place: toward last (forward) or toward first
// (back); the record left free gets `fresh`.
template <std::size_t N>
void shift_records(ParamId first, ParamId last, bool forward, const std::array<std::uint8_t, N>& fresh)
{
    std::array<std::uint8_t, N> buf{};
    if (forward) {
        for (ParamId id = last; id > first; --id) {
            NVM_paramGet(static_cast<ParamId>(id - 1), buf.data());
            NVM_paramSet(id, buf.data());
        }
        NVM_paramSet(first, fresh.data());
    } else {
        for (ParamId id = first; id < last; ++id) {
            NVM_paramGet(static_cast<ParamId>(id + 1), buf.data());
            NVM_paramSet(id, buf.data());
        }
        NVM_paramSet(last, fresh.data());
    }
}

}  // namespace

void NVM_statsDatesStamp()
{
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    const std::uint8_t today[3] = {t.day, t.month, t.year};
    NVM_paramSet(DISPOSAL_DATE_LEFT, today);
    NVM_paramSet(DISPOSAL_DATE_RIGHT, today);
    nvm_record_save(RECORD_STATISTICS);
}

void NVM_commissionTimesStamp()
{
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    std::uint8_t stamp[RTC_TIME_DATE_SIZE];
    rtc_to_bytes(t, stamp);
    NVM_paramSet(OIL_LIFE_RESET_LEFT, stamp);
    NVM_paramSet(OIL_LIFE_RESET_RIGHT, stamp);
    nvm_record_save(RECORD_COMMISSION);
}

void NVM_dailyFilterStatsShiftForward()
{
    shift_records(DAILY_FILTER_STATS_TODAY, DAILY_FILTER_STATS_LAST, true,
                  std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE>{});
}

void NVM_dailyFilterStatsShiftBack()
{
    shift_records(DAILY_FILTER_STATS_TODAY, DAILY_FILTER_STATS_LAST, false,
                  std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE>{});
}

void NVM_dailyStatsDayChange(std::int32_t days)
{
    if (days == 0)
        return;
    if (days >= DAILY_STATS_DAYS || days <= -DAILY_STATS_DAYS) {
        for (ParamId id = DAILY_STATS_TODAY; id <= DAILY_STATS_LAST; ++id)
            NVM_paramSet(id, kDefaultDay.data());
    } else {
        const bool forward = days > 0;
        for (std::int32_t n = forward ? days : -days; n > 0; --n)
            shift_records(DAILY_STATS_TODAY, DAILY_STATS_LAST, forward, kDefaultDay);
    }
    RTC_dailyCountersReset(RTC_getAO());
}
