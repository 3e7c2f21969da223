// A whole deep clean with the disposal unit saving the oil, every answer a
// click on the front page: the drain valve driven on the simulated valve
// board, the boil-out heating the vat through the simulated heating board,
// the rinse, the saved oil pumped back from the pan, and the pan pulled
// while the vat drains holding the draining until it is back.
#include "deep_clean_walk.h"
#include "front_panel_browser.h"

#include <cstdlib>

namespace system_test {
namespace {

// The vat manager switches the heat on 25 s into the boil-out.
constexpr std::uint16_t kBoilOutSeconds = 40;
constexpr std::uint8_t kVat = 1;  // the one vat

class FrontPanelDeepCleanTest : public DeepCleanWalk<FrontPanelBrowserTest> {
protected:
    // A picture of the panel, in UIC_PNG_DIR when set (else the fryer's root).
    void snapshot(const std::string& name)
    {
        const char* dir = std::getenv("UIC_PNG_DIR");
        const std::string path = std::string(dir != nullptr ? dir : fryer().root().c_str()) + "/" + name;
        EXPECT_TRUE(panel_snapshot(host(kBoard, "/dev/fb0"), path)) << path;
    }
};

TEST_F(FrontPanelDeepCleanTest, ClicksOnThePageRunADeepCleanThatSavesTheOilAndPumpsItBack)
{
    make_fryer({kBoard}, 20.0);
    load_settings(kBoard);
    NVM_paramSetValue(WASTE_OIL_TYPE, 0);  // the disposal unit
    NVM_paramSetValue(CLEAN_TYPE, 0);      // boil out
    NVM_paramSetValue(BOILOUT_TIME, kBoilOutSeconds);
    NVM_paramSetValue(OQS_ENABLE, 0);
    NVM_flushDirtyGroups();
    start_peers();
    // The valve board reports its valves' positions, which the valve
    // control waits for.
    valves(kBoard).set_register(vib::REG_142, 1);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
    attach_page();
    if (HasFatalFailure()) return;

    const Press click = [&](int x, int y) { click_screen(x, y); };
    const Pan pan = [&](bool out) { fryer().filter_board()->set_pan_out(out); };
    const Snap snap = [&](const std::string& name) { snapshot(name); };
    saving_deep_clean_walk(kBoard, click, pan, snap, fryer().serial_ports(kBoard).heating_board(kVat));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(page_shows_panel());
    // Saved, not disposed of: the board was never told to cancel the clean.
    EXPECT_EQ(filter_requests(simfib::REQUEST_DEEP_CLEAN, simfib::VALUE_CANCEL), 0u);
}

}  // namespace
}  // namespace system_test
