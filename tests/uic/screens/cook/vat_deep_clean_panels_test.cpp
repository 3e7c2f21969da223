// The deep clean panel of the vat views: its steps' elements and texts by
// clean customer and waste oil type, its layouts, closes, buttons and pictures.

#include "vat_filter_panels_fixture.h"

namespace {

using namespace filter_panels_test;

// ---- deep clean ------------------------------------------------------------------------------

TEST_F(FilterPanelsTest, DeepCleanStepsShowTheirElementsAndTexts)
{
    // The numbers are element indexes in the panel. Element 0 carries the step's text; the button
    // test below taps 1 and 3 of a question and 5 of an acknowledgement.
    const Elements kQuestion{0, 1, 2, 3, 4};
    const Elements kAck{0, 5, 6};
    const Elements kText{0};
    // The rows run in this order on one started fryer, and some lean on the row before: step 53
    // expects text 906 because 52 put it there, and 61 and 0xFFFFFFFF expect the elements and text
    // 1258 of step 60. Moving a row can break these. A text of 0 means the text is not compared.
    const TextCase kCases[] = {
        {0, kQuestion, 105},  {2, kQuestion, 305},   {3, kText, 288},          {4, kAck, 296},
        {5, kAck, 903},       {9, {0, 7, 8}, 365},   {10, kText, 414},         {16, {0, 7, 8}, 106},
        {19, {0, 5, 6, 9}, 476}, {24, kText, 905},   {25, kQuestion, 104},     {26, {}, 0},
        {27, kQuestion, 702}, {29, kText, 734},      {35, {0, 7, 8}, 223},     {48, kAck, 911},
        {49, kAck, 910},      {52, kAck, 906},
        // 53 keeps what is shown.
        {53, kAck, 906},      {54, kAck, 914},       {57, kText, 1244},        {58, kText, 1255},
        {59, {0, 9}, 1257},   {60, {0, 5, 6, 9}, 1258},
        // Past the table: the text and layout shown stay.
        {61, {0, 5, 6, 9}, 1258}, {0xFFFFFFFFu, {0, 5, 6, 9}, 1258},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        // The table's text numbers hold with all three types at 0; the next test covers other
        // values.
        set_param(CLEAN_TYPE, 0);
        set_param(CUSTOMER_TYPE, 0);
        set_param(WASTE_OIL_TYPE, 0);
        const VatSubView& view = gCookVATSpecific_DC_View();
        // Show, SetTime and GetStep take the vat number, while the view and the vat state take the
        // view's index. The two can differ: on a one-vat fryer vat 1 is drawn in view 0.
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_DeepClean_Show(vat, c.step);
            // 754 seconds is 12 * 60 + 34, the "12:34" expected below on the countdown steps.
            GUI_App_DeepClean_SetTime(vat, 754);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DCState);
            // The step is kept as given even past the table, so 0xFFFFFFFF reads back while the
            // panel still shows step 60.
            EXPECT_EQ(gCookVATSpecific_DC_GetStep(vat), c.step);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            if (c.text != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            }
            // In this table element 8 comes last just in the countdown sets {0, 7, 8}. The empty
            // test has to come first, as step 26 shows nothing and has no last element.
            if (!c.shown.empty() && c.shown.back() == 8) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 7)), "12:34");
            }
        }
        // The pan texts of steps 1 and 8 name the right view's own pan.
        for (std::uint32_t step : {1u, 8u}) {
            GUI_App_DeepClean_Show(vat, step);
            redraw();
            // The left and the one-vat view share text 692; the right one has 289.
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(f == Fryer::right ? 289 : 692)) << step;
            EXPECT_EQ(shown(view, index_of(f)), kText);
        }
    }
}

TEST_F(FilterPanelsTest, DeepCleanTextsFollowTheCleanCustomerAndWasteOilTypes)
{
    struct Case {
        std::uint32_t clean;
        std::uint32_t customer;
        std::uint32_t waste;
        std::uint32_t step;
        std::uint16_t text;
    };
    // At step 0 customer type 1 turns 105 into 1121 under clean type 0, and 689 into 1127 under
    // clean type 1, while clean types 1 and 2 both give 689 for customer type 0.
    const Case kCases[] = {
        {0, 0, 0, 0, 105},   {0, 1, 0, 0, 1121},  {1, 0, 0, 0, 689},  {1, 1, 0, 0, 1127}, {2, 0, 0, 0, 689},
        {0, 0, 0, 16, 106},  {1, 0, 0, 16, 691},  {0, 0, 0, 17, 51},  {1, 1, 0, 17, 690},
        {0, 0, 0, 25, 104},  {1, 0, 0, 25, 1120}, {0, 0, 2, 10, 904}, {0, 0, 1, 10, 414},
        // The wand disposal changes step 10 only.
        {0, 0, 2, 11, 124},  {0, 0, 2, 14, 995},
    };
    start_fryer(Fryer::full);
    const VatSubView& view = gCookVATSpecific_DC_View();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.clean) + "/" + std::to_string(c.customer) + "/" + std::to_string(c.waste) +
                     " step " + std::to_string(c.step));
        // All three are written for each row because the fryer is started once; a value left by
        // the row before could pick another text.
        set_param(CLEAN_TYPE, c.clean);
        set_param(CUSTOMER_TYPE, c.customer);
        set_param(WASTE_OIL_TYPE, c.waste);
        GUI_App_DeepClean_Show(1, c.step);  // vat 1 on a one-vat fryer: the single view
        redraw();
        EXPECT_EQ(std::string(view.text_shown(0, 0)), text(c.text));
    }
}

