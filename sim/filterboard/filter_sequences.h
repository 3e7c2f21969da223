#pragma once
// The filter board's sequences as data: what it answers to a panel board's
// filter requests (CAN 0x25) and the statuses it sends on its own, written
// from the statuses the panel boards handle. The board starts with
// filtration_rules(); a test replaces a rule by its name (FilterBoard::
// set_rule), or builds its own from these pieces with other timings.
//
// Frames carry the requester's node mask by copying byte 0 of the request
// (request_byte(0)), so one rule serves every panel board; bit 6 of that byte
// names the left vat of a split fryer.

#include "filterboard/filter_board.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace simfib {

inline constexpr std::uint32_t FILTER_REQUEST_ID = 0x25;
inline constexpr std::uint32_t FILTER_RESPONSE_ID = 0x26;
inline constexpr std::uint32_t VALVE_REQUEST_ID = 0x23;

// Filter request types and values (0x25 bytes 1 and 2).
inline constexpr std::uint8_t REQUEST_RESERVE = 2;
inline constexpr std::uint8_t REQUEST_TOP_OFF = 10;
inline constexpr std::uint8_t REQUEST_MANUAL = 11;
inline constexpr std::uint8_t REQUEST_COMPONENT_CHECK = 16;
inline constexpr std::uint8_t VALUE_START = 1;
inline constexpr std::uint8_t VALUE_STOP = 2;

// Filter response: confirmation byte 1 accepts; the statuses used here.
inline constexpr std::uint8_t CONFIRM_ACCEPTED = 1;
inline constexpr std::uint8_t CONFIRM_BUSY = 2;  // refused: another board holds it
inline constexpr std::uint8_t STATUS_NONE = 0;
inline constexpr std::uint8_t STATUS_TOP_OFF_ACCEPTED = 49;  // the acceptance of a top-off
inline constexpr std::uint8_t STATUS_TOP_OFF_COMPLETE = 52;
inline constexpr std::uint8_t STATUS_CLOSE_DISPOSE_VALVE = 53;
inline constexpr std::uint8_t STATUS_OPEN_DISPOSE_VALVE = 54;

// Valve request bytes: 0 close, 1 open, 2 no request.
inline constexpr std::uint8_t VALVE_CLOSE = 0;
inline constexpr std::uint8_t VALVE_OPEN = 1;
inline constexpr std::uint8_t VALVE_LEAVE = 2;

// Status byte 1, bits 0..1: the top-off pump.
inline constexpr StatusChange PUMP_ON{1, 0x03, 0x01};
inline constexpr StatusChange PUMP_OFF{1, 0x03, 0x00};

inline constexpr std::uint8_t LEFT_VAT_BIT = 0x40;
inline constexpr char RESERVE_RULE[] = "reserve";
inline constexpr char TOP_OFF_RULE_RIGHT[] = "top-off right";
inline constexpr char TOP_OFF_RULE_LEFT[] = "top-off left";
// "kind <n> start" / "kind <n> stop": a manual filtration (11) or a
// component check (16) started and stopped.
std::string kind_rule_name(std::uint8_t kind, std::uint8_t value);

// A filter response to the requester: confirmation, status and the step's
// time-out in seconds.
ScriptFrame response(std::uint8_t confirmation, std::uint8_t status, std::uint16_t timeout_s,
                     std::chrono::milliseconds after);
// A valve request to the requester: return valve 3, return valve 1, return
// valve 4 and the drain valve, each VALVE_CLOSE, VALVE_OPEN or VALVE_LEAVE.
ScriptFrame valve_request(std::uint8_t rv3, std::uint8_t rv1, std::uint8_t rv4, std::uint8_t dv2,
                          std::chrono::milliseconds after);
ScriptFrame status_change(const StatusChange& change, std::chrono::milliseconds after);

// The timing of a top-off.
struct TopOffTiming {
    std::chrono::milliseconds accept{100};       // the acceptance after the start request
    std::chrono::milliseconds valve_asked{500};  // the return valve asked open after that
    std::chrono::milliseconds pump_after{2000};  // the pump on once the valve had time to open
    // The pump's periods: on for each, then off for pump_pause before the next.
    std::vector<std::chrono::milliseconds> pump_periods{std::chrono::milliseconds{3000}};
    std::chrono::milliseconds pump_pause{1000};
    std::chrono::milliseconds close_after{500};  // the return valve asked closed after the last period
    std::chrono::milliseconds complete_after{2500};  // "top-off complete" once the valve closed
};

// A top-off of a vat (0 left: return valve 3; 1 right: return valve 1):
// accept, ask the vat's return valve open, run the pump, ask the valve
// closed, report the top-off complete.
Sequence top_off(std::uint8_t vat, const TopOffTiming& timing = {});
// The rule that answers a top-off start of a vat with top_off(vat, timing).
Rule top_off_rule(std::uint8_t vat, const TopOffTiming& timing = {});
// The board's reservation for a filtration or a top-off: accepted.
Rule reserve_rule(std::chrono::milliseconds after = std::chrono::milliseconds{100});
// The reservation refused with a confirmation other than CONFIRM_ACCEPTED.
// Left unanswered: remove the rule named RESERVE_RULE.
Rule reserve_refused_rule(std::uint8_t confirmation = CONFIRM_BUSY,
                          std::chrono::milliseconds after = std::chrono::milliseconds{100});
