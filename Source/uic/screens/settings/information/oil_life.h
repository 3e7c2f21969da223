#pragma once
// The oil-life decision: from the oil-quality source (OQS_ENABLE), the oil
// life the cloud sent (parameters 601, 602), the advance notice and the last
// TPM reading it decides whether the oil is good, to be discarded soon or
// now, keeps that state, the discard-soon notice flag and DISPOSE_OIL_NOW,
// and the discard-soon notice screen (118).
//
// The decision runs from the GUI task, the CAN receive thread and the clock
// object: one run at a time under its own lock; a run that finds the state
// already at its target does nothing. The state and the flags are atomics,
// read without the lock. A run takes the GUI kit's lock before its own, as
// the screen events that decide hold it already, and redraws under it.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The oil-life states.
inline constexpr std::uint8_t OIL_LIFE_GOOD = 0;
inline constexpr std::uint8_t OIL_LIFE_DISCARD_SOON = 1;
inline constexpr std::uint8_t OIL_LIFE_DISCARD_NOW = 2;
inline constexpr std::uint8_t OIL_LIFE_SENSOR_BASED = 3;
inline constexpr std::uint8_t OIL_LIFE_NOT_APPLICABLE = 4;

inline constexpr int DISCARD_SOON_CONFIRM_ID = 3124;

// The decision (see above).
void gCheckUpdateForOilLife();
// Whole days since the cloud's oil life arrived; a receive time later than
// now (the clock was set back) is moved to now and gives 0.
std::uint16_t gGetCloudMsgReceivedDays();
// After fresh oil: the oil life restarts at the advance notice + 1 days from
// now (at most 255), the last-filter time is stamped, and the decision runs.
void gUpdateOilLifeAfterDispose();

// 1 while a discard-soon notice waits to be acknowledged (the home screen
// opens SCREEN_DISCARD_SOON_NOTICE then).
std::uint8_t gDiscardSoon_IsNoticePending();
void gDiscardSoon_SetNoticePending(std::uint8_t pending);

int gEvDiscardSoonNoticeHandler(std::size_t size, const UiEvent* event);  // 118

// Back to the start: state not decided (good), OQS type read again (tests).
void gOilLife_Reset();
