// The vat's own panels on the running controller: with the basic auto
// filter on (the factory setting) switching a vat on asks "IS FRY POT FULL
// OF OIL?" and YES lets it heat; the vat's power key switches a heating vat
// off; a fault of the simulated heating board shows its E-code panel; the
// header's energy item brings up the vat's energy-saving panel.
#include "keypad_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
// The one-vat fryer's power key in the bottom left corner.
constexpr int kPowerKeyX = 32;
constexpr int kPowerKeyY = 345;
constexpr const char* kHighLimit1 = "E16  - HIGH LIMIT 1 EXCEEDED";
constexpr std::uint16_t kErrorHotHigh1 = 0x0001;

class VatPanelsSystemTest : public SystemTest {};

TEST_F(VatPanelsSystemTest, TheFryPotQuestionLetsTheVatHeatAndThePowerKeySwitchesItOff)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", 60, 350);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    const double before = fryer().serial_ports(kBoard).heating_board(1).temperature();
    // Held until the vat leaves its powered-off view; the question comes and
    // its YES is tapped.
    ASSERT_TRUE(switch_on(kBoard));
    EXPECT_EQ(seen(kBoard).count(FRY_POT_FULL), 1u) << "the question was asked";
    // Heating: the melt, then the lanes.
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    EXPECT_TRUE(wait_until([&] { return fryer().serial_ports(kBoard).heating_board(1).temperature() > before + 100; },
                           START_MS))
        << "the oil heats";

    // The power key: the vat goes off to its powered-off view.
    ASSERT_TRUE(tap_until(kBoard, kPowerKeyX, kPowerKeyY, [&] { return shows(kBoard, "POWER OFF"); }, WAIT_MS));
}

TEST_F(VatPanelsSystemTest, AHeatingBoardFaultShowsItsECodePanel)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", 60, 350);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));

    simbus::HeatingBoard& board = fryer().serial_ports(kBoard).heating_board(1);
    board.set_error_word(kErrorHotHigh1);
    ASSERT_TRUE(wait_screen(kBoard, kHighLimit1));
    EXPECT_TRUE(wait_screen(kBoard, "ACTUAL OIL TEMP"));
    // The board clears its fault: the vat cooks again.
    board.set_error_word(0);
    EXPECT_TRUE(wait_until([&] { return !shows(kBoard, kHighLimit1); }, WAIT_MS));
    EXPECT_TRUE(wait_screen(kBoard, "FRIES"));
}

TEST_F(VatPanelsSystemTest, TheHeadersEnergyItemShowsTheVatsEnergySavingPanel)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", 60, 350);
    // The home header: menu, language, filtration, then the energy item
    // (offered while energy saving is not automatic).
    load_settings(kBoard);
    NVM_paramSetValue(ENERGY_SAVING_ENABLE, 0);
    NVM_paramSetValue(TEMPERATURE_DISPLAY, 0);
    NVM_paramSetValue(MENU_BOOK, 0);
    NVM_flushDirtyGroups();
    constexpr int kEnergyItemX = HOME_KEY_X + 3 * 75;
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    // The panel asks (a board that saves energy itself) or says the vat must
    // be idle first, as soon as the vat's state allows the item.
    const std::string question = text_in(LANGUAGE_ENGLISH, 182);  // ENERGY SAVING?
    const std::string idle = text_in(LANGUAGE_ENGLISH, 567);      // UNIT MUST BE IDLE
    EXPECT_TRUE(tap_until(kBoard, kEnergyItemX, HOME_KEY_Y, [&] { return shows(kBoard, question) || shows(kBoard, idle); },
                          START_MS));
}

}  // namespace
}  // namespace system_test
