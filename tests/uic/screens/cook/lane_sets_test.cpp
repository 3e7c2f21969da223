// The product-set buttons of the home screen: which buttons each lane
// layout shows and where, the eight actions by layout and free selection
// slot, the A/B swap with its active-set flag, and the buttons hidden while
// a lane group is in use and restored when it is free again.

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::uint32_t kButtons = 2 * LANE_SET_PAIRS;
constexpr std::uint32_t kPositionsPerGroup = 24;
constexpr std::uint32_t kSetA = 12;
constexpr std::uint32_t kGroups = 8;
constexpr std::int32_t kUntouched = 99;  // a lane product no action writes

using Action = void (*)();
constexpr std::array<Action, kButtons> kActions = {changeLaneProductsSet1, changeLaneProductsSet2, changeLaneProductsSet3,
                                                   changeLaneProductsSet4, changeLaneProductsSet5, changeLaneProductsSet6,
                                                   changeLaneProductsSet7, changeLaneProductsSet8};

class LaneSetsTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        activate_group(0);
        // Every lane position of every menu group holds its own product: the
        // product of a position tells which group and which set it came from.
        for (std::uint32_t pos = 0; pos < kGroups * kPositionsPerGroup; ++pos) {
            NVM_laneProductSet(static_cast<std::uint16_t>(pos), product_at(pos));
        }
    }

    static std::uint8_t product_at(std::uint32_t position) { return static_cast<std::uint8_t>(position % PLIB_PRODUCT_COUNT); }

    static void activate_group(std::uint32_t group)
    {
        std::array<std::uint8_t, PLIB_GROUP_COUNT> on{};
        on[group] = 1;
        NVM_groupFieldSet(2, 0, on.data(), 0);
    }

    // A full-vat fryer of the layout on the home screen, every lane ready,
    // its set buttons drawn.
    void home(std::uint32_t layout)
    {
        configure(false, BASKET_CONFIG_ALL, layout);
        fill_library();
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        start();
        view_cook(1);
        settle();
    }

    static std::vector<std::uint32_t> hidden()
    {
        const UiScreenLayout* l = gLaneProducts_GetSetLayout();
        return {l->hidden, l->hidden + l->count};
    }
    static const UiElement& element(std::uint32_t i) { return gLaneProducts_GetSetLayout()->elements[i]; }
    static WM_HWIN widget(std::uint32_t i)
    {
        return static_cast<const UiElementState*>(gLaneProducts_GetSetLayout()->runtime[i])->widget;
    }
    // The buttons that have a widget on the screen.
    static std::vector<std::uint32_t> on_screen()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < kButtons; ++i) {
            if (widget(i) != 0) out.push_back(i);
        }
        return out;
    }
    static std::int32_t lane_product(std::uint32_t lane)
    {
        return static_cast<std::int8_t>(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)));
    }
    static void mark_lanes()
    {
        for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) {
            set_param(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), static_cast<std::uint32_t>(kUntouched));
        }
    }
};

constexpr std::array<std::uint32_t, kButtons> kAllHidden = {1, 1, 1, 1, 1, 1, 1, 1};

// ---- visibility ------------------------------------------------------------------------

TEST_F(LaneSetsTest, OnlyLayoutsOneAndEightShowSetButtonsAndEightMovesTheMiddlePair)
{
    for (std::uint32_t layout = 0; layout <= 8; ++layout) {
        SCOPED_TRACE(layout);
        configure(false, BASKET_CONFIG_ALL, layout);
        gLaneProducts_InitLayout();
        std::vector<std::uint32_t> expect(kAllHidden.begin(), kAllHidden.end());
        if (layout == 1) expect = {0, 1, 0, 1, 1, 1, 1, 1};
        if (layout == 8) expect = {0, 0, 0, 1, 1, 1, 1, 1};
        EXPECT_EQ(hidden(), expect);
        const int middle_x = layout == 8 ? 294 : 207;
        EXPECT_EQ(element(1).x, middle_x);
        EXPECT_EQ(element(5).x, middle_x);
        for (std::uint32_t pair = 0; pair < LANE_SET_PAIRS; ++pair) {
            EXPECT_EQ(element(pair).y, 220) << "A buttons below";
            EXPECT_EQ(element(pair + LANE_SET_PAIRS).y, 160) << "B buttons above";
            EXPECT_EQ(element(pair).x, element(pair + LANE_SET_PAIRS).x) << "a pair shares its column";
        }
        for (std::uint32_t pair = 0; pair < LANE_SET_PAIRS; ++pair) EXPECT_EQ(gLaneProducts_GetActiveSet(pair), 0);
    }
}

