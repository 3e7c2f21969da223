#pragma once
// The switch-on valve check of the vat managers: the valves it tests and the
// order it tests them in. The check's states are the vat manager's own
// (vat_manager.h).

#include <cstdint>

// Valves by the valve-interface board's index.
inline constexpr std::uint32_t VALVE_CHECK_DRAIN = 0;  // DV2, always tested
inline constexpr std::uint32_t VALVE_CHECK_RV1 = 1;    // always tested
inline constexpr std::uint32_t VALVE_CHECK_RV4 = 2;    // with three return valves
inline constexpr std::uint32_t VALVE_CHECK_RV3 = 3;    // with two or three
inline constexpr std::uint32_t VALVE_CHECK_VALVES = 4;
inline constexpr std::uint32_t VALVE_CHECK_DONE = VALVE_CHECK_VALVES;

// The valve tested after `valve` (0, 1, then 3 and 2 when present), or
// VALVE_CHECK_DONE after the last present one.
std::uint32_t VAT_valveCheckNext(std::uint32_t valve);
