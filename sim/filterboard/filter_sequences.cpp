#include "filterboard/filter_sequences.h"

namespace simfib {

namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t TOP_OFF_TIMEOUT_S = 600;
constexpr std::uint16_t DISPOSE_TIMEOUT_S = 0;
constexpr std::uint16_t NO_TIMEOUT_S = 0x7FFF;
constexpr ScriptByte SEQUENCE_PLACE = 0;  // the board puts its sequence byte there

ScriptByte low(std::uint16_t v) { return static_cast<ScriptByte>(v & 0xFF); }
ScriptByte high(std::uint16_t v) { return static_cast<ScriptByte>(v >> 8); }

Sequence status_frames(std::uint8_t node_mask, std::uint8_t status)
{
    return {{FILTER_RESPONSE_ID,
             {node_mask, CONFIRM_ACCEPTED, status, low(DISPOSE_TIMEOUT_S), high(DISPOSE_TIMEOUT_S), SEQUENCE_PLACE}}};
}

}  // namespace

ScriptFrame response(std::uint8_t confirmation, std::uint8_t status, std::uint16_t timeout_s, milliseconds after)
{
    return {FILTER_RESPONSE_ID,
            {request_byte(0), confirmation, status, low(timeout_s), high(timeout_s), SEQUENCE_PLACE},
            after};
}

ScriptFrame valve_request(std::uint8_t rv3, std::uint8_t rv1, std::uint8_t rv4, std::uint8_t dv2, milliseconds after)
{
    return {VALVE_REQUEST_ID, {request_byte(0), rv3, rv1, rv4, dv2, SEQUENCE_PLACE}, after};
}

ScriptFrame status_change(const StatusChange& change, milliseconds after)
{
    ScriptFrame f;
    f.after = after;
    f.status = change;
    return f;
}

Sequence top_off(std::uint8_t vat, const TopOffTiming& t)
{
    const bool left = vat == 0;
    const auto valve = [left](std::uint8_t way, milliseconds after) {
        return left ? valve_request(way, VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, after)
                    : valve_request(VALVE_LEAVE, way, VALVE_LEAVE, VALVE_LEAVE, after);
    };
    Sequence s{
        response(CONFIRM_ACCEPTED, STATUS_TOP_OFF_ACCEPTED, TOP_OFF_TIMEOUT_S, t.accept),
        valve(VALVE_OPEN, t.valve_asked),
    };
    milliseconds gap = t.pump_after;
    for (milliseconds period : t.pump_periods) {
        s.push_back(status_change(PUMP_ON, gap));
        s.push_back(status_change(PUMP_OFF, period));
        gap = t.pump_pause;
    }
    s.push_back(valve(VALVE_CLOSE, t.close_after));
    s.push_back(response(CONFIRM_ACCEPTED, STATUS_TOP_OFF_COMPLETE, 0, t.complete_after));
    return s;
}

Rule top_off_rule(std::uint8_t vat, const TopOffTiming& timing)
{
    const std::uint8_t vat_bits = vat == 0 ? LEFT_VAT_BIT : 0;
    Match when{FILTER_REQUEST_ID, {{1, REQUEST_TOP_OFF}, {2, VALUE_START}}, 0, {{0, LEFT_VAT_BIT, vat_bits}}};
    return {vat == 0 ? TOP_OFF_RULE_LEFT : TOP_OFF_RULE_RIGHT, when, top_off(vat, timing)};
}

Rule reserve_rule(milliseconds after)
{
    return {RESERVE_RULE,
            {FILTER_REQUEST_ID, {{1, REQUEST_RESERVE}, {2, VALUE_START}}, 0},
            {response(CONFIRM_ACCEPTED, STATUS_NONE, 0, after)}};
}

Rule reserve_refused_rule(std::uint8_t confirmation, milliseconds after)
{
    Rule r = reserve_rule(after);
    r.answer = {response(confirmation, STATUS_NONE, 0, after)};
    return r;
}

std::string kind_rule_name(std::uint8_t kind, std::uint8_t value)
{
    return "kind " + std::to_string(kind) + (value == VALUE_START ? " start" : " stop");
}

Rule kind_rule(std::uint8_t kind, std::uint8_t value, milliseconds after)
{
    return {kind_rule_name(kind, value),
            {FILTER_REQUEST_ID, {{1, kind}, {2, value}}, 0},
            {response(CONFIRM_ACCEPTED, STATUS_NONE, 0, after)}};
}

Sequence dispose_valve_close(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_CLOSE_DISPOSE_VALVE); }

Sequence dispose_valve_open(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_OPEN_DISPOSE_VALVE); }

