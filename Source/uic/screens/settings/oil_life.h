#pragma once
// The oil-life notices, the oil-quality badge and the TPM statistics entry.
// Only what the home screen, the status windows, the CAN date-and-time
// messages and the oil-disposal record need so far; completed with the
// oil-life notices, the oil-quality and information screens and the
// statistics screens.

#include <cstdint>

// 1 while a discard-soon notice waits to be shown; set by the cloud's
// oil-life figures. Stand-ins that keep the flag until the notices exist.
std::uint8_t gDiscardSoon_IsNoticePending();
void gDiscardSoon_SetNoticePending(std::uint8_t pending);
// The oil-life state of the cloud oil-life logic: 0 good, 1 discard soon,
// 2 discard now, 3 and 4 judged by the sensor reading.
std::uint8_t gCheckUpdateForOilLife_State();
// Updates the oil-life notice from the oil-life days received from the cloud.
void gCheckUpdateForOilLife();
// After an oil disposal: the oil-change time (OIL_CHANGE_DATE) := now and
// the oil-life days := the advance notice days + 1.
void gUpdateOilLifeAfterDispose();
// Prepares the TPM statistics screen (96).
void gTpmStats_Prepare();
