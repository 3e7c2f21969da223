/*
 * Turns a panel's CAN requests and answers into timed scripts. Small helpers build one frame each,
 * sequence builders string frames together with delays that count from the entry before, and rule
 * builders pair a sequence with the request or answer that triggers it. Longer dialogues nest
 * rules: the followers of a rule are the answers waited for next, held by value, so those builders
 * work from the last step back to the first. Nothing here runs a script or keeps state between
 * calls; the board plays what is returned.
 */
#include "filterboard/filter_sequences.h"


namespace simfib {

namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t TOP_OFF_TIMEOUT_S = 600;
constexpr std::uint16_t DISPOSE_TIMEOUT_S = 0;
// Same value as TIMEOUT_NONE in the header; used by the sequences that go to a fixed node mask.
constexpr std::uint16_t NO_TIMEOUT_S = 0x7FFF;
constexpr ScriptByte SEQUENCE_PLACE = 0;  // the board puts its sequence byte there

// Together these split a 16-bit time-out into two frame bytes, sent low byte first: 600 is 0x0258,
// so low gives 0x58 and high gives 0x02.
ScriptByte low(std::uint16_t v) { return static_cast<ScriptByte>(v & 0xFF); }
ScriptByte high(std::uint16_t v) { return static_cast<ScriptByte>(v >> 8); }

// The mask comes from the caller because these statuses are sent on demand, with no request whose
// byte 0 could be copied. No delay is given, so the frame keeps ScriptFrame's own default.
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

// The valves are told apart by byte position alone, so each slot must be filled. A valve that is
// not meant to move takes VALVE_LEAVE; a 0 in its place would ask it closed.
ScriptFrame valve_request(std::uint8_t rv3, std::uint8_t rv1, std::uint8_t rv4, std::uint8_t dv2, milliseconds after)
{
    return {VALVE_REQUEST_ID, {request_byte(0), rv3, rv1, rv4, dv2, SEQUENCE_PLACE}, after};
}

// Leaves the id and the data at their defaults: the entry stands for a change in the board's
// status bits at that point of the script, not for a message of its own.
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
    // Fills only the slot of this vat's return valve, so a top-off of one vat leaves the other's
    // valves alone. Any vat other than 0 counts as the right one.
    const auto valve = [left](std::uint8_t way, milliseconds after) {
        return left ? valve_request(way, VALVE_LEAVE, VALVE_LEAVE, VALVE_LEAVE, after)
                    : valve_request(VALVE_LEAVE, way, VALVE_LEAVE, VALVE_LEAVE, after);
    };
    Sequence s{
        response(CONFIRM_ACCEPTED, STATUS_TOP_OFF_ACCEPTED, TOP_OFF_TIMEOUT_S, t.accept),
        valve(VALVE_OPEN, t.valve_asked),
    };
    // The first pump start waits for the valve, later ones only for the pause. Periods of 3000 and
    // 1000 ms with the default timing give on after 2000, off after 3000, on after 1000, off after
    // 1000. With no periods the pump never starts and the valve is simply opened and closed.
    milliseconds gap = t.pump_after;
    for (milliseconds period : t.pump_periods) {
        s.push_back(status_change(PUMP_ON, gap));
        s.push_back(status_change(PUMP_OFF, period));
        gap = t.pump_pause;
    }
    s.push_back(valve(VALVE_CLOSE, t.close_after));
    // With the default timing this goes out 100 + 500 + 2000 + 3000 + 500 + 2500 = 8600 ms after
    // the start request.
    s.push_back(response(CONFIRM_ACCEPTED, STATUS_TOP_OFF_COMPLETE, 0, t.complete_after));
    return s;
}

Rule top_off_rule(std::uint8_t vat, const TopOffTiming& timing)
{
    // Only bit 6 of byte 0 is compared, so the rule serves any panel: 0x41 is a left-vat request
    // and 0x01 a right-vat one. The two vats have separate rule names, so both rules can stand
    // side by side.
    const std::uint8_t vat_bits = vat == 0 ? LEFT_VAT_BIT : 0;
    Match when{FILTER_REQUEST_ID, {{1, REQUEST_TOP_OFF}, {2, VALUE_START}}, 0, {{0, LEFT_VAT_BIT, vat_bits}}};
    return {vat == 0 ? TOP_OFF_RULE_LEFT : TOP_OFF_RULE_RIGHT, when, top_off(vat, timing)};
}

