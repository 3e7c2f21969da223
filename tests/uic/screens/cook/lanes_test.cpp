// Lanes: the basket maps, the product assignment rule, the lane states and
// their elements, times and the progress ring, the lane groups and the
// faults mended on the way (basket places, names cut to their buffers,
// indexes outside the tables, lanes staying in their vat's half).

#include "cook_fixture.h"

#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/menu_product.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives the cook screen's lanes by writing parameters, library fields and vat readings, then
// checks what the lane code answers, stores and draws. LanesTest adds nothing to CookTest;
// AssignTest puts products with differing set points on top of it, and LaneStateTest a started
// screen whose lanes are all ready. A typical test runs configure, fill_library, start, view_cook
// and settle in that order, because the screen is built from parameters already in place. Lane
// state lives in two places, the stored parameter and the lane on screen, and several tests check
// that the two part or meet when they should.
class LanesTest : public CookTest {};

// ---- basket maps ----------------------------------------------------------------------

TEST_F(LanesTest, BasketMapsByConfiguration)
{
    // The two arrays are inverse maps: if basket b sits at place p, then place_to_basket[p] is b.
    // An entry of 255 means that the basket has no place, or the place no basket.
    struct Case {
        std::uint32_t config;
        std::uint32_t lanes;
        std::array<std::uint32_t, 4> basket_to_place;
        std::array<std::uint32_t, 4> place_to_basket;
    };
    // With configuration 3, baskets 0, 2 and 3 are shown, so basket 2 takes place 1 and basket 3
    // takes place 2; read back, places 0 to 2 give baskets 0, 2 and 3. The case with all lanes
    // stands last because the check after the loop relies on its maps still being loaded.
    const Case cases[] = {
        {0, 1, {0, 255, 255, 255}, {0, 255, 255, 255}},
        {1, 2, {0, 255, 1, 255}, {0, 2, 255, 255}},
        {2, 3, {0, 1, 2, 255}, {0, 1, 2, 255}},
        {3, 3, {0, 255, 1, 2}, {0, 2, 3, 255}},
        {BASKET_CONFIG_ALL, 12, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        set_param(BASKET_CONFIG, c.config);
        // Writing the parameter is followed by an explicit load; the maps are read only after it.
        gCook_LoadBasketConfig();
        EXPECT_EQ(gCook_LaneCount(), c.lanes);
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(gCook_BasketToLanePosition(i), c.basket_to_place[i]) << i;
            EXPECT_EQ(gCook_PlaceToBasket(i), c.place_to_basket[i]) << i;
        }
        // Baskets and places 4..11 exist only with twelve lanes shown; a
        // basket that is not shown reaches no lane (lane 0 least of all).
        for (std::uint32_t i = 4; i < LANE_PLACES; ++i) {
            EXPECT_EQ(gCook_BasketToLanePosition(i), c.config == BASKET_CONFIG_ALL ? i : LANE_NO_PLACE) << i;
        }
        // Index 12 is the first one past the tables and 200 lies far outside; both must answer "no
        // place" instead of reading beyond the arrays.
        EXPECT_EQ(gCook_BasketToLanePosition(12), LANE_NO_PLACE);
        EXPECT_EQ(gCook_PlaceToBasket(200), LANE_NO_PLACE);
    }
    // An unknown configuration keeps the maps selected before; 12 lanes shown.
    set_param(BASKET_CONFIG, 7);
    gCook_LoadBasketConfig();
    EXPECT_EQ(gCook_LaneCount(), 12u);
    // Place 1 gives basket 1 from the maps of the last case; configuration 1 or 3 would have given
    // basket 2.
    EXPECT_EQ(gCook_PlaceToBasket(1), 1u);
}

// ---- the product assignment rule --------------------------------------------------------

