/*
 * Builds the rules and sequences for a deep clean as plain data, which a board's rule list or
 * run() then plays.
 */
#include "filterboard/deep_clean_sequences.h"

namespace simfib {

using std::chrono::milliseconds;

namespace {

Rule accepted(const char* name, std::uint8_t type, std::uint8_t value, milliseconds after)
{
    return {name, {FILTER_REQUEST_ID, {{1, type}, {2, value}}, 0}, {response(CONFIRM_ACCEPTED, STATUS_NONE, 0, after)}};
}

}  // namespace

std::vector<Rule> deep_clean_rules(const DeepCleanTiming& timing)
{
    Rule stop = accepted(BOIL_OUT_STOP_RULE, REQUEST_BOIL_OUT_STOP, VALUE_START, timing.accept);
    // The delay counts from the acceptance before it: with the defaults the idle report comes 100
    // + 1500 = 1600 ms after the request.
    stop.answer.push_back(response(CONFIRM_ACCEPTED, STATUS_FILTER_IDLE, 0, timing.idle));
    return {
        accepted(DEEP_CLEAN_START_RULE, REQUEST_DEEP_CLEAN, VALUE_START, timing.accept),
        accepted(DEEP_CLEAN_CANCEL_RULE, REQUEST_DEEP_CLEAN, VALUE_CANCEL, timing.accept),
        accepted(DEEP_CLEAN_STOP_RULE, REQUEST_DEEP_CLEAN, VALUE_DEEP_CLEAN_STOP, timing.accept),
        accepted(BOIL_OUT_START_RULE, REQUEST_BOIL_OUT_START, VALUE_START, timing.accept),
        stop,
    };
}

Sequence deep_clean_request(std::uint8_t node_mask)
{
    return {status_to(node_mask, STATUS_DEEP_CLEAN_REQUEST, 0, milliseconds{0})};
}

Sequence dispose_valve_switches(bool open)
{
    // Each change sends the status at once, so the panel briefly sees a valve in between: neither
    // switch set while opening from closed, both set while closing from open.
    return {status_change(open ? DISPOSE_A_CLEAR : DISPOSE_A_SET, milliseconds{0}),
            status_change(open ? DISPOSE_B_SET : DISPOSE_B_CLEAR, milliseconds{0})};
}

}  // namespace simfib