TEST_F(FilterPanelsTest, DeepCleanLayoutsMoveTheTextAndTheAcknowledgement)
{
    struct Case {
        Fryer fryer;
        std::uint32_t step;
        std::uint32_t element;
        std::int32_t x;
        std::int32_t y;  // relative to the view
    };
    // The same step can lie elsewhere by fryer: step 19 puts element 5 at 470,230 on the full view
    // and at 230,150 on the left one, where step 20 has it at 150,150.
    const Case kCases[] = {
        {Fryer::left, 2, 0, 0, 60},    {Fryer::left, 29, 0, 0, 160},  {Fryer::full, 29, 0, 0, 160},
        {Fryer::right, 59, 0, 0, 0},   {Fryer::full, 60, 0, 0, 0},    {Fryer::full, 4, 5, 340, 250},
        {Fryer::full, 19, 5, 470, 230}, {Fryer::left, 19, 5, 230, 150}, {Fryer::left, 20, 5, 150, 150},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.fryer)) + " step " + std::to_string(c.step));
        restart(c.fryer);
        GUI_App_DeepClean_Show(static_cast<std::uint8_t>(vat_of(c.fryer)), c.step);
        // Read straight after Show with no redraw between, so Show itself has to place the
        // elements.
        const UiElement& e = gCookVATSpecific_DC_View().element(index_of(c.fryer), c.element);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
    }
}

TEST_F(FilterPanelsTest, DeepCleanClosesToTheFiltrationMenuOrPoweredOff)
{
    start_fryer(Fryer::left);
    GUI_App_DeepClean_Show(0, 0);
    redraw();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << "step 0 calls the operator home";
    GUI_App_DeepClean_Show(0, 9);
    GUI_App_DeepClean_Close(0);
    settle();
    // Closing ends on step 26, which the table in the first test lists with no elements.
    EXPECT_EQ(gCookVATSpecific_DC_GetStep(0), 26u);
    EXPECT_TRUE(shown(gCookVATSpecific_DC_View(), 0).empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_MENU);

    // Close left the filtration menu up. Going home first lets the SCREEN_HOME check below tell
    // that Restore, unlike Close, does not open that menu.
    UI_SwitchScreen(SCREEN_HOME);
    settle();
    GUI_App_DeepClean_Show(1, 15);
    redraw();
    GUI_App_DeepClean_Restore(1);
    settle();
    EXPECT_EQ(gCookVATSpecific_DC_GetStep(1), 26u);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);

    // Under an error view the vat keeps its view state; the step closes.
    GUI_App_DeepClean_Show(0, 15);
    redraw();
    UI_VatErrorViewRequest(1, 8, 0, 1);
    // This has to hold before going on: without the error view the checks below would meet the
    // plain Restore again, which ends in ngVAT_PoweredOff.
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    const std::uint32_t state = gCookVATSpecific_GetVATState(0);
    GUI_App_DeepClean_Restore(0);
    EXPECT_EQ(gCookVATSpecific_DC_GetStep(0), 26u);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), state);
}

TEST_F(FilterPanelsTest, DeepCleanButtonsAnswerTheDeepCleanMachine)
{
    struct Case {
        Fryer fryer;
        std::uint32_t step;
        std::uint32_t element;
        const char* posted;
    };
    // The deep-clean machines are absent here: their posts are traced.
    const Case kCases[] = {
        {Fryer::left, 0, 1, "deep clean signal 693"},  {Fryer::left, 0, 3, "deep clean signal 694"},
        {Fryer::right, 4, 5, "deep clean signal 693"}, {Fryer::full, 25, 3, "deep clean signal 694"},
        {Fryer::full, 19, 5, "deep clean signal 693"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.fryer)) + " " + std::to_string(c.step) + "/" + std::to_string(c.element));
        restart(c.fryer);
        GUI_App_SetTriggerMode(1);
        GUI_App_DeepClean_Show(static_cast<std::uint8_t>(vat_of(c.fryer)), c.step);
        redraw();
        // The capture starts after the step is drawn, so a signal traced while showing it cannot
        // pass for the answer to the tap.
        TraceCapture trace;
        const WM_HWIN button = gCookVATSpecific_DC_View().widget(index_of(c.fryer), c.element);
        ASSERT_NE(button, 0);
        tap_widget(button);
        settle();
        EXPECT_TRUE(trace.contains(c.posted));
    }
}

TEST_F(FilterPanelsTest, PicturesOfTheDeepCleanView)
{
    struct Shot {
        Fryer fryer;
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {Fryer::left, 0, "dc_split_question"},      {Fryer::full, 0, "dc_full_question"},
        {Fryer::right, 16, "dc_split_countdown"},   {Fryer::full, 9, "dc_full_countdown"},
        {Fryer::left, 58, "dc_split_text"},         {Fryer::full, 29, "dc_full_text_lower"},
        {Fryer::left, 19, "dc_split_cleaning_done"}, {Fryer::full, 19, "dc_full_cleaning_done"},
        {Fryer::right, 60, "dc_split_hose"},        {Fryer::full, 59, "dc_full_hose"},
        {Fryer::left, 5, "dc_split_acknowledge"},
    };
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        // A restart per picture, since a view can carry text and layout over from the step shown
        // before.
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        GUI_App_DeepClean_Show(vat, s.step);
        GUI_App_DeepClean_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
}

}  // namespace