TEST_F(LaneSetsTest, TheHomeScreenDrawsTheShownButtonsAtTheirPlacesWhileVatViewZeroCooks)
{
    struct Case {
        std::uint32_t layout;
        std::vector<std::uint32_t> drawn;
        std::vector<int> x;
    };
    const Case cases[] = {
        {1, {0, 2}, {7, 743}},
        {8, {0, 1, 2}, {7, 294, 743}},
        {0, {}, {}},
        {4, {}, {}},
        {7, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        home(c.layout);
        ASSERT_EQ(on_screen(), c.drawn);
        for (std::size_t n = 0; n < c.drawn.size(); ++n) {
            GUI_RECT r{};
            WM_GetWindowRect(widget(c.drawn[n]), &r);
            EXPECT_EQ(r.x0, c.x[n]);
            EXPECT_EQ(r.y0, 220);
            EXPECT_EQ(r.x1 - r.x0 + 1, 50);
            EXPECT_EQ(WM_GetId(widget(c.drawn[n])), static_cast<int>(3048 + c.drawn[n]));
            EXPECT_EQ(WM_GetCallback(widget(c.drawn[n])), gLaneProducts_OnSetButton);
        }
        UI_RouterReset();
    }
    // Another view of the vat takes them away; the cook view brings them back.
    home(1);
    gCookVATSpecific_SetVATState(0, ngVAT_PoweredOff);
    settle();
    EXPECT_TRUE(on_screen().empty());
    view_cook(1);
    settle();
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{0, 2}));
}

TEST_F(LaneSetsTest, ASplitFryerShowsNoSetButtons)
{
    configure(true, BASKET_CONFIG_ALL, 1);
    fill_library();
    start();
    view_cook(0);
    view_cook(1);
    settle();
    EXPECT_TRUE(on_screen().empty());
}

// ---- the actions -----------------------------------------------------------------------

TEST_F(LaneSetsTest, EachActionWritesItsLanesFromTheActiveGroupWhenTheirSlotsAreFree)
{
    const std::vector<std::uint32_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<std::uint32_t> left = {0, 1, 2, 3, 4, 5};
    const std::vector<std::uint32_t> right = {6, 7, 8, 9, 10, 11};
    const std::vector<std::uint32_t> left_even = {0, 2, 4};
    const std::vector<std::uint32_t> left_odd = {1, 3, 5};
    const std::vector<std::uint32_t> right_even = {6, 8, 10};
    const std::vector<std::uint32_t> right_odd = {7, 9, 11};
    const std::vector<std::uint32_t> none = {};
    constexpr int kFree = -1;
    struct Case {
        std::vector<std::uint32_t> layouts;
        std::uint32_t action;  // 1..4: the A action of set1..set4
        int busy_lane;         // a lane of a group in use, or kFree
        std::vector<std::uint32_t> lanes;
    };
    const Case cases[] = {
        // One basket of twelve: only set1, and only with every slot free.
        {{4}, 1, kFree, all},
        {{4}, 1, 9, none},
        {{4}, 2, kFree, none},
        {{4}, 3, kFree, none},
        {{4}, 4, kFree, none},
        // Two baskets of six.
        {{0, 1, 5}, 1, kFree, left},
        {{0, 1, 5}, 1, 3, none},
        {{0, 1, 5}, 1, 6, left},
        {{0, 1, 5}, 2, kFree, none},
        {{0, 1, 5}, 3, kFree, right},
        {{0, 1, 5}, 3, 11, none},
        {{0, 1, 5}, 3, 0, right},
        {{0, 1, 5}, 4, kFree, none},
        // Three baskets: the even and the odd lanes of the left half, the
        // even lanes of the right half.
        {{2, 6, 8}, 1, kFree, left_even},
        {{2, 6, 8}, 1, 4, none},
        {{2, 6, 8}, 1, 1, left_even},
        {{2, 6, 8}, 2, kFree, left_odd},
        {{2, 6, 8}, 2, 5, none},
        {{2, 6, 8}, 3, kFree, right_even},
        {{2, 6, 8}, 3, 8, none},
        {{2, 6, 8}, 4, kFree, none},
        // Four baskets: set3 serves the odd right lanes, set4 the even ones.
        {{3, 7}, 1, kFree, left_even},
        {{3, 7}, 2, kFree, left_odd},
        {{3, 7}, 2, 3, none},
        {{3, 7}, 3, kFree, right_odd},
        {{3, 7}, 3, 9, none},
        {{3, 7}, 3, 6, right_odd},
        {{3, 7}, 4, kFree, right_even},
        {{3, 7}, 4, 10, none},
        {{3, 7}, 4, 7, right_even},
    };
    for (const Case& c : cases) {
        for (std::uint32_t layout : c.layouts) {
            for (std::uint32_t group : {0u, 3u, 7u}) {
                for (bool set_a : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << "layout " << layout << " set" << (c.action + (set_a ? 0 : 4))
                                                      << " busy lane " << c.busy_lane << " group " << group);
                    configure(false, BASKET_CONFIG_ALL, layout);
                    activate_group(group);
                    if (c.busy_lane != kFree) gLaneProducts_LockLaneGroup(static_cast<std::uint32_t>(c.busy_lane));
                    mark_lanes();
                    kActions[c.action - 1 + (set_a ? 0 : LANE_SET_PAIRS)]();
                    for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) {
                        const bool written = std::find(c.lanes.begin(), c.lanes.end(), lane) != c.lanes.end();
                        const std::uint32_t position = group * kPositionsPerGroup + (set_a ? kSetA : 0) + lane;
                        EXPECT_EQ(lane_product(lane), written ? product_at(position) : kUntouched) << "lane " << lane;
                    }
                }
            }
        }
    }
}

