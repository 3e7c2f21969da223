// The maintenance filtration walked through every step by clicks on the front
// page: CLEAN AND FILTER from the filtration menu with the vat hot, the skim,
// the gloves and the start key, then the scrub, the sensors, the again
// questions and the vat-full question until the board completes.
#include "filter_menu_walk.h"
#include "front_panel_browser.h"

namespace system_test {
namespace {

class FrontPanelMaintenanceTest : public FilterMenuWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelMaintenanceTest, ClicksOnThePageAnswerTheMaintenanceFiltrationThroughEveryStep)
{
    ASSERT_NO_FATAL_FAILURE(start_bulk_fryer(kBoard, "FRIES", 20.0));
    attach_page();
    if (HasFatalFailure())
        return;
    const Press click = [&](int x, int y) { click_screen(x, y); };
    ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
    ASSERT_NO_FATAL_FAILURE(maintenance_walk(kBoard, click));
    ASSERT_NO_FATAL_FAILURE(maintenance_rest_walk(kBoard, click));
    EXPECT_TRUE(page_shows_panel());
}

}  // namespace
}  // namespace system_test
