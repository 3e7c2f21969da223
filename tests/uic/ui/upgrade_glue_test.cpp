// The software-upgrade glue: the state and the screen it shows, the busy
// flag's ranges, the upgrade task's request flags and the posts the upgrade
// object receives, and a start while another board is busy.

#include "ui_fixture.h"

#include "can/can_dispatch.h"
#include "can/panel_messages.h"
#include "params/param_ids.h"
#include "platform/os_layer.h"
#include "platform/tasks.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/gui_app_upgrade.h"
#include "ui/screen_router.h"
#include "upgrade/upgrade_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using UpgradeGlueTest = UiHomeTest;

// Every state: the screen it switches to (none for the states without one,
// which are only stored).
TEST_F(UpgradeGlueTest, TheStateChoosesTheScreen)
{
    // The range runs past 57, the last state with a screen, and through the gaps 29, 30, 35 and
    // 36, so the states that are only stored are tried too.
    for (std::uint32_t state = 0; state <= 60; ++state) {
        for (std::uint32_t from_transfer : {0u, 1u}) {
            // The transfer parameter changes the expected screen for state 0 alone, so the other
            // states run once, with the parameter at 0.
            if (state != 0 && from_transfer == 1) continue;
            set_param(SWUP_IMAGES_FROM_TRANSFER, from_transfer);
            // Each round starts from the main menu. A state without a screen must leave it there,
            // and a screen left by the previous state can't pass for the right one.
            UI_SwitchScreen(SCREEN_MAIN_MENU);
            exec();
            GUI_App_SwUpgrade_ShowState(state);
            exec();
            std::uint32_t expected = SCREEN_MAIN_MENU;
            if (state == 0) expected = from_transfer == 1 ? SCREEN_HOME : SCREEN_DIAGNOSTICS;
            const bool upgrade = (state >= 1 && state <= 28) || (state >= 31 && state <= 34) ||
                                 (state >= 37 && state <= 57);
            if (upgrade) expected = SCREEN_SOFTWARE_UPGRADE;
            EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(expected)) << state;
            EXPECT_EQ(GUI_App_SwUpgrade_GetState(), state);
        }
    }
    EXPECT_EQ(GUI_App_SwUpgrade_GetProgress(), 0u);
}

TEST_F(UpgradeGlueTest, TheBusyFlagFollowsTheStateRanges)
{
    for (std::uint32_t state = 0; state <= 60; ++state) {
        // States in neither list (25, 27 to 31, 35, 36, 52 and 58 to 60) must leave the flag as it
        // was.
        const bool sets = (state >= 1 && state <= 6) || (state >= 8 && state <= 24) || state == 26 ||
                          (state >= 32 && state <= 34) || (state >= 37 && state <= 48) || state == 51 ||
                          (state >= 53 && state <= 57);
        const bool clears = state == 0 || state == 7 || state == 49 || state == 50;
        // Both earlier values are needed to tell a kept flag from a written one: state 25 must
        // give 0 from 0 and 1 from 1, while state 26 gives 1 from both.
        for (std::uint8_t before : {0, 1}) {
            GUI_App_SwUpgrade_SetBusy(before);
            GUI_App_SwUpgrade_UpdateBusyFlag(state);
            const std::uint8_t expected = sets ? 1 : clears ? 0 : before;
            EXPECT_EQ(GUI_App_SwUpgrade_IsBusy(), expected) << state << " from " << int(before);
        }
    }
    GUI_App_SwUpgrade_SetBusy(0);
}

