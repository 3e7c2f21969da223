#pragma once
// The filter board's part in a deep clean with the oil disposed of to the
// bulk tank, through the front disposal or with the wand, in its bulk refill
// and in leaving a deep clean early (the deep clean's own requests are in
// deep_clean_sequences.h). The panel drives the board with manual filter
// commands (CAN 0x105: drain valve in the low nibble and return valve in the
// high nibble of byte 1, filter pump in byte 2, bulk fill pump in byte 3; 0
// off or close, 1 on or open, 4 unchanged); the board answers:
// - a drain valve asked closed with the valve request that closes the vat's
//   drain valve, a return valve asked closed with the request that closes the
//   vat's return valve and, a moment later, "return valve closed" (status 50);
// - a return valve asked open (the bulk refill) with the request that opens
//   it and then "ready" (status 58), after which the crew presses and holds;
// - the filter pump switched on (a disposal) with, as set, the tank-full input
//   raised after a while (bulk tank), or the dispose valve closed by the crew
//   after a while (front disposal).
#include "filterboard/deep_clean_sequences.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace simfib {

inline constexpr std::uint32_t MANUAL_FILTER_ID = 0x105;
inline constexpr std::uint8_t STATUS_RETURN_VALVE_CLOSED = 50;
inline constexpr char DEEP_CLEAN_PUMP_RULE[] = "deep clean pump";

// What the crew and the tank do while the filter pump runs in a disposal.
enum class DisposalEnd : std::uint8_t {
    None,         // the pump runs until the panel stops it
    TankFull,     // the bulk tank reports full
    ValveClosed,  // the crew closes the dispose valve (front disposal)
};

struct BulkOilTiming {
    std::chrono::milliseconds answer{100};         // a valve request after the panel's frame
    std::chrono::milliseconds valve_closed{1000};  // "return valve closed" after its request
    std::chrono::milliseconds ready{1000};         // "ready" after the return valve asked open
    std::chrono::milliseconds disposal_end{3000};  // the tank full or the valve closed after the pump on
};

// The rule that answers the filter pump's start (0x105 byte 2 = 1) by `end`.
Rule deep_clean_pump_rule(DisposalEnd end, const BulkOilTiming& timing = {});

// The valve requests for drain and return valves asked closed or open (each
// vat's answers carry its node mask) and the pump rule with `end`.
std::vector<Rule> bulk_oil_rules(DisposalEnd end = DisposalEnd::None, const BulkOilTiming& timing = {});

}  // namespace simfib
