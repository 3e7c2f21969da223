// The filtration screens on the simulated fryer with its filter, valve and
// heating boards: the component check from the tech modes opens a return
// valve, lowers and raises the baskets, runs the filter pump while held and
// closes the valves on its way out;
// the manual filtration from the service menu opens a return valve and runs
// the filter pump while it is held; QUICK FILTER from the header's filter key
// on a vat at frying temperature reaches the automatic filtration's start;
// refused, the filtration error screen names the reason the board gave.
#include "quick_filter_walk.h"
#include "filterboard/filter_sequences.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <algorithm>
#include <optional>


namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kReserve = 2;
constexpr std::uint8_t kBasicAutoFilter = 19;
constexpr int kHeaderY = 440;
// The component check: a control's button lies this far below its label;
// the page arrow.
constexpr int kButtonBelowLabel = 90;
constexpr int kPageArrowX = 760;
constexpr int kPageArrowY = 360;
constexpr std::uint16_t kBothBasketsCoil = 10;  // the heating board's coil for its other outputs
constexpr int kPumpHoldMs = 2500;                // the pump is asked on once a second while held

class FiltrationScreensTest : public QuickFilterWalk<SystemTest> {
protected:
    simfib::FilterBoard& filter_board() { return *fryer().filter_board(); }
    simbus::ValveBoard& valves() { return fryer().serial_ports(kBoard).valve_board(); }
    std::string trace() const { return read(kBoard, "/trace.txt"); }
    Tap touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    bool any_valve_commanded_open()
    {
        for (std::uint8_t v = 0; v < 4; ++v)
            if (valves().valve_commanded_open(v)) return true;
        return false;
    }
    std::size_t filter_requests(std::uint8_t kind)
    {
        std::size_t n = 0;
        for (const can_frame& f : filter_board().received())
            if ((f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.can_dlc >= 2 && f.data[1] == kind) ++n;
        return n;
    }
    // A one-product fryer cooking on its hot right vat, the filter board found
    // (answering the reservation by `rule` when given).
    void start_cooking(const std::optional<simfib::Rule>& rule)
    {
        ASSERT_NO_FATAL_FAILURE(start_quick_filter_fryer(kBoard, rule));
        ASSERT_NO_FATAL_FAILURE(cook_hot(kBoard, {}, touch()));
    }
};

TEST_F(FiltrationScreensTest, ComponentCheckDrivesAValveTheBasketsAndTheHeldPumpAndClosesTheValvesOnExit)
{
    make_fryer({kBoard});
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(filter_board_found(kBoard));
    to_tech_modes(kBoard, touch());
    const std::string row = text_in(LANGUAGE_ENGLISH, 63);  // COMPONENT CHECK
    const std::string pump = text_in(LANGUAGE_ENGLISH, 234);  // FILTER PUMP
    ASSERT_TRUE(tap_for(kBoard, MENU_DOWN_X, MENU_DOWN_Y, row)) << screen_dump(kBoard);
    tap_row(kBoard, touch(), row, pump);  // the filter board accepted

    // Page 2: the return valve driven open at the valve board.
    ASSERT_TRUE(tap_for(kBoard, kPageArrowX, kPageArrowY, text_in(LANGUAGE_ENGLISH, 133))) << screen_dump(kBoard);
    const std::string valve = text_in(LANGUAGE_ENGLISH, 462);
    int x = 0, y = 0;
    ASSERT_TRUE(centre_of(kBoard, valve, x, y)) << screen_dump(kBoard);
    ASSERT_FALSE(any_valve_commanded_open());
    tap(kBoard, x, y + kButtonBelowLabel);
    ASSERT_TRUE(wait_until([&] { return any_valve_commanded_open(); }, WAIT_MS)) << screen_dump(kBoard);

    // Both baskets lowered and raised at the right vat's heating board.
    simbus::HeatingBoard& heating = fryer().serial_ports(kBoard).heating_board(1);
    ASSERT_TRUE(centre_of(kBoard, text_in(LANGUAGE_ENGLISH, 898), x, y)) << screen_dump(kBoard);
    tap(kBoard, x, y + kButtonBelowLabel);
    EXPECT_TRUE(wait_until([&] { return heating.coil(kBothBasketsCoil); }, WAIT_MS));
    tap(kBoard, x, y + kButtonBelowLabel);
    EXPECT_TRUE(wait_until([&] { return !heating.coil(kBothBasketsCoil); }, WAIT_MS));

    // Back on page 1, the filter pump runs while held (the return valve
    // reported open) and stops on release.
    ASSERT_TRUE(wait_until([&] { return valves().valve_status(vib::VALVE_RV1) == vib::VALVE_OPEN; }, WAIT_MS));
    ASSERT_TRUE(tap_for(kBoard, kPageArrowX, kPageArrowY, pump)) << screen_dump(kBoard);
    ASSERT_TRUE(centre_of(kBoard, pump, x, y));
    hold(kBoard, x, y + kButtonBelowLabel, kPumpHoldMs);
    EXPECT_TRUE(wait_until([&] { const auto a = filter_pump_asked(); return !a.empty() && a.back() == 0; }, WAIT_MS));
    const std::vector<int> asked = filter_pump_asked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), 1), asked.end()) << "the pump never asked on";

    // The header's menu key (the screen's header has no back key): every
    // valve driven closed, then the main menu.
    tap(kBoard, HEADER_MENU_X, kHeaderY);
    EXPECT_TRUE(wait_until([&] { return !any_valve_commanded_open(); }, WAIT_MS));
    EXPECT_TRUE(wait_screen(kBoard, "SERVICE")) << screen_dump(kBoard);
}

TEST_F(FiltrationScreensTest, ManualFiltrationFromTheServiceMenuOpensAReturnValveAndRunsTheHeldPump)
{
    make_fryer({kBoard});
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(filter_board_found(kBoard));
    manual_filtration_walk(kBoard, touch(), [this](int x, int y, int ms) { hold(kBoard, x, y, ms); });
}

TEST_F(FiltrationScreensTest, QuickFilterFromTheHeaderKeyReachesTheAutomaticFiltration)
{
    ASSERT_NO_FATAL_FAILURE(start_cooking(std::nullopt));
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_filter(kBoard, touch(), x, y));
    // The row greys until the oil is hot; the reservation accepted, the
    // automatic filtration asks.
    const std::string now = text_in(LANGUAGE_ENGLISH, 705);  // QUICK FILTER NOW?
    ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return shows(kBoard, now); }, WAIT_MS)) << screen_dump(kBoard);
    EXPECT_GE(filter_requests(kReserve), 1u);
    // Its YES starts the filtration at the filter board: the basic automatic
    // filtration, as this fryer's settings have it (electric: no oil-level
    // sensor check).
    constexpr int kYesAboveLabel = 45;
    ASSERT_TRUE(centre_of(kBoard, "YES", x, y)) << screen_dump(kBoard);
    EXPECT_TRUE(tap_until(kBoard, x, y - kYesAboveLabel, [&] { return filter_requests(kBasicAutoFilter) > 0; }, WAIT_MS))
        << trace();
}

// The board refuses the reservation and names why (frypot 2 is filtering):
// the filtration error screen says so, and its YES leaves it.
TEST_F(FiltrationScreensTest, ARefusedQuickFilterShowsTheReasonTheBoardNames)
{
    ASSERT_NO_FATAL_FAILURE(start_cooking(simfib::reserve_refused_rule(CONFIRM_FRYPOT_2_FILTERING)));
    refused_quick_filter_walk(kBoard, touch());
}

}  // namespace
}  // namespace system_test
