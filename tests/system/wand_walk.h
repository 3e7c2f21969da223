#pragma once
// The oil-quality disposal of a one-vat fryer when the waste oil leaves by a
// wand, walked on the dispose view to the manual fill: the front wand (the
// board drains into the pan and pumps out through the wand into the disposal
// unit) and the external wand (the crew extracts the oil while the view counts
// down). Shared by the touch panel and the front page (mouse clicks).
#include "filter_menu_walk.h"
#include "filterboard/wand_sequences.h"

#include <functional>
#include <string>

namespace system_test {

inline constexpr std::uint8_t WASTE_FRONT_WAND = 2;
inline constexpr std::uint8_t WASTE_EXTERNAL_WAND = 3;
inline constexpr std::uint8_t OIL_SYSTEM_RESERVOIR = 1;  // the vat refilled by hand
// The wand count-down: 119 s of the controller's clock, which runs in real time.
inline constexpr int WAND_COUNT_DOWN_MS = 119000;
inline constexpr std::uint16_t TEXT_DISCARD_NOW = 679;
inline constexpr std::uint16_t TEXT_POSITION_UNIT = 883;
inline constexpr std::uint16_t TEXT_WAND_UNIT_IN_PLACE = 903;
inline constexpr std::uint16_t TEXT_WAND_QUESTION = 1323;
inline constexpr std::uint16_t TEXT_CLEAN_PAN = 893;
inline constexpr std::uint16_t TEXT_PAN_DRY = 877;
inline constexpr std::uint16_t TEXT_REMOVE_WAND_UNIT = 906;
inline constexpr std::uint16_t TEXT_WAND_SYSTEM_IN_PLACE = 909;
inline constexpr std::uint16_t TEXT_USE_THE_WAND = 911;
inline constexpr std::uint16_t TEXT_REMOVE_WAND_SYSTEM = 912;
inline constexpr std::uint16_t TEXT_REMOVE_PAN = 693;

// The stored settings of an oil-quality disposal due at once: the sensor on,
// a disposal pending, no delay; `waste` the waste oil system.
inline void oil_quality_disposal_pending(std::uint8_t waste)
{
    NVM_paramSetValue(OQS_ENABLE, 1);
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_HRS, 0);
    NVM_paramSetValue(OQS_DISPOSE_DELAY_TIME_MIN, 0);
    NVM_paramSetValue(WASTE_OIL_TYPE, waste);
}

template <class Base>
class WandWalk : public FilterMenuWalk<Base> {
protected:
    using Press = typename FilterMenuWalk<Base>::Press;

    std::string text(std::uint16_t id) const { return text_in(LANGUAGE_ENGLISH, id); }
    bool yes(std::uint8_t board, std::uint16_t question, const Press& press)
    {
        return this->answer(board, "YES", text(question), press);
    }
    // A step of the dispose view the board moves on (no answer).
    bool board_step(std::uint8_t board, std::uint32_t step)
    {
        return this->wait_traced(board, "Dispose_SetState vat 1 " + std::to_string(step) + "\n");
    }

