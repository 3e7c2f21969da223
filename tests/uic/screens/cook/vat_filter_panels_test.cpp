// The auto-filtration and maintenance-filter panels of the vat views: which
// elements and texts each step shows on the left, right and one-vat views,
// the rules that hide the skip answer, the label swaps, the count-down and
// oil-quality texts, the packed pictures, and PNGs of a few steps.

#include "vat_filter_panels_fixture.h"

namespace {

using namespace filter_panels_test;

// One row of the step tables, shared by the auto-filtration and maintenance tests. The element
// list is compared whole, so an element too many fails as surely as one missing. An instruction of
// 0 means that text is not compared; it does not claim that the element is hidden.
struct StepCase {
    std::uint32_t step;
    Elements shown;
    std::uint16_t title;  // 0: none
    std::uint16_t instruction;
};

// Walks one table over the left, right and one-vat shapes. Each step is shown through the glue,
// drawn, and then read back from the view: its state, its visible elements, and the texts of
// elements 0 and 1.
TEST_F(FilterPanelsTest, AutoFiltrationStepsShowTheirElementsAndTexts)
{
    // Rows are in step order and the view is not reset between them, so a step also has to undo
    // what the row before it left visible. Step 21 is the closed step: its empty list expects even
    // element 0 to be gone.
    const StepCase kCases[] = {
        {0, {0, 1, 4, 5, 6, 7, 8}, 244, 231},
        {1, {0, 5, 6, 7, 8}, 705, 0},
        {2, {0, 4}, 513, 0},
        {3, {0, 4, 5, 6, 7, 8}, 513, 373},
        {4, {0, 2, 3}, 365, 0},
        {8, {0, 9, 10, 14}, 298, 0},
        {13, {0, 4}, 367, 0},
        {19, {0, 1, 9, 10}, 1043, 0},
        {20, {0, 1, 4}, 1009, 192},
        {21, {}, 0, 0},
        {22, {0, 7, 8, 11}, 636, 0},
        {29, {0, 3}, 803, 0},
        {31, {0, 9, 10, 12}, 746, 0},
        {37, {0, 4, 9, 10, 14}, 811, 669},
        {41, {0, 1, 4, 5, 6, 7, 8}, 760, 763},
        {50, {0, 4, 5, 6, 7, 8}, 895, 0},
        {58, {0}, 1244, 0},
        {59, {0}, 1243, 0},
        {60, {0, 4, 5, 6, 7, 8}, 1303, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        // The shape is configured before the screens start, so changing it takes a complete
        // tear-down and a new start.
        restart(f);
        VatSubView& view = gCookVATSpecific_AF_View();
        for (const StepCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            // The glue takes the step first and the vat second, the reverse of
            // GUI_App_MaintFilter_Show. It wants the vat number, while the view is asked by its
            // own index; the two differ on a one-vat fryer, which is driven as vat 1 and read at
            // index 0.
            GUI_App_AutoFilter_Show(c.step, static_cast<std::uint8_t>(vat_of(f)));
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_AFState);
            Elements expected = c.shown;
            // On a one-vat fryer the picture belongs to more steps.
            if (f == Fryer::full && c.step == 50) expected = {0, 4, 5, 6, 7, 8};
            EXPECT_EQ(shown(view, index_of(f)), expected);
            // A title of 0 skips the comparison, as for closed step 21, which has no visible text
            // to compare.
            if (c.title != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.title));
            }
            // The instruction is compared only while element 1 is visible. Step 0 lists element 1,
            // so text 231 is checked; step 3 names text 373 but does not list element 1, so its
            // instruction is passed over.
            if (c.instruction != 0 && view.hidden(index_of(f), 1) == 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 1)), text(c.instruction));
            }
        }
    }
}

