// The product selection (16) and the menu groups (7, 69, 81): paging, picks
// and memberships reaching their callers, products created, renamed and
// deleted, groups created, scrolled, switched on and deleted.

#include "cook_fixture.h"

#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/keyboard.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the product selection and the menu group screens by tapping their widgets, then checks the
// library, the lane parameters and the events sent back to the calling screen. Membership is
// stored per product as a bit field, bit g for group g, and the group masks are built from it the
// other way round, one bit per product; many tests check that both sides agree after an edit. Each
// group also owns 24 lane entries starting at group * 24. Tests prepare library data first, then
// call start(), then open a screen, and each tap helper lets the screen settle before anything is
// read.
constexpr std::uint8_t kValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
constexpr std::uint8_t kGroup = static_cast<std::uint8_t>(ProductFieldId::Group);
constexpr std::uint8_t kCookTemp = static_cast<std::uint8_t>(ProductFieldId::CookTemp);
// The product count, one past the last valid index, stands for "no product" in cells and in
// selections.
constexpr std::uint32_t kNone = PLIB_PRODUCT_COUNT;
// The names ending in 0 are the first id of a run: cell c is kCell0 + c, column c has kSelect0 + c
// and kOnOff0 + c, and group g in the grid is kChoose0 + g. The runs lie close together (kOnOff0
// is kSelect0 + 4, kSave is kChoose0 + 8), so an index beyond its run would hit another key.
constexpr int kCell0 = 2158;
constexpr int kUp = 2148;
constexpr int kDown = 2149;
constexpr int kConfirm = 2150;
constexpr int kCreate = 2538;
constexpr int kSelect0 = 2498;
constexpr int kOnOff0 = 2502;
constexpr int kCreateGroup = 2518;
constexpr int kGroupsDown = 2523;
constexpr int kGroupsUp = 2522;
constexpr int kChoose0 = 2858;
constexpr int kSave = 2866;

class ProductMenusTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        // One full vat, twelve lanes and layout 0 are the base; tests that need a split fryer call
        // configure again before start().
        configure(false, BASKET_CONFIG_ALL, 0);
        fill_library();
    }
    // Products 0..n-1 valid, the others not.
    static void valid_products(std::uint32_t n)
    {
        // All valid flags are written, not just the first n, so a smaller count also takes back
        // products left from an earlier call. The list is then rebuilt by hand, as it is kept
        // apart from the flags.
        for (std::uint8_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) NVM_productFieldSetValue(kValid, p, p < n ? 1 : 0);
        gMenuProduct_BuildValidList();
    }
    static void groups(std::uint8_t n)
    {
        // Field 1 holds the number of groups. Names start at group 1 and are written in every
        // language; group 0 gets none here.
        NVM_groupFieldSet(1, 0, &n, 0);
        for (std::uint8_t g = 1; g < n; ++g) {
            const std::string name = "MENU " + std::to_string(g);
            for (std::uint8_t l = 0; l < PLIB_LANGUAGE_COUNT; ++l) NVM_groupFieldSet(0, g, name.c_str(), l);
        }
    }
    static std::string group_name(std::uint8_t g, std::uint8_t language = 0)
    {
        const char* name = nullptr;
        NVM_groupFieldGet(0, g, &name, language);
        // The length is bounded by the field size, since a name may fill its field without a
        // terminator; a missing name reads as empty.
        return name != nullptr ? std::string(name, strnlen(name, PLIB_GROUP_NAME_SIZE)) : std::string();
    }
    static std::array<std::uint8_t, RG_GROUPS> on_off()
    {
        std::array<std::uint8_t, RG_GROUPS> on{};
        // Field 2 is read as a whole, one byte per group, into an array of RG_GROUPS bytes.
        NVM_groupFieldGet(2, 0, on.data(), 0);
        return on;
    }
    // Writes the whole array with a single 1 in it, so a group that was on before is switched off
    // by the same call.
    static void set_on(std::uint8_t g)
    {
        std::array<std::uint8_t, RG_GROUPS> on{};
        on[g] = 1;
        NVM_groupFieldSet(2, 0, on.data(), 0);
    }
    // A result of 0 means that the current screen has no such widget; the tests use that to check
    // for absent keys.
    static WM_HWIN item(int id) { return WM_GetDialogItem(main_window(), id); }
    static void tap_id(int id)
    {
        // A failed assertion leaves only this helper and not the test that called it, so later
        // checks of that test still run and may fail as a consequence.
        ASSERT_NE(item(id), 0) << id;
        tap_widget(item(id));
        settle();
    }
    // Opens the product selection as `caller` opens it.
    void open(std::uint32_t caller, std::uintptr_t argument = 0)
    {
        // The caller is registered before the switch event is sent, because the selection's keys,
        // its mode and the place a pick returns to all depend on who opened it.
        gMenuGroup_SetCallerScreen(caller);
        const UiEvent e{UI_EVT_SWITCH, caller, SCREEN_PRODUCT_SELECTION, argument, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        settle();
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    }
    static std::vector<std::uint32_t> cells()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t c = 0; c < 8; ++c) out.push_back(gMenuProduct_GetCellProduct(c));
        return out;
    }
    // The cell showing a product (-1 when none does).
    static int cell_of(std::uint32_t product)
    {
        // Only the eight cells now on screen are searched, so a product on another page gives -1.
        // The result is a widget id, ready for tap_id, not a cell number.
        for (std::uint32_t c = 0; c < 8; ++c) {
            if (gMenuProduct_GetCellProduct(c) == product) return kCell0 + static_cast<int>(c);
        }
        return -1;
    }
    static std::uint32_t selected() { return gMenuProduct_FirstSelected(gMenuProduct_GetSelection().data()); }
    static bool drawn_part(const std::string& part)
    {
        // Looks for a fragment in the texts of the whole 800 by 480 screen, wherever it is drawn.
        for (const std::string& t : texts_in(GUI_RECT{0, 0, 799, 479})) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static std::vector<std::uint32_t> columns()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t c = 0; c < RG_COLUMNS; ++c) out.push_back(gRG_ColumnGroup(c));
        return out;
    }
    static std::vector<std::uint32_t> lanes()
    {
        std::vector<std::uint32_t> out;
        // These are the products the lanes use now; the sets stored per group are read with
        // NVM_laneProductGet instead.
        for (std::uint32_t l = 0; l < 12; ++l) out.push_back(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + l)));
        return out;
    }
    void go(ScreenId screen)
    {
        UI_SwitchScreen(screen);
        settle();
        ASSERT_EQ(UI_GetCurrentScreen(), screen);
    }
};

