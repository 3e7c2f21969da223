#pragma once
// The valve-interface board's Modbus map as this system uses it: its address,
// the registers written and read and the values both sides must agree on.
// The board object and the simulated board read it from here.

#include <cstdint>

namespace vib {

inline constexpr std::uint8_t SLAVE = 1;
// The object's register image: registers 0..239 by number.
inline constexpr std::uint16_t IMAGE_REGISTERS = 240;

// Holding registers written.
inline constexpr std::uint16_t REG_RESET = 0;  // 1: restart into the bootloader
inline constexpr std::uint16_t REG_RETURN_VALVES = 1;
inline constexpr std::uint16_t REG_ENERGY_TYPE = 2;
inline constexpr std::uint16_t CONFIG_FIRST = REG_RETURN_VALVES;
inline constexpr std::uint16_t CONFIG_REGISTERS = 2;
inline constexpr std::uint16_t RETURN_VALVES_SCALE = 16;  // register 1 = valves x 16
inline constexpr std::uint16_t REG_VALVE_COMMAND = 3;      // + valve 0..3
inline constexpr std::uint16_t REG_CLOSE_ALL = 7;
inline constexpr std::uint16_t REG_OIB_MONITOR_RIGHT = 8;  // vat 1's oil-in-basin monitor runs
inline constexpr std::uint16_t REG_OIB_MONITOR_LEFT = 9;
inline constexpr std::uint16_t REG_VALVE_OTHER = 10;  // + valve 0..3: manual filtration, component check
inline constexpr std::uint16_t OUTPUT_REGISTERS_END = 14;

// Holding registers read, 120..146 in one request.
inline constexpr std::uint16_t POLL_FIRST = 120;
inline constexpr std::uint16_t POLL_COUNT = 27;
inline constexpr std::uint16_t REG_VERSION = 120;  // three words
inline constexpr std::uint16_t VERSION_WORDS = 3;
inline constexpr std::uint16_t REG_VALVE_STATUS = 126;  // + valve 0..3
inline constexpr std::uint16_t REG_AIF_TEMP_RIGHT = 131;
inline constexpr std::uint16_t REG_AIF_TEMP_LEFT = 133;
inline constexpr std::uint16_t REG_OIB_RIGHT = 134;
inline constexpr std::uint16_t REG_OIB_LEFT = 135;
inline constexpr std::uint16_t REG_CONFIG_REQUEST = 138;
inline constexpr std::uint16_t REG_STATUS_642 = 139;
inline constexpr std::uint16_t REG_AIR_SWITCH_LEFT = 140;
inline constexpr std::uint16_t REG_AIR_SWITCH_RIGHT = 141;
inline constexpr std::uint16_t REG_142 = 142;
inline constexpr std::uint16_t REG_ALL_CLOSED = 143;
inline constexpr std::uint16_t REG_STATUS_BYTE_0 = 144;
inline constexpr std::uint16_t REG_STATUS_BYTE_1 = 145;
inline constexpr std::uint16_t REG_STATUS_BYTE_2 = 146;

// Valves, by the index of their command output and status register.
inline constexpr std::uint8_t VALVE_DV2 = 0;  // drain valve
inline constexpr std::uint8_t VALVE_RV1 = 1;  // return valves
inline constexpr std::uint8_t VALVE_RV4 = 2;
inline constexpr std::uint8_t VALVE_RV3 = 3;
inline constexpr std::uint8_t VALVE_COUNT = 4;

// Valve status values.
inline constexpr std::uint16_t VALVE_CLOSED = 1;
inline constexpr std::uint16_t VALVE_OPEN = 2;
inline constexpr std::uint16_t VALVE_MOVING = 5;
inline constexpr std::uint16_t VALVE_REDRIVE = 7;  // the board lost the valve's command

// Oil-in-basin sensor values.
inline constexpr std::uint16_t OIB_AIR = 1;
inline constexpr std::uint16_t OIB_OIL = 2;

}  // namespace vib
