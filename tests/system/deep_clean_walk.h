#pragma once
// Roads through a deep clean of a one-vat fryer, walked on the vat's
// deep-clean view: BOIL OUT from the filtration menu's advanced page; the
// whole road with the disposal unit that saves the oil in the filter pan and
// pumps it back after the boil-out and the rinse; a bulk-oil deep clean
// (the oil out through the front disposal, or already disposed of) refilled
// from bulk. The board's side is played by the simulated filter
// board, the pan and the dispose valve moved by the crew's hand (its inputs).
// Shared by the touch panel and the front page (press with clicks); `pan`
// pulls the filter pan (true) or puts it back. `Walk` is the walk it builds
// on (the filtration menu's, or one built on it).
#include "control/boards/vib_registers.h"
#include "filter_menu_walk.h"
#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/deep_clean_sequences.h"

#include <regex>

namespace system_test {

inline constexpr int MENU_DOWN_X = 44;  // the filtration menu list's down arrow
inline constexpr int MENU_DOWN_Y = 336;
inline constexpr std::uint16_t TEXT_BOIL_OUT = 106;
inline constexpr std::uint16_t TEXT_BOIL_OUT_NOW = 105;
inline constexpr std::uint16_t TEXT_BOIL_OUT_DONE = 51;
inline constexpr std::uint16_t TEXT_SAVING_OIL = 888;
inline constexpr std::uint16_t TEXT_REMOVE_FILTER_PAN = 693;
inline constexpr std::uint16_t TEXT_INSERT_FILTER_PAN = 692;
inline constexpr std::uint16_t TEXT_DRAIN_TO_PAN = 914;
inline constexpr std::uint16_t TEXT_DRAINING = 365;
inline constexpr std::uint16_t TEXT_IS_FRYPOT_EMPTY = 878;
inline constexpr std::uint16_t TEXT_DRAIN_BACK = 1255;
inline constexpr std::uint16_t TEXT_DRAIN_CLOSING = 734;
inline constexpr std::uint16_t TEXT_SOLUTION_ADDED = 519;
inline constexpr std::uint16_t TEXT_INSERT_CLEANING_UNIT = 890;
inline constexpr std::uint16_t TEXT_CLEANING_UNIT_IN_PLACE = 887;
inline constexpr std::uint16_t TEXT_RINSE_COMPLETE = 467;
inline constexpr std::uint16_t TEXT_SOLUTION_REMOVED = 301;
inline constexpr std::uint16_t TEXT_REMOVE_SOLUTION_UNIT = 879;
inline constexpr std::uint16_t TEXT_IS_FRYPOT_DRY = 881;
inline constexpr std::uint16_t TEXT_RETURN_SAVED_OIL = 892;
inline constexpr std::uint16_t TEXT_FILL_FROM_PAN = 891;
inline constexpr std::uint16_t TEXT_FILLING = 223;
inline constexpr std::uint16_t TEXT_IS_FRYPOT_FULL = 304;
inline constexpr std::uint16_t TEXT_CLEAN_FILTER_PAN = 893;
inline constexpr std::uint16_t TEXT_IS_PAN_DRY = 877;
inline constexpr std::uint16_t TEXT_IS_PAN_CLEAN = 885;
inline constexpr std::uint16_t TEXT_FRYPOT_AND_PAN_DRY = 882;
inline constexpr std::uint16_t BOIL_OUT_DEGREES_TENTHS = 1950;
inline constexpr int DEEP_CLEAN_DRAIN_SECONDS = 35;
inline constexpr int DEEP_CLEAN_RINSE_SECONDS = 11;
inline constexpr int DEEP_CLEAN_FILL_MS = 270000;  // the oil pumped back for 270 s
inline constexpr int DC_VAT_KEY_X = 32;  // the vat's small power key beside its view
inline constexpr int DC_VAT_KEY_Y = 345;
inline constexpr std::uint16_t TEXT_DC_EXIT_BOIL_OUT = 104;

// How the oil leaves the vat in a bulk-oil deep clean.
enum class OilOut : std::uint8_t {
    FrontDisposal,  // drained, scrubbed and pumped out through the front disposal
    AlreadyOut,     // disposed of before the deep clean: the empty pan is pulled
};

template <class Base, class Walk = FilterMenuWalk<Base>>
class DeepCleanWalk : public Walk {
protected:
    using Press = typename FilterMenuWalk<Base>::Press;
    using HoldPress = typename FilterMenuWalk<Base>::HoldPress;
    using Pan = std::function<void(bool out)>;
    using Snap = std::function<void(const std::string& name)>;

