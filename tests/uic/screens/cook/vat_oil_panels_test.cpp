// The oil-moving panels of the vat views: pan to waste, fill from pan, drain
// to pan, and the press-and-hold views of fill from bulk and top-off, with
// their steps' elements and texts, their buttons, closes and pictures.

#include "vat_filter_panels_fixture.h"

namespace {

using namespace filter_panels_test;

// ---- pan to waste and fill from pan ----------------------------------------------------------

TEST_F(FilterPanelsTest, PanToWasteStepsShowTheirElementsAndTexts)
{
    // Text 0 marks a blank step whose text is not compared. Steps 9 and 250 empty the view,
    // whereas the fill and drain views keep their last layout for steps past their tables.
    const TextCase kCases[] = {
        {0, {0, 1, 2, 3, 4}, 404}, {1, {0}, 289},          {2, {0, 5, 6}, 42}, {3, {0}, 414},
        {4, {0, 7, 8}, 124},       {5, {0}, 451},          {6, {0, 1, 2, 3, 4}, 299},
        {7, {0}, 289},             {8, {0}, 1082},         {9, {}, 0},         {250, {}, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_BulkDispose_View();
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_PanToWaste_Show(c.step, static_cast<std::uint8_t>(vat_of(f)));
            // 239 seconds are 3 * 60 + 59, so step 4 has to show 03:59 in element 7. The time is
            // set at every step, but only step 4 has that element.
            GUI_App_PanToWaste_SetTime(static_cast<std::uint8_t>(vat_of(f)), 239);
            redraw();
            // Holds for the blank steps too: the vat stays in this state with nothing shown until
            // the close is called.
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_BulkDisposeState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            if (c.text != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            }
            if (c.step == 4) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 7)), "03:59");
            }
        }
    }
}

TEST_F(FilterPanelsTest, FillFromPanStepsShowTheirElementsAndTexts)
{
    // The rows lean on their order. Step 12 must find the layout of step 10, and the last two must
    // find that of step 13. Step 11 is absent because it is the step a closed view rests on.
    // 4000000000 does not fit a signed 32-bit integer, so it also proves that a huge step is not
    // taken for a negative one.
    const TextCase kCases[] = {
        {0, {0, 2, 3, 4, 5}, 222}, {1, {0}, 289},       {2, {0, 6, 7}, 223},        {3, {0, 2, 3, 4, 5, 8}, 304},
        {4, {0, 2, 3, 4, 5}, 1039}, {5, {0}, 451},      {6, {0}, 289},              {7, {0, 2, 3, 4, 5}, 299},
        {8, {0, 8}, 367},          {9, {0}, 995},       {10, {0, 1, 2, 3, 4, 5}, 982},
        // 12 and steps past the table keep the text and layout shown.
        {12, {0, 1, 2, 3, 4, 5}, 982}, {13, {0}, 610},  {14, {0}, 610},             {4000000000u, {0}, 610},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_FillPan_View();
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_FillFromPan_Show(c.step, static_cast<std::uint8_t>(vat_of(f)));
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_FillPanState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
        }
    }
}

// Only fryer type 1 gets sensor text 1163, while types 0 and 2 share 192. The line is element 1,
// which step 10 alone shows among the steps in the table above.
TEST_F(FilterPanelsTest, FillFromPanSensorLineFollowsTheFryerType)
{
    for (std::uint32_t type : {0u, 1u, 2u}) {
        restart(Fryer::left);
        set_param(FRYER_TYPE, type);
        GUI_App_FillFromPan_Show(10, 0);
        redraw();
        EXPECT_EQ(std::string(gCookVATSpecific_FillPan_View().text_shown(0, 1)), text(type == 1 ? 1163 : 192)) << type;
    }
}

