#pragma once
// What the deep clean's frame and its sequences share inside this folder:
// the vats, the filter board's request codes and outputs, the panel's and
// the parameters' numbers that more than one sequence uses.

#include "filtration/deep_clean/deep_clean.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/vat_view_states.h"

#include <cstdint>

namespace deep_clean {

constexpr std::uint8_t LEFT = 0;
constexpr std::uint8_t RIGHT = 1;
// Filter-board outputs in a manual command: off, on, or left as they are.
constexpr std::uint8_t OFF = 0;
constexpr std::uint8_t ON = 1;
constexpr std::uint8_t KEEP = 4;
constexpr std::uint8_t DC_START = 1;
constexpr std::uint8_t REQ_BOIL_OUT_START = 13;
constexpr std::uint8_t REQ_BOIL_OUT_STOP = 14;
constexpr std::uint8_t VIEW_DEEP_CLEAN = ngVAT_DCState;
constexpr std::uint16_t NO_COUNTDOWN = 32767;
constexpr std::uint32_t TUNE_ALERT = 2;
constexpr std::uint8_t DAILY_DC_CONFIRMED_LEFT = 8;
constexpr std::uint8_t DAILY_DC_CONFIRMED_RIGHT = 9;
constexpr std::uint16_t DRAIN_SECONDS = 35;
constexpr std::uint16_t RINSE_SECONDS = 11;
// The rinse drain's exit is allowed in its last five seconds (a restarted
// rinse is longer than that).
constexpr std::uint16_t RINSE_EXIT_SECONDS = 5;
// Where the waste oil goes: the disposal unit (0), the bulk tank, the front
// disposal or the external wand.
constexpr std::uint8_t WASTE_BULK = 1;
constexpr std::uint8_t WASTE_FRONT = 2;
constexpr std::uint8_t WASTE_WAND = 3;

}  // namespace deep_clean
