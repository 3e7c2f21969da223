#pragma once
// The lane records of the home screen, shared by its own files (the screen,
// the lane states and the lane drawing); other modules use cook_screen.h and
// cook_lanes.h. Every field is guarded by the GUI kit's lock.

#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/recipes/menu_product.h"
#include "ui/element_kinds.h"

#include <array>
#include <cstdint>

// What the last paint of a lane button showed, as far as it changes while
// the lane stands: the next paint is compared with it so that only the parts
// that differ are drawn again. Fields a state does not show stay 0.
struct LanePicture {
    bool valid = false;
    std::uint32_t state = 0;
    std::uint8_t small = 0;
    std::uint8_t narrow = 0;
    std::uint8_t pressed = 0;
    std::uint8_t language = 0;
    std::uint8_t blink = 0;
    std::uint8_t long_press = 0;
    std::int32_t product = 0;
    std::int32_t seconds = 0;  // the time shown
    int lit = 0;               // ring segments lit
    bool operator==(const LanePicture&) const = default;
};

struct CookLane {
    // State as the per-vat UI machine reported it.
    std::uint32_t lane_state = 0;
    std::uint32_t vat_view_state = 0;  // the lane is drawn only in the cook state
    std::uint32_t preheat_percent = 0;
    std::int32_t remaining_seconds = 0;
    std::int32_t total_seconds = 0;
    char timer_text[9] = "00:00";
    int refresh_timer = 0;  // soft-timer slot, 0 none, negative: none was free
    std::uint8_t blink_phase = 0;
    std::uint8_t small = 1;
    GUI_COLOR hold_colour = GUI_BLACK;
    LaneRing ring{};
    LaneRingColour ring_colour{};
    std::array<std::uint32_t, LANE_ELEMENTS> hidden{};
    LanePicture drawn{};

    // Where the lane stands (its sub-layout's origin) and whether its
    // sub-layout exists (lanes 7, 9, 11 of the three-basket layouts do not).
    int x = 0;
    int y = 0;
    bool built = false;

    // The sub-layout, filled by gCook_BuildLaneLayout.
    std::array<UiElement, LANE_ELEMENTS> elements{};
    std::array<void*, LANE_ELEMENTS> runtime{};
    UiScreenLayout layout{};
    UiButtonDesc icon_desc{};
    UiStreamedBitmap icon_stream{};
    UiElementState icon_state{};
    UiLaneButtonDesc button_desc{};
    UiLaneButtonState button_state{};
    UiTextDesc name_desc{};
    UiTextArgs name_args{};
    char name[MENU_PRODUCT_NAME_SIZE] = "";
    UiButtonDesc cancel_desc{};
    UiElementState cancel_state{};
    UiTextDesc hold_label_desc{};
    UiTextArgs hold_label_args{};
    UiFrameDesc hold_frame_desc{};
    UiTextDesc hold_time_desc{};
    UiTextArgs hold_time_args{};
};

// The record of a place 0..11 (callers check the range).
CookLane& cook_lane(std::uint32_t place);
bool cook_place_valid(std::uint32_t place);
// The vat view a place belongs to (0 on a one-vat fryer).
std::uint32_t cook_lane_view(std::uint32_t place);
// The lane's rectangle on the screen (its shown elements), for redraws.
GUI_RECT cook_lane_rect(std::uint32_t place);
GUI_RECT cook_lane_timer_rect(std::uint32_t place);
// Invalidates the parts of the place's lane button that its next paint
// draws differently: nothing when it would look the same, the time or the
// ring segments that moved when only they change, else the whole button.
void cook_invalidate_lane_changes(std::uint32_t place);
// Re-places a lane by its selection (big or small).
void cook_place_lane(std::uint32_t place);
// Deletes the widgets of the lanes of a view (all lanes on a one-vat fryer).
void cook_delete_view_lane_layouts(std::uint32_t view);
// Starts / deletes a place's 1-s refresh timer.
void cook_start_refresh_timer(std::uint32_t place);
void cook_delete_refresh_timer(std::uint32_t place);
// Back to the start (tests).
void cook_lanes_reset();
