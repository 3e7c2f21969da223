#pragma once
// The lane buttons of the home screen: the window callback of the twelve
// lane buttons, the touch rules that turn a tap into a lane key, the long
// press that opens the product selection, the lane groups that share one
// basket with their four selection slots, the cached lane layout, and the
// product-set buttons that swap a group's products between the menu group's
// sets A and B. GUI task only.

#include "gui/wm.h"
#include "ui/layout.h"

#include <cstdint>

inline constexpr std::uint32_t LANE_SLOTS = 4;
inline constexpr std::uint32_t LANE_SET_PAIRS = 4;

// Widget ids of the lane buttons: 2969 + lane.
inline constexpr int LANE_PRODUCT_BUTTON_ID_BASE = 2969;

// Window callback of every lane button (widget ids 2969..2980).
void gLaneProducts_OnLaneButton(WM_MESSAGE* msg);
// The index a lane or set button callback's table gives its window (`find`),
// or -1 for a window the table no longer holds (a button on its way out):
// that one paints nothing and takes no touch, the kit's button handles the
// rest of its messages.
int lane_button_index(WM_MESSAGE* msg, int (*find)(WM_HWIN window));
// The cached LANE_ASSIGNMENT: read again while the cache holds 9 or more.
std::uint32_t gLaneProducts_GetLaneLayout();
// Two of its layouts: a set pair per half (1), three set pairs (8).
inline constexpr std::uint32_t LANE_LAYOUT_SPLIT_PAIRS = 1;
inline constexpr std::uint32_t LANE_LAYOUT_THREE_PAIRS = 8;
// The selection slot of a lane: 2 for lanes 6..11, plus 1 for an odd lane.
std::uint32_t gLaneProducts_SlotOf(std::uint32_t lane);
// Acknowledged (0..3) and pending selection slots: lane + 1, 0 = none.
std::uint32_t gLaneProducts_GetSelectedLane(std::uint32_t slot);
std::uint32_t gLaneProducts_GetSavedSelectedLane(std::uint32_t slot);
// Whether an acknowledged slot holds the lane.
bool gLaneProducts_IsLaneSelected(std::uint32_t lane);
// Pending slot := acknowledged slot.
void gLaneProducts_SaveSelectedLane(std::uint32_t slot);
// A lane of a group started: its slot holds lane + 1 and the other lanes of
// its group are hidden.
void gLaneProducts_LockLaneGroup(std::uint32_t lane);
// The lane's group is free again: its slot is cleared and the other lanes
// come back.
void gLaneProducts_DeselectOtherLanes(std::uint32_t lane);
// 1 while the lane is hidden by another lane of its group.
std::uint8_t gLaneProducts_IsLaneHidden(std::uint32_t lane);
// The registered lane button with that id, or -1 when none.
WM_HWIN gLaneProducts_FindButtonById(int id);
std::uint32_t gLaneProducts_GetProductSelectLane();
std::uint32_t gLaneProducts_GetLongPressLane();
void gLaneProducts_ClearLongPress();
// Clears the long-press flags and every lane's pressed and armed marks.
void gLaneProducts_ResetPressState();
void gLaneProducts_CancelLanePress(std::uint32_t lane);
// Publishes the tap key of the lane's basket.
void gLaneProducts_PublishLaneKey(std::uint32_t lane);
// 1 while the lane shows its pressed look.
std::uint8_t gLaneProducts_IsPressed(std::uint32_t lane);

// ---- product-set buttons ---------------------------------------------------------
// Visibility by lane layout (start-up).
void gLaneProducts_InitLayout();
// Window callback of the eight set buttons (widget ids 3048..3051 A,
// 3115..3118 B).
void gLaneProducts_OnSetButton(WM_MESSAGE* msg);
// Draws the set buttons while vat view 0 is in the cook state.
void gLaneProducts_DrawSetButtons(WM_HWIN window);
// Deletes the eight widgets.
void gLaneProducts_DeleteSetButtons();
// Deletes the widgets, visibility by lane layout, active-set flags 0.
void gLaneProducts_ResetSetButtons();
void gLaneProducts_HideSetButtons(std::uint32_t pair);
void gLaneProducts_RestoreSetButtons(std::uint32_t pair);
std::uint8_t gLaneProducts_GetActiveSet(std::uint32_t pair);
// The container of the set buttons (hidden flags for tests).
const UiScreenLayout* gLaneProducts_GetSetLayout();
// The actions of the A buttons (1..4) and the B buttons (5..8).
void changeLaneProductsSet1();
void changeLaneProductsSet2();
void changeLaneProductsSet3();
void changeLaneProductsSet4();
void changeLaneProductsSet5();
void changeLaneProductsSet6();
void changeLaneProductsSet7();
void changeLaneProductsSet8();
// Writes the lane products of lanes first, first + step, ... (count lanes)
// from the active menu group's set A or B.
void gLaneProducts_WriteLanesFromSet(std::uint32_t first_lane, std::uint32_t step, std::uint32_t count, bool set_a);

// Every slot, flag and cache back to its start (start-up and tests).
void gLaneProducts_Reset();
