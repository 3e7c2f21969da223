// The manager settings list on its five pages: the page buttons, the rows
// each page shows (and only those taking touches), the disables, each row's
// preparation and target; the skipped-filter-type screen; the board-number
// screen in both modes with the files in the test root.

#include "setting_fixture.h"

#include "params/param_ids.h"
#include "platform/board_number.h"
#include "platform/fryer_config.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/manager/sound.h"
#include "ui/app_flags.h"
#include "gui/button.h"
#include "gui/test_view.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "screens/settings/manager/manager_settings.h"
#include "screens/settings/service/node_id_setup.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Walks the manager settings list page by page, taps its rows and checks the screen reached, the
// state prepared for it, and the parameters and frames that result. The page shown is state kept
// outside the screen, so tests go back to page 0 and step forward from there. Row availability
// depends on the menu flag, the NTP status, parameters and the configuration file, which must be
// set before the page is opened. A second fixture covers the board number screen, whose choices go
// to a parameter and a file or to the configuration, depending on its mode.
class ManagerSettingsTest : public SettingScreenTest {
protected:
    void SetUp() override
    {
        SettingScreenTest::SetUp();
        // 0 is the state with a menu loaded, which LANE ASSIGNMENTS needs to reach its own screen.
        GUI_App_SetMenuLoaded(0);
        // With NTP status 1 and a network the DATE & TIME row is disabled, so each test starts and
        // ends at 0.
        gConnectivity_SetNtpStatus(0);
        gManagerSettings_EnterPage0();
    }
    void TearDown() override
    {
        gConnectivity_SetNtpStatus(0);
        SettingScreenTest::TearDown();
    }
    void open_page(std::uint32_t page)
    {
        // The page outlives the screen, so it is set back before the taps are counted: page 3 is
        // then three taps on the next button. The call also sends a program mode frame, so tests
        // that look at the bus must clear the capture after opening a page.
        gManagerSettings_EnterPage0();
        go(SCREEN_MANAGER_SETTINGS);
        for (std::uint32_t p = 0; p < page; ++p) tap_id(MANAGER_SETTINGS_NEXT_PAGE_ID);
        ASSERT_EQ(gManagerSettings_GetPage(), page);
    }
};

// Both lists run in step: entry r of each belongs to the same row.
struct Page {
    std::vector<const char*> rows;
    std::vector<int> ids;
};
// The index is the page number, from 0. The texts are those shown with the temperature mode the
// fixture starts with; with mode 1 the third row reads the other way round.
const std::vector<Page> kPages = {
    {{"LANGUAGE", "DATE & TIME", "C° TO F°", "SOUND"}, {2108, 2109, 2110, 2111}},
    {{"FILTER ATTRIBUTES", "ENERGY SAVINGS", "LANE ASSIGNMENTS", "BRIGHTNESS"}, {2112, 2113, 2114, 2115}},
    {{"SCREEN SAVER", "ALARM ATTRIBUTES", "OIL DRAGOUT", "BASKET LIFT"}, {2842, 2987, 3001, 3007}},
    {{"MENUBOOK", "AUTO MENU CHANGE", "CLEAN SCREEN", "COOK CANCEL EXTENDED"}, {3040, 3069, 3131, 3201}},
    {{"DISPLAY COOKS REMAINING"}, {3205}},
};

