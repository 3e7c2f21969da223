// More of the filtration and cleaning prompt views: the entry steps of every
// view that calls the operator home, a step stored under an error view and
// shown once the error view closes, the fill-from-pan count-down, the YES/NO
// keys and the hold controls of the fill-from-bulk and top-off views through
// their glue, and the filtration error view's description lines.

#include "cook_fixture.h"

#include "gui/test_view.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "screens/settings/widgets/hold_button.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_upgrade.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Elements = std::vector<std::uint32_t>;
using Show = void (*)(std::uint8_t vat, std::uint32_t step);
using View = VatSubView& (*)();

// Clock for the hold tests, in milliseconds. It stands still until a test moves it, so the spacing
// of repeated posts does not depend on how fast the machine runs.
int g_now = 0;
int now_ms() { return g_now; }

// Fixture for the prompt views driven through their glue. It works with split or one-vat rather
// than with left, right and full: a split fryer has view indexes 0 and 1, a one-vat fryer is
// addressed as vat 1 and uses index 0.
class FilterViewsMoreTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        // Clears the upgrade's busy mark after the base set-up, so each test begins without an
        // upgrade in progress.
        GUI_App_SwUpgrade_SetBusy(0);
    }
    // Puts the time source and the trigger mode back even when a failed ASSERT has left a test
    // early and skipped its own reset; otherwise the next test would run on a stopped clock. The
    // base is torn down last.
    void TearDown() override
    {
        GUI_TestView_SetTimeSource(nullptr);
        GUI_App_SetTriggerMode(0);
        CookTest::TearDown();
    }
    // The configuration, the library and the three parameters are in place before start, so the
    // first screen already comes up with them.
    void start_fryer(bool split)
    {
        configure(split, split ? 1 : BASKET_CONFIG_ALL, 0);
        fill_library();
        set_param(FILTER_LOCKOUT, 0);
        set_param(FRYER_TYPE, 0);
        set_param(SEDIMENT_TRAY, 0);
        start();
    }
    // Names the base class's steps directly, so this fixture's own overrides do not run. A fake
    // time source or trigger mode set before a restart is therefore not reset by this class.
    void restart(bool split)
    {
        CookTest::TearDown();
        CookTest::SetUp();
        start_fryer(split);
    }
    static std::string text(std::uint16_t id) { return UI_GetText(id); }
};

// The glue wrappers, all taking (vat, step).
void show_dc(std::uint8_t vat, std::uint32_t step) { GUI_App_DeepClean_Show(vat, step); }
void show_dtp(std::uint8_t vat, std::uint32_t step) { GUI_App_DrainToPan_Show(vat, step); }
void show_dispose(std::uint8_t vat, std::uint32_t step) { GUI_App_Dispose_Show(vat, step); }
// This glue function takes the step first, so the wrapper swaps the arguments. Both are integers,
// so a wrong order would compile and show another step on another vat.
void show_fill_pan(std::uint8_t vat, std::uint32_t step) { GUI_App_FillFromPan_Show(step, vat); }
void show_ptw(std::uint8_t vat, std::uint32_t step) { GUI_App_PanToWaste_Show(step, vat); }
void show_fill_bulk(std::uint8_t vat, std::uint32_t step) { GUI_App_FillFromBulk_Show(step, vat); }
void show_top_off(std::uint8_t vat, std::uint32_t step) { GUI_App_TopOff_Show(step, vat); }
void show_auto(std::uint8_t vat, std::uint32_t step) { GUI_App_AutoFilter_Show(step, vat); }
void show_maint(std::uint8_t vat, std::uint32_t step) { GUI_App_MaintFilter_Show(vat, step); }

// ---- entry steps -----------------------------------------------------------------------------

