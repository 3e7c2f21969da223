/*
 * Sends the stored settings over CAN as a paced run of messages and checks that the boards counted
 * them. startIniSettingsBroadcast comes first, as it clears the echoes and sets the shared counter
 * to 1. sendAllSettingsToNodes then walks kStartupBurst, and iniBroadcastStep after each message
 * sends a count and raises the counter. checkIniSettingsEcho comes last and compares the counter
 * with what the present nodes report. The waits block the calling task.
 */
#include "screens/settings/settings_broadcast.h"

#include "can/can_send.h"
#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/os_layer.h"
#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {

// The count message's steps.
constexpr std::uint8_t kCountNext = 1;
// Sent by startIniSettingsBroadcast, ahead of the first counting step.
constexpr std::uint8_t kCountEnd = 2;
// Waited before and after the count message, which puts successive settings at least 100 ms apart.
constexpr int kStepWaitMs = 50;
constexpr int kEchoWaitMs = 250;
// Vat-tuning record fields of the filter prompt.
constexpr std::uint8_t kFieldFilterAfterCooks = 24;
constexpr std::uint8_t kFieldFilterAfterTime = 25;
constexpr std::uint8_t kFilterOffSlots = 12;
constexpr std::uint8_t kAutoMenuRecipes = 8;

// Stays 0 until the first broadcast starts, so an early echo check fails at once.
std::atomic<std::uint16_t> g_counter{0};
std::atomic<IniBroadcastWait> g_wait{nullptr};

void wait_ms(int ms)
{
    // The pointer is loaded once, so the test and the call use the same function even if it is
    // replaced in between.
    if (IniBroadcastWait w = g_wait.load())
        w(ms);
    else
        os_dly_wait(ms);
}

// Keeps the low 8 bits only: a parameter holding 256 would go out as 0. Wider settings use p16.
std::uint8_t p8(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }
std::uint16_t p16(ParamId id) { return static_cast<std::uint16_t>(NVM_paramGetValue(id)); }

void send_filter_off_slot(std::uint8_t slot)
{
    // Holds the whole table: 12 slots of 4 entries of 2 bytes are 96 bytes. It is read afresh for
    // each slot.
    std::array<std::uint8_t, 96> table{};
    NVM_paramGet(FILTER_OFF_TIME_TABLE, table.data());
    // Slot 2, entry 1 starts at byte (2 * 4 + 1) * 2 = 18. The entry is 16 bits, low byte first,
    // and its low 8 bits are sent.
    auto entry = [&](unsigned k) { return static_cast<std::uint8_t>(get_le16(&table[(slot * 4U + k) * 2U])); };
    CAN_Send_Filter_Off_Time_Slot_Cmd(slot, entry(0), entry(1), entry(2), entry(3));
}

void send_auto_menu(std::uint8_t index)
{
    // The message numbers recipes from 1, while index runs from 0 to 7. The additions below rely
    // on the eight ids of each group being consecutive.
    CAN_Send_AutoMenu_Change_Cmd(static_cast<std::uint8_t>(index + 1),
                                 p8(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + index)),
                                 p8(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_HRS + index)),
                                 p8(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_MIN + index)));
}

// The index is unused; the parameter is there to fit BurstRow::send. The two filter limits come
// from the vat library record of the current tuning id, not from plain parameters.
void send_filter_prompt(std::uint8_t)
{
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    CAN_Send_Filter_Prompt_Cmd(p8(FILTER_PROMPT_TYPE),
                               static_cast<std::uint8_t>(NVM_vatLibFieldGetValue(kFieldFilterAfterTime, record)),
                               static_cast<std::uint8_t>(NVM_vatLibFieldGetValue(kFieldFilterAfterCooks, record)));
}

// One row of the start-up burst: a message sent `count` times with the index
// 0, 1, ..., each followed by a counting step.
struct BurstRow {
    // A plain function pointer, so a lambda used in the table cannot capture anything.
    void (*send)(std::uint8_t index);
    std::uint8_t count;
};