// Each page: its rows drawn and alive, every other row's widget and
// row-table entry gone, the arrows as the page allows.
TEST_F(ManagerSettingsTest, EachPageShowsAndServesOnlyItsRows)
{
    go(SCREEN_MANAGER_SETTINGS);
    for (std::uint32_t page = 0; page < kPages.size(); ++page) {
        if (page > 0) tap_id(MANAGER_SETTINGS_NEXT_PAGE_ID);
        ASSERT_EQ(gManagerSettings_GetPage(), page);
        // Checks all 17 rows on each of the five pages, so a row left over from the page before is
        // caught both as text and as a widget.
        for (std::uint32_t other = 0; other < kPages.size(); ++other) {
            for (std::size_t r = 0; r < kPages[other].ids.size(); ++r) {
                const bool here = other == page;
                EXPECT_EQ(drawn(kPages[other].rows[r]), here) << kPages[other].rows[r] << " on page " << page;
                EXPECT_EQ(item(kPages[other].ids[r]) != 0, here) << kPages[other].ids[r] << " on page " << page;
            }
        }
        // The touch table must be rebuilt with the page: 4 entries on pages 0 to 3 and 1 on page
        // 4.
        EXPECT_EQ(UI_RowCount(), kPages[page].ids.size()) << page;
        EXPECT_EQ(item(MANAGER_SETTINGS_PREVIOUS_PAGE_ID) != 0, page > 0) << page;
        EXPECT_EQ(item(MANAGER_SETTINGS_NEXT_PAGE_ID) != 0, page < 4) << page;
    }
    picture("manager_settings_page4");
    // Back down to page 0.
    for (int p = 4; p > 0; --p) tap_id(MANAGER_SETTINGS_PREVIOUS_PAGE_ID);
    EXPECT_EQ(gManagerSettings_GetPage(), 0u);
    EXPECT_TRUE(drawn("LANGUAGE"));
    EXPECT_EQ(UI_RowCount(), 4u);
}

// Each row prepares its screen and leads there, with one key click.
TEST_F(ManagerSettingsTest, EachRowPreparesAndLeadsToItsScreen)
{
    struct Case {
        std::uint32_t page;
        int id;
        std::uint32_t target;
        // Puts the state that the row prepares on another value where needed, so that the check
        // afterwards cannot pass on a leftover. CLEAN SCREEN, for example, starts from attribute
        // page 0 and must end on 8.
        std::function<void()> before;
        // Rows whose preparation is not checked here simply return true.
        std::function<bool()> prepared;
    };
    // A value the sound screen's own copy is compared with after the tap.
    set_param(VOLUME, 4);
    // DISPLAY COOKS REMAINING takes touches only with filter prompt type 2.
    set_param(FILTER_PROMPT_TYPE, 2);
    const std::vector<Case> cases = {
        {0, 2108, SCREEN_LANGUAGE, [] {}, [] { return true; }},
        {0, 2109, SCREEN_DATE_TIME, [] {}, [] { return true; }},
        {0, 2110, SCREEN_TEMP_MODE_CONFIRM, [] { gCommon_DiagnosticsCaller(0, 1); },
         [] { return gCommon_DiagnosticsCaller(0, 0) == 26; }},
        {0, 2111, SCREEN_SOUND, [] {}, [] { return gSound_GetVolume() == 4; }},
        {1, 2112, SCREEN_FILTRATION_SETTINGS, [] {}, [] { return gFiltrationSettings_GetPage() == 0; }},
        {1, 2113, SCREEN_ENERGY_SAVINGS, [] {}, [] { return true; }},
        {1, 2114, SCREEN_LANE_CONFIGURATION, [] {}, [] { return true; }},
        {1, 2115, SCREEN_BRIGHTNESS, [] {}, [] { return true; }},
        {2, 2842, SCREEN_SCREEN_SAVER, [] {}, [] { return true; }},
        {2, 2987, SCREEN_ALARM_SETTINGS, [] {}, [] { return true; }},
        {2, 3001, SCREEN_OIL_DRAGOUT, [] {}, [] { return true; }},
        {2, 3007, SCREEN_BASKET_LIFT, [] {}, [] { return true; }},
        {3, 3040, SCREEN_MENUBOOK, [] { set_param(MENU_BOOK, 1); },
         [] { return gCommon_OnOffButton(0).colour == UI_COLOR_PRESSED; }},
        {3, 3069, SCREEN_AUTO_MENU_CHANGE, [] {}, [] { return gAutoMenuChange_Page() == 0; }},
        {3, 3131, SCREEN_FILTER_ATTRIBUTES, [] { gFiltrationSettings_SetAttributePage(0); },
         [] { return gFiltrationSettings_GetAttributePage() == 8; }},
        {3, 3201, SCREEN_COOK_CANCEL_EXTENDED, [] { set_param(COOK_CANCEL, 0); },
         [] { return gCommon_OnOffButton(1).colour == UI_COLOR_PRESSED; }},
        {4, 3205, SCREEN_DISPLAY_COOKS_REMAINING, [] { set_param(DISPLAY_COOKS_REMAINING, 1); },
         [] { return gCommon_OnOffButton(0).colour == UI_COLOR_PRESSED; }},
    };
    for (const Case& c : cases) {
        // Must run before the tap, as the tap does the preparing. For the on/off screens it stores
        // the value whose button is expected pressed: 1 presses button 0, and 0 presses button 1.
        c.before();
        open_page(c.page);
        trace_.clear();
        // Counted only after paging, so the taps on the next button are not taken for the row's
        // click.
        const int clicks = key_clicks();
        tap_id(c.id);
        EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(c.target)) << c.id;
        EXPECT_TRUE(c.prepared()) << c.id;
        EXPECT_EQ(key_clicks() - clicks, 1) << c.id;
    }
}

