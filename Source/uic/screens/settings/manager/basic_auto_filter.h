#pragma once
// The basic auto filter and basket lift screens (83 and 103), two on/off
// screens of one pattern; the fryer-type defaults of the basic-auto-filter
// choice; and where the lane configuration screens were entered from.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The choice buttons of the basic-auto-filter screen.
inline constexpr std::uint32_t BASIC_AUTO_FILTER_ENABLE_BUTTON = 3038;
inline constexpr std::uint32_t BASIC_AUTO_FILTER_DISABLE_BUTTON = 3039;

inline constexpr int BASKET_LIFT_ON_BUTTON = 3005;
inline constexpr int BASKET_LIFT_OFF_BUTTON = 3006;

int gBasicAutoFilter_Handler(std::size_t size, const UiEvent* event);
int gBasketLift_Handler(std::size_t size, const UiEvent* event);
// Paint the pair from BASIC_AUTO_FILTER / BASKET_LIFT (1: the left button
// green, 0: the right; any other value leaves the colours).
void gBasicAutoFilter_Prepare();
void gBasketLift_Prepare();
// The colour of the left (0) or right (1) button of screen 83 / 103 (tests).
std::uint32_t gBasicAutoFilter_ButtonColour(std::size_t index);
std::uint32_t gBasketLift_ButtonColour(std::size_t index);

// The stores of one choice, without the screen: ENABLE switches basic auto
// filter on and automatic top-off off (both vats, top-off type 1); DISABLE
// switches it off; each then sends the system settings. Other ids do nothing.
void gBasicAutoFilter_ApplyFryerTypeDefaults(std::uint32_t button);

// With set = 1 stores value (1: entered from the service settings, 0: from
// the manager settings) and returns it; otherwise returns the stored value.
std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set);
