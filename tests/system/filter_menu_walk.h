#pragma once
// Roads through the filtration menu of a one-vat fryer on the front panel:
// the header's filter key opens the menu; the header's vat item the push-button
// top-off; FILL VAT FROM BULK on the advanced page is held while the board
// fills; CLEAN AND FILTER walks the first steps of the maintenance filtration,
// maintenance_rest_walk the rest of it; DISPOSE walks a disposal to its end.
// Shared by the touch-panel test and the front-page browser test, which
// presses with mouse clicks.
#include "filterboard/filter_sequences.h"
#include "panel_frame.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace system_test {

inline constexpr int HEADER_FILTER_X = 202;  // the home header's third item
inline constexpr int HEADER_RIGHT_VAT_X = 277;  // the fourth: the vat's top-off item
inline constexpr int HEADER_ITEM_Y = 440;
inline constexpr int BUTTON_ABOVE_LABEL = 45;  // a vat view's answer stands over its label
inline constexpr ParamId TOP_OFF_SECONDS_SINCE_DISPOSAL = 239;
inline constexpr ParamId OIL_LIFE_SINCE_DISPOSAL_RIGHT = 293;  // cooks since the disposal
inline constexpr std::uint16_t TEXT_ADVANCED_FILTER = 935;
inline constexpr std::uint16_t TEXT_FILL_FROM_BULK = 219;
inline constexpr int MAINTENANCE_START_X = 405;  // the one-vat maintenance view's start key
inline constexpr int MAINTENANCE_START_Y = 220;
inline constexpr std::uint16_t TEXT_FILL_QUESTION = 220;
inline constexpr std::uint16_t TEXT_TOP_OFF_QUESTION = 635;
inline constexpr std::uint16_t TEXT_CLEAN_AND_FILTER = 343;
inline constexpr std::uint16_t TEXT_PRESS_AND_HOLD = 429;
inline constexpr std::uint16_t TEXT_DISPOSE = 1001;
inline constexpr std::uint16_t TEXT_DISPOSE_NOW = 122;
inline constexpr std::uint16_t TEXT_PAN_EMPTY = 702;
inline constexpr std::uint16_t TEXT_UNIT_IN_PLACE = 296;
inline constexpr std::uint16_t TEXT_START_DISPOSE = 687;
inline constexpr std::uint16_t TEXT_FRYPOT_EMPTY = 878;
inline constexpr std::uint16_t TEXT_SCRUB_COMPLETE = 902;
inline constexpr std::uint16_t TEXT_REMOVE_UNIT = 683;
inline constexpr std::uint16_t TEXT_MANUALLY_FILL = 348;
inline constexpr int DISPOSE_START_X = 305;  // the one-vat dispose view's start key
inline constexpr int DISPOSE_START_Y = 280;

template <class Base>
class FilterMenuWalk : public Base {
protected:
    using Press = std::function<void(int x, int y)>;
    using HoldPress = std::function<void(int x, int y, int ms)>;
    // Told of each step a walk reaches (its question or text) before it goes on.
    std::function<void(const std::string& step)> on_step;
    void seen(const std::string& step)
    {
        if (on_step) on_step(step);
    }

