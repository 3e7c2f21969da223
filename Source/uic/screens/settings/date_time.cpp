/*
 * Reads the clock object's date and time and checks what the keypad entered for the time and
 * daylight-saving fields. The checks answer only 1 or 0 and store nothing. The field being entered
 * is remembered in an atomic for other code, but the time check works from the field passed to it,
 * so the two must be kept in step by the caller.
 */
#include "screens/settings/date_time.h"

#include "control/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/text_utils.h"

#include <atomic>

namespace {
constexpr std::uint32_t kHoursField = 2232;
constexpr std::uint32_t kMinutesField = 2233;
constexpr std::uint32_t kHoursMax24 = 23;
constexpr std::uint32_t kHoursMin12 = 1;
constexpr std::uint32_t kHoursMax12 = 12;
constexpr std::uint32_t kMinutesMax = 59;
constexpr std::size_t kFieldDigits = 2;
std::atomic<std::uint32_t> g_edited_field{0};
}  // namespace

RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record)
{
    // A null record is passed straight back, so the result is null exactly when the argument was.
    if (record != nullptr)
        RTC_dateTimeGet(RTC_getAO(), record);
    return record;
}

std::uint32_t gTime_GetEditedField() { return g_edited_field.load(); }

void gTime_SetEditedField(std::uint32_t field) { g_edited_field.store(field); }

// The check only: the screen shows and stores the field when it is built.
std::uint8_t gTime_SetFieldFromKeypad(const char* entry, WM_HWIN, std::uint32_t field)
{
    std::uint64_t value = 0;
    if (entry == nullptr || entry[0] == '\0' || !gUtils_ParseDigits(entry, kFieldDigits, value)) return 0;
    if (field == kMinutesField) return value <= kMinutesMax ? 1 : 0;
    // Minutes are settled above, so whatever is not the hours field, 0 for no field included, is
    // refused here.
    if (field != kHoursField) return 0;
    // A non-zero TIME_FORMAT selects the 12-hour range: there an entry of 0 or 13 is refused,
    // while the 24-hour check below takes both.
    if (NVM_paramGetValue(TIME_FORMAT) != 0) return value >= kHoursMin12 && value <= kHoursMax12 ? 1 : 0;
    return value <= kHoursMax24 ? 1 : 0;
}

// Until the screen exists every non-empty entry is taken (and reported),
// none stored.
std::uint8_t gDST_SetFromKeypad(std::uint8_t purpose, std::uint8_t value, const char* entry)
{
    UIC_TRACE("daylight saving purpose %u value %u", purpose, value);
    return entry != nullptr && entry[0] != '\0' ? 1 : 0;
}
