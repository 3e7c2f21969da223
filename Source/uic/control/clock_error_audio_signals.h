#pragma once
// Signals of the error manager, the audio object and the clock object. Signal
// numbers are one program-wide numbering; the error signals cross the
// subsystems and keep their fixed values.

#include "qf/qf_event.h"

// Error manager. Published with an ErrorEvent when a fault becomes active or
// is announced, by kind.
inline constexpr QSignal ERROR_ACTIVE_RIGHT_SIG = 106;
inline constexpr QSignal ERROR_ACTIVE_LEFT_SIG = 107;
inline constexpr QSignal ERROR_ACTIVE_SYSTEM_SIG = 108;
// Requests posted to the error manager.
inline constexpr QSignal ERROR_DISABLE_REQ = 558;
inline constexpr QSignal ERROR_SET_REQ = 559;
inline constexpr QSignal ERROR_OVERRIDE_REQ = 560;
inline constexpr QSignal ERROR_CLEAR_REQ = 561;
inline constexpr QSignal ERROR_ENABLE_REQ = 562;
inline constexpr QSignal ERROR_REFRESH_REQ = 563;

// Audio object.
inline constexpr QSignal AUDIO_PLAY_SIG = 567;
inline constexpr QSignal AUDIO_STOP_SIG = 568;
inline constexpr QSignal AUDIO_NOTE_END_SIG = 569;

// Clock object.
inline constexpr QSignal RTC_START_SIG = 11;
inline constexpr QSignal RTC_RESYNC_RETRY_SIG = 598;
inline constexpr QSignal RTC_TIME_SET_SIG = 600;
inline constexpr QSignal RTC_DAY_TIMER_SIG = 601;
inline constexpr QSignal RTC_TWO_SEC_SIG = 602;