// Byte 0 is not tested, so one rule accepts the reservation for either vat.
Rule reserve_rule(milliseconds after)
{
    return {RESERVE_RULE,
            {FILTER_REQUEST_ID, {{1, REQUEST_RESERVE}, {2, VALUE_START}}, 0},
            {response(CONFIRM_ACCEPTED, STATUS_NONE, 0, after)}};
}

Rule reserve_refused_rule(std::uint8_t confirmation, milliseconds after)
{
    Rule r = reserve_rule(after);
    // Only the answer changes. The name and the match stay those of reserve_rule, which is what
    // lets this rule take its place when set by name.
    r.answer = {response(confirmation, STATUS_NONE, 0, after)};
    return r;
}

std::string kind_rule_name(std::uint8_t kind, std::uint8_t value)
{
    // Any value other than VALUE_START is named a stop. The kind is written as a number: kind 11
    // with value 1 gives "kind 11 start".
    return "kind " + std::to_string(kind) + (value == VALUE_START ? " start" : " stop");
}

Rule kind_rule(std::uint8_t kind, std::uint8_t value, milliseconds after)
{
    return {kind_rule_name(kind, value),
            {FILTER_REQUEST_ID, {{1, kind}, {2, value}}, 0},
            {response(CONFIRM_ACCEPTED, STATUS_NONE, 0, after)}};
}

Sequence io_board_missing(milliseconds after)
{
    // The second delay counts from the error report, so with the default of 100 ms the refusal
    // follows the request by 200 ms.
    return {{ERROR_REPORT_ID, {request_byte(0), ERROR_IO_BOARD_MISSING, SEQUENCE_PLACE}, after},
            response(CONFIRM_IO_BOARD_MISSING, STATUS_NONE, 0, after)};
}

Sequence dispose_valve_close(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_CLOSE_DISPOSE_VALVE); }

Sequence dispose_valve_open(std::uint8_t node_mask) { return status_frames(node_mask, STATUS_OPEN_DISPOSE_VALVE); }

ScriptFrame prompt(milliseconds after) { return {PROMPT_ID, {request_byte(0), SEQUENCE_PLACE}, after}; }

ScriptFrame heat_request(milliseconds after)
{
    constexpr ScriptByte HEAT_ON = 1;
    return {TWO_WAY_PROMPT_ID, {request_byte(0), HEAT_ON, SEQUENCE_PLACE}, after};
}

// Vat 0 uses the third valve slot and any other vat the fourth; return_valve uses the first and
// second in the same way.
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

namespace {

// Takes the time-out before the delay, while status() further down takes the delay first.
// Milliseconds do not convert from a plain number, so mixing up the two orders does not compile.
ScriptFrame step(std::uint8_t status, std::uint16_t timeout_s, milliseconds after)
{
    return response(CONFIRM_ACCEPTED, status, timeout_s, after);
}

MatchBits vat_bits(std::uint8_t vat) { return {0, LEFT_VAT_BIT, static_cast<std::uint8_t>(vat == 0 ? LEFT_VAT_BIT : 0)}; }

}  // namespace

// Only LowOil changes the start; every other variant begins normally and shows its problem in
// auto_filter_go_rule. The rule name does not depend on the vat, so a rule for one vat replaces
// that for the other when set by name.
Rule auto_filter_start_rule(std::uint8_t kind, std::uint8_t vat, AutoFilterVariant variant, const AutoFilterTiming& t)
{
    Match when{FILTER_REQUEST_ID, {{1, kind}, {2, VALUE_START}}, 0, {vat_bits(vat)}};
    Sequence s;
    if (variant == AutoFilterVariant::LowOil) {
        s = {step(STATUS_LOW_OIL, 0, milliseconds{300}), step(STATUS_FILTER_COMPLETE, 0, t.step)};
    } else {
        // STATUS_START_FILTER is the question whose yes triggers auto_filter_go_rule, so it has to
        // come last here.
        s = {step(STATUS_SKIM, TIMEOUT_NONE, milliseconds{300}), prompt(t.step),
             step(STATUS_START_FILTER, TIMEOUT_NONE, milliseconds{300})};
    }
    return {AUTO_FILTER_START_RULE, when, s};
}