// Steps 11 and 12 depend on two things at once. For step 12 on a one-vat fryer, type 0 gives title
// 192 with elements 9 and 10, while type 1 gives title 1304 and adds 4, 14 and 17. The split
// fryers show the title alone in the cases tried here.
TEST_F(FilterPanelsTest, TheOilSensorStepsFollowTheFryerTypeAndTheFryersShape)
{
    struct Case {
        Fryer fryer;
        std::uint32_t fryer_type;
        std::uint32_t step;
        Elements shown;
        std::uint16_t title;
    };
    // The last two rows differ by step alone: with type 1 on a one-vat fryer, step 12 is step 11
    // plus elements 9 and 10.
    const Case kCases[] = {
        {Fryer::left, 1, 11, {0}, 1304},
        {Fryer::right, 0, 12, {0}, 192},
        {Fryer::full, 0, 12, {0, 9, 10}, 192},
        {Fryer::full, 1, 11, {0, 4, 14, 17}, 1304},
        {Fryer::full, 1, 12, {0, 4, 9, 10, 14, 17}, 1304},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.fryer)) + " step " + std::to_string(c.step));
        restart(c.fryer);
        // Starting the fryer writes FRYER_TYPE 0, so the type of the case has to be set after the
        // restart, and before the step is shown.
        set_param(FRYER_TYPE, c.fryer_type);
        GUI_App_AutoFilter_Show(c.step, static_cast<std::uint8_t>(vat_of(c.fryer)));
        redraw();
        const VatSubView& view = gCookVATSpecific_AF_View();
        EXPECT_EQ(shown(view, index_of(c.fryer)), c.shown);
        EXPECT_EQ(std::string(view.text_shown(index_of(c.fryer), 0)), text(c.title));
    }
}

// Elements 7 and 8 are the skip answer's key and label. The cases named A use step 0, those named
// B use steps 3, 22 and 25, and the two groups read the lockout differently: with 3 of 3 skips
// used, lockout 2 leaves the answer on step 0, whereas on step 22 a lockout of 2 hides it.
TEST_F(FilterPanelsTest, TheSkipAnswerHidesWhenFiltrationMayNoLongerBeSkipped)
{
    struct Case {
        const char* name;
        std::uint32_t step;
        std::uint32_t night;
        std::uint32_t skipped;  // SKIPPED_FILTERLOCKOUT_COUNTER, a byte
        std::uint32_t allowed;  // SKIPPED_FILTER_COUNT
        // FILTER_LOCKOUT. With 0 the used-up skips do not matter: 9 skips against 3 allowed still
        // leave the answer visible on step 3.
        std::uint32_t lockout;
        bool no_shown;
    };
    // The wrap row sets the counter to 257. Taken as a byte that is 1, below the 3 allowed, so the
    // answer stays; compared at full width, 257 would be past the limit and hide it. The night row
    // hides the answer with no skips used and no lockout, so that rule stands by itself.
    const Case kCases[] = {
        {"A: skips left", 0, 0, 2, 3, 1, true},
        {"A: night filter", 0, 2, 0, 3, 0, false},
        {"A: 3 of 3, locked out", 0, 0, 3, 3, 1, false},
        {"A: 3 of 3, lockout 2 is not A's", 0, 0, 3, 3, 2, true},
        {"A: the counter wraps as a byte", 0, 0, 256 + 1, 3, 1, true},
        {"B: 3 of 3", 3, 0, 3, 3, 1, false},
        {"B: any lockout", 22, 0, 5, 3, 2, false},
        {"B: skips left", 25, 0, 1, 3, 1, true},
        {"B: no lockout", 3, 0, 9, 3, 0, true},
    };
    // One start serves the whole table, because each case writes all four parameters and so
    // inherits nothing from the case before it.
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_AF_View();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Parameter 605 carries the night setting and 586 the skip counter. All four are written
        // before the step is shown, since showing it is what decides the hiding.
        set_param(605, c.night);
        set_param(586, c.skipped);
        set_param(SKIPPED_FILTER_COUNT, c.allowed);
        set_param(FILTER_LOCKOUT, c.lockout);
        GUI_App_AutoFilter_Show(c.step, 0);
        // Read straight after the show call, with no redraw between: the hiding is settled when
        // the step is set, not when it is painted. Key and label are checked apart so that neither
        // can stay behind without the other.
        EXPECT_EQ(view.hidden(0, 7) == 0, c.no_shown);
        EXPECT_EQ(view.hidden(0, 8) == 0, c.no_shown);
    }
}

