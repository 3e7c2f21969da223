#include "screens/settings/oqs_setup.h"

#include "control/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"

#include <array>

namespace {

constexpr ParamId OQS_SENSOR_INSTALLED_DATE = 509;
// A new sensor starts its age at the first stage.
constexpr std::uint8_t FIRST_AGE_STAGE = 1;

}  // namespace

void gOqsSetup_StoreSensorInstalledDate()
{
    ClockRecord now{};
    RTC_dateTimeGet(RTC_getAO(), &now);
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    rtc_to_bytes(now, stamp.data());
    NVM_paramSet(OQS_SENSOR_INSTALLED_DATE, stamp.data());
    NVM_paramSetValue(OQS_SENSOR_DAYS, FIRST_AGE_STAGE);
}
