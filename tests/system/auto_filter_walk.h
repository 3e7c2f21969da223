#pragma once
// The automatic filtration's main road on a one-vat fryer: the vat cooks
// until its cooks to filter run out, the filter board's prompt is answered
// YES, the crew skims and starts, and the simulated filter board drains with
// the vat's drain valve open, washes, refills through the return valve and
// completes, giving the vat its lanes back. Shared by the touch-panel test
// and the front-page browser test, which presses with mouse clicks; a test
// that wants a picture of each step passes a Picture.
#include "control/boards/vib_registers.h"
#include "fryer/fryer_products.h"
#include "filterboard/filter_sequences.h"
#include "modbus/valve_board.h"
#include "panel_frame.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace system_test {

inline constexpr double AUTO_FILTER_TIME_SCALE = 20.0;
inline constexpr std::uint8_t AUTO_FILTER_KIND_BASIC = 19;  // the kind the factory settings ask for
inline constexpr std::uint32_t GATEWAY_PARAMS_ID = 0x162;   // filter system subcode, code, ...
inline constexpr std::uint8_t FILTER_SYSTEM_AUTO = 10;
inline constexpr std::uint32_t GATEWAY_FILTER_PROMPT_ID = 0x072;  // prompt type, hours, cooks
inline constexpr std::uint8_t FILTER_PROMPT_BY_COOKS = 2;
inline constexpr int AUTO_FILTER_START_X = 300;  // the one-vat panel's start key
inline constexpr int AUTO_FILTER_START_Y = 340;
inline constexpr const char* AUTO_FILTER_PRODUCT = "FRIES";
inline constexpr const char* FILTER_NOW = "FILTER NOW ?";
inline constexpr std::uint16_t TEXT_REMOVE = 774;  // the done lane's prompt
inline constexpr std::size_t ONE_VAT_LANES = 12;

template <class Base>
class AutoFilterWalk : public Base {
protected:
    using Press = std::function<void(int x, int y)>;
    using Picture = std::function<void(const std::string& name)>;