// The disables: a disabled row is greyed and ignores touches.
TEST_F(ManagerSettingsTest, DisabledRowsIgnoreTouches)
{
    // LANE ASSIGNMENTS with the basket lift.
    set_param(BASKET_LIFT, 1);
    open_page(1);
    picture("manager_settings_page1_lanes_disabled");
    tap_id(MANAGER_SETTINGS_LANE_ASSIGNMENTS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
    // Put back so that the cases below depend on their own condition alone.
    set_param(BASKET_LIFT, 0);

    // DISPLAY COOKS REMAINING unless the filter prompt type is 2.
    set_param(FILTER_PROMPT_TYPE, 1);
    open_page(4);
    tap_id(MANAGER_SETTINGS_COOKS_REMAINING_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);

    // DATE & TIME while NTP sets the clock over a network, not without one.
    root_.write(FRYER_CONF_PATH, "NETWORK_MODE=ETHERNET\nNTP=1\n");
    // Takes the file just written into the settings in use. It has to come before the page is
    // opened, where the row's state shows.
    readConfig();
    gConnectivity_SetNtpStatus(1);
    open_page(0);
    picture("manager_settings_page0_date_disabled");
    tap_id(MANAGER_SETTINGS_DATE_TIME_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
    // The NTP status stays 1 and NTP=1 stays in the file. Only the network goes, which shows that
    // the row needs both to be disabled.
    root_.write(FRYER_CONF_PATH, "NETWORK_MODE=DISABLED\nNTP=1\n");
    readConfig();
    open_page(0);
    tap_id(MANAGER_SETTINGS_DATE_TIME_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
}

TEST_F(ManagerSettingsTest, PicturesOfThePages)
{
    // With mode 1 the row offers the change from Fahrenheit to Celsius, the reverse of the text in
    // the page table.
    set_param(TEMPERATURE_MODE, 1);
    open_page(0);
    EXPECT_TRUE(drawn("F° TO C°"));
    picture("manager_settings_page0");
    open_page(2);
    picture("manager_settings_page2");
    open_page(3);
    picture("manager_settings_page3");
}

// LANE ASSIGNMENTS leads to "recipes not available" while no menu is loaded.
TEST_F(ManagerSettingsTest, LaneAssignmentsNeedAMenu)
{
    // 1 means no menu is loaded. The row still takes the touch but leads elsewhere, unlike a
    // disabled row.
    GUI_App_SetMenuLoaded(1);
    open_page(1);
    tap_id(MANAGER_SETTINGS_LANE_ASSIGNMENTS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPES_NOT_AVAILABLE);
}

// The manager's code starts on page 0 and enters program mode at level 1.
TEST_F(ManagerSettingsTest, TheManagerCodeStartsOnPageZero)
{
    // Starts away from page 0, so that the return to it is a real change.
    open_page(3);
    // Opening the page has already sent a program mode frame. Without clearing, more than one
    // would be counted below.
    can_.clear();
    gManagerSettings_EnterPage0();
    EXPECT_EQ(gManagerSettings_GetPage(), 0u);
    const auto frames = can_.frames(0x651);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[1], 0);
    EXPECT_EQ(frames[0].data[2], 1);
}

// ---- skipped filter type ----------------------------------------------------------------------

TEST_F(ManagerSettingsTest, SkippedFilterTypeStoresOnlyAChosenRow)
{
    struct Case {
        const char* row;
        std::uint32_t type;
        // The filter attribute page opened after the choice. It does not follow the type's order:
        // types 1, 2 and 3 lead to pages 6, 7 and 4.
        std::uint32_t page;
    };
    for (const Case& c : {Case{"SKIPPED COOK COUNT", 1, 6}, Case{"SKIPPED PERCENTAGE", 2, 7},
                          Case{"SKIPPED DELAY TIME", 3, 4}}) {
        // 0 is none of the three choices, so each tap is a change and must give exactly one
        // notice.
        set_param(SKIPPED_FILTER_TYPE, 0);
        go(SCREEN_SKIPPED_FILTER_TYPE);
        can_.clear();
        GUI_DrawnText row{};
        // The row is found by its drawn text and tapped at the middle of that text, so the test
        // needs no widget id.
        ASSERT_TRUE(GUI_TestView_FindText(c.row, &row)) << c.row;
        tap((row.rect.x0 + row.rect.x1) / 2, (row.rect.y0 + row.rect.y1) / 2);
        exec();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES) << c.row;
        EXPECT_EQ(NVM_paramGetValue(SKIPPED_FILTER_TYPE), c.type) << c.row;
        EXPECT_EQ(gFiltrationSettings_GetAttributePage(), c.page) << c.row;
        // Guards the two reads of the first notice below.
        ASSERT_EQ(notices().size(), 1u) << c.row;
        EXPECT_EQ(notices()[0].setting, 41) << c.row;
        EXPECT_EQ(notices()[0].now, c.type) << c.row;
    }
    // Leaving without a row stores nothing.
    set_param(SKIPPED_FILTER_TYPE, 1);
    go(SCREEN_SKIPPED_FILTER_TYPE);
    can_.clear();
    go(SCREEN_HOME);
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_FILTER_TYPE), 1u);
    EXPECT_TRUE(notices().empty());

    // The quick filter settings highlight the stored type.
    set_param(SKIPPED_FILTER_TYPE, 2);
    // Called after the parameter is set and before the screen opens, so that the picture shows
    // type 2 highlighted.
    UI_SelectSkippedFilterTypeItem();
    go(SCREEN_SKIPPED_FILTER_TYPE);
    picture("skipped_filter_type");
}

