#pragma once
// The fry home screen's lanes. Only what the heating-control board object
// and the vat managers need so far; completed with the cook screens.

#include <cstdint>

inline constexpr std::uint8_t COOK_LANE_COUNT = 12;
// Widget ids of the lane timers: 2182 + lane.
inline constexpr int COOK_LANE_TIMER_ID_BASE = 2182;

// The product id (0..39) held by the lane position (lane-product parameter
// 56 + lane); -1 for a position that maps to no lane.
int gCook_GetLaneProduct(int lane);
// The handle of the lane timer widget with that id, or -1 when none has it.
int gCook_FindLaneTimerWidget(int id);
// Selects (1) or deselects (0) a lane on the cook screen.
void gCook_SetLaneSelect(int lane, std::uint8_t on);