    // The front wand, oil-quality form: DISCARD OIL NOW? YES; the pan pulled,
    // IS FILTER PAN EMPTY? YES, the pan put back; the start key;
    // the board drains (its count-down); the frypot empty and scrubbed, the
    // drain-closing alert, the unit positioned and in place, each YES; the
    // board disposes and asks its question, YES; the pan pulled, emptied,
    // cleaned and dried, each YES, and put back; the unit removed and the vat
    // filled by hand, each YES; the board's complete ends the view.
    // `shot` takes a picture at the wand's own steps; `pan` moves the filter pan.
    void front_wand_walk(std::uint8_t board, const Press& press, const std::function<void(const std::string&)>& shot,
                         const std::function<void(bool out)>& pan)
    {
        ASSERT_TRUE(yes(board, TEXT_DISCARD_NOW, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 21)) << this->trace(board);  // remove the pan
        pan(true);
        ASSERT_TRUE(yes(board, TEXT_PAN_EMPTY, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 14)) << this->trace(board);  // insert the pan
        pan(false);
        ASSERT_NO_FATAL_FAILURE(this->dispose_start_key(board, press));
        ASSERT_TRUE(board_step(board, 10)) << this->trace(board);  // draining
        EXPECT_TRUE(this->wait_traced(board, "Dispose_SetTime vat 1")) << this->trace(board);
        shot("front_wand_draining.png");
        ASSERT_TRUE(yes(board, TEXT_FRYPOT_EMPTY, press)) << this->trace(board);
        ASSERT_TRUE(yes(board, TEXT_SCRUB_COMPLETE, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 22)) << this->trace(board);  // the alert
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_POSITION_UNIT))) << this->trace(board);
        shot("front_wand_position_unit.png");
        ASSERT_TRUE(yes(board, TEXT_POSITION_UNIT, press)) << this->trace(board);
        ASSERT_TRUE(yes(board, TEXT_WAND_UNIT_IN_PLACE, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 27)) << this->trace(board);  // disposing
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_WAND_QUESTION))) << this->trace(board);
        shot("front_wand_question.png");
        ASSERT_TRUE(yes(board, TEXT_WAND_QUESTION, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 12)) << this->trace(board);  // remove the pan
        pan(true);
        ASSERT_TRUE(yes(board, TEXT_PAN_EMPTY, press)) << this->trace(board);
        ASSERT_TRUE(yes(board, TEXT_CLEAN_PAN, press)) << this->trace(board);
        ASSERT_TRUE(yes(board, TEXT_PAN_DRY, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 14)) << this->trace(board);  // insert the pan
        pan(false);
        ASSERT_TRUE(yes(board, TEXT_REMOVE_WAND_UNIT, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_MANUALLY_FILL))) << this->trace(board);
        shot("front_wand_manual_fill.png");
        ASSERT_TRUE(yes(board, TEXT_MANUALLY_FILL, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_traced(board, "Dispose_Complete vat 1")) << this->trace(board);
    }

    // The external wand, oil-quality form: DISCARD OIL NOW? and the wand
    // system in place, YES; the start key; use the wand, YES; the board
    // pumps while the view counts down and answers it at 0; the frypot empty,
    // YES; the board has the pan pulled; the pan empty, the wand system
    // removed, the pan cleaned, the frypot scrubbed and the pan dry, each
    // YES; the vat filled by hand, YES; the board's complete ends the view.
    void external_wand_walk(std::uint8_t board, const Press& press,
                            const std::function<void(const std::string&)>& shot, const std::function<void(bool out)>& pan)
    {
        ASSERT_TRUE(yes(board, TEXT_DISCARD_NOW, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_WAND_SYSTEM_IN_PLACE))) << this->trace(board);
        shot("external_wand_in_place.png");
        ASSERT_TRUE(yes(board, TEXT_WAND_SYSTEM_IN_PLACE, press)) << this->trace(board);
        ASSERT_NO_FATAL_FAILURE(this->dispose_start_key(board, press));
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_USE_THE_WAND))) << this->trace(board);
        shot("external_wand_use.png");
        const std::size_t yes_before = this->answers_of(simfib::ANSWER_YES);
        ASSERT_TRUE(yes(board, TEXT_USE_THE_WAND, press)) << this->trace(board);
        // The wand count-down runs on the view and answers the board itself.
        ASSERT_TRUE(board_step(board, 5)) << this->trace(board);
        ASSERT_TRUE(this->wait_until_countdown(board)) << this->trace(board);
        shot("external_wand_disposing.png");
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_FRYPOT_EMPTY), WAND_COUNT_DOWN_MS + WAIT_MS))
            << this->trace(board);
        EXPECT_EQ(this->answers_of(simfib::ANSWER_YES), yes_before + 2) << "use the wand, and the count-down's own";
        ASSERT_TRUE(yes(board, TEXT_FRYPOT_EMPTY, press)) << this->trace(board);
        ASSERT_TRUE(board_step(board, 12)) << this->trace(board);  // remove the pan
        pan(true);
        ASSERT_TRUE(yes(board, TEXT_PAN_EMPTY, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_screen(board, text(TEXT_REMOVE_WAND_SYSTEM))) << this->trace(board);
        shot("external_wand_remove_system.png");
        for (std::uint16_t q : {TEXT_REMOVE_WAND_SYSTEM, TEXT_CLEAN_PAN, TEXT_SCRUB_COMPLETE, TEXT_PAN_DRY})
            ASSERT_TRUE(yes(board, q, press)) << text(q) << "\n" << this->trace(board);
        pan(false);
        ASSERT_TRUE(yes(board, TEXT_MANUALLY_FILL, press)) << this->trace(board);
        ASSERT_TRUE(this->wait_traced(board, "Dispose_Complete vat 1")) << this->trace(board);
    }

    bool wait_until_countdown(std::uint8_t board)
    {
        return wait_until([&] { return this->shows_countdown(board); }, WAIT_MS);
    }
};

}  // namespace system_test
