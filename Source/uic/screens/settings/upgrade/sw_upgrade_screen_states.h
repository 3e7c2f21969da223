/*
 * Names the numbers other code passes to choose what the upgrade screen shows. Each one is the key
 * of a row in the state tables, so a value changed here without its row would find no row or that
 * of another state. The gaps are not free numbers: 3, 12, 41 and 49, for instance, have rows but
 * no name here. Rows hold the state in eight bits, so a new value must stay below 256.
 */
#pragma once
// The software-upgrade screen's states (UI_RequestSwUpgradeState) that the
// upgrade objects, the upgrade task and the firmware transfer ask for; the
// screen's tables (sw_upgrade_states.cpp) say what each shows.

#include <cstdint>

// Neither table has a row for 0, so looking it up gives nullptr.
inline constexpr std::uint32_t SWUP_STATE_IDLE = 0;
inline constexpr std::uint32_t SWUP_STATE_INSERT_USB = 1;
inline constexpr std::uint32_t SWUP_STATE_USB_INSERTED = 2;
inline constexpr std::uint32_t SWUP_STATE_ALLOW_30_MIN = 4;
inline constexpr std::uint32_t SWUP_STATE_TRANSFER = 5;
inline constexpr std::uint32_t SWUP_STATE_MENU_NOT_VALID = 6;
inline constexpr std::uint32_t SWUP_STATE_COMPLETED = 7;
inline constexpr std::uint32_t SWUP_STATE_COMPLETED_RESTART = 8;
inline constexpr std::uint32_t SWUP_STATE_READING_USB = 9;
inline constexpr std::uint32_t SWUP_STATE_SIB = 10;
inline constexpr std::uint32_t SWUP_STATE_VIB = 11;
inline constexpr std::uint32_t SWUP_STATE_OWN_UI = 19;
inline constexpr std::uint32_t SWUP_STATE_UI_FAILED = 20;
inline constexpr std::uint32_t SWUP_STATE_CAN_FAILED = 21;
inline constexpr std::uint32_t SWUP_STATE_SIB_FAILED = 22;
inline constexpr std::uint32_t SWUP_STATE_VIB_FAILED = 23;
inline constexpr std::uint32_t SWUP_STATE_END_NACK = 24;
inline constexpr std::uint32_t SWUP_STATE_MENU_MISSING = 25;
inline constexpr std::uint32_t SWUP_STATE_USB_FAILED = 26;
inline constexpr std::uint32_t SWUP_STATE_FILE_NOT_FOUND = 27;
inline constexpr std::uint32_t SWUP_STATE_USB_UNREADABLE = 28;
// A slave's software upgrade completed (its copy done).
inline constexpr std::uint32_t SWUP_STATE_SOFTWARE_COMPLETED = 31;
inline constexpr std::uint32_t SWUP_STATE_READING_COMPLETED = 32;
inline constexpr std::uint32_t SWUP_STATE_FIB_FAILED = 33;
inline constexpr std::uint32_t SWUP_STATE_IOB_FAILED = 34;
// 37 and 38 have rows in the menu table only.
inline constexpr std::uint32_t SWUP_STATE_FILE_LIST = 37;
inline constexpr std::uint32_t SWUP_STATE_BOARD_LIST = 38;
// Only the software table lists 39; the menu table's row with the same layout is 51.
inline constexpr std::uint32_t SWUP_STATE_COMPLETION_WAIT = 39;
inline constexpr std::uint32_t SWUP_STATE_GATEWAY_FIRMWARE = 45;
inline constexpr std::uint32_t SWUP_STATE_GATEWAY_SW_FAILED = 46;
inline constexpr std::uint32_t SWUP_STATE_GATEWAY_CONFIG = 47;
inline constexpr std::uint32_t SWUP_STATE_GATEWAY_CONFIG_FAILED = 48;
inline constexpr std::uint32_t SWUP_STATE_MENU_COMPLETION_WAIT = 51;
inline constexpr std::uint32_t SWUP_STATE_WRITE_FAILED = 52;
inline constexpr std::uint32_t SWUP_STATE_PACKAGE_COPY = 53;
inline constexpr std::uint32_t SWUP_STATE_PACKAGE_FAILED = 54;
