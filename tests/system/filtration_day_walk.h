#pragma once
// A day of a one-vat fryer's filtrations, walked on the screen: a product
// cooked on its lane until the cooks run out and the automatic filtration's
// prompt comes; the prompt confirmed and the board's start question started,
// the board draining, washing and refilling through the valve board, and the
// vat's lanes back at filter complete. Built on the disposal's and the deep
// clean's walks for the day's later runs. Written against a press callback,
// so the touch panel and the front page's clicks walk the same road.
#include "control/boards/vib_registers.h"
#include "deep_clean_walk.h"
#include "disposal_walk.h"
#include "filterboard/filter_sequences.h"
#include "modbus/heating_board.h"
#include "modbus/valve_board.h"
#include "system_fixture.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <optional>
#include <string>

namespace system_test {

inline constexpr std::uint16_t TEXT_LANE_REMOVE = 774;  // a done lane's prompt
inline constexpr int AUTO_FILTER_START_X = 300;          // the one-vat filtration panel's start key
inline constexpr int AUTO_FILTER_START_Y = 340;
inline constexpr const char* FILTER_NOW = "FILTER NOW ?";
inline constexpr std::uint8_t REQUEST_RESERVE = 2;  // filter requests: the board's reservation
inline constexpr std::uint8_t REQUEST_TOP_OFF = 10;  // and the top-off
inline constexpr std::uint8_t REQUEST_VALUE_START = 1;
inline constexpr std::uint8_t REQUEST_VALUE_STOP = 2;
inline constexpr std::uint16_t TEXT_OQS_FILTER = 799;      // the filtration menu's row
inline constexpr std::uint16_t TEXT_OQS_FILTER_NOW = 801;  // its question
inline constexpr std::uint16_t TEXT_OIL_QUALITY_READING = 746;
// The panel counts readings half a minute after the sampling began.
inline constexpr int OQS_READING_MS = 60 * 1000;
// The vat stays hot three minutes before it may be topped off.
inline constexpr int TOP_OFF_HOT_MS = 4 * 60 * 1000;

template <class Base>
class FiltrationDayWalk : public DeepCleanWalk<Base, DisposalWalk<Base>> {
protected:
    using Press = typename FilterMenuWalk<Base>::Press;

    using FilterMenuWalk<Base>::traced_count;

