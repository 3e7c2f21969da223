#pragma once
// The filter board object's oil-quality disposal of a one-vat fryer: the
// settings that have it start at once (a disposal pending, the oil-quality
// interval run out), and the disposal to the bulk tank walked from its
// "discard the oil now" to the refill from bulk. The disposal-unit road is
// the filtration menu's dispose_walk from its own first question.
#include "filter_menu_walk.h"

#include <array>
#include <cstdint>
#include <string>

namespace system_test {

inline constexpr std::uint16_t TEXT_DISCARD_NOW = 679;
inline constexpr std::uint16_t TEXT_TANK_FULL = 42;
inline constexpr ParamId OIL_LIFE_HISTORY_RIGHT = 299;  // next slot, filler, three 16-bit lives
inline constexpr ParamId DISPOSAL_DATE_RIGHT = 291;     // day, month, year
inline constexpr std::uint32_t kFilterSystemAutoId = 0x162;
inline constexpr std::uint8_t kFilterSystemAuto = 10;

template <class Base>
class DisposalWalk : public FilterMenuWalk<Base> {
protected:
    // The bulk-oil one-vat fryer of the menu walks with the oil-quality
    // sensor on and a disposal pending whose delay has run out: the filter
    // board object asks for the disposal as soon as the vat is on. `cooks`
    // cooks on the oil since its last disposal.
    void oqs_disposal_settings(std::uint8_t board, std::uint32_t waste_oil_type, std::uint32_t oil_system,
                               std::uint32_t cooks)
    {
        this->bulk_oil_settings(board);
        NVM_paramSetValue(OQS_ENABLE, 1);
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_HRS, 0);
        NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_MIN, 0);
        NVM_paramSetValue(WASTE_OIL_TYPE, waste_oil_type);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, oil_system);
        NVM_paramSetValue(ROTATE_SHORTENING, 0);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 50);
        NVM_paramSetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT, cooks);
        NVM_paramSetValue(FRESH_OIL_COOKS_RIGHT, 0);
        NVM_paramSetValue(FRESH_OIL_DISPOSES_RIGHT, 0);
        NVM_flushDirtyGroups();
    }

    // WASTE_OIL_TYPE 1, OIL_SYSTEM_TYPE 2, the disposal standing at
    // "discard the oil now": YES; the pan pulled, IS FILTER PAN EMPTY? YES;
    // the start key; the board drains (its count-down), the vat empty and
    // scrubbed YES; the alert, the dispose valve opened, the oil pumped to
    // the tank (its count-down); IS BULK TANK FULL? YES; the board asks on
    // for the refill from bulk, held and let go, not continued. Without a
    // hold the refill is declined (NO: the vat filled later) and the board
    // completes the disposal.
    void bulk_tank_dispose_walk(std::uint8_t board, const typename FilterMenuWalk<Base>::Press& press,
                                const typename FilterMenuWalk<Base>::HoldPress& hold,
                                const std::function<void()>& pan_out)
    {
        const auto text = [](std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); };
        if (pan_out)
            ASSERT_NO_FATAL_FAILURE(this->dispose_pan_out_walk(board, press, pan_out, TEXT_DISCARD_NOW));
        else  // after an oil-quality reading the oil is in the vat: no pan steps
            ASSERT_TRUE(this->answer(board, "YES", text(TEXT_DISCARD_NOW), press)) << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(this->dispose_start_key(board, press));
        ASSERT_TRUE(this->wait_traced(board, "Dispose_SetState vat 1 10")) << this->trace(board);  // draining
        ASSERT_TRUE(this->wait_traced(board, "Dispose_SetTime vat 1")) << this->trace(board);
        this->seen("draining");
        for (std::uint16_t question : {TEXT_FRYPOT_EMPTY, TEXT_SCRUB_COMPLETE})
            ASSERT_TRUE(this->answer(board, "YES", text(question), press)) << text(question) << "\n"
                                                                          << this->trace(board);
        ASSERT_TRUE(this->wait_traced(board, "Dispose_SetState vat 1 22")) << this->trace(board);  // the alert
        ASSERT_TRUE(this->wait_traced(board, "Dispose_SetState vat 1 11")) << this->trace(board);  // open the valve
        ASSERT_TRUE(this->wait_traced(board, "Dispose_SetState vat 1 5")) << this->trace(board);   // to the tank
        this->seen("disposing to the tank");
        ASSERT_TRUE(this->answer(board, "YES", text(TEXT_TANK_FULL), press)) << this->trace(board);
        if (hold)
            ASSERT_NO_FATAL_FAILURE(this->bulk_fill_held_walk(board, press, hold));
        else
            ASSERT_TRUE(this->answer(board, "NO", text(TEXT_FILL_QUESTION), press)) << this->trace(board);
    }

    // The disposal in the stored settings of the right vat: counted, the oil
    // life of the disposed oil moved into the total and the history, dated,
    // and the oil life reset (no disposal pending, the reading back to 10).
    // `later`: disposals recorded after it with no cooks on the oil (a deep
    // clean of the emptied vat).
    void expect_disposal_recorded(std::uint32_t cooks, std::uint8_t later = 0)
    {
        EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_DISPOSES_RIGHT), 1u + later);
        EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_COOKS_RIGHT), cooks);
        EXPECT_EQ(NVM_paramGetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT), 0u);
        std::array<std::uint8_t, 8> history{};
        NVM_paramGet(OIL_LIFE_HISTORY_RIGHT, history.data());
        EXPECT_EQ(history[0], 1u + later);
        EXPECT_EQ(history[2] | (history[3] << 8), static_cast<int>(cooks));
        for (std::size_t slot = 1; slot <= later; ++slot)
            EXPECT_EQ(history[2 + 2 * slot] | (history[3 + 2 * slot] << 8), 0) << slot;
        std::array<std::uint8_t, 8> date{};
        NVM_paramGet(DISPOSAL_DATE_RIGHT, date.data());
        EXPECT_NE(date[0], 0u) << "the disposal dated";
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
        EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 10u);
    }
};

}  // namespace system_test
