// The manual filtration screens: the start request and its refusals, the
// side selection, and the return-valve screen's columns, command timer,
// valve interlocks and press-and-hold pumps (a lost touch and leaving the
// screen switch a held pump off).

#include "stats_fixture.h"

#include "control/boards/vib_registers.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// A soft timer of N ticks fires on tick N + 1: the 1-s command timer (100
// ticks) is over after kCommandTimerOver ticks.
constexpr int kCommandTimerOver = 101;

// Starts each test at code 11 and subcode 1, the pair under which a valve tap reaches the valve
// board. A refusal test then changes one condition at a time and knows what caused the refusal.
class ManualFiltrationTest : public FilterBoardsTest {
protected:
    void SetUp() override
    {
        FilterBoardsTest::SetUp();
        // The busy flag, the held pumps and the command timer are reached through free functions,
        // so their state outlives a test object. The reset therefore runs both before and after
        // each test.
        gManualFiltration_Reset();
        set_param(VALVE_OWNER_NODE, 7);
        // The filter service has the manual filtration under way.
        set_param(FILTER_SYSTEM_CODE, 11);
        set_param(FILTER_SYSTEM_SUBCODE, 1);
    }
    void TearDown() override
    {
        setFilterstatus(0);
        FilterBoardsTest::TearDown();
        gManualFiltration_Reset();
    }
    // The valve count is written before the screen is entered, so the entry already lays out its
    // columns for that count.
    void open_return_valves(std::uint32_t fitted)
    {
        set_param(RETURN_VALVES_NUMBER, fitted);
        go(SCREEN_MANUAL_FILTRATION_RETURN_VALVE);
    }
    // Reads the filter pump's request back from its output parameter: 1 while the pump is held, 0
    // otherwise.
    static std::uint32_t filter_pump_request() { return NVM_paramGetValue(FIB_OUTPUT_2); }
};

TEST_F(ManualFiltrationTest, TheRequestIsRefusedWithTheFilterBusyOverlayOrPostedForTheRightVat)
{
    setFilterstatus(1);
    // Set by hand so that the 0 expected after the call shows the refusal clearing the flag, not a
    // flag that was never set.
    gManualFiltration_SetBusy(1);
    GUI_App_ClearPendingAction();
    trace_.clear();
    gManualFiltration_StartRequest(0);
    EXPECT_EQ(gManualFiltration_IsBusy(), 0) << "refused: the busy flag is cleared";
    EXPECT_EQ(GUI_App_IsPendingAction(), 1) << "the filter-busy overlay waits";
    EXPECT_FALSE(trace_.contains("filter request 11"));

    setFilterstatus(0);
    // The filter status is 0 again, so the right vat's state 3 is the only condition left that can
    // refuse this request.
    VAT_stateSet(VAT_getAO(1), 3);
    gManualFiltration_StartRequest(0);
    EXPECT_EQ(gManualFiltration_IsBusy(), 0) << "the right vat is on: nothing asked";
    EXPECT_FALSE(trace_.contains("filter request 11"));

    VAT_stateSet(VAT_getAO(1), 0);
    gManualFiltration_StartRequest(1);
    EXPECT_EQ(gManualFiltration_IsBusy(), 1);
    // The trace was cleared only before the first request, so a count of 1 covers all three calls:
    // two refused, one posted.
    EXPECT_EQ(trace_.count("filter request 11 vat 1 option 1"), 1);
    // With 0 as its second argument the call reads the caller code; with 1 it would store the
    // first argument.
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 14u) << "RIGHT on the side selection marks the caller";
}