// Each request raises its own flag on the upgrade task.
TEST_F(UpgradeGlueTest, TheUpgradeTaskReceivesItsFlags)
{
    // The upgrade task's id is shared state. Pointing it at the test's own task lets the test read
    // the flags itself, and the old id goes back at the end.
    const OsTaskId previous = tasks().upgrade.load();
    tasks().upgrade.store(os_tsk_self());
    // Drains flags that are already pending, polling without a wait until none is left. A leftover
    // would mix with the first flag read below.
    while (os_evt_wait(0xFFFF, 0, 0) == OS_R_OK) {
    }
    const std::vector<std::pair<void (*)(), OsEventFlags>> table = {
        {GUI_App_UpgradeTask_MenuUsbStart, 2},          {GUI_App_UpgradeTask_NodeUpgrade, 4},
        {GUI_App_UpgradeTask_CloneUpgrade, 8},          {GUI_App_UpgradeTask_CloneCopyFlash, 16},
        {GUI_App_UpgradeTask_SignalResult, 32},         {GUI_App_UpgradeTask_CloneStart, 64},
        {GUI_App_UpgradeTask_CbrNodeUpgrade, 128},      {GUI_App_UpgradeTask_MenuUsbInit, 256},
        {GUI_App_UpgradeTask_MenuFromGateway, 512},     {GUI_App_UpgradeTask_MenuFromGatewayInit, 1024},
    };
    // Each flag is collected before the next request is raised, so the comparison is with a single
    // bit, and a request that raised a second flag would fail.
    for (const auto& [raise, flag] : table) {
        raise();
        EXPECT_EQ(os_evt_wait(0xFFFF, 0, 0), OS_R_OK) << flag;
        EXPECT_EQ(os_evt_get(), flag);
    }
    tasks().upgrade.store(previous);
}

// The buttons post their signals to the upgrade object.
TEST_F(UpgradeGlueTest, TheUpgradeObjectReceivesThePosts)
{
    const std::vector<std::pair<void (*)(), int>> table = {
        {GUI_App_SwUpgrade_PostEvt709, 709}, {GUI_App_SwUpgrade_PostEvt710, 710}, {GUI_App_SwUpgrade_PostEvt714, 714},
        {GUI_App_SwUpgrade_PostEvt765, 765}, {GUI_App_SwUpgrade_PostEvt766, 766}, {confirmVatSelected, 693},
    };
    for (const auto& [post, signal] : table) {
        // Emptied for each post, so the count of 1 also catches a signal posted twice.
        trace_.clear();
        post();
        EXPECT_EQ(trace_.count("upgrade HMI signal " + std::to_string(signal)), 1) << signal;
    }
}

// A start from the USB menu operation while another board is busy only
// stores state 30; any other start is posted (706).
TEST_F(UpgradeGlueTest, AStartWhileAnotherBoardIsBusy)
{
    set_param(UI_NODE_ID, 0);
    // The fryer's own node id is 0, so this status frame stands for another board, and the 8 in
    // its first byte makes it count as busy.
    CanRxFrame busy{0x1B + 1, {8, 0, 0, 0, 0, 0, 0, 0}, 8};
    CAN_Receive_Frypot_Status(&busy);
    // The precondition of the first half: without a busy board the start would be posted, and the
    // checks below would prove nothing.
    ASSERT_EQ(CAN_isFryerBusy(), 1);
    UI_SwitchScreen(SCREEN_USB_MENU_OPERATION);
    exec();
    // State 0 and no origin are known starting values, so the 30 and the menu origin found below
    // must come from the call.
    GUI_App_SwUpgrade_SetState(0);
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
    trace_.clear();
    GUI_App_SwUpgrade_StartAfterVatOff();
    exec();
    EXPECT_EQ(gUsbMenuOperation_GetUpgradeOrigin(), USB_ORIGIN_MENU_OPERATION);
    EXPECT_EQ(GUI_App_SwUpgrade_GetState(), 30u);
    // State 30 has no screen of its own, so the USB menu stays.
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_OPERATION);
    EXPECT_FALSE(trace_.contains("upgrade HMI signal 706"));

    // The board is still busy here and only the origin differs, which is enough for the start to
    // be posted.
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_EXPORT_LOGS);
    GUI_App_SwUpgrade_Start();
    EXPECT_TRUE(trace_.contains("upgrade HMI signal 706"));

    // The same board now reports all zeros. With the menu origin set again, the busy board is the
    // one difference from the refused start.
    CanRxFrame idle{0x1B + 1, {}, 8};
    CAN_Receive_Frypot_Status(&idle);
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    trace_.clear();
    GUI_App_SwUpgrade_Start();
    EXPECT_TRUE(trace_.contains("upgrade HMI signal 706"));
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
    GUI_App_SwUpgrade_SetState(0);
}

}  // namespace