// Closing does two things, checked apart: the vat goes back to its previous state, and the view
// drops to its own blank step, 10 for pan to waste and 11 for fill from pan.
TEST_F(FilterPanelsTest, OilViewsCloseAsTheirMachinesAsk)
{
    start_fryer(Fryer::left);
    Set_Previous_VATState(0, ngVAT_CookState);
    GUI_App_PanToWaste_Show(0, 0);
    redraw();
    GUI_App_PanToWaste_Close(0);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    EXPECT_EQ(gCookVATSpecific_BulkDispose_View().step(0), 10u);
    EXPECT_TRUE(shown(gCookVATSpecific_BulkDispose_View(), 0).empty());
    // No previous state is set for vat 1 in this test, and its close ends in ngVAT_PoweredOff.
    GUI_App_FillFromPan_Show(0, 1);
    redraw();
    GUI_App_FillFromPan_Close(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
    EXPECT_EQ(gCookVATSpecific_FillPan_View().step(1), 11u);
    EXPECT_TRUE(shown(gCookVATSpecific_FillPan_View(), 1).empty());
}

// Both views post the same two signals from different elements. Fill from pan uses its element 1
// for the sensor line, so its buttons are 2 and 4 where pan to waste has 1 and 3.
TEST_F(FilterPanelsTest, OilViewButtonsAnswerTheFiltrationMachine)
{
    struct Case {
        bool pan_to_waste;
        std::uint32_t step;
        std::uint32_t element;
        const char* posted;
    };
    // The element numbers must belong to the step in the same row, as listed in the step tables
    // above, or the view has no widget to tap.
    const Case kCases[] = {
        {true, 0, 1, "filter main signal 693"},  {true, 0, 3, "filter main signal 694"},
        {true, 2, 5, "filter main signal 693"},  {false, 0, 2, "filter main signal 693"},
        {false, 7, 4, "filter main signal 694"},
    };
    start_fryer(Fryer::right);
    GUI_App_SetTriggerMode(0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.element));
        if (c.pan_to_waste)
            GUI_App_PanToWaste_Show(c.step, 1);
        else
            GUI_App_FillFromPan_Show(c.step, 1);
        redraw();
        const VatSubView& view = c.pan_to_waste ? gCookVATSpecific_BulkDispose_View() : gCookVATSpecific_FillPan_View();
        // Starts after the view has been drawn, so signals posted while opening it cannot satisfy
        // the check below.
        TraceCapture trace;
        const WM_HWIN button = view.widget(1, c.element);
        // A handle of 0 means the element has no window at this step. Stopping here keeps the tap
        // from going nowhere.
        ASSERT_NE(button, 0);
        tap_widget(button);
        settle();
        EXPECT_TRUE(trace.contains(c.posted));
    }
}

TEST_F(FilterPanelsTest, DrainToPanStepsShowTheirElementsAndTexts)
{
    // Step 8 is left out because it is the blank step of a closed drain view. The two rows at the
    // end must follow step 13, whose layout they keep. 0xFFFFFFFF would be -1 as a signed number
    // and slip under an upper limit, so that row covers the range check as well.
    const TextCase kCases[] = {
        {0, {0, 1, 2, 3, 4}, 132}, {1, {0}, 289},        {2, {0}, 289},         {3, {0, 7}, 367},
        {4, {0}, 995},             {5, {0, 8, 9}, 365},  {6, {0, 5, 6}, 302},   {7, {0}, 1003},
        {9, {0, 1, 2, 3, 4}, 702}, {10, {0, 3, 4, 10}, 1083}, {11, {0}, 693},  {12, {0}, 734},
        {13, {0}, 1244},
        // Past the table: the text and layout shown stay.
        {14, {0}, 1244},           {0xFFFFFFFFu, {0}, 1244},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_DTP_View();
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            // Drain to pan takes the vat first and the step second, the reverse of the other oil
            // views. Both are integers, so swapped arguments would still compile.
            GUI_App_DrainToPan_Show(vat, c.step);
            GUI_App_DrainToPan_SetTime(vat, 65);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DTPState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            // Element 4 has no fixed text: it reads 951 at step 10 and 389 at step 0. Both are
            // checked so that the label of one step is not carried into the other.
            if (c.step == 10) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 4)), text(951)) << "CANCEL FILTER";
            }
            if (c.step == 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 4)), text(389));
            }
            if (c.step == 5) {
                // 65 seconds are one minute and five, which also proves the leading zeros in both
                // fields.
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 8)), "01:05");
            }
        }
    }
}

