#include "filterboard/bulk_oil_sequences.h"

#include <string>

namespace simfib {

namespace {

using std::chrono::milliseconds;

// Byte 1 of the manual filter command: the drain valve's and the return
// valve's nibbles.
constexpr std::uint8_t DRAIN_NIBBLE = 0x0F;
constexpr std::uint8_t RETURN_NIBBLE = 0xF0;
constexpr std::uint8_t RETURN_OPEN = 0x10;

// Vat 0 of a split fryer is named by its node mask's left-vat bit. Its drain
// valve is asked through the fourth return valve's field and its return
// valve through the third's; the right vat's through the drain's and the
// first return valve's.
MatchBits vat_bits(bool left) { return {0, LEFT_VAT_BIT, left ? LEFT_VAT_BIT : std::uint8_t{0}}; }

ScriptFrame drain_request(bool left, std::uint8_t way, milliseconds after)
{
    return left ? valve_request(VALVE_LEAVE, VALVE_LEAVE, way, VALVE_LEAVE, after)
                : valve_request(VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, way, after);
}

ScriptFrame return_request(bool left, std::uint8_t way, milliseconds after)
{
    return left ? valve_request(way, VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, after)
                : valve_request(VALVE_LEAVE, way, VALVE_LEAVE, VALVE_LEAVE, after);
}

std::string side(bool left) { return left ? " left" : " right"; }

}  // namespace

Rule deep_clean_pump_rule(DisposalEnd end, const BulkOilTiming& t)
{
    Sequence answer;
    if (end == DisposalEnd::TankFull) answer.push_back(status_change(TANK_FULL, t.disposal_end));
    if (end == DisposalEnd::ValveClosed) {
        for (ScriptFrame f : dispose_valve_switches(false)) {
            f.after = answer.empty() ? t.disposal_end : milliseconds{0};
            answer.push_back(f);
        }
    }
    return {DEEP_CLEAN_PUMP_RULE, {MANUAL_FILTER_ID, {{2, 1}}}, answer};
}

std::vector<Rule> bulk_oil_rules(DisposalEnd end, const BulkOilTiming& t)
{
    std::vector<Rule> rules{deep_clean_pump_rule(end, t)};
    for (const bool left : {false, true}) {
        // One frame may ask both valves closed: one rule answers both.
        rules.push_back({"drain and return closed" + side(left),
                         {MANUAL_FILTER_ID, {}, 0, {vat_bits(left), {1, 0xFF, 0x00}}},
                         {drain_request(left, VALVE_CLOSE, t.answer), return_request(left, VALVE_CLOSE, t.answer),
                          response(CONFIRM_ACCEPTED, STATUS_RETURN_VALVE_CLOSED, 0, t.valve_closed)}});
        rules.push_back({"drain closed" + side(left),
                         {MANUAL_FILTER_ID, {}, 0, {vat_bits(left), {1, DRAIN_NIBBLE, 0x00}}},
                         {drain_request(left, VALVE_CLOSE, t.answer)}});
        rules.push_back({"return closed" + side(left),
                         {MANUAL_FILTER_ID, {}, 0, {vat_bits(left), {1, RETURN_NIBBLE, 0x00}}},
                         {return_request(left, VALVE_CLOSE, t.answer),
                          response(CONFIRM_ACCEPTED, STATUS_RETURN_VALVE_CLOSED, 0, t.valve_closed)}});
        rules.push_back({"return open" + side(left),
                         {MANUAL_FILTER_ID, {}, 0, {vat_bits(left), {1, RETURN_NIBBLE, RETURN_OPEN}}},
                         {return_request(left, VALVE_OPEN, t.answer),
                          response(CONFIRM_ACCEPTED, STATUS_READY, 0, t.ready)}});
    }
    return rules;
}

}  // namespace simfib