// The match does not look at the vat, so the caller must pass the same vat as to the start rule;
// otherwise the valve requests would name the other vat's valves. The whole run is one sequence:
// prompts inside it are sent, but the script goes on by its delays without waiting for an answer.
Rule auto_filter_go_rule(std::uint8_t vat, AutoFilterVariant variant, const AutoFilterTiming& t)
{
    // The panel's yes (response 1) to the start question.
    Match when{FILTER_ANSWER_ID, {{1, 1}, {2, 0}}, 0};
    Sequence s{step(STATUS_DRAINING, t.draining_s, milliseconds{300}), drain_valve(vat, VALVE_OPEN, t.valve)};
    // Ends a run that stops while draining: the drain valve was asked open above, so it is asked
    // closed before the completion is reported. No return valve has been opened by then.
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
    // The only problem case that rejoins the normal run: after the second draining status it
    // breaks out to washing, with the drain valve still open from the start.
    case AutoFilterVariant::DrainNotClear:
        s.push_back(step(STATUS_DRAIN_NOT_CLEAR, 0, t.step));
        s.push_back(prompt(t.step));
        s.push_back(step(STATUS_DRAINING, t.draining_s, t.step));
        break;
    default:
        break;
    }
    s.push_back(step(STATUS_WASHING, t.washing_s, t.step));
    // The drain valve is asked closed before the refill begins, so the returning oil does not run
    // out again. Washing is done with it open.
    s.push_back(drain_valve(vat, VALVE_CLOSE, t.step));
    if (variant == AutoFilterVariant::PanMissing)
        s.push_back(step(STATUS_INSERT_PAN, 0, t.step));
    s.push_back(step(STATUS_FILLING, t.filling_s, t.step));
    s.push_back(return_valve(vat, VALVE_OPEN, t.valve));
    if (variant == AutoFilterVariant::FillError) {
        // The vat does not fill: the recovery's prompt follows the status.
        s.push_back(step(STATUS_FILL_ERROR, 0, t.step));
        s.push_back(prompt(t.step));
        // Stops with the return valve still open and no completion sent. fill_error_end supplies
        // both once the operator has answered.
        return {AUTO_FILTER_GO_RULE, when, s};
    }
    if (variant == AutoFilterVariant::PumpError) {
        // The pump stops filling: the board asks whether the vat is full,
        // closes the return valve and reports E41.
        s.push_back(step(STATUS_IS_VAT_FULL_E41, 0, t.step));
        // This variant closes the return valve itself, unlike FillError, which leaves that to a
        // later sequence. It also ends on the error status, without STATUS_FILTER_COMPLETE.
        s.push_back(return_valve(vat, VALVE_CLOSE, t.step));
        s.push_back(step(STATUS_PUMP_NOT_FILLING, 0, t.valve));
        return {AUTO_FILTER_GO_RULE, when, s};
    }
    s.push_back(heat_request(t.step));
    s.push_back(return_valve(vat, VALVE_CLOSE, t.step));
    s.push_back(step(STATUS_FILTER_COMPLETE, 0, t.step));
    return {AUTO_FILTER_GO_RULE, when, s};
}

// Completes what the FillError variant left open, so it needs the same vat; the valve is asked
// closed before the completion is reported.
Sequence fill_error_end(std::uint8_t vat, const AutoFilterTiming& t)
{
    return {return_valve(vat, VALVE_CLOSE, t.valve), step(STATUS_FILTER_COMPLETE, 0, t.step)};
}

Sequence pump_not_filling(const AutoFilterTiming& t) { return {step(STATUS_PUMP_NOT_FILLING, 0, t.step)}; }