class AssignTest : public LanesTest {
protected:
    // Products 20 to 23 get 340 and product 24 gets 351, against the 350 of the vat readings in
    // these tests. That gives one set point that clearly differs and one that differs only in
    // Fahrenheit.
    void SetUp() override
    {
        LanesTest::SetUp();
        fill_library();
        for (std::uint8_t p = 20; p < 24; ++p) NVM_productFieldSetValue(3, p, 340);
        NVM_productFieldSetValue(3, 24, 351);
        gCook_LoadBasketConfig();
    }
    // The stored byte is read as signed, so 0xFF comes back as -1 and cannot be taken for a
    // product number.
    static std::int32_t lane_product(std::uint32_t basket)
    {
        return static_cast<std::int8_t>(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + basket)));
    }
};

TEST_F(AssignTest, AOneVatFryerSharesOneSetPoint)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    // The reading is in tenths of a degree: vat 1 stands at 350 with a set point of 350. The last
    // argument is the vat's state, here one that still lets the set point change.
    vat_reading(1, 3500, 3500, 3);
    // Same set point: only the lane changes.
    EXPECT_EQ(gCook_AssignProductToLane(4, 11, LANE_ASSIGN_FROM_PARAMETERS), 0);
    EXPECT_EQ(lane_product(4), 11);
    // The neighbouring lane keeps product 5, the number it had before, so the assignment touched
    // lane 4 alone.
    EXPECT_EQ(lane_product(5), 5);
    // Another set point: every lane of the vat takes the product, and the
    // menu group's lane positions too.
    EXPECT_EQ(gCook_AssignProductToLane(4, 20, LANE_ASSIGN_FROM_PARAMETERS), 0);
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) EXPECT_EQ(lane_product(b), 20) << b;
    // Entries 0 and 23 are the two ends of the 24 entries that belong to group 0, so checking both
    // shows that the whole block was written.
    EXPECT_EQ(NVM_laneProductGet(0), 20);
    EXPECT_EQ(NVM_laneProductGet(23), 20);
    EXPECT_TRUE(trace_.contains("vat ui 1 signal 750")) << "the vat is asked to take the new set point";
}

TEST_F(AssignTest, ACookingVatRefusesAnotherSetPointButTakesAnEqualOneInCelsius)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    // State 9 is the cooking vat. It refuses product 20, since 340 F is 171 C and the vat holds
    // 350 F, which is 177 C. Product 24 passes, because (351 - 32) * 5 / 9 = 177.2 and (350 - 32)
    // * 5 / 9 = 176.7 both round to 177.
    vat_reading(1, 3500, 3500, 9);
    EXPECT_EQ(gCook_AssignProductToLane(2, 20, LANE_ASSIGN_FROM_PARAMETERS), -1);
    EXPECT_EQ(lane_product(2), 2) << "nothing is stored";
    EXPECT_EQ(gCook_AssignProductToLane(2, 24, LANE_ASSIGN_FROM_PARAMETERS), 0) << "351 F and 350 F are both 177 C";
    EXPECT_EQ(lane_product(2), 24);
}

TEST_F(AssignTest, EachHalfOfASplitFryerKeepsToItsBaskets)
{
    configure(true, BASKET_CONFIG_ALL, 3);
    vat_reading(0, 3500, 3500, 3);
    vat_reading(1, 3500, 3500, 3);
    gCook_AssignProductToLane(0, 20, LANE_ASSIGN_FROM_PARAMETERS);
    EXPECT_EQ(lane_product(0), 20);
    EXPECT_EQ(lane_product(1), 20) << "the left vat's other basket";
    // Baskets 2 to 11 still hold their own numbers, so the left vat's change of set point did not
    // cross into the right half.
    for (std::uint32_t b = 2; b < LANE_PLACES; ++b) EXPECT_EQ(lane_product(b), static_cast<std::int32_t>(b)) << b;
    gCook_AssignProductToLane(3, 21, LANE_ASSIGN_FROM_PARAMETERS);
    EXPECT_EQ(lane_product(2), 21);
    EXPECT_EQ(lane_product(3), 21);
    EXPECT_EQ(lane_product(0), 20);
    // The right vat's change reaches baskets 2 and 3 and stops there; basket 4 is left alone.
    EXPECT_EQ(lane_product(4), 4);
}

