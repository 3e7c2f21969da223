// The dispose panel of the vat views and its rotate-oil frypot selection:
// the steps' elements and texts, the cancel and complete, the buttons and
// pictures.

#include "vat_filter_panels_fixture.h"

namespace {

using namespace filter_panels_test;

// ---- dispose and the rotate-oil frypot selection -----------------------------------------------

TEST_F(FilterPanelsTest, DisposeStepsShowTheirElementsAndTexts)
{
    // Unlike the deep clean table, no row here expects what an earlier one left: above step 45 the
    // panel empties instead of keeping its contents. A text of 0 means the text is not compared.
    const TextCase kCases[] = {
        {0, {0, 1, 2, 3, 4}, 122}, {1, {0}, 692},          {4, {0, 1, 2}, 903},     {5, {0, 7, 8}, 124},
        {14, {0}, 692},            {16, {0}, 125},         {17, {}, 0},             {18, {0, 1, 2, 3, 4}, 679},
        {20, {0, 3, 4, 9}, 687},   {23, {0}, 610},         {31, {0, 1, 2}, 878},    {37, {0, 5, 6}, 912},
        {38, {0, 1, 2, 3, 4}, 1181}, {43, {0, 7, 8}, 223}, {45, {0, 1, 2, 3, 4}, 1323},
        // Steps above the table hide everything, the text too.
        {46, {}, 0},               {0xFFFFFFFFu, {}, 0},
    };
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_Dispose_View();
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_Dispose_Show(vat, c.step);
            // 61 seconds makes both parts of the countdown need a leading zero: 01:01.
            GUI_App_Dispose_SetTime(vat, 61);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DisposeState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            if (c.text != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            }
            // Element 4 is compared just where it is shown: it reads text 1095 on step 20 and 389
            // on the question steps 0, 18, 38 and 45.
            if (view.hidden(index_of(f), 4) == 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 4)), text(c.step == 20 ? 1095 : 389));
            }
            if (c.step == 5) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 7)), "01:01");
            }
        }
    }
}

TEST_F(FilterPanelsTest, TheFrypotSelectionOffersPresentFrypotsAndYesAfterAChoice)
{
    start_fryer(Fryer::left);
    // Indexes 0 to 2 are frypots 1 to 3. Frypot n is element 9 + n, so 10, 11 and 12 show and 13
    // to 15 stay hidden.
    for (std::uint8_t k = 0; k < 6; ++k) CAN_FryerActiveFrypotSet(k, k < 3 ? 1 : 0);
    VatSubView& view = gCookVATSpecific_Dispose_View();
    // Both vats show the step because they share one choice: the press made in view 1 is expected
    // in view 0 too.
    GUI_App_Dispose_Show(0, 39);
    GUI_App_Dispose_Show(1, 39);
    redraw();
    EXPECT_EQ(shown(view, 0), (Elements{0, 10, 11, 12})) << "three frypots, no YES before a choice";
    EXPECT_EQ(std::string(view.text_shown(0, 0)), text(1182));
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 0);

    TraceCapture trace;
    const WM_HWIN frypot2 = view.widget(1, 11);
    ASSERT_NE(frypot2, 0);
    // Frypot 4 is chosen first so that the tap has a choice to replace. The getter gives twice the
    // number, so the 4 expected below is 2 * 2 for frypot 2, not a leftover of this call.
    gRotateOil_SelectFrypot(4);
    tap_widget(frypot2);
    settle();
    // One signal comes from the direct call and one from the tap.
    EXPECT_EQ(trace.count("filter service signal 694"), 2) << "each press asks the machine to show the step again";
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 4) << "the last press, frypot 2, twice its number";
    EXPECT_TRUE(trace.contains("gSelectedFrypot 4"));
    for (std::uint32_t index : {0u, 1u}) {
        for (std::uint32_t k = 0; k < 6; ++k) {
            const auto* d = static_cast<const UiButtonDesc*>(view.element(index, 10 + k).descriptor);
            // k counts from 0, so k == 1 is frypot 2, green in both views though it was tapped in
            // view 1. The others are grey, the absent frypots 4 to 6 included.
            EXPECT_EQ(d->colour, k == 1 ? 0x009600u : 0xD0D1D5u) << index << " frypot " << k + 1;
            EXPECT_EQ(d->text_id, 111 + k);
        }
    }
    // The machine shows the step again: YES now, in both vats' views.
    GUI_App_Dispose_Show(0, 39);
    GUI_App_Dispose_Show(1, 39);
    redraw();
    EXPECT_EQ(shown(view, 0), (Elements{0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(shown(view, 1), (Elements{0, 1, 2, 10, 11, 12}));
    write_png("dispose_split_frypot_chosen");
    gRotateOil_SelectFrypot(7);
    gRotateOil_SelectFrypot(0);
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 4) << "no frypot 0 or 7";
    // YES follows the choice as it stands at Show, so after the clear the step is shown again
    // before elements 1 and 2 are expected gone.
    gRotateOil_ClearSelectedFrypot();
    GUI_App_Dispose_Show(0, 39);
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 0);
    EXPECT_EQ(shown(view, 0), (Elements{0, 10, 11, 12}));
}

