// The language screens: the list's mark and pages, each slot with and
// without a change, and what follows on the display and the bus.

#include "setting_fixture.h"

#include "params/param_ids.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

namespace {

// Drives the language screen and its list by taps, then checks the stored parameters, the language
// loaded, the drawn text and the notices sent. A test seeds the three language parameters, opens
// the list for one slot, pages forward to a row and taps it. The list numbers its rows on its own,
// so a row and the language stored for it are different numbers: row 6 stores language 5. The slot
// chosen with the list screen decides which parameter a row changes, and the current language
// follows only if that slot is the one shown.
class LanguageTest : public SettingScreenTest {
protected:
    // Writes all three parameters before loading, so that the language loaded and the toggle are
    // worked out from the new values and not from those of the case before.
    static void set_languages(std::uint32_t primary, std::uint32_t secondary, std::uint32_t current)
    {
        set_param(PRIMARY_LANGUAGE, primary);
        set_param(SECONDARY_LANGUAGE, secondary);
        set_param(CURRENT_LANGUAGE, current);
        UI_LoadLanguage();
        UI_UpdateLanguageToggle();
    }
    // Opens the list for a slot from screen 20.
    static void open_list(int slot_id)
    {
        // A failed ASSERT returns from this helper only. The calling test runs on, so its later
        // failures may just follow from the list not being open.
        go(SCREEN_LANGUAGE);
        tap_id(slot_id);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_LANGUAGE_LIST);
    }
    // Only pages forward, and the loop ends only once the page is reached, so the page asked for
    // must be one the list has (1 to 3).
    static void to_page(std::uint8_t page)
    {
        while (gLanguage_GetPage() < page) tap_id(STATS_NEXT_PAGE_ID);
    }
    // Gives the first marked row of the whole list, whichever page is shown. With no mark it gives
    // LANGUAGE_ROWS, which equals no valid row, so a lost mark fails the comparison.
    static std::size_t marked_row()
    {
        for (std::size_t row = 0; row < LANGUAGE_ROWS; ++row)
            if (gLanguage_IsRowMarked(row) != 0) return row;
        return LANGUAGE_ROWS;
    }
    // Widget ids count on through the pages, so row 8 has the first id plus 8 although it is drawn
    // first on page 3. The page holding the row must be shown before the tap.
    static void tap_row(std::size_t row) { tap_id(LANGUAGE_FIRST_ROW_ID + static_cast<int>(row)); }
};

TEST_F(LanguageTest, TheListOpensOnPageOneWithTheStoredLanguageMarked)
{
    struct Case {
        int slot_id;
        std::uint32_t primary;
        std::uint32_t secondary;
        // A row of the list, not a language number: language 9 is row 1, 3 is row 2, 2 is row 4
        // and 7 is row 8. Numbers without a row, here 12 and 255, fall back to row 0.
        std::size_t marked;
    };
    const Case cases[] = {
        {LANGUAGE_PRIMARY_ID, 9, 0, 1},     // 日本語
        {LANGUAGE_PRIMARY_ID, 7, 0, 8},     // РУССКИИ, on page 3
        {LANGUAGE_PRIMARY_ID, 0, 3, 0},
        {LANGUAGE_PRIMARY_ID, 12, 3, 0},    // stored from outside: ENGLISH
        {LANGUAGE_SECONDARY_ID, 0, 3, 2},   // ESPANOL
        {LANGUAGE_SECONDARY_ID, 0, 2, 4},   // FRANÇAIS CANADA
        {LANGUAGE_SECONDARY_ID, 0, 255, 0},
    };
    for (const Case& c : cases) {
        set_languages(c.primary, c.secondary, 0);
        open_list(c.slot_id);
        EXPECT_EQ(gLanguage_GetEditedSlot(), c.slot_id == LANGUAGE_PRIMARY_ID ? 0 : 1);
        EXPECT_EQ(gLanguage_GetPage(), 1);
        // The mark is kept by row even if that row is on another page. Primary 7 marks row 8 while
        // page 1 shows rows 0 to 3, so the loop over the places below must then find none marked.
        EXPECT_EQ(marked_row(), c.marked) << c.primary << "/" << c.secondary;
        for (const char* row : {"ENGLISH", "日本語", "ESPANOL", "FRANCAIS"}) EXPECT_TRUE(drawn(row)) << row;
        // The mark is drawn on the row's place on the page shown only.
        for (std::size_t place = 0; place < 4; ++place)
            EXPECT_EQ(gLanguage_IsPlaceMarked(place), place == c.marked ? 1 : 0);
    }
}

