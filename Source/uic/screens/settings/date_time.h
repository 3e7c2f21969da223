#pragma once
// The date, time and daylight-saving screens. Only the current date and time
// that the oil-life reset and the vat managers read so far; completed with
// those screens.

#include "platform/rtc.h"

// Fills the record with the clock object's current date and time; returns it.
RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record);
