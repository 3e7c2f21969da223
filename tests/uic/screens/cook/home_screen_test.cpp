// The fry home screen as the crew sees it: lanes with their products and
// states on a one-vat and on a split fryer, taps that publish the lane keys,
// the lane's cook from count-down to hold, the temperatures and the heat
// indicator, and the header's language toggle. Pictures of the screen are
// written to the test output directory.

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/settings/information/oil_life.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"
#include "ui/nav_keys.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class HomeScreenTest : public CookTest {
protected:
    // A lane's text as drawn: itself, or broken at its first blank when it
    // is too wide for the lane.
    static bool shown(const std::string& text)
    {
        std::string broken = text;
        if (const auto blank = broken.find(' '); blank != std::string::npos) broken[blank] = '\n';
        return drawn(text) || drawn(broken);
    }
    static bool shown_in(const std::vector<std::string>& texts, const std::string& text)
    {
        std::string broken = text;
        if (const auto blank = broken.find(' '); blank != std::string::npos) broken[blank] = '\n';
        return std::find(texts.begin(), texts.end(), text) != texts.end() ||
               std::find(texts.begin(), texts.end(), broken) != texts.end();
    }
};

TEST_F(HomeScreenTest, OneVatIdlePicture)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();
    write_png("home_one_vat_idle");
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) EXPECT_NE(lane_button(place), 0) << place;
}

}  // namespace

namespace {

TEST_F(HomeScreenTest, OneVatCookingPicture)
{
    configure(false, BASKET_CONFIG_ALL, 3);
    fill_library();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();
    lane(0, LANE_COOKING_CANCELLABLE, 95, 180);
    lane(1, LANE_COOKING_CANCELLABLE, 70, 180);
    lane(1, LANE_SHAKE, 61, 180);
    lane(6, LANE_COOKING_CANCELLABLE, 5, 180);
    lane(6, LANE_DONE, 0, 180);
    lane(7, LANE_HOLD, 275);
    lane(9, LANE_PREHEAT);
    lane(11, LANE_HOLD_EXPIRED);
    settle();
    write_png("home_one_vat_cooking");
    for (const auto& [language, name] : {std::pair{LANG_RUSSIAN, "ru"}, std::pair{LANG_FRENCH, "fr"}, std::pair{LANG_JAPANESE, "ja"}}) {
        set_param(CURRENT_LANGUAGE, language);
        UI_LoadLanguage();
        UI_InvalidateScreen();
        settle();
        write_png(std::string("home_one_vat_cooking_") + name);
    }
}

TEST_F(HomeScreenTest, SplitIdlePicture)
{
    configure(true, 1, 0);
    fill_library();
    set_param(LANE_PRODUCT_BASE + 2, 2);
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(0);
    view_cook(1);
    settle();
    write_png("home_split_idle");
}

TEST_F(HomeScreenTest, SplitCookingPicture)
{
    configure(true, 1, 0);
    fill_library();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(0);
    view_cook(1);
    settle();
    lane(0, LANE_COOKING_CANCELLABLE, 150, 180);
    lane(0, LANE_COOKING, 125, 180);
    lane(2, LANE_HOLD, 240);
    settle();
    write_png("home_split_cooking");
}

}  // namespace

