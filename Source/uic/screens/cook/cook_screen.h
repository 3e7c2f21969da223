#pragma once
// The fry home screen (SCREEN_HOME, 3): one vat view per vat and, over them,
// up to twelve product lanes, each a product button with its cook timer. It
// owns the screen handler, the screen's containers, the lane sub-layouts and
// their places, the link between a vat's view state and its lanes, the
// header temperature-display toggle and the vat power-key actions. The lane
// states are in cook_lanes.h, the basket maps in lane_layout.h.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The handler of SCREEN_HOME.
int gEvCookScreenHandler(std::size_t size, const UiEvent* event);

// ---- containers and lanes --------------------------------------------------------
// Runs the init table: the vat views, then the lane container.
void gCook_BuildContainers();
// Builds the sub-layout of lane place 0..11 from its current data.
void gCook_BuildLaneLayout(std::uint32_t place);
// Draws the lanes and the vat views (the paint branch of the handler).
void gCook_PaintViews(WM_HWIN window);
// Draws one lane's sub-layout at its place.
void gCook_DrawLane(WM_HWIN window, std::uint32_t place);
// Marks one lane's area for redraw.
void gCook_RedrawLane(WM_HWIN window, std::uint32_t place);
// Re-places the lane big (flag 0) or small (flag 1), rebuilds it and redraws.
void gCook_SetLaneSelect(std::uint32_t place, std::uint32_t flag);
// The lane's place on the screen; false for a place without one.
bool gCook_GetLanePlace(std::uint32_t place, int* x, int* y);
// 1 while the lane is drawn small.
std::uint8_t gCook_IsLaneSmall(std::uint32_t place);
// The view state stored in a lane (its vat's, the lane is drawn in state 3).
std::uint32_t gCook_GetLaneVatViewState(std::uint32_t place);

// ---- vat views and lanes ---------------------------------------------------------
// Called by the vat-view state setter: reloads the lanes' codes, stores the
// new view state into the lanes of that view and re-applies their codes.
void gCook_ApplyVatStateToLanes(std::uint32_t vat, std::uint32_t state);
// Deletes the refresh timers of the lanes of a view (all on a one-vat fryer).
void gCook_StopLaneTimers(std::uint32_t vat);
// The place of a vat's view from the vat-view container.
void gCook_GetVatViewPosition(std::uint32_t vat, std::int16_t* x, std::int16_t* y);

// The product chosen on the product selection screen (the lowest of the mask
// an enter-with-argument event carries) put on the lane place in its
// argument; no product or no such place changes nothing.
void gCook_AssignProductFromSelection(std::size_t size, const UiEvent* event);

// ---- leaving, temperature display, power keys -----------------------------------
// Switches to a screen (none for SCREEN_NONE), ends the temperature toggle,
// and clears the fresh-oil error view of both vats.
void gCook_LeaveToScreen(std::uint32_t screen);
// The header temperature button.
void gCook_TempDisplayButtonCallback();
void gCook_ToggleTempDisplay();
void gCook_TempDisplayTimeout();
// 1 normal display, 0 the vat's temperature panel drawn over the screen.
std::uint32_t gCook_GetTempDisplayFlag(std::uint32_t vat);
// Temperature panel visibility of both vats from their view states.
void gCook_UpdateTempVisibility();
// About once a second and after each paint: redraws the temperatures the
// screen shows.
void gCookVATSpecific_InvalidateTemperatures(WM_HWIN window);
void gCookVATSpecific_InvalidateTemperature(std::uint32_t vat);
void gCook_PowerOnLeft();
void gCook_PowerOnRight();
void gCook_PowerOffLeft();
void gCook_PowerOffRight();
void gCook_MeltRefreshLeftCb();
void gCook_MeltRefreshRightCb();

// Every record of the screen back to its start (start-up and tests).
void gCook_Reset();
