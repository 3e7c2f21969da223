#pragma once
// The filter board's side of a deep clean: it accepts the start, cancel and
// stop of a vat's deep clean, starts and stops the boil-out (reporting the
// vat idle once a boil-out stopped), and asks a panel board for a deep clean
// on its own (status 61: the panel resumes at the solution-removed
// question). Frames answer the requester's node mask, so the left vat's
// bit comes back with its answers.

#include "filterboard/filter_sequences.h"

namespace simfib {

inline constexpr std::uint8_t REQUEST_DEEP_CLEAN = 9;
inline constexpr std::uint8_t REQUEST_BOIL_OUT_START = 13;
inline constexpr std::uint8_t REQUEST_BOIL_OUT_STOP = 14;
inline constexpr std::uint8_t VALUE_CANCEL = 2;
inline constexpr std::uint8_t VALUE_DEEP_CLEAN_STOP = 3;
inline constexpr std::uint8_t STATUS_FILTER_IDLE = 51;
inline constexpr std::uint8_t STATUS_DEEP_CLEAN_REQUEST = 61;
inline constexpr char DEEP_CLEAN_START_RULE[] = "deep clean start";
inline constexpr char DEEP_CLEAN_CANCEL_RULE[] = "deep clean cancel";
inline constexpr char DEEP_CLEAN_STOP_RULE[] = "deep clean stop";
inline constexpr char BOIL_OUT_START_RULE[] = "boil-out start";
inline constexpr char BOIL_OUT_STOP_RULE[] = "boil-out stop";

// The dispose valve's switch pair in the periodic status as the panel board
// reads it: A in byte 2 bit 7, B in byte 3 bit 1 (A set: closed, B set: open).
inline constexpr StatusChange DISPOSE_A_SET{2, 0x80, 0x80};
inline constexpr StatusChange DISPOSE_A_CLEAR{2, 0x80, 0x00};
inline constexpr StatusChange DISPOSE_B_SET{3, 0x02, 0x02};
inline constexpr StatusChange DISPOSE_B_CLEAR{3, 0x02, 0x00};

struct DeepCleanTiming {
    std::chrono::milliseconds accept{100};   // each request's acceptance
    std::chrono::milliseconds idle{1500};    // the idle report after a boil-out stop
};

// The deep clean's requests, each accepted; the boil-out stop followed by
// the vat's idle (51).
std::vector<Rule> deep_clean_rules(const DeepCleanTiming& timing = {});
// The board asks the panel board of `node_mask` for a deep clean (61).
Sequence deep_clean_request(std::uint8_t node_mask);
// The dispose valve's switches moved to closed or open.
Sequence dispose_valve_switches(bool open);

}  // namespace simfib
