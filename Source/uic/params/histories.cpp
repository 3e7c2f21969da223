#include "params/histories.h"

#include "can/can_send.h"
#include "control/clock_ao.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <array>

namespace {

constexpr std::size_t ENTRY_SIZE = 8;

}  // namespace

void NVM_errorHistoryAdd(std::uint8_t e_number, std::uint8_t place)
{
    CAN_Send_Remote_Mon_Error(e_number, place);
    debug_log("After Remote Mon System error_id - %d", e_number);

    ClockDate date{};
    ClockTime time{};
    RTC_dateGet(RTC_getAO(), &date);
    RTC_timeGet(RTC_getAO(), &time);
    const std::array<std::uint8_t, ENTRY_SIZE> entry{e_number, place,       date.day,    date.month,
                                                     date.year, time.second, time.minute, time.hour};

    std::uint32_t i = NVM_paramGetValue(ERROR_HISTORY_INDEX);
    if (i >= ERROR_HISTORY_ENTRIES)
        i = 0;
    NVM_paramSetValue(ERROR_HISTORY_INDEX, i + 1 == ERROR_HISTORY_ENTRIES ? 0 : i + 1);
    NVM_paramSet(static_cast<ParamId>(ERROR_HISTORY_BASE + i), entry.data());
}

void NVM_clearDailyFilterStats()
{
    const std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE> zero{};
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id <= DAILY_FILTER_STATS_LAST; ++id)
        NVM_paramSet(id, zero.data());
}
