// The filtration error view of the vat views and screen 64: its steps, the
// busy filter's reasons, its closes, the help pages and the upgrade guard.

#include "vat_filter_panels_fixture.h"

namespace {

using namespace filter_panels_test;

// ---- the filtration error view and screen 64 ---------------------------------------------------

class FiltrationErrorTest : public FilterPanelsTest {
protected:
    // The node id has to match kNode, since the frames built here carry kBit as their first byte.
    // The busy flag is cleared because a running upgrade keeps the error view from opening.
    void SetUp() override
    {
        FilterPanelsTest::SetUp();
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_fibMessagesReset();
        CAN_SequenceReset();
        GUI_App_SwUpgrade_SetBusy(0);
    }
    // Clears the CAN state and the upgrade flag before the base fixture goes down. A busy flag
    // left at 1 would keep the filtration error view shut in whatever test ran next.
    void TearDown() override
    {
        CAN_fibMessagesReset();
        GUI_App_SwUpgrade_SetBusy(0);
        FilterPanelsTest::TearDown();
    }
    // Through the deferred slot, as the machines ask.
    static void overlay(std::uint32_t step, std::uint32_t vat, std::uint32_t mode)
    {
        // A request takes effect only when the deferred action runs, so both calls stay together.
        // The redraw then brings the elements up to date before a test reads them.
        UI_RequestVatOverlay(step, vat, mode);
        UI_RunDeferredAction();
        redraw();
    }
    // The counterpart of overlay(): asks for the close through the same deferred slot. The mode
    // has to match the one the view was opened with, the vat view or screen 64.
    static void restore(std::uint32_t vat, std::uint32_t mode)
    {
        UI_RequestRestoreVatState(vat, mode);
        UI_RunDeferredAction();
        settle();
    }
    // A reliable frame from the filter board.
    void reliable(std::uint32_t id, std::vector<std::uint8_t> data, std::size_t sequence_byte)
    {
        // Flips the sequence bit kept for this frame id and writes it into the payload. A new map
        // entry starts at 0, so the first frame of an id carries 1, the second 0, the third 1. The
        // vector is taken by value, so the caller's bytes stay as they were, and at() throws if
        // the position lies past the payload.
        data.at(sequence_byte) = sequence_[id] ^= 1;
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data)));
        settle();
    }
    // Puts the code in byte 1 and leaves byte 5 for reliable() to fill with the sequence bit. The
    // code can then be read back with CAN_FilterConfirmationGet().
    void refused(std::uint8_t code) { reliable(0x26, {kBit, code, 8, 2, 1, 0}, 5); }
    // Takes a view index, not a vat number. The two differ on a full fryer, where vat 1 is shown
    // in view 0.
    std::string top(std::uint32_t index) { return gCookVATSpecific_FiltrationError_View().text_shown(index, 0); }
    std::string second(std::uint32_t index) { return gCookVATSpecific_FiltrationError_View().text_shown(index, 1); }

    static constexpr std::uint8_t kNode = 1;
    // Node 1 gives 1 << 1 = 2, the bit that addresses this node in the frames.
    static constexpr std::uint8_t kBit = 1u << kNode;
    // Last sequence bit sent, by frame id. It must be emptied whenever CAN_SequenceReset() runs,
    // so that sender and receiver start again from the same point.
    std::map<std::uint32_t, std::uint8_t> sequence_;
};

// Walks all the steps in one view without a restart between them, so each row also proves that the
// elements of the row before it have gone.
TEST_F(FiltrationErrorTest, StepsShowTheirElementsAndTexts)
{
    // A text number of 0 means the line is not checked in this test. It does not mean that the
    // line is empty.
    struct Case {
        std::uint32_t step;
        Elements shown;
        std::uint16_t top;
        std::uint16_t second;
    };
    // The row order matters: step 15 is expected to keep the layout of step 13, so it has to
    // follow it directly, and step 14, which empties the view, comes last. Steps 2 and 4 are left
    // to the busy filter test, as their text depends on the reason.
    const Case kCases[] = {
        {0, {0, 1, 2, 7, 8}, 409, 0},   {1, {0, 1, 2, 7, 8}, 410, 0},  {3, {0, 1, 2, 7, 8}, 228, 0},
        {5, {0, 1, 2, 7, 8}, 585, 0},   {6, {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12}, 156, 48},
        {7, {0}, 451, 0},               {8, {0}, 48, 0},               {9, {0, 1, 2, 3, 4, 5, 6}, 370, 0},
        {10, {0}, 995, 0},              {11, {13, 14, 15, 21}, 0, 0},  {12, {16, 17, 18, 21, 22}, 0, 0},
        {13, {19, 20, 21, 22}, 0, 0},
        // Above 14: the layout shown stays.
        {15, {19, 20, 21, 22}, 0, 0},   {14, {}, 0, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_FiltrationError_View();
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            overlay(c.step, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            // Step 14 is the blank step a closed view rests on, so no view state is expected for
            // it here.
            if (c.step != 14) {
                EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_FiltrationErrorState);
            }
            if (c.top != 0) {
                EXPECT_EQ(top(index_of(f)), text(c.top));
            }
            if (c.second != 0) {
                EXPECT_EQ(second(index_of(f)), text(c.second));
            }
        }
    }
}

