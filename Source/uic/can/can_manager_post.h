#pragma once
// The events the send path gives the CAN manager active object.
// Only what the CAN link needs so far; completed with the CAN manager, where
// CAN_ManagerPost posts the static bare event to CAN_getAO().

#include <cstdint>

inline constexpr std::uint16_t CAN_TX_OK_SIG = 332;
inline constexpr std::uint16_t CAN_TX_ERROR_SIG = 724;

// Posts a static bare event of the signal to the CAN manager.
void CAN_ManagerPost(std::uint16_t sig);

// Receives every post while set (tests); returns the previous hook.
using CanManagerPostHook = void (*)(std::uint16_t sig);
CanManagerPostHook CAN_ManagerPostHookSet(CanManagerPostHook hook);