    static std::string en(std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); }

    simbus::ValveBoard& valves(std::uint8_t board) { return this->fryer().serial_ports(board).valve_board(); }
    bool valve_is(std::uint8_t board, std::uint8_t valve, std::uint16_t status)
    {
        return valves(board).valve_status(valve) == status;
    }
    bool all_valves_closed(std::uint8_t board)
    {
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            if (valves(board).valve_commanded_open(v) || !valve_is(board, v, vib::VALVE_CLOSED)) return false;
        return true;
    }
    // The seconds the vat's count-down shows, -1 without one.
    int countdown_seconds(std::uint8_t board)
    {
        static const std::regex kCountdown("([0-9]?[0-9]):([0-5][0-9])");
        constexpr int kBelowStatusStrip = 60;
        std::smatch m;
        for (const ScreenText& t : this->screen(board))
            if (t.y0 > kBelowStatusStrip && std::regex_match(t.text, m, kCountdown))
                return std::stoi(m[1]) * 60 + std::stoi(m[2]);
        return -1;
    }
    // Waits for a count-down at or below `seconds`.
    bool countdown_down_to(std::uint8_t board, int seconds, int timeout_ms = WAIT_MS)
    {
        return wait_until(
            [&] {
                const int s = countdown_seconds(board);
                return s >= 0 && s <= seconds;
            },
            timeout_ms);
    }

    // A one-vat fryer with the disposal unit for its waste oil and no oil
    // quality sensing, its peers as they come; `settings` adds its own
    // before the start.
    void start_disposal_unit_fryer(std::uint8_t board, double time_scale, const std::function<void()>& settings = {})
    {
        this->make_fryer({board}, time_scale);
        this->load_settings(board);
        NVM_paramSetValue(WASTE_OIL_TYPE, 0);
        NVM_paramSetValue(OQS_ENABLE, 0);
        if (settings)
            settings();
        NVM_flushDirtyGroups();
        this->start();
        ASSERT_TRUE(this->wait_home(board));
        ASSERT_TRUE(this->wait_traced(board, "filter board present", START_MS));
    }

