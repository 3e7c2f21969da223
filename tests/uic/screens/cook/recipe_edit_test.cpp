// The recipe editor (6): each row's value-editor request in both temperature
// modes, the draw clamps, conversions and time format as tables, the arrows
// at both ends, the enter rules, and saving (lanes and alert frames). The
// icon chooser (22): few icons, pages wrapping both ways, a new product.

#include "cook_fixture.h"
#include "cook_test_icons.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_icon.h"
#include "testkit/can_capture.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/value_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// alerts() filters on this identifier, so frames the firmware sends under other identifiers never
// enter the comparisons.
constexpr std::uint32_t kRecipeChangeId = 0x198;
constexpr std::uint8_t kCookTime = static_cast<std::uint8_t>(ProductFieldId::CookTime);
constexpr std::uint8_t kCookTemp = static_cast<std::uint8_t>(ProductFieldId::CookTemp);
// The two shakes on screen are the fields AlertTime and AlertTime2 in the product record. The
// casts are made here once, because the field accessors are called with the plain byte number.
constexpr std::uint8_t kShake1 = static_cast<std::uint8_t>(ProductFieldId::AlertTime);
constexpr std::uint8_t kShake2 = static_cast<std::uint8_t>(ProductFieldId::AlertTime2);
constexpr std::uint8_t kHold = static_cast<std::uint8_t>(ProductFieldId::HldTime);
constexpr std::uint8_t kInstantOn = static_cast<std::uint8_t>(ProductFieldId::InstantOn);
constexpr std::uint8_t kValid = static_cast<std::uint8_t>(ProductFieldId::Valid);

// product, alert number, old value, new value of a recipe-change frame.
using Alert = std::tuple<int, int, unsigned, unsigned>;

// Every test begins with twelve valid products, a full-vat layout, Fahrenheit and an empty editor.
// Tests then work at one of two levels: load() fills the editor's buffer directly and needs no
// screen, while start() with enter_with() goes through the real screens and taps.
class RecipeEditTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        // The editor keeps its state outside the fixture, so it is reset before and after each
        // test. Otherwise a buffer, title or flag could carry over into the next one.
        gRecipeEdit_Reset();
        configure(false, BASKET_CONFIG_ALL, 0);
        fill_library();
        // Writes the mark of every product, whatever the library fill left there. Products 0 to 11
        // become valid, which makes 12 the first free slot for a new product and leaves 20 as a
        // product on no lane. The valid list is built afterwards, so that it reflects these marks.
        for (std::uint8_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) NVM_productFieldSetValue(kValid, p, p < 12 ? 1 : 0);
        gMenuProduct_BuildValidList();
        // Mode 1 is Fahrenheit and 0 is Celsius: a set point typed as 340 in mode 1 is stored as
        // 340.
        set_param(TEMPERATURE_MODE, 1);
    }
    void TearDown() override
    {
        gRecipeEdit_Reset();
        CookTest::TearDown();
    }
    // Changes the stored record only. The editor works on its own buffer, so load() has to follow
    // before these values show in a row.
    static void product_values(std::uint8_t p, std::uint16_t cook, std::uint16_t shake1, std::uint16_t shake2)
    {
        NVM_productFieldSetValue(kCookTime, p, cook);
        NVM_productFieldSetValue(kShake1, p, shake1);
        NVM_productFieldSetValue(kShake2, p, shake2);
    }
    // The index goes first, since the load takes no argument and reads the product selected by it.
    static void load(std::uint32_t p)
    {
        gRecipeEdit_SetProductIndex(p);
        gRecipeEdit_LoadProduct();
    }
    // The product selection hands the editor its pick.
    void enter_with(std::uint32_t p)
    {
        // The pick travels as a bit mask with one bit set, not as a number. The mask is copied
        // behind the event header, and the size passed to the dispatcher counts both parts.
        ProductMask mask{};
        gMenuProduct_MaskSet(mask, p, true);
        UiEventWithData e{};
        e.event = UiEvent{UI_EVT_SWITCH_WITH_DATA, SCREEN_PRODUCT_SELECTION, SCREEN_RECIPE_EDIT, 0, UI_GetScreenWindow()};
        std::memcpy(e.payload, mask.data(), mask.size());
        UI_DispatchScreenEvent(UI_EVENT_SIZE + mask.size(), &e.event);
        settle();
        // A failed ASSERT inside a helper returns from the helper alone; the calling test runs on,
        // so later failures may only be consequences of this one.
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_EDIT);
    }
    // Gives 0 when the window has no such widget, which the tests use to check that an arrow or
    // cell is absent. The window is looked up on each call, so no handle is kept across a redraw.
    static WM_HWIN item(int id) { return WM_GetDialogItem(main_window(), id); }
    static void tap_id(int id)
    {
        ASSERT_NE(item(id), 0) << id;
        tap_widget(item(id));
        settle();
    }
    std::vector<Alert> alerts()
    {
        std::vector<Alert> out;
        // Byte 0 is not read. Old and new value are two bytes each, high byte first: 600 arrives
        // as 0x02 0x58, and 2 * 256 + 88 gives 600 again.
        for (const CanMsg& m : sent_.frames(kRecipeChangeId))
            out.emplace_back(m.data[1], m.data[2], unsigned(m.data[3] << 8 | m.data[4]), unsigned(m.data[5] << 8 | m.data[6]));
        // Emptying the capture makes each call return only what was sent since the one before.
        sent_.clear();
        return out;
    }
    static std::vector<int> lanes()
    {
        std::vector<int> out;
        for (std::uint32_t place = 0; place < LANE_PLACES; ++place) out.push_back(gCook_GetLaneProduct(place));
        return out;
    }
    CanCapture sent_;
};

