#pragma once
// Roads through a deep clean of a one-vat fryer: BOIL OUT on the filtration
// menu's advanced options, the deep-clean view's questions answered, the
// board's side played by the simulated filter board, the pan and the
// dispose valve moved by the crew's hand (the simulated board's inputs).
// Written against a press callback, so the touch panel and the front page
// walk them alike.
#include "filter_menu_walk.h"
#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/deep_clean_sequences.h"

#include <string>

namespace system_test {

inline constexpr int DC_MENU_DOWN_X = 44;  // the menu list's down arrow
inline constexpr int DC_MENU_DOWN_Y = 336;
inline constexpr int DC_VAT_KEY_X = 32;  // the vat's small power key beside its view
inline constexpr int DC_VAT_KEY_Y = 345;
inline constexpr std::uint16_t TEXT_DC_BOIL_OUT = 106;
inline constexpr std::uint16_t TEXT_DC_BOIL_OUT_NOW = 105;
inline constexpr std::uint16_t TEXT_DC_EXIT_BOIL_OUT = 104;
inline constexpr std::uint16_t TEXT_DC_DRAINING = 365;
inline constexpr std::uint16_t TEXT_DC_REMOVE_PAN = 693;

template <class Base>
class DeepCleanWalk : public FilterMenuWalk<Base> {
protected:
    using typename FilterMenuWalk<Base>::Press;
    using typename FilterMenuWalk<Base>::HoldPress;

    static std::string en(std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); }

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

    // BOIL OUT on the advanced options' second page, until its first
    // question shows.
    void open_deep_clean(std::uint8_t board, const Press& press)
    {
        ASSERT_NO_FATAL_FAILURE(this->open_filter_menu(board, press));
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, en(TEXT_ADVANCED_FILTER)));
        ASSERT_TRUE(this->tap_for(board, DC_MENU_DOWN_X, DC_MENU_DOWN_Y, en(TEXT_DC_BOIL_OUT), press))
            << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, en(TEXT_DC_BOIL_OUT)));
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_DC_BOIL_OUT_NOW))) << this->trace(board);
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
        std::size_t n = 0;
        for (const can_frame& f : this->fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.can_dlc >= 3 &&
                 f.data[1] == simfib::REQUEST_DEEP_CLEAN && f.data[2] == value;
        return n;
    }
    bool all_valves_closed(std::uint8_t board)
    {
        constexpr std::uint16_t kClosed = 1;
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            if (valves.valve_commanded_open(v) || valves.valve_status(v) != kClosed) return false;
        return true;
    }

    // The deep clean's first answers: boil out now, the oil neither saved
    // nor disposed of yet; the board's acceptance brings the second.
    void first_answers(std::uint8_t board, const Press& press)
    {
        ASSERT_TRUE(this->answer(board, "YES", en(TEXT_DC_BOIL_OUT_NOW), press)) << this->trace(board);
        ASSERT_TRUE(this->answer(board, "NO", en(888), press)) << this->trace(board);  // SAVING OIL ?
        ASSERT_TRUE(this->answer(board, "NO", en(886), press)) << this->trace(board);  // IS OIL DISPOSED ?
    }

    // The front disposal's deep clean from its first question to the frypot
    // and pan dry, `shot` called at the steps worth a picture. The board ends
    // the disposal by the crew closing the dispose valve (its pump rule).
    void front_disposal_walk(std::uint8_t board, const Press& press, const std::function<void(const char*)>& shot)
    {
        simfib::FilterBoard& fib = *this->fryer().filter_board();
        const auto yes = [&](std::uint16_t id) {
            ASSERT_TRUE(this->answer(board, "YES", en(id), press)) << en(id) << "\n" << this->trace(board);
        };
        shot("dc_bulk_boil_out_now.png");
        ASSERT_NO_FATAL_FAILURE(first_answers(board, press));
        // The pan in: the vat drains into it, its count-down shown.
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_DC_DRAINING))) << this->trace(board);
        ASSERT_TRUE(wait_until([&] { return this->shows_countdown(board); }, WAIT_MS)) << this->trace(board);
        shot("dc_bulk_draining.png");
        ASSERT_NO_FATAL_FAILURE(yes(878));  // IS FRYPOT EMPTY ? (after the drain's time)
        ASSERT_NO_FATAL_FAILURE(yes(902));  // SCRUB FRYPOT COMPLETE ? (after the drain back)
        ASSERT_NO_FATAL_FAILURE(yes(883));  // POSITION DISPOSAL UNIT (after the drain closed)
        ASSERT_NO_FATAL_FAILURE(yes(903));  // IS DISPOSE WAND AND DISPOSAL UNIT IN PLACE ?
        ASSERT_TRUE(this->wait_screen(board, en(904))) << this->trace(board);  // OPEN DISPOSE VALVE ...
        shot("dc_bulk_open_dispose_valve.png");
        fib.set_dispose_valve_open(true);
        ASSERT_TRUE(this->wait_screen(board, en(905))) << this->trace(board);  // DISPOSING ...
        shot("dc_bulk_disposing.png");
        // The board's pump rule closes the valve; the pan comes out when asked.
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_DC_REMOVE_PAN))) << this->trace(board);
        fib.set_pan_out(true);
        ASSERT_NO_FATAL_FAILURE(yes(TEXT_PAN_EMPTY));
        ASSERT_NO_FATAL_FAILURE(yes(906));  // REMOVE DISPOSAL UNIT AND DETACH WAND
        ASSERT_NO_FATAL_FAILURE(yes(519));  // SOLUTION ADDED?
        ASSERT_TRUE(this->wait_screen(board, en(TEXT_DC_BOIL_OUT))) << this->trace(board);
        shot("dc_bulk_boiling_out.png");
        ASSERT_NO_FATAL_FAILURE(yes(51));   // BOIL OUT DONE (the board idle after its stop)
        ASSERT_NO_FATAL_FAILURE(yes(887));  // IS CLEANING DISPOSAL UNIT IN PLACE ? (the pan still out)
        ASSERT_NO_FATAL_FAILURE(yes(467));  // RINSE COMPLETE ? (after the rinse's drain)
        ASSERT_NO_FATAL_FAILURE(yes(301));  // IS SOLUTION REMOVED?
        ASSERT_NO_FATAL_FAILURE(yes(879));  // REMOVE THE CLEANING SOLUTION UNIT (after drain back, drain closed)
        ASSERT_NO_FATAL_FAILURE(yes(885));  // IS FILTER PAN CLEAN ?
        ASSERT_NO_FATAL_FAILURE(yes(882));  // IS FRYPOT AND FILTER PAN DRY ?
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
