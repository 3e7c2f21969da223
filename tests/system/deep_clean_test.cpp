// The deep clean with the disposal unit on the simulated fryer: started from
// the filtration menu's advanced page on a one-vat fryer, its first questions
// answered on the vat's deep-clean view (boil out now, the oil not saved nor
// disposed of yet), the filter pan pulled and the disposal unit confirmed,
// the board's acceptance and the drain shown; the vat's power key then asks
// to leave the boil-out, YES closes the drain and the deep clean ends with the
// vat off.
#include "filter_menu_walk.h"
#include "filterboard/deep_clean_sequences.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "system_fixture.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr int kMenuDownX = 44;  // the menu list's down arrow
constexpr int kMenuDownY = 336;
constexpr int kVatKeyX = 32;  // the vat's small power key beside its view
constexpr int kVatKeyY = 345;
constexpr std::uint8_t kDrainValve = 0;
constexpr std::uint16_t kValveOpen = 2;
constexpr std::uint16_t kValveClosed = 1;

constexpr std::uint16_t TEXT_BOIL_OUT = 106;
constexpr std::uint16_t TEXT_BOIL_OUT_NOW = 105;
constexpr std::uint16_t TEXT_SAVING_OIL = 888;
constexpr std::uint16_t TEXT_OIL_DISPOSED = 886;
constexpr std::uint16_t TEXT_REMOVE_PAN = 693;
constexpr std::uint16_t TEXT_INSERT_DISPOSAL_UNIT = 288;
constexpr std::uint16_t TEXT_DISPOSAL_UNIT_IN_PLACE = 296;
constexpr std::uint16_t TEXT_DRAINING = 365;
constexpr std::uint16_t TEXT_EXIT_BOIL_OUT = 104;

std::string en(std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); }

class DeepCleanSystemTest : public FilterMenuWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    simbus::ValveBoard& valves() { return fryer().serial_ports(kBoard).valve_board(); }
    bool all_valves_closed()
    {
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            if (valves().valve_commanded_open(v) || valves().valve_status(v) != kValveClosed) return false;
        return true;
    }
    // The deep clean's requests to the filter board (9) with a value.
    std::size_t deep_clean_requests(std::uint8_t value)
    {
        std::size_t n = 0;
        for (const can_frame& f : fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.can_dlc >= 3 &&
                 f.data[1] == simfib::REQUEST_DEEP_CLEAN && f.data[2] == value;
        return n;
    }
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

    // BOIL OUT on the advanced options' second page.
    ASSERT_NO_FATAL_FAILURE(open_filter_menu(kBoard, touch()));
    ASSERT_NO_FATAL_FAILURE(press_row(kBoard, touch(), en(TEXT_ADVANCED_FILTER)));
    ASSERT_TRUE(tap_for(kBoard, kMenuDownX, kMenuDownY, en(TEXT_BOIL_OUT))) << trace(kBoard);
    ASSERT_NO_FATAL_FAILURE(press_row(kBoard, touch(), en(TEXT_BOIL_OUT)));

    // The first questions; the board's acceptance of the start brings the second.
    ASSERT_TRUE(answer(kBoard, "YES", en(TEXT_BOIL_OUT_NOW), touch())) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_SAVING_OIL))) << trace(kBoard);
    EXPECT_EQ(deep_clean_requests(1), 1u);
    ASSERT_TRUE(answer(kBoard, "NO", en(TEXT_SAVING_OIL), touch())) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "NO", en(TEXT_OIL_DISPOSED), touch())) << trace(kBoard);

    // The pan out for the disposal unit, which the crew then confirms in place.
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_REMOVE_PAN))) << trace(kBoard);
    fryer().filter_board()->set_pan_out(true);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_INSERT_DISPOSAL_UNIT))) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", en(TEXT_DISPOSAL_UNIT_IN_PLACE), touch())) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_DRAINING))) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return valves().valve_status(kDrainValve) == kValveOpen; }, WAIT_MS))
        << trace(kBoard);

    // The power key (once the drain may be left) asks to leave; YES.
    const std::string leave = en(TEXT_EXIT_BOIL_OUT);
    ASSERT_TRUE(tap_for(kBoard, kVatKeyX, kVatKeyY, leave)) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", leave, touch())) << trace(kBoard);

    // The drain closed, the board told the deep clean stopped, the vat off.
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(); }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
}

}  // namespace
}  // namespace system_test