// Some labels share one element whose text depends on the step. Going from a swapped step to a
// plain one within the same view catches a label that stays swapped.
TEST_F(FilterPanelsTest, LabelsSwapForTheirStepsAndSwapBack)
{
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_AF_View();
    GUI_App_AutoFilter_Show(27, 0);
    redraw();
    {
        std::string all;
        // The texts are joined with a bar after each, so the search for OK between two bars
        // matches a whole text and not the letters inside a longer one such as COOK.
        for (const std::string& t : texts_in(GUI_RECT{0, 0, 799, 479})) all += t + "|";
        EXPECT_NE(all.find("|OK|"), std::string::npos) << all;
    }
    // The text id is read from the element's descriptor, which shows which entry was chosen rather
    // than how it reads. The cast holds because element 10 is a text element; used on a picture
    // element it would misread the descriptor.
    EXPECT_EQ(static_cast<const UiTextDesc*>(view.element(0, 10).descriptor)->text_id, 810u);
    GUI_App_AutoFilter_Show(28, 0);
    redraw();
    EXPECT_EQ(static_cast<const UiTextDesc*>(view.element(0, 10).descriptor)->text_id, 606u) << "YES again";
    // Element 8 is the label of the skip answer. In step 3 it reads as a cancel, and step 10 has
    // to bring back the plain answer.
    GUI_App_AutoFilter_Show(3, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 8)), text(951)) << "CANCEL FILTER";
    GUI_App_AutoFilter_Show(10, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 8)), text(389)) << "NO";
}

// A split fryer's warning page is spread over both halves, so both vats are put on step 44 and
// each half is checked for its own part: elements 13 and 14 on the right, element 16 on the left.
TEST_F(FilterPanelsTest, TheRightViewsWarningPagesShowVat0sTexts)
{
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_AF_View();
    GUI_App_AutoFilter_Show(44, 0);
    GUI_App_AutoFilter_Show(44, 1);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(1, 0)), "") << "the right vat's list has no title 44";
    EXPECT_EQ(std::string(view.text_shown(1, 13)), text(939));
    EXPECT_EQ(std::string(view.text_shown(1, 14)), text(940));
    EXPECT_EQ(std::string(view.text_shown(0, 16)), text(61)) << "COMPLETED";
    // Step 47 is shown on vat 0 alone, which is enough here because the label that changes,
    // element 16, is read on the left half.
    GUI_App_AutoFilter_Show(47, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 16)), text(945)) << "NEXT";
    // The handles read alike on both vats.
    GUI_App_AutoFilter_Show(58, 1);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(1, 0)), text(1244));
}

// The texts are formatted from raw numbers, so the cases include the largest values of 16 and 32
// bits. The two views are set on different vats in the same pass, which exercises both indexes.
TEST_F(FilterPanelsTest, CountDownAndOilQualityTextsHoldEveryValueTheBoardSends)
{
    start_fryer(Fryer::left);
    const VatSubView& af = gCookVATSpecific_AF_View();
    const VatSubView& mf = gCookVATSpecific_MF_View();
    struct Time {
        std::uint32_t seconds;
        const char* text;
    };
    // The last three did not fit the old five characters.
    const Time kTimes[] = {{600, "10:00"}, {599, "09:59"}, {65, "01:05"},       {0, "00:00"},
                           {0x7FFF, "-:-"}, {32766, "546:06"}, {65535, "1092:15"}, {0xFFFFFFFF, "71582788:15"}};
    for (const Time& t : kTimes) {
        GUI_App_AutoFilter_SetTime(0, t.seconds);
        GUI_App_MaintFilter_SetTime(1, t.seconds);
        // The time text is read without a redraw, so it is formatted by the set call itself.
        EXPECT_STREQ(af.time_text(0), t.text);
        EXPECT_STREQ(mf.time_text(1), t.text);
    }
    struct Tpm {
        std::uint32_t tenths;
        const char* text;
    };
    // The value comes in tenths of a unit: 245 becomes 24.5. From 1000 on the text grows to five
    // characters and at 65535 to six, so a field sized for 99.9 would be too short.
    const Tpm kTpm[] = {{245, "24.5"}, {0, "0.0"}, {999, "99.9"}, {1000, "100.0"}, {65535, "6553.5"}};
    // Step 31 is one that shows element 12, the oil-quality text; the value is then changed in
    // place without showing the step again.
    GUI_App_AutoFilter_Show(31, 0);
    for (const Tpm& t : kTpm) {
        GUI_App_AutoFilter_SetTpm(0, t.tenths);
        redraw();
        EXPECT_EQ(std::string(af.text_shown(0, 12)), t.text);
    }
}

