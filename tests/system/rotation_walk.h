#pragma once
// Rotating the oil of board 1's frypot into board 0's vat emptied by a
// disposal, on a fryer of two panel boards with one filter board: board 0's
// answers pressed with a callback (a tap, or a click on its front page),
// board 1's tapped on its own panel, the filter pan moved on the simulated
// filter board.
#include "filter_menu_walk.h"
#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/rotation_sequences.h"
#include "panel_frame.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace system_test {

inline constexpr std::uint8_t ROTATION_DESTINATION = 0;
inline constexpr std::uint8_t ROTATION_SOURCE = 1;
inline constexpr std::uint16_t TEXT_ROTATE_NOW = 1181;
inline constexpr std::uint16_t TEXT_SELECT_FRYPOT = 1182;
inline constexpr std::uint16_t TEXT_RETURN_VALVE_OPENING = 1183;
inline constexpr std::uint16_t TEXT_WAITING_FOR_SOURCE = 1184;
inline constexpr std::uint16_t TEXT_DRAINING_FROM_SOURCE = 1185;
inline constexpr std::uint16_t TEXT_ROTATE_FILLING = 223;
inline constexpr std::uint16_t TEXT_REMOVE_PAN = 693;
inline constexpr std::uint16_t TEXT_IS_PAN_EMPTY = 299;
inline constexpr std::uint16_t TEXT_INSERT_PAN = 692;
inline constexpr std::uint16_t TEXT_FRYPOT_2 = 112;
inline constexpr const char* ROTATE_VAT_EMPTY = "IS  VAT EMPTY ?";
// The filling's time-out the board reports: long enough to pull the pan
// once in the middle of it.
inline constexpr std::uint16_t ROTATE_FILLING_S = 12;

template <class Base>
class RotationWalk : public FilterMenuWalk<Base> {
protected:
    using Press = typename FilterMenuWalk<Base>::Press;