TEST_F(LanguageTest, PageButtonsStepThroughThreePages)
{
    open_list(LANGUAGE_PRIMARY_ID);
    // item() gives 0 for a widget that does not exist: a page button that leads nowhere is left
    // out, not just greyed.
    EXPECT_EQ(item(STATS_PREVIOUS_PAGE_ID), 0);
    tap_id(STATS_NEXT_PAGE_ID);
    EXPECT_EQ(gLanguage_GetPage(), 2);
    EXPECT_TRUE(drawn("FRANÇAIS CANADA"));
    EXPECT_TRUE(drawn("SVENSKA"));
    EXPECT_NE(item(STATS_PREVIOUS_PAGE_ID), 0);
    tap_id(STATS_NEXT_PAGE_ID);
    EXPECT_EQ(gLanguage_GetPage(), 3);
    EXPECT_TRUE(drawn("РУССКИИ"));
    EXPECT_TRUE(drawn("ITALIAN"));
    EXPECT_FALSE(drawn("ENGLISH"));
    EXPECT_EQ(item(STATS_NEXT_PAGE_ID), 0);
    // Page 3 starts at row 8 and holds two rows, 8 and 9, so no widget may exist for a row 10.
    EXPECT_EQ(item(LANGUAGE_FIRST_ROW_ID + 10), 0);
    tap_id(STATS_PREVIOUS_PAGE_ID);
    tap_id(STATS_PREVIOUS_PAGE_ID);
    EXPECT_EQ(gLanguage_GetPage(), 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANGUAGE_LIST);
    EXPECT_TRUE(notices().empty());
}

TEST_F(LanguageTest, EachSlotWithAndWithoutAChange)
{
    struct Case {
        int slot_id;
        bool secondary_shown;
        std::size_t row;  // chosen in the list
        std::uint32_t primary, secondary, current;  // after
        // Each notice is the setting (1 for the primary, 2 for the secondary), the new value and
        // the old one: {2, 7, 3} is the secondary going from 3 to 7.
        std::vector<Notice> sent;
    };
    // Stored: primary ENGLISH, secondary ESPANOL.
    const std::vector<Case> cases = {
        {LANGUAGE_PRIMARY_ID, false, 6, 5, 3, 5, {{1, 5, 0}}},     // DEUTSCH, shown at once
        {LANGUAGE_PRIMARY_ID, true, 6, 5, 3, 3, {{1, 5, 0}}},      // the secondary stays shown
        {LANGUAGE_PRIMARY_ID, false, 0, 0, 3, 0, {}},              // no change: no notice
        {LANGUAGE_SECONDARY_ID, false, 8, 0, 7, 0, {{2, 7, 3}}},   // РУССКИИ, the primary stays shown
        {LANGUAGE_SECONDARY_ID, true, 8, 0, 7, 7, {{2, 7, 3}}},
        {LANGUAGE_SECONDARY_ID, true, 2, 0, 3, 3, {}},
        {LANGUAGE_SECONDARY_ID, false, 1, 0, 9, 0, {{2, 9, 3}}},  // 日本語
    };
    for (const Case& c : cases) {
        // The current language tells which slot is shown: 3 is the secondary, 0 the primary. Row 6
        // for the primary therefore ends with current 5 if the primary was shown, and stays at 3
        // if not.
        set_languages(0, 3, c.secondary_shown ? 3 : 0);
        // Reset for each case, so that the 1 expected at the end comes from this case's tap.
        set_param(LANGUAGE_SEND_PENDING, 0);
        can_.clear();
        open_list(c.slot_id);
        // Four rows to a page, pages from 1: row 2 is on page 1, row 6 on page 2 (6 / 4 + 1) and
        // row 8 on page 3.
        to_page(static_cast<std::uint8_t>(c.row / 4 + 1));
        tap_row(c.row);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANGUAGE) << c.row;
        EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), c.primary) << c.row;
        EXPECT_EQ(NVM_paramGetValue(SECONDARY_LANGUAGE), c.secondary) << c.row;
        EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), c.current) << c.row;
        EXPECT_EQ(UI_GetLanguage(), c.current);
        EXPECT_EQ(notices(), c.sent) << c.row;
        // Set by choosing a row even if the language stays the same, unlike the notice, which
        // needs a change.
        EXPECT_EQ(NVM_paramGetValue(LANGUAGE_SEND_PENDING), 1u);
        // The screen is drawn again in the language shown now.
        EXPECT_TRUE(drawn(UI_GetTextIn(static_cast<std::uint8_t>(c.current), 318)));
    }
}

TEST_F(LanguageTest, ApplyBoundsWhatItIsGiven)
{
    set_languages(4, 3, 4);
    gLanguage_PrepareList(0);
    // 42 is beyond the list and ends as language 0. Primary and current were both 4, so the
    // primary was the one shown and the current language goes to 0 with it.
    gLanguage_Apply(42);
    EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), 0u);
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 0u);
    // A slot that is neither only says that a choice was made.
    set_languages(4, 3, 4);
    set_param(LANGUAGE_SEND_PENDING, 0);
    can_.clear();
    gLanguage_PrepareList(7);
    gLanguage_Apply(5);
    EXPECT_EQ(NVM_paramGetValue(PRIMARY_LANGUAGE), 4u);
    EXPECT_EQ(NVM_paramGetValue(SECONDARY_LANGUAGE), 3u);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(NVM_paramGetValue(LANGUAGE_SEND_PENDING), 1u);
}

TEST_F(LanguageTest, PageButtonsApplyNothing)
{
    set_languages(0, 3, 0);
    open_list(LANGUAGE_SECONDARY_ID);
    tap_id(STATS_NEXT_PAGE_ID);
    tap_id(STATS_PREVIOUS_PAGE_ID);
    // Leaves the list without a row being tapped. The flag must still be 0, since choosing a row
    // is what sets it.
    go(SCREEN_HOME);
    EXPECT_EQ(NVM_paramGetValue(LANGUAGE_SEND_PENDING), 0u);
    EXPECT_EQ(NVM_paramGetValue(SECONDARY_LANGUAGE), 3u);
}

}  // namespace