// Covers three ways to have no bitmap: packed data that fails to unpack, a picture description
// with nothing in it, and no description at all. Each has to come back as a null pointer, which is
// the answer that leaves the place empty.
TEST_F(FilterPanelsTest, APackedPictureThatDoesNotUnpackDrawsNothing)
{
    static const std::uint8_t kBroken[] = {0xE0, 0xFF, 0xFF};  // a back reference before the start
    // The picture keeps a pointer to the packed bytes, and its own address is passed on below, so
    // both are static and outlive their uses.
    static const GUI_LZF_PICTURE kPicture{180, 180, kBroken, sizeof(kBroken), "broken"};
    const VatPicture broken = vat_picture(&kPicture);
    EXPECT_EQ(vat_picture_bitmap(&broken, 0, 0), nullptr);
    const VatPicture none{};
    EXPECT_EQ(vat_picture_bitmap(&none, 0, 0), nullptr);
    EXPECT_EQ(vat_picture_bitmap(nullptr, 0, 0), nullptr);
}

// The counterpart of the auto-filtration table for the maintenance panel. Element numbers belong
// to their view: the skim steps of both have title 513, yet the keys beside it carry different
// numbers.
TEST_F(FilterPanelsTest, MaintenanceStepsShowTheirElementsAndTexts)
{
    const StepCase kCases[] = {
        {0, {0, 7, 8, 9, 10}, 344, 0},      {4, {0, 4, 7, 8, 9, 10}, 513, 0},
        {8, {0, 9, 10, 11}, 636, 0},        {9, {0, 2, 3}, 365, 0},
        {11, {0, 1, 4, 5, 6}, 364, 373},    {14, {0, 7, 8, 9, 10}, 377, 0},
        {22, {0, 1, 4, 5, 6, 9, 10}, 370, 0}, {29, {0, 3}, 803, 0},
        {31, {0}, 1219, 0},                 {32, {0, 1, 5, 6}, 1219, 1221},
        {38, {0, 4, 5, 6}, 893, 0},         {47, {0, 7, 8}, 1249, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        VatSubView& view = gCookVATSpecific_MF_View();
        for (const StepCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            // Here the vat comes first and the step second. Both are integers, so swapping them
            // would compile and show another step.
            GUI_App_MaintFilter_Show(static_cast<std::uint8_t>(vat_of(f)), c.step);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_MFState);
            Elements expected = c.shown;
            EXPECT_EQ(shown(view, index_of(f)), expected);
            // The title is compared without a test for 0, so each row of this table has to name
            // one.
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.title));
            // Unlike the auto-filtration test, this does not look whether element 1 is hidden. A
            // row with an instruction must therefore also list element 1, as steps 11 and 32 do.
            if (c.instruction != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 1)), text(c.instruction));
            }
        }
    }
}