    static std::string text(std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); }

    // A picture of a board's panel (the fixture's, board first as the walk's
    // callers name it).
    void snapshot(std::uint8_t board, const std::string& name) { SystemTest::snapshot(name, board); }

    // Board 0 disposes with the disposal unit and refills by rotation (a
    // reservoir fryer); both boards with the oil-quality sensor and the
    // optional header items off. Stored before the start.
    void rotation_settings()
    {
        for (std::uint8_t board : {ROTATION_DESTINATION, ROTATION_SOURCE}) {
            this->bulk_oil_settings(board);
            NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
            NVM_paramSetValue(WASTE_OIL_TYPE, 0);
            NVM_paramSetValue(ROTATE_SHORTENING, board == ROTATION_DESTINATION ? 1 : 0);
            NVM_flushDirtyGroups();
        }
    }
    // The board's part: the disposal ending in the rotation, and the rotation.
    void rotation_board()
    {
        simfib::FilterBoard& board = *this->fryer().filter_board();
        board.set_rule(simfib::dispose_rule(simfib::WasteSystem::DisposalUnit, simfib::Refill::Rotate));
        simfib::RotationTiming t;
        t.filling_s = ROTATE_FILLING_S;
        board.set_rule(simfib::rotation_rule(ROTATION_DESTINATION, ROTATION_SOURCE, t));
    }

    // The filter pump commands of board 0's filling the board received (1
    // on, 0 off), in their order.
    std::vector<std::uint8_t> filling_pump()
    {
        std::vector<std::uint8_t> out;
        for (const can_frame& f : this->fryer().filter_board()->received())
            if ((f.can_id & CAN_SFF_MASK) == simfib::MANUAL_FILTER_ID && f.data[0] == 1u << ROTATION_DESTINATION &&
                f.data[1] == 0x44 && f.data[3] == 4)
                out.push_back(f.data[2]);
        return out;
    }
    // The end-of-disposal stops board 1 sent.
    std::size_t source_stops()
    {
        std::size_t n = 0;
        for (const can_frame& f : this->fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.data[0] == 1u << ROTATION_SOURCE &&
                 f.data[1] == simfib::REQUEST_DISPOSE_END && f.data[2] == simfib::VALUE_STOP;
        return n;
    }
    // The last count-down a board's dispose view was given.
    long last_time_shown(std::uint8_t board)
    {
        const std::string t = this->trace(board);
        const std::string key = "Dispose_SetTime vat 1 ";
        const std::size_t at = t.rfind(key);
        return at == std::string::npos ? -1 : std::strtol(t.c_str() + at + key.size(), nullptr, 10);
    }

    // ROTATE SHORTENING NOW? YES; frypot 2 chosen, YES; board 1 drains with
    // its count-down, its vat emptied on its panel; board 0 fills with its
    // count-down, the pan pulled in the middle (the pump stops, INSERT
    // FILTER PAN, the filling resumed where it stopped), then the pan pulled
    // when asked, IS PAN EMPTY? YES, the pan back in: both boards end.
    void rotation_walk(const Press& press)
    {
        constexpr std::uint8_t D = ROTATION_DESTINATION;
        constexpr std::uint8_t S = ROTATION_SOURCE;
        simfib::FilterBoard& board = *this->fryer().filter_board();
        ASSERT_TRUE(this->answer(D, "YES", text(TEXT_ROTATE_NOW), press)) << this->trace(D);

        // The choice: the frypot's button, then YES, which shows once one is chosen.
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_SELECT_FRYPOT))) << this->trace(D);
        ASSERT_TRUE(this->tap_until(
            D, 0, 0, [&] { return this->shows(D, "YES"); }, WAIT_MS,
            [&] {
                int x = 0;
                int y = 0;
                if (this->centre_of(D, text(TEXT_FRYPOT_2), x, y)) press(x, y);
            }))
            << this->trace(D);
        snapshot(D, "rotation_frypot_selection.png");
        ASSERT_TRUE(this->answer(D, "YES", text(TEXT_SELECT_FRYPOT), press)) << this->trace(D);

        // Board 1 drains into the pan with its count-down; board 0 waits.
        ASSERT_TRUE(this->wait_traced(S, "Dispose_SetState vat 1 10")) << this->trace(S);
        ASSERT_TRUE(this->wait_traced(S, "Dispose_SetTime vat 1 79")) << this->trace(S);
        // The screen's report may come a moment after the trace.
        EXPECT_TRUE(wait_until([&] { return this->shows_countdown(S) && this->shows(S, "DRAINING"); }, WAIT_MS));
        snapshot(S, "rotation_source_draining.png");
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_DRAINING_FROM_SOURCE))) << this->trace(D);
        snapshot(D, "rotation_draining_from_source.png");
        // The drain's 80 s, then its operator's yes.
        ASSERT_TRUE(this->wait_screen(S, ROTATE_VAT_EMPTY, START_MS)) << this->trace(S);
        ASSERT_TRUE(this->answer_yes(S, ROTATE_VAT_EMPTY)) << this->trace(S);
        // Its end: the board's complete answered with the stop, the vat's
        // powered-off view back.
        EXPECT_TRUE(wait_until([&] { return source_stops() == 1; }, WAIT_MS)) << this->trace(S);
        EXPECT_TRUE(this->wait_home(S, WAIT_MS)) << this->trace(S);

        // Board 0 fills.
        const std::string filling = text(TEXT_ROTATE_FILLING);
        ASSERT_TRUE(this->wait_screen(D, filling)) << this->trace(D);
        ASSERT_TRUE(wait_until([&] { return last_time_shown(D) <= ROTATE_FILLING_S - 3; }, WAIT_MS));
        EXPECT_TRUE(this->shows_countdown(D));
        snapshot(D, "rotation_filling.png");
        EXPECT_EQ(filling_pump(), (std::vector<std::uint8_t>{1}));
        // The pan pulled: the pump stops until it is back.
        board.set_pan_out(true);
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_INSERT_PAN))) << this->trace(D);
        const long stopped_at = last_time_shown(D);
        EXPECT_TRUE(wait_until([&] { return filling_pump() == std::vector<std::uint8_t>{1, 0}; }, WAIT_MS));
        snapshot(D, "rotation_filling_paused.png");
        board.set_pan_out(false);
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_RETURN_VALVE_OPENING))) << this->trace(D);
        ASSERT_TRUE(this->wait_screen(D, filling)) << this->trace(D);
        EXPECT_TRUE(wait_until([&] { return filling_pump() == std::vector<std::uint8_t>{1, 0, 1}; }, WAIT_MS));
        EXPECT_TRUE(wait_until([&] { return last_time_shown(D) < stopped_at; }, WAIT_MS))
            << "the count-down goes on from " << stopped_at;
        EXPECT_GT(last_time_shown(D), 0);

        // At 0: the pan out, emptied, back in; the board's complete.
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_REMOVE_PAN))) << this->trace(D);
        EXPECT_TRUE(wait_until([&] { return filling_pump() == std::vector<std::uint8_t>{1, 0, 1, 0}; }, WAIT_MS));
        board.set_pan_out(true);
        ASSERT_TRUE(this->answer(D, "YES", text(TEXT_IS_PAN_EMPTY), press)) << this->trace(D);
        ASSERT_TRUE(this->wait_screen(D, text(TEXT_INSERT_PAN))) << this->trace(D);
        board.set_pan_out(false);
        ASSERT_TRUE(this->wait_traced(D, "Dispose_Complete vat 1")) << this->trace(D);
    }
};

}  // namespace system_test
