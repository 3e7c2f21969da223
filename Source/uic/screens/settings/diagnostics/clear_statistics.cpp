/*
 * Offers three clear actions that lead to the shared confirmation screen and carries out the
 * gateway one. When a row is left, its caller code is handed on so that the confirmation can tell
 * which action was asked for. The gateway reset is a table of commands run strictly in order,
 * after which the diagnostics target is set. The gateway row is enabled or disabled on entry only,
 * so a later change shows at the next entry.
 */
#include "screens/settings/diagnostics/clear_statistics.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/command_runner.h"
#include "platform/trace.h"
#include "screens/settings/diagnostics/diag_confirm.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"
#include "upgrade/upgrade_state.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kTextClearStatistics = 54;

// Keeps the menu row and its caller code in one entry, so row_left can find the code from the
// button id.
struct ClearRow {
    MenuRow row;
    std::uint32_t caller_code;
};
constexpr std::array<ClearRow, 3> kClearRows = {{
    {{0, 236, CLEAR_STATS_FILTER_ID, SCREEN_DIAG_CONFIRM}, 10},
    {{0, 143, CLEAR_STATS_ELOG_ID, SCREEN_DIAG_CONFIRM}, 11},
    {{0, 1324, CLEAR_STATS_GATEWAY_ID, SCREEN_DIAG_CONFIRM}, 12},
}};
// The menu takes plain rows, so they are copied out one by one. The size follows kClearRows but
// the elements do not: a fourth entry there would leave an empty row here until it is added by
// hand.
constexpr std::array<MenuRow, kClearRows.size()> kRows = {kClearRows[0].row, kClearRows[1].row, kClearRows[2].row};
MenuList g_menu(SCREEN_CLEAR_STATISTICS, kRows);

// The gateway database reset, in order. A step with a pattern removes the
// files that match it (none matching: nothing to run); the gateway package
// fixes the service names and paths.
struct GatewayStep {
    std::array<const char*, 3> argv;
    const char* pattern;
};
// The services stop before their files are removed, so they do not hold or rewrite them meanwhile,
// and sync flushes the removals to disk before tobrix starts again.
constexpr std::array<GatewayStep, 7> kGatewayReset = {{
    {{"systemctl", "stop", "tobrix"}, nullptr},
    {{"systemctl", "stop", "iotagent"}, nullptr},
    {{"rm", "-f", nullptr}, "/opt/tobrix/can_app/db/*"},
    {{"rm", "-f", nullptr}, "/opt/tobrix/can_app/*.db"},
    {{"rm", "-f", nullptr}, "/opt/tobrix/can_app/bkpmsRunTime*"},
    {{"sync", nullptr, nullptr}, nullptr},
    {{"systemctl", "start", "tobrix"}, nullptr},
}};

void run(const GatewayStep& step)
{
    std::vector<const char*> argv;
    for (const char* a : step.argv) {
        // Null entries are only padding: the sync step becomes a single argument.
        if (a != nullptr) argv.push_back(a);
    }
    // Declared outside the branch because argv holds pointers into these strings, which must live
    // until command_run returns.
    std::vector<std::string> files;
    if (step.pattern != nullptr) {
        files = path_glob(step.pattern);
        // Without a match the rm command would have no file to work on, so the whole step is
        // skipped.
        if (files.empty()) return;
        for (const std::string& f : files) argv.push_back(f.c_str());
    }
    command_run(std::span<const char* const>(argv.data(), argv.size()));
}

void enter()
{
    const bool usable = NVM_paramGetValue(UI_NODE_ID) == UI_NODE_MASTER && gSwUpgrade_IsBridgeDirPresent() != 0;
    g_menu.set_disabled(CLEAR_STATS_GATEWAY_ID, !usable);
}

void row_left(int id)
{
    for (const ClearRow& r : kClearRows) {
        if (r.row.button_id == id) gCommon_DiagnosticsCaller(r.caller_code, 1);
    }
}

}  // namespace

void gServiceReset_ClearGatewayDatabase()
{
    // The timer goes first, before the commands, which may take a while.
    gDiag_CancelTimer(DiagTimer::GatewayReset);
    for (const GatewayStep& step : kGatewayReset) run(step);
    UIC_TRACE("gateway database cleared");
    gDiagnostics_setTarget();
}

std::uint8_t gClearStatistics_IsRowDisabled(int button_id) { return g_menu.is_disabled(button_id) ? 1 : 0; }

int gEvClearStatisticsHandler(std::size_t, const UiEvent* event)
{
    MenuHooks hooks{};
    hooks.enter = enter;
    hooks.left = row_left;
    return g_menu.handle(event, kTextClearStatistics, hooks);
}