TEST_F(FilterViewsMoreTest, EveryViewsEntryStepsAndOnlyThoseCallTheOperatorHome)
{
    struct Case {
        const char* view;
        Show show;
        std::uint32_t last;  // steps 0..last are tried
        std::vector<std::uint32_t> entry;
    };
    // Entry steps need not be the first ones: auto filtration stays on the menu for step 0 and
    // goes home for step 1, and dispose has entries as late as 32 and 33.
    const Case kCases[] = {
        {"deep clean", show_dc, 61, {0, 1, 18, 27}},
        {"drain to pan", show_dtp, 14, {0, 1, 9}},
        {"dispose", show_dispose, 46, {0, 1, 18, 32, 33}},
        {"fill from pan", show_fill_pan, 14, {0, 1}},
        {"pan to waste", show_ptw, 10, {0, 1}},
        {"fill from bulk", show_fill_bulk, 10, {0}},
        {"top-off", show_top_off, 7, {0}},
        {"auto filtration", show_auto, 50, {1, 14, 23, 26, 30, 32}},
        {"maintenance filtration", show_maint, 48, {0, 1, 25}},
    };
    // The recording handler stands in for the main menu while the test runs, so the menu can be
    // the current screen without its real contents.
    ScopedScreenHandler menu{SCREEN_MAIN_MENU, recording_handler<SCREEN_MAIN_MENU>};
    start_fryer(true);
    for (const Case& c : kCases) {
        for (std::uint32_t step = 0; step <= c.last; ++step) {
            SCOPED_TRACE(std::string(c.view) + " step " + std::to_string(step));
            // Back to the menu before each step, since an entry step leaves the home screen
            // current and the next one would then seem to have called it.
            UI_SwitchScreen(SCREEN_MAIN_MENU);
            ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
            c.show(1, step);
            const bool entry = std::find(c.entry.begin(), c.entry.end(), step) != c.entry.end();
            EXPECT_EQ(UI_GetCurrentScreen(), entry ? SCREEN_HOME : SCREEN_MAIN_MENU);
        }
    }
}

// A step shown under an error view is merely stored, as the tests below check. The top-off prompt
// has to close the top-off error on its vat first, or the operator would not see the question.
TEST_F(FilterViewsMoreTest, TheTopOffPromptClearsATopOffErrorOnItsVatFirst)
{
    start_fryer(true);
    // The arguments are open or close, the error type, the vat, and one more flag. The two asserts
    // confirm that error 37 covers vat 1; without it the test would pass with nothing to clear.
    UI_VatErrorViewRequest(1, 37, 1, 1);
    ASSERT_EQ(UI_IsVatErrorShown(1), 1);
    ASSERT_EQ(gCookVATSpecific_Error_GetErrorType(1), 37u);
    // Leaving for the menu makes the home screen checked below the work of the prompt.
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    GUI_App_TopOff_Show(0, 1);
    redraw();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(UI_IsVatErrorShown(1), 0);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_MTOState);
    EXPECT_EQ(shown(gCookVATSpecific_MTO_View(), 1), (Elements{0, 1, 2, 3, 4}));
    EXPECT_EQ(std::string(gCookVATSpecific_MTO_View().text_shown(1, 0)), text(635));
}

// ---- a step stored under an error view -------------------------------------------------------

TEST_F(FilterViewsMoreTest, AStepStoredUnderAnErrorViewShowsWhenTheErrorViewCloses)
{
    struct Case {
        const char* view;
        Show show;
        View of;
        std::uint32_t state;
        std::uint32_t step;
        Elements shown;
        std::uint16_t text;
    };
    const Case kCases[] = {
        {"deep clean", show_dc, gCookVATSpecific_DC_View, ngVAT_DCState, 10, {0}, 414},
        {"drain to pan", show_dtp, gCookVATSpecific_DTP_View, ngVAT_DTPState, 5, {0, 8, 9}, 365},
        {"dispose", show_dispose, gCookVATSpecific_Dispose_View, ngVAT_DisposeState, 13, {0, 1, 2, 3, 4}, 299},
        {"fill from pan", show_fill_pan, gCookVATSpecific_FillPan_View, ngVAT_FillPanState, 7, {0, 2, 3, 4, 5}, 299},
        {"pan to waste", show_ptw, gCookVATSpecific_BulkDispose_View, ngVAT_BulkDisposeState, 2, {0, 5, 6}, 42},
        {"fill from bulk", show_fill_bulk, gCookVATSpecific_FillBulk_View, ngVAT_FillBulkState, 3, {0, 1, 2, 3, 4}, 71},
        {"top-off", show_top_off, gCookVATSpecific_MTO_View, ngVAT_MTOState, 5, {0}, 609},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.view);
        // A fresh fryer for each view, so neither the error nor a step of the previous case is
        // left on the vat.
        restart(true);
        view_cook(0);
        UI_VatErrorViewRequest(1, 8, 0, 1);  // a take-over error covers vat 0
        ASSERT_EQ(UI_IsVatErrorShown(0), 1);
        c.show(0, c.step);
        redraw();
        // The vat's state and the screen are both checked: the state must remain the error's, and
        // the step's text must not be painted over or beside it.
        EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_ErrorState) << "nothing visible changes";
        EXPECT_FALSE(drawn(text(c.text)));
        // The error clears; the vat comes back to the view's state.
        UI_VatErrorViewRequest(0, 8, 0, 0);
        ASSERT_EQ(UI_IsVatErrorShown(0), 0);
        // Closing the error does not by itself select the prompt here; the test sets the view's
        // state, and the step stored earlier is what then appears.
        gCookVATSpecific_SetVATState(0, c.state);
        redraw();
        // The stored step, the visible elements, the view's own text and the painted text are
        // compared in turn, so a failure tells whether the step was lost or just not drawn.
        EXPECT_EQ(c.of().step(0), c.step);
        EXPECT_EQ(shown(c.of(), 0), c.shown);
        EXPECT_EQ(std::string(c.of().text_shown(0, 0)), text(c.text));
        EXPECT_TRUE(drawn(text(c.text)));
    }
}

