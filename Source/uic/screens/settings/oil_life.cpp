#include "screens/settings/oil_life.h"

#include "control/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "platform/trace.h"

#include <atomic>

// No oil-life notice and a good oil state until the notices exist.

namespace {
std::atomic<std::uint8_t> g_discard_soon_pending{0};
}  // namespace

std::uint8_t gDiscardSoon_IsNoticePending() { return g_discard_soon_pending.load(); }

void gDiscardSoon_SetNoticePending(std::uint8_t pending) { g_discard_soon_pending.store(pending); }

std::uint8_t gCheckUpdateForOilLife_State() { return 0; }

void gCheckUpdateForOilLife() {}

void gTpmStats_Prepare() { UIC_TRACE("tpm statistics prepared"); }

// The notice itself is recomputed once the oil-life notices exist.
void gUpdateOilLifeAfterDispose()
{
    constexpr ParamId OIL_LIFE_DAYS = 601;
    debug_log("gUpdateOilLifeAfterDispose");
    RtcTimeDate now{};
    RTC_dateTimeGet(RTC_getAO(), &now);
    std::uint8_t stamp[RTC_TIME_DATE_SIZE];
    rtc_to_bytes(now, stamp);
    NVM_paramSet(OIL_CHANGE_DATE, stamp);
    NVM_paramSetValue(OIL_LIFE_DAYS, NVM_paramGetValue(OQS_ADVANCE_OIL_NOTICE) + 1);
}
