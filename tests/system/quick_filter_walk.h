#pragma once
// QUICK FILTER from the home header's filter key on a one-product fryer
// cooking on its hot right vat. Refused by the filter board, the filtration
// error screen names the reason its confirmation code gives, and the screen's
// YES leaves it. Shared by the touch-panel test and the front-page browser
// test, which presses with mouse clicks.
#include "filter_menu_walk.h"
#include "manual_filtration_walk.h"

#include <optional>
#include <string>

namespace system_test {

inline constexpr std::uint16_t TEXT_QUICK_FILTER = 29;
inline constexpr const char* QUICK_FILTER_PRODUCT = "FRIES";
inline constexpr std::uint8_t CONFIRM_FRYPOT_2_FILTERING = 31;  // the board's refusal: frypot 2 filtering

template <class Base>
class QuickFilterWalk : public FilterMenuWalk<ManualFiltrationWalk<Base>> {
protected:
    using Press = typename FilterMenuWalk<ManualFiltrationWalk<Base>>::Press;

    // The fryer started with its product, its filter board found (answering
    // the reservation by `rule` when given); the vat still off.
    void start_quick_filter_fryer(std::uint8_t board, const std::optional<simfib::Rule>& rule)
    {
        this->make_fryer({board});
        this->program_lane_product(board, QUICK_FILTER_PRODUCT, 60, 350);
        this->load_settings(board);
        NVM_paramSetValue(ENERGY_TYPE, 1);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        this->start();
        ASSERT_TRUE(this->wait_home(board));
        ASSERT_TRUE(this->filter_board_found(board));
        if (rule.has_value()) this->fryer().filter_board()->set_rule(*rule);
    }
    // The vat switched on (press_key holds its power key another way than on
    // the touch panel) and its oil brought to frying temperature.
    void cook_hot(std::uint8_t board, const std::function<void()>& press_key, const Press& press)
    {
        ASSERT_TRUE(this->switch_on(board, press_key, press));
        ASSERT_TRUE(this->wait_screen(board, QUICK_FILTER_PRODUCT, START_MS)) << this->screen_dump(board);
        this->fryer().serial_ports(board).heating_board(1).set_temperature(3400.0);
    }
    // The header's filter key: the QUICK FILTER row at (x, y).
    void open_quick_filter(std::uint8_t board, const Press& press, int& x, int& y)
    {
        const std::string quick = text_in(LANGUAGE_ENGLISH, TEXT_QUICK_FILTER);
        ASSERT_TRUE(this->tap_for(board, HEADER_FILTER_X, HEADER_ITEM_Y, quick, press)) << this->screen_dump(board);
        ASSERT_TRUE(this->centre_of(board, quick, x, y));
    }

    // From the cooking vat whose reservation the board refuses with
    // CONFIRM_FRYPOT_2_FILTERING: the row pressed until the screen names the
    // reason (pictured as `picture` when given), then its YES back home.
    void refused_quick_filter_walk(std::uint8_t board, const Press& press, const std::string& picture = {})
    {
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(open_quick_filter(board, press, x, y));
        const std::string reason = text_in(LANGUAGE_ENGLISH, 858);  // FILTER BUSY FRYPOT 2 FILTERING
        ASSERT_TRUE(this->tap_until(board, x, y, [&] { return this->shows(board, reason); }, WAIT_MS,
                                    [&] { press(x, y); }))
            << this->screen_dump(board);
        EXPECT_TRUE(this->shows(board, text_in(LANGUAGE_ENGLISH, 863))) << "WAIT FOR FILTRATION TO COMPLETE";
        EXPECT_TRUE(this->shows(board, text_in(LANGUAGE_ENGLISH, 242))) << "the filtration screen's title";
        if (!picture.empty()) this->snapshot(picture, board);
        int yes_x = 0, yes_y = 0;
        ASSERT_TRUE(this->centre_of(board, text_in(LANGUAGE_ENGLISH, 606), yes_x, yes_y));
        EXPECT_TRUE(this->tap_until(board, yes_x, yes_y - 50, [&] { return !this->shows(board, reason); }, WAIT_MS,
                                    [&] { press(yes_x, yes_y - 50); }))
            << this->screen_dump(board);
        EXPECT_TRUE(this->wait_screen(board, QUICK_FILTER_PRODUCT, WAIT_MS)) << this->screen_dump(board);
    }
};

}  // namespace system_test