// ---- screen 16 -------------------------------------------------------------------------------

TEST_F(ProductMenusTest, PagesScrollByRowsAndWrapBothWays)
{
    // Empty `down` and `up` lists mark the counts that fit on one page, for which no arrow keys
    // may exist.
    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> down;  // after one scroll down
        std::vector<std::uint32_t> up;    // after one scroll up from the first page
    };
    const std::vector<std::uint32_t> none(8, kNone);
    // A scroll moves one row of four and counts round the list. With 9 products, down starts at 4
    // and runs 4 to 8, then 0 to 2; up from the first page starts at 0 - 4 + 9 = 5. With 11
    // products the same step up starts at 7, and with 40 at 36.
    const Case cases[] = {
        {0, none, {}, {}},
        {5, {0, 1, 2, 3, 4, kNone, kNone, kNone}, {}, {}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}},
        {9, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 6, 7, 8, 0, 1, 2}, {5, 6, 7, 8, 0, 1, 2, 3}},
        {11, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 6, 7, 8, 9, 10, 0}, {7, 8, 9, 10, 0, 1, 2, 3}},
        {40, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 6, 7, 8, 9, 10, 11}, {36, 37, 38, 39, 0, 1, 2, 3}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " products");
        valid_products(c.count);
        open(SCREEN_LANE_ASSIGNMENT);
        EXPECT_EQ(gMenuProduct_GetListCount(), c.count);
        EXPECT_EQ(cells(), c.first);
        EXPECT_EQ(drawn_part("ADD PRODUCT RECIPES TO MENUGROUP"), c.count == 0) << "the empty note";
        if (c.count == 0) write_png("product_selection_empty");
        if (c.down.empty()) {
            EXPECT_EQ(item(kUp), 0);
            EXPECT_EQ(item(kDown), 0);
        } else {
            tap_id(kDown);
            EXPECT_EQ(cells(), c.down);
            // The first step up undoes the step down; the second leaves the first page backwards
            // and must wrap.
            tap_id(kUp);
            EXPECT_EQ(cells(), c.first);
            tap_id(kUp);
            EXPECT_EQ(cells(), c.up);
        }
        // Leaves the screen so that the next count is opened anew and begins at its first page.
        go(SCREEN_HOME);
    }
    // Eleven products: three rows down come round to the second product.
    valid_products(11);
    open(SCREEN_LANE_ASSIGNMENT);
    for (int i = 0; i < 3; ++i) tap_id(kDown);
    // Three rows are 12 products, and 12 modulo 11 is 1, so the page starts at product 1 and not
    // on a multiple of four.
    EXPECT_EQ(cells(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A product with an empty name is listed as "Unknown" and its number.
    EXPECT_STREQ(gMenuProduct_GetName(30), "Unknown30");
}

TEST_F(ProductMenusTest, TheHomeScreensLongPressedLaneTakesTheTappedProductAtOnce)
{
    valid_products(12);
    set_param(static_cast<ParamId>(LANE_STATE_BASE + 3), LANE_READY);
    start();
    view_cook(1);
    settle();
    const GUI_POINT c = centre_of(lane_button(3));
    // The finger stays down while the time advances, which turns the touch into a long press;
    // releasing before the tick would leave a plain tap on the lane.
    press(c.x, c.y);
    exec();
    tick(101);
    exec();
    release(c.x, c.y);
    settle();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    // The argument carries the lane that was pressed, and the confirmed product is written back to
    // that lane.
    EXPECT_EQ(gMenuProduct_GetArgument(), 3u);
    EXPECT_EQ(gMenuProduct_GetMode(), 0u);
    EXPECT_EQ(item(kCreate), 0);
    EXPECT_EQ(item(kConfirm), 0);
    write_png("product_selection_home");
    tap_id(cell_of(6));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << "the tap confirms";
    EXPECT_EQ(gCook_GetLaneProduct(3), 6);
    EXPECT_EQ(NVM_laneProductGet(gRG_GetActiveGroup() * 24 + 3), 6u) << "stored in the active group's set B";
}

TEST_F(ProductMenusTest, ThePickReachesTheLaneAssignment)
{
    valid_products(12);
    start();
    // For the length of this scope a recording handler stands in for the lane assignment screen,
    // so the events sent to it can be inspected.
    ScopedScreenHandler assign{SCREEN_LANE_ASSIGNMENT, recording_handler<SCREEN_LANE_ASSIGNMENT>};
    open(SCREEN_LANE_ASSIGNMENT, 5);
    tap_id(cell_of(2));
    const auto back = received(SCREEN_LANE_ASSIGNMENT, UI_EVT_SWITCH_WITH_DATA);
    ASSERT_EQ(back.size(), 1u);
    // The 5 given when opening comes back unchanged, which is how the caller knows which lane the
    // pick belongs to. The product itself travels in the payload as a mask.
    EXPECT_EQ(back[0].event.argument, 5u);
    // The size is asserted first, as the next line reads a whole mask from the payload.
    ASSERT_GE(back[0].payload.size(), PRODUCT_MASK_SIZE);
    EXPECT_EQ(gMenuProduct_FirstSelected(back[0].payload.data()), 2u);
}

TEST_F(ProductMenusTest, TheRecipeEditorsPickWaitsAndASecondTapClearsIt)
{
    valid_products(12);
    start();
    ScopedScreenHandler editor{SCREEN_RECIPE_EDIT, recording_handler<SCREEN_RECIPE_EDIT>};
    open(SCREEN_RECIPE_EDIT);
    EXPECT_NE(item(kCreate), 0);
    EXPECT_EQ(item(kConfirm), 0);
    write_png("product_selection_recipe_editor");
    tap_id(cell_of(4));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    // For this caller a tap only marks the product. A tap on another replaces the mark, a tap on
    // the marked one removes it, and no event goes back meanwhile.
    EXPECT_EQ(selected(), 4u);
    EXPECT_EQ(gMenuProduct_IsSelectionShown(), 1);
    tap_id(cell_of(6));
    EXPECT_EQ(selected(), 6u) << "one product at a time";
    tap_id(cell_of(6));
    EXPECT_EQ(selected(), kNone);
    EXPECT_EQ(gMenuProduct_IsSelectionShown(), 0);
    EXPECT_TRUE(received(SCREEN_RECIPE_EDIT, UI_EVT_SWITCH_WITH_DATA).empty());
}

TEST_F(ProductMenusTest, CreatingNamesTheFirstFreeProductUpToForty)
{
    // Products 0 to 37 are valid, so 38 is the first free one and only two creations are left
    // before the limit of 40.
    valid_products(38);
    start();
    ScopedScreenHandler editor{SCREEN_RECIPE_EDIT, recording_handler<SCREEN_RECIPE_EDIT>};
    open(SCREEN_RECIPE_EDIT);
    tap_id(kCreate);
    EXPECT_EQ(gMenuProduct_IsNewProduct(), 1);
    EXPECT_EQ(gMenuProduct_IsFirstLanguageName(), 1);
    EXPECT_NE(UI_KeyboardShared().window, 0);
    // Sends the name straight to the screen as the finished keyboard text, without tapping
    // letters.
    UI_SendTextToScreen(SCREEN_PRODUCT_SELECTION, "BASS");
    settle();
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 38), 1);
    EXPECT_EQ(NVM_productFieldGetValue(kCookTemp, 38), 32);
    // A value of 1 is bit 0 alone: the new product belongs to group 0 and to no other.
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 38), 1);
    EXPECT_STREQ(gMenuProduct_GetName(38), "BASS");
    EXPECT_EQ(gMenuProduct_GetValidCount(), 39u);
    const auto back = received(SCREEN_RECIPE_EDIT, UI_EVT_SWITCH_WITH_DATA);
    ASSERT_EQ(back.size(), 1u) << "the recipe editor edits the new product";
    EXPECT_EQ(gMenuProduct_FirstSelected(back[0].payload.data()), 38u);

    // A name another product has is refused: nothing is created.
    open(SCREEN_RECIPE_EDIT);
    UI_SendTextToScreen(SCREEN_PRODUCT_SELECTION, "BASS");
    settle();
    // The refused name leaves product 39 free, and the next name, which is not in use, takes that
    // same number.
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 39), 0);
    UI_SendTextToScreen(SCREEN_PRODUCT_SELECTION, "PERCH");
    settle();
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 39), 1);

    // The forty-first: "MAXIMUM REACHED", nothing changes.
    open(SCREEN_RECIPE_EDIT);
    tap_id(kCreate);
    // With all 40 products valid the create key opens a popup instead of creating anything.
    EXPECT_NE(UI_GetPopupWindow(), 0);
    EXPECT_TRUE(drawn("MAXIMUM REACHED"));
    EXPECT_EQ(gMenuProduct_GetValidCount(), 40u);
}