// 30 single messages plus 12 filter-off slots and 8 recipes make 50 steps. The counter thus goes
// from 1 to 51, and the waits alone take about 5 seconds. The counter follows the rows by itself,
// so a row can be added without changing the check.
constexpr auto kStartupBurst = std::to_array<BurstRow>({
    {[](std::uint8_t) { CAN_Send_OilRotationSettings(); }, 1},
    {[](std::uint8_t) { CAN_Send_RotateOilValveRequest(0, 0, 0); }, 1},
    {[](std::uint8_t) { CAN_Send_ATO_Enable_Cmd(p8(ATO_ENABLE)); }, 1},
    {[](std::uint8_t) { CAN_Send_BlowerType_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_DemoMode_Enable_Cmd(p8(DEMO_MODE)); }, 1},
    {[](std::uint8_t) { CAN_Send_System_Settings_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_Filter_Pad_Time_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_FilterTimeSettings_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_Low_Temp_Alarm_Cmd(p8(LOW_TEMP_ALARM)); }, 1},
    {[](std::uint8_t) { CAN_Send_OQS_Settings_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_Sediment_Tray_Cmd(p8(SEDIMENT_TRAY)); }, 1},
    {[](std::uint8_t) { CAN_Send_Temperature_Display_Cmd(p8(TEMPERATURE_DISPLAY), p8(AIF_ATO_TEMPERATURE_DISPLAY)); },
     1},
    {[](std::uint8_t) { CAN_Send_Customer_Type_Cmd(p8(CUSTOMER_TYPE)); }, 1},
    {[](std::uint8_t) { CAN_Send_ScreenSaverTimer_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_Basket_Lift_Cmd(p8(BASKET_LIFT)); }, 1},
    {[](std::uint8_t) { CAN_Send_Menu_Book_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_CleanScreenSettings_Cmd(); }, 1},
    {[](std::uint8_t) {
         CAN_Send_Alarm_Settings_Cmd(p8(SHAKE_ALARM_MODE), p8(HOLD_ALARM_MODE), p8(SHAKE_TIMER), p8(HOLD_TIMER));
     },
     1},
    {[](std::uint8_t) { CAN_Send_Language_Cmd(); }, 1},
    {[](std::uint8_t) { CAN_Send_DST_Settings(); }, 1},
    {[](std::uint8_t) {
         CAN_Send_Energy_Saving_Cmd(p8(ENERGY_SAVING_ENABLE), p16(ENERGY_SAVING_SETPONT_TEMP),
                                    p16(ENERGY_SAVING_IDLE_TIME_MIN));
     },
     1},
    {[](std::uint8_t) { CAN_Send_Filter_Lockout_Setting_Cmd(p8(FILTER_LOCKOUT), p8(SKIPPED_FILTER_COUNT)); }, 1},
    {send_filter_prompt, 1},
    {[](std::uint8_t) {
         CAN_Send_Nightly_Filter_Cmd(p8(NIGHTLY_FILTER_REQUIRED), p8(NIGHTLY_FILTER_TIME_HRS),
                                     p8(NIGHTLY_FILTER_TIME_MIN));
     },
     1},
    {[](std::uint8_t) { CAN_Send_ODFlowRate_AIFDelayTimer(); }, 1},
    {[](std::uint8_t) { CAN_Send_Skipped_Filter_Type_Cmd(p8(SKIPPED_FILTER_TYPE)); }, 1},
    {[](std::uint8_t) { CAN_Send_Volume_Tone_Cmd(p8(VOLUME), p8(TONE)); }, 1},
    {send_filter_off_slot, kFilterOffSlots},
    {send_auto_menu, kAutoMenuRecipes},
    {[](std::uint8_t) { CAN_Send_Filter_Off_Time_Cmd(p8(FILTER_OFF_TIME)); }, 1},
    {[](std::uint8_t) { CAN_Send_Lane_Assignment_Cmd(p8(LANE_ASSIGNMENT)); }, 1},
    {[](std::uint8_t) { CAN_Send_Bypass_Button_Cmd(p8(BYPASSBUTTONENABLE_TYPE)); }, 1},
});

}  // namespace

void startIniSettingsBroadcast()
{
    // Marks this board as present, so the echo check covers its own node too.
    CAN_FryerActiveFrypotSet(static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID)), 1);
    // Cleared before the count message goes out, so a count left from an earlier broadcast cannot
    // pass for a new one.
    CAN_SettingsEchoClear();
    // Starting at 1 makes the counter one more than the steps done: after 3 steps it is 4.
    g_counter.store(1);
    CAN_Send_Settings_Transfer_Count(kCountEnd);
}

void iniBroadcastStep()
{
    wait_ms(kStepWaitMs);
    CAN_Send_Settings_Transfer_Count(kCountNext);
    g_counter.fetch_add(1);
    wait_ms(kStepWaitMs);
}

std::uint8_t checkIniSettingsEcho()
{
    const std::uint16_t counter = g_counter.load();
    // 0 means not started and 1 means no step yet; neither is worth waiting for.
    if (counter < 2)
        return 0;
    // Leaves time for the echoes of the last step to arrive.
    wait_ms(kEchoWaitMs);
    bool all = true;
    for (std::uint8_t node = 0; node < CAN_SETTINGS_ECHO_NODES; ++node) {
        if (CAN_FryerActiveFrypotGet(node) != 1)
            continue;
        // The echo is held in 8 bits and the counter in 16, so a broadcast has to stay within 254
        // steps to be confirmed.
        const std::uint8_t echo = CAN_SettingsEchoGet(node);
        debug_printf("ID=%d E=%d, A=%d\n", node, echo, counter);
        // The loop goes on after a mismatch, so the trace lists every present node.
        if (echo != counter)
            all = false;
    }
    return all ? 1 : 0;
}

void sendAllSettingsToNodes()
{
    for (const BurstRow& row : kStartupBurst) {
        for (std::uint8_t i = 0; i < row.count; ++i) {
            row.send(i);
            iniBroadcastStep();
        }
    }
}

std::uint16_t iniBroadcastCounterGet() { return g_counter.load(); }

void iniBroadcastSetWait(IniBroadcastWait wait) { g_wait.store(wait); }
