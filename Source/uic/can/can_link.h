#pragma once
// The CAN link: brings the port up once the active objects run, runs the
// receive thread that hands every frame read to its handler (can_dispatch.h),
// and is the one send path of every message encoder. While the gateway bridge
// is on, frames also travel through the gateway queues until the bus has
// delivered its first frame (gateway_bridge.h).

#include "platform/can_socket.h"

#include <cstdint>

// The transmit-failure counter stops here; above CAN_TX_FAILURE_REPORT every
// send first posts CAN_TX_ERROR_SIG to the CAN manager.
inline constexpr std::uint8_t CAN_TX_FAILURE_MAX = 21;
inline constexpr std::uint8_t CAN_TX_FAILURE_REPORT = 19;
// The receive thread's real-time priority from the first firmware-transfer
// frame on.
inline constexpr int CAN_RX_FT_PRIORITY = 7;

// 1 when the port is up and the receive thread runs, 0 when the port could
// not be configured (nothing is received then; sends are still attempted).
int CAN_StartRx();

// Ends the receive threads and closes the port; for the shutdown and tests.
void CAN_StopRx();

// The entry of every message encoder; callable from any thread. One socket
// write, never retried. Returns the driver's result (0 written).
int CAN_Send(const CanMsg* msg);
int CAN_SendMessage(const CanMsg* msg);

// Body of the CAN receive thread.
void CanRxMessage();

// Set until the first frame is read, and again by every failed read.
bool CAN_isBusDown();
// Frames read from the bus and done with (dispatched or discarded) since the
// program started.
std::uint32_t CAN_rxFrameCount();
std::uint8_t CAN_txFailureCount();
// The CAN manager clears the counter when the bus recovers.
void CAN_txFailureCountReset();

// Set while a firmware transfer between panel boards runs: frames of the main
// receive table are then dropped.
void CAN_firmwareUpdateSet(std::uint8_t on);
std::uint8_t CAN_firmwareUpdateGet();

// This board's node number, UI_NODE_ID (parameter 631), read at each call.
std::uint8_t CAN_UiNodeId();

// Tests: receives every frame CAN_SendMessage writes, as written, before the
// write (nullptr removes it); returns the previous observer.
using CanSendObserver = void (*)(const CanMsg& frame);
CanSendObserver CAN_SendObserverSet(CanSendObserver observer);
