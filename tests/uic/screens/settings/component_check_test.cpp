// The component check: each control's command and event, the hold controls
// (a lost touch and leaving the screen count as a release), the baskets
// after the V relay, the page swap, and the close-all-valves exit with its
// popup and its return, or the return at once when all is closed.

#include "stats_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/diagnostics/component_check.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A soft timer of N ticks fires on tick N + 1: the close-all timer (2400
// ticks) returns on tick 2401.

class ComponentCheckTest : public FilterBoardsTest {
protected:
    void SetUp() override
    {
        FilterBoardsTest::SetUp();
        // The component check keeps its held controls, page and baskets outside the fixture, so
        // they are reset before and after each test.
        gComponentCheck_Reset();
        set_param(646, 1);
        set_param(RETURN_VALVES_NUMBER, 3);
    }
    void TearDown() override
    {
        FilterBoardsTest::TearDown();
        // Reset comes after the base teardown, so that whatever the teardown still changes in the
        // component check is cleared too.
        gComponentCheck_Reset();
    }
    void open_check()
    {
        go(SCREEN_COMPONENT_CHECK);
        // Entering the screen may log signals of its own. Clearing the trace here makes the counts
        // below start with the first touch.
        trace_.clear();
    }
    // Signals and outputs are counted from the log text, so rewording those log lines breaks these
    // tests.
    int event(int sig) const { return trace_.count("filter main signal " + std::to_string(sig)); }
    int output(int o) const { return trace_.count("VIB_OutputDrive: " + std::to_string(o)); }
};

TEST_F(ComponentCheckTest, HoldControlsActWhilePressedAndStopOnReleaseOrALostTouch)
{
    // Set before the screen opens, since an oil system type of 0 leaves the JIB pump control
    // disabled.
    set_param(OIL_SYSTEM_TYPE, 2);
    open_check();
    // FILTER PUMP with every return valve closed opens the first return valve (command 5).
    press_id(CC_FILTER_PUMP_ID);
    EXPECT_EQ(gComponentCheck_IsHeld(CC_FILTER_PUMP_ID), 1);
    EXPECT_EQ(output(6), 1) << "command 5: output 6";
    EXPECT_EQ(event(368), 1);
    EXPECT_STREQ(gComponentCheck_FaceText(CC_FILTER_PUMP_ID), UI_GetText(399));
    picture("component_check_page1_held");
    release_id(CC_FILTER_PUMP_ID);
    EXPECT_EQ(event(369), 1);
    EXPECT_EQ(gComponentCheck_IsHeld(CC_FILTER_PUMP_ID), 0);

    // With a return valve open, only the event.
    valve(3, kOpened);
    // Drops the output 6 entry of the first press, which would otherwise count against the check
    // that no valve command is sent now.
    trace_.clear();
    press_id(CC_ATO_PUMP_ID);
    EXPECT_EQ(output(6), 0);
    EXPECT_EQ(event(370), 1);
    // Pressing elsewhere without a release first is how a finger sliding away is played. The
    // control must stop here, before the finger is lifted.
    press(5, 470);  // the finger slides off
    exec();
    EXPECT_EQ(event(371), 1) << "a lost touch is a release";
    EXPECT_EQ(gComponentCheck_IsHeld(CC_ATO_PUMP_ID), 0);
    // Lifts the finger so that the next press begins a new touch.
    release(5, 470);
    exec();

    // JIB REFILL PUMP: command 15 on, event 373 and command 14 off.
    press_id(CC_JIB_PUMP_ID);
    EXPECT_EQ(event(372), 1);
    EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_4), 1u);
    release_id(CC_JIB_PUMP_ID);
    EXPECT_EQ(event(373), 1);
    EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_3), 0u) << "command 14";

    // HEAT RELAY held, then the screen left while held.
    press_id(CC_HEAT_RELAY_ID);
    EXPECT_EQ(event(383), 1);
    // Holding the heat relay also shows the latch relay as ON, although the latch control was not
    // touched.
    EXPECT_STREQ(gComponentCheck_StatusText(CC_LATCH_RELAY_ID), UI_GetText(411));
    // The finger is still down when the screen changes, so the off event can come only from the
    // code that runs on leaving.
    UI_SwitchScreen(SCREEN_TECH_MODES);
    exec();
    EXPECT_EQ(event(384), 1) << "leaving with the relay held switches it off";
    release(5, 470);
    exec();
}

