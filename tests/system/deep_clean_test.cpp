// The deep clean with the disposal unit on the simulated fryer: started from
// the filtration menu's advanced page on a one-vat fryer, its first questions
// answered on the vat's deep-clean view (boil out now, the oil not saved nor
// disposed of yet), the filter pan pulled and the disposal unit confirmed,
// the board's acceptance and the drain shown; the vat's power key then asks
// to leave the boil-out, YES closes the drain and the deep clean ends with the
// vat off.
#include "deep_clean_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "system_fixture.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr std::uint8_t kDrainValve = 0;
constexpr std::uint16_t kValveOpen = 2;

constexpr std::uint16_t TEXT_INSERT_DISPOSAL_UNIT = 288;
constexpr std::uint16_t TEXT_DISPOSAL_UNIT_IN_PLACE = 296;

class DeepCleanSystemTest : public DeepCleanWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    simbus::ValveBoard& valves() { return fryer().serial_ports(kBoard).valve_board(); }
};

TEST_F(DeepCleanSystemTest, BoilOutIntoTheDisposalUnitLeftByThePowerKeyClosesTheDrainAndEndsWithTheVatOff)
{
    make_fryer({kBoard}, kTimeScale);
    load_settings(kBoard);
    NVM_paramSetValue(WASTE_OIL_TYPE, 0);  // the disposal unit
    NVM_paramSetValue(CLEAN_TYPE, 0);      // boil out
    NVM_paramSetValue(OQS_ENABLE, 0);
    NVM_flushDirtyGroups();
    // The valve board reports its valves' positions (the panel passes them
    // on to the valve control only then).
    start_peers();
    valves().set_register(vib::REG_142, 1);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));

    ASSERT_NO_FATAL_FAILURE(open_deep_clean(kBoard, touch()));
    ASSERT_NO_FATAL_FAILURE(first_answers(kBoard, touch()));
    EXPECT_EQ(deep_clean_requests(simfib::VALUE_START), 1u);

    // The pan out for the disposal unit, which the crew then confirms in place.
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_DC_REMOVE_PAN))) << trace(kBoard);
    fryer().filter_board()->set_pan_out(true);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_INSERT_DISPOSAL_UNIT))) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", en(TEXT_DISPOSAL_UNIT_IN_PLACE), touch())) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_DC_DRAINING))) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return valves().valve_status(kDrainValve) == kValveOpen; }, WAIT_MS))
        << trace(kBoard);

    // The power key (once the drain may be left) asks to leave; YES.
    const std::string leave = en(TEXT_DC_EXIT_BOIL_OUT);
    ASSERT_TRUE(tap_for(kBoard, DC_VAT_KEY_X, DC_VAT_KEY_Y, leave)) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", leave, touch())) << trace(kBoard);

    // The drain closed, the board told the deep clean stopped, the vat off.
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(kBoard); }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
}

}  // namespace
}  // namespace system_test