namespace {

// Lanes 0..5 of a one-vat fryer with two baskets, each in another state:
// what each shows.
TEST_F(HomeScreenTest, OneVatLanesShowTheirProductsAndStates)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    struct Case {
        std::uint32_t code;
        const char* name;   // nullptr: the name is not shown
        const char* shows;  // a text the lane shows
    };
    const Case cases[] = {
        {LANE_PREHEAT, "FRIES", "PREHEAT"},
        {LANE_PREHEAT_LOW_ALARM, "NUGGETS", "LOW TEMP"},
        {LANE_HI_TEMP, "FISH", "HI TEMP"},
        {LANE_READY, "CHICKEN", nullptr},
        {LANE_HOLD, nullptr, "HOLD TIMER"},
        {LANE_HOLD_EXPIRED, nullptr, "HOLD TIMER"},
    };
    for (std::uint32_t b = 0; b < 6; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), cases[b].code);
    for (std::uint32_t b = 6; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();
    for (std::uint32_t place = 0; place < 6; ++place) {
        SCOPED_TRACE(place);
        const auto texts = texts_in(lane_area(place));
        auto has = [&texts](const char* s) { return std::find(texts.begin(), texts.end(), std::string(s)) != texts.end(); };
        if (cases[place].name != nullptr) {
            EXPECT_TRUE(has(cases[place].name));
        }
        if (cases[place].shows != nullptr) {
            EXPECT_TRUE(shown_in(texts, cases[place].shows));
        }
        EXPECT_EQ(gCook_GetLaneState(place), cases[place].code);
    }
    for (std::uint32_t place = 6; place < LANE_PLACES; ++place) EXPECT_NE(lane_button(place), 0) << place;
    EXPECT_TRUE(drawn("WEDGES"));
    EXPECT_TRUE(drawn("POPCORN"));
}

TEST_F(HomeScreenTest, SplitLanesBelongToTheirVats)
{
    configure(true, 3, 2);
    fill_library();
    set_param(LANE_STATE_BASE + 0, LANE_READY);
    set_param(LANE_STATE_BASE + 2, LANE_PREHEAT);
    set_param(LANE_STATE_BASE + 3, LANE_READY);
    start();
    // Only the left vat cooks: its lane shows, the right vat's do not.
    view_cook(0);
    settle();
    EXPECT_TRUE(drawn("FRIES"));
    EXPECT_FALSE(drawn("FISH"));
    EXPECT_FALSE(drawn("CHICKEN"));
    view_cook(1);
    settle();
    // Place 1 shows basket 2 and place 2 basket 3.
    EXPECT_EQ(gCook_PlaceToBasket(1), 2u);
    EXPECT_EQ(gCook_PlaceToBasket(2), 3u);
    auto in = [](std::uint32_t place, const char* s) {
        const auto t = texts_in(lane_area(place));
        return std::find(t.begin(), t.end(), std::string(s)) != t.end();
    };
    EXPECT_TRUE(in(0, "FRIES"));
    EXPECT_TRUE(in(1, "FISH"));
    EXPECT_TRUE(in(1, "PREHEAT"));
    EXPECT_TRUE(in(2, "CHICKEN"));
    int x0 = 0;
    int x1 = 0;
    ASSERT_TRUE(gCook_GetLanePlace(0, &x0, nullptr));
    ASSERT_TRUE(gCook_GetLanePlace(1, &x1, nullptr));
    EXPECT_LT(x0, 400);
    EXPECT_GE(x1, 400);
}

TEST_F(HomeScreenTest, ATapOnAReadyLanePublishesItsKey)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();
    published_keys();
    tap_widget(lane_button(5));
    settle();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{33}));
    EXPECT_EQ(key_clicks(), 1);
    // A second start tap waits until the vat answered (or 2 s passed).
    tap_widget(lane_button(6));
    settle();
    EXPECT_TRUE(published_keys().empty());
    tick(200);
    settle();
    tap_widget(lane_button(6));
    settle();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{35}));
}

TEST_F(HomeScreenTest, ATapOnASplitFryersLanePublishesItsBasketsKey)
{
    configure(true, 1, 0);
    fill_library();
    set_param(LANE_STATE_BASE + 0, LANE_READY);
    set_param(LANE_STATE_BASE + 2, LANE_READY);
    start();
    view_cook(0);
    view_cook(1);
    settle();
    published_keys();
    tap_widget(lane_button(1));  // place 1 shows basket 2
    settle();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{10}));
}

}  // namespace

namespace {

// One lane through a whole cook, driven as the lane's sub-machine drives it:
// each call, each redraw and each key as the vat stack would send them.
class LaneCookTest : public HomeScreenTest {
protected:
    void SetUp() override
    {
        HomeScreenTest::SetUp();
        configure(false, BASKET_CONFIG_ALL, 0);
        fill_library();
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        start();
        view_cook(1);
        settle();
        published_keys();
    }

