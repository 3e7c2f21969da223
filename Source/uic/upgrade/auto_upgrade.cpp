/*
 * Runs the automatic upgrade as a state machine whose state is read from a parameter at every
 * tick. From waiting, the set time leads either straight to the start or, with the fryer busy or
 * the hold parameter set, to a count of idle ticks that ends in the prompt. The state after a
 * restart waits for an announcement first, then prompts or goes back to waiting. Apart from
 * parameters and traces, the handlers reach the program through the service table, so a table set
 * by a test takes effect in all of them.
 */
#include "upgrade/auto_upgrade.h"

#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "can/panel_messages.h"
#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "ui/app_flags.h"
#include "ui/gui_app_upgrade.h"
#include "ui/ui_common.h"

#include <atomic>

namespace {

// The gateway's upgrade kinds.
constexpr std::uint32_t KIND_NONE = 0;
constexpr std::uint32_t KIND_SW_AND_MENU = 1;
constexpr std::uint32_t KIND_SW = 2;
constexpr std::uint32_t KIND_MENU = 3;
// The upgrade command to the gateway: start the software upgrade.
constexpr std::uint8_t COMMAND_SOFTWARE = 2;
// Parameter 706 other than 0 holds the automatic upgrade back.
constexpr ParamId HOLD_PARAM = FILTER_SYSTEM_SUBCODE;

void default_time(std::uint8_t* hour, std::uint8_t* minute)
{
    ClockTime now{};
    RTC_timeGet(RTC_getAO(), &now);
    *hour = now.hour;
    *minute = now.minute;
}

void default_enable_all()
{
    CAN_CBRUpgradeSlaveEnableSetAll(1);
    CAN_Send_CBRUpgrade_SlaveEnable_Cmd();
}

void default_command(std::uint8_t kind) { CAN_Send_Upgrade_Cmd_To_SUI(kind); }

// The entries are matched to the struct's members by position alone. Several share the same
// signature, so two swapped lines would still compile and call the wrong function.
constexpr AutoUpgradeServices kDefaults{
    default_time,
    CAN_isFryerBusy,
    CAN_anyFrypotBlocking,
    GUI_App_IsFiltrationBlocked,
    CAN_SUISwUpgradeFlagGet,
    gSwUpgrade_IsCanBridgeOn,
    gCommon_SwitchAutoUpgradePrompt,
    GUI_App_UpgradeTask_MenuFromGateway,
    GUI_App_UpgradeTask_MenuFromGatewayInit,
    default_enable_all,
    default_command,
};
ServicesSlot<AutoUpgradeServices> svc{kDefaults};

// Written by the monitor's thread only.
std::atomic<std::uint16_t> g_start_count{0};
std::atomic<std::uint16_t> g_idle_count{0};

void set_state(std::uint32_t state) { NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, state); }

bool held() { return NVM_paramGetValue(HOLD_PARAM) != 0; }

// Compares within one day: with 2:30 set, 2:29 is too early, 2:30 and 3:00 count as reached, and
// after midnight the answer is false again until 2:30.
bool time_reached()
{
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    svc().time_now(&hour, &minute);
    const std::uint32_t set_hour = NVM_paramGetValue(AUTO_UPGRADE_TIME_HR);
    const std::uint32_t set_minute = NVM_paramGetValue(AUTO_UPGRADE_TIME_MIN);
    return hour > set_hour || (hour == set_hour && minute >= set_minute);
}

void prompt()
{
    set_state(AUTO_UPGRADE_PROMPTED);
    svc().show_prompt();
}

void monitor_waiting()
{
    const int busy = svc().fryer_busy();
    debug_printf("Monitoring Auto Upgrade %d", busy);
    if (svc().upgrade_kind() == KIND_NONE || !time_reached())
        return;
    if (busy == 1 || held()) {
        set_state(AUTO_UPGRADE_SKIPPED_BUSY);
        debug_printf("Auto Upgrade skipped");
        return;
    }
    SWUP_autoUpgradeStart();
    // Without this change of state the next tick would start the upgrade again, as the set time
    // stays reached for the rest of the day.
    set_state(AUTO_UPGRADE_DONE);
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
}