// Follows one panel through its life: the label swap on element 10, a step that brings no title, a
// text before and after its first drawing, and the two ways out, restore on vat 0 and close on vat
// 1.
TEST_F(FilterPanelsTest, MaintenanceLabelsTheSamplingAndTheEnds)
{
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_MF_View();
    GUI_App_MaintFilter_Show(0, 4);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 10)), text(951)) << "CANCEL FILTER";
    GUI_App_MaintFilter_Show(0, 14);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 10)), text(389)) << "NO";
    // A step without a title keeps the one shown.
    GUI_App_MaintFilter_Show(0, 50);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 0)), text(377));
    {
        TraceCapture trace;
        GUI_App_MaintFilter_Show(1, 29);
        // The shown text is recorded while painting. This is why the tests redraw before they
        // compare texts, while checks of hidden flags can do without.
        EXPECT_EQ(std::string(view.text_shown(1, 0)), "") << "not drawn yet";
        redraw();
        EXPECT_EQ(std::string(view.text_shown(1, 0)), text(803));
    }
    // The end returns to the view before the panel; the close powers it off.
    Set_Previous_VATState(0, ngVAT_CookState);
    GUI_App_MaintFilter_Restore(0);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    EXPECT_EQ(view.step(0), 24u);
    EXPECT_TRUE(shown(view, 0).empty());
    // Closing does not go back to a remembered state as restore does; the vat ends up powered off.
    GUI_App_MaintFilter_Close(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
}

// Taps real key windows on the right vat and reads in the trace what the filtration machine is
// sent: 694 for the skip answer of the auto-filtration question, 693 for the start key of the
// maintenance panel.
TEST_F(FilterPanelsTest, PanelButtonsAnswerTheFiltrationMachine)
{
    start_fryer(Fryer::right);
    // The trigger mode selects who receives the answers of the keys. It is set here so that the
    // result does not hang on what another test left behind.
    GUI_App_SetTriggerMode(0);
    const VatSubView& af = gCookVATSpecific_AF_View();
    GUI_App_AutoFilter_Show(0, 1);
    redraw();
    // Capturing begins after the step is drawn, leaving out what was traced while starting. One
    // capture serves both taps because their signals differ: the 694 of the first tap cannot
    // satisfy the check for 693.
    TraceCapture trace;
    const WM_HWIN no = af.widget(1, 7);
    ASSERT_NE(no, 0);
    tap_widget(no);
    // The tap is only input until the queued work has run, so the trace is read after settling.
    settle();
    EXPECT_TRUE(trace.contains("filter main signal 694"));
    GUI_App_MaintFilter_Show(1, 8);
    redraw();
    const WM_HWIN start = gCookVATSpecific_MF_View().widget(1, 11);
    ASSERT_NE(start, 0);
    tap_widget(start);
    settle();
    EXPECT_TRUE(trace.contains("filter main signal 693"));
}

// Wherever YES shows with its label, the key stands over the label (the
// continue-filling question once drew it at the warning page's corner).
TEST_F(FilterPanelsTest, EveryYesKeyStandsOverItsLabel)
{
    constexpr std::uint32_t kYes = 5;
    constexpr std::uint32_t kYesLabel = 6;
    // Each shape as set up, and with the skips used up (the skip answer
    // hides and a lone YES may move).
    for (const bool locked_out : {false, true}) {
        for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
            restart(f);
            if (locked_out) {
                // The same values as the locked-out case of the skip test: 3 skips used of 3
                // allowed, with lockout 1. They are written after the restart because starting the
                // fryer sets the lockout back to 0.
                set_param(586, 3);
                set_param(SKIPPED_FILTER_COUNT, 3);
                set_param(FILTER_LOCKOUT, 1);
            }
            const VatSubView& view = gCookVATSpecific_AF_View();
            // Steps that have no row in the table above are tried as well; the bound includes step
            // 60.
            for (std::uint32_t step = 0; step <= 60; ++step) {
                SCOPED_TRACE(std::string(name(f)) + (locked_out ? " locked out" : "") + " step " +
                             std::to_string(step));
                GUI_App_AutoFilter_Show(step, static_cast<std::uint8_t>(vat_of(f)));
                redraw();
                const std::uint32_t i = index_of(f);
                // A step is judged only when key and label are both visible. One that shows a
                // single one of the two passes here, and the element tables have to catch it.
                if (view.hidden(i, kYes) != 0 || view.hidden(i, kYesLabel) != 0) continue;
                // Screen y grows downwards, so the smaller y of the key puts it above the label;
                // equal x keeps the two in one column.
                EXPECT_EQ(view.element(i, kYes).x, view.element(i, kYesLabel).x);
                EXPECT_LT(view.element(i, kYes).y, view.element(i, kYesLabel).y);
            }
        }
    }
}