TEST_F(AssignTest, APlaceWithoutBasketIsRefusedAndPublishesNothing)
{
    // Configuration 1 fills places 0 and 1 only, so place 3 has no basket, while 12 is outside the
    // table altogether. Both are refused before the update flag is raised.
    configure(false, 1, 0);
    EXPECT_EQ(gCook_AssignProductToLane(3, 1, LANE_ASSIGN_FROM_PARAMETERS), -1);
    EXPECT_EQ(gCook_AssignProductToLane(12, 1, LANE_ASSIGN_FROM_PARAMETERS), -1);
    EXPECT_EQ(GUI_App_GetProductUpdateFlag(), 0);
}

// ---- times and the ring ---------------------------------------------------------------

TEST(LaneTimes, MinutesAndSecondsAsTheLaneShowsThem)
{
    // Minutes have at least two digits but may grow to three: 6000 s is 100 minutes. A negative
    // time is shown as zero, not with a sign.
    const std::pair<std::int32_t, const char*> cases[] = {
        {599, "09:59"}, {600, "10:00"}, {6000, "100:00"}, {0, "00:00"}, {-5, "00:00"}, {65, "01:05"}, {1, "00:01"}};
    for (const auto& [seconds, text] : cases) {
        char out[9];
        gCook_FormatLaneTime(seconds, out, sizeof out);
        EXPECT_STREQ(out, text) << seconds;
    }
    // Four bytes hold three characters and the terminator, so the six characters of "100:00" must
    // be cut without writing past the end.
    char small[4];
    gCook_FormatLaneTime(6000, small, sizeof small);
    EXPECT_EQ(std::strlen(small), 3u) << "cut to the buffer";
}

TEST(LaneRing, LitSegmentsAreClampedAndNeverWrap)
{
    // The expected values fit 1 + percent * 28 / 100 in whole numbers, held between 1 and 28. So
    // 50 gives 1 + 14 = 15 and 99 gives 1 + 27 = 28; 100 would give 29 and is held at 28, and -20
    // is raised to 1.
    const std::pair<std::int32_t, int> cases[] = {{0, 1}, {50, 15}, {99, 28}, {100, 28}, {150, 28}, {-20, 1}};
    for (const auto& [percent, lit] : cases) EXPECT_EQ(gCook_RingLitSegments(percent), lit) << percent;
}

TEST_F(LanesTest, ProgressIsZeroWhileTheRemainingTimeIsNotBelowTheTotal)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    // Progress is the elapsed share of the total: with 90 of 180 seconds left it is 50. A
    // remaining time of 200 would make it negative, so it is held at 0.
    gCook_SetLaneTotalTime(0, 180);
    gCook_SetLaneRemainingTime(0, 180);
    EXPECT_EQ(gCook_GetLaneProgressPercent(0), 0);
    gCook_SetLaneRemainingTime(0, 200);
    EXPECT_EQ(gCook_GetLaneProgressPercent(0), 0);
    gCook_SetLaneRemainingTime(0, 90);
    EXPECT_EQ(gCook_GetLaneProgressPercent(0), 50);
    EXPECT_EQ(gCook_SetLaneRemainingTime(15, 10), LANE_NO_PLACE);
}

// ---- lane states --------------------------------------------------------------------

class LaneStateTest : public LanesTest {
protected:
    void SetUp() override
    {
        LanesTest::SetUp();
        configure(false, BASKET_CONFIG_ALL, 0);
        fill_library();
        // The states are stored before start(), so the lanes come up ready and a later change of
        // state is the only one a test sees.
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        start();
        view_cook(1);
        settle();
    }
    // Packs the visible elements of a lane into one byte, bit e standing for element e, so a whole
    // lane is compared in one check. A hidden flag of 0 means shown.
    static std::uint8_t shown_mask(std::uint32_t place)
    {
        std::uint8_t m = 0;
        for (std::uint32_t e = 0; e < LANE_ELEMENTS; ++e) {
            if (gCook_GetLaneElementHidden(place, e) == 0) m = static_cast<std::uint8_t>(m | (1U << e));
        }
        return m;
    }
};

