// Deep cleans of a one-vat fryer answered by clicks on the front page: with
// the disposal unit saving the oil (the drain valve driven on the simulated
// valve board, the boil-out heating the vat through the simulated heating
// board, the rinse, the saved oil pumped back from the pan, and the pan
// pulled while the vat drains holding the draining until it is back); with a
// bulk oil system, a front disposal's deep clean refilled from bulk by a
// click held on the page, and a bulk-tank deep clean left early by a click on
// the vat's power key.
#include "deep_clean_walk.h"
#include "front_panel_browser.h"
#include "panel_frame.h"

#include <cstdlib>

namespace system_test {
namespace {

constexpr double kTimeScale = 20.0;
// The bulk-tank exit is answered while the vat drains: the power key's
// question opens some seconds into the controller's 35 s drain and goes
// when the drain ends, so at a faster fryer time a loaded machine's clicks
// come after the drain. That road runs the fryer's time in real time.
constexpr int kDrainExitFryerTimeScale = 1;
constexpr std::uint32_t kWasteBulkTank = 1;
constexpr std::uint32_t kWasteFront = 2;
constexpr std::uint32_t kBoilSeconds = 3;
constexpr std::uint8_t kDrainValve = 0;
constexpr std::uint16_t kValveOpen = 2;

constexpr std::uint16_t kSavingBoilOutSeconds = 40;
constexpr std::uint8_t kVat = 1;  // the one vat

class FrontPanelDeepCleanTest : public DeepCleanWalk<FrontPanelBrowserTest> {
protected:
    // The fryer started with the deep clean's settings, the dispose valve
    // closed, the valve board reporting its valves, and the page attached.
    void start_fryer(std::uint32_t waste, int fryer_time_scale = test_time_scale())
    {
        make_fryer({kBoard}, kTimeScale, true, fryer_time_scale);
        deep_clean_settings(kBoard, waste, kBoilSeconds);
        start_peers();
        fryer().filter_board()->set_dispose_valve_open(false);
        fryer().filter_board()->set_rule(simfib::deep_clean_pump_rule(simfib::DisposalEnd::ValveClosed));
        valves(kBoard).set_register(vib::REG_142, 1);
        start_controllers();
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
        ASSERT_NO_FATAL_FAILURE(attach_page());
    }
    Press click()
    {
        return [this](int x, int y) { click_screen(x, y); };
    }
    // Manual filter commands with a field (byte, mask) at a value: byte 1
    // holds the drain valve's nibble and the return valve's, byte 3 the bulk
    // pump (0 off or closed, 1 on or open, 4 as it is).
    std::size_t commands_with(std::uint8_t byte, std::uint8_t mask, std::uint8_t value)
    {
        std::size_t n = 0;
        for (const can_frame& f : manual_commands()) n += (f.data[byte] & mask) == value;
        return n;
    }
};

TEST_F(FrontPanelDeepCleanTest, ClicksOnThePageRunAFrontDisposalDeepCleanAndItsRefillFromBulk)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer(kWasteFront));
    const auto shot = [this](const char* name) { snapshot(name); };
    ASSERT_NO_FATAL_FAILURE(open_deep_clean(kBoard, click()));
    ASSERT_NO_FATAL_FAILURE(bulk_oil_walk(kBoard, click(), shot, OilOut::FrontDisposal));
    ASSERT_NO_FATAL_FAILURE(
        deep_clean_bulk_refill(kBoard, click(), [this](int x, int y, int ms) { click_screen(x, y, ms); }, shot));

    // The board asked: the return valve opened, the bulk pump on while the
    // click was held and off at its release, the return valve closed.
    EXPECT_GE(commands_with(1, 0xF0, 0x10), 1u);
    EXPECT_GE(commands_with(3, 0xFF, 1), 1u);
    EXPECT_GE(commands_with(3, 0xFF, 0), 1u);
    EXPECT_GE(commands_with(1, 0xF0, 0x00), 1u);
    EXPECT_EQ(deep_clean_requests(simfib::VALUE_START), 1u);
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(kBoard); }, WAIT_MS)) << trace(kBoard);
    // The vat's view from before the deep clean back (it was off then).
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(page_shows_panel());
    snapshot("dc_bulk_end.png");
}

TEST_F(FrontPanelDeepCleanTest, AClickOnTheVatsPowerKeyLeavesABulkTankDeepCleanWithTheDrainClosedAndTheVatOff)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer(kWasteBulkTank, kDrainExitFryerTimeScale));
    ASSERT_NO_FATAL_FAILURE(open_deep_clean(kBoard, click()));
    ASSERT_NO_FATAL_FAILURE(first_answers(kBoard, click()));
    // The tank not full and the pan in: the vat drains.
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_DRAINING))) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return valves(kBoard).valve_status(kDrainValve) == kValveOpen; }, WAIT_MS))
        << trace(kBoard);

    // The power key (once the drain may be left) asks to leave; YES.
    const std::string leave = en(TEXT_DC_EXIT_BOIL_OUT);
    ASSERT_TRUE(tap_for(kBoard, DC_VAT_KEY_X, DC_VAT_KEY_Y, leave, click())) << trace(kBoard);
    EXPECT_TRUE(page_shows_panel());
    snapshot("dc_exit_question.png");
    const std::size_t drain_closes = commands_with(1, 0x0F, 0x00);
    ASSERT_TRUE(answer(kBoard, "YES", leave, click())) << trace(kBoard);

    // The drain asked closed of the board, whose request closed it on the
    // valve board; the board told the deep clean stopped; the vat off.
    EXPECT_TRUE(wait_until([&] { return commands_with(1, 0x0F, 0x00) > drain_closes; }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(kBoard); }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(page_shows_panel());
    snapshot("dc_exit_vat_off.png");
}

TEST_F(FrontPanelDeepCleanTest, ClicksOnThePageRunADeepCleanThatSavesTheOilAndPumpsItBack)
{
    ASSERT_NO_FATAL_FAILURE(start_disposal_unit_fryer(kBoard, kTimeScale, [] {
        NVM_paramSetValue(CLEAN_TYPE, 0);  // boil out
        NVM_paramSetValue(BOILOUT_TIME, kSavingBoilOutSeconds);
    }));
    attach_page();
    if (HasFatalFailure()) return;

    const Press click = [&](int x, int y) { click_screen(x, y); };
    const Pan pan = [&](bool out) { fryer().filter_board()->set_pan_out(out); };
    const Snap snap = [&](const std::string& name) { snapshot(name); };
    saving_deep_clean_walk(kBoard, click, pan, snap, fryer().serial_ports(kBoard).heating_board(kVat));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(page_shows_panel());
    // Saved, not disposed of: the board was never told to cancel the clean.
    EXPECT_EQ(board_filter_requests(simfib::REQUEST_DEEP_CLEAN, simfib::VALUE_CANCEL), 0u);
}

}  // namespace
}  // namespace system_test
