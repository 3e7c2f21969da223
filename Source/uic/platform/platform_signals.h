#pragma once
// Signals the platform publishes. Signal numbers are one program-wide
// numbering; these two cross every subsystem and keep their fixed values.

#include "qf/qf_event.h"

// Published after every completed read of the hardware clock on the tick.
inline constexpr QSignal RTC_TIME_SIG = 9;
// Published once a second by the one-second task.
inline constexpr QSignal TICK_1S_SIG = 14;
