/*
 * Runs the resets menu and preserves the data that some of its resets must not lose. Leaving a row
 * sets the caller code for the shared confirmation screen and, for the rows marked so, copies the
 * cook counter and lane products to RAM. gResets_RestoreSnapshot writes them back later, so it
 * relies on a snapshot taken beforehand.
 */
#include "screens/settings/diagnostics/resets.h"

#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/settings/widgets/menu_list.h"
#include "ui/ui_common.h"

#include <array>

namespace {

constexpr std::uint16_t kTextResets = 458;
constexpr std::size_t kLanePositions = 192;
constexpr std::size_t kLanes = 12;
constexpr std::uint8_t kGroupName = 0;
constexpr std::uint8_t kGroupOnOff = 2;
constexpr std::uint8_t kAllRecipesGroup = 0;

// Ties a menu row to the caller code it sets and to whether its reset needs a snapshot first.
struct ResetRow {
    MenuRow row;
    std::uint32_t caller_code;
    bool snapshot;
};

constexpr std::array<ResetRow, 7> kResetRows = {{
    {{0, 205, RESETS_FACTORY_MENU_ID, SCREEN_DIAG_CONFIRM}, 6, true},
    {{0, 35, RESETS_BAD_CRC_ID, SCREEN_DIAG_CONFIRM}, 7, true},
    {{0, 1041, RESETS_RECOVERY_FAULT_ID, SCREEN_DIAG_CONFIRM}, 8, false},
    {{1, 457, RESETS_FACTORY_DEFAULTS_ID, SCREEN_DIAG_CONFIRM}, 25, true},
    {{1, 744, RESETS_REPORT_CARD_ID, SCREEN_DIAG_CONFIRM}, 27, false},
    {{1, 920, RESETS_TPM_VALUE_ID, SCREEN_DIAG_CONFIRM}, 28, false},
    {{2, 828, RESETS_OQS_SENSOR_ID, SCREEN_DIAG_CONFIRM}, 29, false},
}};

// Derives the plain menu rows from kResetRows at compile time, so a row and its caller code are
// edited in one place.
constexpr std::array<MenuRow, kResetRows.size()> menu_rows()
{
    std::array<MenuRow, kResetRows.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kResetRows[i].row;
    return rows;
}
constexpr std::array<MenuRow, kResetRows.size()> kRows = menu_rows();
MenuList g_menu(SCREEN_RESETS, kRows);

// The recipe group 0's name in the first two languages after a restore.
constexpr std::array<const char*, 2> kAllRecipeNames = {"ALL RECIPE", "TODA LA RECETA"};

// Lives in RAM and starts as zeros: a restore without an earlier snapshot would write counter 0
// and product 0.
struct Snapshot {
    std::uint32_t cook_counter = 0;
    std::array<std::uint8_t, kLanePositions> lane_products{};
};
Snapshot g_snapshot;

void row_left(int id)
{
    // Searches by button id; an id that is not in the table changes nothing. The snapshot is taken
    // here, before the confirmation opens, while the stored data is still intact.
    for (const ResetRow& r : kResetRows) {
        if (r.row.button_id != id) continue;
        gCommon_DiagnosticsCaller(r.caller_code, 1);
        if (r.snapshot) gResets_TakeSnapshot();
        return;
    }
}

}  // namespace

void gResets_SelectFirstPage() { g_menu.set_page(0); }
std::size_t gResets_GetPage() { return g_menu.page(); }

void gResets_TakeSnapshot()
{
    // Pairs with NVM_statisticsRestoreOld, which opens the restore.
    NVM_statisticsOldCheck();
    g_snapshot.cook_counter = NVM_paramGetValue(COOK_MINUTES_RIGHT);
    for (std::size_t p = 0; p < kLanePositions; ++p)
        g_snapshot.lane_products[p] = NVM_laneProductGet(static_cast<std::uint16_t>(p));
}

void gResets_RestoreSnapshot()
{
    NVM_statisticsRestoreOld();
    for (std::uint8_t language = 0; language < kAllRecipeNames.size(); ++language)
        NVM_groupFieldSet(kGroupName, kAllRecipesGroup, kAllRecipeNames[language], language);
    // The on/off field is the whole table of the groups: group 0 on, the others kept.
    std::array<std::uint8_t, PLIB_GROUP_COUNT> on{};
    // The table is read first because the write below replaces it whole; writing a fresh array
    // would switch the other groups off.
    NVM_groupFieldGet(kGroupOnOff, kAllRecipesGroup, on.data(), 0);
    on[kAllRecipesGroup] = 1;
    NVM_groupFieldSet(kGroupOnOff, kAllRecipesGroup, on.data(), 0);
    NVM_paramSetValue(COOK_MINUTES_RIGHT, g_snapshot.cook_counter);
    // Of the 192 positions captured, 0 to 11 go back, one parameter per lane.
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), g_snapshot.lane_products[lane]);
}

int gEvResetsHandler(std::size_t, const UiEvent* event)
{
    // Only the row-left hook is set; the others keep their defaults, as no row of this menu is
    // greyed on entry.
    MenuHooks hooks{};
    hooks.left = row_left;
    return g_menu.handle(event, kTextResets, hooks);
}