    // One cook on the lane whose tile is at (x, y): pressed until its
    // count-down runs, then the done lane's prompt pressed when it comes.
    void cook_once(std::uint8_t board, const Press& press, int x, int y, int timeout_ms)
    {
        ASSERT_TRUE(this->tap_until(board, x, y, [&] { return this->shows_countdown(board); }, timeout_ms,
                                    [&] { press(x, y); }))
            << x << "," << y << "\n" << this->screen_dump(board);
        const std::string remove = text_in(LANGUAGE_ENGLISH, TEXT_LANE_REMOVE);
        ASSERT_TRUE(this->wait_screen(board, remove)) << this->trace(board);
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return !this->shows(board, remove); }, WAIT_MS,
            [&] {
                int rx = 0;
                int ry = 0;
                if (this->centre_of(board, remove, rx, ry)) press(rx, ry);
            }))
            << this->trace(board);
    }

    // Cooks a product on its lane until the automatic filtration's prompt
    // shows; the number of cooks it took. The lane's tile is taken from the
    // home screen before the first cook: the done lane is drawn large, and
    // its picture may stand a moment after its prompt is answered.
    int cook_until_prompt(std::uint8_t board, const Press& press, const std::string& product, int most)
    {
        int x = 0;
        int y = 0;
        EXPECT_TRUE(this->wait_screen(board, product, START_MS));
        EXPECT_TRUE(wait_until([&] { return this->lane_tile_of(board, product, x, y); }, WAIT_MS));
        // The count the controller sends the board after each cook.
        const std::string run_out = "cooks_to_Filter 0";
        const std::size_t run_out_before = traced_count(board, run_out);
        int cooks = 0;
        while (cooks < most && traced_count(board, run_out) == run_out_before) {
            cook_once(board, press, x, y, cooks == 0 ? START_MS : WAIT_MS);
            if (::testing::Test::HasFatalFailure()) return cooks;
            ++cooks;
        }
        EXPECT_TRUE(this->wait_screen(board, FILTER_NOW)) << this->trace(board);
        return cooks;
    }

    // The error codes the trace shows raised and not cleared since.
    std::set<int> standing_errors(std::uint8_t board) const
    {
        std::set<int> out;
        const std::string t = this->trace(board);
        const std::string mark = "ERROR CODE:";
        for (std::size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + 1)) {
            const int code = std::atoi(t.c_str() + at + mark.size());
            const std::size_t word = t.find(' ', at + mark.size());
            if (word == std::string::npos) break;
            if (t.compare(word + 1, 6, "ACTIVE") == 0)
                out.insert(code);
            else if (t.compare(word + 1, 7, "CLEARED") == 0)
                out.erase(code);
        }
        return out;
    }


    // The hot vat's top-off probe reads cold: once the vat has been hot long
    // enough the controller reserves the board and starts a top-off; the
    // board opens the return valve on the valve board, pumps, closes it and
    // ends the top-off. The fresh oil warms the probe again.
    void automatic_top_off(std::uint8_t board, const BusRecorder& bus)
    {
        simbus::HeatingBoard& heating = this->fryer().serial_ports(board).heating_board(1);
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        const std::size_t starts = bus.filter_requests(REQUEST_TOP_OFF, REQUEST_VALUE_START);
        const std::size_t stops = bus.filter_requests(REQUEST_TOP_OFF, REQUEST_VALUE_STOP);
        heating.set_probe_temperature(2000.0);
        ASSERT_TRUE(wait_until([&] { return bus.filter_requests(REQUEST_TOP_OFF, REQUEST_VALUE_START) > starts; },
                               TOP_OFF_HOT_MS))
            << this->trace(board);
        ASSERT_TRUE(wait_until([&] { return valves.valve_commanded_open(vib::VALVE_RV1); }, WAIT_MS));
        heating.set_probe_temperature(std::nullopt);
        ASSERT_TRUE(
            wait_until([&] { return bus.filter_requests(REQUEST_TOP_OFF, REQUEST_VALUE_STOP) > stops; }, WAIT_MS))
            << this->trace(board);
        EXPECT_TRUE(wait_until([&] { return !valves.valve_commanded_open(vib::VALVE_RV1); }, WAIT_MS));
    }

    // The prompt answered YES, the board's start question started: the board
    // drains with the vat's drain valve open, washes, closes it, refills with
    // the return valve open and closes that; at filter complete the vat's
    // lanes come back with the product. `kind` is the filtration's request
    // kind as the trace names its end.
    void auto_filtration_walk(std::uint8_t board, const Press& press, const std::string& product, int kind)
    {
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        const std::string ends = "filtration " + std::to_string(kind) + " vat 1 ends";
        const std::size_t ends_before = traced_count(board, ends);
        ASSERT_NO_FATAL_FAILURE(filtration_start_walk(board, press, FILTER_NOW));
        ASSERT_TRUE(wait_until([&] { return traced_count(board, ends) > ends_before; }, WAIT_MS * 2))
            << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, product)) << this->trace(board);
        EXPECT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED; }, WAIT_MS));
        EXPECT_FALSE(this->shows(board, "FILLING"));
    }

    // A filtration's question answered YES and the board's start question
    // started: the board drains with the vat's drain valve open, washes,
    // closes it and refills with the return valve open.
    void filtration_start_walk(std::uint8_t board, const Press& press, const std::string& question)
    {
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        std::size_t mark = this->shown_mark(board);
        ASSERT_TRUE(this->answer(board, "YES", question, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_traced(board, "auto filtration vat 1 step 22")) << this->trace(board);
        EXPECT_FALSE(valves.valve_commanded_open(vib::VALVE_DV2)) << "nothing drains before the start";
        // Draining: its title, or the drain-closing alert in its place when
        // the board's step time is under the alert's; read from the screen's
        // log, as a step of the board may come and go between two looks.
        const auto draining = [&] { return this->wait_shown(board, mark, is_draining, 0); };
        ASSERT_TRUE(this->tap_until(board, 0, 0, draining, WAIT_MS,
                                    [&] { press(AUTO_FILTER_START_X, AUTO_FILTER_START_Y); }))
            << this->trace(board);
        ASSERT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_DV2) == vib::VALVE_OPEN; }, WAIT_MS));
        ASSERT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_OPEN; }, WAIT_MS))
            << this->trace(board);
        EXPECT_EQ(valves.valve_status(vib::VALVE_DV2), vib::VALVE_CLOSED) << "drained and closed before the refill";
    }

    // The crew's oil-quality filtration from the filtration menu's advanced
    // page, its question and the start answered: the board drains, washes
    // and refills through the oil-quality sensor; once the oil has settled
    // the panel counts the sensor's readings, and a reading at or over
    // "discard now" is shown (the refill stopped, the return valve closed) and confirmed:
    // the disposal's first question, discard the oil now, follows.
    void oqs_filtration_walk(std::uint8_t board, const Press& press)
    {
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        const auto text = [](std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); };
        ASSERT_NO_FATAL_FAILURE(this->open_filter_menu(board, press));
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, text(TEXT_ADVANCED_FILTER)));
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, text(TEXT_OQS_FILTER)));
        ASSERT_NO_FATAL_FAILURE(filtration_start_walk(board, press, text(TEXT_OQS_FILTER_NOW)));
        ASSERT_TRUE(this->wait_traced(board, "auto filtration vat 1 step 29")) << this->trace(board);  // sampling
        this->seen("sampling");
        ASSERT_TRUE(this->wait_traced(board, "auto filtration vat 1 step 31", OQS_READING_MS)) << this->trace(board);
        EXPECT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED; }, WAIT_MS));
        ASSERT_TRUE(this->answer(board, "YES", text(TEXT_OIL_QUALITY_READING), press)) << this->trace(board);
    }
};

}  // namespace system_test