namespace {

// The time-out is last and defaults to 0 because most of the service steps below have none to
// show.
ScriptFrame status(std::uint8_t code, milliseconds after, std::uint16_t timeout_s = 0)
{
    return response(CONFIRM_ACCEPTED, code, timeout_s, after);
}

// Tests byte 1 only, so an answer from any node and with any byte 2 matches.
Match answer_of(std::uint8_t answer) { return {FILTER_ANSWER_ID, {{1, answer}}, 0}; }

// One step: the panel's answer, what the board sends, what follows.
Rule step(const std::string& dialogue, std::uint8_t answer, Sequence sequence, std::vector<Rule> then = {})
{
    // The dialogue name is passed on with the rule, so all steps of one dialogue carry the same
    // one; the rule name only adds the answer, and steps deep in a dialogue may share it.
    return {dialogue + (answer == ANSWER_YES ? " yes" : " no"), answer_of(answer), std::move(sequence), dialogue,
            std::move(then)};
}

// Press and hold from "press and hold" on: yes fills, no stops filling; at
// "stop filling" yes asks for another hold and no completes, `cycles` times.
std::vector<Rule> hold(const std::string& dialogue, const ServiceTiming& t, int cycles)
{
    const Rule complete = step(dialogue, ANSWER_NO, {status(STATUS_FILTER_COMPLETE, t.step)});
    std::vector<Rule> stopped{complete};
    // Rules contain their followers, so a loop cannot point back to its start and is unrolled, one
    // level per cycle. With 2 cycles: yes fills, no stops, yes asks again, yes fills, no stops,
    // and then only a no is left, which completes. A count below 1 behaves as 1.
    if (cycles > 1)
        stopped.push_back(step(dialogue, ANSWER_YES, {status(STATUS_PRESS_AND_HOLD, t.step)}, hold(dialogue, t, cycles - 1)));
    const Rule filling = step(dialogue, ANSWER_NO, {status(STATUS_STOP_FILLING, t.step)}, stopped);
    return {step(dialogue, ANSWER_YES, {status(STATUS_FILLING, t.step)}, {filling})};
}

// A rule on a kind's start that begins its dialogue afresh.
Rule start_rule(const std::string& name, std::uint8_t kind, Sequence sequence, std::vector<Rule> then)
{
    // The dialogue field stays empty because a request, not an answer, triggers this rule; the
    // followers carry the dialogue's name.
    return {name, {FILTER_REQUEST_ID, {{1, kind}, {2, VALUE_START}}, 0}, std::move(sequence), {}, std::move(then)};
}

}  // namespace

Rule dispose_rule(WasteSystem waste, Refill refill, bool tank_full, const ServiceTiming& t)
{
    const std::string d = DISPOSE_RULE;
    // The refill from bulk: the board asks on, the fill's yes starts the hold;
    // its no (the vat to be filled later) completes the disposal.
    const std::vector<Rule> bulk_fill{
        step(d, ANSWER_YES, {status(STATUS_PRESS_AND_HOLD, t.step)}, hold(d, t, t.hold_cycles)),
        step(d, ANSWER_NO, {status(STATUS_FILTER_COMPLETE, t.step)})};
    if (waste == WasteSystem::BulkTank) {
        // The tank-full answer ends the disposal, or asks for the refill.
        const Rule tank_answer =
            refill == Refill::Bulk
                ? step(d, ANSWER_YES, {status_change(TANK_NOT_FULL, t.step), prompt(t.step)}, bulk_fill)
                : step(d, ANSWER_YES, {status(STATUS_FILTER_COMPLETE, t.step), status_change(TANK_NOT_FULL, t.step)});
        // Clean: the alert, "open the dispose valve", disposing to the tank
        // (the tank filling up when asked), then the tank-full question.
        Sequence clean{status(STATUS_CLEAN_DONE, t.step), prompt(t.step), status(STATUS_DISPOSING, t.step, t.pumping_s)};
        // Splits the pumping time around the tank-full input so the question still comes at the
        // end of it: with 2000 ms the input rises after 1000 and the prompt follows 1000 later.
        // The yes to that question clears the input again in either case.
        if (tank_full)
            clean.push_back(status_change(TANK_FULL, t.pumping / 2));
        clean.push_back(prompt(tank_full ? t.pumping / 2 : t.pumping));
        const Rule empty = step(d, ANSWER_YES, {prompt(t.step)}, {step(d, ANSWER_YES, clean, {tank_answer})});
        return start_rule(d, REQUEST_DISPOSE,
                          {status(STATUS_DRAINING, t.step, t.pumping_s), prompt(t.pumping)}, {empty});
    }
    // What follows the end of a disposal with the unit. Refill::Rotate leaves this empty, so the
    // dialogue stops after STATUS_DISPOSE_FINISHED. The tank_full argument has no effect on this
    // path.
    std::vector<Rule> after_end;
    if (refill == Refill::Bulk) {
        // The refill choice, then the board asks for the fill.
        after_end = {step(d, ANSWER_YES, {prompt(t.step)}, bulk_fill)};
    } else if (refill == Refill::Manual) {
        const Rule filled = step(d, ANSWER_YES, {status(STATUS_FILTER_COMPLETE, t.step)});
        // The yes to the refill choice sends nothing; it only moves the dialogue on, so that the
        // next yes, once the vat is filled, is the one that completes.
        after_end = {step(d, ANSWER_YES, {}, {filled})};
    }
    const Rule clean = step(d, ANSWER_YES, {status(STATUS_CLEAN_DONE, t.step), status(STATUS_DISPOSE_FINISHED, t.pumping)},
                            after_end);
    const Rule empty = step(d, ANSWER_YES, {prompt(t.step)}, {clean});
    // Rules are built backwards because each copies its followers. Played forwards with a manual
    // refill, five yeses are needed: start, vat empty, clean, refill choice, filled.
    const Rule start = step(d, ANSWER_YES, {status(STATUS_DISPOSING, t.step, t.pumping_s), prompt(t.pumping)}, {empty});
    // The panel only says to insert the unit; the board sees it in place by
    // itself (its switch) and asks on; the start's yes begins the disposal.
    return start_rule(d, REQUEST_DISPOSE, {status(STATUS_NONE, t.step), prompt(t.step), prompt(t.pumping)}, {start});
}

