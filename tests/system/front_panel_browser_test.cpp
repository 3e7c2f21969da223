// The front panel in a real browser (headless Chromium): the page shows the
// controller's screen as it is, and a click on the picture is a touch on the
// panel, whose result the page shows.
#include "front_panel_browser.h"
#include "diagnostics_walk.h"
#include "filter_menu_walk.h"
#include "filtration_walk.h"
#include "service_walk.h"
#include "hold_alert_walk.h"
#include "keypad_walk.h"
#include "manual_filtration_walk.h"
#include "nav_keys_walk.h"
#include "menus_walk.h"
#include "recipe_walk.h"
#include "panel_frame.h"
#include "system_fixture.h"
#include "upgrade_walk.h"
#include "ui/screen_request.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace system_test {
namespace {

TEST_F(FrontPanelBrowserTest, ThePageShowsTheScreenAndAClickReachesTheControllerAndComesBackOnThePage)
{
    make_fryer();
    open_page();
    ASSERT_TRUE(page_shows_panel()) << page_hash() << " / " << frame_hash() << "\n" << browser_->log();

    // The header's language toggle, clicked on the page.
    click_screen(HEADER_LANGUAGE_X, HEADER_LANGUAGE_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_JAPANESE, TEXT_POWER_OFF)));
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(page_shows_panel());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed).count();
    // How long the page took to show the new screen: reported, not judged.
    RecordProperty("page_update_ms", static_cast<int>(ms));
    std::printf("the page showed the new screen %lld ms after the controller drew it\n", static_cast<long long>(ms));
}

TEST_F(FrontPanelBrowserTest, AClickOnALaneStartsACookThatThePageShows)
{
    make_fryer({kBoard}, 20.0);
    program_lane_product(kBoard, "FRIES", 60, 350);
    open_page();
    // Switched on and the question "IS FRY POT FULL OF OIL?" answered, both by clicks on the page.
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); },
                          [&](int x, int y) { click_screen(x, y); }));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    ASSERT_TRUE(tap_lane_until_cooking(kBoard, "FRIES", [&](int x, int y) { click_screen(x, y); }));
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    ASSERT_TRUE(page_shows_panel());
}

TEST_F(FrontPanelBrowserTest, ClicksThroughTheHeadersInformationKeyReachTpmStatisticsAndLastLoad)
{
    make_fryer();
    open_page();
    const Press click = [&](int x, int y) { click_screen(x, y); };
    ASSERT_TRUE(open_information(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF), click));
    // TPM STATISTICS, with its TPM column caption, and back to the hub.
    ASSERT_TRUE(tap_information(kBoard, "TPM\\nSTATISTICS", "TPM", click));
    ASSERT_TRUE(open_information(kBoard, "TPM STATISTICS", click));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "USAGE", click));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "LAST LOAD", click));
    ASSERT_TRUE(tap_information(kBoard, "LAST LOAD", "LAST COOKED PRODUCT", click));
    ASSERT_TRUE(page_shows_panel());
}

// The keypad's way through the main menu, by clicks on the page.
class FrontPanelKeypadTest : public KeypadWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelKeypadTest, ClicksOnThePageOpenRecipesAndTheManagersSettingsBehindTheirCodes)
{
    make_fryer();
    open_page();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    walk(kBoard, [this](int x, int y) { click_screen(x, y); }, bus);
}

// The technician's way to the tech modes, by clicks on the page.
class FrontPanelDiagnosticsTest : public DiagnosticsWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelDiagnosticsTest, ClicksOnThePageReachTheTechModesBehindTheTechniciansCode)
{
    make_fryer();
    open_page();
    to_tech_modes(kBoard, [this](int x, int y) { click_screen(x, y); });
}

// The settings exported to the stick from the copy-settings screen, by
// clicks on the page.
TEST_F(FrontPanelDiagnosticsTest, ClicksOnThePageExportTheSettingsFromTheCopySettingsScreen)
{
    make_fryer();
    const std::string stick = fryer().root() + "/stick";
    std::filesystem::create_directories(stick);
    ASSERT_TRUE(simfryer::insert_stick(fryer().board_root(kBoard), stick));
    open_page();
    const auto click = [this](int x, int y) { click_screen(x, y); };
    to_copy_settings(kBoard, click);
    export_settings(kBoard, click);
    EXPECT_NE(read(kBoard, "/media/usbstorage/stick/QX.ini").find("FRYER_TYPE="), std::string::npos);
    EXPECT_TRUE(page_shows_panel());
}

