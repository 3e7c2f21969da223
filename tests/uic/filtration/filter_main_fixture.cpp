// The filtration main machine tests' one world and the program's services
// that record into it, defined once for every test file of the machine.

#include "filter_main_fixture.h"

namespace filter_main_test {

// Holds the single world g and the service table through which the filtration machine acts on it.
// When the machine calls a service, the lambda either returns a value a test has put into g,
// appends a line of text to g.log, or does nothing. Tests set the fields first, drive the machine,
// and then look for the exact lines in the log. The table is built once, at program start, while g
// is read only when a service is called, so a fixture can replace g for each test.
World g;

namespace {

FilterMainServices test_services()
{
    // Services not replaced below remain the program's own, so a service added to the table later
    // runs for real in these tests until it gets a line here.
    FilterMainServices s = FILTER_MAIN_programServices();
    // at() throws for a vat beyond the array, so a wrong vat number shows up in the test instead
    // of reading foreign memory.
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.filter_busy = [] { return g.filter_busy; };
    // Writes the same field that filter_busy returns, so the machine sees its own setting again,
    // and a test can preset or inspect it.
    s.filter_busy_set = [](std::uint32_t on) { g.filter_busy = on; };
    s.vib_busy = [] { return g.vib_busy; };
    // Does nothing and leaves no trace, so a test cannot tell from the log whether it was called.
    // The same goes for the other empty lambdas below.
    s.trigger_mode = [](std::uint32_t) {};
    // The numbers are joined by single spaces: step 3, vat 1, mode 0 is logged as "overlay 3 1 0".
    // The fixture's logged() and count() compare whole entries, so a change of wording here breaks
    // the tests that look for it.
    s.overlay_request = [](std::uint32_t step, std::uint32_t v, std::uint32_t mode) {
        note("overlay " + n(step) + " " + n(v) + " " + n(mode));
    };
    s.restore_request = [](std::uint32_t v, std::uint32_t mode) { note("restore " + n(v) + " " + n(mode)); };
    s.tune_play = [](std::uint32_t t) { note("tune " + n(t)); };
    s.filter_mode_enter = [](std::uint8_t v) { note("filter mode " + n(v)); };
    s.filter_mode_exit = [](std::uint8_t v) { note("filter mode end " + n(v)); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.vat_status = [](std::uint8_t) -> std::uint32_t { return g.vat_status; };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) { note("view " + n(v) + " " + n(st)); };
    // Worded differently from vat_turn_off below, so a test can tell which of the two services the
    // machine used.
    s.switch_vat_off = [](std::uint8_t v) { note("vat off " + n(v)); };
    s.vat_turn_off = [](std::uint8_t v) { note("turn off " + n(v)); };
    s.fill_from_pan_close = [](std::uint8_t) {};
    s.default_view_show = [](std::uint8_t v) { note("default view " + n(v)); };
    s.return_valves_close = [] { note("return valves closed"); };
    s.any_valve_error = []() -> std::uint8_t { return 0; };
    s.valve_recheck_clear = [](std::uint8_t) {};
    s.valve_status = [](std::uint8_t v) { return g.valve_status.at(v); };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on) { note("output " + n(o) + " " + n(on)); };
    s.sib_v_relay = [](std::uint8_t v, std::uint8_t on) { note("v relay " + n(v) + " " + n(on)); };
    s.sib_set_point = [](std::uint8_t v, std::uint16_t sp) { note("sib set point " + n(v) + " " + n(sp)); };
    s.sib_blower = [](std::uint8_t v, std::uint8_t on) { note("blower " + n(v) + " " + n(on)); };
    s.error_clear = [](std::uint32_t id, std::uint32_t kind) { note("clear " + n(id) + " kind " + n(kind)); };
    s.error_enable = [](std::uint8_t on) { note("errors " + n(on)); };
    // The three values follow each other without spaces: 1, 0, 1 gives "e41 101".
    s.e41_update = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) { note("e41 " + n(a) + n(b) + n(c)); };
    s.error_history_add = [](std::uint8_t id, std::uint8_t kind) { note("history " + n(id) + " " + n(kind)); };
    s.aif_stop = [] { note("aif stop"); };
    s.demo_mode_set = [](std::uint8_t on) { note("demo " + n(on)); };
    // Only the vat is logged; the second argument is dropped, so tests cannot check it.
    s.auto_filter_close = [](std::uint8_t v, std::uint32_t) { note("auto panel closed " + n(v)); };
    s.aif_by_time = [] { return g.aif_by_time; };
    s.header_refresh = [] {};
    // A fixed time keeps results that depend on the clock the same on every run.
    s.clock_now = [](RtcTimeDate* out) { *out = RtcTimeDate{5, 4, 12, 14, 3, 24, 5}; };
    s.service_request = [](std::uint32_t k, std::uint8_t v) { note("service " + n(k) + " vat " + n(v)); };
    s.deep_clean_request = [](std::uint32_t k, std::uint8_t v, std::uint8_t b) {
        note("deep clean " + n(k) + " vat " + n(v) + " board " + n(b));
    };
    s.manual_busy_set = [](std::uint8_t) {};
    s.manual_screen_show = [] { note("manual screen"); };
    s.manual_refresh = [] { note("manual refresh"); };
    s.manual_area_invalidate = [] {};
    s.cc_vat_set = [](std::uint8_t) {};
    s.cc_selected_vat = [] { return g.selected_vat; };
    s.cc_refresh = [] { note("cc refresh"); };
    s.cc_cmd = [](std::uint8_t c) { note("cmd " + n(c)); };
    s.cc_active_set = [](std::uint8_t) {};
    // Indexed over four entries, unlike valve_status, which has two.
    s.valve_state = [](std::uint8_t v) { return g.valve_state.at(v); };
    // One value answers for whichever vat is asked, so a test cannot give the two vats different
    // states here.
    s.oib_state = [](std::uint8_t) { return g.oib; };
    s.heat_relay = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.vib_polling = [](std::uint8_t on) { note("vib polling " + n(on)); };
    s.sib_polling = [](std::uint8_t v, std::uint8_t on) { note("sib polling " + n(v) + " " + n(on)); };
    s.vat_enable = [](std::uint8_t v, std::uint8_t on) { note("vat enable " + n(v) + " " + n(on)); };
    s.vat_ui_hold = [](std::uint8_t v) { note("ui hold " + n(v)); };
    s.vat_ui_start = [](std::uint8_t v) { note("ui start " + n(v)); };
    s.oil_in_pan_held = [](std::uint8_t) { return g.oil_in_pan_held; };
    s.manual_filter_timeout = [] { note("manual timeout"); };
    s.sib_comm_fail = [](std::uint8_t v) { return g.sib_comm_fail.at(v); };
    s.service_end = [] { note("service end"); };
    return s;
}
}  // namespace

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this file and the other test files would not link. It stands after g, so g is
// already constructed when the table is built.
const FilterMainServices kServices = test_services();

}  // namespace filter_main_test
