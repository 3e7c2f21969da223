// The filter-board object's oil-quality disposal (a disposal pending, the
// oil-quality interval run out) of a one-vat fryer whose waste oil leaves by a
// wand, answered by clicks on the front page through to the manual fill: once
// with the front wand, once with the external wand. Each ends with the vat
// off, the disposal counted and the oil life reset.
#include "front_panel_browser.h"
#include "wand_walk.h"

#include <csignal>
#include <memory>

namespace system_test {
namespace {

constexpr double kTimeScale = 20.0;
constexpr std::uint32_t kGatewayParamsId = 0x162;
constexpr std::uint8_t kFilterSystemAuto = 10;
constexpr std::uint32_t kCooks = 9;
constexpr const char* kProduct = "FRIES";

class FrontPanelWandTest : public WandWalk<FrontPanelBrowserTest> {
protected:
    // The fryer with the disposal due, the board playing the wand's
    // dialogue, the page attached and the vat switched on by a click: the
    // reservation hands the disposal to the service, which asks to discard
    // the oil now.
    void start_disposal(std::uint8_t waste, const simfib::Rule& wand)
    {
        make_fryer({kBoard}, kTimeScale);
        program_lane_product(kBoard, kProduct, 60, 350);
        bulk_oil_settings(kBoard);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, OIL_SYSTEM_RESERVOIR);
        NVM_paramSetValue(ROTATE_SHORTENING, 0);
        NVM_paramSetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT, kCooks);
        NVM_paramSetValue(FRESH_OIL_COOKS_RIGHT, 0);
        NVM_paramSetValue(FRESH_OIL_DISPOSES_RIGHT, 0);
        oil_quality_disposal_pending(waste);
        NVM_flushDirtyGroups();
        start_peers();
        fryer().filter_board()->set_rule(wand);
        start_controllers();
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
        BusRecorder bus(fryer().bus_path());
        ASSERT_TRUE(bus.connected());
        ASSERT_TRUE(bus.send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
        attach_page();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(switch_on(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click()));
        ASSERT_TRUE(wait_traced(kBoard, "Dispose_SetState vat 1 18")) << trace(kBoard);
        ASSERT_TRUE(wait_screen(kBoard, text(TEXT_DISCARD_NOW))) << trace(kBoard);
        shot()(waste == WASTE_FRONT_WAND ? "front_wand_discard_now.png" : "external_wand_discard_now.png");
    }
    Press click()
    {
        return [this](int x, int y) { click_screen(x, y); };
    }
    std::function<void(const std::string&)> shot()
    {
        return [this](const std::string& name) {
            EXPECT_TRUE(page_shows_panel()) << name;
            snapshot(name);
        };
    }
    std::function<void(bool)> pan()
    {
        return [this](bool out) { fryer().filter_board()->set_pan_out(out); };
    }

    // The disposal's end and its record in the stored settings.
    void expect_disposed()
    {
        ASSERT_NO_FATAL_FAILURE(expect_disposal_ended(kBoard));
        expect_disposal_counted(kBoard, kCooks);
    }
};

TEST_F(FrontPanelWandTest, AnOilQualityDisposalWithTheFrontWandClickedThroughToTheManualFill)
{
    ASSERT_NO_FATAL_FAILURE(start_disposal(WASTE_FRONT_WAND, simfib::front_wand_dispose_rule(true)));
    ASSERT_NO_FATAL_FAILURE(front_wand_walk(kBoard, click(), shot(), pan()));
    expect_disposed();
}

TEST_F(FrontPanelWandTest, AnOilQualityDisposalWithTheExternalWandClickedThroughToTheManualFill)
{
    ASSERT_NO_FATAL_FAILURE(start_disposal(WASTE_EXTERNAL_WAND, simfib::external_wand_dispose_rule()));
    ASSERT_NO_FATAL_FAILURE(external_wand_walk(kBoard, click(), shot(), pan()));
    expect_disposed();
}

}  // namespace
}  // namespace system_test
