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
inline constexpr std::uint8_t VALUE_START = 1;
inline constexpr std::uint8_t VALUE_STOP = 2;

// Filter response: confirmation byte 1 accepts; the statuses used here.
inline constexpr std::uint8_t CONFIRM_ACCEPTED = 1;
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

// The dispose-valve statuses the board sends on demand, to the node mask
// given (with LEFT_VAT_BIT for the left vat).
Sequence dispose_valve_close(std::uint8_t node_mask);
Sequence dispose_valve_open(std::uint8_t node_mask);

// The filtration rules the board starts with: the reservation and a top-off
// of each vat with the default timing.
std::vector<Rule> filtration_rules();

}  // namespace simfib