// Each of the first rows sets several reasons at once to prove their rank: IO board missing, valve
// error, boil-out, filter board error flag, and last the code the filter board sent back.
TEST_F(FiltrationErrorTest, ABusyFilterNamesItsReasonInOrderOnTheLeftOrOneVatView)
{
    struct Case {
        const char* what;
        std::uint32_t iob_missing;
        std::uint32_t valve_code;
        std::uint32_t valve_bits;
        std::uint32_t boil_out;
        bool fib_error;
        std::uint8_t confirmation;  // 0: none
        std::uint16_t top;
        std::uint16_t second;  // 0: empty
    };
    // The highest bit set in valve_bits names the frypot: 5 is binary 101, so frypot 3 and text
    // 985, while 63 gives frypot 6 and text 988. With no bit set the text falls back to 227. Code
    // 6 is passed over, so the boil-out below it shows. The confirmation rows from 10 to 32 show
    // text code + 827, as 12 gives 839, but 5, 8, 60 and 66 do not follow that sum.
    const Case kCases[] = {
        {"IO board missing wins", 1, 3, 5, 1, true, 4, 1247, 864},
        {"valve error, frypot 3", 0, 3, 5, 1, true, 4, 985, 864},
        {"valve error code 9, frypot 6", 0, 9, 63, 0, false, 0, 988, 864},
        {"valve error code 12, frypot 1", 0, 12, 1, 0, false, 0, 983, 864},
        {"valve error naming no frypot", 0, 2, 0, 0, false, 0, 227, 864},
        {"code 6 is no valve error", 0, 6, 5, 1, false, 0, 921, 863},
        {"boil-out", 0, 0, 0, 1, true, 4, 921, 863},
        {"filter board error flag", 0, 0, 0, 0, true, 4, 867, 0},
        {"jib switch", 0, 0, 0, 0, false, 4, 866, 0},
        {"component check frypot 1", 0, 0, 0, 0, false, 5, 829, 0},
        {"component check frypot 4", 0, 0, 0, 0, false, 8, 834, 0},
        {"component check frypot 6", 0, 0, 0, 0, false, 10, 837, 0},
        {"manual filtration frypot 2", 0, 0, 0, 0, false, 12, 839, 0},
        {"oil in pan frypot 6", 0, 0, 0, 0, false, 22, 849, 865},
        {"solution in pan frypot 1", 0, 0, 0, 0, false, 23, 850, 865},
        {"reserved", 0, 0, 0, 0, false, 29, 856, 863},
        {"frypot 3 filtering", 0, 0, 0, 0, false, 32, 859, 863},
        {"fryer initialising", 0, 0, 0, 0, false, 60, 868, 0},
        {"change paper frypot 6", 0, 0, 0, 0, false, 66, 875, 0},
        {"an unnamed code", 0, 0, 0, 0, false, 40, 227, 0},
        {"nothing known", 0, 0, 0, 0, false, 0, 227, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::full}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + ": " + c.what);
            // Every row starts from a fresh fryer, so the reasons of one row cannot decide the
            // text of the next. The node id and the CAN state are then set up again as in SetUp().
            restart(f);
            NVM_paramSetValue(UI_NODE_ID, kNode);
            CAN_fibMessagesReset();
            CAN_SequenceReset();
            // Goes with CAN_SequenceReset() above: the first frame of this row must carry 1 again,
            // whatever the last row sent.
            sequence_.clear();
            if (c.confirmation != 0) {
                refused(c.confirmation);
                // Stops here if the frame was not taken. Otherwise the row would fail later with
                // the plain 227 text and hide the cause.
                ASSERT_EQ(CAN_FilterConfirmationGet(), c.confirmation);
            }
            if (c.fib_error) {
                // This frame has its sequence bit in byte 2 and counts apart from the 0x26 frames,
                // because the bits are kept by id.
                reliable(0x40, {kBit, 3, 0}, 2);
                ASSERT_EQ(CAN_FibErrorFlagGet(), 1);
            }
            // All four parameters are written in every row, zeros included, so a row never rests
            // on a default.
            set_param(IOB_MISSING, c.iob_missing);
            set_param(FIB_LAST_VALVE_ERROR, c.valve_code);
            set_param(FIB_ERROR_DATA, c.valve_bits);
            set_param(BOIL_OUT_STATUS, c.boil_out);
            // Steps 2 and 4 both name the reason, so both are held to the same texts. View 0
            // serves the left vat and the full fryer alike.
            for (std::uint32_t step : {2u, 4u}) {
                overlay(step, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
                EXPECT_EQ(top(0), text(c.top)) << step;
                // Here 0 stands for a second line that must be empty, unlike in the steps test,
                // where it skips the check.
                EXPECT_EQ(second(0), c.second == 0 ? std::string() : text(c.second)) << step;
            }
        }
    }
    // The right view of a split fryer says only "FILTER BUSY".
    restart(Fryer::right);
    // IO board missing is the reason that outranks the others on view 0, so if view 1 named
    // reasons at all, it would show here.
    set_param(IOB_MISSING, 1);
    overlay(2, 1, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(top(1), text(227));
    EXPECT_EQ(shown(gCookVATSpecific_FiltrationError_View(), 1), (Elements{0, 1, 2, 7, 8}));
}