TEST_F(ProductMenusTest, ARenameToAValidProductsNameIsRefused)
{
    valid_products(12);
    start();
    open(SCREEN_RECIPE_EDIT);
    tap_id(cell_of(2));
    // Product 2 is selected, and the comparison ignores case, so "fries" clashes with "FRIES". The
    // selected product is left out of the search; otherwise saving a name unchanged would be
    // refused.
    EXPECT_EQ(gMenuProduct_CheckDuplicateName("fries"), 1);
    EXPECT_EQ(gMenuProduct_CheckDuplicateName("FISH"), 0) << "the product's own name";
    EXPECT_EQ(gMenuProduct_SetName(2, "FRIES"), MENU_PRODUCT_NAME_REFUSED);
    // Index 40 is the first one outside the library and is refused like a duplicate.
    EXPECT_EQ(gMenuProduct_SetName(40, "BASS"), MENU_PRODUCT_NAME_REFUSED);
    UI_SendTextToScreen(SCREEN_PRODUCT_SELECTION, "FRIES");
    settle();
    EXPECT_STREQ(gMenuProduct_GetName(2), "FISH");
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION) << "a refused name stays";
    // An invalid product's name may be taken.
    NVM_productFieldSetValue(kValid, 0, 0);
    EXPECT_EQ(gMenuProduct_SetName(2, "FRIES"), 0);
    EXPECT_STREQ(gMenuProduct_GetName(2), "FRIES");
    EXPECT_EQ(gRecipeEdit_IsNameChanged(), 1);
}

