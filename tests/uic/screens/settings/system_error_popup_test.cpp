// The system error pop-up over the home screen: each kind in each step with
// its texts and buttons (and a picture of each), one window at a time, the
// select-vat-id button after its timer, tune 9 once, the acknowledge rule,
// nothing during an upgrade, the power keys, and the vat views put back on
// closing. Also the system-testing screen.

#include "cook_fixture.h"

#include "control/keys/key_events.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/settings/startup/system_error_popup.h"
#include "screens/settings/startup/system_testing.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTuneVatAlert = 9;
// The element numbers are passed to the pop-up's own queries, which answer separately whether an
// element is hidden and whether it has a widget.
constexpr std::uint32_t kElementYes = 2;
constexpr std::uint32_t kElementNo = 3;
constexpr std::uint32_t kElementAck = 4;
constexpr std::uint32_t kElementPowerLeft = 11;
constexpr std::uint32_t kElementPowerRight = 12;
constexpr std::uint32_t kElementSelectVatId = 13;

// Runs the pop-up over a started cook screen. Its kind, step and window are kept outside the
// fixture, so both ends of each test reset them, and set-up also clears the upgrade's busy flag,
// which would keep every pop-up closed.
class SystemErrorPopupTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        gSystemErrorPopup_Reset();
        GUI_App_SwUpgrade_SetBusy(0);
    }
    void TearDown() override
    {
        // Reset before the cook screen beneath it is torn down.
        gSystemErrorPopup_Reset();
        CookTest::TearDown();
    }
    // The layout and the library are filled in before start(), so the screens come up with them. A
    // split fryer takes basket configuration 1, a full one takes all.
    void start_fryer(bool split)
    {
        configure(split, split ? 1 : BASKET_CONFIG_ALL, 0);
        fill_library();
        start();
    }
    static bool hidden(std::uint32_t element) { return gSystemErrorPopup_IsElementHidden(element) != 0; }
    static bool has_widget(std::uint32_t element) { return gSystemErrorPopup_GetElementWidget(element) != 0; }
};

// A row for one kind in one step. The pop-up is expected to show either both of YES and NO or
// neither, so one field covers the two.
struct StepCase {
    std::uint8_t kind;
    std::uint8_t step;
    std::uint16_t title;         // 0: none
    std::uint16_t instructions;  // 0: none
    bool yes_no;
    bool ack;
};

// Titles and instructions of the kinds: 22 1004/1004, 24 159/1020, 25 160/581,
// 26 1013/200, 29 163/1057, 30 1245/1246, 31 1008/1023, 35 162/383; step 1
// "SERVICE REQUIRED" (1043), step 2 "SYSTEM ERROR FIXED?" (1046), except kind
// 25, whose title stays "E54".
std::vector<StepCase> step_cases()
{
    struct Kind {
        std::uint8_t kind;
        std::uint16_t title;
        std::uint16_t instructions;
    };
    const std::vector<Kind> kinds = {{24, 159, 1020}, {25, 160, 581},   {26, 1013, 200}, {29, 163, 1057},
                                     {30, 1245, 1246}, {31, 1008, 1023}, {35, 162, 383}};
    // Seven kinds with five steps each, and three rows for kind 22, give 38 cases.
    std::vector<StepCase> cases;
    for (const Kind& k : kinds) {
        const bool e54 = k.kind == 25;
        cases.push_back({k.kind, 0, k.title, k.instructions, false, false});
        // Naming the type of 1043 keeps both branches 16 bits wide. A plain 1043 would make the
        // whole expression an int, which braces do not narrow into the field.
        cases.push_back({k.kind, 1, e54 ? k.title : std::uint16_t{1043}, 0, false, true});
        cases.push_back({k.kind, 2, e54 ? k.title : std::uint16_t{1046}, 0, true, false});
        // Step 3 has neither title nor buttons, and the test also expects the "ERROR" heading to
        // be gone.
        cases.push_back({k.kind, 3, 0, 0, false, false});
        cases.push_back({k.kind, 5, k.title, k.instructions, false, true});
    }
    // Kind 22 opens in step 6 instead of step 0. Its title and instructions are the same text, so
    // it is listed once, as the instructions.
    cases.push_back({22, 6, 0, 1004, false, false});
    cases.push_back({22, 1, 1043, 0, false, true});
    cases.push_back({22, 2, 1046, 0, true, false});
    return cases;
}