    // What lane 0 shows over two paints of its button (the alerts blink).
    std::vector<std::string> lane0_two_paints()
    {
        std::vector<std::string> all;
        for (int i = 0; i < 2; ++i) {
            GUI_TestView_Clear();
            UI_LaneButtonInvalidate(0);
            exec();
            for (const std::string& t : texts_in(lane_area(0))) all.push_back(t);
        }
        return all;
    }

    static bool has(const std::vector<std::string>& texts, const char* s)
    {
        return std::find(texts.begin(), texts.end(), std::string(s)) != texts.end();
    }

    void tap_lane0()
    {
        tap_widget(lane_button(0));
        settle();
    }
};

TEST_F(LaneCookTest, CountDownShakeDoneAndHoldEachAcknowledgedByATap)
{
    // Start: the tap key of basket 0.
    tap_lane0();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9}));

    // The cook runs: the lane is drawn big with its count-down, the cancel
    // button shows, the other lanes of its basket step aside.
    lane(0, LANE_COOKING_CANCELLABLE, 180, 180);
    settle();
    EXPECT_EQ(gCook_IsLaneSmall(0), 0);
    EXPECT_TRUE(has(texts_in(lane_area(0)), "03:00"));
    EXPECT_EQ(gCook_GetLaneElementHidden(0, LANE_EL_CANCEL), 0u);
    EXPECT_EQ(lane_button(1), 0) << "lane 1 shares the basket";
    lane(0, LANE_COOKING_CANCELLABLE, 179);
    settle();
    EXPECT_TRUE(has(texts_in(lane_area(0)), "02:59"));
    // A tap while cooking does nothing.
    tap_lane0();
    EXPECT_TRUE(published_keys().empty());

    // Shake: the alert blinks between the word and the icon; a tap
    // acknowledges it with the same key.
    lane(0, LANE_COOKING, 150);
    lane(0, LANE_SHAKE, 120);
    settle();
    GUI_TestView_Clear();
    EXPECT_TRUE(has(lane0_two_paints(), "SHAKE"));
    tap_lane0();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9}));

    // Done: "REMOVE" blinks; the tap acknowledges it and the lane returns small.
    lane(0, LANE_COOKING, 30);
    lane(0, LANE_DONE, 0);
    settle();
    EXPECT_TRUE(has(lane0_two_paints(), "REMOVE"));
    tap_lane0();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(gCook_IsLaneSmall(0), 1);
    EXPECT_NE(lane_button(1), 0) << "the basket's other lanes are back";

    // Hold: the hold timer counts down under the lane; a tap on the holding
    // lane (once the deselection has settled) sends the key again.
    lane(0, LANE_HOLD, 300);
    settle();
    EXPECT_TRUE(has(texts_in(lane_area(0)), "HOLD TIMER"));
    EXPECT_TRUE(has(texts_in(lane_area(0)), "05:00"));
    lane(0, LANE_HOLD, 299);
    settle();
    EXPECT_TRUE(has(texts_in(lane_area(0)), "04:59"));
    tick(60);
    settle();
    tap_lane0();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9}));

    // Hold expired: the time turns red and the lane blinks; a tap acknowledges.
    tick(200);
    lane(0, LANE_HOLD_EXPIRED, 0);
    settle();
    GUI_DrawnText t{};
    ASSERT_TRUE(GUI_TestView_FindText("00:00", &t));
    EXPECT_EQ(t.color, GUI_RED);
    EXPECT_TRUE(has(lane0_two_paints(), "HOLD\nEXPIRED"));
    tap_lane0();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{9}));
}

TEST_F(LaneCookTest, TheCancelButtonSendsTheCancelKeyAndReturnsTheLaneSmall)
{
    lane(0, LANE_COOKING_CANCELLABLE, 170, 180);
    settle();
    const WM_HWIN cancel = gCook_FindLaneTimerWidget(COOK_LANE_TIMER_ID_BASE);
    ASSERT_NE(cancel, -1);
    tap_widget(cancel);
    settle();
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(NVM_paramGetValue(LANE_STATE_BASE + 0), LANE_COOKING);
    EXPECT_EQ(gCook_IsLaneSmall(0), 1);
    EXPECT_EQ(gCook_FindLaneTimerWidget(COOK_LANE_TIMER_ID_BASE), -1);
    EXPECT_EQ(gLaneProducts_GetSelectedLane(0), 0u);
}