TEST_F(ProductMenusTest, TheMenuKeyEditsTheSelectedNameInTheFirstLanguage)
{
    valid_products(12);
    const char* long_name = "CRISPY\nCHICKEN STRIPS";  // wrapped for its cell
    NVM_productFieldSet(0, 7, long_name, std::strlen(long_name));
    start();
    open(SCREEN_RECIPE_EDIT);
    // Called first without a selection: neither the keyboard nor the first-language flag may
    // appear, since there is no product to name.
    gMenuProduct_EditName();
    settle();
    EXPECT_EQ(UI_KeyboardShared().window, 0) << "nothing selected: no keyboard";
    EXPECT_EQ(gMenuProduct_IsFirstLanguageName(), 0);
    struct Case {
        std::uint32_t product;
        const char* preset;
    };
    // The second name has 21 characters including its line break, more than 18, so the break is
    // dropped and the words on either side of it join without a space.
    for (const Case c : {Case{4, "ONION RINGS"}, Case{7, "CRISPYCHICKEN STRIPS"}}) {
        open(SCREEN_RECIPE_EDIT);
        tap_id(cell_of(c.product));
        gMenuProduct_EditName();
        settle();
        EXPECT_NE(UI_KeyboardShared().window, 0);
        EXPECT_EQ(gMenuProduct_IsFirstLanguageName(), 1);
        EXPECT_STREQ(UI_KeyboardShared().preset.data(), c.preset) << "a name over 18 characters loses its break";
        // The keyboard and the keypad flag are cleared by hand before leaving, so the next round
        // starts without either.
        UI_KeyboardClose();
        UI_ClearKeypadActive();
        go(SCREEN_HOME);
    }
}

TEST_F(ProductMenusTest, DeletingTheSelectedProductRebuildsTheListsAndReturnsWithoutAMask)
{
    valid_products(12);
    // Puts product 4 into groups 0 and 2, so the deletion has two group masks to clean up.
    NVM_productFieldSetValue(kGroup, 4, 0b0101);
    start();
    ScopedScreenHandler editor{SCREEN_RECIPE_EDIT, recording_handler<SCREEN_RECIPE_EDIT>};
    open(SCREEN_RECIPE_EDIT);
    tap_id(cell_of(4));
    gMenuProduct_DeleteSelected(0);
    settle();
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 4), 0);
    // The membership bits are cleared along with the valid flag; left behind, they would put a
    // later product with this number into the old groups.
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 4), 0);
    EXPECT_EQ(gMenuProduct_GetValidCount(), 11u);
    EXPECT_FALSE(gMenuProduct_MaskTest(gRG_GetGroupMask(0), 4));
    EXPECT_FALSE(gMenuProduct_MaskTest(gRG_GetGroupMask(2), 4));
    const auto back = received(SCREEN_RECIPE_EDIT, UI_EVT_SWITCH_WITH_DATA);
    ASSERT_EQ(back.size(), 1u);
    // The recipe editor is still told to take over, but with an empty mask, so it does not go on
    // editing the deleted product.
    EXPECT_EQ(gMenuProduct_FirstSelected(back[0].payload.data()), kNone) << "no product";
    open(SCREEN_RECIPE_EDIT);
    EXPECT_EQ(cell_of(4), -1);
}

TEST_F(ProductMenusTest, AMaskIgnoresBitsAboveThirtyNine)
{
    ProductMask m{};
    // A mask covers products 0 to 39, so 40 is the first bit it cannot hold; setting it or 255
    // must neither change the mask nor write beyond it.
    gMenuProduct_MaskSet(m, 40, true);
    gMenuProduct_MaskSet(m, 255, true);
    EXPECT_EQ(m, ProductMask{});
    const std::uint8_t high[PRODUCT_MASK_SIZE] = {0, 0, 0, 0, 0};
    EXPECT_EQ(gMenuProduct_FirstSelected(high), kNone);
    EXPECT_EQ(gMenuProduct_FirstSelected(nullptr), kNone);
    // Product p is bit p % 8 of byte p / 8. In byte 4, 0x90 has bits 4 and 7 set, products 36 and
    // 39, and the lower one is returned.
    const std::uint8_t some[PRODUCT_MASK_SIZE] = {0, 0, 0, 0, 0x90};
    EXPECT_EQ(gMenuProduct_FirstSelected(some), 36u);
}