TEST_F(ComponentCheckTest, TogglesSendTheirCommandsAndEvents)
{
    open_check();
    tap_id(CC_LATCH_RELAY_ID);
    // Switching on sends two signals, 375 and 377. The second tap adds the single latch-off signal
    // 378.
    EXPECT_EQ(event(375), 1);
    EXPECT_EQ(event(377), 1) << "latch on";
    EXPECT_STREQ(gComponentCheck_StatusText(CC_LATCH_RELAY_ID), UI_GetText(411));
    tap_id(CC_LATCH_RELAY_ID);
    EXPECT_EQ(event(378), 1) << "latch off";

    // 377 and 378 were already logged by the latch taps, so the trace must be empty before the
    // blower's use of them is counted.
    trace_.clear();
    tap_id(CC_BLOWER_RELAY_ID);
    EXPECT_EQ(event(379), 1);
    EXPECT_EQ(event(377), 1) << "the blower takes the latch with it while the check is idle";
    tap_id(CC_BLOWER_RELAY_ID);
    EXPECT_EQ(event(380), 1);
    EXPECT_EQ(event(378), 1);

    trace_.clear();
    tap_id(CC_OIL_SENSOR_ID);
    EXPECT_EQ(event(381), 1);
    EXPECT_STREQ(gComponentCheck_StatusText(CC_OIL_SENSOR_ID), UI_GetText(284));
    tap_id(CC_OIL_SENSOR_ID);
    EXPECT_EQ(event(382), 1);
    EXPECT_STREQ(gComponentCheck_StatusText(CC_OIL_SENSOR_ID), UI_GetText(399));
}

TEST_F(ComponentCheckTest, TheBulkSolenoidClosesOnlyWhenReportedOpened)
{
    set_param(OIL_SYSTEM_TYPE, 2);
    open_check();
    // The face names what the next tap will do, not the present state: it reads OPEN while 646
    // reports the solenoid closed.
    EXPECT_STREQ(gComponentCheck_FaceText(CC_BULK_SOLENOID_ID), UI_GetText(413));
    tap_id(CC_BULK_SOLENOID_ID);
    EXPECT_EQ(event(361), 1) << "646 = 1: open";
    EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_4), 1u);
    // The open command does not change the reported state, so the test writes the report itself.
    // The next tap goes by this value and not by the last command.
    set_param(646, 2);
    // Face and status texts are brought up to date by this call once the reported state has
    // changed.
    gComponentCheck_RefreshTexts();
    exec();
    EXPECT_STREQ(gComponentCheck_FaceText(CC_BULK_SOLENOID_ID), UI_GetText(56));
    tap_id(CC_BULK_SOLENOID_ID);
    EXPECT_EQ(event(367), 1) << "646 = 2: close";
    EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_4), 0u);
}

TEST_F(ComponentCheckTest, DisabledControlsIgnoreTouches)
{
    // These two settings disable the blower, the oil sensor and the JIB pump. The toggle test,
    // which sets neither, gets signals 379 and 381 from the same taps.
    set_param(ENERGY_TYPE, 1);
    set_param(OIL_SYSTEM_TYPE, 0);
    open_check();
    tap_id(CC_BLOWER_RELAY_ID);
    tap_id(CC_OIL_SENSOR_ID);
    EXPECT_EQ(event(379), 0);
    EXPECT_EQ(event(381), 0);
    EXPECT_STREQ(gComponentCheck_FaceText(CC_BLOWER_RELAY_ID), UI_GetText(411)) << "grey ON";
    press_id(CC_JIB_PUMP_ID);
    EXPECT_EQ(event(372), 0);
    release_id(CC_JIB_PUMP_ID);
    EXPECT_EQ(item(CC_JIB_RESET_ID), 0) << "JIB RESET has no button to touch";
}

