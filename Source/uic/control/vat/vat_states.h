#pragma once
// The vat managers' state codes (VAT_stateGet): what every module that asks
// a vat what it is doing compares with, here or on another board (the
// frypot status bytes carry the same codes).

#include <cstdint>

inline constexpr std::uint8_t VAT_STATE_OFF = 0;
inline constexpr std::uint8_t VAT_STATE_MELT = 1;
inline constexpr std::uint8_t VAT_STATE_LOW_TEMP = 2;
inline constexpr std::uint8_t VAT_STATE_READY = 3;
inline constexpr std::uint8_t VAT_STATE_FILTER = 6;
inline constexpr std::uint8_t VAT_STATE_ENERGY_SAVING = 7;
inline constexpr std::uint8_t VAT_STATE_BOIL_OUT = 8;
// Cooking while the vat's busy flag is set (12 while it is clear).
inline constexpr std::uint8_t VAT_STATE_COOKING_BUSY = 9;
inline constexpr std::uint8_t VAT_STATE_FAULTED = 10;
inline constexpr std::uint8_t VAT_STATE_HILIMIT_TEST = 11;
inline constexpr std::uint8_t VAT_STATE_COOKING = 12;
inline constexpr std::uint8_t VAT_STATE_VALVE_CHECK = 13;
