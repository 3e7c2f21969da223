#pragma once
// The gateway and upgrade-coordination messages. Only the menu-upgrade enable
// flags of the panel boards, which the encoders send, and what the home screen
// asks of the gateway (the version request only traces; no offer is ever
// reported) so far; completed with the gateway messages.

#include <cstdint>

inline constexpr std::uint8_t CAN_UI_NODES = 6;

// The menu-upgrade enable byte of node 0..5 (0 for any other node).
std::uint8_t CAN_CBRUpgradeSlaveEnableGet(std::uint8_t node);
void CAN_CBRUpgradeSlaveEnableSet(std::uint8_t node, std::uint8_t value);
void CAN_CBRUpgradeSlaveEnableSetAll(std::uint8_t value);
// 1 when any of nodes 1 to 5 has its byte at 1.
std::uint8_t CAN_CBRUpgradeAnySlaveEnabled();

// Asks the gateway for its versions (0x602, no data).
int CAN_Send_Gateway_Version_Request();
// 1 while the gateway offers a new menu file / software image.
std::uint8_t CAN_SUINotifyMenuFlagGet();
std::uint8_t CAN_SUINotifySwFlagGet();
// Stand-in until the gateway messages land: the upgrade the gateway offers
// (1 software and menu, 2 software, 3 menu; 0 none).
std::uint32_t CAN_SUISwUpgradeFlagGet();
