#pragma once
// The date and time screens. Only what the oil-life reset needs so far;
// completed with the date and time screens.

#include "platform/rtc.h"

// Fills the record with the clock object's current date and time; returns it.
RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record);
