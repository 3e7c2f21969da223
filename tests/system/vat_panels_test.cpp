// The vat's own panels on the running controller: with the basic auto
// filter on (the factory setting) switching a vat on asks "IS FRY POT FULL
// OF OIL?" and YES lets it heat; the vat's power key switches a heating vat
// off; a fault of the simulated heating board shows its E-code panel; a
// burner too weak to recover in time raises the recovery fault, whose confirm
// returns the vat to its lanes; the header's energy item brings up the vat's
// energy-saving panel; the high-limit test, opened from the diagnostics
// entry's CREW picture, follows its button and the board's limits.
#include "control/boards/sib_registers.h"
#include "diagnostics_walk.h"
#include "params/param_catalogue.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "system_fixture.h"

#include <array>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
// The one-vat fryer's power key in the bottom left corner.
constexpr int kPowerKeyX = 32;
constexpr int kPowerKeyY = 345;
constexpr const char* kHighLimit1 = "E16  - HIGH LIMIT 1 EXCEEDED";
constexpr std::uint16_t kErrorHotHigh1 = 0x0001;
constexpr const char* kRecoveryCallService = "E45 - RECOVERY FAULT CALL SERVICE";

class VatPanelsSystemTest : public DiagnosticsWalk<SystemTest> {};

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

TEST_F(VatPanelsSystemTest, ASlowRecoveryShowsTheRecoveryFaultAndItsConfirmReturnsToTheLanes)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", 60, 350);
    // Two slow recoveries in a row already: the next one calls for service.
    // The tuning's recovery limits (with and without the top-off delay) are
    // cut to a few of the controller's seconds, in every tuning record, so
    // the weak burner below exceeds them many times over without a long
    // test; the heat-up from cold is itself timed from 250 F to 300 F. The
    // field setter keeps the two limits read-only: the records are written
    // whole, as the factory would.
    load_settings(kBoard);
    constexpr std::uint16_t kRecoveryLimitSeconds = 3;
    constexpr std::uint8_t kRecoveryLimitAto = 9;
    constexpr std::uint8_t kRecoveryLimit = 10;
    constexpr ParamId kRecoveryFaultView = 49;
    constexpr std::uint32_t kTuningRecords = 4;
    for (std::uint32_t r = 0; r < kTuningRecords; ++r) {
        const auto id = static_cast<ParamId>(VATLIB_RECORD_BASE + r);
        std::array<std::uint8_t, catalogue::VATLIB_RECORD_SIZE> record{};
        NVM_paramGet(id, record.data());
        for (const std::uint8_t field : {kRecoveryLimitAto, kRecoveryLimit})
            put_le16(&record[catalogue::VATLIB_FIELDS[field].offset], kRecoveryLimitSeconds);
        NVM_paramSet(id, record.data());
    }
    NVM_paramSetValue(RECOVERY_FAULT_COUNT_RIGHT, 2);
    NVM_paramSetValue(kRecoveryFaultView, 1);
    NVM_flushDirtyGroups();
    load_settings(kBoard);
    ASSERT_EQ(NVM_vatLibFieldGetValue(kRecoveryLimit, gAR_Base_GetVATTuningId()), kRecoveryLimitSeconds);
    ASSERT_EQ(NVM_paramGetValue(RECOVERY_FAULT_COUNT_RIGHT), 2u);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));

    // Past the melt, short of 250 F, the burner weakens: at a twentieth of
    // its heat the 250-300 F leg takes some 12 s at full duty (longer at
    // less), four times the limit.
    simbus::HeatingBoard& board = fryer().serial_ports(kBoard).heating_board(1);
    constexpr double kBelowRecoveryStart = 2300.0;  // tenths of a degree F
    constexpr double kRecoveryStart = 2500.0;
    constexpr double kWeakBurner = 0.05;
    ASSERT_TRUE(wait_until([&] { return board.temperature() > kBelowRecoveryStart; }, START_MS));
    board.set_burner_power(kWeakBurner);
    ASSERT_TRUE(wait_screen(kBoard, kRecoveryCallService, START_MS));
    EXPECT_GE(board.temperature(), kRecoveryStart) << "timed from 250 F on";
    board.set_burner_power(1.0);

    // Its confirm, the picture above its YES: the vat's lanes again.
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kBoard, "YES", x, y));
    constexpr int kConfirmAboveYes = 45;
    EXPECT_TRUE(tap_until(
        kBoard, x, y - kConfirmAboveYes,
        [&] { return !shows(kBoard, kRecoveryCallService) && shows(kBoard, "FRIES"); }, WAIT_MS));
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

