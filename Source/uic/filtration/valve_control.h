#pragma once
// The valve-control machine. Only what the CAN valve-status report needs so
// far; completed with the valve-control machine.

#include "qf/qf.h"

// The object; nullptr before it is built.
QActive* VALVE_CONTROL_getAO();

// Valve position commands it takes (static bare events).
inline constexpr QSignal VALVE_RV4_CLOSED_SIG = 335;
inline constexpr QSignal VALVE_DRAIN_CLOSED_SIG = 336;
inline constexpr QSignal VALVE_RV4_OPEN_SIG = 337;
inline constexpr QSignal VALVE_DRAIN_OPEN_SIG = 338;
inline constexpr QSignal VALVE_RV3_CLOSED_SIG = 339;
inline constexpr QSignal VALVE_RV1_CLOSED_SIG = 340;
inline constexpr QSignal VALVE_RV3_OPEN_SIG = 341;
inline constexpr QSignal VALVE_RV1_OPEN_SIG = 342;
