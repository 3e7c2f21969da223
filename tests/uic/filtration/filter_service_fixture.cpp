// The filter service tests' one world and the program's services that record
// into it, defined once for every test file of the machine.

#include "filter_service_fixture.h"

namespace filter_service_test {

// Builds the service table the filter service machine runs on in its tests, with the world behind
// it. The table begins as the program's own, then entries are replaced: effects append a text line
// to g.log, and queries mostly answer from g's fields. A test sets those fields, feeds the machine
// events and looks for the lines. Fields are read at each call, so a change made between two
// events takes effect at once, and assigning a fresh World resets everything without rebuilding
// the table.
World g;

namespace {

// An entry not replaced here keeps the program's own behaviour. The texts are matched whole by the
// tests, so rewording one breaks its expectations.
FilterServiceServices test_services()
{
    FilterServiceServices s = FILTER_SERVICE_programServices();
    s.dispose_show = [](std::uint8_t v, std::uint8_t p) { note("dispose " + n(v) + " " + n(p)); };
    // The word before the vat number keeps this line out of searches for the prefix "dispose 1 ",
    // which look for prompts such as "dispose 1 38".
    s.dispose_close = [](std::uint8_t v) { note("dispose closed " + n(v)); };
    s.dispose_done = [](std::uint8_t v) { note("dispose done " + n(v)); };
    // The vat is dropped: 269 s left logs "time 269".
    s.dispose_set_time = [](std::uint8_t, std::uint16_t t) { note("time " + n(t)); };
    s.drain_to_pan_show = [](std::uint8_t v, std::uint8_t p) { note("drain panel " + n(v) + " " + n(p)); };
    s.drain_to_pan_close = [](std::uint8_t v) { note("drain closed " + n(v)); };
    s.drain_to_pan_set_time = [](std::uint8_t, std::uint16_t t) { note("drain time " + n(t)); };
    s.filter_mode_enter = [](std::uint8_t v) { note("filter mode " + n(v)); };
    s.main_vat_status_at_reserve = [] { return g.status_at_reserve; };
    s.fill_from_pan_show = [](std::uint8_t v, std::uint8_t p) { note("fill panel " + n(v) + " " + n(p)); };
    s.fill_from_pan_close = [](std::uint8_t v) { note("fill closed " + n(v)); };
    s.fill_from_pan_set_time = [](std::uint8_t, std::uint16_t t) { note("fill time " + n(t)); };
    s.maint_filter_show = [](std::uint8_t v, std::uint8_t p) { note("maint filter " + n(v) + " " + n(p)); };
    s.e41_update = [](std::uint8_t a, std::uint8_t k, std::uint8_t v) { note("e41 " + n(a) + " " + n(k) + " " + n(v)); };
    s.error_set = [](std::uint32_t id, std::uint32_t k) { note("error " + n(id) + " " + n(k)); };
    s.bulk_show = [](std::uint8_t v, std::uint8_t p) { note("bulk " + n(v) + " " + n(p)); };
    s.bulk_close = [](std::uint8_t v) { note("bulk closed " + n(v)); };
    s.top_off_show = [](std::uint8_t v, std::uint8_t p) { note("top-off " + n(v) + " " + n(p)); };
    s.top_off_close = [](std::uint8_t v) { note("top-off closed " + n(v)); };
    s.trigger_mode = [](std::uint32_t m) { note("trigger " + n(m)); };
    s.filter_countdown_reset = [](std::uint8_t v) { note("countdown " + n(v)); };
    // Vats are 0 and 1; at() throws for a higher number instead of reading past the array.
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.vat_status = [](std::uint8_t v) { return g.vat_status.at(v); };
    s.filtering_from_off = [](std::uint8_t v) { return g.from_off.at(v); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.view_state_get = [](std::uint8_t v) { return g.view.at(v); };
    // Stored as well as logged, so later reads of the view see the change.
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) {
        g.view.at(v) = st;
        note("view " + n(v) + " " + n(st));
    };
    s.previous_view_get = [](std::uint8_t v) { return g.previous.at(v); };
    s.previous_view_set = [](std::uint8_t v, std::uint8_t st) { g.previous.at(v) = st; };
    // Only logged: g.vat_state keeps the value the test gave it.
    s.switch_vat_off = [](std::uint8_t v) { note("vat off " + n(v)); };
    s.any_valve_error = [] { return g.valve_error; };
    s.sib_v_relay = [](std::uint8_t v, std::uint8_t on) { note("v relay " + n(v) + " " + n(on)); };
    s.sib_set_point = [](std::uint8_t v, std::uint16_t sp) { note("sib set point " + n(v) + " " + n(sp)); };
    s.sib_blower = [](std::uint8_t v, std::uint8_t on) { note("blower " + n(v) + " " + n(on)); };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on) { note("output " + n(o) + " " + n(on)); };
    // Logged before forwarding, so "main 705" appears even when no main machine runs, and its
    // place after "vat off 1" can be checked.
    s.main_post = [](QEvt const* e) {
        note("main " + n(e->sig));
        if (QActive* main = FILTER_MAIN_active())  // a test that runs the main machine too
            QACTIVE_POST(main, e);
    };
    s.tpm_done = [] { return g.tpm_done; };
    s.main_vat = [] { return g.main_vat; };
    s.suspended_kind = [] { return g.suspended; };
    s.main_which_filter_set = [](std::uint32_t k) { note("which filter " + n(k)); };
    s.aif_stop = [] { note("aif stop"); };
    s.tune = [](std::uint32_t t, std::uint8_t on) { note("tune " + n(t) + " " + n(on)); };
    // Time stands still until a test moves g.now: a hold from second 20 to 32 counts 12 s.
    s.clock_now = [](RtcTimeDate* out) { *out = g.now; };
    s.dispose_record = [](std::uint8_t v) { note("disposal recorded " + n(v)); };
    s.oil_life_reset = [](std::uint8_t v) { note("oil life reset " + n(v)); };
    s.rotate_frypot = [] { return g.frypot; };
    s.rotate_frypot_clear = [] { g.frypot = 0; };
    return s;
}

}  // namespace

// Defined after g in this file, so g is constructed first.
const FilterServiceServices kServices = test_services();

}  // namespace filter_service_test
