#pragma once
// The drain pan's roads through the filtration menu of a one-vat fryer:
// DRAIN TO PAN walked until the oil lies in the pan and the vat asks to be
// filled back from it, and FILL VAT FROM PAN from the menu filling it back.
// Shared by the touch-panel test and the front-page test (press).
#include "filter_menu_walk.h"
#include "filtration_walk.h"

#include <functional>
#include <string>

namespace system_test {

inline constexpr std::uint16_t TEXT_DRAIN_TO_PAN = 131;
inline constexpr std::uint16_t TEXT_FILL_VAT_FROM_PAN = 221;
inline constexpr int DRAIN_START_X = 300;  // the one-vat drain view's start key
inline constexpr int DRAIN_START_Y = 290;
inline constexpr const char* DRAIN_NOW = "DRAIN NOW ?";
inline constexpr const char* START_DRAINING = "START DRAINING";
inline constexpr const char* DRAIN_VAT_EMPTY = "VAT EMPTY ?";
inline constexpr const char* FILL_FROM_PAN = "FILL FROM PAN?";

template <class Base>
class PanWalk : public FilterMenuWalk<Base> {
protected:
    using Press = typename FilterMenuWalk<Base>::Press;
    using Snap = std::function<void(const std::string& name)>;

    // A row of the advanced pages of the filtration menu: on the first
    // (the one with FILL VAT FROM BULK), or the next one down.
    void advanced_row(std::uint8_t board, const Press& press, const std::string& row)
    {
        this->open_filter_menu(board, press);
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, text_in(LANGUAGE_ENGLISH, TEXT_ADVANCED_FILTER)));
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, TEXT_FILL_FROM_BULK))) << this->trace(board);
        if (!this->shows(board, row)) {
            ASSERT_TRUE(this->tap_for(board, LIST_DOWN_X, LIST_DOWN_Y, row, press)) << this->trace(board);
        }
        ASSERT_NO_FATAL_FAILURE(this->press_row(board, press, row));
    }

    // The vat off: DRAIN TO PAN; DRAIN NOW ? YES, the start key of START
    // DRAINING, the board's DRAINING with its count-down, VAT EMPTY ? YES;
    // the drain-closing alert answers the board by itself, which closes the
    // valves with the oil in the pan: FILL FROM PAN? shows. `snap` takes a
    // picture of each step by its name.
    void drain_to_pan_walk(std::uint8_t board, const Press& press, const Snap& snap)
    {
        ASSERT_NO_FATAL_FAILURE(advanced_row(board, press, text_in(LANGUAGE_ENGLISH, TEXT_DRAIN_TO_PAN)));
        ASSERT_TRUE(this->wait_screen(board, DRAIN_NOW)) << this->trace(board);
        snap("drain_to_pan_question.png");
        ASSERT_TRUE(this->answer(board, "YES", DRAIN_NOW, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, START_DRAINING)) << this->trace(board);
        snap("drain_to_pan_start.png");
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return !this->shows(board, START_DRAINING); }, WAIT_MS,
            [&] { press(DRAIN_START_X, DRAIN_START_Y); }))
            << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, "DRAINING")) << this->trace(board);
        // The step's text and its count-down are set one after the other: a
        // screen report can fall between them.
        EXPECT_TRUE(wait_until([&] { return this->shows_countdown(board); }, WAIT_MS)) << this->trace(board);
        snap("drain_to_pan_draining.png");
        ASSERT_TRUE(this->answer(board, "YES", DRAIN_VAT_EMPTY, press)) << this->trace(board);
        // The drain-closing alert (10 s of the fryer's time) answers by itself.
        ASSERT_TRUE(this->wait_traced(board, "DTP_SetState vat 1 12")) << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, FILL_FROM_PAN)) << this->trace(board);
    }
};

}  // namespace system_test