ScriptFrame status_to(std::uint8_t node_mask, std::uint8_t status, std::uint16_t timeout_s, milliseconds after)
{
    return {FILTER_RESPONSE_ID, {node_mask, CONFIRM_ACCEPTED, status, low(timeout_s), high(timeout_s), SEQUENCE_PLACE},
            after};
}

ScriptFrame prompt_to(std::uint8_t node_mask, milliseconds after)
{
    return {PROMPT_ID, {node_mask, SEQUENCE_PLACE}, after};
}

Rule answer_rule(const std::string& name, std::uint8_t answer, Sequence then)
{
    return {name, {PANEL_ANSWER_ID, {{1, answer}}, 0}, std::move(then), true};
}

Rule chain(std::vector<Rule> steps)
{
    for (std::size_t i = steps.size(); i-- > 1;)
        steps[i - 1].then = {steps[i]};
    return steps.front();
}

Rule maintenance_rule(std::uint8_t kind, std::uint8_t node, const StepTiming& t)
{
    const std::string name = std::string(MAINTENANCE_RULE) + " " + std::to_string(kind);
    return chain({
        {MAINTENANCE_RULE,
         {FILTER_REQUEST_ID, {{1, kind}, {2, VALUE_START}}, 0},
         {status_to(node, STATUS_SKIM, NO_TIMEOUT_S, t.step), prompt_to(node, t.step)}},
        answer_rule(name + " skim done", ANSWER_YES, {prompt_to(node, t.step)}),
        answer_rule(name + " gloves", ANSWER_YES, {prompt_to(node, t.step)}),
        answer_rule(name + " start", ANSWER_YES,
                    {status_to(node, STATUS_DRAINING, t.timeout_s, t.step), prompt_to(node, t.running)}),
        answer_rule(name + " scrubbed", ANSWER_YES,
                    {status_to(node, STATUS_WASHING, t.timeout_s, t.step), prompt_to(node, t.running)}),
        answer_rule(name + " flush again", ANSWER_NO,
                    {status_to(node, STATUS_RINSING, t.timeout_s, t.step), prompt_to(node, t.running)}),
        answer_rule(name + " rinse again", ANSWER_NO,
                    {status_to(node, STATUS_POLISHING, t.timeout_s, t.step),
                     status_to(node, STATUS_FILLING, t.timeout_s, t.running), prompt_to(node, t.running),
                     status_to(node, STATUS_FILTER_COMPLETE, NO_TIMEOUT_S, t.running)}),
    });
}

Sequence oil_in_pan(std::uint8_t node) { return {status_to(node, STATUS_OIL_IN_PAN, NO_TIMEOUT_S, milliseconds{0})}; }

Rule oil_back_to_vat_rule(std::uint8_t node, const StepTiming& t)
{
    return answer_rule("oil back to vat", ANSWER_YES,
                       {status_to(node, STATUS_FILLING, t.timeout_s, t.step), prompt_to(node, t.running),
                        status_to(node, STATUS_FILTER_COMPLETE, NO_TIMEOUT_S, t.running)});
}

std::vector<Rule> pan_to_waste_rules(std::uint8_t node, const StepTiming& t)
{
    const Sequence bulk_question{prompt_to(node, t.step)};
    const Rule disposing = answer_rule("bulk tank not full", ANSWER_YES,
                                       {status_to(node, STATUS_DISPOSING, t.timeout_s, t.step),
                                        status_to(node, STATUS_FILTER_COMPLETE, NO_TIMEOUT_S, t.running)});
    return {
        chain({{PAN_TO_WASTE_RULE, {FILTER_REQUEST_ID, {{1, REQUEST_PAN_TO_WASTE}, {2, VALUE_START}}, 0}, bulk_question},
               disposing}),
        chain({answer_rule("pan to waste", ANSWER_YES, bulk_question), disposing}),
    };
}

Sequence pad_change_request(std::uint8_t node)
{
    return {status_to(node, STATUS_CHANGE_PAD, NO_TIMEOUT_S, milliseconds{0})};
}

Sequence pad_change_steps(std::uint8_t node, const StepTiming& t)
{
    return {status_change(PAN_OUT, t.step),
            status_to(node, STATUS_REMOVE_PAN, NO_TIMEOUT_S, t.step),
            status_to(node, STATUS_CHANGE_PAPER, NO_TIMEOUT_S, t.running),
            status_change(PAN_IN, t.running),
            prompt_to(node, t.step)};
}

std::vector<Rule> filtration_rules()
{
    std::vector<Rule> rules{reserve_rule(), top_off_rule(1), top_off_rule(0)};
    for (std::uint8_t kind : {REQUEST_MANUAL, REQUEST_COMPONENT_CHECK})
        for (std::uint8_t value : {VALUE_START, VALUE_STOP})
            rules.push_back(kind_rule(kind, value));
    return rules;
}

}  // namespace simfib
