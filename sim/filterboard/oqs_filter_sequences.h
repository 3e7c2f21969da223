#pragma once
// The simulated filter board's oil-quality filtration: the automatic
// filtration's drain and wash, then, while the oil runs back through the
// oil-quality sensor, the sampling (status 65) with the sensor's readings
// (CAN 0x60, sent on the sensor's behalf once the oil has settled), the
// samples done (69), and on the panel's answer the reading shown (66):
// - yes (the oil stays): 66; at the crew's confirmation (yes) the refill
//   ends as the automatic filtration's does (heat asked, return valve closed,
//   filter complete);
// - no (the reading calls for a disposal): the return valve closed and 66;
//   the board then waits for the disposal the panel starts (dispose_rule).
// The start is the automatic filtration's (auto_filter_start_rule with the
// oil-quality kind); this rule replaces its go rule (AUTO_FILTER_GO_RULE).

#include "filterboard/filter_sequences.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace simfib {

inline constexpr std::uint32_t OQS_READING_ID = 0x60;
inline constexpr std::uint8_t STATUS_TPM_SAMPLING = 65;
inline constexpr std::uint8_t STATUS_TPM_DISPLAY = 66;
inline constexpr std::uint8_t STATUS_TPM_SAMPLES_DONE = 69;
inline constexpr char OQS_FILTER_DIALOGUE[] = "oqs filter";

struct OqsFilterTiming {
    AutoFilterTiming filter{};
    // The panel counts readings only once the oil has settled (about 30 s
    // after the sampling began): the first reading comes after this.
    std::chrono::milliseconds settle{33000};
    std::chrono::milliseconds reading_gap{100};
};

// The oil-quality filtration of a vat (0 left, 1 right) after the start
// question's yes, the sensor giving `readings` (TPM, one frame each).
Rule oqs_filter_go_rule(std::uint8_t vat, const std::vector<std::uint16_t>& readings,
                        const OqsFilterTiming& timing = {});

}  // namespace simfib