// The filtration error view is driven through the deferred slot.
TEST_F(FilterViewsMoreTest, AFiltrationErrorStepStoredUnderAnErrorViewShowsWhenTheErrorViewCloses)
{
    start_fryer(true);
    view_cook(0);
    UI_VatErrorViewRequest(1, 8, 0, 1);
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    // Step first, then the vat. The request goes into the deferred slot and is carried out by the
    // run call that follows, so leaving that out would test nothing.
    UI_RequestVatOverlay(3, 0, UI_DEFER_MODE_COOK_SCREEN);
    UI_RunDeferredAction();
    redraw();
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_ErrorState);
    EXPECT_FALSE(drawn(text(228)));
    UI_VatErrorViewRequest(0, 8, 0, 0);
    // As for the other views, the state is set by hand after the error closes; step 3, requested
    // while it was covered, then supplies the elements.
    gCookVATSpecific_SetVATState(0, ngVAT_FiltrationErrorState);
    redraw();
    EXPECT_EQ(shown(gCookVATSpecific_FiltrationError_View(), 0), (Elements{0, 1, 2, 7, 8}));
    EXPECT_TRUE(drawn(text(228))) << "FILTER ERROR";
}

// ---- fill from pan: the count-down -----------------------------------------------------------

TEST_F(FilterViewsMoreTest, TheFillFromPanCountDownShowsMinutesAndSeconds)
{
    // 59 and 61 lie on either side of a full minute: 61 is one minute and one second, 01:01. 5999
    // is 99 times 60 plus 59, the last value that fits two digits of minutes.
    const std::pair<std::uint32_t, const char*> kTimes[] = {
        {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {600, "10:00"}, {5999, "99:59"}, {VAT_TIME_UNKNOWN, "-:-"},
    };
    for (bool split : {true, false}) {
        restart(split);
        for (std::uint8_t vat : {std::uint8_t{0}, std::uint8_t{1}}) {
            // A one-vat fryer is driven as vat 1, so the pass for vat 0 is left out; its view
            // index is 0 all the same.
            if (!split && vat == 0) continue;
            const std::uint32_t index = split ? vat : 0;
            GUI_App_FillFromPan_Show(2, vat);
            for (const auto& [seconds, expected] : kTimes) {
                SCOPED_TRACE(std::string(split ? "split" : "one vat") + " vat " + std::to_string(vat) + " " +
                             std::to_string(seconds));
                GUI_App_FillFromPan_SetTime(vat, seconds);
                redraw();
                // The element list is the same for each time, the unknown one included: a missing
                // time changes the text to dashes and does not hide it.
                EXPECT_EQ(shown(gCookVATSpecific_FillPan_View(), index), (Elements{0, 6, 7}));
                EXPECT_EQ(std::string(gCookVATSpecific_FillPan_View().text_shown(index, 6)), expected);
                EXPECT_TRUE(drawn(expected));
            }
        }
    }
}

// ---- fill from bulk and top-off: the keys and the hold controls ------------------------------

TEST_F(FilterViewsMoreTest, FillFromBulkAndTopOffKeysPostWhatTheGlueRoutes)
{
    struct Case {
        const char* view;
        Show show;
        View of;
        std::uint32_t step;
        std::uint32_t element;
        std::uint32_t trigger;
        const char* posted;  // nullptr: nothing
    };
    const Case kCases[] = {
        {"fill YES", show_fill_bulk, gCookVATSpecific_FillBulk_View, 0, 1, 0, "deep clean signal 693"},
        {"fill NO", show_fill_bulk, gCookVATSpecific_FillBulk_View, 0, 3, 0, "deep clean signal 694"},
        {"fill continue YES, service", show_fill_bulk, gCookVATSpecific_FillBulk_View, 3, 1, 1,
         "filter service signal 693"},
        {"fill continue NO, service", show_fill_bulk, gCookVATSpecific_FillBulk_View, 3, 3, 1,
         "filter service signal 694"},
        {"fill YES, nobody", show_fill_bulk, gCookVATSpecific_FillBulk_View, 0, 1, 2, nullptr},
        {"top-off YES", show_top_off, gCookVATSpecific_MTO_View, 0, 1, 0, "deep clean signal 693"},
        {"top-off NO", show_top_off, gCookVATSpecific_MTO_View, 0, 3, 0, "deep clean signal 694"},
        {"top-off continue YES, service", show_top_off, gCookVATSpecific_MTO_View, 3, 1, 1,
         "filter service signal 693"},
        {"top-off continue NO, service", show_top_off, gCookVATSpecific_MTO_View, 3, 3, 1,
         "filter service signal 694"},
        {"top-off NO, nobody", show_top_off, gCookVATSpecific_MTO_View, 3, 3, 2, nullptr},
    };
    for (bool split : {true, false}) {
        restart(split);
        const std::uint32_t index = split ? 1 : 0;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(split ? "right: " : "one vat: ") + c.view);
            // Set for each row before the tap, because the mode stays as it was left and rows with
            // different receivers follow one another.
            GUI_App_SetTriggerMode(c.trigger);
            c.show(1, c.step);
            redraw();
            const WM_HWIN key = c.of().widget(index, c.element);
            // A hidden or missing key has no window to tap; stopping here keeps a row that expects
            // no signal from passing just because there was no key.
            ASSERT_NE(key, 0);
            // A new capture for each row, begun after the drawing, so the counts below cover this
            // tap alone.
            TraceCapture trace;
            tap_widget(key);
            settle();
            if (c.posted != nullptr) {
                EXPECT_EQ(trace.count(c.posted), 1);
            }
            // The shorter text matches 693 and 694 from whichever machine, so a count of 1 rules
            // out a second answer or a second receiver, and 0 proves silence in mode 2.
            EXPECT_EQ(trace.count("signal 69"), c.posted != nullptr ? 1 : 0);
        }
    }
}

