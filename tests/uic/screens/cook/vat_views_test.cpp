// The vat views: the state setter and its parameter, what each state shows,
// the convenience setters under an error view, the melt timer and progress,
// the temperature panel's visibility, and views above 1.

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/vat_views/vat_power.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

namespace {

// Drives the vat views through their public setters and reads back the stored state, the hidden
// flags and the drawn text. The menu-loaded flag is global, so teardown lowers it again; left set,
// it would carry over into the next test.
class VatViewsTest : public CookTest {
protected:
    void start_one_vat()
    {
        configure(false, BASKET_CONFIG_ALL, 0);
        fill_library();
        // Each lane place gets its own state parameter, LANE_STATE_BASE plus the place number,
        // before start() so that the screen begins with ready lanes.
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        start();
    }
    // Vat 0 powered off with a menu loaded: its power-on button.
    WM_HWIN powered_off_button()
    {
        start_one_vat();
        GUI_App_SetMenuLoaded(1);
        gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
        // The state setter does not redraw by itself, so the screen is invalidated and settled
        // before the button's handle is read.
        UI_InvalidateScreen();
        settle();
        return gCookVATSpecific_PowerKey_GetWidget(0);
    }
    void TearDown() override
    {
        GUI_App_SetMenuLoaded(0);
        CookTest::TearDown();
    }
    // Returns the numbers of the visible elements in ascending order, ready to compare with a
    // literal list. The cook slot is left out, so a view that shows nothing but the cook slot
    // gives an empty list.
    static std::vector<std::uint32_t> shown(std::uint32_t view)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < VAT_VIEW_ELEMENTS; ++e) {
            if (gCookVATSpecific_IsElementHidden(view, e) == 0 && e != VAT_EL_COOK_SLOT) out.push_back(e);
        }
        return out;
    }
};

TEST_F(VatViewsTest, AOneVatFryersViewStateLivesInParameter691AndItsLanesDraw)
{
    start_one_vat();
    // The left parameter is zeroed first so that the check below proves the setter did not write
    // it: view 0 of a one-vat fryer maps to the right parameter.
    set_param(VAT_VIEW_STATE_LEFT, 0);
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), ngVAT_CookState);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_LEFT), 0u) << "a one-vat fryer has no left view";
    // The setter itself does not redraw; its callers do.
    UI_InvalidateScreen();
    settle();
    EXPECT_TRUE(drawn("FRIES"));
    // A new enter builds the lanes from the same parameter.
    UI_SwitchScreen(SCREEN_HOME);
    settle();
    EXPECT_EQ(gCook_GetLaneVatViewState(0), ngVAT_CookState);
    EXPECT_NE(lane_button(0), 0);
}

TEST_F(VatViewsTest, ASplitFryersViewsLiveInTheirOwnParameters)
{
    configure(true, 1, 0);
    start();
    // The two views get different states, so a swap of the two parameters would show.
    gCookVATSpecific_SetVATState(0, ngVAT_MeltState);
    gCookVATSpecific_SetVATState(1, ngVAT_CookState);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_LEFT), ngVAT_MeltState);
    EXPECT_EQ(NVM_paramGetValue(VAT_VIEW_STATE_RIGHT), ngVAT_CookState);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_MeltState);
}

TEST_F(VatViewsTest, WhatEachStateShows)
{
    start_one_vat();
    set_param(BYPASSBUTTONENABLE_TYPE, 0);
    using V = std::vector<std::uint32_t>;
    // The lists are compared whole, so an extra visible element fails as surely as a missing one.
    const std::pair<std::uint32_t, V> cases[] = {
        {ngVAT_PoweredOff, V{0, 1, 2}},
        {ngVAT_MeltState, V{0, 3, 4, 5, 27, 28, 29, 30, 31, 32}},
        {ngVAT_ErrorState, V{7}},
        {ngVAT_CookState, V{}},
        {ngVAT_EnergySavingState, V{17}},
        {ngVAT_InitState, V{19}},
        {ngVAT_AFState, V{8}},
        {ngVAT_DCState, V{12}},
        {ngVAT_CommonState, V{22}},
    };
    for (const auto& [state, elements] : cases) {
        // The states follow one another on the same view without a reset, so this also proves that
        // each setter call hides what the state before it showed: melt's 3, 4 and 5 must be gone
        // when the error state expects {7}.
        gCookVATSpecific_SetVATState(0, state);
        EXPECT_EQ(shown(0), elements) << state;
    }
    // 16 keeps the view as it was.
    gCookVATSpecific_SetVATState(0, ngVAT_InitState);
    // The elements stay those of the init state, yet the stored state becomes 16. A caller reading
    // the state afterwards cannot tell which view is on the screen.
    gCookVATSpecific_SetVATState(0, ngVAT_KeepView);
    EXPECT_EQ(shown(0), V{19});
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_KeepView);
}

