// The auto-filtration and maintenance-filter panels of the vat views: which
// elements and texts each step shows on the left, right and one-vat views,
// the rules that hide the skip answer, the label swaps, the count-down and
// oil-quality texts, the packed pictures, and PNGs of a few steps.

#include "cook_fixture.h"

#include "can/can_dispatch.h"
#include "can/reliable_messages.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "params/param_ids.h"
#include "screens/cook/cook_vat_views.h"
#include "screens/cook/lane_layout.h"
#include "screens/cook/vat_panel_parts.h"
#include "screens/cook/vat_sub_view.h"
#include "screens/settings/widgets/hold_button.h"
#include "ui/gui_app.h"
#include "ui/deferred_action.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_upgrade.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"
#include "gui/test_view.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/screen_geometry.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Elements = std::vector<std::uint32_t>;

class FilterPanelsTest : public CookTest {
protected:
    void start_fryer(Fryer f)
    {
        configure(f);
        fill_library();
        set_param(FILTER_LOCKOUT, 0);
        set_param(FRYER_TYPE, 0);
        set_param(SEDIMENT_TRAY, 0);
        start();
    }
    void restart(Fryer f)
    {
        CookTest::TearDown();
        CookTest::SetUp();
        start_fryer(f);
    }
    static std::string text(std::uint16_t id) { return UI_GetText(id); }
};

// What the home screen's views may use: below the header, above the bottom
// bar (screen 64: below its title); a split fryer's vat has its half.
constexpr int kBodyTop = 45;
constexpr int kScreen64Top = 70;
constexpr int kBodyBottom = 410;

GUI_RECT view_area(Fryer f)
{
    return f == Fryer::left    ? GUI_RECT{0, kBodyTop, 400, kBodyBottom}
           : f == Fryer::right ? GUI_RECT{400, kBodyTop, 800, kBodyBottom}
                               : GUI_RECT{0, kBodyTop, 800, kBodyBottom};
}

// Rectangles of VatSubView::screen_rect: x1 and y1 one past the edge.
bool inside(const GUI_RECT& outer, const GUI_RECT& r)
{
    return r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1;
}
bool overlap(const GUI_RECT& a, const GUI_RECT& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }
// Drawn records: x1 and y1 the last pixel.
bool drawn_overlap(const GUI_RECT& a, const GUI_RECT& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}
std::string str(const GUI_RECT& r)
{
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + ".." + std::to_string(r.x1) + "," + std::to_string(r.y1);
}

// As drawn inside area (screen, one past the edge): every text fits its box
// at its font, and no text's ink or picture lies on a picture of another
// window (an arrow's) or under a picture at all.
void expect_drawn_uncovered(const GUI_RECT& area)
{
    for (const std::string& f : screen_geometry_faults()) ADD_FAILURE() << f;
    const GUI_RECT last{area.x0, area.y0, area.x1 - 1, area.y1 - 1};
    std::vector<GUI_DrawnBitmap> pictures;
    for (const GUI_DrawnBitmap& b : GUI_TestView_Bitmaps()) {
        if (b.rect.x0 >= last.x0 && b.rect.y0 >= last.y0 && b.rect.x1 <= last.x1 && b.rect.y1 <= last.y1)
            pictures.push_back(b);
    }
    for (const GUI_DrawnText& t : GUI_TestView_TextsIn(last)) {
        for (const GUI_DrawnBitmap& b : pictures) {
            EXPECT_FALSE(drawn_overlap(t.ink, b.rect)) << "\"" << t.text << "\" " << str(t.ink) << " on " << b.name << " "
                                                       << str(b.rect);
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            if (pictures[i].window == pictures[j].window) continue;  // a button's face and its icon
            EXPECT_FALSE(drawn_overlap(pictures[i].rect, pictures[j].rect))
                << pictures[i].name << " " << str(pictures[i].rect) << " on " << pictures[j].name << " "
                << str(pictures[j].rect);
        }
    }
}

struct StepCase {
    std::uint32_t step;
    Elements shown;
    std::uint16_t title;  // 0: none
    std::uint16_t instruction;
};