Rule fill_from_bulk_rule(const ServiceTiming& t)
{
    return start_rule(FILL_FROM_BULK_RULE, REQUEST_FILL_FROM_BULK,
                      {status(STATUS_NONE, t.step), status(STATUS_PRESS_AND_HOLD, t.step)},
                      hold(FILL_FROM_BULK_RULE, t, t.hold_cycles));
}

Rule manual_top_off_rule(const ServiceTiming& t)
{
    // Differs from the fill from bulk only in the STATUS_READY sent before the hold; the
    // press-and-hold rules are the same ones under another dialogue name.
    return start_rule(MANUAL_TOP_OFF_RULE, REQUEST_MANUAL_TOP_OFF,
                      {status(STATUS_NONE, t.step), status(STATUS_READY, t.step), status(STATUS_PRESS_AND_HOLD, t.step)},
                      hold(MANUAL_TOP_OFF_RULE, t, t.hold_cycles));
}

Rule drain_to_pan_rule(const ServiceTiming& t)
{
    const std::string d = DRAIN_TO_PAN_RULE;
    // The oil in the pan: yes fills the vat back from it (filling, "is the
    // pot full?", whose yes completes); no asks whether it goes to waste: no
    // keeps it in the pan, yes disposes of it.
    const Rule full = step(d, ANSWER_YES, {status(STATUS_FILTER_COMPLETE, t.step)});
    const Rule back = step(d, ANSWER_YES, {status(STATUS_FILLING, t.step, t.pumping_s), prompt(t.pumping)}, {full});
    const Rule kept = step(d, ANSWER_NO, {status(STATUS_FILTER_COMPLETE, t.step)});
    const Rule disposed = step(d, ANSWER_YES, {status(STATUS_DISPOSING, t.step, t.pumping_s),
                                               status(STATUS_FILTER_COMPLETE, t.pumping)});
    // Both followers wait at once and the answer picks one. To dispose of the oil the panel sends
    // yes (start), yes (empty), no (not back), yes (waste).
    const Rule not_back = step(d, ANSWER_NO, {prompt(t.step)}, {kept, disposed});
    // No prompt follows: STATUS_OIL_IN_PAN is itself the question the next yes or no answers.
    const Rule emptied = step(d, ANSWER_YES, {status(STATUS_OIL_IN_PAN, t.step)}, {back, not_back});
    const Rule start = step(d, ANSWER_YES, {status(STATUS_DRAINING, t.step, t.pumping_s), prompt(t.pumping)}, {emptied});
    return start_rule(d, REQUEST_DRAIN_TO_PAN, {status(STATUS_START_FILTER, t.step)}, {start});
}

Rule fill_from_pan_rule(const ServiceTiming& t)
{
    const std::string d = FILL_FROM_PAN_RULE;
    const Rule full = step(d, ANSWER_YES, {status(STATUS_FILTER_COMPLETE, t.step)});
    // Runs up to the last prompt without any answer, 300 + 300 + 2000 + 300 = 2900 ms with the
    // default timing, and then needs a single yes.
    return start_rule(d, REQUEST_FILL_FROM_PAN,
                      {status(STATUS_NONE, t.step), status(STATUS_FILLING, t.step, t.pumping_s),
                       status(STATUS_RETURN_VALVE_CLOSING, t.pumping), prompt(t.step)},
                      {full});
}

