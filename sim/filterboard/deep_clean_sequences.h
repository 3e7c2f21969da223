#pragma once
// The filter board's part in a deep clean with the oil disposed of to the
// bulk tank, through the front disposal or with the wand, and in leaving a
// deep clean early. The panel drives the board with manual filter commands
// (CAN 0x105: drain valve in the low nibble and return valve in the high
// nibble of byte 1, filter pump in byte 2, bulk fill pump in byte 3; 0 off or
// close, 1 on or open, 4 unchanged); the board answers:
// - the deep-clean request (9/1) accepted, the boil-out stop (14/1) with the
//   board idle (status 51);
// - a drain valve asked closed with the valve request that closes the vat's
//   drain valve, a return valve asked closed with the request that closes the
//   vat's return valve and, a moment later, "return valve closed" (status 50);
// - a return valve asked open (the bulk refill) with the request that opens
//   it and then "ready" (status 58), after which the crew presses and holds;
// - the filter pump switched on (a disposal) with, as set, the tank-full input
//   raised after a while (bulk tank), or the dispose valve closed by the crew
//   after a while (front disposal).
// The dispose valve's two switches are status inputs (byte 2 bit 7 and byte 3
// bit 1): dispose_valve() sets them as the crew opens or closes the valve.
#include "filterboard/filter_board.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace simfib {

inline constexpr std::uint32_t MANUAL_FILTER_ID = 0x105;
inline constexpr std::uint8_t REQUEST_DEEP_CLEAN = 9;
inline constexpr std::uint8_t REQUEST_BOIL_OUT_STOP = 14;
inline constexpr std::uint8_t STATUS_RETURN_VALVE_CLOSED = 50;
inline constexpr std::uint8_t STATUS_FILTER_IDLE = 51;

inline constexpr char DEEP_CLEAN_START_RULE[] = "deep clean start";
inline constexpr char BOIL_OUT_STOP_RULE[] = "boil-out stop";
inline constexpr char DEEP_CLEAN_PUMP_RULE[] = "deep clean pump";

// What the crew and the tank do while the filter pump runs in a disposal.
enum class DisposalEnd : std::uint8_t {
    None,      // the pump runs until the panel stops it
    TankFull,  // the bulk tank reports full
    ValveClosed,  // the crew closes the dispose valve (front disposal)
};

struct DeepCleanTiming {
    std::chrono::milliseconds answer{100};        // an answer after the panel's frame
    std::chrono::milliseconds valve_closed{1000};  // "return valve closed" after its request
    std::chrono::milliseconds ready{1000};        // "ready" after the return valve asked open
    std::chrono::milliseconds disposal_end{3000};  // the tank full or the valve closed after the pump on
};

// The dispose valve's switches as the crew sets the valve (open or closed).
Sequence dispose_valve(bool open);

// The rule that answers the filter pump's start (0x105 byte 2 = 1) by `end`.
Rule deep_clean_pump_rule(DisposalEnd end, const DeepCleanTiming& timing = {});

// The deep clean's rules: the start, the boil-out stop, the valve requests
// for drain and return valves asked closed or open, and the pump rule with
// `end` (each vat's answers carry its node mask).
std::vector<Rule> deep_clean_rules(DisposalEnd end = DisposalEnd::None, const DeepCleanTiming& timing = {});

}  // namespace simfib