TEST_F(FilterPanelsTest, AutoFiltrationStepsShowTheirElementsAndTexts)
{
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
        restart(f);
        VatSubView& view = gCookVATSpecific_AF_View();
        for (const StepCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_AutoFilter_Show(c.step, static_cast<std::uint8_t>(vat_of(f)));
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_AFState);
            Elements expected = c.shown;
            // On a one-vat fryer the picture belongs to more steps.
            if (f == Fryer::full && c.step == 50) expected = {0, 4, 5, 6, 7, 8};
            EXPECT_EQ(shown(view, index_of(f)), expected);
            if (c.title != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.title));
            }
            if (c.instruction != 0 && view.hidden(index_of(f), 1) == 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 1)), text(c.instruction));
            }
        }
    }
}

TEST_F(FilterPanelsTest, TheOilSensorStepsFollowTheFryerTypeAndTheFryersShape)
{
    struct Case {
        Fryer fryer;
        std::uint32_t fryer_type;
        std::uint32_t step;
        Elements shown;
        std::uint16_t title;
    };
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
        set_param(FRYER_TYPE, c.fryer_type);
        GUI_App_AutoFilter_Show(c.step, static_cast<std::uint8_t>(vat_of(c.fryer)));
        redraw();
        const VatSubView& view = gCookVATSpecific_AF_View();
        EXPECT_EQ(shown(view, index_of(c.fryer)), c.shown);
        EXPECT_EQ(std::string(view.text_shown(index_of(c.fryer), 0)), text(c.title));
    }
}

TEST_F(FilterPanelsTest, TheSkipAnswerHidesWhenFiltrationMayNoLongerBeSkipped)
{
    struct Case {
        const char* name;
        std::uint32_t step;
        std::uint32_t night;
        std::uint32_t skipped;  // SKIPPED_FILTERLOCKOUT_COUNTER, a byte
        std::uint32_t allowed;  // SKIPPED_FILTER_COUNT
        std::uint32_t lockout;
        bool no_shown;
    };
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
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_AF_View();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        set_param(605, c.night);
        set_param(586, c.skipped);
        set_param(SKIPPED_FILTER_COUNT, c.allowed);
        set_param(FILTER_LOCKOUT, c.lockout);
        GUI_App_AutoFilter_Show(c.step, 0);
        EXPECT_EQ(view.hidden(0, 7) == 0, c.no_shown);
        EXPECT_EQ(view.hidden(0, 8) == 0, c.no_shown);
    }
}

TEST_F(FilterPanelsTest, LabelsSwapForTheirStepsAndSwapBack)
{
    start_fryer(Fryer::left);
    const VatSubView& view = gCookVATSpecific_AF_View();
    GUI_App_AutoFilter_Show(27, 0);
    redraw();
    {
        std::string all;
        for (const std::string& t : texts_in(GUI_RECT{0, 0, 799, 479})) all += t + "|";
        EXPECT_NE(all.find("|OK|"), std::string::npos) << all;
    }
    EXPECT_EQ(static_cast<const UiTextDesc*>(view.element(0, 10).descriptor)->text_id, 810u);
    GUI_App_AutoFilter_Show(28, 0);
    redraw();
    EXPECT_EQ(static_cast<const UiTextDesc*>(view.element(0, 10).descriptor)->text_id, 606u) << "YES again";
    GUI_App_AutoFilter_Show(3, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 8)), text(951)) << "CANCEL FILTER";
    GUI_App_AutoFilter_Show(10, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 8)), text(389)) << "NO";
}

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
    GUI_App_AutoFilter_Show(47, 0);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(0, 16)), text(945)) << "NEXT";
    // The handles read alike on both vats.
    GUI_App_AutoFilter_Show(58, 1);
    redraw();
    EXPECT_EQ(std::string(view.text_shown(1, 0)), text(1244));
}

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
        EXPECT_STREQ(af.time_text(0), t.text);
        EXPECT_STREQ(mf.time_text(1), t.text);
    }
    struct Tpm {
        std::uint32_t tenths;
        const char* text;
    };
    const Tpm kTpm[] = {{245, "24.5"}, {0, "0.0"}, {999, "99.9"}, {1000, "100.0"}, {65535, "6553.5"}};
    GUI_App_AutoFilter_Show(31, 0);
    for (const Tpm& t : kTpm) {
        GUI_App_AutoFilter_SetTpm(0, t.tenths);
        redraw();
        EXPECT_EQ(std::string(af.text_shown(0, 12)), t.text);
    }
}

