/*
 * Remembers one selected lane for each of four lane groups, and a second copy of a slot taken on
 * request.
 */
#include "screens/cook/lane_products.h"

#include "gui/button.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <array>

namespace {

constexpr std::uint32_t kSlots = 4;
constexpr std::uint32_t kLanes = 12;
constexpr std::uint32_t kHalf = 6;

std::array<std::uint32_t, kSlots> g_selected{};
std::array<std::uint32_t, kSlots> g_saved{};

}  // namespace

void gLaneProducts_LaneButtonCb(WM_MESSAGE* msg) { BUTTON_Callback(msg); }

namespace {
// Even and odd lanes of each half have separate slots: lane 7 is in the upper half and odd, so 2 +
// 1 = 3.
std::uint32_t slot_of(std::uint32_t lane) { return (lane >= kHalf ? 2 : 0) + (lane % 2); }
}  // namespace

void gLaneProducts_LockLaneGroup(std::uint32_t lane)
{
    // Lanes of one group replace each other: lane 2 after lane 0 leaves 3 in slot 0.
    if (lane < kLanes) g_selected[slot_of(lane)] = lane + 1;
}

void gLaneProducts_DeselectOtherLanes(std::uint32_t lane)
{
    if (lane < kLanes) g_selected[slot_of(lane)] = 0;
}

std::uint32_t gLaneProducts_GetSelectedLane(std::uint32_t slot) { return slot < kSlots ? g_selected[slot] : 0; }

std::uint32_t gLaneProducts_GetSavedSelectedLane(std::uint32_t slot) { return slot < kSlots ? g_saved[slot] : 0; }

void gLaneProducts_SaveSelectedLane(std::uint32_t slot)
{
    if (slot < kSlots) g_saved[slot] = g_selected[slot];
}

// Until the view exists there are no lane buttons.
int gLaneProducts_FindButtonById(int) { return -1; }

std::uint32_t gLaneProducts_GetLaneLayout() { return NVM_paramGetValue(LANE_ASSIGNMENT); }