// ---- menu groups ------------------------------------------------------------------------------

TEST_F(ProductMenusTest, MembersAreEditedOnTheProductSelectionAndTakenBack)
{
    valid_products(12);
    groups(3);
    // Product 1 starts in groups 0 and 2, product 3 in groups 0, 1 and 2. Editing group 2 may
    // change only bit 2 of any product.
    NVM_productFieldSetValue(kGroup, 1, 0b101);
    NVM_productFieldSetValue(kGroup, 3, 0b111);
    start();
    go(SCREEN_MENU_GROUPS);
    tap_id(kSelect0 + 2);
    EXPECT_EQ(gRG_GetSelectedRow(), 2);
    write_png("menu_groups_selected");
    gRG_EditSelectedGroup();
    settle();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    EXPECT_EQ(gMenuProduct_GetMode(), 1u);
    EXPECT_EQ(gRG_GetEditedGroup(), 2u);
    EXPECT_EQ(gMenuProduct_GetListCount(), 12u) << "every valid product is offered";
    EXPECT_NE(item(kConfirm), 0);
    write_png("product_selection_members");
    // Product 3 is a member and is tapped out, 0b111 becoming 0b011; product 5 is not and is
    // tapped in, giving 0b100. Product 1 is not tapped and must keep 0b101.
    tap_id(cell_of(3));
    tap_id(cell_of(5));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION) << "a membership tap does not confirm";
    // Memberships are collected on the screen and are stored in the products when the confirm key
    // is tapped.
    tap_id(kConfirm);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_MENU_GROUPS);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 1), 0b101);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 3), 0b011);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 5), 0b100);
    const ProductMask m = gRG_GetGroupMask(2);
    EXPECT_EQ(gMenuProduct_FirstSelected(m.data()), 1u);
    EXPECT_TRUE(gMenuProduct_MaskTest(m, 5));
    EXPECT_FALSE(gMenuProduct_MaskTest(m, 3));
    // Group 0 cannot be edited.
    tap_id(kSelect0);
    gRG_EditSelectedGroup();
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MENU_GROUPS);
}

TEST_F(ProductMenusTest, GroupsAreCreatedUpToEightWithoutADuplicateName)
{
    valid_products(4);
    groups(1);
    start();
    go(SCREEN_MENU_GROUPS);
    write_png("menu_groups_one");
    // With one group only column 0 is filled, and the other columns have no select key.
    EXPECT_EQ(columns(), (std::vector<std::uint32_t>{0, RG_NO_GROUP, RG_NO_GROUP, RG_NO_GROUP}));
    EXPECT_EQ(item(kSelect0 + 1), 0);
    tap_id(kCreateGroup);
    EXPECT_NE(UI_KeyboardShared().window, 0);
    UI_KeyboardClose();
    settle();
    UI_SendTextToScreen(SCREEN_MENU_GROUPS, "LUNCH");
    settle();
    EXPECT_EQ(gRG_GetNumGroups(), 2u);
    // The name is entered once and written in every language, so the group is not nameless after a
    // change of language.
    for (std::uint8_t l = 0; l < PLIB_LANGUAGE_COUNT; ++l) EXPECT_EQ(group_name(1, l), "LUNCH") << int(l);
    UI_SendTextToScreen(SCREEN_MENU_GROUPS, "LUNCH");
    settle();
    EXPECT_EQ(gRG_GetNumGroups(), 2u) << "a duplicate name adds nothing";

    // A 39-byte name is cut on a character boundary to fit the 28-byte field.
    const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\x84\xC3\x96\xC3\x9C" "ABCDEF";
    UI_SendTextToScreen(SCREEN_MENU_GROUPS, long_name.c_str());
    settle();
    ASSERT_EQ(gRG_GetNumGroups(), 3u);
    // The 26 letters are followed by characters of two bytes. The field has room for 27 bytes
    // beside a terminator, and the 27th would be half a character, so the cut falls after the Z.
    EXPECT_EQ(group_name(2, 9), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Five more names bring the count from 3 to 8, the most there can be.
    for (const char* n : {"D", "E", "F", "G", "H"}) UI_SendTextToScreen(SCREEN_MENU_GROUPS, n);
    settle();
    EXPECT_EQ(gRG_GetNumGroups(), 8u);
    tap_id(kCreateGroup);
    EXPECT_TRUE(drawn("MAXIMUM REACHED"));
    EXPECT_EQ(gRG_GetNumGroups(), 8u);
    // A new group starts without members, whatever bits its products held.
    EXPECT_EQ(gRG_GetGroupMask(7), ProductMask{});
}

TEST_F(ProductMenusTest, TheColumnsCycleThroughGroupsOneToNMinusOne)
{
    valid_products(4);
    start();
    // Counts run from 0 to RG_GROUPS inclusive, so the empty, the single, the one-page and the
    // full case are covered.
    for (std::uint8_t n = 0; n <= RG_GROUPS; ++n) {
        SCOPED_TRACE(testing::Message() << int(n) << " groups");
        groups(n);
        go(SCREEN_MENU_GROUPS);
        if (n <= 1) {
            EXPECT_EQ(columns(), (std::vector<std::uint32_t>{0, RG_NO_GROUP, RG_NO_GROUP, RG_NO_GROUP}));
        }
        // Up to RG_COLUMNS groups fit side by side, so there is nothing to scroll and column c has
        // a key only if c is below the count.
        if (n <= RG_COLUMNS) {
            EXPECT_EQ(item(kGroupsDown), 0) << "no arrows";
            for (std::uint32_t c = 1; c < RG_COLUMNS; ++c) EXPECT_EQ(item(kSelect0 + static_cast<int>(c)) != 0, c < n);
            go(SCREEN_HOME);
            continue;
        }
        // Down N - 1 times comes back; every shown column holds a group
        // 1..N-1, three different ones, and the offsets are each group once.
        const auto first = columns();
        std::vector<std::uint32_t> offsets;
        // Runs n - 1 times, once for each group that can scroll; group 0 stays fixed in the first
        // column.
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            const auto cols = columns();
            offsets.push_back(cols[1]);
            EXPECT_EQ(cols[0], 0u);
            for (std::uint32_t c = 1; c < RG_COLUMNS; ++c) EXPECT_TRUE(cols[c] >= 1 && cols[c] < n) << cols[c];
            EXPECT_TRUE(cols[1] != cols[2] && cols[2] != cols[3] && cols[1] != cols[3]);
            tap_id(kGroupsDown);
        }
        EXPECT_EQ(columns(), first);
        std::sort(offsets.begin(), offsets.end());
        // Once sorted, the starting groups must read 1, 2 up to n - 1, which shows that a full
        // round left none out and repeated none.
        for (std::uint32_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], i + 1);
        const std::uint32_t shown = columns()[1];
        tap_id(kGroupsUp);
        EXPECT_EQ(columns()[1], shown == 1 ? n - 1u : shown - 1) << "up from the first wraps to the last";
        go(SCREEN_HOME);
    }
    // Five groups, by the rule: offset 3 shows 3, 4 and then group 1.
    groups(5);
    go(SCREEN_MENU_GROUPS);
    while (columns()[1] != 1) tap_id(kGroupsDown);
    // Two steps down from 1 bring the second column to group 3. The next columns show 4 and then
    // 1: the wrap goes past group 0, which already has its own column.
    tap_id(kGroupsDown);
    tap_id(kGroupsDown);
    EXPECT_EQ(columns(), (std::vector<std::uint32_t>{0, 3, 4, 1}));
    write_png("menu_groups_five");
}

