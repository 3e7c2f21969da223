// The header bar and the desktop on the home screen: the home items by the
// fryer's configuration, a rebuild asked for from another thread, the
// language toggle, items a vat's initialisation blocks, the date and time
// formats, the cooks-remaining counter, the oil-quality colours and the
// oil-quality reading reminder.

#include "cook_fixture.h"

#include "control/clock/clock_ao.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

namespace {

// Adds to the cook fixture two helpers that set the clock and the time of the last oil-quality
// reading, which the reminder compares, and a lookup for header items.
class HeaderDesktopTest : public CookTest {
protected:
    // The year is kept as one byte counted from 2000, so 2026 is stored as 26 and years before
    // 2000 do not fit.
    static void at(int year, int month, int day, int hour, int minute)
    {
        RTC_getAO()->setClock(ClockRecord{0, static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour),
                                          static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                                          static_cast<std::uint8_t>(year - 2000), 1});
    }
    // Lays the bytes out in the same order as the clock record above, minute before hour and day
    // before month, and stores them raw. A changed order here would shift the age the reminder
    // works out.
    static void oqs_reading_at(int year, int month, int day, int hour, int minute)
    {
        const std::array<std::uint8_t, 7> r{0,
                                            static_cast<std::uint8_t>(minute),
                                            static_cast<std::uint8_t>(hour),
                                            static_cast<std::uint8_t>(day),
                                            static_cast<std::uint8_t>(month),
                                            static_cast<std::uint8_t>(year - 2000),
                                            1};
        NVM_paramSet(OQS_READING_TIME, r.data());
    }
    // Finds an item by its id, because its place depends on the configuration: item 3 is third on
    // a one-vat fryer and fourth on a split one. An absent item gives UI_HEADER_MAX_ITEMS, which
    // is past every place in the bar.
    static std::uint32_t position_of(std::uint8_t item)
    {
        for (std::uint32_t i = 0; i < UI_HeaderBarItemCount(); ++i) {
            if (UI_HeaderBarItem(i) == item) return i;
        }
        return UI_HEADER_MAX_ITEMS;
    }
};

TEST_F(HeaderDesktopTest, TheHomeItemsFollowTheFryer)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3}));

    set_param(ATO_TYPE, 1);
    set_param(TEMPERATURE_DISPLAY, 1);
    set_param(ENERGY_SAVING_ENABLE, 0);
    set_param(MENU_BOOK, 1);
    // Changing parameters does not rebuild the bar by itself; entering the home screen again makes
    // it read them.
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3, 4, 5, 11, 12}));

    // With two vats and no menu book, item 13 comes in between 2 and 3, and item 5 drops out.
    configure(true, 1, 0);
    set_param(MENU_BOOK, 0);
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 13, 3, 4, 11, 12}));
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_NE(UI_HeaderBarButton(i), 0) << i;
    // The list has seven items, at 0 to 6; an index past the end gives no window.
    EXPECT_EQ(UI_HeaderBarButton(7), 0);
}

// emWin windows are built by the GUI task, so a refresh called on another thread just leaves a
// request, and UI_RunDeferredAction carries it out later. The button handles tell whether the bar
// was rebuilt.
TEST_F(HeaderDesktopTest, ARefreshFromAnotherThreadIsCarriedOutByTheGuiTask)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    ASSERT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3}));
    const WM_HWIN menu_button = UI_HeaderBarButton(0);
    set_param(TEMPERATURE_DISPLAY, 1);
    std::thread machine([] { UI_HeaderBarRefresh(); });
    // Joining first means the request has been made when the list is checked, so an unchanged list
    // is not a matter of timing.
    machine.join();
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3})) << "nothing built outside the GUI task";
    EXPECT_EQ(UI_HeaderBarButton(0), menu_button);
    UI_RunDeferredAction();
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3, 4}));
    EXPECT_NE(UI_HeaderBarButton(3), 0);
    // Asked once, carried out once.
    const WM_HWIN temp_button = UI_HeaderBarButton(3);
    UI_RunDeferredAction();
    EXPECT_EQ(UI_HeaderBarButton(3), temp_button);
}

// Entering the home screen with an unchanged configuration keeps the existing buttons, which the
// test sees by the first button's handle staying the same.
TEST_F(HeaderDesktopTest, TheSameListIsNotRebuiltOnANewEnter)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    const WM_HWIN menu_button = UI_HeaderBarButton(0);
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    EXPECT_EQ(UI_HeaderBarButton(0), menu_button);
}