TEST_F(SystemErrorPopupTest, EachKindInEachStepShowsItsTitleInstructionsAndButtons)
{
    start_fryer(true);
    for (const StepCase& c : step_cases()) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " step " + std::to_string(c.step));
        gSystemErrorPopup_Reset();
        // Every case opens the pop-up first, since steps 1 to 3 are reached from an open one.
        gSystemErrorPopup_Show(c.kind);
        switch (c.step) {
        case 1: gSystemErrorPopup_SetStep1(c.kind); break;
        case 2: gSystemErrorPopup_SetStep2(c.kind); break;
        case 3: gSystemErrorPopup_SetStep3(c.kind); break;
        case 5:
            // Step 5 is not a step forward: it belongs to another way of opening, so the first
            // window is closed before the vat error is shown.
            gSystemErrorPopup_Close();
            gSystemErrorPopup_ShowVatError(c.kind);
            break;
        // Steps 0 and 6 are where Show itself leaves the pop-up, so nothing more is called.
        default: break;
        }
        settle();
        EXPECT_EQ(gSystemErrorPopup_GetStep(), c.step);
        EXPECT_EQ(gSystemErrorPopup_IsOpen(), 1);
        if (c.title != 0) {
            EXPECT_TRUE(shows(c.title)) << UI_GetText(c.title);
        }
        if (c.instructions != 0 && c.instructions != c.title) {
            EXPECT_TRUE(shows(c.instructions)) << UI_GetText(c.instructions);
        }
        EXPECT_EQ(shows(187), c.step != 3);  // the "ERROR" heading
        EXPECT_EQ(has_widget(kElementYes), c.yes_no);
        EXPECT_EQ(has_widget(kElementNo), c.yes_no);
        EXPECT_EQ(has_widget(kElementAck), c.ack);
        EXPECT_FALSE(has_widget(kElementSelectVatId));
        write_png("system_error_popup_" + std::to_string(c.kind) + "_step" + std::to_string(c.step));
    }
}

TEST_F(SystemErrorPopupTest, ASecondOpeningReplacesTheFirstWindow)
{
    start_fryer(false);
    // Counted before the pop-up opens; the same number at the end shows that neither the replaced
    // window nor its buttons stay behind.
    const int windows = WM_GetNumWindows();
    gSystemErrorPopup_Show(29);
    settle();
    const WM_HWIN first = gSystemErrorPopup_GetWindow();
    ASSERT_NE(first, 0);
    EXPECT_GT(WM_GetNumWindows(), windows);
    gSystemErrorPopup_ShowServiceRequired(31);
    settle();
    // The old handle must be dead, not merely covered by the new window.
    EXPECT_FALSE(WM_IsWindow(first));
    EXPECT_EQ(gSystemErrorPopup_GetKind(), 31);
    gSystemErrorPopup_Close();
    settle();
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 0);
    EXPECT_EQ(gSystemErrorPopup_GetWindow(), 0);
    EXPECT_EQ(WM_GetNumWindows(), windows);
}

TEST_F(SystemErrorPopupTest, TheDuplicateIdPopupOffersTheVatIdSetupOnlyAfterThreeSeconds)
{
    start_fryer(false);
    gSystemErrorPopup_Show(SYSERR_KIND_DUPLICATE_ID);
    settle();
    EXPECT_EQ(gSystemErrorPopup_GetStep(), SYSERR_STEP_DUPLICATE_ID);
    EXPECT_TRUE(shows(1004));
    EXPECT_TRUE(hidden(kElementSelectVatId));
    EXPECT_TRUE(hidden(kElementPowerLeft));
    // 280 ticks are not enough and 310 are, which brackets 300 ticks of 10 ms. The timer runs only
    // through tick(), so the test does not wait in real time.
    tick(280);
    exec();
    EXPECT_FALSE(has_widget(kElementSelectVatId));
    tick(30);
    exec();
    EXPECT_FALSE(hidden(kElementSelectVatId));
    ASSERT_TRUE(has_widget(kElementSelectVatId));
    EXPECT_TRUE(shows(1190));
    write_png("system_error_popup_22_step6_select_vat_id");
    tap_widget(gSystemErrorPopup_GetElementWidget(kElementSelectVatId));
    settle();
    // One tap does two things: it closes the pop-up and opens the vat id set-up.
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_ID_SETUP);
    // Closing keeps the kind: the start-up and the node-id screen ask for it.
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_DUPLICATE_ID);
}