TEST_F(LaneCookTest, ALongPressOnAReadyLaneOpensTheProductSelectionWithoutAKey)
{
    ScopedScreenHandler selection{SCREEN_PRODUCT_SELECTION, recording_handler<SCREEN_PRODUCT_SELECTION>};
    const GUI_POINT c = centre_of(lane_button(3));
    press(c.x, c.y);
    exec();
    tick(101);
    exec();
    EXPECT_EQ(gCook_GetLongPressMark(), 1);
    EXPECT_EQ(key_clicks(), 1) << "the mark clicks once";
    release(c.x, c.y);
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    EXPECT_EQ(gLaneProducts_GetProductSelectLane(), 3u);
    EXPECT_TRUE(published_keys().empty());
}

// However long past the mark the finger stays (the pressed look goes after
// 2 s, the armed flag stays), the release opens the product selection; a
// release before the mark is a tap that starts the cook.
TEST_F(LaneCookTest, AHoldOfAnyLengthPastTheMarkOpensTheProductSelection)
{
    struct Case {
        std::uint32_t ticks;
        bool selection;
    };
    for (const Case c : {Case{50, false}, Case{99, false}, Case{101, true}, Case{199, true}, Case{201, true},
                         Case{250, true}, Case{600, true}, Case{1500, true}}) {
        SCOPED_TRACE(c.ticks);
        ScopedScreenHandler selection{SCREEN_PRODUCT_SELECTION, recording_handler<SCREEN_PRODUCT_SELECTION>};
        UI_SwitchScreen(SCREEN_HOME);
        settle();
        tick(300);
        settle();
        published_keys().clear();
        const GUI_POINT p = centre_of(lane_button(3));
        press(p.x, p.y);
        exec();
        for (std::uint32_t t = 0; t < c.ticks; t += 10) {
            tick(10);
            exec();
        }
        release(p.x, p.y);
        settle();
        if (c.selection) {
            EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
            EXPECT_EQ(gLaneProducts_GetProductSelectLane(), 3u);
            EXPECT_TRUE(published_keys().empty());
        } else {
            EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
            EXPECT_EQ(published_keys().size(), 1u);
            EXPECT_EQ(gLaneProducts_IsPressed(3), 0);
        }
    }
}

// A press that ends without a key leaves the lane free, and the next long
// press opens the product selection rather than starting a cook: a press
// whose release the lane does not take (it began heating under the finger),
// one that slides off the lane, and one the lane did not take (it was still
// heating) however soon or late after the lane turned ready under the finger
// it is lifted.
TEST_F(LaneCookTest, APressEndedWithoutAKeyLeavesTheNextLongPressWhole)
{
    enum class End { lifted_while_heating, slid_off, turned_ready };
    struct Case {
        End end;
        std::uint32_t held;
    };
    for (const Case c : {Case{End::lifted_while_heating, 0}, Case{End::slid_off, 0}, Case{End::turned_ready, 0},
                         Case{End::turned_ready, 50}, Case{End::turned_ready, 150}}) {
        SCOPED_TRACE(static_cast<int>(c.end));
        SCOPED_TRACE(c.held);
        ScopedScreenHandler selection{SCREEN_PRODUCT_SELECTION, recording_handler<SCREEN_PRODUCT_SELECTION>};
        UI_SwitchScreen(SCREEN_HOME);
        settle();
        const std::uint32_t first = c.end == End::lifted_while_heating ? LANE_OFF
                                    : c.end == End::slid_off           ? LANE_READY
                                                                       : LANE_PREHEAT;
        lane(3, first, 0);
        settle();
        published_keys().clear();
        const GUI_POINT p = centre_of(lane_button(3));
        press(p.x, p.y);
        exec();
        ASSERT_EQ(gLaneProducts_IsPressed(3), c.end == End::turned_ready ? 0 : 1);
        switch (c.end) {
        case End::lifted_while_heating:
            lane(3, LANE_PREHEAT, 0);
            settle();
            release(p.x, p.y);
            break;
        case End::slid_off:
            press(p.x, 470);
            exec();
            release(p.x, 470);
            break;
        case End::turned_ready:
            lane(3, LANE_READY, 0);
            settle();
            for (std::uint32_t t = 0; t < c.held; t += 10) {
                tick(10);
                exec();
            }
            release(p.x, p.y);
            break;
        }
        settle();
        EXPECT_TRUE(published_keys().empty()) << "no cook started";
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
        EXPECT_EQ(gLaneProducts_IsPressed(3), 0);

        lane(3, LANE_READY, 0);
        settle();
        press(p.x, p.y);
        exec();
        tick(150);
        exec();
        release(p.x, p.y);
        settle();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
        EXPECT_TRUE(published_keys().empty()) << "no cook started";
    }
}

}  // namespace

