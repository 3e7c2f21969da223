#pragma once
// The basic-auto-filter settings and the fryer-type defaults that go with
// them. Only what the start-up needs so far; completed with the basic auto
// filter and basket lift screens.

#include <cstdint>

// The choice buttons of the basic-auto-filter screen.
inline constexpr std::uint32_t BASIC_AUTO_FILTER_ENABLE_BUTTON = 3038;
inline constexpr std::uint32_t BASIC_AUTO_FILTER_DISABLE_BUTTON = 3039;

// The stores of one choice, without the screen: ENABLE switches basic auto
// filter on and automatic top-off off (both vats, top-off type 1); DISABLE
// switches it off; each then sends the system settings. Other ids do nothing.
void gBasicAutoFilter_ApplyFryerTypeDefaults(std::uint32_t button);
