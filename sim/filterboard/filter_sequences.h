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
inline constexpr std::uint8_t CONFIRM_IO_BOARD_MISSING = 68;  // refused: the board has no IO board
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
// A vat's drain and return valves asked open or closed (vat 0: RV4 and RV3;
// vat 1: DV2 and RV1).
ScriptFrame drain_valve(std::uint8_t vat, std::uint8_t way, std::chrono::milliseconds after);
ScriptFrame return_valve(std::uint8_t vat, std::uint8_t way, std::chrono::milliseconds after);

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

// Error report (0x40): [0] the node mask with the vat bit, [1] the error id,
// [2] the sequence byte.
inline constexpr std::uint32_t ERROR_REPORT_ID = 0x40;
inline constexpr std::uint8_t ERROR_IO_BOARD_MISSING = 13;
// What the board answers a start it cannot run without its IO board: the
// IO board's error reported to the requester, then the start refused with
// CONFIRM_IO_BOARD_MISSING; the refusal comes second, so that a panel still
// holds its filtration when it hears the error.
Sequence io_board_missing(std::chrono::milliseconds after = std::chrono::milliseconds{100});

// The dispose-valve statuses the board sends on demand, to the node mask
// given (with LEFT_VAT_BIT for the left vat).
Sequence dispose_valve_close(std::uint8_t node_mask);
Sequence dispose_valve_open(std::uint8_t node_mask);

// ---- the automatic filtration -------------------------------------------------------------------
inline constexpr std::uint32_t PROMPT_ID = 0x28;
inline constexpr std::uint32_t TWO_WAY_PROMPT_ID = 0x32;
inline constexpr std::uint32_t FILTER_ANSWER_ID = 0x29;  // the panel's yes (1) / no (2)
inline constexpr std::uint8_t REQUEST_AUTO = 3;
inline constexpr std::uint8_t STATUS_SKIM = 2;
inline constexpr std::uint8_t STATUS_DRAINING = 3;
inline constexpr std::uint8_t STATUS_WASHING = 4;
inline constexpr std::uint8_t STATUS_FILLING = 8;
inline constexpr std::uint8_t STATUS_FILTER_COMPLETE = 11;
inline constexpr std::uint8_t STATUS_LOW_OIL = 18;
inline constexpr std::uint8_t STATUS_OIL_SENSOR_FAIL = 23;
inline constexpr std::uint8_t STATUS_DRAIN_NOT_CLEAR = 25;
inline constexpr std::uint8_t STATUS_INSERT_PAN = 26;
inline constexpr std::uint8_t STATUS_FILL_ERROR = 42;
inline constexpr std::uint8_t STATUS_PUMP_NOT_FILLING = 56;  // E41
inline constexpr std::uint8_t STATUS_IS_VAT_FULL_E41 = 57;
inline constexpr std::uint8_t STATUS_IS_VAT_FULL_AFTER_E41 = 59;
inline constexpr std::uint8_t STATUS_FILLING_AFTER_E41 = 60;
inline constexpr std::uint8_t STATUS_START_FILTER = 63;
inline constexpr std::uint8_t STATUS_CLOGGED_DRAIN = 84;
inline constexpr std::uint16_t TIMEOUT_NONE = 0x7FFF;
inline constexpr char AUTO_FILTER_START_RULE[] = "auto filter start";
inline constexpr char AUTO_FILTER_GO_RULE[] = "auto filter go";

// What goes wrong in an automatic filtration.
enum class AutoFilterVariant {
    Normal,
    LowOil,         // low oil at the start: the board ends without filtering
    OilSensorFail,  // the oil sensor fails while draining
    CloggedDrain,
    DrainNotClear,  // the drain asked cleared, then draining again
    PanMissing,     // the pan asked in before the refill
    FillError,      // the vat does not fill: the board asks for the recovery
    PumpError,      // the pump fails during the refill: is the vat full (57), the valve closed, E41 (56)
};
struct AutoFilterTiming {
    std::chrono::milliseconds step{3000};      // between the board's steps
    std::chrono::milliseconds valve{300};      // a valve request after its step
    std::uint16_t draining_s = 60;             // the step time-outs shown
    std::uint16_t washing_s = 45;
    std::uint16_t filling_s = 90;
};
// A prompt (0x28) to the requester: the panel's button request.
ScriptFrame prompt(std::chrono::milliseconds after);
// The two-way prompt (0x32) asking for heat during the refill.
ScriptFrame heat_request(std::chrono::milliseconds after);
// The start of an automatic filtration of the kind on vat 0 or 1: skimming,
// its prompt, the start question (or, with low oil, the low-oil status and
// the end).
Rule auto_filter_start_rule(std::uint8_t kind, std::uint8_t vat, AutoFilterVariant variant = AutoFilterVariant::Normal,
                            const AutoFilterTiming& timing = {});