namespace {

TEST_F(HomeScreenTest, TheTemperaturesAndTheHeatIndicatorFollowTheVat)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    set_param(MELT_BAND_TOP, 180);
    vat_reading(1, 1205, 3500, 1);
    start();
    // Melting: the view shows the vat's temperature and set point.
    gCookVATSpecific_SetMeltState(1);
    settle();
    EXPECT_TRUE(drawn("MELT CYCLE IN PROGRESS"));
    EXPECT_TRUE(drawn("120°F"));
    EXPECT_TRUE(drawn("350°F"));
    write_png("home_one_vat_melt");
    // The reading moves: the once-a-second refresh redraws it.
    vat_reading(1, 1312, 3500, 1);
    GUI_TestView_Clear();
    gCookVATSpecific_InvalidateTemperatures(main_window());
    exec();
    EXPECT_TRUE(drawn("131°F"));
    EXPECT_FALSE(drawn("120°F"));
    // In degrees C the same reading.
    set_param(TEMPERATURE_MODE, 0);
    GUI_TestView_Clear();
    gCookVATSpecific_InvalidateTemperatures(main_window());
    exec();
    EXPECT_TRUE(drawn("55°C"));

    // The heat indicator follows the heating relay the board reports.
    GUI_DrawnBitmap bm{};
    EXPECT_FALSE(GUI_TestView_FindBitmap("heat_indicator", &bm));
    GUI_App_HeatIndicator_Show(1);
    exec();
    ASSERT_TRUE(GUI_TestView_FindBitmap("heat_indicator", &bm));
    EXPECT_EQ(bm.rect.x0, 0);
    EXPECT_EQ(bm.rect.y0, 123);
    EXPECT_EQ(GUI_App_HeatIndicator_IsShown(1), 1);
    GUI_App_HeatIndicator_Remove(1);
    GUI_TestView_Clear();
    UI_InvalidateScreen();
    exec();
    EXPECT_FALSE(GUI_TestView_FindBitmap("heat_indicator", &bm));
    EXPECT_EQ(GUI_App_HeatIndicator_IsShown(1), 0);
}

TEST_F(HomeScreenTest, TheHeaderTemperatureButtonShowsTheTemperaturesForFiveSeconds)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    set_param(TEMPERATURE_DISPLAY, 1);
    vat_reading(1, 3452, 3500, 9);
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();
    EXPECT_FALSE(drawn("345°F"));
    // The header's list on this fryer: menu, language, filtration, temperature.
    ASSERT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3, 4}));
    tap_widget(UI_HeaderBarButton(3));
    settle();
    EXPECT_EQ(gCook_GetTempDisplayFlag(0), 0u);
    EXPECT_TRUE(drawn("345°F"));
    EXPECT_TRUE(drawn("350°F"));
    write_png("home_one_vat_temperatures");
    tick(500);
    GUI_TestView_Clear();
    settle();
    EXPECT_EQ(gCook_GetTempDisplayFlag(0), 1u);
    EXPECT_FALSE(drawn("345°F"));
}

