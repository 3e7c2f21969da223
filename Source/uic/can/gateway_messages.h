#pragma once
// The gateway and upgrade-coordination messages. Only the menu-upgrade enable
// flags of the panel boards, which the encoders send, so far; completed with
// the gateway messages.

#include <cstdint>

inline constexpr std::uint8_t CAN_UI_NODES = 6;

// The menu-upgrade enable byte of node 0..5 (0 for any other node).
std::uint8_t CAN_CBRUpgradeSlaveEnableGet(std::uint8_t node);
void CAN_CBRUpgradeSlaveEnableSet(std::uint8_t node, std::uint8_t value);
void CAN_CBRUpgradeSlaveEnableSetAll(std::uint8_t value);
// 1 when any of nodes 1 to 5 has its byte at 1.
std::uint8_t CAN_CBRUpgradeAnySlaveEnabled();
