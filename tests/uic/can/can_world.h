#pragma once
// What the CAN encoders and the CAN manager read from the other subsystems,
// set by the test: a fake world behind the CAN services table, installed for
// the life of a CanWorld, and the calls the CAN side made into it.

#include "can/can_services.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct World {
    std::array<std::uint8_t, 2> vat_state{};
    std::array<std::uint8_t, 2> vat_mode{};
    std::array<std::uint8_t, 2> view_state{};
    std::array<std::uint16_t, 2> sib_actual{};  // tenths of a degree F
    std::array<std::uint16_t, 2> sib_probe{};
    std::array<std::uint16_t, 2> sib_alarm{};
    std::array<std::uint8_t, 2> heat_relay{};
    std::array<std::uint16_t, 2> vib_aif{};
    std::array<std::uint8_t, 3> vib_status{};
    std::array<std::uint8_t, 2> oib_state{};
    std::array<std::uint8_t, 2> vib_vat_flag{};
    std::uint8_t vib_missing = 0;
    std::uint16_t reg142 = 1;
    std::array<std::uint16_t, 4> valve_status{};  // by valve-board index
    std::array<int, 2> actual_temp{};             // whole degrees F
    std::array<int, 2> ato_temp{};
    std::array<int, 2> aif_temp{};
    std::array<int, 2> set_point{};
    std::array<std::uint8_t, 2> filter_status{};
    std::array<std::uint8_t, 2> vib_fault{};
    int home_screen = 0;
    int any_view_busy = 0;
    std::uint32_t filter_busy = 0;
    int filter_off_time = 0;
    int filtration_blocked = 0;
    std::uint8_t oqs_lower_type = 0;
    std::uint8_t passcode_level = 0;
    int screen_saver = 0;
    std::uint8_t fib_active_vat = 2;
    std::uint8_t fib_duplicate = 0;
    std::array<std::uint8_t, 2> deep_clean{};
    std::uint8_t quick_prompt_due = 0;
    std::uint8_t main_error_shown = 0;
    // What the filter board's messages reach.
    QActive* fib_ao = nullptr;
    QActive* filter_main_ao = nullptr;
    std::array<QActive*, 2> deep_clean_ao{};
    std::array<std::uint8_t, 2> return_done{};
    std::uint8_t valves_idle = 1;
    int current_screen = 3;

    // Calls made.
    std::vector<bool> demo_icon;
    std::vector<bool> status_icon;
    int fib_starts = 0;
    int fib_missing_posts = 0;
    std::vector<std::uint16_t> valve_commands;
    int aif_prompt_stores = 0;
    int oil_in_pan_requests = 0;
    std::vector<std::uint8_t> drain_valve_errors;  // by vat
    int cooks_to_filter_resets = 0;
    std::vector<bool> top_off_alert;
    std::vector<std::pair<std::uint8_t, bool>> reservoir_errors;  // vat, shown
    int manual_filter_timeouts = 0;
    int diagnostics_targets = 0;
    int filtration_error_views = 0;
    int header_bar_refreshes = 0;
};

// The world the table reads; one per process.
World& world();

// Installs the fake table over a fresh world while alive.
class CanWorld {
public:
    CanWorld();
    ~CanWorld();
    CanWorld(const CanWorld&) = delete;
    CanWorld& operator=(const CanWorld&) = delete;
    World& operator*() { return world(); }
    World* operator->() { return &world(); }
};