TEST_F(FilterPanelsTest, APackedPictureThatDoesNotUnpackDrawsNothing)
{
    static const std::uint8_t kBroken[] = {0xE0, 0xFF, 0xFF};  // a back reference before the start
    static const GUI_LZF_PICTURE kPicture{180, 180, kBroken, sizeof(kBroken), "broken"};
    const VatPicture broken = vat_picture(&kPicture);
    EXPECT_EQ(vat_picture_bitmap(&broken, 0, 0), nullptr);
    const VatPicture none{};
    EXPECT_EQ(vat_picture_bitmap(&none, 0, 0), nullptr);
    EXPECT_EQ(vat_picture_bitmap(nullptr, 0, 0), nullptr);
}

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
            GUI_App_MaintFilter_Show(static_cast<std::uint8_t>(vat_of(f)), c.step);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_MFState);
            Elements expected = c.shown;
            EXPECT_EQ(shown(view, index_of(f)), expected);
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.title));
            if (c.instruction != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 1)), text(c.instruction));
            }
        }
    }
}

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
    GUI_App_MaintFilter_Close(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
}

TEST_F(FilterPanelsTest, PanelButtonsAnswerTheFiltrationMachine)
{
    start_fryer(Fryer::right);
    GUI_App_SetTriggerMode(0);
    const VatSubView& af = gCookVATSpecific_AF_View();
    GUI_App_AutoFilter_Show(0, 1);
    redraw();
    TraceCapture trace;
    const WM_HWIN no = af.widget(1, 7);
    ASSERT_NE(no, 0);
    tap_widget(no);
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
    for (Fryer f : {Fryer::left, Fryer::right, Fryer::full}) {
        restart(f);
        const VatSubView& view = gCookVATSpecific_AF_View();
        for (std::uint32_t step = 0; step <= 60; ++step) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(step));
            GUI_App_AutoFilter_Show(step, static_cast<std::uint8_t>(vat_of(f)));
            redraw();
            const std::uint32_t i = index_of(f);
            if (view.hidden(i, kYes) != 0 || view.hidden(i, kYesLabel) != 0) continue;
            EXPECT_EQ(view.element(i, kYes).x, view.element(i, kYesLabel).x);
            EXPECT_LT(view.element(i, kYes).y, view.element(i, kYesLabel).y);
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
    start_fryer(Fryer::full);
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        GUI_App_AutoFilter_Show(s.step, 1);
        GUI_App_AutoFilter_SetTime(1, 45);
        redraw();
        write_png(s.file);
    }
}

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
            GUI_App_MaintFilter_SetTime(vat, 754);
        } else {
            GUI_App_AutoFilter_Show(s.step, vat);
            // A split fryer's warning page covers both halves: both vats show it.
            if (s.step == 48) GUI_App_AutoFilter_Show(s.step, 1);
            GUI_App_AutoFilter_SetTime(vat, 32766);
            GUI_App_AutoFilter_SetTpm(vat, 245);
        }
        redraw();
        write_png(s.file);
    }
}

// ---- pan to waste and fill from pan ----------------------------------------------------------

struct TextCase {
    std::uint32_t step;
    Elements shown;
    std::uint16_t text;  // 0: the text element hidden
};