// The main road of an automatic filtration on the one-vat panel, step by step.
TEST_F(FilterPanelsTest, PicturesOfTheMainRoad)
{
    struct Shot {
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {0, "af_road_filter_now"},  {2, "af_road_skim"},          {3, "af_road_skim_done"},
        {22, "af_road_start"},      {4, "af_road_draining"},      {5, "af_road_washing"},
        {6, "af_road_filling"},     {42, "af_road_valve_closing"}, {46, "af_road_continue_filling"},
    };
    // Started once for the whole road, so each picture also shows what the change from the step
    // before leaves on the panel.
    start_fryer(Fryer::full);
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        GUI_App_AutoFilter_Show(s.step, 1);
        // Set after each step, whether or not it has a count-down: 45 seconds reads 00:45 where
        // the time is visible.
        GUI_App_AutoFilter_SetTime(1, 45);
        redraw();
        write_png(s.file);
    }
}

// Samples of both panels on several shapes. In contrast to the road above, each picture starts
// from a fresh fryer, so the rows are independent and can be reordered.
TEST_F(FilterPanelsTest, PicturesOfThePanels)
{
    struct Shot {
        Fryer fryer;
        bool maintenance;
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {Fryer::left, false, 0, "af_split_question"},      {Fryer::full, false, 0, "af_full_question"},
        {Fryer::right, false, 4, "af_split_countdown"},    {Fryer::full, false, 24, "af_full_countdown"},
        {Fryer::left, false, 48, "af_split_warning_page"}, {Fryer::full, false, 44, "af_full_warning_page"},
        {Fryer::left, false, 31, "af_split_tpm"},          {Fryer::full, false, 31, "af_full_tpm"},
        {Fryer::full, false, 3, "af_full_skim"},           {Fryer::left, true, 4, "mf_split_skim"},
        {Fryer::left, true, 8, "mf_split_start"},          {Fryer::full, true, 6, "mf_full_pan"},
        {Fryer::full, true, 30, "mf_full_hose"},           {Fryer::right, true, 22, "mf_split_full_pot"},
    };
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        if (s.maintenance) {
            GUI_App_MaintFilter_Show(vat, s.step);
            // 754 seconds is 12 times 60 plus 34, so the count-down reads 12:34, with four
            // different digits.
            GUI_App_MaintFilter_SetTime(vat, 754);
        } else {
            GUI_App_AutoFilter_Show(s.step, vat);
            // A split fryer's warning page covers both halves: both vats show it.
            if (s.step == 48) GUI_App_AutoFilter_Show(s.step, 1);
            // The largest time below the unknown mark reads 546:06, one character wider than an
            // ordinary count-down, so the pictures show whether the longer text finds room. The
            // oil quality of 245 reads 24.5.
            GUI_App_AutoFilter_SetTime(vat, 32766);
            GUI_App_AutoFilter_SetTpm(vat, 245);
        }
        redraw();
        write_png(s.file);
    }
}

}  // namespace

