/*
 * Records when the oil-quality sensor was installed and keeps the dispose delay as text. The
 * installation time goes to the parameter store as a byte stamp, together with the first age
 * stage. The delay's hours and minutes stay in two buffers here, which the setters format and the
 * getters parse back.
 */
#include "screens/settings/oqs_setup.h"

#include "control/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "ui/text_utils.h"

#include <array>
#include <cstdio>

namespace {

constexpr ParamId OQS_SENSOR_INSTALLED_DATE = 509;
// A new sensor starts its age at the first stage.
constexpr std::uint8_t FIRST_AGE_STAGE = 1;

constexpr std::size_t kValueTextSize = 12;
std::array<char, kValueTextSize> g_dispose_hours{};
std::array<char, kValueTextSize> g_dispose_minutes{};

void set_text(std::array<char, kValueTextSize>& text, std::uint32_t value)
{
    // No leading zero: 5 is kept as "5". The largest 32-bit value has ten digits, so it fits the
    // 12 bytes with its NUL.
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(value));
}

}  // namespace

void gOqsSetup_StoreSensorInstalledDate()
{
    ClockRecord now{};
    RTC_dateTimeGet(RTC_getAO(), &now);
    // The parameter is written from a byte stamp, not from the clock struct, so the record is
    // converted into RTC_TIME_DATE_SIZE bytes first.
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    rtc_to_bytes(now, stamp.data());
    NVM_paramSet(OQS_SENSOR_INSTALLED_DATE, stamp.data());
    NVM_paramSetValue(OQS_SENSOR_DAYS, FIRST_AGE_STAGE);
}

void gOqsDiscardNow_SetValueText(std::uint32_t value) { UIC_TRACE("oqs discard now %u", value); }

void gOqsDiscardSoon_SetValueText(std::uint32_t value) { UIC_TRACE("oqs discard soon %u", value); }

void gAdvanceOilNotice_SetDaysText(std::uint32_t days) { UIC_TRACE("advance oil notice %u", days); }

void gOqsDisposeDelay_SetHoursText(std::uint32_t hours) { set_text(g_dispose_hours, hours); }

void gOqsDisposeDelay_SetMinutesText(std::uint32_t minutes) { set_text(g_dispose_minutes, minutes); }

std::uint32_t gOqsDisposeDelay_GetHours() { return UI_DecimalTextToInt(g_dispose_hours.data()); }

std::uint32_t gOqsDisposeDelay_GetMinutes() { return UI_DecimalTextToInt(g_dispose_minutes.data()); }

// Stand-in until the sensor set-up screens are built.
std::uint8_t gOqsSetup_UpdateRows() { return 0; }
void gOqsSetup_ShowFirstPage(std::uint8_t page) { UIC_TRACE("oqs setup first page %u", page); }
