#pragma once
// The basic auto filter and basket lift screens (83 and 103). Only what the
// start-up and the lane set-up screens need so far: the fryer-type defaults
// of the basic-auto-filter choice, and where the lane configuration screens
// were entered from. Completed with those screens.

#include <cstdint>

// The choice buttons of the basic-auto-filter screen.
inline constexpr std::uint32_t BASIC_AUTO_FILTER_ENABLE_BUTTON = 3038;
inline constexpr std::uint32_t BASIC_AUTO_FILTER_DISABLE_BUTTON = 3039;

// The stores of one choice, without the screen: ENABLE switches basic auto
// filter on and automatic top-off off (both vats, top-off type 1); DISABLE
// switches it off; each then sends the system settings. Other ids do nothing.
void gBasicAutoFilter_ApplyFryerTypeDefaults(std::uint32_t button);

// With set = 1 stores value (1: entered from the service settings, 0: from
// the manager settings) and returns it; otherwise returns the stored value.
std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set);
// Loads the basket lift pair from BASKET_LIFT. Stand-in until the screen
// is built: only traced.
void gBasketLift_Prepare();