// The limits depend on the product and the mode. In Celsius, 350 F becomes 176.7, shown as 177,
// and the upper limit of 375 F becomes 190.6, shown as 191. Shake 2 may not start before shake 1,
// hence its minimum of 30, and the 180 s cook time is the upper end for both shakes.
TEST_F(RecipeEditTest, EachRowsSetUpGivesTheValueEditorItsTypeAndLimits)
{
    struct Case {
        std::uint32_t row;
        std::uint32_t mode;  // TEMPERATURE_MODE
        std::uint32_t type, value, minimum, maximum, title;
    };
    // Product 2: 350 F, cook 3:00, shakes 30 and 90 s; product 5: cook 45 s.
    const Case cases[] = {
        {RECIPE_ROW_SET_POINT, 1, VALUE_EDITOR_NUMBER, 350, 32, 375, 707},
        {RECIPE_ROW_SET_POINT, 0, VALUE_EDITOR_NUMBER, 177, 0, 191, 707},
        {RECIPE_ROW_COOK_TIME, 0, VALUE_EDITOR_TIME, 180, 0, 5940, 708},
        {RECIPE_ROW_SENSITIVITY, 1, VALUE_EDITOR_LEVEL, 0, 0, 9, 686},
        {RECIPE_ROW_SHAKE_1, 1, VALUE_EDITOR_TIME, 30, 0, 180, 501},
        {RECIPE_ROW_SHAKE_2, 1, VALUE_EDITOR_TIME, 90, 30, 180, 502},
        {RECIPE_ROW_FILTER, 1, VALUE_EDITOR_ON_OFF, 0, 0, 1, 224},
        {RECIPE_ROW_HOLD_TIME, 1, VALUE_EDITOR_TIME, 0, 0, 6000, 439},
        {RECIPE_ROW_INSTANT_ON, 1, VALUE_EDITOR_TIME, 0, 0, 61, 630},
        {RECIPE_ROW_FILTER_COUNT, 0, VALUE_EDITOR_NUMBER, 0, 0, 99, 965},
    };
    product_values(2, 180, 30, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.mode);
        set_param(TEMPERATURE_MODE, c.mode);
        load(2);
        // Cleared before each row, so a flag of 1 can only come from setting up the shake 2 row
        // and not from an earlier case.
        gRecipeEdit_ClearShake2TimeEntry();
        const ValueEditorRow& r = gRecipeEdit_SetUpRow(c.row);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.minimum, c.minimum);
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_NE(r.setter, nullptr);
        EXPECT_EQ(gRecipeEdit_GetTitle(), c.title);
        EXPECT_EQ(gRecipeEdit_IsShake2TimeEntry(), c.row == RECIPE_ROW_SHAKE_2 ? 1 : 0);
    }
    // Instant-on reaches the cook time when that is a minute or less.
    product_values(5, 45, 0, 0);
    load(5);
    EXPECT_EQ(gRecipeEdit_SetUpRow(RECIPE_ROW_INSTANT_ON).maximum, 45u);
    gRecipeEdit_SetRow(RECIPE_ROW_INSTANT_ON, 20);
    EXPECT_EQ(gRecipeEdit_GetTitle(), 167u) << "the setter puts the title back";
}

