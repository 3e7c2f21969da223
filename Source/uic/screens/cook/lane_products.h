#pragma once
// The lane buttons' selections and touches. Only what the screen framework
// the heating-control boards and the vat managers need so far; completed
// with the lane buttons of the home screen.

#include "gui/wm.h"

#include <cstdint>

// Window callback of every lane button.
void gLaneProducts_LaneButtonCb(WM_MESSAGE* msg);
// A lane of a group started: its selection slot holds lane + 1.
void gLaneProducts_LockLaneGroup(std::uint32_t lane);
// The lane's group is free again: its selection slot is cleared.
void gLaneProducts_DeselectOtherLanes(std::uint32_t lane);
// Acknowledged (0..3) and pending selection slots: lane + 1, 0 = none.
std::uint32_t gLaneProducts_GetSelectedLane(std::uint32_t slot);
std::uint32_t gLaneProducts_GetSavedSelectedLane(std::uint32_t slot);
// Pending slot := acknowledged slot.
void gLaneProducts_SaveSelectedLane(std::uint32_t slot);
// Widget ids of the lane-product buttons: 2969 + lane.
inline constexpr int LANE_PRODUCT_BUTTON_ID_BASE = 2969;

// The handle of the lane-product button with that id, or -1 when none.
int gLaneProducts_FindButtonById(int id);

// The lane layout: LANE_ASSIGNMENT (parameter 280), 0..8.
std::uint32_t gLaneProducts_GetLaneLayout();