// What the two hold tests need to know of a view: how to show it, how to reach its hold control by
// view index, and which callback that control's window should have.
struct HoldCase {
    const char* view;
    Show show;
    View of;
    HoldButton& (*hold)(std::uint32_t);
    WM_CALLBACK* callback;
};
const HoldCase kHolds[] = {
    {"fill from bulk", show_fill_bulk, gCookVATSpecific_FillBulk_View, gCookVATSpecific_FillBulk_Hold,
     gCookVATSpecific_FillBulk_OnHoldButton},
    {"top-off", show_top_off, gCookVATSpecific_MTO_View, gCookVATSpecific_MTO_Hold,
     gCookVATSpecific_MTO_OnHoldButton},
};

// Plays a whole hold through the touch input: press, four seconds of holding, release, a second
// hold, and a third that slides off. Pressing posts 693, ending the hold posts 694, and the text
// follows the state of the hold.
TEST_F(FilterViewsMoreTest, EachHoldControlTurnsItsTextClicksOncePerHoldBoundsItsPressesAndEndsWhenSlidOff)
{
    for (const HoldCase& h : kHolds) {
        for (bool split : {true, false}) {
            SCOPED_TRACE(std::string(h.view) + (split ? " right" : " one vat"));
            restart(split);
            // The clock is set before it is installed, so each shape starts at 1000 ms and not
            // where the previous pass ended.
            g_now = 1000;
            GUI_TestView_SetTimeSource(now_ms);
            GUI_App_SetTriggerMode(0);
            const std::uint32_t index = split ? 1 : 0;
            h.show(1, 2);
            redraw();
            HoldButton& hold = h.hold(index);
            ASSERT_NE(hold.window, 0);
            EXPECT_EQ(WM_GetCallback(hold.window), h.callback) << "the view's own hold callback";
            EXPECT_EQ(std::string(h.of().text_shown(index, 0)), text(524));
            // Accepts the whole label or its first word alone, since a label broken over lines is
            // drawn in pieces.
            EXPECT_TRUE(drawn(text(429)) || drawn("PRESS")) << "PRESS AND HOLD";
            // The touch points are taken from where element 5 is on the screen, 60 pixels in from
            // its corner, so the test follows the control when the layout moves.
            const GUI_RECT r = h.of().screen_rect(index, 5);
            const int x = r.x0 + 60;
            const int y = r.y0 + 60;
            TraceCapture trace;
            // Clicks are counted from here on, because the counter may already hold clicks from
            // earlier passes.
            const int clicks = key_clicks();
            press(x, y);
            settle();
            EXPECT_TRUE(hold.held);
            EXPECT_EQ(trace.count("deep clean signal 693"), 1) << "the first press is posted at once";
            EXPECT_EQ(key_clicks(), clicks + 1);
            EXPECT_EQ(std::string(h.of().text_shown(index, 0)), text(448)) << "RELEASE BUTTON WHEN FULL";
            EXPECT_TRUE(drawn(text(447))) << "RELEASE";
            // Four seconds of touch samples every 20 ms: a post a second at most.
            for (int i = 0; i < 200; ++i) {
                g_now += 20;
                press(x + (i % 3), y);
                exec();
            }
            // The first post came with the press; one a second adds at most four more, giving
            // five. Four is accepted too, so that the last one may fall due just after the samples
            // end.
            EXPECT_GE(trace.count("deep clean signal 693"), 4);
            EXPECT_LE(trace.count("deep clean signal 693"), 5);
            EXPECT_EQ(key_clicks(), clicks + 1) << "one click per hold";
            release(x, y);
            settle();
            EXPECT_FALSE(hold.held);
            // Exactly one 694 per hold: repeats belong to the pressed state, and the release is
            // posted once.
            EXPECT_EQ(trace.count("deep clean signal 694"), 1);
            EXPECT_EQ(std::string(h.of().text_shown(index, 0)), text(524));
            // The next hold clicks again.
            press(x, y);
            settle();
            EXPECT_EQ(key_clicks(), clicks + 2);
            release(x, y);
            settle();
            EXPECT_EQ(trace.count("deep clean signal 694"), 2);
            // A finger sliding off the control ends the hold: its lift is not seen.
            press(x, y);
            settle();
            ASSERT_TRUE(hold.held);
            // Ten pixels below the control's lower edge, with the finger still down. The hold has
            // to end at this point and not at the lift, which happens outside the control.
            press(x, r.y0 + hold.size + 10);
            settle();
            EXPECT_FALSE(hold.held);
            EXPECT_EQ(trace.count("deep clean signal 694"), 3);
            release(x, r.y0 + hold.size + 10);
            settle();
            // Still 3: the lift outside must not post a second release for a hold that has already
            // ended.
            EXPECT_EQ(trace.count("deep clean signal 694"), 3);
            // The next pass restarts the fryer, which should run on the ordinary time source and
            // not on the stopped clock.
            GUI_TestView_SetTimeSource(nullptr);
        }
    }
}