// The step 10 row takes signal 693 from element 10, because that layout has no element 1. The
// signal numbers are the same as for the other oil views.
TEST_F(FilterPanelsTest, DrainToPanButtonsAnswerTheFilterService)
{
    struct Case {
        std::uint32_t step;
        std::uint32_t element;
        const char* posted;
    };
    // The filter-service machine is absent here: its posts are traced.
    const Case kCases[] = {
        {0, 1, "signal 693"}, {0, 3, "signal 694"}, {6, 5, "signal 693"}, {10, 10, "signal 693"}, {10, 3, "signal 694"},
    };
    start_fryer(Fryer::left);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.element));
        GUI_App_DrainToPan_Show(0, c.step);
        redraw();
        TraceCapture trace;
        const WM_HWIN button = gCookVATSpecific_DTP_View().widget(0, c.element);
        ASSERT_NE(button, 0);
        tap_widget(button);
        settle();
        EXPECT_TRUE(trace.contains(c.posted));
    }
}

// Runs the cancel twice: on vat 1 with its drain view showing, then on vat 0 with an error view
// over it. The request to the filter goes out both times, but only the first cancel changes the
// view state.
TEST_F(FilterPanelsTest, ACancelledDrainRequestsTheFilterEvenUnderAnErrorView)
{
    start_fryer(Fryer::left);
    Set_Previous_VATState(1, ngVAT_CookState);
    GUI_App_DrainToPan_Show(1, 5);
    redraw();
    {
        // This capture ends with its block, so the frame of the first cancel is not counted again
        // by the second capture below.
        CanCapture sent;
        GUI_App_DrainToPan_Cancel(1);
        const std::vector<CanMsg> frames = sent.frames(0x25);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].data[1], 6);
        EXPECT_EQ(frames[0].data[2], 2);
        EXPECT_EQ(frames[0].data[3], 0);
    }
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_CookState);
    // Step 8 is the blank step, so the drain view is emptied as well as left.
    EXPECT_EQ(gCookVATSpecific_DTP_View().step(1), 8u);
    GUI_App_DrainToPan_Show(0, 5);
    redraw();
    UI_VatErrorViewRequest(1, 8, 0, 1);  // a take-over error covers vat 0
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    // Taken after the error view is up, since that is the state the cancel must leave alone.
    const std::uint32_t state = gCookVATSpecific_GetVATState(0);
    CanCapture sent;
    GUI_App_DrainToPan_Cancel(0);
    // Exactly one frame is expected: the error view neither holds the request back nor doubles it.
    EXPECT_EQ(sent.frames(0x25).size(), 1u);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), state) << "the view state stays under the error view";
}

// ---- fill from bulk and top-off: the press-and-hold views ------------------------------------