TEST_F(LaneSetsTest, TheLastGroupReadsPositions168To191)
{
    // The last group's products, distinct from every product that a group
    // before it holds at the same place.
    for (std::uint32_t p = 0; p < kPositionsPerGroup; ++p) NVM_laneProductSet(static_cast<std::uint16_t>(168 + p), 39 - p);
    configure(false, BASKET_CONFIG_ALL, 4);
    activate_group(7);
    changeLaneProductsSet1();
    for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) EXPECT_EQ(lane_product(lane), 39 - 12 - static_cast<std::int32_t>(lane)) << lane;
    changeLaneProductsSet5();
    for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) EXPECT_EQ(lane_product(lane), 39 - static_cast<std::int32_t>(lane)) << lane;
}

// Switching a vat on the first time loads the lanes with the active group's
// set B.
TEST_F(LaneSetsTest, SwitchingOnLoadsTheActiveGroupsSetB)
{
    activate_group(3);
    gRG_EnsureActiveGroup();
    mark_lanes();
    gRG_ApplyActiveGroupOnce();
    for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane)
        EXPECT_EQ(lane_product(lane), product_at(3 * kPositionsPerGroup + lane)) << lane;
}

// ---- the buttons -------------------------------------------------------------------------

TEST_F(LaneSetsTest, ATapSwapsTheLanesSetAndShowsThePartnerButton)
{
    activate_group(2);
    home(1);
    const int clicks = key_clicks();
    // A press shows the pressed icon and changes nothing yet.
    const GUI_POINT a0 = centre_of(widget(0));
    press(a0.x, a0.y);
    exec();
    EXPECT_TRUE(GUI_TestView_FindBitmap("set_a_pressed", nullptr));
    EXPECT_EQ(lane_product(0), 0);
    release(a0.x, a0.y);
    settle();
    EXPECT_EQ(key_clicks(), clicks + 1);
    for (std::uint32_t lane = 0; lane < 6; ++lane) EXPECT_EQ(lane_product(lane), product_at(2 * 24 + 12 + lane)) << lane;
    for (std::uint32_t lane = 6; lane < LANE_PLACES; ++lane) EXPECT_EQ(lane_product(lane), static_cast<std::int32_t>(lane)) << lane;
    EXPECT_EQ(gLaneProducts_GetActiveSet(0), 1);
    EXPECT_EQ(gLaneProducts_GetActiveSet(2), 0);
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>{1, 1, 0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{2, 4}));
    GUI_RECT r{};
    WM_GetWindowRect(widget(4), &r);
    EXPECT_EQ(r.x0, 7);
    EXPECT_EQ(r.y0, 160);
    EXPECT_TRUE(GUI_TestView_FindBitmap("set_b", nullptr));

    // The B button brings set B back and the A button with it.
    tap_widget(widget(4));
    settle();
    for (std::uint32_t lane = 0; lane < 6; ++lane) EXPECT_EQ(lane_product(lane), product_at(2 * 24 + lane)) << lane;
    EXPECT_EQ(gLaneProducts_GetActiveSet(0), 0);
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{0, 2}));

    // The right pair on its own.
    tap_widget(widget(2));
    settle();
    for (std::uint32_t lane = 6; lane < LANE_PLACES; ++lane) EXPECT_EQ(lane_product(lane), product_at(2 * 24 + 12 + lane)) << lane;
    EXPECT_EQ(gLaneProducts_GetActiveSet(2), 1);
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{0, 6}));

    // A reset of the menu group: start-up visibility, every flag 0.
    gLaneProducts_ResetSetButtons();
    EXPECT_EQ(gLaneProducts_GetActiveSet(2), 0);
    EXPECT_EQ(hidden(), (std::vector<std::uint32_t>{0, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(on_screen().empty()) << "deleted until the next paint";
}

TEST_F(LaneSetsTest, APointerThatLeavesTheButtonChangesNothing)
{
    home(1);
    const int clicks = key_clicks();
    const GUI_POINT a0 = centre_of(widget(0));
    press(a0.x, a0.y);
    exec();
    GUI_TestView_Clear();
    press(400, 400);  // dragged away
    exec();
    EXPECT_TRUE(GUI_TestView_FindBitmap("set_a", nullptr)) << "the normal look again";
    EXPECT_FALSE(GUI_TestView_FindBitmap("set_a_pressed", nullptr));
    release(400, 400);
    settle();
    EXPECT_EQ(key_clicks(), clicks);
    EXPECT_EQ(lane_product(0), 0);
    EXPECT_EQ(gLaneProducts_GetActiveSet(0), 0);
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{0, 2}));
}

