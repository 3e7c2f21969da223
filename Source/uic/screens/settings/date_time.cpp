#include "screens/settings/date_time.h"

#include "control/clock_ao.h"

RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record)
{
    if (record != nullptr)
        RTC_dateTimeGet(RTC_getAO(), record);
    return record;
}
