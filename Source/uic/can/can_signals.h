#pragma once
// Signals of the CAN side that other objects take. Only what the vat managers
// need so far; completed with the CAN manager. Signal numbers are one
// program-wide numbering; those that cross subsystems keep their fixed values.

#include "qf/qf_event.h"

// Published by the handler of another board's system configuration that
// carries this board's id.
inline constexpr QSignal SYSTEM_CONFIG_SIG = 385;
// Published when the filter board goes missing, and when a drain valve
// stays open at a vat's switch-on.
inline constexpr QSignal FIB_ERROR_SIG = 403;