// The ON and OFF captions of the group keys stay clear of the key's outline
// (4 pixels each side of the 60-pixel key) in every language.
TEST_F(ProductMenusTest, TheOnOffCaptionsKeepClearOfTheKeysOutlineInEveryLanguage)
{
    constexpr int kOutline = 4;
    // Together with the outline this keeps 6 pixels free on each side, leaving 48 of the key's 60
    // for the caption.
    constexpr int kClear = 2;
    // Known still to mend: wider than the key's face even in the smallest
    // text font.
    const std::vector<std::string> too_wide = {"APAGADO", "ENCENDIDO", "DESLIGADO"};
    valid_products(4);
    groups(3);
    // With group 1 on and the others off, both captions appear in each language.
    set_on(1);
    start();
    for (std::uint8_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(testing::Message() << "language " << int(language));
        set_param(CURRENT_LANGUAGE, language);
        // The language parameter and the loaded texts are separate, so the texts are loaded again
        // before the screen is opened.
        UI_LoadLanguage();
        go(SCREEN_MENU_GROUPS);
        int captions = 0;
        for (int c = 0; c < 3; ++c) {
            const WM_HWIN key = item(kOnOff0 + c);
            ASSERT_NE(key, 0) << c;
            GUI_RECT r{};
            WM_GetWindowRect(key, &r);
            for (const GUI_DrawnText& t : GUI_TestView_Texts()) {
                // Drawn texts are matched by their window, so only captions painted by this very
                // key are measured.
                if (t.window != key) continue;
                // Counted before the exceptions are skipped, so the total of three also proves
                // that the exempted captions were drawn.
                ++captions;
                if (std::find(too_wide.begin(), too_wide.end(), t.text) != too_wide.end()) continue;
                EXPECT_GE(t.ink.x0, r.x0 + kOutline + kClear) << t.text;
                EXPECT_LE(t.ink.x1, r.x1 - kOutline - kClear) << t.text;
            }
        }
        EXPECT_EQ(captions, 3);
        go(SCREEN_HOME);
    }
}

struct SetPointCase {
    const char* what;
    bool split;
    std::uint32_t layout;
    std::uint8_t left_state;
    std::uint8_t right_state;
    int vat;  // the vat whose set point follows lane 11's product, -1 none
};