// Degrees F are what is stored, rounded to the nearest whole degree: 177 C is 350.6 F and is kept
// as 351. A round trip can therefore shift a value by a degree, as 350 F is shown as 177 C and
// typing 177 stores 351.
TEST_F(RecipeEditTest, SetPointsTypedInCelsiusConvertAndStayWithinTheFryersLimit)
{
    struct Case {
        std::uint32_t mode, typed, stored;
    };
    const Case cases[] = {
        {0, 177, 351}, {0, 0, 32}, {0, 1, 34}, {0, 100, 212},
        {0, 191, 375},  // 191 C is 376 F: above the limit, kept at it
        {0, 190, 374}, {1, 340, 340}, {1, 375, 375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " typed " << c.typed);
        set_param(TEMPERATURE_MODE, c.mode);
        load(1);
        gRecipeEdit_SetUpRow(RECIPE_ROW_SET_POINT);
        gRecipeEdit_SetRow(RECIPE_ROW_SET_POINT, c.typed);
        EXPECT_EQ(gRecipeEdit_RowValue(RECIPE_ROW_SET_POINT), c.stored);
    }
    // And back: the value editor starts from the stored degrees F.
    set_param(TEMPERATURE_MODE, 0);
    // 33 F is 0.6 C and rounds up to 1. 20 F would be below zero in Celsius, but the editor's
    // value is unsigned, so it starts at 0.
    const std::pair<std::uint16_t, std::uint32_t> starts[] = {{32, 0}, {20, 0}, {33, 1}, {351, 177}, {375, 191}};
    for (const auto& [f, c] : starts) {
        // Written straight into the record, because 20 F lies below the editor's own minimum of 32
        // and could not be entered there.
        NVM_productFieldSetValue(kCookTemp, 1, f);
        load(1);
        EXPECT_EQ(gRecipeEdit_SetUpRow(RECIPE_ROW_SET_POINT).value, c) << f;
    }
}

TEST_F(RecipeEditTest, TheEditorTimeFormat)
{
    // Minutes are padded with blanks to two places and left blank when zero, while seconds keep
    // two digits: 330 s is 5 * 60 + 30, " 5:30". From 6000 s on the text grows to six characters,
    // which a buffer for "99:00" would not hold.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "  :00"}, {5, "  :05"}, {45, "  :45"}, {59, "  :59"}, {60, " 1:00"},
        {330, " 5:30"}, {599, " 9:59"}, {600, "10:00"}, {720, "12:00"}, {5940, "99:00"}, {6000, "100:00"},
    };
    for (const auto& [s, text] : cases) {
        char out[16];
        EXPECT_STREQ(gRecipeEdit_FormatTime(s, out, sizeof out), text) << s;
    }
}