// The toggle switches CURRENT_LANGUAGE between the two stored languages. 12 is past the last
// language, so 9 is used in its place, and that still counts as the secondary one, so the next
// toggle goes back to 3.
TEST_F(HeaderDesktopTest, TheLanguageToggleSwapsPrimaryAndSecondary)
{
    set_param(PRIMARY_LANGUAGE, 3);
    set_param(SECONDARY_LANGUAGE, 12);
    set_param(CURRENT_LANGUAGE, 3);
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    UI_UpdateLanguageToggle();
    EXPECT_EQ(UI_IsSecondaryLanguageShown(), 0);
    UI_ToggleLanguage();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 9u) << "a secondary language out of range: the last one";
    EXPECT_EQ(UI_IsSecondaryLanguageShown(), 1);
    UI_ToggleLanguage();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 3u);
    EXPECT_EQ(UI_IsSecondaryLanguageShown(), 0);
}

TEST_F(HeaderDesktopTest, AVatsInitialisationLetsOnlyTheLanguageItemAct)
{
    // Recording handlers stand in for both target screens, so a tap that got through would show as
    // a change of the current screen.
    ScopedScreenHandler filtration{SCREEN_FILTRATION_MENU, recording_handler<SCREEN_FILTRATION_MENU>};
    ScopedScreenHandler menu{SCREEN_MAIN_MENU, recording_handler<SCREEN_MAIN_MENU>};
    set_param(PRIMARY_LANGUAGE, 0);
    set_param(SECONDARY_LANGUAGE, 1);
    set_param(CURRENT_LANGUAGE, 0);
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    // The vat reports state 12 throughout. What holds the two items back is the initialisation
    // view set on the next line, not the reading.
    vat_reading(1, 3500, 3500, 12);
    gCookVATSpecific_SetVATState(0, ngVAT_InitState);
    tap_widget(UI_HeaderBarButton(position_of(UI_HEADER_FILTRATION)));
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    tap_widget(UI_HeaderBarButton(position_of(UI_HEADER_MENU)));
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    tap_widget(UI_HeaderBarButton(position_of(UI_HEADER_LANGUAGE)));
    settle();
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), 1u);

    // In the cook view the filtration item opens the filtration menu.
    view_cook(1);
    tap_widget(UI_HeaderBarButton(position_of(UI_HEADER_FILTRATION)));
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_MENU);
}

// 5 March has a different day and month, so the two orders can be told apart: 05-03 for format 0
// and 03-05 for format 1. Format 2 leaves both the date and the time empty.
TEST_F(HeaderDesktopTest, TheDateAndTimeByTheDateFormat)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    at(2026, 3, 5, 9, 7);
    set_param(DATE_FORMAT, 0);
    UI_DrawStatusBarDateTime(1);
    EXPECT_STREQ(UI_StatusDateText(), "05-03-2026");
    EXPECT_STRNE(UI_StatusTimeText(), "");
    set_param(DATE_FORMAT, 1);
    UI_DrawStatusBarDateTime(1);
    EXPECT_STREQ(UI_StatusDateText(), "03-05-2026");
    // The text is set at once but painted only when the GUI runs, so settle() has to come before
    // the drawn check.
    settle();
    EXPECT_TRUE(drawn("03-05-2026"));
    set_param(DATE_FORMAT, 2);
    UI_DrawStatusBarDateTime(1);
    EXPECT_STREQ(UI_StatusDateText(), "");
    EXPECT_STREQ(UI_StatusTimeText(), "");
}

