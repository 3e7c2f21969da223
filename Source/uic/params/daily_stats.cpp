#include "params/daily_stats.h"

#include "params/eeprom_records.h"
#include "params/param_db.h"
#include "params/settings_files.h"
#include "platform/rtc.h"

namespace {

constexpr ParamId DISPOSAL_DATE_LEFT = 290;
constexpr ParamId DISPOSAL_DATE_RIGHT = 291;
constexpr ParamId OIL_LIFE_RESET_LEFT = 432;
constexpr ParamId OIL_LIFE_RESET_RIGHT = 433;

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
