#include "params/daily_stats.h"

#include "control/clock_ao.h"
#include "params/eeprom_records.h"
#include "params/param_db.h"
#include "params/param_catalogue.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/rtc.h"

#include <array>
#include <cstring>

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

// Where each field id lies in a day record; ids 2 and 3 are swapped against
// their offsets (id 2 is the right vat's error byte).
constexpr std::array<catalogue::Field, DAILY_STATS_FIELD_COUNT> DAY_FIELDS = {{
    {0, 1}, {1, 1}, {3, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 2},
    {10, 2}, {12, 2}, {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
}};
constexpr std::uint8_t FIELD_MEASURED_LEFT = 0;
constexpr std::uint8_t FIELD_MEASURED_RIGHT = 1;
constexpr std::uint8_t FIELD_ERROR_RIGHT = 2;
constexpr std::uint8_t FIELD_ERROR_LEFT = 3;
constexpr std::uint8_t FIELD_OIL_STATUS_LEFT = 4;
constexpr std::uint8_t FIELD_OIL_STATUS_RIGHT = 5;
constexpr std::uint8_t OIL_STATUS_DISCARD_NOW = 2;
constexpr std::uint8_t OQS_NOT_MEASURED = 0;
constexpr std::uint8_t OQS_MEASURED = 1;
constexpr std::uint8_t OQS_ERROR = 2;

std::array<std::uint8_t, DAILY_STATS_SIZE> today_record()
{
    std::array<std::uint8_t, DAILY_STATS_SIZE> r{};
    NVM_paramGet(DAILY_STATS_TODAY, r.data());
    return r;
}

std::uint32_t field_of(const std::array<std::uint8_t, DAILY_STATS_SIZE>& r, std::uint8_t field)
{
    const catalogue::Field f = DAY_FIELDS[field];
    return get_le(&r[f.offset], f.width);
}

// Today's measured and error bytes of a vat 0 or 1.
bool measured_today(const std::array<std::uint8_t, DAILY_STATS_SIZE>& r, std::uint8_t vat)
{
    return field_of(r, vat == 0 ? FIELD_MEASURED_LEFT : FIELD_MEASURED_RIGHT) != 0;
}
bool error_today(const std::array<std::uint8_t, DAILY_STATS_SIZE>& r, std::uint8_t vat)
{
    return field_of(r, vat == 0 ? FIELD_ERROR_LEFT : FIELD_ERROR_RIGHT) == 1;
}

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

void NVM_dailyStatsGet(std::uint8_t field, void* out)
{
    if (field >= DAILY_STATS_FIELD_COUNT || out == nullptr)
        return;
    const auto r = today_record();
    std::memcpy(out, &r[DAY_FIELDS[field].offset], DAY_FIELDS[field].width);
}

std::uint32_t NVM_dailyStatsGetValue(std::uint8_t field)
{
    return field < DAILY_STATS_FIELD_COUNT ? field_of(today_record(), field) : 0;
}

std::uint8_t NVM_reportCardOqsStateToday(std::uint8_t vat)
{
    if (vat > 1)
        return OQS_NOT_MEASURED;
    const auto r = today_record();
    if (!measured_today(r, vat))
        return OQS_NOT_MEASURED;
    return error_today(r, vat) ? OQS_ERROR : OQS_MEASURED;
}

std::uint8_t NVM_reportCardOilStatusToday(std::uint8_t vat)
{
    if (vat > 1)
        return 0;
    const auto r = today_record();
    const auto status = static_cast<std::uint8_t>(field_of(r, vat == 0 ? FIELD_OIL_STATUS_LEFT : FIELD_OIL_STATUS_RIGHT));
    if (measured_today(r, vat) && error_today(r, vat) && status != OIL_STATUS_DISCARD_NOW)
        return OIL_STATUS_NO_READING;
    return status;
}