// The counter goes through three ranges, tried here with 2, 4 and 6 cooks; at 6 it shows a plus
// sign instead of the number. Colours are compared with each other, so the test does not depend on
// their exact values.
TEST_F(HeaderDesktopTest, TheCooksRemainingCounter)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    set_param(DISPLAY_COOKS_REMAINING, 1);
    set_param(FILTER_PROMPT_TYPE, 2);
    set_param(COOKS_TO_FILTER_RIGHT, 2);
    UI_UpdateCooksRemainingIndicator();
    EXPECT_STREQ(UI_CooksRemainingText(), "2");
    const GUI_COLOR red = UI_CooksRemainingColour();
    settle();
    EXPECT_TRUE(drawn("2"));
    set_param(COOKS_TO_FILTER_RIGHT, 4);
    UI_UpdateCooksRemainingIndicator();
    EXPECT_STREQ(UI_CooksRemainingText(), "4");
    const GUI_COLOR yellow = UI_CooksRemainingColour();
    EXPECT_NE(yellow, red);
    set_param(COOKS_TO_FILTER_RIGHT, 6);
    UI_UpdateCooksRemainingIndicator();
    EXPECT_STREQ(UI_CooksRemainingText(), "+");
    EXPECT_NE(UI_CooksRemainingColour(), yellow);
    EXPECT_NE(UI_CooksRemainingColour(), red);
    // The smart filter asks now: 0 in red.
    set_param(SYS_KT2600_SMART_FILTER_STATE, 1);
    // Six cooks are still stored, so the smart filter's request overrides the count.
    UI_UpdateCooksRemainingIndicator();
    EXPECT_STREQ(UI_CooksRemainingText(), "0");
    EXPECT_EQ(UI_CooksRemainingColour(), red);
    // Not shown.
    set_param(DISPLAY_COOKS_REMAINING, 0);
    // The smart filter still asks at this point, so switching the display off wins over it.
    UI_UpdateCooksRemainingIndicator();
    EXPECT_STREQ(UI_CooksRemainingText(), "");
}

// The arguments are the quality state, the reading, the discard-soon limit and the discard-now
// limit. States 0 to 2 fix the colour; 3 and 4 derive it from the reading, with limits inclusive:
// 230 is green, 250 yellow, 270 red. Text is black on yellow and white on the other two.
TEST_F(HeaderDesktopTest, TheOilQualityColours)
{
    const GUI_COLOR green = UI_OqsColour(0, 0, 240, 270);
    const GUI_COLOR yellow = UI_OqsColour(1, 0, 240, 270);
    const GUI_COLOR red = UI_OqsColour(2, 0, 240, 270);
    EXPECT_NE(green, yellow);
    EXPECT_NE(yellow, red);
    EXPECT_EQ(UI_OqsColour(3, 250, 240, 270), yellow);
    EXPECT_EQ(UI_OqsTextColour(3, 250, 240, 270), GUI_BLACK);
    EXPECT_EQ(UI_OqsColour(3, 230, 240, 270), green);
    EXPECT_EQ(UI_OqsTextColour(3, 230, 240, 270), GUI_WHITE);
    EXPECT_EQ(UI_OqsColour(4, 270, 240, 270), red);
    EXPECT_EQ(UI_OqsTextColour(4, 270, 240, 270), GUI_WHITE);
    // Discard-now below discard-soon: the discard-now test comes first.
    EXPECT_EQ(UI_OqsColour(3, 235, 240, 230), red);
    EXPECT_EQ(UI_OqsTextColour(1, 0, 240, 270), GUI_BLACK);
}

// The age is the clock minus the stored reading time, and 21 hours exactly is already due. A due
// reading shows the badge and its button together, and a shown-today mark then keeps later checks
// quiet.
TEST_F(HeaderDesktopTest, TheOilQualityReadingIsDueAfterTwentyOneHoursOnceADay)
{
    configure(false, BASKET_CONFIG_ALL, 0);
    start();
    at(2026, 3, 10, 14, 0);
    oqs_reading_at(2026, 3, 9, 18, 0);  // 20 hours ago
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 0);
    EXPECT_EQ(UI_OqsButtonWindow(), 0);
    oqs_reading_at(2026, 3, 9, 17, 0);  // 21 hours ago
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 1);
    EXPECT_NE(UI_OqsButtonWindow(), 0);
    // Once a day: dismissed, it does not come back until the day changes.
    UI_OqsButtonDelete();
    UI_SetOqsBadgeVisible(0);
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 0);
    // Clearing the mark is what a change of day amounts to here; the clock itself is not moved.
    UI_SetOqsShownToday(0);
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 1);
    // A reading stamped in the future counts as due; the demo mode never.
    UI_SetOqsShownToday(0);
    UI_SetOqsBadgeVisible(0);
    set_param(DEMO_MODE, 1);
    // This is 19 hours ahead of the clock, so a plain distance in time would stay under 21 hours
    // and not count as due.
    oqs_reading_at(2026, 3, 11, 9, 0);
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 0);
    set_param(DEMO_MODE, 0);
    // The mark was not cleared again, so the badge appearing shows that the check made in demo
    // mode did not use up the day's reminder.
    UI_CheckOqsReadingDue();
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 1);
}

}  // namespace
