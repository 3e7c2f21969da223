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

Sequence dispose_valve_close(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_CLOSE_DISPOSE_VALVE); }

Sequence dispose_valve_open(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_OPEN_DISPOSE_VALVE); }

std::vector<Rule> filtration_rules() { return {reserve_rule(), top_off_rule(1), top_off_rule(0)}; }

}  // namespace simfib