// ---- board number ---------------------------------------------------------------------------

class NodeIdSetupTest : public SettingScreenTest {
protected:
    // Read from the test root on each call, so that a copy taken before a tap can be compared with
    // the file after it.
    std::string vat_id_file() const { return root_.read(VAT_ID_FILE_PATH); }
    // True when button n ("1".."5") shows the green face of the current value.
    static bool green(int n)
    {
        // Left edges, and below them the top edges, of the five buttons: three in the upper row
        // and two in the lower. Button 4 is at (180, 260), so its colour is sampled at (200, 280).
        // n must be 1 to 5.
        static constexpr int kX[] = {180, 350, 520, 180, 350};
        static constexpr int kY[] = {130, 130, 130, 260, 260};
        return px(kX[n - 1] + 20, kY[n - 1] + 20) == idx(SETTING_CHOSEN);
    }
};

TEST_F(NodeIdSetupTest, BoardNumberMode)
{
    set_param(UI_NODE_ID, 2);
    gNodeIdSetup_Init(NODE_ID_MODE_BOARD);
    // Entering writes the unchanged number back to the file.
    EXPECT_NE(vat_id_file().find("2"), std::string::npos);
    go(SCREEN_VAT_ID_SETUP);
    EXPECT_TRUE(drawn("SELECT VAT ID"));
    picture("board_number_mode0");
    // Buttons count from 1 but board numbers from 0, so the stored 2 makes button 3 green.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(green(n), n == 3) << n;
    // The first button stands for board number 0, which must reach both the parameter and the file
    // and bring up popup 70.
    tap_id(NODE_ID_FIRST_BUTTON_ID);
    EXPECT_EQ(NVM_paramGetValue(UI_NODE_ID), 0u);
    EXPECT_EQ(read_vat_id(), 0);
    EXPECT_EQ(popup(), 70);

    // Above 4 no button is green and the mode stays.
    UI_ClosePopup();
    // The tap above left its popup open. It is closed here so that the second part starts without
    // it.
    UI_ClearKeypadActive();
    set_param(UI_NODE_ID, 5);
    gNodeIdSetup_Init(NODE_ID_MODE_BOARD);
    EXPECT_EQ(gNodeIdSetup_GetMode(), NODE_ID_MODE_BOARD);
}