TEST_F(ManualFiltrationTest, TheSideSelectionHidesBusyVatsAndIgnoresTouchesWhileARequestRuns)
{
    fryer(true);
    VAT_stateSet(VAT_getAO(0), 3);
    go(SCREEN_MANUAL_FILTRATION);
    EXPECT_EQ(item(MANUAL_FILTRATION_LEFT_ID), 0) << "the left vat is on";
    ASSERT_NE(item(MANUAL_FILTRATION_RIGHT_ID), 0);
    picture("manual_filtration_side_right_only");
    VAT_stateSet(VAT_getAO(0), 0);
    // Leaving and entering again draws the side selection anew, now with both vats off.
    go(SCREEN_HOME);
    go(SCREEN_MANUAL_FILTRATION);
    picture("manual_filtration_side");

    trace_.clear();
    tap_id(MANUAL_FILTRATION_LEFT_ID);
    EXPECT_FALSE(trace_.contains("filter request")) << "LEFT has no request";
    tap_id(MANUAL_FILTRATION_RIGHT_ID);
    EXPECT_EQ(trace_.count("filter request 11 vat 1 option 1"), 1);
    // Stops the test here if the flag is not set, because the repeated tap below proves nothing
    // unless a request is running.
    ASSERT_EQ(gManualFiltration_IsBusy(), 1);
    tap_id(MANUAL_FILTRATION_RIGHT_ID);
    EXPECT_EQ(trace_.count("filter request 11 vat 1 option 1"), 1) << "busy: the touch is ignored";
}

TEST_F(ManualFiltrationTest, ColumnsFollowTheNumberOfReturnValves)
{
    struct Case {
        std::uint32_t fitted;
        std::uint16_t middle_label;
        bool left;
        bool right;
    };
    // A count of 2 gives label 1208 with a left button and no right one. A count of 0 is a case of
    // its own: it shares label 462 with a count of 1, yet has the left button.
    constexpr std::array<Case, 4> cases = {{{1, 462, false, false}, {2, 1208, true, false}, {3, 1209, true, true},
                                            {0, 462, true, false}}};
    for (const Case& c : cases) {
        // Set again on every pass, so the clearing on entry is checked for each valve count.
        gManualFiltration_SetBusy(1);
        open_return_valves(c.fitted);
        EXPECT_EQ(gManualFiltration_IsBusy(), 0) << "entering clears the busy flag";
        EXPECT_TRUE(drawn(UI_GetText(c.middle_label))) << c.fitted;
        EXPECT_NE(item(MANUAL_FILTRATION_DRAIN_ID), 0);
        EXPECT_NE(item(MANUAL_FILTRATION_FILTER_PUMP_ID), 0);
        EXPECT_EQ(item(MANUAL_FILTRATION_LEFT_RETURN_ID) != 0, c.left) << c.fitted;
        EXPECT_EQ(item(MANUAL_FILTRATION_RIGHT_RETURN_ID) != 0, c.right) << c.fitted;
        if (c.fitted != 0) picture("manual_filtration_return_valves_" + std::to_string(c.fitted));
        go(SCREEN_HOME);
    }
}