TEST_F(FiltrationErrorTest, TheViewClosesToThePreviousViewUnlessAnErrorViewCoversTheVat)
{
    start_fryer(Fryer::left);
    // The close returns to this stored state, so it must be set before the view opens.
    Set_Previous_VATState(0, ngVAT_CookState);
    overlay(0, 0, UI_DEFER_MODE_COOK_SCREEN);
    ASSERT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_FiltrationErrorState);
    restore(0, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    EXPECT_EQ(gCookVATSpecific_FiltrationError_View().step(0), 14u);
    EXPECT_TRUE(shown(gCookVATSpecific_FiltrationError_View(), 0).empty());
    // A step stored under an error view shows when the error view closes.
    UI_VatErrorViewRequest(1, 8, 0, 1);
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    // The state is remembered instead of named: the test only needs it to be the same after the
    // overlay, while the step behind it moves from 14 to 3.
    const std::uint32_t state = gCookVATSpecific_GetVATState(0);
    overlay(3, 0, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), state);
    EXPECT_EQ(gCookVATSpecific_FiltrationError_View().step(0), 3u);
}

TEST_F(FiltrationErrorTest, ScreenSixtyFourShowsTheViewAndClosesWhereItCameFrom)
{
    start_fryer(Fryer::full);
    // In full screen mode the request switches to screen 64 instead of changing the vat view. Vat
    // 1 of the full fryer is read back through view 0.
    overlay(6, 1, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_ERROR);
    EXPECT_EQ(top(0), text(156));
    write_png("filter_error_screen64_change_paper");
    {
        // The capture has a scope of its own, so only signals posted by this tap can satisfy the
        // check.
        TraceCapture trace;
        const WM_HWIN help = gCookVATSpecific_FiltrationError_View().widget(0, 11);
        ASSERT_NE(help, 0);
        tap_widget(help);
        settle();
        EXPECT_TRUE(trace.contains("signal 835"));
    }
    for (std::uint32_t page : {11u, 12u, 13u}) {
        overlay(page, 1, UI_DEFER_MODE_FULL_SCREEN);
        write_png("filter_error_help_page_" + std::to_string(page - 10));
    }
    {
        TraceCapture trace;
        // The loop above ended on step 13, which shows both 21 and 22, so the two can be tapped in
        // turn without another step. On step 11 element 22 is absent.
        tap_widget(gCookVATSpecific_FiltrationError_View().widget(0, 21));
        settle();
        tap_widget(gCookVATSpecific_FiltrationError_View().widget(0, 22));
        settle();
        EXPECT_TRUE(trace.contains("signal 836"));
        EXPECT_TRUE(trace.contains("signal 837"));
    }
    restore(1, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(gCookVATSpecific_FiltrationError_View().step(0), 14u);

    // Opened over a manual filtration screen: back to the diagnostics menu.
    UI_SwitchScreen(SCREEN_MANUAL_FILTRATION);
    settle();
    overlay(2, 1, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_ERROR);
    // The close does not go back to the manual filtration screen the view was opened over, unlike
    // the return to the home screen above.
    restore(1, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_SERVICE_MENU);
}

// The three change-filter-paper help pages on a split fryer's vat (its half)
// and on the one-vat view, and on screen 64: every text whole at its font,
// and the picture, the texts and the page arrows each in a place of their own
// inside the view, as laid out and as drawn.
TEST_F(FiltrationErrorTest, EveryHelpPageShowsItsTextsPictureAndArrowsUncovered)
{
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_FiltrationError_View();
        const std::uint32_t index = index_of(f);
        const GUI_RECT area = view_area(f);
        for (std::uint32_t page : {11u, 12u, 13u}) {
            SCOPED_TRACE(std::string(name(f)) + " help page " + std::to_string(page - 10));
            overlay(page, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
            const Elements on = shown(view, index);
            // An empty list would let both loops below pass without checking anything.
            ASSERT_FALSE(on.empty());
            for (std::size_t i = 0; i < on.size(); ++i) {
                const GUI_RECT a = view.screen_rect(index, on[i]);
                EXPECT_TRUE(inside(area, a)) << "element " << on[i] << " " << str(a);
                // Starting at i + 1 compares each pair once and no element with itself. The four
                // elements of step 11 make six pairs.
                for (std::size_t j = i + 1; j < on.size(); ++j) {
                    const GUI_RECT b = view.screen_rect(index, on[j]);
                    EXPECT_FALSE(overlap(a, b)) << "element " << on[i] << " " << str(a) << " and " << on[j] << " "
                                                << str(b);
                }
            }
            // The rectangles above prove the layout only. This looks at what was drawn in the same
            // area.
            expect_drawn_uncovered(area);
        }
    }
    restart(Fryer::full);
    for (std::uint32_t page : {11u, 12u, 13u}) {
        SCOPED_TRACE("screen 64 help page " + std::to_string(page - 10));
        overlay(page, 1, UI_DEFER_MODE_FULL_SCREEN);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_ERROR);
        expect_drawn_uncovered(GUI_RECT{0, kScreen64Top, 800, kBodyBottom});
    }
}