// Values out of range are treated in two ways. Cook time, sensitivity, hold time and filter count
// stop at their maximum, so 6500 s becomes 5940. Shakes and instant-on drop to 0 instead: shake 1
// at 200 s exceeds the 180 s cook time, and shake 2 at 20 s comes before shake 1 at 30 s.
TEST_F(RecipeEditTest, DrawingClampsTheBufferAndPrintsEachRow)
{
    struct Case {
        std::uint32_t row;
        std::uint32_t value;  // put into the buffer through the setter
        // The degree and infinity signs are spelled as UTF-8 bytes. The literal before "F" is
        // split on purpose: F is a hex digit, and without the break the compiler would read it as
        // part of the \xB0 escape.
        const char* text;
        std::uint32_t kept;
    };
    // Cook 3:00, shakes 30 and 90 s.
    const Case cases[] = {
        {RECIPE_ROW_SET_POINT, 340, "340\xC2\xB0" "F", 340},
        {RECIPE_ROW_COOK_TIME, 45, "  :45", 45},
        {RECIPE_ROW_COOK_TIME, 6500, "99:00", 5940},
        {RECIPE_ROW_SENSITIVITY, 5, "SENSITIVITY 5-9", 5},
        {RECIPE_ROW_SENSITIVITY, 12, "SENSITIVITY 9-9", 9},
        {RECIPE_ROW_SHAKE_1, 200, "SHAKE 1    :00  - \xE2\x88\x9E", 0},
        {RECIPE_ROW_SHAKE_2, 20, "SHAKE 2    :00  - \xE2\x88\x9E", 0},
        {RECIPE_ROW_SHAKE_2, 120, "SHAKE 2   2:00  - \xE2\x88\x9E", 120},
        {RECIPE_ROW_FILTER, 1, "FILTER ON", 1},
        {RECIPE_ROW_FILTER, 0, "FILTER OFF", 0},
        {RECIPE_ROW_HOLD_TIME, 6000, "HOLD TIMER  100:00  - \xE2\x88\x9E", 6000},
        {RECIPE_ROW_HOLD_TIME, 7000, "HOLD TIMER  100:00  - \xE2\x88\x9E", 6000},
        {RECIPE_ROW_INSTANT_ON, 200, "  :00", 0},
        {RECIPE_ROW_INSTANT_ON, 61, " 1:01", 61},
        {RECIPE_ROW_FILTER_COUNT, 150, "FILTER COUNT : 99", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " value " << c.value);
        product_values(2, 180, 30, 90);
        // Loading again throws away the buffer of the case before. Without it the cook time of
        // 5940 would remain and move the limits the shake cases rely on.
        load(2);
        gRecipeEdit_SetRow(c.row, c.value);
        // The text has to be asked for before the value, because drawing the row is what brings
        // the buffer within its limits.
        EXPECT_EQ(gRecipeEdit_RowText(c.row), std::string(c.text));
        EXPECT_EQ(gRecipeEdit_RowValue(c.row), c.kept);
    }
    // A cook time lowered below the first shake clears both shakes when drawn.
    product_values(2, 180, 30, 90);
    load(2);
    gRecipeEdit_SetRow(RECIPE_ROW_COOK_TIME, 25);
    // Called for its effect, so the result is ignored. Drawing the cook time row alone is enough
    // to clear both shakes, as 30 and 90 s both lie beyond 25 s.
    gRecipeEdit_RowText(RECIPE_ROW_COOK_TIME);
    EXPECT_EQ(gRecipeEdit_RowValue(RECIPE_ROW_SHAKE_1), 0u);
    EXPECT_EQ(gRecipeEdit_RowValue(RECIPE_ROW_SHAKE_2), 0u);
}

// A plain switch from the main menu carries no product, so the editor has nothing to show and
// passes control on. The title tells the two ways of entry apart: 443 here, 167 once a pick has
// arrived.
TEST_F(RecipeEditTest, APlainSwitchGoesOnToTheProductSelectionTitledRecipes)
{
    start();
    UI_SwitchScreenFrom(SCREEN_MAIN_MENU, SCREEN_RECIPE_EDIT);
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
    EXPECT_EQ(gRecipeEdit_GetTitle(), 443u);
    EXPECT_EQ(gRecipeEdit_IsEnteredWithProduct(), 0);
    EXPECT_TRUE(drawn("RECIPES"));
}

TEST_F(RecipeEditTest, ThePickIsLoadedAndTheArrowsShowAtBothEnds)
{
    start();
    enter_with(4);
    EXPECT_EQ(gRecipeEdit_GetProductIndex(), 4u);
    EXPECT_EQ(gRecipeEdit_IsEnteredWithProduct(), 1);
    EXPECT_EQ(gRecipeEdit_GetTitle(), 167u);
    EXPECT_TRUE(drawn(gMenuProduct_GetName(4)));
    EXPECT_EQ(item(RECIPE_SCROLL_UP_ID), 0);
    EXPECT_NE(item(RECIPE_SCROLL_DOWN_ID), 0);
    for (std::uint32_t k = 0; k < RECIPE_ROWS_SHOWN; ++k) EXPECT_NE(item(RECIPE_ROW_FIRST_ID + static_cast<int>(k)), 0);
    // An arrow that leads nowhere is taken out of the window, not just greyed, so its lookup gives
    // 0. The down arrow disappears at offset 4, when the last row, the filter count, is visible.
    for (std::uint32_t offset = 1; offset <= 4; ++offset) {
        tap_id(RECIPE_SCROLL_DOWN_ID);
        EXPECT_EQ(gRecipeEdit_GetScrollOffset(), offset);
        EXPECT_NE(item(RECIPE_SCROLL_UP_ID), 0);
        EXPECT_EQ(item(RECIPE_SCROLL_DOWN_ID) != 0, offset < 4) << offset;
    }
    EXPECT_TRUE(drawn("FILTER COUNT : 0"));
    for (int offset = 3; offset >= 0; --offset) tap_id(RECIPE_SCROLL_UP_ID);
    EXPECT_EQ(gRecipeEdit_GetScrollOffset(), 0u);
    EXPECT_EQ(item(RECIPE_SCROLL_UP_ID), 0);
    EXPECT_NE(item(RECIPE_SCROLL_DOWN_ID), 0);
    // A row opens the value editor; the arrows wait while it is open.
    tap_id(RECIPE_ROW_FIRST_ID + 1);
    EXPECT_EQ(gRecipeEdit_IsPopupOpen(), 1);
    EXPECT_NE(UI_ValueEditorWindow(), 0);
    tap_widget(item(RECIPE_SCROLL_DOWN_ID));
    settle();
    EXPECT_EQ(gRecipeEdit_GetScrollOffset(), 0u);
}