TEST_F(SystemErrorPopupTest, TheEnergyTypePopupPlaysTuneNineOnce)
{
    start_fryer(false);
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    settle();
    EXPECT_EQ(NVM_paramGetValue(VAT_ALERT_SOUNDING), 1U);
    // The alert is already sounding when the same fault is shown again, so the request count must
    // stay at 1.
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    settle();
    EXPECT_EQ(tune_requests(kTuneVatAlert), 1);
    EXPECT_EQ(gSystemErrorPopup_GetStep(), SYSERR_STEP_VAT_FAULT);
}

// Acknowledging without the combustion-air fault asks the supervisor; with
// it, the pop-up closes, both vats go off and the alert stops.
TEST_F(SystemErrorPopupTest, AcknowledgeFollowsTheCombustionAirFault)
{
    start_fryer(true);
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    settle();
    ASSERT_TRUE(has_widget(kElementAck));
    tap_widget(gSystemErrorPopup_GetElementWidget(kElementAck));
    settle();
    // Without the fault the tap leaves everything as it was: the pop-up is open, the alert sounds
    // and the left vat has received nothing.
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 1);
    EXPECT_EQ(NVM_paramGetValue(VAT_ALERT_SOUNDING), 1U);
    EXPECT_EQ(vat_posts(0), 0U);

    // Only this parameter changes between the two taps, so the different result comes from it.
    set_param(AIR_SWITCH_ERROR_POSTED, 1);
    // The widget is asked for again because the handle from the first tap may no longer be valid.
    tap_widget(gSystemErrorPopup_GetElementWidget(kElementAck));
    settle();
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 0);
    EXPECT_EQ(NVM_paramGetValue(VAT_ALERT_SOUNDING), 0U);
    // Both vats must have received something; the test checks that messages were posted, not which
    // ones.
    EXPECT_GT(vat_posts(0), 0U);
    EXPECT_GT(vat_posts(1), 0U);
}

TEST_F(SystemErrorPopupTest, NothingOpensWhileAnUpgradeIsBusy)
{
    start_fryer(false);
    GUI_App_SwUpgrade_SetBusy(1);
    // All three ways of opening are tried, since each has to respect the busy flag. The tune must
    // stay silent too.
    gSystemErrorPopup_Show(29);
    gSystemErrorPopup_ShowServiceRequired(29);
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    settle();
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 0);
    EXPECT_EQ(tune_requests(kTuneVatAlert), 0);
}

// A duplicate-id pop-up that is open keeps the energy-type pop-up out; once it
// has closed, the gas-safety fault must show.
TEST_F(SystemErrorPopupTest, TheEnergyTypePopupOpensOnceTheDuplicateIdPopupHasClosed)
{
    start_fryer(false);
    gSystemErrorPopup_Show(SYSERR_KIND_DUPLICATE_ID);
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    // Read without settling first: the kind is decided in the call itself, not when the window is
    // drawn.
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_DUPLICATE_ID);
    // Closing keeps the kind stored, so the second attempt must depend on whether a pop-up is open
    // and not on the kind left behind.
    gSystemErrorPopup_Close();
    gSystemErrorPopup_ShowVatError(SYSERR_KIND_ENERGY_TYPE);
    settle();
    EXPECT_EQ(gSystemErrorPopup_IsOpen(), 1);
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_ENERGY_TYPE);
    EXPECT_TRUE(shows(162));
}

