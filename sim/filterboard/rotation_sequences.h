#pragma once
// The simulated filter board's part in rotating the oil of one frypot into
// another one's emptied vat, on a fryer of several panel boards (each board
// one frypot). The destination's board asks for the rotation with the
// rotate-oil valve request (CAN 0x19F: its node bit, type 1, 0, the source
// frypot as twice its number, the step); the board then:
// - tells the source's board to drain (status 75), and once that board has
//   answered, drains it (draining, 3) until that board's drain-closing alert
//   answers no (its operator said the vat is empty), then ends its part
//   (filter complete, 11); the source's own interruptions of the drain (pan
//   out, dispose valve open) are not played;
// - meanwhile steps the destination on: its yes (the source answered idle)
//   brings "draining from the selected frypot"; the source empty brings "return
//   valve opening"; that step's yes starts the filling with its time-out and
//   the panel's pump command; each later yes there (the pan back in after a
//   pause) resumes the filling where its count-down stopped;
// - on the request's end step (4) waits for the panel's end-of-disposal stop
//   (kind 15) and answers it with filter complete;
// - takes the request asked again before that end without answering it.
// Each step waits for its board's answer (0x29), told apart by node bit.

#include "filterboard/filter_sequences.h"

#include <chrono>
#include <cstdint>

namespace simfib {

inline constexpr std::uint32_t ROTATE_OIL_ID = 0x19F;
inline constexpr std::uint8_t ROTATE_VALUES = 1;  // the request's type with a frypot and a step
inline constexpr std::uint8_t ROTATE_STEP_DRAIN = 1;
inline constexpr std::uint8_t ROTATE_STEP_END = 4;
inline constexpr std::uint8_t STATUS_ROTATE_OIL_DRAIN = 75;
inline constexpr char ROTATION_RULE[] = "rotation";

struct RotationTiming {
    std::chrono::milliseconds step{300};           // between an answer and the board's next step
    std::chrono::milliseconds drain_closing{1000}; // the source's drain valve closing before its end
    std::uint16_t draining_s = 80;                 // the source's drain time-out reported
    std::uint16_t filling_s = 270;                 // the destination's filling time-out reported
};

// The frypot value of a panel board in the rotate-oil request: twice its
// frypot number, board n being frypot n + 1.
constexpr std::uint8_t rotate_frypot_of(std::uint8_t board) { return static_cast<std::uint8_t>(2 * (board + 1)); }

// The rotation from the source board's frypot into the destination board's
// vat, armed for the destination's first request.
Rule rotation_rule(std::uint8_t destination_board, std::uint8_t source_board, const RotationTiming& timing = {});

}  // namespace simfib