// The edit of 200 s sits in the buffer until the lanes button writes it to the record. The way
// back is a plain switch too, but coming from the lane screen it returns to the product being
// edited instead of going on to the product selection.
TEST_F(RecipeEditTest, TheLanesButtonStoresTheRowsAndTheLanesComeBackToTheEditor)
{
    start();
    enter_with(4);
    gRecipeEdit_SetRow(RECIPE_ROW_COOK_TIME, 200);
    tap_id(RECIPE_LANES_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANE_ASSIGNMENT);
    EXPECT_EQ(NVM_productFieldGetValue(kCookTime, 4), 200);
    UI_SwitchScreenFrom(SCREEN_LANE_ASSIGNMENT, SCREEN_RECIPE_EDIT);
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_EDIT);
    EXPECT_TRUE(drawn(gMenuProduct_GetName(4)));
}

TEST_F(RecipeEditTest, SavingPutsTheProductAgainOnItsLanesAndAlertsExactlyTheChangedFieldsNameFirst)
{
    load(3);
    gRecipeEdit_SetNameChanged(1);
    gRecipeEdit_SetRow(RECIPE_ROW_SET_POINT, 340);
    gRecipeEdit_SetRow(RECIPE_ROW_COOK_TIME, 200);
    gRecipeEdit_SetRow(RECIPE_ROW_HOLD_TIME, 600);
    // Drops whatever was sent before the save, so that the comparison covers the save's frames
    // alone.
    sent_.clear();
    gRecipeEdit_SaveProduct();
    // Frames follow the alert number, not the order of editing: name 0, hold time 1, cook time 2,
    // set point 3. The set point was edited first and is told last. The name frame carries zeros
    // for old and new.
    EXPECT_EQ(alerts(), (std::vector<Alert>{{3, 0, 0, 0}, {3, 1, 0, 600}, {3, 2, 180, 200}, {3, 3, 350, 340}}));
    EXPECT_EQ(gRecipeEdit_IsNameChanged(), 0);
    EXPECT_EQ(NVM_productFieldGetValue(kCookTemp, 3), 340);
    EXPECT_EQ(NVM_productFieldGetValue(kHold, 3), 600);
    // Its set point differs from the others': on a full vat every lane follows.
    EXPECT_EQ(lanes(), std::vector<int>(12, 3));

    // A product on no lane changes no lane and still tells its changes.
    const std::vector<int> before = lanes();
    // Product 20 is not among the twelve valid ones and starts with a cook time of 0, which is the
    // old value in its first frame.
    load(20);
    gRecipeEdit_SetRow(RECIPE_ROW_INSTANT_ON, 0);
    gRecipeEdit_SetRow(RECIPE_ROW_COOK_TIME, 90);
    gRecipeEdit_SetRow(RECIPE_ROW_INSTANT_ON, 30);
    gRecipeEdit_SaveProduct();
    EXPECT_EQ(alerts(), (std::vector<Alert>{{20, 2, 0, 90}, {20, 11, 0, 30}}));
    EXPECT_EQ(lanes(), before);
    EXPECT_EQ(NVM_productFieldGetValue(kInstantOn, 20), 30);

    // Nothing changed: nothing sent.
    load(20);
    gRecipeEdit_SaveProduct();
    EXPECT_TRUE(alerts().empty());
}