TEST_F(FilterPanelsTest, PanToWasteStepsShowTheirElementsAndTexts)
{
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
            GUI_App_PanToWaste_SetTime(static_cast<std::uint8_t>(vat_of(f)), 239);
            redraw();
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
    GUI_App_FillFromPan_Show(0, 1);
    redraw();
    GUI_App_FillFromPan_Close(1);
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_PoweredOff);
    EXPECT_EQ(gCookVATSpecific_FillPan_View().step(1), 11u);
    EXPECT_TRUE(shown(gCookVATSpecific_FillPan_View(), 1).empty());
}

TEST_F(FilterPanelsTest, OilViewButtonsAnswerTheFiltrationMachine)
{
    struct Case {
        bool pan_to_waste;
        std::uint32_t step;
        std::uint32_t element;
        const char* posted;
    };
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
        TraceCapture trace;
        const WM_HWIN button = view.widget(1, c.element);
        ASSERT_NE(button, 0);
        tap_widget(button);
        settle();
        EXPECT_TRUE(trace.contains(c.posted));
    }
}

TEST_F(FilterPanelsTest, DrainToPanStepsShowTheirElementsAndTexts)
{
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
            GUI_App_DrainToPan_Show(vat, c.step);
            GUI_App_DrainToPan_SetTime(vat, 65);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DTPState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            if (c.step == 10) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 4)), text(951)) << "CANCEL FILTER";
            }
            if (c.step == 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 4)), text(389));
            }
            if (c.step == 5) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 8)), "01:05");
            }
        }
    }
}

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

TEST_F(FilterPanelsTest, ACancelledDrainRequestsTheFilterEvenUnderAnErrorView)
{
    start_fryer(Fryer::left);
    Set_Previous_VATState(1, ngVAT_CookState);
    GUI_App_DrainToPan_Show(1, 5);
    redraw();
    {
        CanCapture sent;
        GUI_App_DrainToPan_Cancel(1);
        const std::vector<CanMsg> frames = sent.frames(0x25);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].data[1], 6);
        EXPECT_EQ(frames[0].data[2], 2);
        EXPECT_EQ(frames[0].data[3], 0);
    }
    EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_CookState);
    EXPECT_EQ(gCookVATSpecific_DTP_View().step(1), 8u);
    GUI_App_DrainToPan_Show(0, 5);
    redraw();
    UI_VatErrorViewRequest(1, 8, 0, 1);  // a take-over error covers vat 0
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    const std::uint32_t state = gCookVATSpecific_GetVATState(0);
    CanCapture sent;
    GUI_App_DrainToPan_Cancel(0);
    EXPECT_EQ(sent.frames(0x25).size(), 1u);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), state) << "the view state stays under the error view";
}

// ---- fill from bulk and top-off: the press-and-hold views ------------------------------------

TEST_F(FilterPanelsTest, FillFromBulkAndTopOffStepsShowTheirElementsAndTexts)
{
    const TextCase kFill[] = {
        {0, {0, 1, 2, 3, 4}, 220}, {1, {0}, 1082}, {2, {0, 5}, 524},  {3, {0, 1, 2, 3, 4}, 71},
        {5, {0}, 609},             {6, {0}, 610},  {7, {0}, 610},     {8, {0}, 289},
        {9, {0}, 1244},            {10, {0}, 1244}, {0xFFFFFFFFu, {0}, 1244},
    };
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

TEST_F(FilterPanelsTest, TheHoldButtonTurnsTheStepTextWhileHeldAndPostsPressAndRelease)
{
    for (Fryer f : {Fryer::right, Fryer::full}) {
        SCOPED_TRACE(name(f));
        restart(f);
        GUI_App_SetTriggerMode(0);
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        GUI_App_FillFromBulk_Show(2, vat);
        redraw();
        HoldButton& hold = gCookVATSpecific_FillBulk_Hold(index_of(f));
        ASSERT_NE(hold.window, 0);
        const GUI_RECT r = gCookVATSpecific_FillBulk_View().screen_rect(index_of(f), 5);
        const int x = r.x0 + 60;
        const int y = r.y0 + 60;
        TraceCapture trace;
        press(x, y);
        settle();
        EXPECT_TRUE(hold.held);
        EXPECT_EQ(trace.count("signal 693"), 1);
        EXPECT_EQ(std::string(gCookVATSpecific_FillBulk_View().text_shown(index_of(f), 0)), text(448));
        if (f == Fryer::full) write_png("fillbulk_full_held");
        release(x, y);
        settle();
        EXPECT_FALSE(hold.held);
        EXPECT_EQ(trace.count("signal 694"), 1);
        EXPECT_EQ(std::string(gCookVATSpecific_FillBulk_View().text_shown(index_of(f), 0)), text(524));
        if (f == Fryer::full) write_png("fillbulk_full_released");
    }
}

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
    EXPECT_EQ(gCookVATSpecific_FillBulk_Hold(1).window, 0);

    GUI_App_TopOff_Show(2, 0);
    redraw();
    GUI_App_TopOff_Close(0);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_MTOState);
    EXPECT_TRUE(shown(gCookVATSpecific_MTO_View(), 0).empty());
    EXPECT_EQ(gCookVATSpecific_MTO_Hold(0).window, 0);
}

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
        EXPECT_TRUE(GUI_TestView_FindBitmap(c.picture, &drawn));
        expect_drawn_uncovered(view_area(c.fryer));
    }
}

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
        GUI_App_DrainToPan_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.file);
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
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