// The change-filter-paper prompt: the lines, the filter picture, the answers
// and the help block each drawn whole and uncovered, on a vat's half too.
TEST_F(FiltrationErrorTest, TheChangeFilterPaperPromptShowsItsPictureClearOfTheAnswers)
{
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        SCOPED_TRACE(name(f));
        restart(f);
        // Step 6 is the most crowded layout, with eleven elements, and on a split fryer it has to
        // fit into half the width.
        overlay(6, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
        expect_drawn_uncovered(view_area(f));
    }
}

TEST_F(FiltrationErrorTest, NothingShowsWhileAnUpgradeIsBusyButCloseStillLeavesTheScreen)
{
    start_fryer(Fryer::left);
    Set_Previous_VATState(0, ngVAT_CookState);
    // The current state is set as well as the previous one, so a blocked overlay can be told by
    // the state not moving.
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    GUI_App_SwUpgrade_SetBusy(1);
    overlay(0, 0, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    overlay(3, 0, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // The screen is switched to directly, since an overlay request would be refused while the flag
    // is 1. The flag stays set during the close, which must still lead home.
    UI_SwitchScreen(SCREEN_FILTRATION_ERROR);
    settle();
    restore(0, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

TEST_F(FiltrationErrorTest, PicturesOfTheFiltrationErrorView)
{
    struct Shot {
        Fryer fryer;
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {Fryer::left, 0, "filter_error_split_too_cold"}, {Fryer::full, 2, "filter_error_full_busy_reason"},
        {Fryer::right, 6, "filter_error_split_change_paper"}, {Fryer::full, 6, "filter_error_full_change_paper"},
        {Fryer::full, 9, "filter_error_full_pot_full"},   {Fryer::left, 11, "filter_error_split_help_1"},
        {Fryer::left, 12, "filter_error_split_help_2"},   {Fryer::right, 13, "filter_error_split_help_3"},
        {Fryer::full, 11, "filter_error_full_help_1"},    {Fryer::full, 12, "filter_error_full_help_2"},
        {Fryer::full, 13, "filter_error_full_help_3"},
    };
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        // With valve code 3 and bits 5 the step 2 picture names frypot 3 and not the plain busy
        // text.
        set_param(FIB_LAST_VALVE_ERROR, 3);
        set_param(FIB_ERROR_DATA, 5);
        overlay(s.step, vat_of(s.fryer), UI_DEFER_MODE_COOK_SCREEN);
        write_png(s.file);
    }
}

}  // namespace
