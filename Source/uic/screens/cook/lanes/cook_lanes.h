#pragma once
// Lane states, lane drawing and lane timers of the fry home screen. The
// per-vat UI machine tells a lane what it is doing by a state code per
// basket (kept in LANE_STATE_BASE + basket) and passes the seconds left and
// the cook's total; the screen shows, for each code, the elements of the
// lane's sub-layout the table in cook_lanes.cpp names, draws the lane button
// and refreshes preheating lanes once a second.
//
// The basket operations run in the per-vat UI machine's thread and take the
// GUI kit's lock while they change a lane; drawing, the cancel buttons and
// the refresh timers run in the GUI task.

#include "gui/gui.h"
#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

enum LaneStateCode : std::uint32_t {
    LANE_PREHEAT = 0,
    LANE_PREHEAT_LOW_ALARM = 1,
    LANE_HI_TEMP = 2,
    LANE_READY = 3,
    LANE_COOKING_CANCELLABLE = 4,
    LANE_COOKING_LOW_CANCELLABLE = 5,
    LANE_COOKING = 6,
    LANE_COOKING_LOW = 7,
    LANE_SHAKE_CANCELLABLE = 8,
    LANE_SHAKE = 9,
    LANE_DONE = 10,
    LANE_HOLD = 11,
    LANE_HOLD_PREHEAT = 12,
    LANE_HOLD_LOW_ALARM = 13,
    LANE_HOLD_HI_TEMP = 14,
    LANE_HOLD_EXPIRED = 15,
    LANE_OFF = 16,
};
inline constexpr std::uint32_t LANE_STATE_CODES = 17;

// The elements of a lane's sub-layout.
enum LaneElement : std::uint32_t {
    LANE_EL_ICON = 0,
    LANE_EL_BUTTON = 1,
    LANE_EL_NAME = 2,
    LANE_EL_CANCEL = 3,
    LANE_EL_HOLD_LABEL = 4,
    LANE_EL_HOLD_FRAME = 5,
    LANE_EL_HOLD_TIME = 6,
};
inline constexpr std::uint32_t LANE_ELEMENTS = 7;

// Widget ids: the product icon buttons 2957 + place, the lane timers (the
// cancel buttons) 2182 + place.
inline constexpr int LANE_ICON_FIRST_ID = 2957;
inline constexpr int COOK_LANE_TIMER_ID_BASE = 2182;

// ---- driven by the per-vat UI machine (basket 0..11) ----------------------------
// Stores the code in LANE_STATE_BASE + basket; unless the lane's vat shows
// its error view, applies it to the basket's place and redraws: the whole
// screen for a new code, only the lane's timer for a repeated one.
void gCook_SetLaneState(std::uint32_t basket, std::uint32_t code);
// Seconds left of the running cook or hold / the cook's total; the place, or
// LANE_NO_PLACE when the basket is not shown.
std::uint32_t gCook_SetLaneRemainingTime(std::uint32_t basket, std::int32_t seconds);
std::uint32_t gCook_SetLaneTotalTime(std::uint32_t basket, std::int32_t seconds);
// Redraws the basket's lane button; the place, or LANE_NO_PLACE.
std::uint32_t gCook_InvalidateLaneButton(std::uint32_t basket);

// ---- per place (0..11; other places are ignored) -----------------------------------
std::uint32_t gCook_GetLaneState(std::uint32_t place);
// Applies a code to a place: selection, refresh timer, icon button and
// element visibility.
void gCook_ApplyLaneState(std::uint32_t place, std::uint32_t code);
void gCook_ApplyLaneStateAt(std::uint32_t place, std::uint32_t code);
void gCook_SetLaneElementHidden(std::uint32_t value, std::uint32_t place, std::uint32_t element);
std::uint32_t gCook_GetLaneElementHidden(std::uint32_t place, std::uint32_t element);
// Disables / enables the lane's product icon button (bit 1 of its record).
void gCook_SetLaneFlagBit1(std::uint32_t place);
void gCook_ClearLaneFlagBit1(std::uint32_t place);
std::uint8_t gCook_GetLaneFlagBit1(std::uint32_t place);
std::int32_t gCook_GetLaneRemainingTime(std::uint32_t place);
// The lane's refresh timer slot (0 none, negative when none was free).
int gCook_GetLaneRefreshTimer(std::uint32_t place);
// Click of the cancel button of a place.
void gCook_LaneCancelPressed(std::uint32_t place);
// The cancel button with that id (2182..2193) while it exists, else -1.
WM_HWIN gCook_FindLaneTimerWidget(int button_id);

// ---- the low-temperature alarm -------------------------------------------------------
void gCook_ClearLowTempAlarmPending();
std::uint8_t gCook_IsLowTempAlarmPending();

// ---- drawing ---------------------------------------------------------------------------------
// Paints the lane button of a place into the selected window (the button's).
void gCook_DrawLaneButton(std::uint32_t place, std::uint8_t pressed);
// The long-press mark: set when the painting first draws it for a long press.
std::uint8_t gCook_GetLongPressMark();
void gCook_ClearLongPressMark();

struct LaneRing {
    std::int32_t cx;
    std::int32_t cy;
    std::int32_t polygon_set;  // 1 the 150-pixel lanes' set, 0 the 200-pixel lanes'
};
struct LaneRingColour {
    GUI_COLOR colour;
    std::int32_t percent;
    std::int32_t fill_mode;  // 2: every segment filled
};
inline constexpr int LANE_RING_SEGMENTS = 28;
// The number of lit segments for a percentage: min(28, p * 28 / 100 + 1),
// p clamped to 0..100.
int gCook_RingLitSegments(std::int32_t percent);
// The 28-segment progress ring.
void gCook_DrawProgressSegments(const LaneRing& ring, const LaneRingColour& colour);

// ---- times and percentages -----------------------------------------------------------
// "mm:ss" (minutes as they are from ten minutes on), "00:00" below 1 s; the
// length written.
std::size_t gCook_FormatLaneTime(std::int32_t seconds, char* out, std::size_t size);
// 100 - remaining * 100 / total while remaining < total, else 0.
std::int32_t gCook_GetLaneProgressPercent(std::uint32_t place);
// Each vat's temperature as a percentage of its set point, to its lanes.
void gCook_UpdatePreheatPercents();
std::uint32_t gCook_GetPreheatPercent(std::uint32_t place);

// The COOK CANCEL EXTENDED screen (138).
int gEvCookCancelExtendedHandler(std::size_t size, const UiEvent* event);
// Its records back to their start (start-up and tests).
void gCookCancel_Reset();
