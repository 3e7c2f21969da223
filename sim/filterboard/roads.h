#pragma once
// The filter board's roads: for every request a panel board sends it, the
// rules that play the board's side to the end, as the real board does. The
// board starts with all of them (filtration_rules()); a test replaces any by
// setting a rule of its own, which goes first.
//
// One table (roads()) names each road and builds its rules. A filtration's
// later steps are armed by its start, so a yes on the bus is only taken for
// the road that asked for it. The disposal follows the fryer's waste-oil
// system and oil supply as the panel boards' system settings (0x2E) give
// them.
//
// Without its IO board (filtration_rules(false)) the board runs no
// filtration and no top-off: the start of each road the table marks as
// needing the IO board is answered with io_board_missing() (the IO board's
// error to the requester, then the start refused) and nothing of the road
// follows; every other road runs as with the IO board. The rules keep their
// names, so a test still replaces them.

#include "filterboard/filter_board.h"

#include <cstdint>
#include <span>
#include <vector>

namespace simfib {

inline constexpr std::uint8_t REQUEST_AUTO_BASIC = 19;  // the quick filter
inline constexpr std::uint8_t REQUEST_OQS = 21;
inline constexpr std::uint8_t REQUEST_OQS_BASIC = 22;
inline constexpr std::uint8_t REQUEST_POLISH = 24;
inline constexpr std::uint8_t REQUEST_POLISH_BASIC = 25;

inline constexpr std::uint32_t SYSTEM_SETTINGS_ID = 0x2E;
inline constexpr std::size_t SETTINGS_WASTE_OIL_BYTE = 0;
inline constexpr std::size_t SETTINGS_OIL_SYSTEM_BYTE = 5;
inline constexpr std::uint8_t OIL_SYSTEM_BULK = 2;
// A panel's system configuration (0x01 + node): flags, oil system, waste oil,
// energy.
inline constexpr std::uint32_t SYSTEM_CONFIG_BASE = 0x01;
inline constexpr std::size_t CONFIG_OIL_SYSTEM_BYTE = 1;
inline constexpr std::size_t CONFIG_WASTE_OIL_BYTE = 2;
enum class WasteOil : std::uint8_t { DisposalUnit = 0, BulkTank = 1, FrontWand = 2, ExternalWand = 3 };

// The rule that answers a disposal's start: the one of the waste-oil system
// last set (at first the disposal unit), put in its place when the settings
// change.
inline constexpr char DISPOSAL_ROAD_RULE[] = "disposal road";
// The dialogue of an automatic filtration's steps after its start.
inline constexpr char AUTO_FILTER_DIALOGUE[] = "auto filter";
// The sensor's reading on the oil-quality filtration's road: fresh oil, kept.
inline constexpr std::uint16_t ROAD_TPM_READING = 40;
inline constexpr std::size_t ROAD_TPM_READINGS = 10;

// What a road's requests need besides the filter board itself.
enum class Needs : std::uint8_t { Board, IoBoard };

struct Road {
    const char* name;
    std::vector<Rule> (*rules)();
    Needs needs = Needs::Board;
};

// Every road of the board, in the order its rules are tried.
std::span<const Road> roads();
// The rules of every road (the board's own rules come before them), on a
// fryer with its IO board or without it.
std::vector<Rule> filtration_rules(bool io_board = true);
// The disposal's rule for a waste-oil system, refilled from the bulk supply
// or not, named DISPOSAL_ROAD_RULE.
Rule disposal_road(WasteOil waste, bool bulk_supply);

}  // namespace simfib
