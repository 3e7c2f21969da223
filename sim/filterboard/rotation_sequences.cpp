#include "filterboard/rotation_sequences.h"

#include <string>
#include <vector>

namespace simfib {

namespace {

// The destination's pan may go out this many times in one filling.
constexpr int FILLING_RESUMES = 8;

std::uint8_t node_bit(std::uint8_t board) { return static_cast<std::uint8_t>(1u << board); }

// A board's answer (yes or no), told apart from the other boards' by its node bit.
Rule answer_from(const std::string& dialogue, std::uint8_t board, std::uint8_t answer, Sequence sequence,
                 std::vector<Rule> then = {})
{
    return {dialogue + " answer " + std::to_string(answer), {FILTER_ANSWER_ID, {{0, node_bit(board)}, {1, answer}}, 0},
            std::move(sequence), dialogue, std::move(then)};
}

// The destination's yes at "return valve opening" once the pan is back: the
// filling goes on where its count-down stopped.
Rule resumes(const std::string& dialogue, std::uint8_t board, const RotationTiming& t, int left)
{
    std::vector<Rule> then;
    if (left > 1) then.push_back(resumes(dialogue, board, t, left - 1));
    return answer_from(dialogue, board, ANSWER_YES, {prompt_to(node_bit(board), t.step)}, std::move(then));
}

}  // namespace

Rule rotation_rule(std::uint8_t destination, std::uint8_t source, const RotationTiming& t)
{
    const std::string d = ROTATION_RULE;
    const std::string to_destination = d + " destination";
    const std::string to_source = d + " source";
    const std::uint8_t dst = node_bit(destination);
    const std::uint8_t src = node_bit(source);
    const auto request = [&](std::uint8_t step) {
        return Match{ROTATE_OIL_ID, {{0, dst}, {1, ROTATE_VALUES}, {3, rotate_frypot_of(source)}, {4, step}}, 0};
    };

    // The request asked again while the rotation runs is not a new one: a
    // rule takes it and answers nothing until the end lifts it (puts a rule
    // of its name that takes no frame in its place).
    const std::string busy_name = d + " busy " + std::to_string(destination) + " from " + std::to_string(source);
    const Rule busy{busy_name, request(ROTATE_STEP_DRAIN), {}};
    Rule lifted{busy_name, request(ROTATE_STEP_DRAIN), {}};
    lifted.when.dlc = NO_FRAME_DLC;
    // The end: the panel's stop once the pan is back in, answered complete;
    // it takes the place of the filling's resumes.
    const Rule stopped{to_destination + " stopped",
                       {FILTER_REQUEST_ID, {{0, dst}, {1, REQUEST_DISPOSE_END}, {2, VALUE_STOP}}, 0},
                       {status_to(dst, STATUS_FILTER_COMPLETE, 0, t.step)},
                       to_destination,
                       {lifted}};
    const Rule end{d + " end", request(ROTATE_STEP_END), {}, d + " end", {stopped}};
    // The filling: its time-out, then the step the panel fills on.
    const Rule filling = answer_from(
        to_destination, destination, ANSWER_YES,
        {status_to(dst, STATUS_NONE, t.filling_s, t.step), prompt_to(dst, t.step)},
        {resumes(to_destination, destination, t, FILLING_RESUMES), end});
    // The source's drain-closing alert answers no by itself once its
    // operator said the vat is empty: its drain valve closed and its part
    // ended; the destination's return valve opens.
    const Rule emptied = answer_from(
        to_source, source, ANSWER_NO,
        {status_to(src, STATUS_FILTER_COMPLETE, 0, t.drain_closing), prompt_to(dst, t.step)}, {filling});
    const Rule draining = answer_from(to_source, source, ANSWER_YES,
                                      {status_to(src, STATUS_DRAINING, t.draining_s, t.step)}, {emptied});
    // The destination's yes once the source answered idle: "draining from the
    // selected frypot".
    const Rule source_idle = answer_from(to_destination, destination, ANSWER_YES, {prompt_to(dst, t.step)});
    return {d, request(ROTATE_STEP_DRAIN), {status_to(src, STATUS_ROTATE_OIL_DRAIN, 0, t.step)}, d,
            {draining, source_idle, busy}};
}

}  // namespace simfib