TEST_F(RecipeEditTest, ThePagesWithTheValueEditorOfEachTypeOpen)
{
    start();
    enter_with(2);
    write_png("recipe_edit");
    struct Case {
        int row_id;
        int scroll_downs;
        const char* name;
    };
    // The scroll offset is not put back between cases, so the one that scrolls must stay last. At
    // offset 4 the second row widget shows the filter row, which is why the same id opens the time
    // editor first and the on/off editor later.
    const Case cases[] = {
        {RECIPE_ROW_FIRST_ID, 0, "recipe_edit_number"},
        {RECIPE_ROW_FIRST_ID + 1, 0, "recipe_edit_time"},
        {RECIPE_ROW_FIRST_ID + 2, 0, "recipe_edit_level"},
        {RECIPE_ROW_FIRST_ID + 1, 4, "recipe_edit_on_off"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.scroll_downs; ++i) tap_id(RECIPE_SCROLL_DOWN_ID);
        tap_id(c.row_id);
        ASSERT_NE(UI_ValueEditorWindow(), 0) << c.name;
        write_png(c.name);
        // Each type is closed by a key it offers: cancel for the level, off for the on/off choice,
        // leave for number and time. It has to be closed before the next case, since the arrows do
        // not react while it is open.
        tap_id(c.row_id == RECIPE_ROW_FIRST_ID + 2 ? VALUE_KEY_CANCEL
                                                   : (c.scroll_downs != 0 ? VALUE_KEY_OFF : VALUE_KEY_LEAVE));
        EXPECT_EQ(gRecipeEdit_IsPopupOpen(), 0) << c.name;
    }
}

// ---- the icon chooser ------------------------------------------------------------------------

class RecipeIconTest : public RecipeEditTest {
protected:
    // A library of n icons (the test pictures over again).
    static void icons(std::size_t n)
    {
        // The count is held in one byte, so n must stay at 255 or below. The pictures repeat
        // through the modulo, and the tests therefore tell icons apart by index and not by image.
        gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            GUI_BITMAP_ToStream(kCookTestIcons[i % kCookTestIconsCount].bitmap, plib_icon(gPLIBCBR_WkCpy, i).subspan(PLIB_ICON_DATA));
    }
    // Product 5 picked on the product selection, edited and saved: on to
    // the chooser.
    void open_for(std::uint8_t image)
    {
        NVM_productFieldSetValue(kImage, 5, image);
        start();
        UI_SwitchScreenFrom(SCREEN_MAIN_MENU, SCREEN_RECIPE_EDIT);
        settle();
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PRODUCT_SELECTION);
        // The cell is searched for by product, since its position depends on the list on display.
        for (std::uint32_t c = 0; c < 8; ++c) {
            if (gMenuProduct_GetCellProduct(c) == 5) tap_id(kProductCell0 + static_cast<int>(c));
        }
        enter_with(5);
        tap_id(RECIPE_SAVE_ID);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_ICON);
    }
    static std::vector<int> page()
    {
        std::vector<int> out;
        // A cell without an icon is reported as -1.
        for (std::uint32_t c = 0; c < RECIPE_ICON_CELLS; ++c) out.push_back(gRecipeIcon_CellIcon(c));
        return out;
    }
    static std::vector<int> run(int first, int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) out.push_back(first + i);
        return out;
    }
    // The member functions above can use this constant because their bodies are compiled as if the
    // class were already complete.
    static constexpr std::uint8_t kImage = static_cast<std::uint8_t>(ProductFieldId::ImageIndex);
    static constexpr int kProductCell0 = 2158;
    static constexpr int kCreate = 2538;
};

TEST_F(RecipeIconTest, FewerIconsThanCellsShowNoArrowsAndConfirmStoresTheMark)
{
    icons(3);
    open_for(1);
    // With fewer icons than cells nothing repeats: cells 0 to 2 hold the icons, the others stay
    // empty and have no widget.
    std::vector<int> expected = {0, 1, 2};
    expected.resize(RECIPE_ICON_CELLS, -1);
    EXPECT_EQ(page(), expected);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 1);
    EXPECT_EQ(item(RECIPE_ICON_FORWARD_ID), 0);
    EXPECT_EQ(item(RECIPE_ICON_BACK_ID), 0);
    EXPECT_EQ(item(RECIPE_ICON_CELL_FIRST_ID + 3), 0);
    write_png("recipe_icon_three");
    // A tap only moves the mark. The record changes on confirm, which also leaves for the menu
    // choice.
    tap_id(RECIPE_ICON_CELL_FIRST_ID + 2);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 2);
    tap_id(RECIPE_ICON_CONFIRM_ID);
    EXPECT_EQ(NVM_productFieldGetValue(kImage, 5), 2);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CHOOSE_MENU);
}

