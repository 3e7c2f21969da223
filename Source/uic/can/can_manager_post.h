#pragma once
// The events the send path and the receive side give the CAN manager active
// object: the one routing point between the CAN link and the manager
// (can_manager.h).

#include <cstdint>

inline constexpr std::uint16_t CAN_TX_OK_SIG = 332;
inline constexpr std::uint16_t CAN_TX_ERROR_SIG = 724;

// Posts the static bare event of the signal (CAN_TX_OK_SIG, CAN_TX_ERROR_SIG
// or FIB_PERIODIC_MESSAGE_SIG) to the CAN manager once it runs; before, or
// when the manager's queue is nearly full, the post is dropped.
void CAN_ManagerPost(std::uint16_t sig);

// Receives every post instead of the manager while set (tests); returns the
// previous hook.
using CanManagerPostHook = void (*)(std::uint16_t sig);
CanManagerPostHook CAN_ManagerPostHookSet(CanManagerPostHook hook);
CanManagerPostHook CAN_ManagerPostHookGet();
