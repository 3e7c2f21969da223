#pragma once
// The lane-product view. Only what the heating-control board object needs so
// far; completed with the lane and product assignment screens.

// Widget ids of the lane-product buttons: 2969 + lane.
inline constexpr int LANE_PRODUCT_BUTTON_ID_BASE = 2969;

// The handle of the lane-product button with that id, or -1 when none.
int gLaneProducts_FindButtonById(int id);