// Calls the callbacks directly with hand-made messages, to reach sequences that ordinary touch
// input would not give: a release without a press, and a touch message carrying no state.
TEST_F(FilterViewsMoreTest, EachHoldCallbackPostsAReleaseItSawNoPressOfAndEndsAHoldSlidOff)
{
    start_fryer(true);
    // Mode 1 sends the signals to the filter service, so this test also covers the receiver that
    // the hold test above does not.
    GUI_App_SetTriggerMode(1);
    for (const HoldCase& h : kHolds) {
        SCOPED_TRACE(h.view);
        h.show(0, 2);
        redraw();
        HoldButton& hold = h.hold(0);
        ASSERT_NE(hold.window, 0);
        // The third value is the pressed flag, 0 for a lifted finger. Posting 694 although no
        // press was seen means that a lost press cannot keep the stop from being sent.
        GUI_PID_STATE up{90, 90, 0};
        WM_MESSAGE msg{};
        msg.MsgId = WM_TOUCH;
        msg.hWin = hold.window;
        msg.Data.p = &up;
        TraceCapture trace;
        h.callback(&msg);
        EXPECT_EQ(trace.count("filter service signal 694"), 1);
        EXPECT_EQ(trace.count("signal 693"), 0);
        // A touch message without a touch state is ignored...
        msg.Data.p = nullptr;
        h.callback(&msg);
        EXPECT_FALSE(hold.held);
        // Still the one signal of the release above: with no hold running, the empty message adds
        // nothing.
        EXPECT_EQ(trace.count("signal 69"), 1);
        // ...unless it ends a hold: a finger that slid off the control never
        // releases it, and the fill must not run on with nobody holding it.
        GUI_PID_STATE down{90, 90, 1};
        msg.Data.p = &down;
        h.callback(&msg);
        // The next message has a different meaning during a hold, so the test must not go on
        // unless the hold has really begun.
        ASSERT_TRUE(hold.held);
        msg.Data.p = nullptr;
        h.callback(&msg);
        EXPECT_FALSE(hold.held);
        // Two in total, the lone release at the start and the end of this hold.
        EXPECT_EQ(trace.count("filter service signal 694"), 2);
    }
}