TEST_F(HomeScreenTest, TheLanguageToggleRedrawsEveryTextInTheOtherLanguage)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    set_param(PRIMARY_LANGUAGE, 0);
    set_param(SECONDARY_LANGUAGE, LANG_GERMAN);
    set_param(CURRENT_LANGUAGE, 0);
    UI_LoadLanguage();
    const std::uint32_t codes[] = {LANE_PREHEAT, LANE_PREHEAT_LOW_ALARM, LANE_HI_TEMP, LANE_READY, LANE_HOLD, LANE_READY};
    for (std::uint32_t b = 0; b < 6; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), codes[b]);
    for (std::uint32_t b = 6; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    lane(4, LANE_HOLD, 125);
    settle();
    // The texts of the text table the screen shows, by id.
    const std::uint16_t ids[] = {15, 776, 772, 771, 439};
    for (std::uint16_t id : ids) EXPECT_TRUE(shown(UI_GetTextIn(LANG_ENGLISH, id))) << id;
    GUI_TestView_Clear();
    tap_widget(UI_HeaderBarButton(1));
    settle();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), static_cast<std::uint32_t>(LANG_GERMAN));
    EXPECT_EQ(UI_IsSecondaryLanguageShown(), 1);
    for (std::uint16_t id : ids) {
        EXPECT_TRUE(shown(UI_GetTextIn(LANG_GERMAN, id))) << id;
        EXPECT_FALSE(shown(UI_GetTextIn(LANG_ENGLISH, id))) << id;
    }
    write_png("home_one_vat_german");
    GUI_TestView_Clear();
    tap_widget(UI_HeaderBarButton(1));
    settle();
    for (std::uint16_t id : ids) EXPECT_TRUE(shown(UI_GetTextIn(LANG_ENGLISH, id))) << id;
}

}  // namespace

namespace {

// A discard-soon notice waiting while a vat cooks: the home screen's paint
// starts its timer, which opens the notice; its confirm clears it and the
// home screen does not open it again.
TEST_F(HomeScreenTest, APendingDiscardSoonNoticeOpensFromTheCookingHomeScreenOnce)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    start();
    view_cook(1);
    vat_reading(1, 3400, 3400, VAT_STATE_COOKING);
    settle();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    gDiscardSoon_SetNoticePending(1);
    UI_InvalidateScreen();
    settle();
    tick(UI_DISCARD_SOON_TICKS + 1);
    exec();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DISCARD_SOON_NOTICE);
    EXPECT_TRUE(drawn("DISCARD SOON"));
    write_png("home_opened_discard_soon_notice");
    const WM_HWIN confirm = WM_GetDialogItem(main_window(), DISCARD_SOON_CONFIRM_ID);
    ASSERT_NE(confirm, 0);
    tap_widget(confirm);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(gDiscardSoon_IsNoticePending(), 0);
    settle();
    tick(UI_DISCARD_SOON_TICKS + 1);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << "acknowledged: not opened again";
}

// TPM STATISTICS opened by the home screen's oil-quality button: back returns
// to the home screen on a full-vat fryer, to the information hub on a split
// one (and clears the shortcut there).
TEST_F(HomeScreenTest, BackFromTpmStatisticsOpenedByTheOqsButton)
{
    for (bool split : {false, true}) {
        configure(split, BASKET_CONFIG_ALL, 0);
        fill_library();
        set_param(OQS_ENABLE, 1);
        start();
        view_cook(0);
        view_cook(1);
        vat_reading(1, 3400, 3400, VAT_STATE_COOKING);
        settle();
        const WM_HWIN oqs = UI_OqsButtonWindow();
        ASSERT_NE(oqs, 0) << split;
        tap_widget(oqs);
        exec();
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_TPM_STATISTICS) << split;
        EXPECT_EQ(UI_GetOqsShortcut(), 1);
        gBackButton_Pressed();
        exec();
        EXPECT_EQ(UI_GetCurrentScreen(), split ? SCREEN_INFORMATION : SCREEN_HOME) << split;
        if (split) {
            EXPECT_EQ(UI_GetOqsShortcut(), 0);
        }
        CookTest::TearDown();
        CookTest::SetUp();
    }
}

}  // namespace
