#pragma once
// CONNECTIVITY (140) and its option list (141): the technician reads and
// changes the gateway's network configuration file line by line. The rows
// shown depend on which IoT agent is installed (its folder); text rows open
// the QWERTY keyboard preset with the stored value (the Wi-Fi and MQTT
// passwords open empty and are never shown), the MQTT port the numeric
// keypad, CONNECTION TYPE and KEY TYPE the option list. The module also keeps
// the NTP status flag that the gateway reports and the CAN link and the
// settings screens read, and checks typed time-zone names against the
// gateway's time-zone table. Screens: GUI task only; the NTP flag is atomic.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The gateway's table of time-zone names and its agents' folders.
inline constexpr const char* TIMEZONE_TABLE_PATH = "/opt/tobrix/can_app/config/vendaltisZone.tab";
inline constexpr const char* AGENT_VASK_DIR = "/opt/tobrix/iotagent_vask/";
inline constexpr const char* AGENT_GENERIC_DIR = "/opt/tobrix/iotagent_generic/";

// Row widget ids of 140 are 3400 + the field code; the page buttons and the
// option rows of 141 have their own.
inline constexpr int CONNECTIVITY_ROW_BASE_ID = 3400;
inline constexpr int CONNECTIVITY_DOWN_ID = 2660;
inline constexpr int CONNECTIVITY_UP_ID = 2659;
inline constexpr int CONNECTIVITY_OPTION_FIRST_ID = 3211;
inline constexpr int CONNECTIVITY_OPTION_LAST_ID = 3214;

// Page sets, by the agent installed.
enum ConnectivityPageSet : std::uint8_t {
    CONNECTIVITY_VASK = 0,
    CONNECTIVITY_GENERIC = 1,
    CONNECTIVITY_PLAIN = 2,  // neither agent
};
// Option kinds of 141.
inline constexpr std::uint8_t CONNECTIVITY_OPTION_NETWORK = 0;
inline constexpr std::uint8_t CONNECTIVITY_OPTION_KEY = 1;
inline constexpr std::uint8_t CONNECTIVITY_NO_MARK = 4;

int gEvConnectivityHandler(std::size_t size, const UiEvent* event);
int gEvConnectivityOptionHandler(std::size_t size, const UiEvent* event);

// Called before screen 140 opens: the page set by the agent folders, page 0.
void gConnectivity_SelectPageSet();
std::uint8_t gConnectivity_GetPageSet();
std::size_t gConnectivity_GetPage();
// The field codes of the rows on a page of the current set (0 ends the list).
void gConnectivity_PageRows(std::size_t page, std::uint8_t (&codes)[4]);
// 1 while a row (by field code) is greyed.
std::uint8_t gConnectivity_IsRowDisabled(std::uint8_t code);

// A text row: the field's keyboard opened preset with its stored value
// (PSK and PASSWORD empty).
void gConnectivity_EditField(std::uint8_t code);
// Only remembers the field being edited (the keyboard asks for it).
void gConnectivity_SetEditedField(std::uint8_t code);
std::uint8_t gConnectivity_GetEditedField();
// The MQTT PORT row: the numeric keypad preset with the stored port.
void gConnectivity_EditMqttPort();
// The preset handed to the keyboard last (cut to 63 characters).
const char* gConnectivity_EntryBuffer();
// Prepares 141 for kind 0 (connection type) or 1 (key type).
void gConnectivity_PrepareOption(std::uint8_t kind);
std::uint8_t gConnectivity_GetOptionKind();
// The marked row of 141 (0..3, CONNECTIVITY_NO_MARK for none).
std::uint8_t gConnectivity_GetOptionMark();

// 1 when the field being edited is TIMEZONE.
int gConnectivity_IsEditingTimezone();
// 1 when the name is the zone-name column (the third) of a line of the
// time-zone table; 0 otherwise, also when the table cannot be read.
int gConnectivity_IsValidTimezone(const char* name);

// NTP status := 1 when the configuration's NTP value is "Enable" and the
// gateway network is not disabled, else 0 (after the whole file is read).
void gConnectivity_InitNtpStatus();
void gConnectivity_SetNtpStatus(std::uint8_t flag);
std::uint8_t gConnectivity_GetNtpStatus();

void gConnectivity_Reset();
