// The back and home keys on the simulated fryer: the manager's settings
// reached by touches and the manager's code, paged, LANE ASSIGNMENTS
// opened, then back, back, back to the main menu with the program-mode
// messages on the bus; the board-number screen from the technician's modes
// and back to them.

#include "diagnostics_walk.h"
#include "nav_keys_walk.h"
#include "system_fixture.h"
#include "ui/screen_request.h"


#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint16_t kTextSelectVatId = 1190;

class NavKeysSystemTest : public NavKeysWalk<SystemTest> {};

TEST_F(NavKeysSystemTest, ManagerSettingsAndBackToTheMainMenu)
{
    make_fryer();
    // A product in the library: a menu is loaded, so LANE ASSIGNMENTS
    // leads to the lane configuration.
    program_lane_product(kBoard, "FRIES", 180, 350);
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kBoard));
    manager_back_walk(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, bus);
}

// The board-number screen from the technician's modes (SELECT VAT ID on
// their last page), on this board's number; back returns to those modes.
class BoardNumberSystemTest : public DiagnosticsWalk<SystemTest> {};

TEST_F(BoardNumberSystemTest, TheTechModesOpenTheBoardNumberScreenAndBackReturnsToThem)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const auto tap = [this](int x, int y) { this->tap(kBoard, x, y); };
    to_tech_modes(kBoard, tap);
    if (HasFatalFailure()) return;
    const std::string select = text_in(LANGUAGE_ENGLISH, kTextSelectVatId);
    ASSERT_TRUE(tap_for(kBoard, MENU_DOWN_X, MENU_DOWN_Y, select, tap)) << screen_dump(kBoard);
    // The row opens the screen: its five board numbers, under its title.
    int x = 0, y = 0;
    ASSERT_TRUE(centre_of(kBoard, select, x, y));
    tap(x, y);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, select) && shows(kBoard, "5"); }, WAIT_MS))
        << screen_dump(kBoard);
    // Back: the technician's modes, their last page with its row again.
    tap(HEADER_BACK_X, HEADER_BACK_Y);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "5") && shows(kBoard, select); }, 10000)) << screen_dump(kBoard);
}

// The board-number screen in its second mode (the number of panel boards)
// from the connectivity list's NUMBER OF UI row; back returns to that list.
// No menu row leads to the connectivity list yet: it is asked for by id.
TEST_F(BoardNumberSystemTest, TheConnectivityListOpensTheBoardCountAndBackReturnsToIt)
{
    constexpr int kScreenConnectivity = 140;
    const std::string number_of_ui = text_in(LANGUAGE_ENGLISH, 1307);
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const auto tap = [this](int x, int y) { this->tap(kBoard, x, y); };
    write(kBoard, SCREEN_REQUEST_PATH, std::to_string(kScreenConnectivity) + "\n");
    // NUMBER OF UIs is on the list's first page.
    ASSERT_TRUE(wait_screen(kBoard, "SERIAL NUMBER"));
    ASSERT_TRUE(wait_screen(kBoard, number_of_ui)) << screen_dump(kBoard);
    int x = 0, y = 0;
    ASSERT_TRUE(centre_of(kBoard, number_of_ui, x, y));
    tap(x, y);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "5") && !shows(kBoard, "SERIAL NUMBER"); }, WAIT_MS))
        << screen_dump(kBoard);
    tap(HEADER_BACK_X, HEADER_BACK_Y);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "5") && shows(kBoard, number_of_ui); }, 10000))
        << screen_dump(kBoard);
}

// The skipped-filter-type screen (117) by the manager's way: SETTINGS,
// MANAGER and its code, FILTER ATTRIBUTES, the quick filter settings and
// their SKIPPED FILTER TYPE row; back returns to the quick filter settings.
class SkippedFilterTypeSystemTest : public DiagnosticsWalk<SystemTest> {};

TEST_F(SkippedFilterTypeSystemTest, TheManagersFilterAttributesLeadToTheSkippedFilterTypeAndBack)
{
    const auto english = [](std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); };
    constexpr int kNextPageX = 90, kNextPageY = 282;  // the manager's list's page-down key
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const auto tap = [this](int x, int y) { this->tap(kBoard, x, y); };
    tap(HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, english(81)));
    tap(MENU_SETTINGS_X, MENU_SETTINGS_Y);
    ASSERT_TRUE(wait_screen(kBoard, english(345)));
    tap(ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    type_code(kBoard, tap, FACTORY_MANAGER_CODE);
    tap(KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_screen(kBoard, english(550)));  // DATE & TIME
    const std::string attributes = english(1193);
    ASSERT_TRUE(tap_until(kBoard, kNextPageX, kNextPageY, [&] { return shows(kBoard, attributes); }, WAIT_MS))
        << screen_dump(kBoard);
    tap_row(kBoard, tap, attributes, english(966));  // FILTER PROMPT
    ASSERT_TRUE(tap_until(kBoard, MENU_DOWN_X, MENU_DOWN_Y, [&] { return shows(kBoard, english(952)); }, WAIT_MS))
        << screen_dump(kBoard);
    tap_row(kBoard, tap, english(952), english(976));  // QUICK FILTER, then SKIPPED FILTER TYPE
    tap_row(kBoard, tap, english(976), english(977));  // SKIPPED COOK COUNT on 117
    tap(HEADER_BACK_X, HEADER_BACK_Y);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(977)) && shows(kBoard, english(976)); }, 10000))
        << screen_dump(kBoard);
}

}  // namespace
}  // namespace system_test