TEST_F(FilterPanelsTest, DisposeCancelAndCompleteCloseAlike)
{
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "cancel");
        restart(Fryer::left);
        // This is the state that both ways of closing have to bring back, where a deep clean ends
        // in ngVAT_PoweredOff.
        Set_Previous_VATState(1, ngVAT_CookState);
        GUI_App_Dispose_Show(1, 3);
        redraw();
        if (complete)
            GUI_App_Dispose_Done(1);
        else
            GUI_App_Dispose_Close(1);
        EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_CookState);
        // 17 is the step without elements in the table above; with its element hidden, widget()
        // below gives 0.
        EXPECT_EQ(gCookVATSpecific_Dispose_View().step(1), 17u);
        EXPECT_TRUE(shown(gCookVATSpecific_Dispose_View(), 1).empty());
        EXPECT_EQ(gCookVATSpecific_Dispose_View().widget(1, 1), 0);
    }
}

TEST_F(FilterPanelsTest, DisposeButtonsAnswerTheFilterService)
{
    struct Case {
        std::uint32_t step;
        std::uint32_t element;
        const char* posted;
    };
    const Case kCases[] = {
        {0, 1, "signal 693"}, {0, 3, "signal 694"}, {37, 5, "signal 693"}, {20, 9, "signal 693"}, {20, 3, "signal 694"},
    };
    start_fryer(Fryer::full);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.element));
        // Vat 1 of the full fryer is drawn in the single view, so the button is looked up at index
        // 0.
        GUI_App_Dispose_Show(1, c.step);
        redraw();
        // A new capture per row: several rows expect the same signal, and the fryer is not
        // restarted between them.
        TraceCapture trace;
        const WM_HWIN button = gCookVATSpecific_Dispose_View().widget(0, c.element);
        ASSERT_NE(button, 0);
        tap_widget(button);
        settle();
        EXPECT_TRUE(trace.contains(c.posted));
    }
}

TEST_F(FilterPanelsTest, PicturesOfTheDisposeView)
{
    struct Shot {
        Fryer fryer;
        std::uint32_t step;
        const char* file;
    };
    const Shot kShots[] = {
        {Fryer::left, 0, "dispose_split_question"}, {Fryer::full, 5, "dispose_full_countdown"},
        {Fryer::right, 27, "dispose_split_text"},   {Fryer::full, 20, "dispose_full_start"},
        {Fryer::full, 39, "dispose_full_frypots"},  {Fryer::right, 37, "dispose_split_second_yes"},
    };
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        for (std::uint8_t k = 0; k < 6; ++k) CAN_FryerActiveFrypotSet(k, 1);
        // Chosen before Show, so that the picture has YES as well as all six frypots.
        if (s.step == 39) gRotateOil_SelectFrypot(5);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        GUI_App_Dispose_Show(vat, s.step);
        GUI_App_Dispose_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
}

}  // namespace