TEST_F(LaneStateTest, EachCodeShowsItsElementsAndSetsItsTimerAndIcon)
{
    // Read from the right, bit 0 being element 0: plain shows elements 1 and 2, cooking adds
    // element 0, cancel adds element 3 as well, and holding shows 1, 4, 5 and 6.
    constexpr std::uint8_t plain = 0b0000110, cooking = 0b0000111, cancel = 0b0001111, holding = 0b1110010;
    struct Case {
        std::uint32_t code;
        std::uint8_t shown;
        bool timer;
        bool icon_disabled;
    };
    const Case cases[] = {
        {LANE_PREHEAT, plain, true, false},        {LANE_PREHEAT_LOW_ALARM, plain, true, false},
        {LANE_HI_TEMP, plain, true, false},        {LANE_READY, plain, false, false},
        {LANE_COOKING_CANCELLABLE, cancel, false, true}, {LANE_COOKING, cooking, false, true},
        {LANE_SHAKE_CANCELLABLE, cancel, false, true},   {LANE_SHAKE, cooking, false, true},
        {LANE_DONE, cooking, false, true},         {LANE_HOLD, holding, false, false},
        {LANE_HOLD_PREHEAT, holding, true, false}, {LANE_HOLD_EXPIRED, holding, false, false},
        {LANE_OFF, plain, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        gCook_SetLaneState(6, c.code);
        EXPECT_EQ(NVM_paramGetValue(LANE_STATE_BASE + 6), c.code);
        EXPECT_EQ(gCook_GetLaneState(6), c.code);
        EXPECT_EQ(shown_mask(6), c.shown);
        EXPECT_EQ(gCook_GetLaneRefreshTimer(6) != 0, c.timer);
        EXPECT_EQ(gCook_GetLaneFlagBit1(6), c.icon_disabled ? 1 : 0);
        // Leave the cook's selection for the next code.
        gCook_SetLaneState(6, LANE_READY);
    }
}

TEST_F(LaneStateTest, AStateForABasketNotShownIsOnlyStored)
{
    // Configuration 1 gives basket 1 no place. The screen is started again because SetUp built it
    // with all twelve lanes.
    configure(false, 1, 0);
    start();
    view_cook(1);
    settle();
    gCook_SetLaneState(1, LANE_PREHEAT);
    EXPECT_EQ(NVM_paramGetValue(LANE_STATE_BASE + 1), LANE_PREHEAT);
    // Lane 0 must stay as it was: a basket without a place must not fall back to the first lane.
    EXPECT_EQ(gCook_GetLaneState(0), LANE_READY);
    EXPECT_EQ(gCook_GetLaneRefreshTimer(0), 0);
    // A basket outside the table changes nothing at all.
    gCook_SetLaneState(12, LANE_PREHEAT);
    EXPECT_EQ(NVM_paramGetValue(LANE_STATE_BASE + 12), 0u);
}

TEST_F(LaneStateTest, AStateWhileTheVatShowsItsErrorViewWaitsForTheNextViewChange)
{
    // While the error view is up, a new state goes to the parameter only and the lane keeps its
    // old one. Withdrawing the error and putting the vat back in its cook state makes the lane
    // take up the stored code.
    UI_VatErrorViewRequest(1, 8, 1, 0);
    ASSERT_EQ(UI_IsVatErrorShown(0), 1);
    gCook_SetLaneState(3, LANE_HOLD);
    EXPECT_EQ(NVM_paramGetValue(LANE_STATE_BASE + 3), LANE_HOLD);
    EXPECT_EQ(gCook_GetLaneState(3), LANE_READY);
    UI_VatErrorViewRequest(0, 8, 1, 4);
    gCookVATSpecific_SetVATState(0, ngVAT_CookState);
    EXPECT_EQ(gCook_GetLaneState(3), LANE_HOLD);
}

TEST_F(LaneStateTest, ARepeatedCodeRedrawsOnlyTheLanesTimer)
{
    lane(4, LANE_HOLD, 300);
    exec();
    lane(4, LANE_HOLD, 299);
    // The recorded drawing is emptied between the two updates, so what is found afterwards comes
    // from the change from 300 to 299 seconds (04:59) alone.
    GUI_TestView_Clear();
    exec();
    EXPECT_TRUE(drawn("04:59"));
    EXPECT_FALSE(drawn("FRIES")) << "the other lanes are not drawn again";
}

TEST_F(LaneStateTest, WithoutAFreeSoftTimerAPreheatingLaneHasNoRefreshUntilItsTimerIsDeletedAgain)
{
    std::vector<int> taken;
    // Takes soft timers until none is left, keeping the handles so that they can be given back
    // below.
    for (int s; (s = TIMER_Create(TIMER_TYPE_ONE_SHOT, 1000, nullptr)) > 0;) taken.push_back(s);
    gCook_SetLaneState(2, LANE_PREHEAT);
    // The field has three meanings: 0 for no timer, above 0 a handle, below 0 a failed creation.
    // The failure mark stays through a change from one preheating code to another, even with
    // timers free again; only a state without a timer, here LANE_READY, clears it and lets the
    // next preheat try again.
    EXPECT_LT(gCook_GetLaneRefreshTimer(2), 0);
    for (int s : taken) TIMER_Delete(s);
    gCook_SetLaneState(2, LANE_PREHEAT_LOW_ALARM);
    EXPECT_LT(gCook_GetLaneRefreshTimer(2), 0) << "no retry while the failure is held";
    gCook_SetLaneState(2, LANE_READY);
    gCook_SetLaneState(2, LANE_PREHEAT);
    EXPECT_GT(gCook_GetLaneRefreshTimer(2), 0);
}

TEST_F(LaneStateTest, PreheatingLanesShowTheirVatsHeatAsAPercentage)
{
    configure(false, BASKET_CONFIG_ALL, 3);
    start();
    view_cook(1);
    // Vat 1 stands at 175.0 with a set point of 350.0, which is 50 percent.
    vat_reading(1, 1750, 3500, 3);
    lane(0, LANE_COOKING_CANCELLABLE, 100, 100);  // a big lane
    lane(0, LANE_READY);
    lane(1, LANE_COOKING_CANCELLABLE, 100, 100);
    gCook_SetLaneState(1, LANE_PREHEAT);
    tick(101);
    EXPECT_EQ(gCook_GetPreheatPercent(1), 50u);
    // Lane 11 is not preheating yet reads the same 50, because the figure follows the vat and not
    // the lane's own state.
    EXPECT_EQ(gCook_GetPreheatPercent(11), 50u);
}

// ---- lane groups ------------------------------------------------------------------------

TEST_F(LanesTest, LaneGroupsByLayout)
{
    // `hidden` lists the lanes that must vanish when lane `started` begins to cook; lanes not
    // listed must stay visible.
    struct Case {
        std::uint32_t layout;
        std::uint32_t started;
        std::vector<std::uint32_t> hidden;
    };
    // The group that gives way depends on the layout: in layout 4 lane 7 hides all eleven others,
    // while in layout 0 lane 8 hides only the rest of lanes 6 to 11.
    const Case cases[] = {
        {4, 7, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}},
        {2, 0, {2, 4}},
        {3, 7, {9, 11}},
        {0, 8, {6, 7, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        configure(false, BASKET_CONFIG_ALL, c.layout);
        fill_library();
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        start();
        view_cook(1);
        settle();
        lane(c.started, LANE_COOKING_CANCELLABLE, 100, 100);
        for (std::uint32_t l = 0; l < LANE_PLACES; ++l) {
            const bool expect = std::find(c.hidden.begin(), c.hidden.end(), l) != c.hidden.end();
            EXPECT_EQ(gLaneProducts_IsLaneHidden(l), expect ? 1 : 0) << l;
        }
        // The selection is kept one-based, so starting lane 7 is read back as 8.
        EXPECT_EQ(gLaneProducts_GetSelectedLane(gLaneProducts_SlotOf(c.started)), c.started + 1);
        // The done lane's tap brings them back.
        lane(c.started, LANE_DONE);
        settle();
        tap_widget(lane_button(c.started));
        settle();
        for (std::uint32_t l = 0; l < LANE_PLACES; ++l) EXPECT_EQ(gLaneProducts_IsLaneHidden(l), 0) << l;
        // Resets the router so that the next layout starts its screen afresh.
        UI_RouterReset();
    }
}

TEST_F(LanesTest, WithOneLanePerBasketNoLaneHidesAnotherAndLanesKeepTheirHalf)
{
    // A split fryer with baskets 0 and 2 shown: basket 0 is place 0 on the left, basket 2 is place
    // 1 on the right. Both vats need their cook view before either lane can be checked.
    configure(true, 1, 0);
    fill_library();
    set_param(LANE_STATE_BASE + 0, LANE_READY);
    set_param(LANE_STATE_BASE + 2, LANE_READY);
    start();
    view_cook(0);
    view_cook(1);
    settle();
    int x = 0;
    ASSERT_TRUE(gCook_GetLanePlace(1, &x, nullptr));
    // The screen is 800 pixels wide, so 550 lies in the right half.
    EXPECT_EQ(x, 550);
    lane(2, LANE_COOKING_CANCELLABLE, 100, 100);
    settle();
    EXPECT_EQ(gLaneProducts_IsLaneHidden(0), 0) << "the left vat's lane stays";
    EXPECT_NE(lane_button(0), 0);
    EXPECT_EQ(gCook_IsLaneSmall(1), 0);
    // Cancelled: the lane returns small where it was, in the right half.
    ASSERT_NE(gCook_FindLaneTimerWidget(COOK_LANE_TIMER_ID_BASE + 1), -1);
    tap_widget(gCook_FindLaneTimerWidget(COOK_LANE_TIMER_ID_BASE + 1));
    settle();
    ASSERT_TRUE(gCook_GetLanePlace(1, &x, nullptr));
    EXPECT_EQ(x, 550);
    // Cancelling publishes key 11 exactly once and nothing else.
    EXPECT_EQ(published_keys(), (std::vector<std::uint32_t>{11}));
}

// ---- names ------------------------------------------------------------------------------

TEST_F(LanesTest, ALongNameIsCutOnACharacterBoundary)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    fill_library();
    // 19 two-byte characters: 38 bytes, then "XYZ" and more two-byte ones.
    std::string name;
    for (int i = 0; i < 19; ++i) name += "É";
    name += "ÉÉÉÉÉÉÉÉÉ";
    // Makes sure the library can hold the name, so that the shortening seen below comes from the
    // menu's smaller buffer. The name is 28 characters of two bytes, 56 bytes, hence an odd length
    // would mean a split character.
    ASSERT_LE(name.size(), PROD_NAME_MAX);
    NVM_productFieldSet(0, 3, name.data(), name.size());
    const char* got = gMenuProduct_GetName(3);
    EXPECT_LT(std::strlen(got), MENU_PRODUCT_NAME_SIZE);
    EXPECT_EQ(std::strlen(got) % 2, 0u) << "no half character";
    // What remains must be an unchanged beginning of the stored name.
    EXPECT_EQ(name.compare(0, std::strlen(got), got), 0);
    // An empty name reads "Unknown" and the number.
    const char empty[1] = {0};
    NVM_productFieldSet(0, 5, empty, 0);
    EXPECT_STREQ(gMenuProduct_GetName(5), "Unknown5");
}

}  // namespace