TEST_F(VatViewsTest, ThePoweredOffViewByTheSensorAndTheMenuUpgrade)
{
    start_one_vat();
    // With this value element 1 gives way to element 21: {0, 1, 2} becomes {0, 2, 21}.
    set_param(OQS_SENSOR_DAYS, 33);
    gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
    EXPECT_EQ(shown(0), (std::vector<std::uint32_t>{0, 2, 21}));
    // Back to 0, so that the empty view below comes from the pending upgrade and not from the
    // sensor.
    set_param(OQS_SENSOR_DAYS, 0);
    set_param(MENU_UPGRADE_PENDING, 1);
    set_param(UI_NODE_ID, 0);
    // The same state is set once more so that the view takes up the changed parameters.
    gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
    EXPECT_TRUE(shown(0).empty());
}

TEST_F(VatViewsTest, ConvenienceSettersWaitWhileAnErrorViewCoversTheVat)
{
    start_one_vat();
    // The convenience setters count vats from 1 while the state getter counts views from 0, so vat
    // 1 here is view 0.
    view_cook(1);
    UI_VatErrorViewRequest(1, 8, 1, 0);
    // Without a covering error view the setters would be free to act and the comparison below
    // would prove nothing, hence the assertion.
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    // Read after the error view is up, so that a change made by the request itself is not blamed
    // on the setters.
    const std::uint32_t before = gCookVATSpecific_GetVATState(0);
    gCookVATSpecific_SetMeltState(1);
    gCookVATSpecific_SetPoweredOff(1);
    gCookVATSpecific_SetState6(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), before);
}

TEST_F(VatViewsTest, PoweringOffFromTheProductSelectionReturnsHome)
{
    ScopedScreenHandler selection{SCREEN_PRODUCT_SELECTION, recording_handler<SCREEN_PRODUCT_SELECTION>};
    start_one_vat();
    view_cook(1);
    UI_SwitchScreen(SCREEN_PRODUCT_SELECTION);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    gCookVATSpecific_SetPoweredOff(1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
}

TEST_F(VatViewsTest, OneMeltTimerAndTheMeltProgress)
{
    start_one_vat();
    set_param(MELT_BAND_TOP, 180);
    // The numbers fit readings in tenths against a band top in whole degrees. The melt starts at
    // 800 and ends at 180 * 10 = 1800, so the later reading of 1300 is 500 of 1000, or 50 percent.
    vat_reading(1, 800, 3500, 1);
    gCookVATSpecific_CacheSetPoints(1);
    gCookVATSpecific_SetMeltState(1);
    const int timer = gCookVATSpecific_GetMeltTimer(0);
    EXPECT_GT(timer, 0);
    // A repeated request must keep the running timer. A second one would replace the handle and
    // leave the first timer running with nobody to delete it.
    gCookVATSpecific_SetMeltState(1);
    EXPECT_EQ(gCookVATSpecific_GetMeltTimer(0), timer);
    vat_reading(1, 1300, 3500, 1);
    tick(101);
    EXPECT_EQ(gCookVATSpecific_GetMeltPercent(0), 50);
    gCookVATSpecific_SetVATState(0, ngVAT_KeepView);
    EXPECT_EQ(gCookVATSpecific_GetMeltTimer(0), timer) << "16 keeps it";
    // Entering the cook view ends the melt timer, and its handle reads 0 again.
    view_cook(1);
    EXPECT_EQ(gCookVATSpecific_GetMeltTimer(0), 0);
    // No divisor: 0.
    set_param(MELT_BAND_TOP, 80);
    // The timer is gone by now, so the update is called directly. A band top of 80 gives 800 - 800
    // = 0 as the divisor, which must yield 0 rather than a division by zero.
    gCookVATSpecific_UpdateMeltPercent(1);
    EXPECT_EQ(gCookVATSpecific_GetMeltPercent(0), 0);
}

TEST_F(VatViewsTest, TheMeltBypassLeavesTheMeltCycle)
{
    start_one_vat();
    set_param(BYPASSBUTTONENABLE_TYPE, 0);
    gCookVATSpecific_SetMeltState(1);
    settle();
    const WM_HWIN bypass = WM_GetDialogItem(main_window(), 2179);
    ASSERT_NE(bypass, 0);
    audio_fw_->settle();
    tap_widget(bypass);
    settle();
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    // One post to number 1 and none to number 0: a message addressed by view index instead of vat
    // number would fail here.
    EXPECT_EQ(vat_posts(1), 1u) << "493 to vat 1, the one-vat fryer's vat manager";
    EXPECT_EQ(vat_posts(0), 0u);
}

TEST_F(VatViewsTest, TheTemperaturePanelFollowsTheViewState)
{
    start_one_vat();
    set_param(AIF_ATO_TEMPERATURE_DISPLAY, 0);
    // Copies the flags into a vector, 1 meaning hidden, so that each comparison works on a
    // snapshot. The expected lists fix the panel at twelve elements.
    auto hidden = [] {
        const std::uint32_t* h = gCookVATSpecific_GetTempPanelHidden(0);
        return std::vector<std::uint32_t>(h, h + VAT_TEMP_ELEMENTS);
    };
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    gCookVATSpecific_SetVATState(0, ngVAT_AFState);
    // Of the six elements the cook state shows, 0, 2 and 4 remain.
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
    gCookVATSpecific_SetVATState(0, ngVAT_ErrorState);
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>(12, 1)));
    set_param(AIF_ATO_TEMPERATURE_DISPLAY, 1);
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>(12, 0)));
    // The rectangles of the four arrangements.
    GUI_RECT r{};
    gCookVATSpecific_GetTempRect(&r, 0);
    EXPECT_EQ(r.x1 - r.x0, 450);
    // The display parameter is still 1 here, so the change from 450 wide to 55 by 110 comes from
    // the view state.
    gCookVATSpecific_SetVATState(0, ngVAT_MeltState);
    gCookVATSpecific_GetTempRect(&r, 0);
    EXPECT_EQ(r.x1 - r.x0, 55);
    EXPECT_EQ(r.y1 - r.y0, 110);
}