// The filtration settings list's way to FILTER OFF SETTINGS, by clicks on the page.
class FrontPanelFiltrationTest : public FiltrationWalk<KeypadWalk<FrontPanelBrowserTest>> {};

TEST_F(FrontPanelFiltrationTest, ClicksOnThePageReachFilterOffSettings)
{
    factory_filter_off_window_ = true;
    make_fryer();
    open_page();
    open_filter_off(kBoard, [this](int x, int y) { click_screen(x, y); });
    ASSERT_TRUE(page_shows_panel());
}

// The manual filtration's filter pump held by a mouse press on the page.
class FrontPanelManualFiltrationTest : public ManualFiltrationWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelManualFiltrationTest, AMousePressHeldOnThePageRunsTheManualFiltrationsFilterPump)
{
    // The fryer's real time: under the sanitizers, on a loaded machine, the
    // pump's release after a held press was not seen at 4 times the real.
    make_fryer({kBoard}, 1.0, true, 1);
    open_page();
    ASSERT_TRUE(filter_board_found(kBoard));
    manual_filtration_walk(kBoard, [this](int x, int y) { click_screen(x, y); },
                           [this](int x, int y, int ms) { click_screen(x, y, ms); });
    EXPECT_TRUE(page_shows_panel());
}

// The service code and the service list's last page, by clicks on the page.
class FrontPanelServiceTest : public ServiceWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelServiceTest, ClicksOnThePageReachReturnValvesOnTheServiceListsLastPage)
{
    make_fryer();
    open_page();
    const Tap click = [this](int x, int y) { click_screen(x, y); };
    open_service_settings(kBoard, click);
    service_row(kBoard, click, "RETURN VALVES", "3");
    ASSERT_TRUE(page_shows_panel());
}

// The filtration menu by clicks on the page: FILL VAT FROM BULK filling while
// the mouse is held on the hold control and stopping when it is released;
// then, the vat hot, CLEAN AND FILTER walked to the board's draining.
class FrontPanelFilterMenuTest : public FilterMenuWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelFilterMenuTest, ClicksOnThePageFillFromBulkWhileHeldAndStartTheMaintenanceFiltration)
{
    make_fryer({kBoard}, 20.0);
    program_lane_product(kBoard, "FRIES", 60, 350);
    bulk_oil_settings(kBoard);
    start_peers();
    maintenance_board(kBoard);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
    attach_page();
    if (HasFatalFailure()) return;
    const Press click = [&](int x, int y) { click_screen(x, y); };
    fill_from_bulk_walk(kBoard, click, [&](int x, int y, int ms) { click_screen(x, y, ms); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
    maintenance_walk(kBoard, click);
}

// A menu made and used by clicks on the page.
class FrontPanelMenusTest : public MenuWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelMenusTest, ClicksOnThePageMakeAMenuFillItSwitchItOnAndPutItsProductOnAHeldLane)
{
    make_fryer({kBoard}, 20.0);
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    open_page();
    const Press click = [&](int x, int y) { click_screen(x, y); };
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_TRUE(wait_screen(kBoard, "NUGGETS", START_MS));
    menu_walk(kBoard, click);
    // A click held well past the long-press mark: a lane takes it however
    // long it is held.
    constexpr int kClickHoldMs = 3000;
    lane_walk(kBoard, click, [&](int x, int y, int) { click_screen(x, y, kClickHoldMs); });
}

// The menu choice (69) opened by a click held on the menu-book key.
TEST_F(FrontPanelMenusTest, AClickHeldOnTheMenuBookKeyOpensTheMenuChoice)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    show_menu_book(kBoard);
    open_page();
    menu_book_walk(kBoard, [this](int x, int y, int ms) { click_screen(x, y, ms); });
}