TEST_F(ComponentCheckTest, ValvesOpenAndCloseByTheirOwnState)
{
    open_check();
    tap_id(CC_DOWN_ID);
    EXPECT_EQ(gComponentCheck_GetPage(), 2u);
    // Widgets of the page not shown do not exist, so looking one up gives 0. A test must turn to
    // the right page before it taps.
    EXPECT_EQ(item(CC_FILTER_PUMP_ID), 0);
    ASSERT_NE(item(CC_DRAIN_VALVE_ID), 0);
    // In each row the output is the valve number plus 5, so valve 3 is driven by output 8. The
    // close events do not follow the valve number: valve 3 has 365 and valve 2 has 366.
    struct Case {
        int id;
        std::uint8_t valve;
        int open_output;
        int close_event;
    };
    const std::vector<Case> cases = {{CC_DRAIN_VALVE_ID, 0, 5, 363},
                                     {CC_RETURN_VALVE_ID, 1, 6, 364},
                                     {CC_LEFT_RETURN_ID, 3, 8, 365},
                                     {CC_RIGHT_RETURN_ID, 2, 7, 366}};
    for (const Case& c : cases) {
        // Cleared before each tap, because opening and closing use the same output and would
        // otherwise add up to 2.
        trace_.clear();
        tap_id(c.id);
        EXPECT_EQ(output(c.open_output), 1) << c.id;
        EXPECT_STREQ(gComponentCheck_FaceText(c.id), UI_GetText(413)) << "OPEN after the open command";
        // A command alone does not change the face. It is this reported state that turns the next
        // tap into a close.
        valve(c.valve, kOpened);
        gComponentCheck_RefreshTexts();
        exec();
        EXPECT_STREQ(gComponentCheck_StatusText(c.id), UI_GetText(415));
        trace_.clear();
        tap_id(c.id);
        EXPECT_EQ(output(c.open_output), 1) << "the close command drives the same output";
        EXPECT_EQ(event(c.close_event), 1) << c.id;
        // A report of 5 after the close command must be shown as a valve that failed to close.
        valve(c.valve, 5);
        gComponentCheck_RefreshTexts();
        exec();
        EXPECT_STREQ(gComponentCheck_StatusText(c.id), UI_GetText(394)) << "NOT CLOSED";
        // Closed again so that no open valve is left behind for the next round.
        valve(c.valve, kClosed);
    }
    picture("component_check_page2");
    tap_id(CC_UP_ID);
    EXPECT_EQ(gComponentCheck_GetPage(), 1u);
    picture("component_check_page1");
}

TEST_F(ComponentCheckTest, BasketsFollowEachOtherAndRiseOnLeaving)
{
    open_check();
    tap_id(CC_DOWN_ID);
    tap_id(CC_BASKET_LEFT_ID);
    // Index 0 is the left basket, 1 the right and 2 the BOTH control, which changes by itself only
    // when left and right agree.
    EXPECT_EQ(gComponentCheck_BasketDown(0), 1);
    EXPECT_EQ(gComponentCheck_BasketDown(2), 0) << "both differ: BOTH stays";
    EXPECT_STREQ(gComponentCheck_StatusText(CC_BASKET_LEFT_ID), UI_GetText(127));
    EXPECT_STREQ(gComponentCheck_FaceText(CC_BASKET_LEFT_ID), UI_GetText(568));
    tap_id(CC_BASKET_RIGHT_ID);
    EXPECT_EQ(gComponentCheck_BasketDown(2), 1) << "both down: BOTH shows DOWN";
    EXPECT_STREQ(gComponentCheck_StatusText(CC_BASKET_BOTH_ID), UI_GetText(127));
    tap_id(CC_BASKET_BOTH_ID);
    EXPECT_EQ(gComponentCheck_BasketDown(0), 0);
    EXPECT_EQ(gComponentCheck_BasketDown(1), 0);
    // Lowered again so that leaving the screen has baskets to raise.
    tap_id(CC_BASKET_BOTH_ID);
    EXPECT_EQ(gComponentCheck_BasketDown(1), 1);
    UI_SwitchScreen(SCREEN_TECH_MODES);
    exec();
    EXPECT_EQ(gComponentCheck_BasketDown(0), 0);
    EXPECT_EQ(gComponentCheck_BasketDown(1), 0);
    EXPECT_EQ(gComponentCheck_BasketDown(2), 0);
}

