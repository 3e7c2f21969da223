#pragma once
// The heating-control board's Modbus map as this system uses it: addresses,
// coils, registers, bits and the values both sides must agree on. The board
// object and the simulated boards read it from here.

#include <cstdint>

namespace sib {

// Slave addresses: 0x10 + vat.
inline constexpr std::uint8_t SLAVE_BASE = 0x10;
inline constexpr std::uint8_t VAT_COUNT = 2;

// Coils (function 5).
inline constexpr std::uint16_t COIL_BLOWER = 3;
inline constexpr std::uint16_t COIL_BLOWER_LAST = 9;  // coils 0..9 may be given to SIB_blowerSet
inline constexpr std::uint16_t COIL_OUTPUT_0 = 4;
inline constexpr std::uint16_t COIL_OUTPUT_1 = 5;
inline constexpr std::uint16_t COIL_OUTPUT_OTHER = 10;
inline constexpr std::uint16_t COIL_15 = 15;
inline constexpr std::uint16_t COIL_APPLY_CONFIG = 16;
inline constexpr std::uint16_t COIL_LATCH_SET = 17;    // V relay on
inline constexpr std::uint16_t COIL_LATCH_RESET = 18;  // V relay off; first step of a configuration write
inline constexpr std::uint16_t COIL_19 = 19;
inline constexpr std::uint16_t COIL_INSTANT_ON = 20;
inline constexpr std::uint16_t COIL_MODE = 21;
inline constexpr std::uint16_t COIL_22 = 22;
inline constexpr std::uint16_t COIL_RESET = 23;
inline constexpr std::uint16_t COIL_COUNT = 24;

// Holding registers.
inline constexpr std::uint16_t REG_CONFIG_FIRST = 0;
inline constexpr std::uint16_t CONFIG_REGISTERS = 22;
inline constexpr std::uint16_t REG_CONFIG_ECHOED = 8;  // the board echoes it in input register 16
inline constexpr std::uint16_t REG_DUTY_CYCLE = 13;
inline constexpr std::uint16_t REG_14 = 14;
inline constexpr std::uint16_t REG_SET_POINT = 16;
inline constexpr std::uint16_t REG_INSTANT_ON = 17;
inline constexpr std::uint16_t REG_MODE = 45;
inline constexpr std::uint16_t HOLDING_REGISTERS = 46;

// The key written to register 45 to switch the board's mode on.
inline constexpr std::uint16_t MODE_KEY = 0x4D31;

// Input registers, read 0..48 in one request.
inline constexpr std::uint16_t INPUT_REGISTERS = 49;
inline constexpr std::uint16_t IN_TOP_OFF_FAULT = 4;
inline constexpr std::uint16_t IN_TEMPERATURE = 7;
inline constexpr std::uint16_t IN_PROBE_TEMPERATURE = 8;
inline constexpr std::uint16_t IN_ERROR_WORD = 13;
inline constexpr std::uint16_t IN_STATUS_WORD = 14;
inline constexpr std::uint16_t IN_INSTANT_ON = 15;
inline constexpr std::uint16_t IN_CONFIG_ECHO = 16;
inline constexpr std::uint16_t IN_VERSION = 46;  // three words
inline constexpr std::uint16_t VERSION_WORDS = 3;

// Discrete inputs, read 0..19 in one request into three bytes.
inline constexpr std::uint16_t DISCRETE_INPUTS = 20;
inline constexpr std::uint16_t DISCRETE_INPUT_BYTES = 3;
inline constexpr std::uint16_t INPUT_12 = 12;
inline constexpr std::uint16_t INPUT_LANE_0 = 17;
inline constexpr std::uint16_t INPUT_LANE_6 = 18;

// Error word bits.
inline constexpr std::uint16_t ERR_HOT_HI_1 = 1u << 0;
inline constexpr std::uint16_t ERR_HOT_HI_2 = 1u << 1;
inline constexpr std::uint16_t ERR_HOT_HI_3 = 1u << 2;
inline constexpr std::uint16_t ERR_IGNITION_LOCKOUT = 1u << 4;
inline constexpr std::uint16_t ERR_BLOWER_FAIL = 1u << 5;
inline constexpr std::uint16_t ERR_PROBE_FAIL = 1u << 6;
inline constexpr std::uint16_t ERR_BLOWER_CFG_FAIL = 1u << 7;
inline constexpr std::uint16_t ERR_NOT_HEATING = 1u << 9;
inline constexpr std::uint16_t ERR_HEATING_FAIL = 1u << 10;

// Status word bits.
inline constexpr std::uint16_t ST_HEAT_RELAY = 1u << 0;
inline constexpr std::uint16_t ST_RATE_OF_RISE = 1u << 1;
inline constexpr std::uint16_t ST_STATE_BIT2 = 1u << 2;
inline constexpr std::uint16_t ST_STATE_BIT3 = 1u << 3;
inline constexpr std::uint16_t ST_DRAIN_OPEN = 1u << 4;
inline constexpr std::uint16_t ST_BLOWER_SWITCH = 1u << 5;
inline constexpr std::uint16_t ST_UNCONFIGURED = 1u << 7;
inline constexpr std::uint16_t ST_BLOWER_ON = 1u << 8;
inline constexpr std::uint16_t ST_STATE_BITS = ST_STATE_BIT2 | ST_STATE_BIT3 | ST_UNCONFIGURED;

// Configuration register 8, echoed by a configured board: 3950 with
// LOCALE_TYPE 1, else 4100.
inline constexpr std::uint16_t ECHO_LOCALE_1 = 3950;
inline constexpr std::uint16_t ECHO_OTHER = 4100;

}  // namespace sib
