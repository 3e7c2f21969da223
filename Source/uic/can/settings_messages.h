#pragma once
// The settings messages and the settings transfer between the panel boards.
// Only the transfer count that the encoders send back so far; completed with
// the settings messages.

#include <cstdint>

// The messages counted in the current settings burst.
std::uint16_t CAN_SettingsRecCountGet();
void CAN_SettingsRecCountSet(std::uint16_t count);
