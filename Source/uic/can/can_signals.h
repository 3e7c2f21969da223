#pragma once
// Signals of the CAN side: the CAN manager's own and those the CAN handlers
// and the manager send to other objects. Signal numbers are one program-wide
// numbering; those that cross subsystems keep their fixed values.

#include "can/can_manager_post.h"
#include "qf/qf_event.h"

// CAN manager.
inline constexpr QSignal CAN_MANAGER_START_SIG = 180;
inline constexpr QSignal CAN_PERIODIC_TX_OFF_SIG = 204;  // published
inline constexpr QSignal CAN_TICK_SIG = 573;
inline constexpr QSignal FIB_MISSING_TIMEOUT_SIG = 733;
// The filter board's periodic status arrived (posted to the manager).
inline constexpr QSignal FIB_PERIODIC_MESSAGE_SIG = 734;

// Published (bare) when the filter board asks for every valve in use to be
// closed.
inline constexpr QSignal CLOSE_ALL_VALVE_SIG = 280;

// Published by the handler of another board's system configuration that
// carries this board's id.
inline constexpr QSignal SYSTEM_CONFIG_SIG = 385;
// Published when the filter board goes missing, and when a drain valve
// stays open at a vat's switch-on.
inline constexpr QSignal FIB_ERROR_SIG = 403;
// Posted to the filter-board object when the filter board goes missing.
inline constexpr QSignal FIB_BOARD_MISSING_SIG = 784;

// Gateway messages: the gateway's version arrived (published, bare), and a
// service tool or the gateway took the board into service mode (published,
// bare).
inline constexpr QSignal CAN_GATEWAY_VERSION_SIG = 234;
inline constexpr QSignal CAN_SERVICE_MODE_SIG = 357;
