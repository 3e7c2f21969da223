#pragma once
// Stand-in until the automatic filtration lands (its issue replaces this
// file): only the board statuses, posts and the step count-down the
// maintenance, pad-change, oil-in-pan and pan-to-waste sequences name (the
// filter service's header names the others).

#include "qf/qf_event.h"

#include <cstdint>

inline constexpr QSignal FIB_WASHING_SIG = 251;              // status 4
inline constexpr QSignal FIB_SKIM_SIG = 258;                 // status 2
inline constexpr QSignal FIB_DISPOSE_VALVE_OPEN_SIG = 268;   // status 21
inline constexpr QSignal FIB_PUMP_NOT_FILLING_SIG = 346;     // status 56 (E41)
inline constexpr QSignal FIB_DRAIN_CLOSING_SIG = 393;        // status 68
inline constexpr QSignal FIB_WASH_HOSE_SIG = 405;            // status 77
inline constexpr QSignal FIB_WAND_HOSE_OPEN_SIG = 407;       // status 78
inline constexpr QSignal AF_QUICK_DRAINING_SIG = 820;
inline constexpr QSignal AF_CLOSE_DISPOSE_VALVE_SIG = 821;
inline constexpr QSignal AF_WASH_HOSE_SIG = 845;

inline constexpr std::uint16_t FIB_TIMEOUT_NONE = 0x7FFF;

// One second of the board's step time-out (FIB_STEP_TIMEOUT): decremented
// unless it is 0 or FIB_TIMEOUT_NONE. Returns the value to show.
std::uint16_t FILTER_stepTimeoutDecrement();