// The operator's yes to the start question: draining with the vat's drain
// valve open, washing, the drain valve closed, the refill with the return
// valve open and the heat asked for, the return valve closed, filter
// complete; or the variant's problem on the way.
Rule auto_filter_go_rule(std::uint8_t vat, AutoFilterVariant variant = AutoFilterVariant::Normal,
                         const AutoFilterTiming& timing = {});
// The end of a fill-error recovery after the operator's answers: the return
// valve closed and filter complete.
Sequence fill_error_end(std::uint8_t vat, const AutoFilterTiming& timing = {});
// E41: the pump does not fill (status 56) after the recovery.
Sequence pump_not_filling(const AutoFilterTiming& timing = {});

// ---- the filter service's sequences -------------------------------------------------------------
// The board asks, the panel answers on 0x29 (1 yes, 2 no), the board goes on:
// each step is a rule of a dialogue that waits for the panel's answer. Later
// steps answer the node mask of the panel's answer (request_byte(0) of 0x29),
// which names no vat bit: the right vat, or the one vat of a full fryer.
inline constexpr std::uint8_t REQUEST_DISPOSE = 5;
inline constexpr std::uint8_t REQUEST_FILL_FROM_BULK = 8;
inline constexpr std::uint8_t REQUEST_DISPOSE_END = 15;
inline constexpr std::uint8_t REQUEST_DRAIN_TO_PAN = 6;
inline constexpr std::uint8_t REQUEST_FILL_FROM_PAN = 7;
inline constexpr std::uint8_t STATUS_RETURN_VALVE_CLOSING = 83;
inline constexpr std::uint8_t REQUEST_MANUAL_TOP_OFF = 20;
inline constexpr std::uint8_t ANSWER_YES = 1;
inline constexpr std::uint8_t ANSWER_NO = 2;
inline constexpr std::uint8_t STATUS_STOP_FILLING = 7;
inline constexpr std::uint8_t STATUS_DISPOSING = 35;
inline constexpr std::uint8_t STATUS_PRESS_AND_HOLD = 41;
inline constexpr std::uint8_t STATUS_READY = 58;
inline constexpr std::uint8_t STATUS_CLEAN_DONE = 68;
inline constexpr std::uint8_t STATUS_DISPOSE_FINISHED = 73;
// Status byte 3, bit 3: the bulk waste tank is full.
inline constexpr StatusChange TANK_FULL{3, 0x08, 0x08};
inline constexpr StatusChange TANK_NOT_FULL{3, 0x08, 0x00};
inline constexpr char DISPOSE_RULE[] = "dispose";
inline constexpr char FILL_FROM_BULK_RULE[] = "fill from bulk";
inline constexpr char MANUAL_TOP_OFF_RULE[] = "manual top-off";
inline constexpr char DRAIN_TO_PAN_RULE[] = "drain to pan";
inline constexpr char FILL_FROM_PAN_RULE[] = "fill from pan";

enum class WasteSystem : std::uint8_t { DisposalUnit, BulkTank };
// How the vat is refilled after a disposal with the disposal unit: by hand
// (the operator's yes at "fill the vat" ends it), from bulk (press and hold),
// or with oil rotated from another frypot (rotation_sequences.h plays it).
enum class Refill : std::uint8_t { Manual, Bulk, Rotate };

struct ServiceTiming {
    std::chrono::milliseconds step{300};      // between an answer and the board's next step
    std::chrono::milliseconds pumping{2000};  // draining or disposing
    std::uint16_t pumping_s = 2;              // the step time-out the board reports
    int hold_cycles = 4;                      // press-and-hold cycles the board allows
};

// A disposal (kind 5 started) with the disposal unit or to the bulk tank.
// Disposal unit: the prompt to insert the unit, the unit seen in place (the
// board's own prompt, no answer), the start's yes, disposing,
// vat empty, clean, the alert and the end (73), the refill choice, then the
// manual fill or the fill from bulk (press and hold), filter complete.
// Bulk tank: draining, vat empty, clean, the alert, open the dispose valve,
// disposing to the tank, the tank-full question (with the tank-full input
// when `tank_full`), then filter complete or, refilled from bulk, the board
// asks on for the fill (press and hold). A no to the fill from bulk (the vat
// to be filled later) completes the disposal.
Rule dispose_rule(WasteSystem waste, Refill refill = Refill::Manual, bool tank_full = false,
                  const ServiceTiming& timing = {});