// ---- lane groups in use ------------------------------------------------------------------

TEST_F(LaneSetsTest, LayoutOneHidesAHalfsPairWhileOneOfItsLanesCooksAndRestoresItWithItsFlag)
{
    home(1);
    tap_widget(widget(0));  // left half on set A: its B button shows
    settle();
    ASSERT_EQ(on_screen(), (std::vector<std::uint32_t>{2, 4}));

    lane(3, LANE_COOKING_CANCELLABLE, 100, 100);
    settle();
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{2})) << "the left pair is gone, the right one stays";
    EXPECT_EQ(hidden()[0], 1u);
    EXPECT_EQ(hidden()[4], 1u);

    // Done and acknowledged: the pair is back as it was left.
    lane(3, LANE_DONE);
    settle();
    tap_widget(lane_button(3));
    settle();
    EXPECT_EQ(gLaneProducts_GetSelectedLane(1), 0u);
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{2, 4}));
    EXPECT_EQ(gLaneProducts_GetActiveSet(0), 1);
}

TEST_F(LaneSetsTest, LayoutEightHidesOnlyThePairOfTheStartedLanesGroup)
{
    home(8);
    lane(2, LANE_COOKING_CANCELLABLE, 100, 100);
    settle();
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{1, 2})) << "an even left lane hides pair 0 only";
    // The middle pair still works.
    tap_widget(widget(1));
    settle();
    for (std::uint32_t lane : {1u, 3u, 5u}) EXPECT_EQ(lane_product(lane), product_at(12 + lane)) << lane;
    EXPECT_EQ(lane_product(0), 0) << "the cooking group keeps its products";
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{2, 5}));

    lane(8, LANE_COOKING_CANCELLABLE, 100, 100);
    settle();
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{5}));

    // Freed again: each pair returns with the button its flag says.
    gLaneProducts_DeselectOtherLanes(2);
    gLaneProducts_DeselectOtherLanes(8);
    settle();
    EXPECT_EQ(on_screen(), (std::vector<std::uint32_t>{0, 2, 5}));
}

}  // namespace
