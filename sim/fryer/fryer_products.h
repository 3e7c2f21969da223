#pragma once
// Products put on a board's lanes before its controller starts, written with
// the program's own parameter and product-library code into the board's root.

#include "gui/gui.h"

#include <cstdint>
#include <span>
#include <string>

namespace simfryer {

struct LaneProduct {
    const char* name;
    std::uint16_t cook_seconds;
    std::uint16_t set_point;          // whole degrees F
    const GUI_BITMAP* icon = nullptr;  // 70 x 70; none: the lane's placeholder
    std::uint16_t hold_seconds = 0;    // held after the cook; 0: not held
    bool filter_counted = false;       // its cooks count toward the filter prompt
    std::uint8_t filter_count = 0;     // its own cooks to the prompt; 0: the vat's
};

// A small, typical menu with a picture for each product: fries, nuggets,
// fillets, hash browns, chicken and fish.
std::span<const LaneProduct> typical_products();

// Makes a board's root this process's install root and loads its settings
// (made on the first call) into this process's parameter store, with the
// board's EEPROM image open. Only while the board's controller is not running.
void open_board_settings(const std::string& board_root);

// The products given (at most 12) as products 0, 1, ... with their icons in
// the library, product n on lane n and the lanes after the last product
// taking them again from the first. Loads the board's settings (made on the
// first call), stores the products and writes the files. Only while the board's controller is not running; it makes the
// board's root this process's install root. False when the product files
// could not be written.
bool program_lane_products(const std::string& board_root, std::span<const LaneProduct> products);

// Switches the basic auto filter of a board off or on. With it on (the
// factory setting) a vat switched on first asks "IS FRY POT FULL OF OIL?".
// Same conditions as above.
void set_basic_auto_filter(const std::string& board_root, bool on);

// What fryer_sim --products gives a board before its controller starts: the
// typical products on its lanes and the basic auto filter off, so that a vat
// switched on heats at once. False when the products could not be written.
bool stock_typical_menu(const std::string& board_root);

}  // namespace simfryer
