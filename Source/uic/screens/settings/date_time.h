#pragma once
// The date, time and daylight-saving screens. Only the current date and time
// that the oil-life reset and the vat managers read, and the keypad checks
// of the time and daylight-saving fields, so far; completed with those
// screens.

#include "gui/wm.h"
#include "platform/rtc.h"

#include <cstdint>

// Fills the record with the clock object's current date and time; returns it.
RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record);

// The time field being entered: 2232 hours, 2233 minutes (0 none).
std::uint32_t gTime_GetEditedField();
void gTime_SetEditedField(std::uint32_t field);
// Keypad purpose 11: hours 0..23 (1..12 in the 12-hour format), minutes
// 0..59; an empty entry is refused. 1 when accepted.
std::uint8_t gTime_SetFieldFromKeypad(const char* entry, WM_HWIN edit, std::uint32_t field);
// Keypad purposes 37..40, the daylight-saving start and end month and
// Sunday; 1 when accepted.
std::uint8_t gDST_SetFromKeypad(std::uint8_t purpose, std::uint8_t value, const char* entry);