// ---- deep clean ------------------------------------------------------------------------------

TEST_F(FilterPanelsTest, DeepCleanStepsShowTheirElementsAndTexts)
{
    const Elements kQuestion{0, 1, 2, 3, 4};
    const Elements kAck{0, 5, 6};
    const Elements kText{0};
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
        set_param(CLEAN_TYPE, 0);
        set_param(CUSTOMER_TYPE, 0);
        set_param(WASTE_OIL_TYPE, 0);
        const VatSubView& view = gCookVATSpecific_DC_View();
        const auto vat = static_cast<std::uint8_t>(vat_of(f));
        for (const TextCase& c : kCases) {
            SCOPED_TRACE(std::string(name(f)) + " step " + std::to_string(c.step));
            GUI_App_DeepClean_Show(vat, c.step);
            GUI_App_DeepClean_SetTime(vat, 754);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DCState);
            EXPECT_EQ(gCookVATSpecific_DC_GetStep(vat), c.step);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            if (c.text != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            }
            if (!c.shown.empty() && c.shown.back() == 8) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 7)), "12:34");
            }
        }
        // The pan texts of steps 1 and 8 name the right view's own pan.
        for (std::uint32_t step : {1u, 8u}) {
            GUI_App_DeepClean_Show(vat, step);
            redraw();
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
    const Case kCases[] = {
        {Fryer::left, 2, 0, 0, 60},    {Fryer::left, 29, 0, 0, 160},  {Fryer::full, 29, 0, 0, 160},
        {Fryer::right, 59, 0, 0, 0},   {Fryer::full, 60, 0, 0, 0},    {Fryer::full, 4, 5, 340, 250},
        {Fryer::full, 19, 5, 470, 230}, {Fryer::left, 19, 5, 230, 150}, {Fryer::left, 20, 5, 150, 150},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.fryer)) + " step " + std::to_string(c.step));
        restart(c.fryer);
        GUI_App_DeepClean_Show(static_cast<std::uint8_t>(vat_of(c.fryer)), c.step);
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
    EXPECT_EQ(gCookVATSpecific_DC_GetStep(0), 26u);
    EXPECT_TRUE(shown(gCookVATSpecific_DC_View(), 0).empty());
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_PoweredOff);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_MENU);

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
        restart(s.fryer);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        GUI_App_DeepClean_Show(vat, s.step);
        GUI_App_DeepClean_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
}

// ---- dispose and the rotate-oil frypot selection -----------------------------------------------