    // BOIL OUT, on the filtration menu's second advanced page.
    void open_boil_out(std::uint8_t board, const Press& press)
    {
        ASSERT_NO_FATAL_FAILURE(this->open_filter_menu(board, press));
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, en(TEXT_ADVANCED_FILTER)));
        ASSERT_TRUE(this->tap_for(board, MENU_DOWN_X, MENU_DOWN_Y, en(TEXT_BOIL_OUT), press)) << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, en(TEXT_BOIL_OUT)));
    }
    // The view's YES (a question's or an acknowledgement's) once `step` shows.
    void yes(std::uint8_t board, const Press& press, std::uint16_t step)
    {
        ASSERT_TRUE(this->answer(board, "YES", en(step), press)) << en(step) << "\n" << this->trace(board);
    }
    void shows_step(std::uint8_t board, std::uint16_t step, int timeout_ms = WAIT_MS)
    {
        ASSERT_TRUE(this->wait_screen(board, en(step), timeout_ms)) << en(step) << "\n" << this->trace(board);
    }
    // A step that may come and go between two looks at the screen: from the
    // screen's log after `mark`.
    void shown_step(std::uint8_t board, std::size_t& mark, std::uint16_t step)
    {
        ASSERT_TRUE(this->wait_shown(board, mark, en(step))) << en(step) << "\n" << this->trace(board);
    }

    // The whole deep clean saving the oil, the pan pulled once during the
    // draining (the drain closed and the count-down held until it is back).
    // The vat on `heating` is heated by the boil-out.
    void saving_deep_clean_walk(std::uint8_t board, const Press& press, const Pan& pan, const Snap& snap,
                                simbus::HeatingBoard& heating)
    {
        ASSERT_NO_FATAL_FAILURE(open_boil_out(board, press));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_BOIL_OUT_NOW));
        snap("deep_clean_01_boil_out_now.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_BOIL_OUT_NOW));
        // The board's acceptance brings the oil question.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_SAVING_OIL));
        EXPECT_EQ(this->board_filter_requests(simfib::REQUEST_DEEP_CLEAN, 1), 1u);
        snap("deep_clean_02_saving_oil.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_SAVING_OIL));

        // The pan out and found empty, back in to take the oil.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_REMOVE_FILTER_PAN));
        pan(true);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_PAN_EMPTY));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_INSERT_FILTER_PAN));
        pan(false);
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_DRAIN_TO_PAN));
        snap("deep_clean_03_drain_to_pan.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_DRAIN_TO_PAN));

        // Draining into the pan through the drain valve.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_DRAINING));
        ASSERT_TRUE(wait_until([&] { return valve_is(board, vib::VALVE_DV2, vib::VALVE_OPEN); }, WAIT_MS))
            << this->trace(board);
        ASSERT_TRUE(countdown_down_to(board, DEEP_CLEAN_DRAIN_SECONDS - 3)) << this->trace(board);
        snap("deep_clean_04_draining.png");

        // The pan pulled: the drain closes and the count-down holds until
        // the pan is back; then the drain opens again and the draining goes
        // on with the time it had left.
        pan(true);
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_INSERT_FILTER_PAN));
        ASSERT_TRUE(wait_until([&] { return valve_is(board, vib::VALVE_DV2, vib::VALVE_CLOSED); }, WAIT_MS))
            << this->trace(board);
        EXPECT_FALSE(this->shows(board, en(TEXT_DRAINING)));
        snap("deep_clean_05_draining_paused.png");
        const int left = countdown_seconds(board);
        pan(false);
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_DRAINING));
        ASSERT_TRUE(wait_until([&] { return valve_is(board, vib::VALVE_DV2, vib::VALVE_OPEN); }, WAIT_MS))
            << this->trace(board);
        const int resumed = countdown_seconds(board);
        EXPECT_GT(resumed, 0);
        EXPECT_LT(resumed, DEEP_CLEAN_DRAIN_SECONDS - 2) << "the draining resumed with the time it had left";
        if (left >= 0) {
            EXPECT_LE(resumed, left);
        }

        // The vat empty; the water drains back through the returns, the
        // drain closes after the warning, and the pan with the oil goes out.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_IS_FRYPOT_EMPTY));
        // The drain-back and its closing last seconds: read from the
        // screen's log and the valve board's count of openings.
        std::size_t mark = this->shown_mark(board);
        int rv1_opened = valves(board).valve_times_opened(vib::VALVE_RV1);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_IS_FRYPOT_EMPTY));
        ASSERT_NO_FATAL_FAILURE(shown_step(board, mark, TEXT_DRAIN_BACK));
        ASSERT_TRUE(wait_until([&] { return valves(board).valve_times_opened(vib::VALVE_RV1) > rv1_opened; }, WAIT_MS))
            << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(shown_step(board, mark, TEXT_DRAIN_CLOSING));
        snap("deep_clean_06_drain_closing.png");
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_REMOVE_FILTER_PAN));
        EXPECT_TRUE(all_valves_closed(board));
        pan(true);

        // The solution in; the boil-out heats the vat for its time, then
        // the board is told to stop and reports the vat idle.
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_SOLUTION_ADDED));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_BOIL_OUT));
        EXPECT_EQ(this->board_filter_requests(simfib::REQUEST_BOIL_OUT_START, 1), 1u);
        EXPECT_TRUE(wait_until([&] { return heating.temperature() >= BOIL_OUT_DEGREES_TENTHS - 50; }, WAIT_MS))
            << "the boil-out heats the vat; at " << heating.temperature() << "\n"
            << this->trace(board);
        snap("deep_clean_07_boil_out.png");
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_BOIL_OUT_DONE));
        EXPECT_GE(this->board_filter_requests(simfib::REQUEST_BOIL_OUT_STOP, 1), 1u);
        EXPECT_TRUE(wait_until([&] { return !heating.relay(); }, WAIT_MS)) << "the heat off after the boil-out";
        snap("deep_clean_08_boil_out_done.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_BOIL_OUT_DONE));

        // The rinse into the cleaning unit.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_INSERT_CLEANING_UNIT));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_CLEANING_UNIT_IN_PLACE));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_DRAINING));
        ASSERT_TRUE(wait_until([&] { return valve_is(board, vib::VALVE_DV2, vib::VALVE_OPEN); }, WAIT_MS))
            << this->trace(board);
        EXPECT_TRUE(countdown_down_to(board, DEEP_CLEAN_RINSE_SECONDS - 1)) << this->trace(board);
        snap("deep_clean_09_rinse.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_RINSE_COMPLETE));
        std::size_t rinse_mark = this->shown_mark(board);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_SOLUTION_REMOVED));
        ASSERT_NO_FATAL_FAILURE(shown_step(board, rinse_mark, TEXT_DRAIN_BACK));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_REMOVE_SOLUTION_UNIT));
        EXPECT_TRUE(wait_until([&] { return all_valves_closed(board); }, WAIT_MS)) << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_REMOVE_SOLUTION_UNIT));

        // The saved oil pumped back from the pan through the return valve.
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_IS_FRYPOT_DRY));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_RETURN_SAVED_OIL));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_INSERT_FILTER_PAN));
        pan(false);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_FILL_FROM_PAN));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_FILLING));
        ASSERT_TRUE(wait_until([&] { return valve_is(board, vib::VALVE_RV1, vib::VALVE_OPEN); }, WAIT_MS))
            << this->trace(board);
        EXPECT_TRUE(wait_until([&] { return pump_commands(true) >= 1; }, WAIT_MS)) << this->trace(board);
        EXPECT_TRUE(countdown_down_to(board, DEEP_CLEAN_FILL_MS / 1000 - 1)) << this->trace(board);
        snap("deep_clean_10_filling.png");
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_IS_FRYPOT_FULL, DEEP_CLEAN_FILL_MS + WAIT_MS));
        const std::size_t pump_offs = pump_commands(false);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_IS_FRYPOT_FULL));
        EXPECT_TRUE(wait_until([&] { return pump_commands(false) > pump_offs; }, WAIT_MS)) << this->trace(board);

        // The pan out to be cleaned, dried and put back: the vat ends off.
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_REMOVE_FILTER_PAN));
        pan(true);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_CLEAN_FILTER_PAN));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_IS_PAN_DRY));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_INSERT_FILTER_PAN));
        pan(false);
        EXPECT_TRUE(this->wait_home(board, WAIT_MS)) << this->trace(board);
        snap("deep_clean_11_home.png");
        EXPECT_TRUE(all_valves_closed(board));
    }

    // The board asks for a deep clean (status 61): the vat's view resumes at
    // the solution-removed question; the water drains back, the solution
    // unit comes out with every valve closed, the pan is found clean and dry
    // and is in place, and the vat is filled by hand: the vat ends off.
    void resumed_deep_clean_walk(std::uint8_t board, const Press& press, const Snap& snap)
    {
        this->fryer().filter_board()->run(simfib::deep_clean_request(static_cast<std::uint8_t>(1u << board)));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_SOLUTION_REMOVED));
        snap("deep_clean_resumed_solution_removed.png");
        EXPECT_EQ(this->board_filter_requests(simfib::REQUEST_DEEP_CLEAN, 1), 0u)
            << "a resumed clean is not started again";
        std::size_t mark = this->shown_mark(board);
        int rv1_opened = valves(board).valve_times_opened(vib::VALVE_RV1);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_SOLUTION_REMOVED));
        ASSERT_NO_FATAL_FAILURE(shown_step(board, mark, TEXT_DRAIN_BACK));
        ASSERT_TRUE(wait_until([&] { return valves(board).valve_times_opened(vib::VALVE_RV1) > rv1_opened; }, WAIT_MS))
            << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_REMOVE_SOLUTION_UNIT));
        EXPECT_TRUE(wait_until([&] { return all_valves_closed(board); }, WAIT_MS)) << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_REMOVE_SOLUTION_UNIT));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_IS_PAN_CLEAN));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_FRYPOT_AND_PAN_DRY));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_MANUALLY_FILL));
        snap("deep_clean_resumed_manual_fill.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_MANUALLY_FILL));
        EXPECT_TRUE(this->wait_home(board, WAIT_MS)) << this->trace(board);
        EXPECT_TRUE(all_valves_closed(board));
    }

    // Manual filter commands (0x105) that switched the filter pump on (or off).
    std::size_t pump_commands(bool on)
    {
        constexpr std::uint32_t kManualFilterId = 0x105;
        constexpr std::uint8_t kOn = 1;
        constexpr std::uint8_t kOff = 0;
        std::size_t n = 0;
        for (const can_frame& f : this->fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == kManualFilterId && f.can_dlc >= 3 && f.data[2] == (on ? kOn : kOff);
        return n;
    }

    // The deep clean's settings on top of bulk_oil_settings: the oil's way
    // out (`waste`: 0 disposal unit, 1 bulk tank, 2 front disposal, 3 wand),
    // a boil-out of `boil_seconds`.
    void deep_clean_settings(std::uint8_t board, std::uint32_t waste, std::uint32_t boil_seconds)
    {
        this->bulk_oil_settings(board);
        NVM_paramSetValue(WASTE_OIL_TYPE, waste);
        NVM_paramSetValue(CLEAN_TYPE, 0);  // boil out
        NVM_paramSetValue(BOILOUT_TIME, boil_seconds);
        NVM_flushDirtyGroups();
    }

    // BOIL OUT, until its first question shows.
    void open_deep_clean(std::uint8_t board, const Press& press)
    {
        ASSERT_NO_FATAL_FAILURE(open_boil_out(board, press));
        ASSERT_NO_FATAL_FAILURE(shows_step(board, TEXT_BOIL_OUT_NOW));
    }

    // The manual filter commands (0x105) the board received.
    std::vector<can_frame> manual_commands()
    {
        std::vector<can_frame> out;
        for (const can_frame& f : this->fryer().filter_board()->received())
            if ((f.can_id & CAN_SFF_MASK) == simfib::MANUAL_FILTER_ID && f.can_dlc >= 4) out.push_back(f);
        return out;
    }
    // The deep clean's requests to the board (9) with a value.
    std::size_t deep_clean_requests(std::uint8_t value)
    {
        return this->board_filter_requests(simfib::REQUEST_DEEP_CLEAN, value);
    }

    // The deep clean's first answers: boil out now, the oil not saved and
    // not yet disposed of (or, `oil_out`, already disposed of); the board's
    // acceptance brings the second.
    void first_answers(std::uint8_t board, const Press& press, bool oil_out = false)
    {
        ASSERT_TRUE(this->answer(board, "YES", en(TEXT_BOIL_OUT_NOW), press)) << this->trace(board);
        ASSERT_TRUE(this->answer(board, "NO", en(888), press)) << this->trace(board);  // SAVING OIL ?
        ASSERT_TRUE(this->answer(board, oil_out ? "YES" : "NO", en(886), press))  // IS OIL DISPOSED ?
            << this->trace(board);
    }

    // A bulk-oil deep clean from its first question to the frypot and pan
    // dry, `shot` called at the steps worth a picture. The oil goes out as
    // `out` says: through the front disposal, which the board ends by the
    // crew closing the dispose valve (its pump rule); or it is out already,
    // and the crew pulls the empty pan.
    void bulk_oil_walk(std::uint8_t board, const Press& press, const std::function<void(const char*)>& shot,
                       OilOut out)
    {
        simfib::FilterBoard& fib = *this->fryer().filter_board();
        shot("dc_bulk_boil_out_now.png");
        ASSERT_NO_FATAL_FAILURE(first_answers(board, press, out == OilOut::AlreadyOut));
        if (out == OilOut::AlreadyOut) {
            ASSERT_TRUE(this->wait_screen(board, en(TEXT_REMOVE_FILTER_PAN))) << this->trace(board);
            shot("dc_bulk_oil_out_remove_pan.png");
            fib.set_pan_out(true);
            ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_PAN_EMPTY));
        } else {
            ASSERT_NO_FATAL_FAILURE(front_disposal(board, press, shot));
        }
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 519));  // SOLUTION ADDED?
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_BOIL_OUT))) << this->trace(board);
        shot("dc_bulk_boiling_out.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 51));   // BOIL OUT DONE (the board idle after its stop)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 887));  // IS CLEANING DISPOSAL UNIT IN PLACE ? (the pan still out)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 467));  // RINSE COMPLETE ? (after the rinse's drain)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 301));  // IS SOLUTION REMOVED?
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 879));  // REMOVE THE CLEANING SOLUTION UNIT (drained back)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 885));  // IS FILTER PAN CLEAN ?
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 882));  // IS FRYPOT AND FILTER PAN DRY ?
    }

    // The front disposal's road from the draining to the wand detached.
    void front_disposal(std::uint8_t board, const Press& press, const std::function<void(const char*)>& shot)
    {
        simfib::FilterBoard& fib = *this->fryer().filter_board();
        // The pan in: the vat drains into it, its count-down shown.
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_DRAINING))) << this->trace(board);
        ASSERT_TRUE(wait_until([&] { return this->shows_countdown(board); }, WAIT_MS)) << this->trace(board);
        shot("dc_bulk_draining.png");
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 878));  // IS FRYPOT EMPTY ? (after the drain's time)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 902));  // SCRUB FRYPOT COMPLETE ? (after the drain back)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 883));  // POSITION DISPOSAL UNIT (after the drain closed)
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 903));  // IS DISPOSE WAND AND DISPOSAL UNIT IN PLACE ?
        ASSERT_TRUE(this->wait_screen(board, en(904))) << this->trace(board);  // OPEN DISPOSE VALVE ...
        shot("dc_bulk_open_dispose_valve.png");
        fib.set_dispose_valve_open(true);
        ASSERT_TRUE(this->wait_screen(board, en(905))) << this->trace(board);  // DISPOSING ...
        shot("dc_bulk_disposing.png");
        // The board's pump rule closes the valve; the pan comes out when asked.
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_REMOVE_FILTER_PAN))) << this->trace(board);
        fib.set_pan_out(true);
        ASSERT_NO_FATAL_FAILURE(yes(board, press, TEXT_PAN_EMPTY));
        ASSERT_NO_FATAL_FAILURE(yes(board, press, 906));  // REMOVE DISPOSAL UNIT AND DETACH WAND
    }

    // The refill from bulk that ends a deep clean: the pan put back when
    // asked, FILL VAT FROM BULK? YES, the board opens the return valve and
    // is ready; the hold control held while the bulk pump runs and let go;
    // CONTINUE FILLING? NO; the board closes the return valve and the deep
    // clean ends.
    void deep_clean_bulk_refill(std::uint8_t board, const Press& press, const HoldPress& hold,
                                const std::function<void(const char*)>& shot)
    {
        ASSERT_TRUE(this->wait_screen(board, en(692))) << this->trace(board);  // INSERT FILTER PAN
        this->fryer().filter_board()->set_pan_out(false);
        ASSERT_TRUE(this->answer(board, "YES", en(TEXT_FILL_QUESTION), press)) << this->trace(board);
        ASSERT_TRUE(this->wait_traced(board, "FillBulk_SetState vat 1 2")) << this->trace(board);
        shot("dc_bulk_press_and_hold.png");
        constexpr int kHoldMs = 2500;
        ASSERT_NO_FATAL_FAILURE(this->hold_fill(board, hold, kHoldMs));
        ASSERT_TRUE(this->answer(board, "NO", "CONTINUE FILLING?", press)) << this->trace(board);
        ASSERT_TRUE(wait_until([&] { return deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
            << this->trace(board);
    }
};

}  // namespace system_test