TEST_F(ComponentCheckTest, LeavingWithAllClosedReturnsAtOnce)
{
    open_check();
    // The exit goes to whatever screen was stored here, so it must be set before the exit is
    // called.
    gComponentCheck_SetReturnScreen(SCREEN_TECH_MODES);
    gComponentCheck_CloseAllValvesAndExit();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);
    // The signal is sent even though no valve needs closing, and no timer is left behind.
    EXPECT_EQ(event(248), 1);
    EXPECT_EQ(gComponentCheck_GetCloseTimer(), 0);
}

TEST_F(ComponentCheckTest, LeavingWithAValveOpenDrivesThemClosedAndReturnsAfterItsTimer)
{
    // Opened before the screen is entered, so the exit finds a valve that is not closed.
    valve(1, kOpened);
    open_check();
    gComponentCheck_SetReturnScreen(SCREEN_TECH_MODES);
    gComponentCheck_CloseAllValvesAndExit();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_COMPONENT_CHECK);
    // One open valve is enough to have all four outputs driven, each of them once.
    for (int o : {7, 8, 5, 6}) EXPECT_EQ(output(o), 1) << o;
    EXPECT_EQ(event(248), 1);
    EXPECT_NE(gComponentCheck_GetCloseTimer(), 0);
    EXPECT_TRUE(drawn(UI_GetText(1003)));
    picture("component_check_driving_valves");
    // At 10 ms a tick this is 24 s, and the screen must still be waiting. The single tick below
    // completes the timer.
    tick(2400);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_COMPONENT_CHECK);
    tick(1);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);
    // Sent once when the exit begins and once more when the timer returns.
    EXPECT_EQ(event(248), 2);
    EXPECT_EQ(gComponentCheck_GetCloseTimer(), 0);
}

TEST_F(ComponentCheckTest, TheRequestPendingFlagClearsOnEntry)
{
    // Raised before entry, as a request made from elsewhere would leave it.
    gComponentCheck_SetRequestPending(1);
    open_check();
    EXPECT_EQ(gComponentCheck_IsRequestPending(), 0);
}

}  // namespace

// The filtration machine refreshes the shown screen whenever a status it
// watches changes (a valve opening, the pump reported on): that is no
// leaving, so a held pump stays on and lowered baskets stay down.
TEST_F(ComponentCheckTest, ARefreshOfTheShownScreenKeepsHeldControlsAndLoweredBaskets)
{
    open_check();
    tap_id(CC_DOWN_ID);
    // The baskets are on page 2 and the pump on page 1, so the lowered state has to survive the
    // page swap as well as the refresh.
    tap_id(CC_BASKET_BOTH_ID);
    tap_id(CC_UP_ID);
    press_id(CC_FILTER_PUMP_ID);
    ASSERT_EQ(gComponentCheck_IsHeld(CC_FILTER_PUMP_ID), 1);
    trace_.clear();
    // Changes a watched status, then calls the refresh directly in place of the filtration
    // machine.
    valve(1, kOpened);
    GUI_App_ComponentCheck_Refresh();
    exec();
    EXPECT_EQ(gComponentCheck_IsHeld(CC_FILTER_PUMP_ID), 1);
    EXPECT_EQ(event(369), 0) << "no pump-off event";
    EXPECT_EQ(gComponentCheck_BasketDown(2), 1);
    EXPECT_EQ(gComponentCheck_GetPage(), 1u);
    EXPECT_TRUE(drawn(UI_GetText(234))) << "redrawn";
    // The hold must still be live after the refresh: releasing now sends the one pump-off event.
    release_id(CC_FILTER_PUMP_ID);
    EXPECT_EQ(event(369), 1);
}