// A fill from bulk (kind 8) or a manual top-off (kind 20): accepted, (top-off:
// ready), press and hold; yes fills until no, then "stop filling": yes asks
// for another hold, no completes.
Rule fill_from_bulk_rule(const ServiceTiming& timing = {});
Rule manual_top_off_rule(const ServiceTiming& timing = {});
// Drain to pan (kind 6): acknowledged (63); the start's yes: draining, then
// "vat empty?"; its yes (the panel's pan count-down): the valves closed with
// the oil in the pan (30). Then yes fills the vat back from the pan (filling,
// "is the pot full?", yes: complete); no asks on: no keeps the oil in the pan,
// yes disposes of it, each complete.
Rule drain_to_pan_rule(const ServiceTiming& timing = {});
// Fill from the drain pan (kind 7): accepted, filling, the return valve
// closing (83), "vat full?"; its yes: filter complete.
Rule fill_from_pan_rule(const ServiceTiming& timing = {});
// The start of a kind refused (the kind's service rule replaced).
Rule refused_rule(const std::string& name, std::uint8_t kind,
                  std::chrono::milliseconds after = std::chrono::milliseconds{100});

// ---- the maintenance filtration, oil in the pan, pan to waste, pad change ------------------------
inline constexpr std::uint8_t REQUEST_MAINTENANCE = 4;
inline constexpr std::uint8_t REQUEST_MAINTENANCE_OQS = 26;
inline constexpr std::uint8_t REQUEST_MAINTENANCE_OQS_BASIC = 27;
inline constexpr std::uint8_t REQUEST_PAN_TO_WASTE = 12;
inline constexpr std::uint8_t STATUS_RINSING = 9;
inline constexpr std::uint8_t STATUS_POLISHING = 16;
inline constexpr std::uint8_t STATUS_OIL_IN_PAN = 30;
inline constexpr std::uint8_t STATUS_REMOVE_PAN = 32;
inline constexpr std::uint8_t STATUS_CHANGE_PAD = 47;
inline constexpr std::uint8_t STATUS_CHANGE_PAPER = 48;
// Status byte 2, bit 5: the pan out (the dispose valve's switches:
// FilterBoard::set_dispose_switches).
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
ScriptFrame status_to(ScriptByte node_mask, std::uint8_t status, std::uint16_t timeout_s,
                      std::chrono::milliseconds after);
ScriptFrame prompt_to(ScriptByte node_mask, std::chrono::milliseconds after);
// A rule for the operator's next answer (ANSWER_YES, ANSWER_NO): a dialogue
// of its own name, so it answers once.
Rule answer_rule(const std::string& name, std::uint8_t answer, Sequence then);
// The steps as one rule: each armed when the one before it answered.
Rule chain(std::vector<Rule> steps);

// The maintenance filtration of a kind (4, 26, 27): its start request answered
// with the skim step (the rule MAINTENANCE_RULE), and the board's steps after
// each answer armed in turn: skim done, gloves, start (yes each) ->
// draining -> scrub (yes: the scrub of a basic automatic filter, or the
// sensors' of another) -> flushing -> flush again (no) -> rinsing -> rinse
// again (no) -> polishing, filling -> is the fry pot full -> complete.
Rule maintenance_rule(std::uint8_t kind, ScriptByte node_mask, const StepTiming& t = {});
// Oil found in the pan after a sequence (status 30), and what the board does
// when the operator returns it (yes: filling, the vat-full question, complete).
Sequence oil_in_pan(std::uint8_t node_mask);
Rule oil_back_to_vat_rule(ScriptByte node_mask, const StepTiming& t = {});
// Pan to waste: from the question (yes) the bulk-tank question, from its yes
// the disposing with its count-down, then complete: armed by the start
// request of kind 12 (the filter menu's, the rule PAN_TO_WASTE_RULE), or
// from the pan-to-waste question of oil in the pan (the second rule).
std::vector<Rule> pan_to_waste_rules(ScriptByte node_mask, const StepTiming& t = {});
// The board's filter pad change: the request (status 47); the operator
// pulls the pan, the board asks for it out (32) and for the paper (48), the
// pan goes back, the board asks whether the pot is full (prompt).
Sequence pad_change_request(std::uint8_t node_mask);
Sequence pad_change_steps(std::uint8_t node_mask, const StepTiming& t = {});


}  // namespace simfib