TEST_F(FilterPanelsTest, DisposeStepsShowTheirElementsAndTexts)
{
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
            GUI_App_Dispose_SetTime(vat, 61);
            redraw();
            EXPECT_EQ(gCookVATSpecific_GetVATState(index_of(f)), ngVAT_DisposeState);
            EXPECT_EQ(shown(view, index_of(f)), c.shown);
            if (c.text != 0) {
                EXPECT_EQ(std::string(view.text_shown(index_of(f), 0)), text(c.text));
            }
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
    for (std::uint8_t k = 0; k < 6; ++k) CAN_FryerActiveFrypotSet(k, k < 3 ? 1 : 0);
    VatSubView& view = gCookVATSpecific_Dispose_View();
    GUI_App_Dispose_Show(0, 39);
    GUI_App_Dispose_Show(1, 39);
    redraw();
    EXPECT_EQ(shown(view, 0), (Elements{0, 10, 11, 12})) << "three frypots, no YES before a choice";
    EXPECT_EQ(std::string(view.text_shown(0, 0)), text(1182));
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 0);

    TraceCapture trace;
    const WM_HWIN frypot2 = view.widget(1, 11);
    ASSERT_NE(frypot2, 0);
    gRotateOil_SelectFrypot(4);
    tap_widget(frypot2);
    settle();
    EXPECT_EQ(trace.count("filter service signal 694"), 2) << "each press asks the machine to show the step again";
    EXPECT_EQ(gRotateOil_GetSelectedFrypot(), 4) << "the last press, frypot 2, twice its number";
    EXPECT_TRUE(trace.contains("gSelectedFrypot 4"));
    for (std::uint32_t index : {0u, 1u}) {
        for (std::uint32_t k = 0; k < 6; ++k) {
            const auto* d = static_cast<const UiButtonDesc*>(view.element(index, 10 + k).descriptor);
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
        Set_Previous_VATState(1, ngVAT_CookState);
        GUI_App_Dispose_Show(1, 3);
        redraw();
        if (complete)
            GUI_App_Dispose_Done(1);
        else
            GUI_App_Dispose_Close(1);
        EXPECT_EQ(gCookVATSpecific_GetVATState(1), ngVAT_CookState);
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
        GUI_App_Dispose_Show(1, c.step);
        redraw();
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
        if (s.step == 39) gRotateOil_SelectFrypot(5);
        const auto vat = static_cast<std::uint8_t>(vat_of(s.fryer));
        GUI_App_Dispose_Show(vat, s.step);
        GUI_App_Dispose_SetTime(vat, 754);
        redraw();
        write_png(s.file);
    }
}

// ---- the filtration error view and screen 64 ---------------------------------------------------

class FiltrationErrorTest : public FilterPanelsTest {
protected:
    void SetUp() override
    {
        FilterPanelsTest::SetUp();
        NVM_paramSetValue(UI_NODE_ID, kNode);
        CAN_fibMessagesReset();
        CAN_SequenceReset();
        GUI_App_SwUpgrade_SetBusy(0);
    }
    void TearDown() override
    {
        CAN_fibMessagesReset();
        GUI_App_SwUpgrade_SetBusy(0);
        FilterPanelsTest::TearDown();
    }
    // Through the deferred slot, as the machines ask.
    static void overlay(std::uint32_t step, std::uint32_t vat, std::uint32_t mode)
    {
        UI_RequestVatOverlay(step, vat, mode);
        UI_RunDeferredAction();
        redraw();
    }
    static void restore(std::uint32_t vat, std::uint32_t mode)
    {
        UI_RequestRestoreVatState(vat, mode);
        UI_RunDeferredAction();
        settle();
    }
    // A reliable frame from the filter board.
    void reliable(std::uint32_t id, std::vector<std::uint8_t> data, std::size_t sequence_byte)
    {
        data.at(sequence_byte) = sequence_[id] ^= 1;
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data)));
        settle();
    }
    void refused(std::uint8_t code) { reliable(0x26, {kBit, code, 8, 2, 1, 0}, 5); }
    std::string top(std::uint32_t index) { return gCookVATSpecific_FiltrationError_View().text_shown(index, 0); }
    std::string second(std::uint32_t index) { return gCookVATSpecific_FiltrationError_View().text_shown(index, 1); }

    static constexpr std::uint8_t kNode = 1;
    static constexpr std::uint8_t kBit = 1u << kNode;
    std::map<std::uint32_t, std::uint8_t> sequence_;
};