TEST_F(VatPanelsSystemTest, TheHighLimitTestFollowsItsButtonAndTheBoardsLimits)
{
    // The simulated oil at its own pace: set hot below, it stays above
    // 400 F, where the first limit's stage stays shown, for the whole test.
    make_fryer({kBoard}, 1.0);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    // CREW on the diagnostics entry with the service code: a one-vat fryer
    // goes straight to the test.
    const Tap touch = [&](int x, int y) { tap(kBoard, x, y); };
    constexpr int kCrewX = 650;
    constexpr const char* kFactoryServiceCode = "4716";
    touch(HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 81)));  // the main menu
    touch(MAIN_SERVICE_X, MAIN_SERVICE_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 80))) << screen_dump(kBoard);  // CREW
    ASSERT_TRUE(tap_until(kBoard, kCrewX, DIAG_SERVICE_Y, [&] { return keypad_shown(kBoard); }, WAIT_MS));
    ASSERT_NO_FATAL_FAILURE(type_code(kBoard, touch, kFactoryServiceCode));
    simbus::HeatingBoard& board = fryer().serial_ports(kBoard).heating_board(1);
    const int configured_before = board.configurations();
    touch(KEYPAD_OK_X, KEYPAD_OK_Y);

    const std::string title = text_in(LANGUAGE_ENGLISH, 266);  // HI-LIMIT TEST
    const std::string press_and_hold = text_in(LANGUAGE_ENGLISH, 429);
    const std::string release = text_in(LANGUAGE_ENGLISH, 447);       // on the held button
    const std::string release_hint = text_in(LANGUAGE_ENGLISH, 449);  // RELEASE THE HOLD BUTTON TO STOP
    const std::string hot_hi_1 = text_in(LANGUAGE_ENGLISH, 273);
    const std::string help_hi_2 = text_in(LANGUAGE_ENGLISH, 274);
    const auto titles = [&] { return times_shown(kBoard, title); };
    // Running: the title, the oil temperature and the button, nothing held.
    // The view is laid out afresh for each valve the vat checks first (a
    // button held then is let go): a technician holds it once the heating
    // board has been set up for the test.
    ASSERT_TRUE(wait_screen(kBoard, press_and_hold)) << screen_dump(kBoard);
    ASSERT_TRUE(wait_until([&] { return board.configurations() > configured_before; }, WAIT_MS));
    EXPECT_TRUE(shows(kBoard, title));
    EXPECT_TRUE(shows(kBoard, text_in(LANGUAGE_ENGLISH, 5)));  // ACTUAL OIL TEMP
    EXPECT_FALSE(shows(kBoard, release_hint));
    EXPECT_FALSE(shows(kBoard, hot_hi_1));

    // Held: the button says RELEASE and the small title and hint show; the
    // oil, hot from the day's frying, trips the first limit meanwhile, and
    // the view's switch to that stage hides the held texts again.
    constexpr double kHotOil = 4500.0;  // tenths of a degree F, short of the failure
    board.set_temperature(kHotOil);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kBoard, press_and_hold, x, y));
    // The vat's UI machine is told of each press (693) and release (694).
    const auto posted = [&](const char* signal) {
        const std::string log = read(kBoard, "/trace.txt");
        const std::string line = std::string("vat ui 1 signal ") + signal;
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    const std::size_t presses = posted("693");
    const std::size_t releases = posted("694");
    bool held_shown = false;
    bool stage_while_held = false;
    hold_until(
        kBoard, x, y,
        [&] {
            if (!held_shown) {
                held_shown = shows(kBoard, release) && shows(kBoard, release_hint) && titles() == 2;
                if (held_shown) board.set_error_word(sib::ERR_HOT_HI_1);
                return false;
            }
            stage_while_held = shows(kBoard, hot_hi_1) && shows(kBoard, release) && !shows(kBoard, release_hint);
            return stage_while_held;
        },
        200, WAIT_MS);
    EXPECT_TRUE(held_shown) << screen_dump(kBoard);
    EXPECT_TRUE(stage_while_held) << screen_dump(kBoard);

    // Let go: the button asks again, the stage stays while the oil is hot.
    EXPECT_TRUE(wait_screen(kBoard, press_and_hold)) << screen_dump(kBoard);
    EXPECT_FALSE(shows(kBoard, release_hint));
    EXPECT_TRUE(shows(kBoard, hot_hi_1));
    EXPECT_EQ(titles(), 1u);
    EXPECT_GT(posted("693"), presses);
    EXPECT_TRUE(wait_until([&] { return posted("694") == releases + 1; }, WAIT_MS)) << "one release for the hold";

    // The second limit: its stage replaces the first.
    board.set_error_word(sib::ERR_HOT_HI_1 | sib::ERR_HOT_HI_2);
    EXPECT_TRUE(wait_until([&] { return shows(kBoard, help_hi_2) && !shows(kBoard, hot_hi_1); }, WAIT_MS))
        << screen_dump(kBoard);

    // Out of the test by the vat's power key: the powered-off view.
    board.set_error_word(0);
    const std::string power_off = text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF);
    EXPECT_TRUE(tap_until(
        kBoard, kPowerKeyX, kPowerKeyY, [&] { return shows(kBoard, power_off) && !shows(kBoard, title); }, WAIT_MS))
        << screen_dump(kBoard);
}

}  // namespace
}  // namespace system_test