TEST_F(SystemErrorPopupTest, PowerKeysFollowTheVatViewsAndTheKind)
{
    start_fryer(true);
    // Left cooking and right switched off: a power key is offered only for the vat that is on.
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    gCookVATSpecific_SetVATState(1, ngVAT_PoweredOff);
    gSystemErrorPopup_Show(29);
    settle();
    EXPECT_FALSE(hidden(kElementPowerLeft));
    EXPECT_TRUE(hidden(kElementPowerRight));
    ASSERT_TRUE(has_widget(kElementPowerLeft));
    VAT_stateSet(VAT_getAO(VAT_ID_LEFT), VAT_STATE_READY);
    // Reading the keys also empties the list, so the next call returns just the key published by
    // the tap.
    published_keys();
    tap_widget(gSystemErrorPopup_GetElementWidget(kElementPowerLeft));
    settle();
    EXPECT_EQ(published_keys(), std::vector<std::uint32_t>{KEY_VAT_LEFT});
    // The left view is still in the cook state, yet this kind hides both power keys.
    gSystemErrorPopup_Show(SYSERR_KIND_ENERGY_TYPE);
    settle();
    EXPECT_TRUE(hidden(kElementPowerLeft));
    EXPECT_TRUE(hidden(kElementPowerRight));
}

TEST_F(SystemErrorPopupTest, ClosingPutsTheVatViewsBackIntoTheirStoredStates)
{
    start_fryer(true);
    gSystemErrorPopup_Show(26);
    settle();
    // What the vat machines stored while the pop-up covered the views.
    set_param(VAT_VIEW_STATE_LEFT, ngVAT_CookState);
    set_param(VAT_VIEW_STATE_RIGHT, ngVAT_MeltState);
    gSystemErrorPopup_Close();
    settle();
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_MeltState);
}

// The supervisor's kinds reach the pop-up through the glue's one mapping,
// service required too.
TEST_F(SystemErrorPopupTest, TheSupervisorsKindsAreMappedForEveryStep)
{
    // The supervisor's numbers differ from the pop-up's kinds, so each call checks the
    // translation: 6 is the filter board, 2 the CAN bus, 8 the pump that does not fill.
    start_fryer(false);
    GUI_App_SystemErrorPopup_ServiceRequired(6);
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_FILTER_BOARD);
    EXPECT_EQ(gSystemErrorPopup_GetStep(), SYSERR_STEP_SERVICE_REQUIRED);
    GUI_App_SystemErrorPopup_Show(2);
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_CAN_BUS);
    // Clearing does not close the pop-up; it moves it to the step that asks whether the error is
    // fixed.
    GUI_App_SystemErrorPopup_Clear(8);
    EXPECT_EQ(gSystemErrorPopup_GetKind(), SYSERR_KIND_PUMP_NOT_FILLING);
    EXPECT_EQ(gSystemErrorPopup_GetStep(), SYSERR_STEP_FIXED);
    // Goes through the ordinary Show call, yet the duplicate id must still arrive in its own step.
    GUI_App_SystemErrorPopup_Show(24);
    EXPECT_EQ(gSystemErrorPopup_GetStep(), SYSERR_STEP_DUPLICATE_ID);
}

TEST_F(SystemErrorPopupTest, TheSystemTestingScreenShowsTestingConfigurationAndItsEnd)
{
    start_fryer(false);
    gSystemTesting_ShowTesting();
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SYSTEM_TESTING);
    EXPECT_TRUE(shows(541));
    EXPECT_TRUE(shows(542));
    write_png("system_testing_74_testing");
    gSystemTesting_ShowConfiguration();
    settle();
    EXPECT_TRUE(shows(64));
    EXPECT_TRUE(shows(66));
    // Stored before the end is shown, because showing it is expected to carry this value into the
    // four parameters checked below.
    NVM_vatLibFieldSetValue(24, gAR_Base_GetVATTuningId(), 12);
    gSystemTesting_ShowConfigurationDone();
    settle();
    EXPECT_TRUE(shows(996));
    write_png("system_testing_74_done");
    // The parameters are named by number, and the number is printed on failure to tell which of
    // the four was missed.
    for (ParamId p : {ParamId{74}, ParamId{75}, ParamId{76}, ParamId{77}}) EXPECT_EQ(NVM_paramGetValue(p), 12U) << p;
}

}  // namespace
