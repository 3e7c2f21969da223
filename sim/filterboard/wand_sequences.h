#pragma once
// The simulated filter board's disposals through a wand (kind 5 started with
// the front or the external wand as the waste system). Each step waits for
// the panel's yes (0x29) and arms the next, as the board's other service
// dialogues do.

#include "filterboard/filter_sequences.h"

namespace simfib {

inline constexpr std::uint8_t STATUS_REMOVE_UNIT = 55;
inline constexpr std::uint8_t STATUS_DISPOSE_QUESTION = 85;
inline constexpr char FRONT_WAND_RULE[] = "front wand dispose";
inline constexpr char EXTERNAL_WAND_RULE[] = "external wand dispose";

// Front wand: draining, "vat empty?", "clean?", the drain-closing alert and
// "position the unit", "unit in place?", disposing (with the question of
// status 85 when `question`), the pan out and its cleaning (three yeses), the
// pan back in, the unit to remove (55), the manual fill's yes: complete.
Rule front_wand_dispose_rule(bool question = true, const ServiceTiming& timing = {});
// External wand: accepted; the yes at "use the wand": disposing; the yes of
// the panel's wand count-down; the yes at "frypot empty?": the pan out (32)
// and the board's step; the yes at "pan dry?": the refill (55); the manual
// fill's yes: complete.
Rule external_wand_dispose_rule(const ServiceTiming& timing = {});

}  // namespace simfib