// Every step of every guided panel, and every code of the error panels, on
// every fryer's shape, each from a clean view: no text or picture lies on
// another or under a key of the vat view (its power key among them).
TEST_F(FilterPanelsTest, EveryStepDrawsItsTextsAndPicturesUncovered)
{
    // A panel's closed step hides all its elements; a panel without one
    // starts every step from a fresh fryer.
    constexpr std::uint32_t kFresh = ~0u;
    // Describes a panel to the loop below. The glue functions disagree on whether vat or step
    // comes first, so each is wrapped in a lambda taking the vat first; the lambdas capture
    // nothing, which lets them be stored as plain function pointers.
    struct Panel {
        const char* name;
        void (*show)(std::uint8_t vat, std::uint32_t step);
        std::uint32_t last;    // the last step or code tried
        std::uint32_t closed;  // the step that hides the panel, or kFresh
    };
    // Auto filtration has to stay the first row, because the loop recognises it by comparing with
    // the function of row 0. For the common and filtration error panels the closed step is also
    // the last one tried, so that pass draws the vat with the panel gone.
    const Panel kPanels[] = {
        {"auto filtration", [](std::uint8_t v, std::uint32_t s) { GUI_App_AutoFilter_Show(s, v); }, 60, 21},
        // The maintenance filtration samples the oil from its measuring step on:
        // each step starts afresh.
        {"maintenance filtration", [](std::uint8_t v, std::uint32_t s) { GUI_App_MaintFilter_Show(v, s); }, 47, kFresh},
        {"dispose", [](std::uint8_t v, std::uint32_t s) { GUI_App_Dispose_Show(v, s); }, 45, 17},
        {"drain to pan", [](std::uint8_t v, std::uint32_t s) { GUI_App_DrainToPan_Show(v, s); }, 13, 8},
        {"fill from pan", [](std::uint8_t v, std::uint32_t s) { GUI_App_FillFromPan_Show(s, v); }, 12, 11},
        {"fill from bulk", [](std::uint8_t v, std::uint32_t s) { GUI_App_FillFromBulk_Show(s, v); }, 8, kFresh},
        {"top-off", [](std::uint8_t v, std::uint32_t s) { GUI_App_TopOff_Show(s, v); }, 8, kFresh},
        {"pan to waste", [](std::uint8_t v, std::uint32_t s) { GUI_App_PanToWaste_Show(s, v); }, 12, 10},
        {"deep clean", [](std::uint8_t v, std::uint32_t s) { GUI_App_DeepClean_Show(v, s); }, 60, 26},
        {"common", [](std::uint8_t v, std::uint32_t s) { gCookVATSpecific_Common_SetState(v, s); }, 15, 15},
        {"filtration error", [](std::uint8_t v, std::uint32_t s) { gCookVATSpecific_FiltrationError_Show(v, s); },
         14, 14},
        {"vat error", [](std::uint8_t v, std::uint32_t s) { GUI_App_VatError_Show(s, v, 1); }, 49, kFresh},
        {"system error", [](std::uint8_t v, std::uint32_t s) { GUI_App_SystemError_Show(s, v, 1); }, 31, kFresh},
        {"energy saving", [](std::uint8_t v, std::uint32_t s) { GUI_App_EnergySaver_Show(v, s); }, 8, kFresh},
        {"hold", [](std::uint8_t v, std::uint32_t s) { gCookVATSpecific_Hold_SetState(v, s); }, 8, kFresh},
    };
    // Both vats on and ready, their power keys shown, as when a prompt comes.
    const auto start_on = [this](Fryer f) {
        restart(f);
        vat_reading(0, 3500, 3500, 12);
        vat_reading(1, 3500, 3500, 12);
        settle();
    };
    for (const Panel& p : kPanels) {
        for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
            const auto vat = static_cast<std::uint8_t>(vat_of(f));
            const auto other = static_cast<std::uint8_t>(1 - vat);
            start_on(f);
            for (std::uint32_t step = 0; step <= p.last; ++step) {
                SCOPED_TRACE(std::string(name(f)) + " " + p.name + " step " + std::to_string(step));
                // Step 0 already has the fresh start made before the loop; a panel without a
                // closed step needs another one for each later step.
                if (p.closed == kFresh && step != 0) start_on(f);
                // Closing first keeps leftovers of the last step from being blamed on this one. On
                // a split fryer the other half is closed as well, since a warning page may have
                // been shown there; a one-vat fryer has no second half.
                if (p.closed != kFresh) {
                    p.show(vat, p.closed);
                    if (f != Fryer::full) p.show(other, p.closed);
                }
                p.show(vat, step);
                // A split fryer's low-oil warning pages cover both halves:
                // both vats show them.
                if (p.show == kPanels[0].show && f != Fryer::full && step >= 43 && step <= 49) p.show(other, step);
                redraw();
                // The check covers the area of the tested vat, which is half the body on a split
                // fryer, and works on what the redraw has just put there.
                expect_drawn_uncovered(view_area(f));
            }
        }
    }
}
