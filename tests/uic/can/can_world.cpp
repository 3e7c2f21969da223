/*
 * Backs the CAN services table with plain data, so that a test decides what the CAN side reads and
 * can see what it called. Readers return a field of the one g_world; actions raise a counter or
 * append their argument to a list. Constructing a CanWorld resets that data and installs the
 * table, and destroying it takes the table out. Two alive at once would share everything: the
 * second wipes the first's settings, and whichever goes first uninstalls the table for both.
 */
#include "can_world.h"

namespace {

World g_world;

// Entries are matched by position, so their order must follow the members of CanServices;
// neighbours with the same signature could be swapped without a compile error. An index past an
// array reads as zero, or nullptr for an object, instead of running over: vat 2 gives 0, while
// vib_status takes 0 to 2 and valve_status 0 to 3.
const CanServices kFake{
    [](std::uint8_t v) { return v < 2 ? g_world.vat_state[v] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.vat_mode[v] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.view_state[v] : std::uint8_t{0}; },

    [](std::uint8_t v) { return v < 2 ? g_world.sib_actual[v] : std::uint16_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.sib_probe[v] : std::uint16_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.sib_alarm[v] : std::uint16_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.heat_relay[v] : std::uint8_t{0}; },

    [](std::uint8_t v) { return v < 2 ? g_world.vib_aif[v] : std::uint16_t{0}; },
    [](std::uint8_t n) { return n < 3 ? g_world.vib_status[n] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.oib_state[v] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.vib_vat_flag[v] : std::uint8_t{0}; },
    [] { return g_world.vib_missing; },
    [] { return g_world.reg142; },
    [](std::uint8_t valve) { return valve < 4 ? g_world.valve_status[valve] : std::uint16_t{0}; },

    [](std::uint8_t v) { return v < 2 ? g_world.actual_temp[v] : 0; },
    [](std::uint8_t v) { return v < 2 ? g_world.ato_temp[v] : 0; },
    [](std::uint8_t v) { return v < 2 ? g_world.aif_temp[v] : 0; },
    [](std::uint8_t v) { return v < 2 ? g_world.set_point[v] : 0; },
    [](std::uint8_t v) { return v < 2 ? g_world.filter_status[v] : std::uint8_t{0}; },
    [](std::uint8_t v) { return v < 2 ? g_world.vib_fault[v] : std::uint8_t{0}; },
    [] { return g_world.home_screen; },
    [] { return g_world.any_view_busy; },
    [] { return g_world.filter_busy; },
    [] { return g_world.filter_off_time; },
    [] { return g_world.filtration_blocked; },
    [] { return g_world.oqs_lower_type; },
    [] { return g_world.passcode_level; },
    [] { return g_world.screen_saver; },
    [](bool show) { g_world.demo_icon.push_back(show); },
    [](bool show) { g_world.status_icon.push_back(show); },

    [] { return g_world.fib_active_vat; },
    [] { return g_world.fib_duplicate; },
    [](std::uint8_t v) { return v < 2 ? g_world.deep_clean[v] : std::uint8_t{0}; },
    [] { ++g_world.fib_starts; },
    [] { ++g_world.fib_missing_posts; },
    [](std::uint16_t sig) { g_world.valve_commands.push_back(sig); },
    {
        [] { return g_world.fib_ao; },
        [] { return g_world.filter_main_ao; },
        [](std::uint8_t v) { return v < 2 ? g_world.deep_clean_ao[v] : nullptr; },
        [](std::uint8_t v) { return v < 2 ? g_world.return_done[v] : std::uint8_t{0}; },
        [] { ++g_world.aif_prompt_stores; },
        [] { ++g_world.oil_in_pan_requests; },
        [](std::uint8_t v) { g_world.drain_valve_errors.push_back(v); },
        [] { ++g_world.cooks_to_filter_resets; },
        [] { return g_world.valves_idle; },
        [] { return g_world.current_screen; },
        [](bool show) { g_world.top_off_alert.push_back(show); },
        [](std::uint8_t v, bool show) { g_world.reservoir_errors.emplace_back(v, show); },
        [] { ++g_world.manual_filter_timeouts; },
        [] { ++g_world.diagnostics_targets; },
        [] { ++g_world.filtration_error_views; },
        [] { ++g_world.header_bar_refreshes; },
    },

    [] { return g_world.quick_prompt_due; },
    [] { return g_world.main_error_shown; },
};

}  // namespace

World& world() { return g_world; }

CanWorld::CanWorld()
{
    // Reset before the table goes in, so no value or recorded call from an earlier test can be
    // read through it.
    g_world = World{};
    CAN_setServices(&kFake);
}

CanWorld::~CanWorld() { CAN_setServices(nullptr); }