TEST_F(ManualFiltrationTest, ASecondValveCommandWithinOneSecondIsIgnored)
{
    open_return_valves(3);
    trace_.clear();
    tap_id(MANUAL_FILTRATION_DRAIN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 5"), 1);
    EXPECT_EQ(gManualFiltration_CommandTimerRunning(), 1);
    // A different valve is tapped on purpose: one timer covers them all, so the drain command on
    // output 5 also holds back output 8.
    tap_id(MANUAL_FILTRATION_LEFT_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 8"), 0) << "inside the command timer";
    tick(kCommandTimerOver);
    exec();
    EXPECT_EQ(gManualFiltration_CommandTimerRunning(), 0);
    tap_id(MANUAL_FILTRATION_LEFT_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 8"), 1);
}

// The valve board reports its all-closed flag whenever every valve is closed:
// that is where a technician starts, so it must not refuse the first valve.
// The valves move only while the filter system is in manual filtration.
TEST_F(ManualFiltrationTest, AValveOpensFromAllClosedOnlyInTheManualFiltrationState)
{
    struct Case {
        const char* what;
        std::uint16_t all_closed;
        std::uint32_t code;
        std::uint32_t subcode;
        int sent;
    };
    // The first two rows differ only in the all-closed flag and both send, so the flag does not
    // decide. The last two each change one half of the 11 and 1 pair, and either change is enough
    // to stop the command.
    constexpr std::array<Case, 4> kCases = {{
        {"every valve closed", 1, 11, 1, 1},
        {"a valve open", 0, 11, 1, 1},
        {"another filter-system state", 1, 10, 1, 0},
        {"another sub-state", 1, 11, 0, 0},
    }};
    open_return_valves(1);
    for (const Case& c : kCases) {
        vib_.imageSet(vib::REG_ALL_CLOSED, c.all_closed);
        set_param(FILTER_SYSTEM_CODE, c.code);
        set_param(FILTER_SYSTEM_SUBCODE, c.subcode);
        // Lets the timer started by the previous row run out. Without this, the second row's tap
        // would be ignored because of the timer, whatever its own condition.
        tick(kCommandTimerOver);
        exec();
        trace_.clear();
        tap_id(MANUAL_FILTRATION_RETURN_ID);
        EXPECT_EQ(trace_.count("VIB_OutputDrive: 6"), c.sent) << c.what;
    }
}

TEST_F(ManualFiltrationTest, ReturnValvesStayWhileAPumpRuns)
{
    open_return_valves(3);
    set_param(ATO_PUMP_ON, 1);
    trace_.clear();
    tap_id(MANUAL_FILTRATION_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 6"), 0) << "the middle valve waits for both pumps";
    // No ticks pass since the refused middle valve, so this command going out also shows that a
    // refused tap does not start the command timer.
    tap_id(MANUAL_FILTRATION_LEFT_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 8"), 1) << "the side valves wait only for the filter pump";
    // The left valve's command started the timer. It has to end here, or the two refusals below
    // could come from it instead of from the pump.
    tick(kCommandTimerOver);
    set_param(ATO_PUMP_ON, 0);
    set_param(642, 1);
    tap_id(MANUAL_FILTRATION_RIGHT_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 7"), 0);
    tap_id(MANUAL_FILTRATION_RETURN_ID);
    EXPECT_EQ(trace_.count("VIB_OutputDrive: 6"), 0);
}

TEST_F(ManualFiltrationTest, APumpRunsOnlyWhileHeldWithAReturnValveOpened)
{
    open_return_valves(1);
    press_id(MANUAL_FILTRATION_FILTER_PUMP_ID);
    EXPECT_EQ(gManualFiltration_IsHeld(0), 0) << "every return valve closed";
    EXPECT_EQ(filter_pump_request(), 0u);
    // Ends the refused touch, so that the next press is a new one made with the valve opened.
    release_id(MANUAL_FILTRATION_FILTER_PUMP_ID);

    valve(1, kOpened);
    exec();
    press_id(MANUAL_FILTRATION_FILTER_PUMP_ID);
    EXPECT_EQ(gManualFiltration_IsHeld(0), 1);
    EXPECT_EQ(filter_pump_request(), 1u);
    EXPECT_TRUE(drawn(UI_GetText(447))) << "RELEASE";
    picture("manual_filtration_pump_held");
    release_id(MANUAL_FILTRATION_FILTER_PUMP_ID);
    EXPECT_EQ(gManualFiltration_IsHeld(0), 0);
    EXPECT_EQ(filter_pump_request(), 0u);
}

TEST_F(ManualFiltrationTest, ALostTouchOrLeavingTheScreenSwitchesAHeldPumpOff)
{
    open_return_valves(1);
    valve(1, kOpened);
    exec();
    press_id(MANUAL_FILTRATION_ATO_PUMP_ID);
    // The pump indexes and the outputs run crosswise: index 1 is the ATO pump on FIB_OUTPUT_1,
    // index 0 the filter pump on FIB_OUTPUT_2.
    ASSERT_EQ(NVM_paramGetValue(FIB_OUTPUT_1), 1u);
    // The touch moves without being released. The pump must be off before the release below
    // arrives, so the slide alone has to stop it.
    press(5, 470);  // the finger slides off the button
    exec();
    EXPECT_EQ(gManualFiltration_IsHeld(1), 0);
    EXPECT_EQ(NVM_paramGetValue(FIB_OUTPUT_1), 0u);
    release(5, 470);
    exec();

    tick(kCommandTimerOver);
    press_id(MANUAL_FILTRATION_FILTER_PUMP_ID);
    ASSERT_EQ(filter_pump_request(), 1u);
    // The screen changes with the finger still down, so the request can only drop to 0 through
    // leaving the screen. The release comes after the check and just ends the touch.
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    EXPECT_EQ(filter_pump_request(), 0u) << "no pump runs after the screen changed";
    release(5, 470);
    exec();
}

TEST_F(ManualFiltrationTest, TheVatScreenShowsNothing)
{
    go(SCREEN_MANUAL_FILTRATION_VAT);
    EXPECT_FALSE(drawn(UI_GetText(347)));
}

}  // namespace