TEST_F(FilterPanelsTest, FillFromBulkAndTopOffStepsShowTheirElementsAndTexts)
{
    // Step 4 is in neither table. The rows past step 9 keep its text, 1244, so they have to stay
    // at the end.
    const TextCase kFill[] = {
        {0, {0, 1, 2, 3, 4}, 220}, {1, {0}, 1082}, {2, {0, 5}, 524},  {3, {0, 1, 2, 3, 4}, 71},
        {5, {0}, 609},             {6, {0}, 610},  {7, {0}, 610},     {8, {0}, 289},
        {9, {0}, 1244},            {10, {0}, 1244}, {0xFFFFFFFFu, {0}, 1244},
    };
    // Differs from the fill table in its first question, 635 instead of 220, and in ending at step
    // 7. Step 70000 is therefore expected to keep text 610.
    const TextCase kTopOff[] = {
        {0, {0, 1, 2, 3, 4}, 635}, {1, {0}, 1082}, {2, {0, 5}, 524}, {3, {0, 1, 2, 3, 4}, 71},
        {5, {0}, 609},             {6, {0}, 610},  {7, {0}, 610},    {70000, {0}, 610},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (const TextCase& c : kFill) {
            SCOPED_TRACE(std::string(name(f)) + " fill step " + std::to_string(c.step));
            GUI_App_FillFromBulk_Show(c.step, vat);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_FillBulkState);
            EXPECT_EQ(shown(gCookVATSpecific_FillBulk_View(), index_of(f)), c.shown);
            EXPECT_EQ(std::string(gCookVATSpecific_FillBulk_View().text_shown(index_of(f), 0)), text(c.text));
        }
        // Top-off follows on the same vat without a restart, so its first row also proves that the
        // view state passes from fill from bulk to top-off.
        for (const TextCase& c : kTopOff) {
            SCOPED_TRACE(std::string(name(f)) + " top-off step " + std::to_string(c.step));
            GUI_App_TopOff_Show(c.step, vat);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_MTOState);
            EXPECT_EQ(shown(gCookVATSpecific_MTO_View(), index_of(f)), c.shown);
            EXPECT_EQ(std::string(gCookVATSpecific_MTO_View().text_shown(index_of(f), 0)), text(c.text));
        }
    }
}

// Follows one press and one release through the flag, the posted signal and the text. The text
// turns from 524 to 448 while the button is held and back again afterwards.
TEST_F(FilterPanelsTest, TheHoldButtonTurnsTheStepTextWhileHeldAndPostsPressAndRelease)
{
    for (Fryer f : {Fryer::right, Fryer::full}) {
        SCOPED_TRACE(name(f));
        restart(f);
        GUI_App_SetTriggerMode(0);
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        GUI_App_FillFromBulk_Show(2, vat);
        redraw();
        // Kept as a reference, so the checks below read the live flag and not a copy taken before
        // the press.
        HoldButton& hold = gCookVATSpecific_FillBulk_Hold(index_of(f));
        ASSERT_NE(hold.window, 0);
        const GUI_RECT r = gCookVATSpecific_FillBulk_View().screen_rect(index_of(f), 5);
        // A point 60 pixels in from the top left corner of element 5, so the touch lands on the
        // hold button and not on its edge.
        const int x = r.x0 + 60;
        const int y = r.y0 + 60;
        TraceCapture trace;
        press(x, y);
        settle();
        EXPECT_TRUE(hold.held);
        // A count of one, and not just a match, makes a button that repeats its signal while held
        // fail the test.
        EXPECT_EQ(trace.count("signal 693"), 1);
        EXPECT_EQ(std::string(gCookVATSpecific_FillBulk_View().text_shown(index_of(f), 0)), text(448));
        if (f == Fryer::full) write_png("fillbulk_full_held");
        release(x, y);
        settle();
        EXPECT_FALSE(hold.held);
        // The capture has run since before the press, so this also shows that the whole touch gave
        // only one release.
        EXPECT_EQ(trace.count("signal 694"), 1);
        EXPECT_EQ(std::string(gCookVATSpecific_FillBulk_View().text_shown(index_of(f), 0)), text(524));
        if (f == Fryer::full) write_png("fillbulk_full_released");
    }
}