// A recipe created, timed, saved, given an icon and its menus by clicks on
// the page.
class FrontPanelRecipeTest : public RecipeWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelRecipeTest, ClicksOnThePageProgramARecipeUntilSaved)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    open_page();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    EXPECT_EQ(recipe_walk(kBoard, [this](int x, int y) { click_screen(x, y); }, bus),
              static_cast<int>(MENU_WALK_PRODUCTS.size()));
}

// The home key on the recipe editor saves ("SAVED", its alerts), and the
// popup's OK then leaves for the home screen, by clicks on the page.
TEST_F(FrontPanelRecipeTest, ClicksOnThePageSaveARecipeByTheHomeKeyAndItsOkGoesHome)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    open_page();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const auto click = [this](int x, int y) { click_screen(x, y); };
    home_saves(kBoard, click, bus);
    if (HasFatalFailure()) return;
    saved_ok_goes_home(kBoard, click);
}

// A held product's expiry on the hold-alert screen and its acknowledge, by
// clicks on the page.
class FrontPanelHoldAlertTest : public HoldAlertWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelHoldAlertTest, ClicksOnThePageCookHoldAndAcknowledgeAnExpiredHold)
{
    make_held_fryer(kBoard);
    if (HasFatalFailure()) return;
    BusRecorder bus(fryer().bus_path());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    attach_page();
    if (HasFatalFailure()) return;
    const auto click = [this](int x, int y) { click_screen(x, y); };
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    hold_alert_walk(kBoard, click, bus);
}

// The date screen, reached on the page, and a day picked and saved there:
// the clock stand-in takes the date.
TEST_F(FrontPanelBrowserTest, ThePageReachesSetDateAndPicksADay)
{
    constexpr long kClock = 1704896700;      // 10 January 2024, 14:25:00 UTC
    constexpr long kFifteenth = 1705328700;  // 15 January 2024, 14:25:00
    constexpr int kDateSaveX = 745;
    constexpr int kDateSaveY = 324;
    make_fryer();
    write(kBoard, "/dev/rtc0", "time=" + std::to_string(kClock) + "\n");
    open_page();
    // No menu leads to the date and time screens yet: they are asked for by id.
    write(kBoard, SCREEN_REQUEST_PATH, "19\n");
    ASSERT_TRUE(wait_screen(kBoard, "SET DATE"));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kBoard, "SET DATE", x, y));
    click_screen(x, y - 62);
    ASSERT_TRUE(wait_screen(kBoard, "JANUARY"));
    ASSERT_TRUE(page_shows_panel());
    ASSERT_TRUE(centre_of(kBoard, "15", x, y));
    click_screen(x, y);
    click_screen(kDateSaveX, kDateSaveY);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 621)));
    EXPECT_TRUE(wait_until(
        [&] {
            const std::string rtc = read(kBoard, "/dev/rtc0");
            const std::size_t at = rtc.find("time=");
            const long t = at == std::string::npos ? -1 : std::stol(rtc.substr(at + 5));
            return t >= kFifteenth && t < kFifteenth + 600;
        },
        WAIT_MS))
        << read(kBoard, "/dev/rtc0");
    ASSERT_TRUE(page_shows_panel());
}

// The manager's settings and the back key, by clicks on the page.
class FrontPanelNavKeysTest : public NavKeysWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelNavKeysTest, ClicksOnThePageWalkTheManagersSettingsAndBackToTheMainMenu)
{
    make_fryer();
    program_lane_product(kBoard, "FRIES", 180, 350);
    open_page();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    manager_back_walk(kBoard, [this](int x, int y) { click_screen(x, y); }, bus);
}

}  // namespace
}  // namespace system_test

namespace system_test {
namespace {

// The gateway's menu offer taken up by clicks on the page.
class FrontPanelUpgradeTest : public UpgradeWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelUpgradeTest, ClicksOnThePageTakeUpAMenuTheGatewayOffers)
{
    make_fryer();
    open_page();
    take_gateway_menu(kBoard, [&](int x, int y) { click_screen(x, y); });
    ASSERT_TRUE(page_shows_panel());
}

}  // namespace
}  // namespace system_test