// A request of a kind with a value (VALUE_START, VALUE_STOP) accepted.
Rule kind_rule(std::uint8_t kind, std::uint8_t value, std::chrono::milliseconds after = std::chrono::milliseconds{100});

// The dispose-valve statuses the board sends on demand, to the node mask
// given (with LEFT_VAT_BIT for the left vat).
Sequence dispose_valve_close(std::uint8_t node_mask);
Sequence dispose_valve_open(std::uint8_t node_mask);

// ---- the maintenance filtration, oil in the pan, pan to waste, pad change ------------------------
inline constexpr std::uint32_t PROMPT_ID = 0x28;          // the board moves on to its next step
inline constexpr std::uint32_t PANEL_ANSWER_ID = 0x29;    // the operator's answer from a panel board
inline constexpr std::uint8_t ANSWER_YES = 1;
inline constexpr std::uint8_t ANSWER_NO = 2;
inline constexpr std::uint8_t REQUEST_MAINTENANCE = 4;
inline constexpr std::uint8_t REQUEST_MAINTENANCE_OQS = 26;
inline constexpr std::uint8_t REQUEST_MAINTENANCE_OQS_BASIC = 27;
inline constexpr std::uint8_t REQUEST_PAN_TO_WASTE = 12;
inline constexpr std::uint8_t REQUEST_DISPOSING_DONE = 15;
inline constexpr std::uint8_t STATUS_SKIM = 2;
inline constexpr std::uint8_t STATUS_DRAINING = 3;
inline constexpr std::uint8_t STATUS_WASHING = 4;
inline constexpr std::uint8_t STATUS_FILLING = 8;
inline constexpr std::uint8_t STATUS_RINSING = 9;
inline constexpr std::uint8_t STATUS_FILTER_COMPLETE = 11;
inline constexpr std::uint8_t STATUS_POLISHING = 16;
inline constexpr std::uint8_t STATUS_OIL_IN_PAN = 30;
inline constexpr std::uint8_t STATUS_REMOVE_PAN = 32;
inline constexpr std::uint8_t STATUS_DISPOSING = 35;
inline constexpr std::uint8_t STATUS_CHANGE_PAD = 47;
inline constexpr std::uint8_t STATUS_CHANGE_PAPER = 48;
// Status byte 2, bit 5: the pan out; byte 3, bits 0..1: the dispose valve's
// switches (A, B: 1 0 closed, 0 1 open).
inline constexpr StatusChange PAN_OUT{2, 0x20, 0x20};
inline constexpr StatusChange PAN_IN{2, 0x20, 0x00};
inline constexpr char MAINTENANCE_RULE[] = "maintenance";
inline constexpr char PAN_TO_WASTE_RULE[] = "pan to waste";

// Step times of these sequences (a step's time-out is what the board reports
// for its count-down, in seconds).
struct StepTiming {
    std::chrono::milliseconds step{300};     // between a step and the board's next
    std::chrono::milliseconds running{3000}; // a step the board runs (draining, flushing, filling)
    std::uint16_t timeout_s = 30;
};

// A status to a node mask (with LEFT_VAT_BIT for the left vat) and the
// board's prompt (its next step).
ScriptFrame status_to(std::uint8_t node_mask, std::uint8_t status, std::uint16_t timeout_s,
                      std::chrono::milliseconds after);
ScriptFrame prompt_to(std::uint8_t node_mask, std::chrono::milliseconds after);
// A rule for the operator's next answer (ANSWER_YES, ANSWER_NO): once.
Rule answer_rule(const std::string& name, std::uint8_t answer, Sequence then);
// The steps as one rule: each armed when the one before it answered.
Rule chain(std::vector<Rule> steps);

// The maintenance filtration of a kind (4, 26, 27): its start request answered
// with the skim step (the rule MAINTENANCE_RULE), and the board's steps after
// each answer armed in turn: skim done, gloves, start (yes each) ->
// draining -> scrub (yes: the scrub of a basic automatic filter, or the
// sensors' of another) -> flushing -> flush again (no) -> rinsing -> rinse
// again (no) -> polishing, filling -> is the fry pot full -> complete.
Rule maintenance_rule(std::uint8_t kind, std::uint8_t node_mask, const StepTiming& t = {});
// Oil found in the pan after a sequence (status 30), and what the board does
// when the operator returns it (yes: filling, the vat-full question, complete).
Sequence oil_in_pan(std::uint8_t node_mask);
Rule oil_back_to_vat_rule(std::uint8_t node_mask, const StepTiming& t = {});
// Pan to waste: from the question (yes) the bulk-tank question, from its yes
// the disposing with its count-down, then complete: armed by the start
// request of kind 12 (the filter menu's, the rule PAN_TO_WASTE_RULE), or
// from the pan-to-waste question of oil in the pan (the second rule).
std::vector<Rule> pan_to_waste_rules(std::uint8_t node_mask, const StepTiming& t = {});
// The board's filter pad change: the request (status 47); the operator
// pulls the pan, the board asks for it out (32) and for the paper (48), the
// pan goes back, the board asks whether the pot is full (prompt).
Sequence pad_change_request(std::uint8_t node_mask);
Sequence pad_change_steps(std::uint8_t node_mask, const StepTiming& t = {});

// The filtration rules the board starts with: the reservation, a top-off of
// each vat with the default timing, and the manual filtration and the
// component check started and stopped.
std::vector<Rule> filtration_rules();

}  // namespace simfib
