#pragma once
// Products put on a board's lanes before its controller starts, written with
// the program's own parameter and product-library code into the board's root.

#include <cstdint>
#include <span>
#include <string>

namespace simfryer {

struct LaneProduct {
    const char* name;
    std::uint16_t cook_seconds;
    std::uint16_t set_point;  // whole degrees F
};

// Makes a board's root this process's install root and loads its settings
// (made on the first call) into this process's parameter store, with the
// board's EEPROM image open. Only while the board's controller is not running.
void open_board_settings(const std::string& board_root);

// Product n on lane n, for each product given (at most 12). Loads the
// board's settings (made on the first call), stores the products and writes
// the files. Only while the board's controller is not running; it makes the
// board's root this process's install root. False when the product files
// could not be written.
bool program_lane_products(const std::string& board_root, std::span<const LaneProduct> products);

// Switches the basic auto filter of a board off or on. With it on (the
// factory setting) a vat switched on first asks "IS FRY POT FULL OF OIL?".
// Same conditions as above.
void set_basic_auto_filter(const std::string& board_root, bool on);

}  // namespace simfryer