TEST_F(FiltrationErrorTest, StepsShowTheirElementsAndTexts)
{
    struct Case {
        std::uint32_t step;
        Elements shown;
        std::uint16_t top;
        std::uint16_t second;
    };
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
            restart(f);
            NVM_paramSetValue(UI_NODE_ID, kNode);
            CAN_fibMessagesReset();
            CAN_SequenceReset();
            sequence_.clear();
            if (c.confirmation != 0) {
                refused(c.confirmation);
                ASSERT_EQ(CAN_FilterConfirmationGet(), c.confirmation);
            }
            if (c.fib_error) {
                reliable(0x40, {kBit, 3, 0}, 2);
                ASSERT_EQ(CAN_FibErrorFlagGet(), 1);
            }
            set_param(IOB_MISSING, c.iob_missing);
            set_param(FIB_LAST_VALVE_ERROR, c.valve_code);
            set_param(FIB_ERROR_DATA, c.valve_bits);
            set_param(BOIL_OUT_STATUS, c.boil_out);
            for (std::uint32_t step : {2u, 4u}) {
                overlay(step, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
                EXPECT_EQ(top(0), text(c.top)) << step;
                EXPECT_EQ(second(0), c.second == 0 ? std::string() : text(c.second)) << step;
            }
        }
    }
    // The right view of a split fryer says only "FILTER BUSY".
    restart(Fryer::right);
    set_param(IOB_MISSING, 1);
    overlay(2, 1, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(top(1), text(227));
    EXPECT_EQ(shown(gCookVATSpecific_FiltrationError_View(), 1), (Elements{0, 1, 2, 7, 8}));
}

TEST_F(FiltrationErrorTest, TheViewClosesToThePreviousViewUnlessAnErrorViewCoversTheVat)
{
    start_fryer(Fryer::left);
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
    const std::uint32_t state = gCookVATSpecific_GetVATState(0);
    overlay(3, 0, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), state);
    EXPECT_EQ(gCookVATSpecific_FiltrationError_View().step(0), 3u);
}

TEST_F(FiltrationErrorTest, ScreenSixtyFourShowsTheViewAndClosesWhereItCameFrom)
{
    start_fryer(Fryer::full);
    overlay(6, 1, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_ERROR);
    EXPECT_EQ(top(0), text(156));
    write_png("filter_error_screen64_change_paper");
    {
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
            ASSERT_FALSE(on.empty());
            for (std::size_t i = 0; i < on.size(); ++i) {
                const GUI_RECT a = view.screen_rect(index, on[i]);
                EXPECT_TRUE(inside(area, a)) << "element " << on[i] << " " << str(a);
                for (std::size_t j = i + 1; j < on.size(); ++j) {
                    const GUI_RECT b = view.screen_rect(index, on[j]);
                    EXPECT_FALSE(overlap(a, b)) << "element " << on[i] << " " << str(a) << " and " << on[j] << " "
                                                << str(b);
                }
            }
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
        overlay(6, vat_of(f), UI_DEFER_MODE_COOK_SCREEN);
        expect_drawn_uncovered(view_area(f));
    }
}

TEST_F(FiltrationErrorTest, NothingShowsWhileAnUpgradeIsBusyButCloseStillLeavesTheScreen)
{
    start_fryer(Fryer::left);
    Set_Previous_VATState(0, ngVAT_CookState);
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    GUI_App_SwUpgrade_SetBusy(1);
    overlay(0, 0, UI_DEFER_MODE_COOK_SCREEN);
    EXPECT_EQ(gCookVATSpecific_GetVATState(0), ngVAT_CookState);
    overlay(3, 0, UI_DEFER_MODE_FULL_SCREEN);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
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
        set_param(FIB_LAST_VALVE_ERROR, 3);
        set_param(FIB_ERROR_DATA, 5);
        overlay(s.step, vat_of(s.fryer), UI_DEFER_MODE_COOK_SCREEN);
        write_png(s.file);
    }
}

}  // namespace
