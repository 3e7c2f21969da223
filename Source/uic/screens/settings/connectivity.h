#pragma once
// The NTP status shown on the connectivity screens and the gateway's
// time-zone table. The connectivity screens themselves are not built yet;
// this module holds only the status they keep, which the gateway
// configuration reader updates, the time-zone look-up and the field being
// edited that the keyboard asks for; completed with the connectivity
// screens.

#include <cstdint>

// The gateway's table of time-zone names.
inline constexpr const char* TIMEZONE_TABLE_PATH = "/opt/tobrix/can_app/config/vendaltisZone.tab";

// NTP status := 1 when the configuration's NTP value is "Enable" and the
// gateway network is not disabled, else 0.
void gConnectivity_InitNtpStatus();
void gConnectivity_SetNtpStatus(std::uint8_t flag);
std::uint8_t gConnectivity_GetNtpStatus();

// The connectivity field whose keyboard is open (its configuration key
// code), and whether it is the time-zone field.
void gConnectivity_EditField(std::uint8_t code);
int gConnectivity_IsEditingTimezone();

// 1 when the name is the zone-name column (the third) of a line of the
// time-zone table; 0 otherwise, also when the table cannot be read.
int gConnectivity_IsValidTimezone(const char* name);

// Stand-in until the connectivity screens are built: the service settings
// list calls it before it opens screen 140.
void gConnectivity_SelectPageSet();