    std::string trace(std::uint8_t board) const { return this->read(board, "/trace.txt"); }
    bool wait_traced(std::uint8_t board, const std::string& text, int timeout_ms = WAIT_MS)
    {
        return wait_until([&] { return trace(board).find(text) != std::string::npos; }, timeout_ms);
    }
    // How often the controller's trace holds `text`.
    std::size_t traced_count(std::uint8_t board, const std::string& text) const
    {
        const std::string t = trace(board);
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
    // The operator's answers the filter board received (1 yes, 2 no).
    std::vector<std::uint8_t> board_answers()
    {
        std::vector<std::uint8_t> out;
        for (const can_frame& f : this->fryer().filter_board()->received())
            if ((f.can_id & CAN_SFF_MASK) == simfib::FILTER_ANSWER_ID && f.can_dlc >= 2) out.push_back(f.data[1]);
        return out;
    }
    std::size_t answers_of(std::uint8_t answer)
    {
        std::size_t n = 0;
        for (std::uint8_t a : board_answers()) n += a == answer;
        return n;
    }

    // A one-vat fryer with a bulk oil system and a top-off system (no
    // automatic top-off), its header without the optional items, the
    // oil-quality sensor off: stored before the start.
    void bulk_oil_settings(std::uint8_t board)
    {
        this->load_settings(board);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
        NVM_paramSetValue(OQS_ENABLE, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_paramSetValue(ATO_TYPE, 1);
        NVM_paramSetValue(ENERGY_SAVING_ENABLE, 1);
        NVM_paramSetValue(TEMPERATURE_DISPLAY, 0);
        NVM_paramSetValue(MENU_BOOK, 0);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(TOP_OFF_MODE, 0);  // the top-off seconds counted
        NVM_paramSetValue(TOP_OFF_SECONDS_SINCE_DISPOSAL, 0);
        NVM_flushDirtyGroups();
    }
    // The board's maintenance filtration for this board's vat.
    void maintenance_board(std::uint8_t board, const simfib::StepTiming& timing = {})
    {
        this->fryer().filter_board()->set_rule(
            simfib::maintenance_rule(simfib::REQUEST_MAINTENANCE, static_cast<std::uint8_t>(1u << board), timing));
    }
    // A one-vat bulk-oil fryer (bulk_oil_settings) with a lane product,
    // started with the board's maintenance filtration in short steps (a walk
    // waits through five running steps), at home with the filter board found.
    void start_bulk_fryer(std::uint8_t board, const char* product, double time_scale)
    {
        using std::chrono::milliseconds;
        this->make_fryer({board}, time_scale);
        this->program_lane_product(board, product, 60, 350);
        bulk_oil_settings(board);
        this->start_peers();
        maintenance_board(board, simfib::StepTiming{milliseconds(300), milliseconds(1500), 30});
        this->start_controllers();
        ASSERT_TRUE(this->wait_home(board));
        ASSERT_TRUE(wait_traced(board, "filter board present", START_MS));
    }

    // A disposal's end: the vat switched off after it (read in the trace: a
    // slow build may have the vat asked on again before the powered-off view
    // is ever reported), the board asked once to dispose and never told no.
    void expect_disposal_ended(std::uint8_t board)
    {
        EXPECT_TRUE(wait_until(
            [&] {
                const std::string t = trace(board);
                const std::size_t done = t.find("Dispose_Complete vat 1");
                return done != std::string::npos && t.find("Vat off entry", done) != std::string::npos;
            },
            WAIT_MS))
            << trace(board);
        std::size_t starts = 0;
        for (const can_frame& f : this->fryer().filter_board()->received())
            starts += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.data[1] == simfib::REQUEST_DISPOSE &&
                      f.data[2] == simfib::VALUE_START;
        EXPECT_EQ(starts, 1u);
        EXPECT_EQ(answers_of(simfib::ANSWER_NO), 0u);
    }
    // The controller stopped and its stored settings read: the disposal of
    // the right vat counted, the disposed oil's `cooks` in its total, the
    // count since the disposal reset and nothing pending.
    void expect_disposal_counted(std::uint8_t board, std::uint32_t cooks)
    {
        ASSERT_EQ(this->terminate(board), SIGTERM);
        this->load_settings(board);
        EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_DISPOSES_RIGHT), 1u);
        EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_COOKS_RIGHT), cooks);
        EXPECT_EQ(NVM_paramGetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT), 0u);
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
    }

    // The header's filter key until the menu shows, then a row by its text.
    void open_filter_menu(std::uint8_t board, const Press& press)
    {
        const std::string advanced = text_in(LANGUAGE_ENGLISH, TEXT_ADVANCED_FILTER);
        ASSERT_TRUE(this->tap_for(board, HEADER_FILTER_X, HEADER_ITEM_Y, advanced, press)) << trace(board);
    }
    void press_row(std::uint8_t board, const Press& press, const std::string& row)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->wait_screen(board, row)) << row;
        ASSERT_TRUE(this->centre_of(board, row, x, y)) << row;
        press(x, y);
    }
    // An answer of a vat view (YES or NO) pressed until the text goes.
    bool answer(std::uint8_t board, const std::string& label, const std::string& question, const Press& press)
    {
        if (!this->wait_screen(board, question)) return false;
        seen(question);
        const auto at = [&] {
            int x = 0;
            int y = 0;
            if (this->centre_of(board, label, x, y)) press(x, y - BUTTON_ABOVE_LABEL);
        };
        return this->tap_until(board, 0, 0, [&] { return !this->shows(board, question); }, WAIT_MS, at);
    }

    // The vat off: FILL VAT FROM BULK from the advanced page, its question
    // answered YES; the hold
    // control held while the board fills (its yes) and let go (its no, the
    // board stops filling); CONTINUE FILLING? answered NO, the board's
    // complete ends the view with the vat off.
    void fill_from_bulk_walk(std::uint8_t board, const Press& press, const HoldPress& hold)
    {
        open_filter_menu(board, press);
        ASSERT_NO_FATAL_FAILURE(press_row(board, press, text_in(LANGUAGE_ENGLISH, TEXT_ADVANCED_FILTER)));
        ASSERT_NO_FATAL_FAILURE(press_row(board, press, text_in(LANGUAGE_ENGLISH, TEXT_FILL_FROM_BULK)));
        bulk_fill_held_walk(board, press, hold);
    }
    // The fill-from-bulk view from its question on (the menu's or a
    // disposal's refill).
    void bulk_fill_held_walk(std::uint8_t board, const Press& press, const HoldPress& hold)
    {
        ASSERT_TRUE(answer(board, "YES", text_in(LANGUAGE_ENGLISH, TEXT_FILL_QUESTION), press)) << trace(board);
        ASSERT_TRUE(wait_traced(board, "FillBulk_SetState vat 1 2")) << trace(board);
        const std::size_t yes_before = answers_of(simfib::ANSWER_YES);
        const std::size_t no_before = answers_of(simfib::ANSWER_NO);
        constexpr int kHoldMs = 2500;
        ASSERT_NO_FATAL_FAILURE(hold_fill(board, hold, kHoldMs));
        // Filling while held: the yes went out; the release told the board
        // to stop. The board hears them in order: once the no is in, so is the yes.
        EXPECT_TRUE(wait_until([&] { return answers_of(simfib::ANSWER_NO) == no_before + 1; }, WAIT_MS)) << trace(board);
        EXPECT_EQ(answers_of(simfib::ANSWER_YES), yes_before + 1);
        ASSERT_TRUE(answer(board, "NO", "CONTINUE FILLING?", press)) << trace(board);
        ASSERT_TRUE(wait_traced(board, "FillBulk_EndToOff vat 1")) << trace(board);
    }

    // The hold control of a fill view held for a time.
    void hold_fill(std::uint8_t board, const HoldPress& hold, int ms)
    {
        const std::string held = text_in(LANGUAGE_ENGLISH, TEXT_PRESS_AND_HOLD);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->wait_screen(board, held)) << trace(board);
        ASSERT_TRUE(this->centre_of(board, held, x, y));
        seen(held);
        hold(x, y, ms);
    }

    // The vat hot, with a top-off system: the header's vat item asks PUSH
    // BUTTON TOP OFF ?, YES; two holds, CONTINUE FILLING? YES between them
    // and NO after the second; the board's complete ends the view.
    void top_off_walk(std::uint8_t board, const Press& press, const HoldPress& hold, int hold_ms)
    {
        const std::string question = text_in(LANGUAGE_ENGLISH, TEXT_TOP_OFF_QUESTION);
        ASSERT_TRUE(this->tap_for(board, HEADER_RIGHT_VAT_X, HEADER_ITEM_Y, question, press)) << trace(board);
        ASSERT_TRUE(answer(board, "YES", question, press)) << trace(board);
        const std::size_t yes_before = answers_of(simfib::ANSWER_YES);
        ASSERT_NO_FATAL_FAILURE(hold_fill(board, hold, hold_ms));
        ASSERT_TRUE(answer(board, "YES", "CONTINUE FILLING?", press)) << trace(board);
        ASSERT_NO_FATAL_FAILURE(hold_fill(board, hold, hold_ms));
        ASSERT_TRUE(answer(board, "NO", "CONTINUE FILLING?", press)) << trace(board);
        ASSERT_TRUE(wait_traced(board, "MTO_End vat 1")) << trace(board);
        // Two holds and the yes between them: each hold a yes and a no.
        EXPECT_EQ(answers_of(simfib::ANSWER_YES), yes_before + 3);
    }

    // DISPOSE from the menu's first page with the disposal unit and the vat
    // refilled by hand: DISPOSE NOW? YES; the pan pulled when asked, IS
    // FILTER PAN EMPTY? YES; the board sees the unit in place, YES; the start
    // key; the board disposes; the frypot empty, scrubbed, the unit removed
    // and the vat filled by hand, each YES; the board's complete ends the
    // view. `pan_out` pulls the filter pan. A disposal the filter board
    // object started stands at its own question (`first`, discard the oil
    // now) instead of the menu's. With `rotated` the oil is to be rotated
    // from another frypot: the walk stops at the unit removed.
    void dispose_walk(std::uint8_t board, const Press& press, const std::function<void()>& pan_out,
                      std::uint16_t first = TEXT_DISPOSE_NOW, bool rotated = false)
    {
        const auto text = [](std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); };
        if (first == TEXT_DISPOSE_NOW) {
            open_filter_menu(board, press);
            ASSERT_NO_FATAL_FAILURE(press_row(board, press, text(TEXT_DISPOSE)));
        }
        ASSERT_NO_FATAL_FAILURE(dispose_pan_out_walk(board, press, pan_out, first));
        ASSERT_TRUE(wait_traced(board, "Dispose_SetState vat 1 2")) << trace(board);  // insert the unit
        seen("insert the unit");
        ASSERT_TRUE(answer(board, "YES", text(TEXT_UNIT_IN_PLACE), press)) << trace(board);
        ASSERT_NO_FATAL_FAILURE(dispose_start_key(board, press));
        ASSERT_TRUE(wait_traced(board, "Dispose_SetState vat 1 5")) << trace(board);  // disposing
        ASSERT_TRUE(wait_traced(board, "Dispose_SetTime vat 1")) << trace(board);
        seen("disposing");
        for (std::uint16_t question : {TEXT_FRYPOT_EMPTY, TEXT_SCRUB_COMPLETE, TEXT_REMOVE_UNIT, TEXT_MANUALLY_FILL}) {
            if (rotated && question == TEXT_MANUALLY_FILL) return;
            ASSERT_TRUE(answer(board, "YES", text(question), press)) << text(question) << "\n" << trace(board);
        }
        ASSERT_TRUE(wait_traced(board, "Dispose_Complete vat 1")) << trace(board);
    }

    // A disposal's first question answered YES, the pan pulled when asked and
    // IS FILTER PAN EMPTY? answered YES.
    void dispose_pan_out_walk(std::uint8_t board, const Press& press, const std::function<void()>& pan_out,
                              std::uint16_t first)
    {
        ASSERT_TRUE(answer(board, "YES", text_in(LANGUAGE_ENGLISH, first), press)) << trace(board);
        ASSERT_TRUE(wait_traced(board, "Dispose_SetState vat 1 21")) << trace(board);  // remove the pan
        seen("remove the pan");
        pan_out();
        ASSERT_TRUE(answer(board, "YES", text_in(LANGUAGE_ENGLISH, TEXT_PAN_EMPTY), press)) << trace(board);
    }
    // The dispose view's start key, pressed until it goes.
    void dispose_start_key(std::uint8_t board, const Press& press)
    {
        const std::string start = text_in(LANGUAGE_ENGLISH, TEXT_START_DISPOSE);
        ASSERT_TRUE(this->wait_screen(board, start)) << trace(board);
        seen(start);
        int taps = 0;
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return !this->shows(board, start); }, WAIT_MS,
            [&] { press(DISPOSE_START_X, DISPOSE_START_Y + 15 * (taps++ % 3)); }))
            << trace(board);
    }

    // The vat hot: CLEAN AND FILTER (or the row of text `row_text`) on the
    // menu's first page (pressed until the oil is hot enough); CLEAN NOW?,
    // the skim and the gloves answered YES, the start key, and the board drains.
    void maintenance_walk(std::uint8_t board, const Press& press, std::uint16_t row_text = TEXT_CLEAN_AND_FILTER)
    {
        open_filter_menu(board, press);
        const std::string row = text_in(LANGUAGE_ENGLISH, row_text);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->wait_screen(board, row));
        ASSERT_TRUE(this->centre_of(board, row, x, y));
        // The row stays grey until the oil is hot enough to filter.
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return trace(board).find("maintenance filter vat 1 step") != std::string::npos; },
            WAIT_MS, [&] { press(x, y); }))
            << trace(board);
        ASSERT_TRUE(answer(board, "YES", "CLEAN NOW ?", press)) << trace(board);
        ASSERT_TRUE(answer(board, "YES", "SKIM DEBRIS FROM VAT", press)) << trace(board);
        ASSERT_TRUE(answer(board, "YES", "WEAR PROTECTIVE GLOVES", press)) << trace(board);
        ASSERT_TRUE(this->wait_screen(board, "START FILTRATION")) << trace(board);
        // The draining is one step of the board: read from the screen's log.
        std::size_t mark = this->shown_mark(board);
        int taps = 0;
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return !this->shows(board, "START FILTRATION"); }, WAIT_MS,
            [&] { press(MAINTENANCE_START_X, MAINTENANCE_START_Y + 30 * (taps++ % 3)); }))
            << trace(board);
        EXPECT_TRUE(this->wait_shown(board, mark, "DRAINING")) << trace(board);
    }

    // The maintenance filtration on from its draining: the scrub (and the
    // sensors' clean where the filter is not a basic automatic one) answered
    // YES, the board flushes; FLUSH AGAIN ? and RINSE AGAIN? answered NO, the
    // board rinses, polishes and fills; IS FRY POT FULL OF OIL ? stays until
    // the board's complete switches the vat off and closes the view.
    void maintenance_rest_walk(std::uint8_t board, const Press& press)
    {
        const std::size_t yes_before = answers_of(simfib::ANSWER_YES);
        const std::size_t no_before = answers_of(simfib::ANSWER_NO);
        const auto vat_offs = [&] {
            const std::string t = trace(board);
            std::size_t n = 0;
            const std::string off = "Vat off entry";
            for (std::size_t at = t.find(off); at != std::string::npos; at = t.find(off, at + 1)) ++n;
            return n;
        };
        const std::size_t offs_before = vat_offs();
        ASSERT_TRUE(answer(board, "YES", "SCRUB INSIDE VAT", press)) << trace(board);
        const bool sensors = NVM_paramGetValue(BASIC_AUTO_FILTER) == 0;
        if (sensors) {
            ASSERT_TRUE(answer(board, "YES", "CLEAN OIL SENSORS ?", press)) << trace(board);
        }
        ASSERT_TRUE(wait_traced(board, "maintenance filter vat 1 step 13")) << trace(board);  // flushing
        ASSERT_TRUE(answer(board, "NO", "FLUSH AGAIN ?", press)) << trace(board);
        ASSERT_TRUE(wait_traced(board, "maintenance filter vat 1 step 15")) << trace(board);  // rinsing
        ASSERT_TRUE(answer(board, "NO", "RINSE AGAIN?", press)) << trace(board);
        ASSERT_TRUE(this->wait_screen(board, "IS FRY POT FULL OF OIL ?")) << trace(board);
        ASSERT_TRUE(wait_until([&] { return !this->shows(board, "IS FRY POT FULL OF OIL ?"); }, WAIT_MS))
            << trace(board);
        ASSERT_TRUE(wait_until([&] { return vat_offs() > offs_before; }, WAIT_MS)) << trace(board);
        // One yes for the scrub or the sensors, one no per again-question.
        EXPECT_EQ(answers_of(simfib::ANSWER_YES), yes_before + 1);
        EXPECT_EQ(answers_of(simfib::ANSWER_NO), no_before + 2);
    }
};

}  // namespace system_test