TEST_F(VatViewsTest, ViewsAboveOneAreIgnored)
{
    // A split fryer makes views 0 and 1 both real, so a bad index that spilled over into either of
    // them would be noticed.
    configure(true, 1, 0);
    start();
    gCookVATSpecific_SetVATState(2, ngVAT_MeltState);
    gCookVATSpecific_SetElementHidden(0, 5, 3);
    gCookVATSpecific_StartMeltTimer(7);
    // Reads outside the range give 0, or a null pointer for the container, so a caller must check
    // the container before using it.
    EXPECT_EQ(gCookVATSpecific_GetVATState(2), 0u);
    EXPECT_EQ(gCookVATSpecific_GetMeltTimer(7), 0);
    EXPECT_EQ(gCookVATSpecific_GetMeltPercent(3), 0);
    EXPECT_EQ(gCookVATSpecific_GetContainer(2), nullptr);
    gCook_ApplyVatStateToLanes(2, ngVAT_CookState);
    gCook_SetLaneElementHidden(0, 12, 1);
    gCook_ApplyLaneStateAt(12, LANE_READY);
    gCookVATSpecific_SetPoweredOff(5);
    // No valid view was given a state after start(), so both must still read 0 after the calls
    // above.
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), 0u);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), 0u);
}

TEST_F(VatViewsTest, PoweredOffPicture)
{
    start_one_vat();
    gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
    settle();
    EXPECT_TRUE(drawn("POWER OFF"));
    EXPECT_TRUE(drawn("PUSH 3 SECONDS TO TURN ON"));
    write_png("home_one_vat_off");
}

// The power-on button of the powered-off view switches the vat on only
// when held for a second (two long-press ticks, the key click at the
// second); a shorter press does nothing.
TEST_F(VatViewsTest, ThePowerOnButtonSwitchesOnAfterASecondsHold)
{
    const WM_HWIN button = powered_off_button();
    ASSERT_NE(button, 0);
    const GUI_POINT c = centre_of(button);
    struct Case {
        int held_ticks;  // 10 ms soft-timer ticks with the finger down
        bool clicks;
        bool switches_on;
    };
    // At 10 ms a tick the holds last 0.6 s, 1.1 s and 3 s: one short of the second, one just past
    // it and one far beyond.
    for (const Case k : {Case{60, false, false}, Case{110, true, true}, Case{300, true, true}}) {
        SCOPED_TRACE(k.held_ticks);
        // Both vat ids are summed so that the check does not depend on which of them receives the
        // message. The counts are taken anew for each case, because posts from earlier cases
        // remain in them.
        const std::size_t posts = vat_posts(VAT_ID_LEFT) + vat_posts(VAT_ID_RIGHT);
        const int clicks = key_clicks();
        press(c.x, c.y);
        exec();
        tick(k.held_ticks);
        release(c.x, c.y);
        exec();
        EXPECT_EQ(key_clicks() > clicks, k.clicks);
        EXPECT_EQ(vat_posts(VAT_ID_LEFT) + vat_posts(VAT_ID_RIGHT) > posts, k.switches_on);
    }
}

// A finger that slides off the button before lifting switches nothing on.
TEST_F(VatViewsTest, APressThatLeavesThePowerOnButtonSwitchesNothingOn)
{
    const WM_HWIN button = powered_off_button();
    ASSERT_NE(button, 0);
    GUI_RECT r{};
    WM_GetWindowRect(button, &r);
    const std::size_t posts = vat_posts(VAT_ID_LEFT) + vat_posts(VAT_ID_RIGHT);
    press((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    exec();
    // 1.5 s is past the required second, so the hold alone would qualify. That still no post may
    // follow shows that switching on waits for the finger to lift on the button.
    tick(150);
    // A second press without a release moves the finger, here 20 pixels beyond the lower right
    // corner.
    press(r.x1 + 20, r.y1 + 20);
    exec();
    release(r.x1 + 20, r.y1 + 20);
    exec();
    EXPECT_EQ(vat_posts(VAT_ID_LEFT) + vat_posts(VAT_ID_RIGHT), posts);
}

}  // namespace