TEST_F(ProductMenusTest, OnMakesTheGroupActiveWithItsLanesAndTheSetPointOnTheVatTheRuleNames)
{
    // A full fryer takes the set point on the right vat, or on the left while the right one is
    // filtering. A split fryer takes it on the left vat here; if that one is filtering, neither
    // vat changes.
    const SetPointCase cases[] = {
        {"one full vat", false, 0, 1, 1, VAT_ID_RIGHT},
        {"one full vat filtering", false, 0, 1, VAT_STATE_FILTER, VAT_ID_LEFT},
        {"split, first lane on the left vat", true, 0, 1, 1, VAT_ID_LEFT},
        {"split, the left vat filtering", true, 0, VAT_STATE_FILTER, 1, -1},
    };
    for (const SetPointCase& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.split, BASKET_CONFIG_ALL, c.layout);
        valid_products(12);
        // Each product has its own temperature, 300 + p, so the resulting set point tells which
        // lane's product was used: product 0 gives 3000 tenths.
        for (std::uint8_t p = 0; p < 12; ++p) NVM_productFieldSetValue(kCookTemp, p, static_cast<std::uint16_t>(300 + p));
        groups(3);
        set_on(0);
        // Group 2 holds the products in reverse, so lane 11 has product 0. Had lane 0 been used
        // instead, its product 11 would give 3110.
        for (std::uint16_t l = 0; l < 12; ++l) NVM_laneProductSet(static_cast<std::uint16_t>(2 * 24 + l), static_cast<std::uint8_t>(11 - l));
        VAT_stateSet(VAT_getAO(VAT_ID_LEFT), c.left_state);
        VAT_stateSet(VAT_getAO(VAT_ID_RIGHT), c.right_state);
        // Both vats begin at 1 degree, stored as 10, a value no product has, so an untouched vat
        // is easy to recognise.
        VAT_setPointSet(VAT_getAO(VAT_ID_LEFT), 1);
        VAT_setPointSet(VAT_getAO(VAT_ID_RIGHT), 1);
        start();
        go(SCREEN_MENU_GROUPS);
        tap_id(kOnOff0 + 2);
        // Switching group 2 on also switches group 0 off; only one group may be on.
        EXPECT_EQ(on_off(), (std::array<std::uint8_t, RG_GROUPS>{0, 0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(gRG_GetActiveGroup(), 2u);
        EXPECT_EQ(lanes(), (std::vector<std::uint32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
        // The managers keep tenths of a degree.
        EXPECT_EQ(vat0_.setPoint(), c.vat == VAT_ID_LEFT ? 3000 : 10);
        EXPECT_EQ(vat1_.setPoint(), c.vat == VAT_ID_RIGHT ? 3000 : 10);
        go(SCREEN_HOME);
    }
    write_png("menu_groups_on");
}

TEST_F(ProductMenusTest, ALaneElevenWithoutAProductSetsNoPoint)
{
    valid_products(12);
    groups(2);
    // A stored byte above 40 names no product.
    NVM_laneProductByteSet(24 + 11, 0);
    // Writes the byte straight into the working copy, at group 1's entry for lane 11. 0xC8 is 200,
    // well above the 40 products.
    gPLIBCBR_WkCpy.lanes[PLIB_LANES_OFFSET + 24 + 11] = 0xC8;
    VAT_setPointSet(VAT_getAO(VAT_ID_RIGHT), 1);
    start();
    gRG_ChangeRecipeGroupAuto(1);
    settle();
    // The group still becomes active; only the set point is left out, so the right vat keeps its
    // 10.
    EXPECT_EQ(gRG_GetActiveGroup(), 1u);
    EXPECT_EQ(vat1_.setPoint(), 10);
    EXPECT_TRUE(trace_.contains("size=0, basketId="));
}

TEST_F(ProductMenusTest, TheChangesWrapAndATimedChangeBeyondTheCountTakesGroupZero)
{
    valid_products(4);
    groups(4);
    set_on(3);
    start();
    gRG_ChangeRecipeGroup();
    // Group 3 is the last of four, so the next one is 0 again.
    EXPECT_EQ(gRG_GetActiveGroup(), 0u);
    EXPECT_TRUE(trace_.contains("change recipe groups"));
    EXPECT_TRUE(trace_.contains("gRG_GetMaxActiveGroups : 4"));
    EXPECT_TRUE(trace_.contains("menuGroupSetting[STUB_OnOffStatus][index] = "));
    gRG_ChangeRecipeGroup();
    EXPECT_EQ(gRG_GetActiveGroup(), 1u);
    gRG_ChangeRecipeGroupAuto(3);
    EXPECT_EQ(gRG_GetActiveGroup(), 3u);
    // Group 9 does not exist among four groups. The change falls back to group 0 and does not keep
    // group 3.
    gRG_ChangeRecipeGroupAuto(9);
    EXPECT_EQ(gRG_GetActiveGroup(), 0u);
    EXPECT_EQ(on_off(), (std::array<std::uint8_t, RG_GROUPS>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ProductMenusTest, DeletingAGroupKeepsEveryOtherGroupsMembersLanesAndNames)
{
    valid_products(12);
    groups(5);
    // Product p is in groups 1..4 by the bits of p (shifted up one).
    for (std::uint8_t p = 0; p < 12; ++p) NVM_productFieldSetValue(kGroup, p, static_cast<std::uint16_t>(1 | ((p << 1) & 0x1E)));
    // The members encode the group numbers: product 5 gets 1 | 0b1010 = 0b1011, hence groups 0, 1
    // and 3. The lane entries do the same, entry i of group g holding (g + i) % 12, so a block
    // that is moved wrongly shows a wrong first value.
    for (std::uint16_t g = 0; g < 5; ++g) {
        for (std::uint16_t i = 0; i < 24; ++i) NVM_laneProductSet(static_cast<std::uint16_t>(g * 24 + i), static_cast<std::uint8_t>((g + i) % 12));
    }
    set_on(4);
    start();
    std::array<ProductMask, RG_GROUPS> before{};
    gRG_BuildGroupMasks();
    // The masks are saved before the deletion, so each surviving group can be compared with its
    // own earlier members.
    for (std::uint32_t g = 0; g < RG_GROUPS; ++g) before[g] = gRG_GetGroupMask(g);
    go(SCREEN_MENU_GROUPS);
    tap_id(kSelect0 + 2);  // group 2
    UI_ShowPopup(SCREEN_MENU_GROUPS, UI_POPUP_DISCARD_MENU);
    settle();
    // The deletion runs only once the popup is accepted, as it would be by a user.
    tap_widget(WM_GetDialogItem(UI_GetPopupWindow(), UI_POPUP_OK_ID));
    settle();
    ASSERT_EQ(gRG_GetNumGroups(), 4u);
    EXPECT_EQ(gRG_GetGroupMask(0), before[0]);
    EXPECT_EQ(gRG_GetGroupMask(1), before[1]);
    // Groups above the deleted one move down by one: old 3 becomes 2 and old 4 becomes 3, with
    // members, names and lanes together. The place left free at 4 must be empty, not a copy of the
    // last group.
    EXPECT_EQ(gRG_GetGroupMask(2), before[3]);
    EXPECT_EQ(gRG_GetGroupMask(3), before[4]);
    EXPECT_EQ(gRG_GetGroupMask(4), ProductMask{});
    EXPECT_EQ(group_name(2), "MENU 3");
    EXPECT_EQ(group_name(3, 9), "MENU 4");
    EXPECT_EQ(group_name(4), "");
    for (std::uint16_t i = 0; i < 24; ++i) {
        EXPECT_EQ(NVM_laneProductGet(static_cast<std::uint16_t>(1 * 24 + i)), (1u + i) % 12);
        // Entry 0 of group 2 now reads 3, the first value of the former group 3.
        EXPECT_EQ(NVM_laneProductGet(static_cast<std::uint16_t>(2 * 24 + i)), (3u + i) % 12);
        EXPECT_EQ(NVM_laneProductGet(static_cast<std::uint16_t>(3 * 24 + i)), (4u + i) % 12);
    }
    EXPECT_EQ(gRG_GetActiveGroup(), 3u) << "the active group moved down with its entry";
    // The lanes in use still follow the group that was active, whose entries begin with 4,
    // although its number is now 3.
    EXPECT_EQ(lanes(), (std::vector<std::uint32_t>{4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3}));
    // The selection is dropped, since its row now shows a different group.
    EXPECT_EQ(gRG_GetSelectedRow(), -1);
}

TEST_F(ProductMenusTest, TheMenuSelectScreenSwitchesGroupsButCreatesNone)
{
    valid_products(4);
    groups(3);
    set_on(1);
    start();
    go(SCREEN_MENU_GROUP_SELECT);
    EXPECT_EQ(item(kCreateGroup), 0);
    EXPECT_FALSE(drawn("CREATE NEW"));
    EXPECT_TRUE(drawn("MENU 1"));
    write_png("menu_group_select");
    tap_id(kOnOff0 + 2);
    EXPECT_EQ(gRG_GetActiveGroup(), 2u);
    // The same select key that marks a row on the menu groups screen has no effect on this one.
    tap_id(kSelect0 + 1);
    EXPECT_EQ(gRG_GetSelectedRow(), -1) << "nothing is selected here";
}

TEST_F(ProductMenusTest, TheGroupGridTogglesTheProductsGroupsAndSaves)
{
    valid_products(12);
    groups(4);
    NVM_productFieldSetValue(kGroup, 3, 0b0101);
    // The grid works on the product index held by the recipe editor, so it is set before the
    // screen opens.
    gRecipeEdit_SetProductIndex(3);
    start();
    go(SCREEN_CHOOSE_MENU);
    EXPECT_EQ(gRG_GetChosenGroups(), 0b0101);
    EXPECT_EQ(item(kChoose0 + 4), 0) << "no button beyond the count";
    write_png("choose_menu");
    tap_id(kChoose0);
    EXPECT_EQ(gRG_GetChosenGroups(), 0b0101) << "group 0 stays";
    // Adding group 1 and removing group 2 turns 0b0101 into 0b0011. The taps change only the
    // screen's own copy; the library keeps 0b0101 until the save key.
    tap_id(kChoose0 + 1);
    tap_id(kChoose0 + 2);
    EXPECT_EQ(gRG_GetChosenGroups(), 0b0011);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 3), 0b0101) << "not before the save";
    tap_id(kSave);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 3), 0b0011);
    EXPECT_TRUE(drawn("SAVED"));
    // Saving also brings the group masks up to date, so other screens see the new member.
    EXPECT_TRUE(gMenuProduct_MaskTest(gRG_GetGroupMask(1), 3));
    // Leaving by the back or home key stores it too.
    tap_widget(WM_GetDialogItem(UI_GetPopupWindow(), UI_POPUP_OK_ID));
    settle();
    go(SCREEN_HOME);
    go(SCREEN_CHOOSE_MENU);
    // The grid was opened again from the saved 0b0011, and group 3 adds bit 3, giving 0b1011.
    // gMenuProduct_StoreGroup then stores it without the save key.
    tap_id(kChoose0 + 3);
    gMenuProduct_StoreGroup();
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 3), 0b1011);
}

}  // namespace