// To stand in for a kind's service rule, the name must be that rule's own. It has no followers, so
// the dialogue does not start.
Rule refused_rule(const std::string& name, std::uint8_t kind, milliseconds after)
{
    return {name, {FILTER_REQUEST_ID, {{1, kind}, {2, VALUE_START}}, 0}, {response(CONFIRM_BUSY, STATUS_NONE, 0, after)}};
}

// Same layout as response(), but with the node mask fixed by the caller. That keeps the vat bit in
// steps that follow a panel's answer, whose byte 0 does not carry it.
ScriptFrame status_to(ScriptByte node_mask, std::uint8_t status, std::uint16_t timeout_s, milliseconds after)
{
    return {FILTER_RESPONSE_ID, {node_mask, CONFIRM_ACCEPTED, status, low(timeout_s), high(timeout_s), SEQUENCE_PLACE},
            after};
}

ScriptFrame prompt_to(ScriptByte node_mask, milliseconds after)
{
    return {PROMPT_ID, {node_mask, SEQUENCE_PLACE}, after};
}

Rule answer_rule(const std::string& name, std::uint8_t answer, Sequence then)
{
    return {name, {FILTER_ANSWER_ID, {{1, answer}}, 0}, std::move(then), name};
}

Rule chain(std::vector<Rule> steps)
{
    // Links from the back, because each assignment copies a step together with its followers;
    // going forwards would copy steps not yet linked. For three steps, step 2 goes into step 1,
    // then step 1 into step 0. Followers a step already had are replaced. The list must hold at
    // least one step, as front() needs one.
    for (std::size_t i = steps.size(); i-- > 1;)
        steps[i - 1].then = {steps[i]};
    return steps.front();
}

Rule maintenance_rule(std::uint8_t kind, ScriptByte node, const StepTiming& t)
{
    // The kind goes into the names of the answer steps only. The first rule is called
    // MAINTENANCE_RULE for every kind, so setting one kind's rule by name replaces another's.
    const std::string name = std::string(MAINTENANCE_RULE) + " " + std::to_string(kind);
    // Each question has a rule for one answer only: yes up to the scrub, no at the flush and rinse
    // questions. The last step reports the completion by its delay after the prompt, not by an
    // answer.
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

Rule oil_back_to_vat_rule(ScriptByte node, const StepTiming& t)
{
    // As at the end of the maintenance run, the completion comes t.running after the prompt,
    // whatever the panel answers.
    return answer_rule("oil back to vat", ANSWER_YES,
                       {status_to(node, STATUS_FILLING, t.timeout_s, t.step), prompt_to(node, t.running),
                        status_to(node, STATUS_FILTER_COMPLETE, NO_TIMEOUT_S, t.running)});
}

std::vector<Rule> pan_to_waste_rules(ScriptByte node, const StepTiming& t)
{
    const Sequence bulk_question{prompt_to(node, t.step)};
    // Copied into both chains, so the disposal is the same whether the menu's request or the
    // answer to the oil-in-pan question led to it.
    const Rule disposing = answer_rule("bulk tank not full", ANSWER_YES,
                                       {status_to(node, STATUS_DISPOSING, t.timeout_s, t.step),
                                        status_to(node, STATUS_FILTER_COMPLETE, NO_TIMEOUT_S, t.running)});
    // Returns two separate rules, one triggered by a request and one by a yes; both send the
    // bulk-tank question first.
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
    // The pan's movements are played as status changes, so no one has to act: the pan goes out
    // before the board asks for it and comes back t.running after the paper is asked for. With the
    // default timing the prompt comes after 300 + 300 + 3000 + 3000 + 300 = 6900 ms.
    return {status_change(PAN_OUT, t.step),
            status_to(node, STATUS_REMOVE_PAN, NO_TIMEOUT_S, t.step),
            status_to(node, STATUS_CHANGE_PAPER, NO_TIMEOUT_S, t.running),
            status_change(PAN_IN, t.running),
            prompt_to(node, t.step)};
}

}  // namespace simfib