// While nothing is announced, the first 151 ticks (counts 0 to 150) only count and the next one
// gives up, back to waiting. An announcement ends the wait at once; the hold or a busy fryer then
// also leads back to waiting instead of to the prompt.
void monitor_after_start()
{
    if (g_start_count.load() <= AUTO_UPGRADE_IDLE_TICKS && svc().upgrade_kind() == KIND_NONE) {
        g_start_count.fetch_add(1);
        return;
    }
    g_start_count.store(0);
    if (svc().upgrade_kind() == KIND_NONE || held() || svc().fryer_busy() == 1) {
        debug_printf("Auto Upgrade reset After Battery ON");
        set_state(AUTO_UPGRADE_WAITING);
        return;
    }
    debug_printf("Auto Upgrade Initiated After Battery ON");
    prompt();
}

// From a count of 0, 150 quiet ticks bring it to 150 and the following one prompts. Without an
// announcement, or with the hold set, it keeps counting and prompts at a later tick that allows
// it.
void monitor_skipped()
{
    if (g_idle_count.load() >= AUTO_UPGRADE_IDLE_TICKS && svc().upgrade_kind() != KIND_NONE && !held() &&
        svc().fryer_busy() != 1) {
        debug_printf("Monitoring 5mins idle : FRYER IDLE Promting Auto Upgrade");
        prompt();
        return;
    }
    // One such tick discards the whole count, so short idle spells do not add up.
    if (svc().filtration_blocked() != 0 || svc().frypot_blocking() != 0 || svc().fryer_busy() == 1) {
        debug_printf("Monitoring 5mins idle : FRYER NOT IDLE");
        g_idle_count.store(0);
        return;
    }
    const std::uint16_t n = static_cast<std::uint16_t>(g_idle_count.load() + 1);
    g_idle_count.store(n);
    debug_printf("Monitoring 5mins idle for Auto SW Prompt %d", n);
}

}  // namespace

void SWUP_setAutoUpgradeServices(const AutoUpgradeServices* services)
{
    svc.set(services);
}

void SWUP_autoUpgradeStart()
{
    // The bridge and the kind only decide which requests are raised here; the command below goes
    // out in every case.
    if (svc().bridge_on() == 1) {
        const std::uint32_t kind = svc().upgrade_kind();
        if (kind == KIND_SW_AND_MENU || kind == KIND_SW) {
            svc().load_from_gateway();
        } else if (kind == KIND_MENU) {
            svc().enable_all_boards();
            svc().menu_from_gateway();
        }
    }
    debug_printf("Auto Upgrade Initiated");
    svc().upgrade_command(COMMAND_SOFTWARE);
}

void SWUP_autoUpgradeMonitor()
{
    if (NVM_paramGetValue(AUTO_UPGRADE_ENABLE) != 1)
        return;
    switch (NVM_paramGetValue(AUTO_UPGRADE_SKIPPED)) {
    case AUTO_UPGRADE_WAITING:
        monitor_waiting();
        // Skipped at this tick: the idle watch starts at once.
        if (NVM_paramGetValue(AUTO_UPGRADE_SKIPPED) == AUTO_UPGRADE_SKIPPED_BUSY)
            monitor_skipped();
        break;
    case AUTO_UPGRADE_AFTER_START:
        monitor_after_start();
        break;
    case AUTO_UPGRADE_SKIPPED_BUSY:
        monitor_skipped();
        break;
    // The prompted and done states rest here: the monitor has no way out of them, so they last
    // until the parameter is written elsewhere.
    default:
        break;
    }
}

std::uint16_t SWUP_autoUpgradeIdleCount() { return g_idle_count.load(); }
std::uint16_t SWUP_autoUpgradeStartCount() { return g_start_count.load(); }

void SWUP_autoUpgradeReset()
{
    g_idle_count.store(0);
    g_start_count.store(0);
}