// Step 0 takes the crew home: the hold control of the step before must not
// stay live over it, or a touch there would send the machine a hold press.
TEST_F(FilterPanelsTest, BackAtTheFirstStepNoHoldControlIsLeftToPress)
{
    for (Fryer f : {Fryer::right, Fryer::full}) {
        SCOPED_TRACE(name(f));
        restart(f);
        GUI_App_SetTriggerMode(0);
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (bool top_off : {false, true}) {
            SCOPED_TRACE(top_off ? "top-off" : "fill from bulk");
            // Both functions take the step first and the vat second, so one pointer serves the two
            // views and the same checks run on each.
            const auto show = top_off ? GUI_App_TopOff_Show : GUI_App_FillFromBulk_Show;
            HoldButton& hold =
                top_off ? gCookVATSpecific_MTO_Hold(index_of(f)) : gCookVATSpecific_FillBulk_Hold(index_of(f));
            // Step 2 is the step with the hold button, element 5. It must exist first, or its
            // absence after step 0 would prove nothing.
            show(2, vat);
            redraw();
            ASSERT_NE(hold.window, 0);
            // The place is noted while the button is still laid out, because step 0 has no element
            // 5 to ask about.
            const GUI_RECT r = (top_off ? gCookVATSpecific_MTO_View() : gCookVATSpecific_FillBulk_View())
                                   .screen_rect(index_of(f), 5);
            show(0, vat);
            redraw();
            EXPECT_EQ(hold.window, 0);
            TraceCapture trace;
            // Touches the spot where the button used to be. A window left behind would take the
            // press, set the flag and post signal 693.
            press(r.x0 + 60, r.y0 + 60);
            settle();
            release(r.x0 + 60, r.y0 + 60);
            settle();
            EXPECT_FALSE(hold.held);
            EXPECT_EQ(trace.count("signal 693"), 0);
        }
    }
}

// The flags are set by hand, with no touch behind them. A new step on vat 1 alone must clear both
// vats' flags, and must do so quietly: posting signal 694 would report a release that never took
// place.
TEST_F(FilterPanelsTest, ANewStepClearsTheHeldFlagsAndTheTopOffEndKeepsItsViewState)
{
    start_fryer(Fryer::left);
    GUI_App_FillFromBulk_Show(2, 0);
    GUI_App_FillFromBulk_Show(2, 1);
    redraw();
    gCookVATSpecific_FillBulk_Hold(0).held = true;
    gCookVATSpecific_FillBulk_Hold(1).held = true;
    TraceCapture trace;
    GUI_App_FillFromBulk_Show(3, 1);
    EXPECT_FALSE(gCookVATSpecific_FillBulk_Hold(0).held);
    EXPECT_FALSE(gCookVATSpecific_FillBulk_Hold(1).held);
    EXPECT_EQ(trace.count("signal 694"), 0) << "clearing the flag posts no release";
    GUI_App_FillFromBulk_Close(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
    // The hold window goes with the view, so no later touch can reach it.
    EXPECT_EQ(gCookVATSpecific_FillBulk_Hold(1).window, 0);

    GUI_App_TopOff_Show(2, 0);
    redraw();
    GUI_App_TopOff_Close(0);
    // Top-off differs from the other closes: its elements and hold window go, but the vat stays in
    // ngVAT_MTOState.
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_MTOState);
    EXPECT_TRUE(shown(gCookVATSpecific_MTO_View(), 0).empty());
    EXPECT_EQ(gCookVATSpecific_MTO_Hold(0).window, 0);
}

// Puts two different views side by side, the hold step of fill from bulk on vat 0 and the first
// question of top-off on vat 1, to catch them in one picture.
TEST_F(FilterPanelsTest, PicturesOfTheHoldViews)
{
    start_fryer(Fryer::left);
    GUI_App_FillFromBulk_Show(2, 0);
    GUI_App_TopOff_Show(0, 1);
    redraw();
    write_png("fillbulk_split_hold_topoff_question");
}

