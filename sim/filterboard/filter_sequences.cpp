#include "filterboard/filter_sequences.h"

namespace simfib {

namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t TOP_OFF_TIMEOUT_S = 600;
constexpr std::uint16_t DISPOSE_TIMEOUT_S = 0;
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

ScriptFrame prompt(milliseconds after) { return {PROMPT_ID, {request_byte(0), SEQUENCE_PLACE}, after}; }

ScriptFrame heat_request(milliseconds after)
{
    constexpr ScriptByte HEAT_ON = 1;
    return {TWO_WAY_PROMPT_ID, {request_byte(0), HEAT_ON, SEQUENCE_PLACE}, after};
}

namespace {

// A vat's drain and return valves asked open or closed (vat 0: RV4 and RV3;
// vat 1: DV2 and RV1).
ScriptFrame drain_valve(std::uint8_t vat, std::uint8_t way, milliseconds after)
{
    return vat == 0 ? valve_request(VALVE_LEAVE, VALVE_LEAVE, way, VALVE_LEAVE, after)
                    : valve_request(VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, way, after);
}

ScriptFrame return_valve(std::uint8_t vat, std::uint8_t way, milliseconds after)
{
    return vat == 0 ? valve_request(way, VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, after)
                    : valve_request(VALVE_LEAVE, way, VALVE_LEAVE, VALVE_LEAVE, after);
}

ScriptFrame step(std::uint8_t status, std::uint16_t timeout_s, milliseconds after)
{
    return response(CONFIRM_ACCEPTED, status, timeout_s, after);
}

MatchBits vat_bits(std::uint8_t vat) { return {0, LEFT_VAT_BIT, static_cast<std::uint8_t>(vat == 0 ? LEFT_VAT_BIT : 0)}; }

}  // namespace

Rule auto_filter_start_rule(std::uint8_t kind, std::uint8_t vat, AutoFilterVariant variant, const AutoFilterTiming& t)
{
    Match when{FILTER_REQUEST_ID, {{1, kind}, {2, VALUE_START}}, 0, {vat_bits(vat)}};
    Sequence s;
    if (variant == AutoFilterVariant::LowOil) {
        s = {step(STATUS_LOW_OIL, 0, milliseconds{300}), step(STATUS_FILTER_COMPLETE, 0, t.step)};
    } else {
        s = {step(STATUS_SKIM, TIMEOUT_NONE, milliseconds{300}), prompt(t.step),
             step(STATUS_START_FILTER, TIMEOUT_NONE, milliseconds{300})};
    }
    return {AUTO_FILTER_START_RULE, when, s};
}

Rule auto_filter_go_rule(std::uint8_t vat, AutoFilterVariant variant, const AutoFilterTiming& t)
{
    // The panel's yes (response 1) to the start question.
    Match when{FILTER_ANSWER_ID, {{1, 1}, {2, 0}}, 0};
    Sequence s{step(STATUS_DRAINING, t.draining_s, milliseconds{300}), drain_valve(vat, VALVE_OPEN, t.valve)};
    const auto end = [&s, &t, vat] {
        s.push_back(drain_valve(vat, VALVE_CLOSE, t.step));
        s.push_back(step(STATUS_FILTER_COMPLETE, 0, t.step));
    };
    switch (variant) {
    case AutoFilterVariant::OilSensorFail:
        s.push_back(step(STATUS_OIL_SENSOR_FAIL, 10, t.step));
        end();
        return {AUTO_FILTER_GO_RULE, when, s};
    case AutoFilterVariant::CloggedDrain:
        s.push_back(step(STATUS_CLOGGED_DRAIN, 0, t.step));
        end();
        return {AUTO_FILTER_GO_RULE, when, s};
    case AutoFilterVariant::DrainNotClear:
        s.push_back(step(STATUS_DRAIN_NOT_CLEAR, 0, t.step));
        s.push_back(prompt(t.step));
        s.push_back(step(STATUS_DRAINING, t.draining_s, t.step));
        break;
    default:
        break;
    }
    s.push_back(step(STATUS_WASHING, t.washing_s, t.step));
    s.push_back(drain_valve(vat, VALVE_CLOSE, t.step));
    if (variant == AutoFilterVariant::PanMissing)
        s.push_back(step(STATUS_INSERT_PAN, 0, t.step));
    s.push_back(step(STATUS_FILLING, t.filling_s, t.step));
    s.push_back(return_valve(vat, VALVE_OPEN, t.valve));
    if (variant == AutoFilterVariant::FillError) {
        // The vat does not fill: the recovery's prompt follows the status.
        s.push_back(step(STATUS_FILL_ERROR, 0, t.step));
        s.push_back(prompt(t.step));
        return {AUTO_FILTER_GO_RULE, when, s};
    }
    s.push_back(heat_request(t.step));
    s.push_back(return_valve(vat, VALVE_CLOSE, t.step));
    s.push_back(step(STATUS_FILTER_COMPLETE, 0, t.step));
    return {AUTO_FILTER_GO_RULE, when, s};
}

Sequence fill_error_end(std::uint8_t vat, const AutoFilterTiming& t)
{
    return {return_valve(vat, VALVE_CLOSE, t.valve), step(STATUS_FILTER_COMPLETE, 0, t.step)};
}

Sequence pump_not_filling(const AutoFilterTiming& t) { return {step(STATUS_PUMP_NOT_FILLING, 0, t.step)}; }

std::vector<Rule> filtration_rules()
{
    // The go rule answers any yes on the bus, so it is added where an
    // automatic filtration is to run.
    std::vector<Rule> rules{reserve_rule(), top_off_rule(1), top_off_rule(0), auto_filter_start_rule(REQUEST_AUTO, 1)};
    for (std::uint8_t kind : {REQUEST_MANUAL, REQUEST_COMPONENT_CHECK})
        for (std::uint8_t value : {VALUE_START, VALUE_STOP})
            rules.push_back(kind_rule(kind, value));
    return rules;
}

}  // namespace simfib