TEST_F(NodeIdSetupTest, NumberOfBoardsMode)
{
    // Written before the init, so that the count of 2 is there when the mode is entered.
    root_.write(FRYER_CONF_PATH, "NETWORK_MODE=ETHERNET\nNUMBER_OF_UI=2\n");
    gNodeIdSetup_Init(NODE_ID_MODE_NUMBER_OF_UI);
    go(SCREEN_VAT_ID_SETUP);
    EXPECT_TRUE(drawn("NUMBER OF UIs"));
    picture("board_number_mode1");
    // In this mode the button's number is the value itself: a count of 2 makes button 2 green,
    // with no offset of one.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(green(n), n == 2) << n;
    const std::string before_file = vat_id_file();
    // The fourth button, so the file must then say 4.
    tap_id(NODE_ID_FIRST_BUTTON_ID + 3);
    EXPECT_NE(root_.read(FRYER_CONF_PATH).find("NUMBER_OF_UI=4"), std::string::npos);
    // The green face is read from the pixels, so the screen has to be redrawn before it is
    // checked.
    exec();
    EXPECT_TRUE(green(4));
    EXPECT_EQ(popup(), 70);
    // Choosing the number of boards must leave this board's own number alone.
    EXPECT_EQ(vat_id_file(), before_file);
}

// A release of another child window of the screen is not a board number.
TEST_F(NodeIdSetupTest, OtherWidgetsChangeNothing)
{
    set_param(UI_NODE_ID, 1);
    gNodeIdSetup_Init(NODE_ID_MODE_BOARD);
    go(SCREEN_VAT_ID_SETUP);
    const std::string file = vat_id_file();
    for (int id : {2690, 2696, 2700, 2119, 0}) {
        // Builds by hand the release notice a parent window gets from a child, and sends it
        // straight to the screen's event handler instead of tapping.
        WM_MESSAGE msg{};
        msg.MsgId = WM_NOTIFY_PARENT;
        msg.hWin = main_window();
        msg.Data.v = WM_NOTIFICATION_RELEASED;
        // A real window with the id under test, so that the notice has a valid source to take the
        // id from.
        const WM_HWIN child = BUTTON_CreateEx(10, 10, 20, 20, main_window(), WM_CF_SHOW, 0, id);
        msg.hWinSrc = child;
        const UiEvent e{UI_EVT_RELEASED, 0, SCREEN_VAT_ID_SETUP, UI_EventArg(&msg), main_window()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        // Removed in each round, so that the next id is tried without the earlier buttons on the
        // screen.
        WM_DeleteWindow(child);
        EXPECT_EQ(NVM_paramGetValue(UI_NODE_ID), 1u) << id;
        EXPECT_EQ(vat_id_file(), file) << id;
        // -1 means no popup is open; a board number taken by mistake would have opened popup 70.
        EXPECT_EQ(popup(), -1) << id;
    }
}

}  // namespace
