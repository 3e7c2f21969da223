/*
 * Finds, repairs and changes the active menu group, which the library stores as one on/off byte
 * per group. The stored flags decide; `g_active` only remembers the last answer for when no flag
 * is set. The first load of lane products goes through the lane module, which asks back here for
 * the active group.
 */
#include "screens/cook/recipe_groups.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "screens/cook/lane_products.h"

#include <array>
#include <atomic>

namespace {
constexpr std::uint8_t kKindCount = 1;
constexpr std::uint8_t kKindOnOff = 2;
constexpr std::uint32_t kLanes = 12;
std::atomic<std::uint32_t> g_active{0};
std::atomic<bool> g_lanes_loaded{false};
}  // namespace

void gRG_RefreshLists() { UIC_TRACE("menu-group lists rebuilt"); }

void gRG_DeleteSelectedGroup() { UIC_TRACE("selected recipe group deleted"); }

std::uint32_t gRG_GetNumGroups()
{
    std::uint8_t n = 0;
    NVM_groupFieldGet(kKindCount, 0, &n, 0);
    return n;
}

std::uint32_t gRG_GetActiveGroup()
{
    std::array<std::uint8_t, PLIB_GROUP_COUNT> on{};
    NVM_groupFieldGet(kKindOnOff, 0, on.data(), 0);
    // The lowest group whose flag is exactly 1 wins, even if several are set.
    for (std::uint32_t g = 0; g < on.size(); ++g) {
        if (on[g] == 1) {
            g_active.store(g);
            return g;
        }
    }
    // No group is on: the last known one stands, which is 0 after a reset.
    return g_active.load();
}

void gRG_EnsureActiveGroup()
{
    std::array<std::uint8_t, PLIB_GROUP_COUNT> on{};
    NVM_groupFieldGet(kKindOnOff, 0, on.data(), 0);
    bool any = false;
    for (std::uint32_t g = 0; g < on.size(); ++g) {
        if (on[g] == 1) {
            debug_printf("Menu group = %d", static_cast<int>(g));
            any = true;
        }
    }
    // Group 0 is switched on only when no group is, so a stored choice is never overridden.
    if (!any) {
        on[0] = 1;
        NVM_groupFieldSet(kKindOnOff, 0, on.data(), 0);
    }
}

void gRG_ApplyActiveGroupOnce()
{
    // The exchange tests and sets in one step, so only the first call loads the lanes until
    // `gRG_Reset` clears the flag.
    if (g_lanes_loaded.exchange(true)) return;
    // Loads set B, which agrees with active-set flags that start at 0.
    gLaneProducts_WriteLanesFromSet(0, 1, kLanes, false);
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
        UIC_TRACE("Products[%u] = %u", lane, NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)));
}

void gRG_Reset()
{
    g_active.store(0);
    g_lanes_loaded.store(false);
}

void gRG_ChangeRecipeGroup() { UIC_TRACE("change recipe groups"); }

void gRG_ChangeRecipeGroupAuto(std::uint32_t group)
{
    // A number outside the stored count or the flag array falls back to group 0: with 5 groups, 7
    // becomes 0.
    const std::uint32_t g = group < gRG_GetNumGroups() && group < PLIB_GROUP_COUNT ? group : 0;
    std::array<std::uint8_t, PLIB_GROUP_COUNT> on{};
    NVM_groupFieldGet(kKindOnOff, 0, on.data(), 0);
    std::array<std::uint8_t, PLIB_GROUP_COUNT> wanted{};
    wanted[g] = 1;
    UIC_TRACE("recipe group %u by time", g);
    // The change repeats during its start minute: the record is written once.
    if (on != wanted)
        NVM_groupFieldSet(kKindOnOff, 0, wanted.data(), 0);
    g_active.store(g);
}