// With 23 icons and 15 cells the page starts at 0, 5, 10, then 15. From 10 on the icons run out at
// 22 and continue with 0. The marked cell is the chosen icon minus the page start, so icon 12 sits
// in cell 12, 7, then 2.
TEST_F(RecipeIconTest, PagesMoveByFiveAndWrapBothWaysKeepingTheMarkWhileOnThePage)
{
    icons(23);
    open_for(12);
    EXPECT_EQ(page(), run(0, 15));
    EXPECT_NE(item(RECIPE_ICON_FORWARD_ID), 0);
    EXPECT_NE(item(RECIPE_ICON_BACK_ID), 0);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 12);
    write_png("recipe_icon_arrows");
    tap_id(RECIPE_ICON_FORWARD_ID);
    EXPECT_EQ(page(), run(5, 15));
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 7);
    tap_id(RECIPE_ICON_FORWARD_ID);
    std::vector<int> wrapped = run(10, 13);
    wrapped.push_back(0);
    wrapped.push_back(1);
    EXPECT_EQ(page(), wrapped);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 2);
    tap_id(RECIPE_ICON_FORWARD_ID);
    EXPECT_EQ(gRecipeIcon_CellIcon(0), 15);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), -1) << "icon 12 is off the page";
    // The choice is kept separately from the mark, so paging away hides the mark without losing
    // the icon.
    EXPECT_EQ(gRecipeIcon_ChosenIcon(), 12u);
    // Back three times comes home; once more wraps to icon 18 first.
    for (int i = 0; i < 3; ++i) tap_id(RECIPE_ICON_BACK_ID);
    EXPECT_EQ(page(), run(0, 15));
    EXPECT_EQ(gRecipeIcon_MarkedCell(), 12);
    tap_id(RECIPE_ICON_BACK_ID);
    // Going back from 0 gives 0 - 5 + 23 = 18. Cells 0 to 4 then hold 18 to 22 and cell 5 starts
    // again at 0, which puts icon 21 in cell 3.
    EXPECT_EQ(gRecipeIcon_CellIcon(0), 18);
    EXPECT_EQ(gRecipeIcon_CellIcon(5), 0);
    EXPECT_EQ(gRecipeIcon_MarkedCell(), -1);
    tap_id(RECIPE_ICON_CELL_FIRST_ID + 3);
    EXPECT_EQ(gRecipeIcon_ChosenIcon(), 21u);
    // The back key keeps what is chosen.
    gRecipeIcon_RestoreProductIndex();
    EXPECT_EQ(NVM_productFieldGetValue(kImage, 5), 21);
}

TEST_F(RecipeIconTest, ANewProductGetsIconZeroUnlessACellIsChosen)
{
    icons(5);
    for (const int cell : {-1, 4}) {
        SCOPED_TRACE(cell);
        // The first round uses up slot 12, so the second new product lands in 13.
        const std::uint8_t fresh = cell < 0 ? 12 : 13;
        // The slot gets a leftover icon 3 beforehand. This proves that the 0 stored at the end is
        // written by the confirm and was not there already, and that the old icon is not marked
        // for a new product.
        NVM_productFieldSetValue(kImage, fresh, 3);
        start();
        UI_SwitchScreenFrom(SCREEN_MAIN_MENU, SCREEN_RECIPE_EDIT);
        settle();
        tap_id(kCreate);
        UI_SendTextToScreen(SCREEN_PRODUCT_SELECTION, cell < 0 ? "BASS" : "PERCH");
        settle();
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_EDIT);
        EXPECT_EQ(gRecipeEdit_GetProductIndex(), fresh);
        tap_id(RECIPE_SAVE_ID);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_ICON);
        EXPECT_EQ(gRecipeIcon_MarkedCell(), -1);
        if (cell >= 0) tap_id(RECIPE_ICON_CELL_FIRST_ID + cell);
        tap_id(RECIPE_ICON_CONFIRM_ID);
        EXPECT_EQ(NVM_productFieldGetValue(kImage, fresh), cell < 0 ? 0 : cell);
    }
}

}  // namespace
