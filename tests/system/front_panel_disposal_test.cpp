// The filter board object's oil-quality disposal answered by clicks on the
// front page: once into the disposal unit with the vat filled by hand, once to
// the bulk tank with the refill from bulk held by the mouse; each ends with
// the vat powered off, the oil life reset and the disposal in the history, and
// the vat switched on again heats to its set point as before.
#include "disposal_walk.h"
#include "filterboard/filter_sequences.h"
#include "front_panel_browser.h"
#include "control/boards/sib_registers.h"
#include "system_fixture.h"

#include <cctype>
#include <cstdio>

namespace system_test {
namespace {

constexpr double kTimeScale = 20.0;
constexpr const char* kProduct = "FRIES";
constexpr std::uint32_t kCooks = 7;

class FrontPanelDisposalTest : public DisposalWalk<FrontPanelBrowserTest> {
protected:
    // The fryer started with the disposal pending, its page attached, the
    // vat switched on by a click: the set point its heating board was given.
    void start_oqs_disposal(std::uint32_t waste_oil_type, std::uint32_t oil_system, const std::string& png_prefix)
    {
        make_fryer({kBoard}, kTimeScale);
        program_lane_product(kBoard, kProduct, 60, 350);
        oqs_disposal_settings(kBoard, waste_oil_type, oil_system, kCooks);
        ASSERT_NO_FATAL_FAILURE(start_recorded([&] {
            if (waste_oil_type == 1)
                fryer().filter_board()->set_rule(
                    simfib::dispose_rule(simfib::WasteSystem::BulkTank, simfib::Refill::Bulk));
        }));
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
        attach_page();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(recorder().send(kFilterSystemAutoId, {0, 0, kFilterSystemAuto, 0, 0}));
        on_step = [this, png_prefix](const std::string& step) { snapshot(png_prefix, step); };
        ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click()));
        ASSERT_TRUE(wait_until([&] { return set_point() != 0; }, WAIT_MS));
        set_point_before_ = set_point();
    }
    Press click()
    {
        return [this](int x, int y) { click_screen(x, y); };
    }
    HoldPress click_hold()
    {
        return [this](int x, int y, int ms) { click_screen(x, y, ms); };
    }
    std::uint16_t set_point() { return fryer().serial_ports(kBoard).heating_board(1).holding(sib::REG_SET_POINT); }
    // The panel as the page shows it (once the page has caught up with a
    // finished drawing), numbered in the order of the road.
    void snapshot(const std::string& prefix, const std::string& step)
    {
        page_shows_panel();  // a count-down may keep them apart: the picture is taken anyway
        std::string name;
        for (char c : step)
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? static_cast<char>(std::tolower(c)) : '_';
        char number[16];
        std::snprintf(number, sizeof number, "%02d_", ++shots_);
        SystemTest::snapshot(prefix + number + name + ".png", kBoard);
    }
    // The service's end leaves the vat off on its powered-off view, and the
    // vat stays off: nothing switches it on again until the crew does.
    void expect_vat_left_off(const std::string& end, const std::string& png_prefix)
    {
        EXPECT_TRUE(wait_until(
            [&] {
                const std::string t = trace(kBoard);
                const std::size_t done = t.find(end);
                return done != std::string::npos && t.find("Vat off entry", done) != std::string::npos;
            },
            WAIT_MS))
            << trace(kBoard);
        ASSERT_TRUE(wait_screen(kBoard, "POWER OFF")) << trace(kBoard);
        EXPECT_TRUE(page_shows_panel());
        snapshot(png_prefix, "vat off");
        // Neither asked on nor sent back to heating its emptied frypot when
        // the main machine takes the vat back out of filter mode.
        const std::string t = trace(kBoard);
        for (const char* on : {"Vat on request", "Set Max Duty cycle", "Set Melt Duty cycle"})
            EXPECT_EQ(t.find(on, t.find(end)), std::string::npos) << on << "\n" << t;
    }
    // Switched on by a click, the vat heats to the set point it had.
    void expect_set_point_back()
    {
        ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click()));
        ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
        EXPECT_TRUE(wait_until([&] { return set_point() == set_point_before_; }, WAIT_MS))
            << set_point() << " != " << set_point_before_;
    }

    std::uint16_t set_point_before_ = 0;
    int shots_ = 0;
};

TEST_F(FrontPanelDisposalTest, ClicksOnThePageAnswerTheOilQualityDisposalIntoTheUnitAndTheManualFill)
{
    const std::string png = "oqs_dispose_unit_";
    ASSERT_NO_FATAL_FAILURE(start_oqs_disposal(0, 1, png));
    ASSERT_NO_FATAL_FAILURE(
        dispose_walk(kBoard, click(), [&] { fryer().filter_board()->set_pan_out(true); }, TEXT_DISCARD_NOW));
    ASSERT_NO_FATAL_FAILURE(expect_vat_left_off("Dispose_Complete vat 1", png));
    ASSERT_NO_FATAL_FAILURE(expect_set_point_back());

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    expect_disposal_recorded(kCooks);
}

// To the bulk tank, refilled from bulk while the mouse is held on the hold
// control; then, the vat hot, a manual top-off over two holds by clicks, its
// pump seconds counted once each.
TEST_F(FrontPanelDisposalTest, ClicksOnThePageAnswerTheOilQualityDisposalToTheBulkTankAndHoldTheRefill)
{
    const std::string png = "oqs_dispose_bulk_";
    ASSERT_NO_FATAL_FAILURE(start_oqs_disposal(1, 2, png));
    ASSERT_NO_FATAL_FAILURE(
        bulk_tank_dispose_walk(kBoard, click(), click_hold(), [&] { fryer().filter_board()->set_pan_out(true); }));
    ASSERT_NO_FATAL_FAILURE(expect_vat_left_off("FillBulk_EndToOff vat 1", png));
    ASSERT_NO_FATAL_FAILURE(expect_set_point_back());

    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
    constexpr int kTopOffHoldMs = 2000;
    ASSERT_NO_FATAL_FAILURE(top_off_walk(kBoard, click(), click_hold(), kTopOffHoldMs));

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    expect_disposal_recorded(kCooks);
    EXPECT_GE(NVM_paramGetValue(TOP_OFF_SECONDS_SINCE_DISPOSAL), 2u);
    // The holds last real time, the seconds are counted in the fryer's.
    const auto held_s = static_cast<std::uint32_t>(2 * kTopOffHoldMs * fryer().options().controller_time_scale / 1000);
    EXPECT_LE(NVM_paramGetValue(TOP_OFF_SECONDS_SINCE_DISPOSAL), held_s + 2);
}

}  // namespace
}  // namespace system_test
