#pragma once
// The settings messages and the settings transfer between the panel boards.
// Only the transfer count that the encoders send back and the echo table that
// the settings broadcast checks so far; completed with the settings messages.

#include <cstdint>

// The messages counted in the current settings burst.
std::uint16_t CAN_SettingsRecCountGet();
void CAN_SettingsRecCountSet(std::uint16_t count);

// The echo table: the count each node 0..5 reported at the end of a settings
// burst. A node above 5 reads 0 and is not stored.
inline constexpr std::uint8_t CAN_SETTINGS_ECHO_NODES = 6;
std::uint8_t CAN_SettingsEchoGet(std::uint8_t node);
void CAN_SettingsEchoSet(std::uint8_t node, std::uint8_t count);
void CAN_SettingsEchoClear();

// Resets the cooks-to-filter counters to the filter-after cook count and sends
// them (the service menu, the filter board's reset answer 2). A stand-in that
// only traces until the settings messages are built.
void CAN_CooksToFilterReset();