// The fill-from-pan view's fry pot (step 3) and the pan with its cover in
// place (step 8), and the drain-to-pan view's pan and cover (step 3): each
// its own picture, drawn whole beside the texts and answers.
TEST_F(FilterPanelsTest, TheFillAndDrainViewsShowTheirOwnPicturesUncovered)
{
    struct Case {
        Fryer fryer;
        bool drain;
        std::uint32_t step;
        const char* picture;
    };
    // The name depends on the width of the view: the halves of a split fryer use the plain picture
    // and the full fryer the one ending in _large. Fill from pan and drain to pan share the pan
    // and cover picture, although at steps 8 and 3.
    const Case kCases[] = {
        {Fryer::left, false, 3, "fry_pot"},        {Fryer::right, false, 3, "fry_pot"},
        {Fryer::full, false, 3, "fry_pot_large"},  {Fryer::left, false, 8, "pan_and_cover"},
        {Fryer::full, false, 8, "pan_and_cover_large"}, {Fryer::right, true, 3, "pan_and_cover"},
        {Fryer::full, true, 3, "pan_and_cover_large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.fryer)) + (c.drain ? " drain to pan" : " fill from pan") + " step " +
                     std::to_string(c.step));
        restart(c.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(c.fryer));
        if (c.drain)
            GUI_App_DrainToPan_Show(vat, c.step);
        else
            GUI_App_FillFromPan_Show(c.step, vat);
        redraw();
        GUI_DrawnBitmap drawn{};
        // Looks the picture up by name among those drawn, so a wrong picture in the right place
        // fails here. The check after it covers whether anything lies over it.
        EXPECT_TRUE(GUI_TestView_FindBitmap(c.picture, &drawn));
        expect_drawn_uncovered(view_area(c.fryer));
    }
}

// Writes the pictures only and compares nothing, so a changed look has to be judged by eye. The
// step tests above hold the texts and layouts.
TEST_F(FilterPanelsTest, PicturesOfTheOilViews)
{
    struct Shot {
        Fryer fryer;
        bool pan_to_waste;
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {Fryer::left, true, 0, "ptw_split_question"},    {Fryer::full, true, 4, "ptw_full_countdown"},
        {Fryer::right, true, 2, "ptw_split_bulk_full"},   {Fryer::full, true, 8, "ptw_full_text"},
        {Fryer::left, false, 3, "fillpan_split_fry_pot"}, {Fryer::full, false, 8, "fillpan_full_pan_cover"},
        {Fryer::right, false, 2, "fillpan_split_countdown"}, {Fryer::full, false, 10, "fillpan_full_sensor"},
        {Fryer::left, false, 13, "fillpan_split_valve"},    {Fryer::full, false, 3, "fillpan_full_fry_pot"},
        {Fryer::right, false, 8, "fillpan_split_pan_cover"},
    };
    // Drain to pan has a list of its own, because the flag in Shot can only choose between the
    // other two views.
    struct DtpShot {
        Fryer fryer;
        std::uint32_t step;
        const char* file;
    };
    const DtpShot kDtpShots[] = {
        {Fryer::left, 0, "dtp_split_question"}, {Fryer::full, 3, "dtp_full_pan_cover"}, {Fryer::right, 5, "dtp_split_countdown"},
        {Fryer::full, 10, "dtp_full_start"},    {Fryer::left, 10, "dtp_split_start"},    {Fryer::full, 12, "dtp_full_tools_alert"},
        {Fryer::left, 3, "dtp_split_pan_cover"},
    };
    for (const DtpShot& s : kDtpShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        GUI_App_DrainToPan_Show(vat, s.step);
        // 754 seconds are 12 * 60 + 34, which fills all four digits of the countdown. Steps
        // without a countdown take the call too but have no element to show it.
        GUI_App_DrainToPan_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        // Each view gets its time through its own setter, right after its step is shown and before
        // the redraw, so the picture carries both.
        if (s.pan_to_waste) {
            GUI_App_PanToWaste_Show(s.step, vat);
            GUI_App_PanToWaste_SetTime(vat, 239);
        } else {
            GUI_App_FillFromPan_Show(s.step, vat);
            GUI_App_FillFromPan_SetTime(vat, 754);
        }
        redraw();
        write_png(s.file);
    }
}

}  // namespace