    simfib::FilterBoard& filter_board() { return *this->fryer().filter_board(); }
    simbus::ValveBoard& valves(std::uint8_t board) { return this->fryer().serial_ports(board).valve_board(); }
    std::string trace(std::uint8_t board) const { return this->read(board, "/trace.txt"); }
    std::size_t count_traced(std::uint8_t board, const std::string& text) const
    {
        const std::string t = trace(board);
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
    // A text in the trace written after a mark (the trace's length then).
    bool traced_since(std::uint8_t board, std::size_t mark, const std::string& text) const
    {
        const std::string t = trace(board);
        return t.size() > mark && t.find(text, mark) != std::string::npos;
    }
    bool wait_traced_since(std::uint8_t board, std::size_t mark, const std::string& text, int timeout_ms = WAIT_MS)
    {
        return wait_until([&] { return traced_since(board, mark, text); }, timeout_ms);
    }
    // The requests of a kind on the bus (1 start, 2 stop).
    std::size_t requests(std::uint8_t kind, std::uint8_t value) const
    {
        return this->recorder().filter_requests(kind, value);
    }

    // A one-vat fryer due an automatic filtration once its right vat's cooks
    // to filter run out (the smart-filter state 0, no initial delay, no
    // top-off), its filter board's reservation answered by `answer` (nothing
    // when it has none); started to its home screen and its filter system
    // named by the gateway. `cooks` > 0: the gateway also sets the cooks to
    // filter (prompt by cooks, no time), else they are preset run out. The
    // lane's product cooks `cook_seconds`, each cook counted toward the prompt;
    // the fryer's time runs `speed` times the real.
    void start_due_fryer(std::uint8_t board, const std::optional<simfib::Sequence>& answer, std::uint8_t cooks = 0,
                         std::uint16_t cook_seconds = 60, int speed = test_time_scale())
    {
        this->make_fryer({board}, AUTO_FILTER_TIME_SCALE, true, speed);
        const simfryer::LaneProduct product{AUTO_FILTER_PRODUCT, cook_seconds, 350, nullptr, 0, true};
        ASSERT_TRUE(simfryer::program_lane_products(this->fryer().board_root(board), {&product, 1}));
        this->load_settings(board);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 0);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        ASSERT_NO_FATAL_FAILURE(this->start_recorded([&] {
            if (answer.has_value()) {
                simfib::Rule rule = simfib::reserve_rule();
                rule.answer = *answer;
                filter_board().set_rule(rule);
            } else {
                filter_board().remove_rule(simfib::RESERVE_RULE);
            }
        }));
        ASSERT_TRUE(this->wait_home(board));
        ASSERT_TRUE(this->recorder().send(GATEWAY_PARAMS_ID, {0, 0, FILTER_SYSTEM_AUTO, 0, 0}));
        if (cooks > 0) {
            ASSERT_TRUE(this->recorder().send(GATEWAY_FILTER_PROMPT_ID, {FILTER_PROMPT_BY_COOKS, 0, cooks}));
            ASSERT_TRUE(this->wait_traced_since(board, 0, "cooks_to_Filter " + std::to_string(cooks)))
                << trace(board);
        }
    }
    // The filter board's automatic filtration of the factory kind for the
    // right vat: its start and, on the operator's yes, the go.
    void auto_filter_board(simfib::AutoFilterVariant go, const simfib::AutoFilterTiming& timing)
    {
        filter_board().set_rule(simfib::auto_filter_start_rule(AUTO_FILTER_KIND_BASIC, 1,
                                                               simfib::AutoFilterVariant::Normal, timing));
        filter_board().set_rule(simfib::auto_filter_go_rule(1, go, timing));
    }
    // The vat switched on (its power key held with press_key, the fry-pot
    // question answered with press; the touch panel without them) and its
    // oil hot at once: a filtration waits for that.
    void switch_on_hot(std::uint8_t board, const std::function<void()>& press_key = {}, const Press& press = {})
    {
        ASSERT_TRUE(this->switch_on(board, press_key, press));
        ASSERT_TRUE(this->wait_screen(board, AUTO_FILTER_PRODUCT, START_MS));
        this->fryer().serial_ports(board).heating_board(1).set_temperature(3400.0);
    }
    // One cook of the lane's product to its end, and the product taken out
    // on the done lane's remove prompt (it blinks until tapped).
    void cook(std::uint8_t board, const Press& press)
    {
        const std::string remove = text_in(LANGUAGE_ENGLISH, TEXT_REMOVE);
        int x = 0;
        int y = 0;
        // Every lane back at its place (a done lane is drawn large until its
        // product is taken out and the lanes are laid out again).
        const auto lanes = [&] { return this->times_shown(board, AUTO_FILTER_PRODUCT); };
        ASSERT_TRUE(wait_until([&] { return lanes() == ONE_VAT_LANES; }, WAIT_MS)) << this->screen_dump(board);
        // The oil back at its set point at once after the last load.
        this->fryer().serial_ports(board).heating_board(1).set_temperature(3400.0);
        // Found on a later look at the screen: the one that counted the lanes
        // may be followed by one drawn while they are laid out again.
        ASSERT_TRUE(wait_until([&] { return this->lane_tile_of(board, AUTO_FILTER_PRODUCT, x, y); }, WAIT_MS))
            << this->screen_dump(board);
        // Cooking and done as the lane traces them: a five-second count-down
        // may come and go between two looks at the screen, and a lane still
        // heating starts its cook only once the oil is hot.
        const std::size_t started = count_traced(board, "LANE_cooking ");
        const std::size_t done = count_traced(board, "cook DONE");
        ASSERT_TRUE(this->tap_until(
            board, x, y, [&] { return count_traced(board, "LANE_cooking ") > started; }, WAIT_MS,
            [&] { press(x, y); }))
            << this->screen_dump(board);
        ASSERT_TRUE(wait_until([&] { return count_traced(board, "cook DONE") > done; }, WAIT_MS))
            << this->screen_dump(board);
        ASSERT_TRUE(this->wait_screen(board, remove)) << this->screen_dump(board);
        // Taken out once the lanes are laid out again: the prompt blinks, so
        // its absence from one look proves nothing.
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return lanes() == ONE_VAT_LANES; }, WAIT_MS,
            [&] {
                if (this->centre_of(board, remove, x, y)) press(x, y);
            }))
            << this->screen_dump(board);
    }

    // From the prompt on the vat's half: its tune, YES, the start of the
    // kind, skim, skim done and the start question; START pressed; the
    // board drains with the drain valve (DV2) open and the count-down shown.
    // `mark` is the trace's length before the prompt came.
    void auto_filter_to_draining(std::uint8_t board, const Press& press, std::size_t mark, const Picture& picture)
    {
        ASSERT_TRUE(this->wait_screen(board, FILTER_NOW, WAIT_MS * 3)) << trace(board);
        EXPECT_TRUE(wait_traced_since(board, mark, "Play_Tune 2")) << "the prompt sounds";
        picture("af_prompt.png");
        const std::size_t starts = requests(AUTO_FILTER_KIND_BASIC, simfib::VALUE_START);
        // The board's steps may be shorter than a poll of the screen: each
        // is looked for in the screen's log, in the order they come.
        shown_ = this->shown_mark(board);
        ASSERT_TRUE(this->answer_yes(board, FILTER_NOW, press)) << trace(board);
        ASSERT_TRUE(wait_until([&] { return requests(AUTO_FILTER_KIND_BASIC, simfib::VALUE_START) == starts + 1; },
                               WAIT_MS));
        ASSERT_TRUE(wait_traced_since(board, mark, "auto filtration vat 1 step 2")) << trace(board);  // skim
        ASSERT_TRUE(this->wait_shown(board, shown_, "SKIM DEBRIS FROM VAT")) << trace(board);
        picture("af_skim.png");
        ASSERT_TRUE(wait_traced_since(board, mark, "auto filtration vat 1 step 3")) << trace(board);  // skim done
        // Skim done lasts a moment only on this board, too short to be sure
        // of seeing it on a loaded machine: the trace shows it, no picture.
        ASSERT_TRUE(wait_traced_since(board, mark, "auto filtration vat 1 step 22")) << trace(board);  // start?
        ASSERT_TRUE(this->wait_shown(board, shown_, "START FILTRATION")) << trace(board);
        picture("af_start.png");
        EXPECT_FALSE(this->shows(board, FILTER_NOW));
        EXPECT_FALSE(valves(board).valve_commanded_open(vib::VALVE_DV2)) << "nothing drains before the start";

        // Draining: its title, or the drain-closing alert in its place when
        // the board's step time (short on this fast board) is under the alert's.
        const auto is_draining = [](const ScreenText& t) {
            return t.text == "DRAINING" || t.text.find("DRAIN CLOSING") != std::string::npos;
        };
        const std::size_t started = shown_;
        ASSERT_TRUE(this->tap_until(
            board, 0, 0, [&] { return this->wait_shown(board, shown_, is_draining, 0); }, WAIT_MS,
            [&] { press(AUTO_FILTER_START_X, AUTO_FILTER_START_Y); }))
            << trace(board);
        ASSERT_TRUE(wait_until([&] { return valves(board).valve_status(vib::VALVE_DV2) == vib::VALVE_OPEN; },
                               WAIT_MS));
        std::size_t counted = started;
        EXPECT_TRUE(this->wait_shown(board, counted, is_countdown)) << "the draining count-down";
        picture("af_draining.png");
    }

    // From draining on: washing, the drain valve closed and the refill
    // through the return valve (RV1); at filter complete the valve closed,
    // the filtration ended and the vat's lanes back.
    void auto_filter_to_cooking(std::uint8_t board, std::size_t mark, const Picture& picture)
    {
        ASSERT_TRUE(wait_traced_since(board, mark, "auto filtration vat 1 step 5")) << trace(board);  // washing
        EXPECT_TRUE(this->wait_shown(board, shown_, "FLUSHING")) << this->screen_dump(board);
        picture("af_washing.png");
        ASSERT_TRUE(wait_traced_since(board, mark, "auto filtration vat 1 step 6")) << trace(board);  // filling
        EXPECT_TRUE(this->wait_shown(board, shown_, "FILLING")) << this->screen_dump(board);
        ASSERT_TRUE(wait_until([&] { return valves(board).valve_status(vib::VALVE_RV1) == vib::VALVE_OPEN; },
                               WAIT_MS));
        EXPECT_EQ(valves(board).valve_status(vib::VALVE_DV2), vib::VALVE_CLOSED) << "drained and closed first";
        picture("af_filling.png");
        ASSERT_TRUE(wait_traced_since(board, mark, "filtration 19 vat 1 ends", WAIT_MS * 2)) << trace(board);
        ASSERT_TRUE(this->wait_screen(board, AUTO_FILTER_PRODUCT)) << trace(board);
        EXPECT_FALSE(this->shows(board, "FILLING"));
        EXPECT_TRUE(wait_until([&] { return valves(board).valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED; },
                               WAIT_MS));
        picture("af_back_to_cooking.png");
    }

private:
    std::size_t shown_ = 0;  // the screen's log up to the filtration's last step seen
};

}  // namespace system_test