// ---- the filtration error view's description lines -------------------------------------------

TEST_F(FilterViewsMoreTest, TheDescriptionLinesAreTheLinesTheViewShows)
{
    struct Case {
        const char* what;
        bool split;
        std::uint32_t vat;
        std::uint32_t step;
        std::uint32_t iob_missing;
        std::uint32_t valve_code;
        std::uint32_t valve_bits;
        std::uint32_t boil_out;
        std::uint16_t top;     // 0: ""
        std::uint16_t second;  // 0: ""
    };
    // The rows also fix which cause wins. With a valve error and boil-out both set, the left vat
    // reports the valve, 985. The right vat gives the general 227 even with the board missing.
    // Step 0 keeps its own text 409 with the board missing, so the cause does not replace the line
    // on each step.
    const Case kCases[] = {
        {"left, IO board missing", true, 0, 2, 1, 0, 0, 0, 1247, 864},
        {"left, valve error frypot 3", true, 0, 4, 0, 3, 5, 1, 985, 864},
        {"left, boil-out", true, 0, 2, 0, 0, 0, 1, 921, 863},
        {"left, nothing known", true, 0, 4, 0, 0, 0, 0, 227, 0},
        {"right, IO board missing", true, 1, 2, 1, 0, 0, 0, 227, 0},
        {"right, boil-out", true, 1, 4, 0, 0, 0, 1, 227, 0},
        {"one vat, boil-out", false, 1, 2, 0, 0, 0, 1, 921, 863},
        {"left, oil too cold", true, 0, 0, 1, 0, 0, 0, 409, 0},
        {"right, change paper", true, 1, 6, 0, 0, 0, 0, 156, 48},
        {"left, help page", true, 0, 11, 0, 0, 0, 0, 0, 0},
        {"right, closed", true, 1, 14, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        restart(c.split);
        // The four causes are written for each case, zeros included, and before the request, so
        // the lines are worked out from this row's values alone.
        set_param(IOB_MISSING, c.iob_missing);
        set_param(FIB_LAST_VALVE_ERROR, c.valve_code);
        set_param(FIB_ERROR_DATA, c.valve_bits);
        set_param(BOIL_OUT_STATUS, c.boil_out);
        UI_RequestVatOverlay(c.step, c.vat, UI_DEFER_MODE_COOK_SCREEN);
        UI_RunDeferredAction();
        redraw();
        // A one-vat fryer answers through the left functions although its vat number is 1; its
        // boil-out row therefore gives 921 and 863 like the left vat.
        const bool left = !c.split || c.vat == 0;
        const std::string top = left ? gFiltrationErrorHandler_GetDescriptionTop_Left()
                                     : gFiltrationErrorHandler_GetDescriptionTop_Right();
        const std::string second = left ? gFiltrationErrorHandler_GetDescriptionBottom_Left()
                                         : gFiltrationErrorHandler_GetDescriptionBottom_Right();
        // A 0 in the table stands for an empty line and is compared as such, so a leftover
        // description on the help page or the closed step fails.
        EXPECT_EQ(top, c.top == 0 ? std::string() : text(c.top));
        EXPECT_EQ(second, c.second == 0 ? std::string() : text(c.second));
        const std::uint32_t index = left ? 0 : 1;
        // Where a line is empty, the view's element is not compared, because a step such as the
        // help page may use that place for something else or hide it.
        if (c.top != 0) {
            EXPECT_EQ(std::string(gCookVATSpecific_FiltrationError_View().text_shown(index, 0)), top);
        }
        if (c.second != 0) {
            EXPECT_EQ(std::string(gCookVATSpecific_FiltrationError_View().text_shown(index, 1)), second);
        }
    }
}

}  // namespace
