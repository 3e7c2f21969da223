// The filter service machine in the deterministic framework, its world
// recorded and its CAN frames captured: the idle dispatch, the ends by a
// board reset, a board error or a system configuration, the disposal cancels
// and the refill choice, the disposal with the disposal unit and to the bulk
// tank, the fill from bulk and the manual top-off with its accounting.

#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "can/can_encode.h"
#include "control/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/filtration_signals.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
constexpr std::uint32_t ID_FILTER_RESPONSE = 0x29;
constexpr std::uint32_t ID_ROTATE_VALVES = 0x19F;
constexpr std::uint32_t ID_FRYPOT_STATUS_REQUEST = 0x19D;
constexpr std::uint32_t ID_MANUAL_FILTER = 0x105;
constexpr std::uint32_t ID_SINCE_TOP_OFF = 0x341;
constexpr ParamId OQS_LAST_TIME_STAMP = 116;
constexpr ParamId ATO_HOUR = 237;
constexpr ParamId ATO_DAY = 238;
constexpr ParamId ATO_DISPOSE = 239;

struct World {
    std::array<std::uint8_t, 2> vat_state{3, 3};
    std::array<std::uint32_t, 2> vat_status{0, 0};
    std::array<std::uint8_t, 2> from_off{0, 0};  // filtering from off
    std::array<std::uint8_t, 2> view{2, 2};
    std::array<std::uint8_t, 2> previous{0, 0};
    std::uint8_t valve_error = 0;
    std::uint8_t tpm_done = 0;
    std::uint8_t main_vat = 1;
    std::uint32_t suspended = 0;
    std::uint32_t status_at_reserve = 0;
    std::uint8_t frypot = 0;  // chosen for a rotation
    RtcTimeDate now{0, 0, 12, 14, 3, 24, 5};
    std::vector<std::string> log;
};
World g;

void note(std::string s) { g.log.push_back(std::move(s)); }
std::string n(unsigned v) { return std::to_string(v); }

FilterServiceServices test_services()
{
    FilterServiceServices s = FILTER_SERVICE_programServices();
    s.dispose_show = [](std::uint8_t v, std::uint8_t p) { note("dispose " + n(v) + " " + n(p)); };
    s.dispose_close = [](std::uint8_t v) { note("dispose closed " + n(v)); };
    s.dispose_done = [](std::uint8_t v) { note("dispose done " + n(v)); };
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
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.vat_status = [](std::uint8_t v) { return g.vat_status.at(v); };
    s.filtering_from_off = [](std::uint8_t v) { return g.from_off.at(v); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.view_state_get = [](std::uint8_t v) { return g.view.at(v); };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) {
        g.view.at(v) = st;
        note("view " + n(v) + " " + n(st));
    };
    s.previous_view_get = [](std::uint8_t v) { return g.previous.at(v); };
    s.previous_view_set = [](std::uint8_t v, std::uint8_t st) { g.previous.at(v) = st; };
    s.switch_vat_off = [](std::uint8_t v) { note("vat off " + n(v)); };
    s.any_valve_error = [] { return g.valve_error; };
    s.sib_v_relay = [](std::uint8_t v, std::uint8_t on) { note("v relay " + n(v) + " " + n(on)); };
    s.sib_set_point = [](std::uint8_t v, std::uint16_t sp) { note("sib set point " + n(v) + " " + n(sp)); };
    s.sib_blower = [](std::uint8_t v, std::uint8_t on) { note("blower " + n(v) + " " + n(on)); };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on) { note("output " + n(o) + " " + n(on)); };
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
    s.clock_now = [](RtcTimeDate* out) { *out = g.now; };
    s.dispose_record = [](std::uint8_t v) { note("disposal recorded " + n(v)); };
    s.oil_life_reset = [](std::uint8_t v) { note("oil life reset " + n(v)); };
    s.rotate_frypot = [] { return g.frypot; };
    s.rotate_frypot_clear = [] { g.frypot = 0; };
    return s;
}
const FilterServiceServices kServices = test_services();

class FilterServiceTest : public ::testing::Test {
protected:
    FilterServiceTest()
    {
        nvm_reset_memory();
        g = World{};
        tpmDisplayPending.store(0);
        fillErrorSecondFill.store(0);
        powerOffRequired.store(0);
        // A deep clean an earlier test left running keeps its vat in filter
        // mode when the main machine goes idle.
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
                fw.start(fs, 18, 16);
        fw.settle();
        clear();
    }
    ~FilterServiceTest() override { nvm_reset_memory(); }

    void clear()
    {
        can.clear();
        g.log.clear();
    }
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, fs, sig); }
    void confirm() { post(UI_BUTTON_CONFIRM); }
    void cancel() { post(UI_BUTTON_CANCEL); }
    void request(std::uint32_t kind, std::uint8_t vat = 1)
    {
        FILTER_SERVICE_request(kind, vat);
        fw.settle();
    }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    // The vat switched off before it is given back to the main machine, whose
    // filter-mode exit would send a vat still filtering back to heating.
    bool off_before_given_back() const
    {
        const auto off = std::find(g.log.begin(), g.log.end(), "vat off 1");
        return off != g.log.end() && off < std::find(g.log.begin(), g.log.end(), "main 705");
    }
    std::size_t count(const std::string& s) const
    {
        return static_cast<std::size_t>(std::count(g.log.begin(), g.log.end(), s));
    }
    // Filter requests as "kind action", answers as "answer n".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_FILTER_REQUEST))
            out.push_back(n(m.data[1]) + " " + n(m.data[2]));
        return out;
    }
    std::vector<std::string> answers() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_FILTER_RESPONSE))
            out.push_back(n(static_cast<unsigned>(m.data[1] | (m.data[2] << 8))));
        return out;
    }
    void clockAt(std::uint8_t minute, std::uint8_t second)
    {
        g.now.minute = minute;
        g.now.second = second;
    }

    // A manual top-off up to the board's press and hold.
    void toReady()
    {
        request(WHICH_FILTER__MTO);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
        publish(FIB_STATUS_58_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
    }
    // One top-off press-and-hold cycle from `from` to `to` seconds past the
    // minute 10.
    void cycle(std::uint8_t from, std::uint8_t to)
    {
        confirm();
        clockAt(10, from);
        publish(FIB_FILLING_SIG);
        cancel();
        clockAt(10, to);
        publish(FIB_STOP_FILLING_SIG);
    }
    // A disposal to the bulk tank up to the board's draining step.
    void bulkToDraining()
    {
        request(WHICH_FILTER__DISPOSE);
        confirm();
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        confirm();  // pan empty
        confirm();  // start: the dispose start
        publish(FIB_DRAINING_SIG);
    }

    // A disposal with the disposal unit up to the board's disposing step.
    void unitToDisposing()
    {
        request(WHICH_FILTER__DISPOSE);
        confirm();
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        confirm();                        // pan empty: dispose start
        publish(FIB_BUTTON_REQUEST_SIG);  // insert the unit
        publish(FIB_BUTTON_REQUEST_SIG);  // unit in place?
        confirm();                        // start the disposal
        confirm();                        // answer confirm to the board
        publish(FIB_DISPOSING_SIG);
    }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterService fs{&kServices};
};

// ---- idle dispatch --------------------------------------------------------------------------------

// Kind by waste type by the vat's state. A kind idle does not serve ends at
// once: traced, the kind's stop (when it has one), 705, the machine still idle.
TEST_F(FilterServiceTest, IdleDispatchByKindWasteTypeAndVatState)
{
    struct Case {
        std::uint32_t kind;
        std::uint8_t waste;
        std::uint32_t status;
        const char* first;  // what the service shows or does first ("" nothing)
        bool idle;
        bool ended;
        std::vector<std::string> stops;
        std::uint32_t filtrations;  // today's filtrations of vat 1
    };
    const Case cases[] = {
        {5, 0, 0, "dispose 1 0", false, false, {"0 0 0"}, 1},
        {5, 1, 0, "dispose 1 0", false, false, {"0 0 0"}, 1},
        {5, 2, 0, "", false, false, {"0 0 0"}, 1},
        {5, 3, 0, "", false, false, {"0 0 0"}, 1},
        {5, 4, 0, "", true, true, {"5 2"}, 1},
        {5, 255, 0, "", true, true, {"5 2"}, 1},
        {6, 0, 3, "vat off 1", false, false, {}, 1},
        {6, 0, 0, "", false, false, {}, 1},
        {7, 0, 0, "", false, false, {}, 0},
        {8, 0, 0, "bulk 1 0", false, false, {}, 0},
        {20, 0, 0, "top-off 1 0", false, false, {}, 0},
        {10, 0, 0, "", true, true, {}, 0},
        {11, 0, 0, "", true, true, {"11 2"}, 0},
        {3, 0, 0, "", true, true, {"3 2"}, 0},
        {12, 0, 0, "", true, true, {"3 2"}, 0},
        {22, 0, 0, "", true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + n(c.kind) + " waste " + n(c.waste) + " status " + n(c.status));
        publish(FIB_RESET_ANSWER_2_SIG);
        nvm_reset_memory();
        clear();
        NVM_paramSetValue(WASTE_OIL_TYPE, c.waste);
        g.vat_status = {c.status, c.status};
        TraceCapture trace;
        request(c.kind);
        if (c.first[0] != 0) {
            EXPECT_TRUE(logged(c.first));
        }
        EXPECT_EQ(trace.count("filter service kind " + n(c.kind) + " (waste oil type " + n(c.waste) + ") not served"),
                  c.idle ? 1 : 0);
        if (c.idle) {
            // Nothing shown and the vat left as it was.
            EXPECT_TRUE(std::all_of(g.log.begin(), g.log.end(), [](const std::string& s) { return s == "main 705"; }));
        }
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), c.idle ? 1 : 0);
        EXPECT_EQ(count("main 705"), c.ended ? 1u : 0u);
        std::vector<std::string> sent = requests();
        // The disposal container clears the rotation valves (its own frame).
        if (c.kind == 5 && c.waste <= 3) {
            EXPECT_EQ(can.frames(ID_ROTATE_VALVES).size(), 1u);
        } else {
            EXPECT_EQ(sent, c.stops);
        }
        EXPECT_EQ(NVM_dailyStatsGetValue(7), c.filtrations);
    }
}

// The main machine's own services for the hand-off below: the board, the
// vat's filter mode and the busy flag recorded, nothing drawn.
std::uint32_t g_filterBusy = 0;
FilterMainServices mainServices()
{
    FilterMainServices s = FILTER_MAIN_programServices();
    s.vat_state = [](std::uint8_t) -> std::uint8_t { return 3; };
    s.vat_status = [](std::uint8_t) -> std::uint32_t { return 3; };
    s.filter_busy = [] { return g_filterBusy; };
    s.filter_busy_set = [](std::uint32_t on) { g_filterBusy = on; };
    s.vib_busy = []() -> std::uint8_t { return 0; };
    s.trigger_mode = [](std::uint32_t) {};
    s.filter_mode_enter = [](std::uint8_t v) { note("main filter mode " + n(v)); };
    s.filter_mode_exit = [](std::uint8_t v) { note("main filter mode end " + n(v)); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) { note("main view " + n(v) + " " + n(st)); };
    s.aif_stop = [] { note("main aif stop"); };
    s.demo_mode_set = [](std::uint8_t) {};
    s.header_refresh = [] {};
    s.clock_now = [](RtcTimeDate* out) { *out = g.now; };
    return s;
}
const FilterMainServices kMainServices = mainServices();

// An unserved hand-off on the main machine itself: reserved and handed over,
// the board told to stop where the kind has a stop, and the main machine back
// in its idle with the filtration inactive, the board free and the vat out of
// filter mode, with no reset needed.
TEST_F(FilterServiceTest, AnUnservedHandOffGivesTheMainMachineItsIdleBack)
{
    struct Case {
        std::uint32_t kind;
        std::uint8_t waste;
        std::vector<std::string> stops;  // after the reservation
    };
    const Case cases[] = {
        {10, 0, {}},
        {WHICH_FILTER__DISPOSE, 4, {"5 2"}},
    };
    FilterMain fm{&kMainServices};
    fw.start(fm, 17, 16);
    fw.settle();
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + n(c.kind) + " waste " + n(c.waste));
        NVM_paramSetValue(WASTE_OIL_TYPE, c.waste);
        clear();
        FILTER_MAIN_request(c.kind, 1, 1);
        fw.settle();
        ASSERT_EQ(requests().size(), 1u);  // the reservation
        publish(FIB_REQUEST_ACCEPTED_SIG);
        EXPECT_TRUE(logged("main filter mode 1"));
        std::vector<std::string> stops = requests();
        stops.erase(stops.begin());
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_EQ(FILTER_MAIN_stateGet(&fm), FILTER_MAIN_IDLE);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 0u);
        EXPECT_EQ(g_filterBusy, 0u);
        EXPECT_TRUE(logged("main filter mode end 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

TEST_F(FilterServiceTest, ADrainRequestForAHeatingVatWaitsForTheVatToBeOffAndSavesItsView)
{
    g.vat_status[1] = 3;
    g.view[1] = 4;
    request(WHICH_FILTER__DTP);
    EXPECT_TRUE(logged("vat off 1"));
    fw.tick(100);
    EXPECT_EQ(g.previous[1], 0);  // still waiting: nothing saved yet
    g.vat_status[1] = 0;
    fw.tick(100);
    EXPECT_EQ(g.previous[1], 4);
    EXPECT_EQ(NVM_dailyStatsGetValue(7), 1u);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
}

// ---- drain to pan ---------------------------------------------------------------------------------

// One step of a walk through a service: the input, what the panel and the
// vat see, the frames to the board ("kind action" requests, "answer n")
// and whether the machine is idle after it.
struct Step {
    std::string input;
    std::vector<std::string> shown;
    std::vector<std::string> frames;
    bool idle;
};

class DrainToPanTest : public FilterServiceTest {
protected:
    void give(const std::string& input)
    {
        if (input == "confirm")
            confirm();
        else if (input == "cancel")
            cancel();
        else if (input == "tick")
            publish(TICK_1S_SIG);
        else if (input == "request")
            request(WHICH_FILTER__DTP);
        else if (input == "dispose")
            request(WHICH_FILTER__DISPOSE);
        else
            publish(static_cast<QSignal>(std::stoul(input)));
    }
    // Filter requests, answers, the rotation's valve requests and frypot
    // status requests, the filter pump.
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out = requests();
        for (const std::string& a : answers())
            out.push_back("answer " + a);
        for (const CanMsg& m : can.frames(ID_ROTATE_VALVES))
            if (m.data[1] == 1)
                out.push_back("rotate " + n(m.data[3]) + " " + n(m.data[4]));
        for (const CanMsg& m : can.frames(ID_FRYPOT_STATUS_REQUEST))
            out.push_back("status " + n(m.data[1]));
        for (const CanMsg& m : can.frames(ID_MANUAL_FILTER))
            out.push_back("pump " + n(m.data[2]));
        return out;
    }
    void walk(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.input);
            clear();
            give(s.input);
            for (const std::string& line : s.shown)
                EXPECT_TRUE(logged(line)) << line;
            EXPECT_EQ(frames(), s.frames);
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), s.idle ? 1 : 0);
        }
    }
};

std::string sig(QSignal s) { return std::to_string(s); }

// The whole run: the heating vat switched off first, the board's steps, the
// operator's answers, the pan count-down confirming by itself with its tune,
// and the hand-off to the oil-in-pan sequence with no 705.
TEST_F(DrainToPanTest, ANormalRunFromAHeatingVatHandsTheVatToOilInPan)
{
    g.vat_status[1] = 3;
    g.view[1] = 2;
    g.main_vat = 1;
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 3);
    walk({{"request", {"vat off 1"}, {}, false}});
    EXPECT_FALSE(logged("drain panel 1 0"));
    g.vat_status[1] = 0;
    clear();
    fw.tick(100);
    EXPECT_TRUE(logged("filter mode 1"));
    EXPECT_TRUE(logged("view 1 10"));
    EXPECT_TRUE(logged("drain panel 1 0"));
    EXPECT_TRUE(logged("sib set point 1 0"));  // the vat was on: heating board to 0
    walk({
        {"confirm", {}, {"6 1"}, false},
        {sig(FIB_START_FILTER_SIG), {"drain panel 1 10"}, {}, false},
        {"confirm", {"v relay 1 1", "sib set point 1 0", "blower 1 1"}, {"answer 1"}, false},
        {sig(FIB_DRAINING_SIG), {"drain panel 1 5", "drain time 3"}, {}, false},
        {"tick", {"drain time 2"}, {}, false},
        {sig(FIB_INSERT_PAN_SIG), {"drain panel 1 2"}, {}, false},
        {sig(FIB_DRAINING_SIG), {"drain panel 1 5"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"drain panel 1 6"}, {}, false},
        {"confirm", {"v relay 1 0", "drain panel 1 12", "tune 2 1"}, {}, false},
    });
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    for (int i = 0; i < 9; ++i)
        publish(TICK_1S_SIG);
    EXPECT_TRUE(answers().empty());
    walk({
        {"tick", {"tune 2 0", "drain panel 1 7"}, {"answer 1"}, false},
        {sig(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG), {"trigger 0", "main 681", "view 1 2"}, {}, true},
    });
    EXPECT_FALSE(logged("main 705"));
    EXPECT_EQ(FILTER_currentVat.load(), 1);
}

// The vat as the request finds it: off, or already put in filter mode from
// off by the reservation, the drain asks at once; a vat in filter mode from
// heating is switched off first and the drain waits for it.
TEST_F(DrainToPanTest, AVatFilteringFromOffIsOffEnoughToDrain)
{
    struct Case {
        std::uint32_t status;
        std::uint8_t from_off;
        bool asks_at_once;
    };
    const Case cases[] = {{0, 0, true}, {6, 1, true}, {6, 0, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " from off " + std::to_string(c.from_off));
        publish(FIB_RESET_ANSWER_2_SIG);
        g.vat_status[1] = c.status;
        g.from_off[1] = c.from_off;
        clear();
        request(WHICH_FILTER__DTP);
        EXPECT_EQ(logged("drain panel 1 0"), c.asks_at_once);
        EXPECT_EQ(logged("vat off 1"), !c.asks_at_once);
        if (!c.asks_at_once) {
            // Filtering from off by the next check: the drain asks.
            g.from_off[1] = 1;
            fw.tick(100);
            EXPECT_TRUE(logged("drain panel 1 0"));
        }
    }
}

// The board step's time-out each second: counted down to 0 and kept there;
// 32767 shown unchanged.
TEST_F(DrainToPanTest, TheDrainCountDownStopsAtZeroAndLeaves32767Alone)
{
    struct Case {
        std::uint32_t start;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {2, {"drain time 2", "drain time 1", "drain time 0", "drain time 0"}},
        {32767, {"drain time 32767", "drain time 32767", "drain time 32767", "drain time 32767"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        publish(FIB_RESET_ANSWER_2_SIG);
        NVM_paramSetValue(FIB_STEP_TIMEOUT, c.start);
        request(WHICH_FILTER__DTP);
        clear();
        publish(FIB_DRAINING_SIG);
        for (int i = 0; i < 3; ++i)
            publish(TICK_1S_SIG);
        std::vector<std::string> times;
        for (const std::string& line : g.log)
            if (line.starts_with("drain time"))
                times.push_back(line);
        EXPECT_EQ(times, c.shown);
    }
}

// The refusal and the two cancels.
TEST_F(DrainToPanTest, RefusalAndTheTwoCancels)
{
    g.view[1] = 4;
    // Refused while the question is shown: 705, the view back.
    walk({
        {"request", {"drain panel 1 0", "view 1 10"}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705", "view 1 4"}, {}, true},
    });
    // Cancel at the question: the stop, the panel closed, view 0 for a vat
    // that was off at the reservation; more presses wait for the board.
    walk({
        {"request", {"drain panel 1 0"}, {}, false},
        {"cancel", {"drain closed 1", "view 1 0"}, {"6 2"}, false},
        {"cancel", {}, {}, false},
        {"confirm", {}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705", "view 1 4"}, {}, true},
    });
    // Cancel at the start prompt: ends at once with 705 and a cancel answer.
    g.status_at_reserve = 3;
    walk({
        {"request", {"drain panel 1 0"}, {}, false},
        {"confirm", {}, {"6 1"}, false},
        {sig(FIB_START_FILTER_SIG), {"drain panel 1 10"}, {}, false},
        {"cancel", {"drain closed 1", "main 705", "view 1 4"}, {"6 2", "answer 2"}, true},
    });
    EXPECT_FALSE(logged("view 1 0"));
}

// The board's prompt-only steps during the drain.
TEST_F(DrainToPanTest, TheBoardsPromptOnlySteps)
{
    request(WHICH_FILTER__DTP);
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_WAND_HOSE_CLOSE_SIG, "drain panel 1 13"},
        {FIB_DISPOSE_VALVE_OPEN_SIG, "drain panel 1 4"},
        {FIB_INSERT_PAN_SIG, "drain panel 1 2"},
        {FIB_START_FILTER_SIG, "drain panel 1 10"},
    };
    for (const auto& [s, prompt] : cases) {
        clear();
        publish(s);
        EXPECT_TRUE(logged(prompt)) << prompt;
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
    }
}

// ---- fill from the drain pan ----------------------------------------------------------------------

class FillFromPanTest : public DrainToPanTest {
protected:
    void SetUp() override { NVM_paramSetValue(FILTER_PAN_SWITCH, 0); }
    // Requested, the pan in, confirmed and accepted by the board.
    void toAccepted()
    {
        request(WHICH_FILTER__FVFDP);
        fw.tick(25);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
    std::vector<std::string> times() const
    {
        std::vector<std::string> out;
        for (const std::string& line : g.log)
            if (line.starts_with("fill time"))
                out.push_back(line);
        return out;
    }
};

// The pan out a long time (its prompt once), the board's steps, the
// count-down reaching 0 before the board ends (the stop each second), the
// operator's answer and the board's end giving the vat back.
TEST_F(FillFromPanTest, ANormalRunWithThePanOutALongTimeAndTheCountDownEndingFirst)
{
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 2);
    request(WHICH_FILTER__FVFDP);
    EXPECT_TRUE(logged("view 1 11"));
    EXPECT_TRUE(logged("sib set point 1 0"));
    fw.tick(25 * 20);
    EXPECT_EQ(count("fill panel 1 1"), 1u);
    EXPECT_FALSE(logged("fill panel 1 0"));
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(25);
    EXPECT_TRUE(logged("fill panel 1 0"));
    walk({
        {"confirm", {}, {"7 1"}, false},
        {"confirm", {}, {}, false},
        {sig(FIB_REQUEST_ACCEPTED_SIG), {}, {}, false},
        {sig(FIB_FILLING_SIG), {"fill panel 1 2", "fill time 32767"}, {}, false},
        {"tick", {"fill time 1"}, {}, false},
        {"tick", {"fill time 0"}, {}, false},
        {"tick", {"fill time 0"}, {"15 2"}, false},
        {"tick", {"fill time 0"}, {"15 2"}, false},
        {sig(FIB_RETURN_VALVE_CLOSING_SIG), {"fill panel 1 13"}, {}, false},
        {"tick", {}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"fill panel 1 3"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"fill closed 1", "main 705", "view 1 0", "vat off 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(FILTER_MAIN_fillTimerReload().load(), 1);
}

// 32767 when filling starts: no count-down shown and nothing sent; a new
// filling step loads the count-down afresh.
TEST_F(FillFromPanTest, NoTimeToCountAndTheReloadOnANewFillingStep)
{
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 0x7FFF);
    toAccepted();
    publish(FIB_FILLING_SIG);
    clear();
    for (int i = 0; i < 3; ++i)
        publish(TICK_1S_SIG);
    EXPECT_EQ(times(), std::vector<std::string>(3, "fill time 32767"));
    EXPECT_TRUE(requests().empty());
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 5);
    publish(FIB_DISPOSE_VALVE_CLOSED_SIG);
    publish(FIB_FILLING_SIG);
    clear();
    publish(TICK_1S_SIG);
    EXPECT_EQ(times(), std::vector<std::string>{"fill time 4"});
}

// The board's other ends and prompt-only steps.
TEST_F(FillFromPanTest, PadChangePumpNotFillingRefusalAndTheBoardsPrompts)
{
    toAccepted();
    walk({{sig(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG), {"trigger 0", "main 682", "view 1 0"}, {}, true}});
    EXPECT_FALSE(logged("main 705"));
    toAccepted();
    walk({{sig(FIB_PUMP_NOT_FILLING_SIG), {"e41 0 2 1", "error 8 0", "fill closed 1", "main 705"}, {}, true}});
    request(WHICH_FILTER__FVFDP);
    fw.tick(25);
    walk({
        {"cancel", {"fill closed 1"}, {"7 2"}, false},
        {"cancel", {}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705"}, {}, true},
    });
    toAccepted();
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_DISPOSE_VALVE_OPEN_SIG, "fill panel 1 9"},
        {FIB_DISPOSE_VALVE_CLOSED_SIG, "fill panel 1 8"},
        {FIB_WAND_HOSE_OPEN_SIG, "maint filter 1 45"},
        {FIB_WAND_HOSE_CLOSE_SIG, "maint filter 1 46"},
    };
    for (const auto& [s, prompt] : cases) {
        clear();
        publish(s);
        EXPECT_TRUE(logged(prompt)) << prompt;
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
    }
}

// ---- disposal with the front wand -----------------------------------------------------------------

class FrontWandTest : public DrainToPanTest {
protected:
    void SetUp() override
    {
        NVM_paramSetValue(WASTE_OIL_TYPE, 2);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
        NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    }
};

// The whole run with the pan steps, the board's status 85 question, the
// pan cleaning chain and the manual fill at the end.
TEST_F(FrontWandTest, ANormalRunWithThePanCleaningAndTheManualFill)
{
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 30);
    walk({{"dispose", {"view 1 9", "dispose 1 32"}, {}, false}});
    walk({{"confirm", {"dispose 1 21"}, {}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    walk({{"confirm", {"dispose 1 14"}, {}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 20"));
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    walk({
        {"confirm", {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "oil life reset 1"}, {"5 1"}, false},
        {sig(FIB_DRAINING_SIG), {"countdown 1", "dispose 1 10", "time 30", "disposal recorded 1"}, {}, false},
        {"tick", {"time 29"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 31"}, {}, false},
        {"cancel", {"dispose 1 10"}, {"answer 2"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 31"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"v relay 1 0", "dispose 1 7"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_DRAIN_CLOSING_SIG), {"dispose 1 22", "tune 2 1"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"tune 2 0", "dispose 1 25"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 4"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_DISPOSING_SIG), {"dispose 1 27"}, {}, false},
        {sig(FIB_DISPOSE_QUESTION_SIG), {"dispose 1 45"}, {}, false},
        {"cancel", {}, {"answer 2"}, false},
        {sig(FIB_REMOVE_PAN_SIG), {"dispose 1 12"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"confirm", {"dispose 1 29"}, {"answer 1"}, false},
        {"confirm", {"dispose 1 30"}, {"answer 1"}, false},
        {sig(FIB_INSERT_PAN_SIG), {"dispose 1 14"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 28"}, {"answer 1"}, false},
        {sig(FIB_REMOVE_UNIT_SIG), {"dispose 1 26"}, {}, false},
        {"confirm", {"countdown 1", "dispose 1 8"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
}

// The oil-quality form: prompt 18, straight to the start without the pan
// steps; the pan already in; the return valve's end; the cancels.
TEST_F(FrontWandTest, OilQualityFormReturnValveEndAndCancels)
{
    g.tpm_done = 1;
    tpmDisplayPending.store(1);
    walk({
        {"dispose", {"dispose 1 18"}, {}, false},
        {"confirm", {"dispose 1 20"}, {}, false},
        {sig(FIB_STATUS_58_SIG), {"countdown 1", "dispose 1 23"}, {}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    tpmDisplayPending.store(0);
    g.tpm_done = 0;
    // The pan already in at the insert check: no prompt 14.
    request(WHICH_FILTER__DISPOSE);
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    confirm();
    fw.tick(25);
    EXPECT_FALSE(logged("dispose 1 14"));
    EXPECT_TRUE(logged("dispose 1 20"));
    // Cancel at prompt 20: back to the vat's view and 705.
    walk({{"cancel", {"aif stop", "dispose closed 1", "main 705"}, {"5 2"}, true}});
    // Cancel at the pan-empty question before the disposal: stop, 705.
    g.tpm_done = 1;
    request(WHICH_FILTER__DISPOSE);
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    walk({{"cancel", {"dispose closed 1", "main 705"}, {"5 2"}, true}});
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
}

// ---- disposal with the external wand --------------------------------------------------------------

class ExternalWandTest : public DrainToPanTest {
protected:
    void SetUp() override
    {
        NVM_paramSetValue(WASTE_OIL_TYPE, 3);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            publish(TICK_1S_SIG);
    }
};

// The whole run: the board reports disposing before the operator answered
// prompt 34 (the count-down starts at once), the count-down answers the board
// at 0, a cancel at "frypot empty?" restarts it at 119, the pan cleaning with
// the wand on the pan, and the manual fill.
TEST_F(ExternalWandTest, ANormalRunWithTheWandCountDownRestartedOnANo)
{
    walk({
        {"dispose", {"view 1 9", "dispose 1 33"}, {}, false},
        {"confirm", {"dispose 1 36"}, {}, false},
        {"confirm", {"dispose 1 20"}, {}, false},
        {"confirm",
         {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "countdown 1", "dispose 1 34"},
         {"5 1"},
         false},
        {sig(FIB_DISPOSING_SIG), {"oil life reset 1", "dispose 1 5", "time 32767", "disposal recorded 1"}, {}, false},
        {"tick", {"time 119"}, {}, false},
    });
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    ticks(117);
    walk({
        {"tick", {"time 1"}, {}, false},
        {"tick", {"time 0", "dispose 1 31"}, {"answer 1"}, false},
        {"cancel", {"dispose 1 5", "time 32767"}, {}, false},
        {"tick", {"time 119"}, {}, false},
    });
    ticks(119);
    EXPECT_TRUE(logged("dispose 1 31"));
    walk({
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_REMOVE_PAN_SIG), {"v relay 1 0", "dispose 1 12"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"cancel", {"dispose 1 35"}, {}, false},
        {"confirm", {"dispose 1 37"}, {}, false},
        {"confirm", {"dispose 1 29"}, {}, false},
        {"confirm", {"dispose 1 7"}, {}, false},
        {"confirm", {"dispose 1 30"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_INSERT_PAN_SIG), {"dispose 1 14"}, {}, false},
        {sig(FIB_WAND_HOSE_CLOSE_SIG), {"dispose 1 44"}, {}, false},
        {sig(FIB_REMOVE_UNIT_SIG), {"countdown 1", "dispose 1 8"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
}

// The oil-quality form (prompt 18, the disposal marked pending), a yes at
// "pan empty?" straight to the wand on the pan, the cancels at prompts 33, 36
// and 20 (no answer to the board, back to idle by the self-post) and the
// refill by rotation.
TEST_F(ExternalWandTest, OilQualityFormCancelsAndTheRotation)
{
    g.tpm_done = 1;
    walk({{"dispose", {"dispose 1 18"}, {}, false}});
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    walk({{"cancel", {"aif stop", "dispose closed 1", "main 705"}, {"5 2"}, true}});
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
    g.tpm_done = 0;
    for (int confirms : {1, 2}) {
        SCOPED_TRACE(confirms);
        request(WHICH_FILTER__DISPOSE);
        for (int i = 0; i < confirms; ++i)
            confirm();
        walk({{"cancel", {"dispose closed 1", "main 705"}, {"5 2"}, true}});
    }
    request(WHICH_FILTER__DISPOSE);
    publish(FIB_REMOVE_PAN_SIG);  // not waited for at the first prompt
    EXPECT_FALSE(logged("dispose 1 12"));
    publish(FIB_DISPOSING_SIG);
    ticks(120);
    publish(FIB_REMOVE_PAN_SIG);
    walk({
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"confirm", {"dispose 1 37"}, {}, false},
    });
    NVM_paramSetValue(ROTATE_SHORTENING, 1);
    walk({{sig(FIB_REMOVE_UNIT_SIG), {"countdown 1", "dispose 1 38"}, {}, false}});
}

TEST(FilterWandCountDown, LoadsOnTheFlagStopsAtZeroAndLeaves32767Alone)
{
    struct Case {
        std::uint8_t reload;
        std::uint16_t seconds;
        std::uint16_t shown;
        bool done;
    };
    const Case cases[] = {
        {1, 0, 119, false}, {1, 32767, 119, false}, {0, 119, 118, false}, {0, 1, 0, true},
        {0, 0, 0, true},    {0, 32767, 32767, false},
    };
    for (const Case& c : cases) {
        std::atomic<std::uint8_t> reload{c.reload};
        std::uint16_t seconds = c.seconds;
        const WandTick t = FILTER_wandCountDown(reload, seconds);
        EXPECT_EQ(t.shown, c.shown) << c.seconds;
        EXPECT_EQ(t.done, c.done) << c.seconds;
        EXPECT_EQ(reload.load(), 0);
        EXPECT_EQ(seconds, c.shown);
    }
}

// ---- oil rotation -----------------------------------------------------------------------------------

class RotationTest : public ExternalWandTest {
protected:
    void SetUp() override
    {
        ExternalWandTest::SetUp();
        NVM_paramSetValue(ROTATE_SHORTENING, 1);
        NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
        valve(1, 0);
        CAN_FrypotResponseClear();
    }
    // A disposal at its refill step: the rotation's first prompt.
    void toRotation()
    {
        request(WHICH_FILTER__DISPOSE);
        publish(FIB_REMOVE_UNIT_SIG);
    }
    static void valve(std::uint32_t a, std::uint32_t b)
    {
        NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, a);
        NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, b);
    }
    static void frypotAnswers(std::uint8_t value)
    {
        CanRxFrame f{};
        f.id = 0x19E;
        f.data[1] = CAN_UiNodeId();
        f.data[2] = value;
        f.dlc = 8;
        CAN_Receive_FrypotResponseMessage(&f);
    }
};

// The selection (no frypot chosen, a cancel re-showing it), the source's
// status asked each second until it answers, the valve steps, the filling
// over the dispose valve and the waste types with its pause and resume, the
// pan out, a no at "pan empty?" giving more time, and the end by the board
// with the vat given back once.
TEST_F(RotationTest, ANormalRunWithItsPausesAndTheEndByTheBoard)
{
    toRotation();
    EXPECT_TRUE(logged("dispose 1 38"));
    walk({
        {"confirm", {"dispose 1 39"}, {}, false},
        {"confirm", {}, {"rotate 0 1"}, false},  // nothing chosen: the request goes, the prompt stays
        {"cancel", {"dispose 1 39"}, {}, false},
    });
    clear();
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 39"));
    g.frypot = 4;
    walk({
        {"confirm", {"dispose 1 41"}, {"rotate 4 1"}, false},
        {"tick", {}, {"status 1"}, false},
    });
    frypotAnswers(1);
    walk({
        {"tick", {}, {"answer 1", "rotate 4 1", "status 1"}, false},
        {"tick", {}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 40"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 42"}, {}, false},
    });
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 270u);
    clear();
    fw.tick(100);
    EXPECT_EQ(frames(), std::vector<std::string>{"answer 1"});
    walk({{sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 43", "time 269"}, {"pump 1"}, false}});
    EXPECT_EQ(rotateOilStep.load(), 4u);
    // The dispose valve open: filling goes on for waste types 0 and 3, pauses for 1 and 2.
    valve(0, 1);
    walk({{"tick", {"time 268"}, {}, false}});
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    walk({
        {"tick", {"time 267", "dispose 1 15"}, {"pump 0"}, false},
        {"tick", {}, {}, false},
    });
    valve(1, 0);
    walk({{"tick", {"dispose 1 43", "time 266"}, {"pump 1"}, false}});
    // The pan out interrupts the filling until it is back.
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    walk({{"tick", {"time 265", "dispose 1 14"}, {"pump 0"}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    fw.tick(50);
    EXPECT_TRUE(logged("dispose 1 42"));
    walk({{sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 43", "time 264"}, {"pump 1"}, false}});
    // No time to count: the filling ends only through the pan or the board.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 32767);
    walk({{"tick", {"time 32767"}, {}, false}});
    // The time up: the pan out and a no at "pan empty?" give 270 s more.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 1);
    walk({{"tick", {"time 0", "dispose 1 12"}, {"pump 0"}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    clear();
    fw.tick(50);
    EXPECT_TRUE(logged("dispose 1 13"));
    walk({{"cancel", {"dispose 1 43", "time 269"}, {"pump 1"}, false}});
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 1);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    publish(TICK_1S_SIG);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(50);
    walk({{"confirm", {"dispose 1 14"}, {"answer 2", "rotate 4 4"}, false}});
    clear();
    fw.tick(100);  // the pan still out: nothing
    EXPECT_TRUE(frames().empty());
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(100);
    EXPECT_EQ(frames(), std::vector<std::string>{"15 2"});
    g.previous[1] = 7;
    walk({{sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "oil life reset 1", "vat off 1", "view 1 0"}, {}, true}});
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_EQ(g.frypot, 0);
    EXPECT_EQ(CAN_FrypotResponseGet(), 0);
}

// The rotation declined: by the oil system, fill from bulk after the board's
// step, the manual fill ended by the board, or nothing at all.
TEST_F(RotationTest, DeclinedByTheOilSystem)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
    toRotation();
    walk({
        {"cancel", {}, {"answer 2"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"bulk 1 0"}, {}, false},
    });
    publish(FIB_RESET_ANSWER_2_SIG);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    toRotation();
    walk({
        {"cancel", {"dispose 1 8"}, {}, false},
        {"confirm", {}, {"15 2"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_EQ(count("main 705"), 1u);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 0);
    toRotation();
    walk({{"cancel", {}, {}, false}});
    EXPECT_FALSE(logged("dispose 1 39"));
}

TEST(FilterRotateValveClass, ByTheSwitchPairAndTheWasteType)
{
    // pair state: 2 closed, 1 open, 0 unknown.
    const std::array<std::array<std::uint8_t, 5>, 3> expected{{
        {0, 0, 0, 0, 0},  // unknown
        {2, 1, 1, 2, 2},  // open: waste 0..4
        {2, 2, 2, 2, 2},  // closed
    }};
    for (std::uint8_t pair = 0; pair < 3; ++pair)
        for (std::uint32_t waste = 0; waste < 5; ++waste)
            EXPECT_EQ(FILTER_rotateValveClass(pair, waste), expected[pair][waste]) << int(pair) << " " << waste;
    EXPECT_EQ(FILTER_frypotRequestIndex(0), 0);
    EXPECT_EQ(FILTER_frypotRequestIndex(2), 0);
    EXPECT_EQ(FILTER_frypotRequestIndex(4), 1);
    EXPECT_EQ(FILTER_frypotRequestIndex(1), 255);
}

// The program's tunes go through the machine's own holds: the alert is held
// while its state lasts, asked once on re-entry and released by the exit or
// a reset.
class ServiceTuneHoldsTest : public DrainToPanTest {
protected:
    static FilterServiceServices holdServices()
    {
        FilterServiceServices s = kServices;
        s.tune = nullptr;
        return s;
    }
    ServiceTuneHoldsTest()
    {
        fw.start(own, 19, 16);  // the machine requests now go to this one
        fw.settle();
        NVM_paramSetValue(WASTE_OIL_TYPE, 2);
    }
    const FilterServiceServices services_ = holdServices();
    FilterService own{&services_};
};

TEST_F(ServiceTuneHoldsTest, TheAlertIsHeldWhileItsStateLasts)
{
    request(WHICH_FILTER__DISPOSE);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&own), 0);
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(own.tuneHeld(2));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(own.tuneHeld(2));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_FALSE(own.tuneHeld(2));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(own.tuneHeld(2));
    publish(FIB_RESET_ANSWER_2_SIG);
    EXPECT_FALSE(own.tuneHeld(2));
    EXPECT_EQ(FILTER_SERVICE_idleGet(&own), 1);
}

TEST_F(FilterServiceTest, ASecondRequestWhileAServiceRunsIsIgnoredAndTheDisposeExitOnlyEndsADisposal)
{
    request(WHICH_FILTER__FVF_BULK);
    clear();
    request(WHICH_FILTER__MTO, 0);
    EXPECT_TRUE(g.log.empty());
    post(TRIG_DISPOSE_EXIT);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
    publish(FIB_RESET_ANSWER_2_SIG);
    post(TRIG_DISPOSE_EXIT);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// ---- ends by the board or a configuration --------------------------------------------------------

// Each service at each depth (a question, a count-down, the pump running,
// the alert sounding, the refill), ended by each of the reset answers, the
// board error, the system configuration and the board lost from the bus
// (or a valve left open): the machine is idle, the exits
// of every state left have run, and nothing of the service is left running
// (its timers and its one-second count-downs are silent afterwards).
TEST_F(FilterServiceTest, EveryServiceEndedMidWayRunsItsExits)
{
    // How the vat is given back: not at all (a disposal keeps its view),
    // switched off with view 0 before 705, or the top-off's view 3.
    enum class Back { None, Off, TopOffView };
    struct Service {
        const char* name;
        std::uint32_t kind;
        std::uint8_t waste, oilSystem, vatState;
        std::function<void()> walk;
        const char* at;                  // shown when the walk has arrived
        std::size_t ends;                // 705 posted by the exits
        Back vatBack;
        std::vector<std::string> exits;  // other exit actions
        int accounted;                   // top-off seconds accounted (-1: no accounting)
    };
    auto unitToRefill = [this] {
        request(WHICH_FILTER__DISPOSE);
        publish(FIB_DISPOSE_FINISHED_SIG);
        confirm();
    };
    auto bulkToRefill = [this] {
        request(WHICH_FILTER__DISPOSE);
        publish(FIB_OPEN_DISPOSE_VALVE_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
    };
    auto bulkFillToFilling = [this] {
        request(WHICH_FILTER__FVF_BULK);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
        confirm();
        publish(FIB_FILLING_SIG);
    };
    auto topOffToSecondFilling = [this] {
        toReady();
        cycle(0, 7);
        publish(FIB_PRESS_AND_HOLD_SIG);
        confirm();
        clockAt(10, 20);
        publish(FIB_FILLING_SIG);
    };
    auto topOffToContinue = [this] {
        toReady();
        cycle(0, 7);
        publish(FIB_PRESS_AND_HOLD_SIG);
        cycle(20, 32);
    };
    auto accepted = [this](std::uint32_t kind) {
        return [this, kind] {
            request(kind);
            confirm();
            publish(FIB_REQUEST_ACCEPTED_SIG);
        };
    };
    const Service services[] = {
        {"disposal unit, pan check", 5, 0, 0, 3, accepted(5), "dispose 1 21", 0, Back::None, {}, -1},
        {"disposal unit, disposing", 5, 0, 0, 3, [this] { unitToDisposing(); }, "dispose 1 5", 0, Back::None, {}, -1},
        {"disposal unit, vat empty?", 5, 0, 0, 3,
         [this] {
             unitToDisposing();
             publish(FIB_BUTTON_REQUEST_SIG);
         },
         "dispose 1 6", 0, Back::None, {"v relay 1 0"}, -1},
        {"disposal unit, alert", 5, 0, 0, 3,
         [this] {
             unitToDisposing();
             publish(FIB_BUTTON_REQUEST_SIG);
             publish(FIB_BUTTON_REQUEST_SIG);
             publish(FIB_DRAIN_CLOSING_SIG);
         },
         "tune 2 1", 0, Back::None, {"tune 2 0"}, -1},
        {"disposal unit, manual fill", 5, 0, 1, 3, unitToRefill, "dispose 1 8", 1, Back::Off, {}, -1},
        {"disposal unit, refill from bulk", 5, 0, 2, 3,
         [this, unitToRefill] {
             unitToRefill();
             publish(FIB_BUTTON_REQUEST_SIG);
         },
         "bulk 1 0", 1, Back::Off, {}, -1},
        {"disposal unit, refill from bulk, the pan asked for", 5, 0, 2, 3,
         [this, unitToRefill] {
             unitToRefill();
             publish(FIB_BUTTON_REQUEST_SIG);
             publish(FIB_INSERT_PAN_SIG);
         },
         "bulk 1 8", 1, Back::Off, {}, -1},
        {"bulk tank, pan check", 5, 1, 0, 3, accepted(5), "dispose 1 21", 0, Back::None, {}, -1},
        {"bulk tank, draining", 5, 1, 0, 3, [this] { bulkToDraining(); }, "dispose 1 10", 0, Back::None, {}, -1},
        {"bulk tank, vat empty?", 5, 1, 0, 3,
         [this] {
             bulkToDraining();
             publish(FIB_BUTTON_REQUEST_SIG);
         },
         "dispose 1 6", 0, Back::None, {"v relay 1 0"}, -1},
        {"bulk tank, alert", 5, 1, 0, 3,
         [this] {
             bulkToDraining();
             publish(FIB_DRAIN_CLOSING_SIG);
         },
         "tune 2 1", 0, Back::None, {"tune 2 0"}, -1},
        {"bulk tank, count-down at 0 asking for the end", 5, 1, 0, 3,
         [this] {
             bulkToDraining();
             NVM_paramSetValue(FIB_STEP_TIMEOUT, 0);
             publish(FIB_DISPOSING_SIG);
             can.clear();
             publish(TICK_1S_SIG);
             EXPECT_EQ(requests(), std::vector<std::string>{"15 2"});
         },
         "dispose 1 5", 0, Back::None, {}, -1},
        {"bulk tank, tank full?", 5, 1, 0, 3,
         [this] {
             bulkToDraining();
             publish(FIB_DISPOSING_SIG);
             publish(FIB_BUTTON_REQUEST_SIG);
         },
         "dispose 1 9", 0, Back::None, {}, -1},
        {"bulk tank, manual fill", 5, 1, 1, 3, bulkToRefill, "dispose 1 8", 0, Back::None, {}, -1},
        {"bulk tank, refill from bulk", 5, 1, 2, 3, bulkToRefill, "bulk 1 0", 1, Back::Off, {}, -1},
        {"fill from bulk, accepted", 8, 0, 0, 3, accepted(8), "bulk 1 0", 1, Back::Off, {}, -1},
        {"fill from bulk, filling", 8, 0, 0, 3, bulkFillToFilling, "bulk 1 2", 1, Back::Off, {}, -1},
        {"fill from bulk, continue?", 8, 0, 0, 3,
         [this, bulkFillToFilling] {
             bulkFillToFilling();
             cancel();
             publish(FIB_STOP_FILLING_SIG);
         },
         "bulk 1 3", 1, Back::Off, {}, -1},
        {"fill from bulk of a vat that is off, filling", 8, 0, 0, 0, bulkFillToFilling, "bulk 1 2", 1, Back::None, {},
         -1},
        {"top-off, accepted", 20, 0, 0, 3, accepted(20), "top-off 1 0", 1, Back::TopOffView, {}, 0},
        // The pump run the end cuts short is not counted, the earlier ones are.
        {"top-off, filling again", 20, 0, 0, 3, topOffToSecondFilling, "top-off 1 3", 1, Back::TopOffView, {}, 7},
        {"top-off, continue?", 20, 0, 0, 3, topOffToContinue, "top-off 1 3", 1, Back::TopOffView, {}, 19},
        {"top-off of a vat that is off, continue?", 20, 0, 0, 0, topOffToContinue, "top-off 1 3", 1, Back::None, {},
         19},
    };
    for (QSignal end : {FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG,
                        SYSTEM_CONFIG_SIG, FIB_ERROR_SIG}) {
        for (const Service& s : services) {
            SCOPED_TRACE(std::string(s.name) + " ended by " + n(end));
            nvm_reset_memory();
            g = World{};
            g.vat_state[1] = s.vatState;
            NVM_paramSetValue(WASTE_OIL_TYPE, s.waste);
            NVM_paramSetValue(OIL_SYSTEM_TYPE, s.oilSystem);
            NVM_paramSetValue(FIB_STEP_TIMEOUT, 5);
            s.walk();
            ASSERT_TRUE(logged(s.at));
            const std::uint8_t view = g.view[1];
            panExpected.store(0);
            clear();
            publish(end);
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
            EXPECT_EQ(Filtration_State.load(), 0);
            EXPECT_EQ(panExpected.load(), 2);
            EXPECT_EQ(count("main 705"), s.ends);
            for (const std::string& x : s.exits)
                EXPECT_TRUE(logged(x)) << x;
            switch (s.vatBack) {
            case Back::None:
                EXPECT_FALSE(logged("vat off 1"));
                EXPECT_EQ(g.view[1], view);
                break;
            case Back::Off:
                EXPECT_TRUE(off_before_given_back());
                EXPECT_EQ(g.view[1], 0);
                break;
            case Back::TopOffView:
                EXPECT_FALSE(logged("vat off 1"));
                EXPECT_EQ(g.view[1], 3);
                break;
            }
            EXPECT_EQ(can.frames(ID_SINCE_TOP_OFF).size(), s.accounted >= 0 ? 1u : 0u);
            EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), static_cast<std::uint32_t>(std::max(s.accounted, 0)));
            EXPECT_EQ(fs.topOffSeconds(), 0);
            // Nothing of the service is left running.
            clear();
            fw.tick(100);
            publish(TICK_1S_SIG);
            EXPECT_TRUE(g.log.empty());
            EXPECT_TRUE(can.frames().empty());
        }
    }
}

// ---- the disposal cancels ------------------------------------------------------------------------

// The two cancels at each disposal's first prompt, over the discard-now flag
// (at the prompt and at the cancel), an interrupted filtration, the second
// filling, the power-off flag, the suspended kind and a valve error. The
// disposal unit and the external wand cancel with the power-off check, the
// bulk tank and the front wand with resume; both keep the same books first:
// a discard-now disposal is pending again and stamped, a cancel with the
// result shown is counted.
TEST_F(FilterServiceTest, TheDisposalCancelsAndTheirBookkeepingOverTheFlagsAndTheSuspendedKind)
{
    struct Case {
        const char* name;
        std::uint8_t tpmAtPrompt, tpmAtCancel, pending, secondFill, powerOff;
        std::uint32_t suspended;
        std::uint8_t valveError;
        // The power-off check: its post to the main machine, the automatic
        // filtration stopped, the view set ("" untouched), the vat off.
        const char* poMain;
        bool poAifStop;
        const char* poView;
        bool poVatOff;
        // The resume: the interrupted filtration resumed with its filling.
        bool resumed;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"discard now", 1, 1, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"discard now, the result cleared by the cancel", 1, 0, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"the result shown after the prompt", 0, 1, 0, 0, 0, 0, 0, "main 705", true, "view 1 2", false, false},
        {"second filling", 0, 0, 1, 1, 0, 21, 0, "main 705", false, "view 1 0", true, true},
        {"second filling alone", 0, 0, 0, 1, 0, 0, 0, "main 705", false, "view 1 0", true, false},
        {"second filling, a valve in error", 0, 0, 1, 1, 0, 21, 1, "main 705", false, "view 1 0", false, true},
        {"second filling before power off and maintenance", 1, 1, 1, 1, 1, 26, 0, "main 705", false, "view 1 0", true,
         true},
        {"oil quality, handed back", 0, 0, 1, 0, 0, 21, 0, "main 705", true, "view 1 2", false, true},
        {"basic oil quality, handed back", 0, 0, 1, 0, 0, 22, 0, "main 705", true, "view 1 2", false, true},
        {"oil quality, power off", 0, 0, 1, 0, 1, 21, 0, "main 838", false, "", false, true},
        {"oil quality in maintenance 26", 0, 0, 1, 0, 0, 26, 0, "main 838", false, "", false, true},
        {"oil quality in maintenance 27", 0, 0, 1, 0, 0, 27, 0, "main 838", false, "", false, true},
        {"discard now, oil quality, power off", 1, 1, 1, 0, 1, 21, 0, "main 838", false, "", false, true},
        {"power off without an oil-quality disposal", 0, 0, 0, 0, 1, 26, 0, "main 705", true, "view 1 2", false,
         false},
    };
    const std::array<std::uint8_t, RTC_TIME_DATE_SIZE> unstamped{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const Case& c : cases) {
        for (std::uint8_t waste : {0, 1, 2, 3}) {
            const bool powerOffCheck = waste == 0 || waste == 3;
            SCOPED_TRACE(std::string(c.name) + ", waste type " + n(waste));
            nvm_reset_memory();
            g = World{};
            NVM_paramSetValue(WASTE_OIL_TYPE, waste);
            NVM_paramSet(OQS_LAST_TIME_STAMP, unstamped.data());
            g.tpm_done = c.tpmAtPrompt;
            tpmDisplayPending.store(c.pending);
            fillErrorSecondFill.store(c.secondFill);
            powerOffRequired.store(c.powerOff);
            g.suspended = c.suspended;
            g.valve_error = c.valveError;
            request(WHICH_FILTER__DISPOSE);
            EXPECT_EQ(fs.disposeStep(), c.tpmAtPrompt);
            if (c.tpmAtPrompt != 0) {
                EXPECT_TRUE(logged("dispose 1 18"));
            }
            NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);  // what the prompt stored
            g.tpm_done = c.tpmAtCancel;
            clear();
            cancel();

            std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
            NVM_paramGet(OQS_LAST_TIME_STAMP, stamp.data());
            EXPECT_EQ(stamp != unstamped, c.tpmAtPrompt != 0);
            EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), c.tpmAtPrompt);
            EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), c.tpmAtCancel);
            EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
            EXPECT_TRUE(answers().empty());
            std::vector<std::string> main;
            for (const std::string& s : g.log)
                if (s.rfind("main ", 0) == 0)
                    main.push_back(s);
            if (powerOffCheck) {
                const bool powerOff = std::string(c.poMain) == "main 838";
                EXPECT_EQ(main, std::vector<std::string>{c.poMain});
                EXPECT_EQ(logged("aif stop"), c.poAifStop);
                EXPECT_EQ(logged("dispose closed 1"), !powerOff);
                if (c.poView[0] != 0) {
                    EXPECT_TRUE(logged(c.poView));
                } else {
                    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
                }
                EXPECT_EQ(logged("vat off 1"), c.poVatOff);
                if (c.poVatOff) {
                    EXPECT_TRUE(off_before_given_back());
                }
                EXPECT_EQ(tpmDisplayPending.load(), 0);
                EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                continue;
            }
            // The resume cancel takes no notice of the second filling or the
            // power-off flag: the interrupted filtration decides.
            EXPECT_TRUE(logged("dispose closed 1"));
            EXPECT_TRUE(logged("view 1 2"));
            EXPECT_FALSE(logged("vat off 1"));
            EXPECT_EQ(tpmDisplayPending.load(), c.pending);
            if (c.resumed) {
                EXPECT_EQ(main, std::vector<std::string>{"main 831"});
                EXPECT_TRUE(logged("which filter " + n(c.suspended)));
                EXPECT_FALSE(logged("aif stop"));
                EXPECT_EQ(fs.requestType(), c.suspended);
                EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
                post(TRIG_DISPOSE_EXIT);
            } else {
                EXPECT_EQ(main, std::vector<std::string>{"main 705"});
                EXPECT_TRUE(logged("aif stop"));
            }
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        }
    }
    tpmDisplayPending.store(0);
}

// Cancels later in the disposal-unit run answer cancel to the board too.
TEST_F(FilterServiceTest, TheUnitCancelsAtPrompts3And20AnswerCancelAndPrompt19StopsAndGivesTheViewBack)
{
    for (int at : {3, 20, 19}) {
        SCOPED_TRACE("prompt " + n(static_cast<unsigned>(at)));
        nvm_reset_memory();
        g.tpm_done = 1;
        g.view[1] = 2;
        request(WHICH_FILTER__DISPOSE);
        confirm();
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        if (at != 19) {
            confirm();
            publish(FIB_BUTTON_REQUEST_SIG);
            publish(FIB_BUTTON_REQUEST_SIG);
            if (at == 20)
                confirm();
        }
        EXPECT_TRUE(logged("dispose 1 " + n(static_cast<unsigned>(at))));
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        EXPECT_EQ(answers(), at == 19 ? std::vector<std::string>{} : std::vector<std::string>{"2"});
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_TRUE(logged("view 1 2"));
        EXPECT_EQ(logged("dispose closed 1"), true);
        EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

// ---- the refill choice ---------------------------------------------------------------------------

// The refill choice at each disposal's end, by the rotation setting and the
// oil system, then the board's filter complete: the manual fill ends the
// disposal (the unit's exit posts 705 once more), the fill from bulk stops the
// disposal and ends, a bulk disposal with no refill stays where it is.
TEST_F(FilterServiceTest, TheRefillChoiceByRotationAndOilSystem)
{
    struct Case {
        std::uint8_t rotate, system;
        const char* unit;  // the disposal unit's next prompt ("" none)
        const char* bulk;  // the bulk disposal's
        bool lifeReset;
        int unitEnds, bulkEnds;  // 705s at the board's complete (-1: the rotation runs on)
    };
    const Case cases[] = {
        {1, 2, "dispose 1 38", "dispose 1 38", false, -1, -1},  // the rotation, whatever the oil system
        {1, 1, "dispose 1 38", "dispose 1 38", false, -1, -1},
        {1, 0, "dispose 1 38", "dispose 1 38", false, -1, -1},
        {2, 2, "", "bulk 1 0", true, 2, 2},  // only 1 rotates
        {0, 2, "", "bulk 1 0", true, 2, 2},  // fill from bulk (the unit waits for the board first)
        {0, 1, "dispose 1 8", "dispose 1 8", false, 2, 1},
        {0, 0, "dispose 1 8", "", false, 2, 0},  // the bulk disposal stays
        {0, 3, "dispose 1 8", "", false, 2, 0},
    };
    for (const Case& c : cases) {
        for (std::uint8_t waste : {0, 1}) {
            SCOPED_TRACE("rotate " + n(c.rotate) + " system " + n(c.system) + " waste " + n(waste));
            nvm_reset_memory();
            g = World{};
            NVM_paramSetValue(WASTE_OIL_TYPE, waste);
            NVM_paramSetValue(ROTATE_SHORTENING, c.rotate);
            NVM_paramSetValue(OIL_SYSTEM_TYPE, c.system);
            request(WHICH_FILTER__DISPOSE);
            if (waste == 0) {
                publish(FIB_DISPOSE_FINISHED_SIG);
                clear();
                confirm();
                EXPECT_EQ(answers(), std::vector<std::string>{"1"});
            } else {
                publish(FIB_OPEN_DISPOSE_VALVE_SIG);
                clear();
                publish(FIB_BUTTON_REQUEST_SIG);
            }
            const char* next = waste == 0 ? c.unit : c.bulk;
            if (next[0] != 0) {
                EXPECT_TRUE(logged(next));
            } else {
                // Nothing shown: the prompt stays.
                EXPECT_TRUE(std::none_of(g.log.begin(), g.log.end(), [](const std::string& s) {
                    return s.rfind("dispose 1 ", 0) == 0 || s.rfind("bulk 1 ", 0) == 0;
                }));
            }
            EXPECT_TRUE(logged("countdown 1"));
            EXPECT_EQ(NVM_dailyStatsGetValue(5), 3u);
            EXPECT_EQ(logged("oil life reset 1"), c.lifeReset);
            const bool bulkFill = std::string(c.bulk) == "bulk 1 0";
            if (waste == 0 && bulkFill) {
                publish(FIB_BUTTON_REQUEST_SIG);
                EXPECT_TRUE(logged("bulk 1 0"));
            }
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
            const int ends = waste == 0 ? c.unitEnds : c.bulkEnds;
            if (ends >= 0) {
                NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
                clear();
                publish(FIB_FILTER_COMPLETE_SIG);
                EXPECT_EQ(count("main 705"), static_cast<std::size_t>(ends));
                if (ends == 0) {
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
                } else if (bulkFill) {
                    EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
                    EXPECT_TRUE(logged("bulk closed 1"));
                    EXPECT_TRUE(off_before_given_back());
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                } else {
                    EXPECT_TRUE(logged("dispose done 1"));
                    EXPECT_TRUE(off_before_given_back());
                    EXPECT_EQ(g.view[1], 0);
                    EXPECT_TRUE(logged("oil life reset 1"));
                    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                }
            }
            publish(FIB_RESET_ANSWER_2_SIG);
        }
    }
}

// With a bulk oil system the disposal unit waits for the board before it
// asks to fill from bulk; a board that ends with its filter complete there
// completes the disposal as the manual fill does.
TEST_F(FilterServiceTest, TheUnitsWaitForTheBulkFillEndsWithTheBoardsComplete)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
    request(WHICH_FILTER__DISPOSE);
    publish(FIB_DISPOSE_FINISHED_SIG);
    clear();
    confirm();
    EXPECT_TRUE(std::none_of(g.log.begin(), g.log.end(), [](const std::string& s) {
        return s.rfind("dispose 1 ", 0) == 0 || s.rfind("bulk 1 ", 0) == 0;
    })) << "nothing asked before the board";
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(g.view[1], 0);
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    EXPECT_EQ(Filtration_State.load(), 0);
    // Nothing of the disposal waits for the board any more.
    clear();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(g.log.empty());
}

// ---- disposal with the disposal unit -------------------------------------------------------------

TEST_F(FilterServiceTest, TheUnitDisposalsNormalRunEndsWithTheManualFill)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 3);
    g.view[1] = 2;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
    EXPECT_EQ(g.previous[1], 2);
    EXPECT_EQ(Filtration_State.load(), 1);
    confirm();
    EXPECT_TRUE(logged("dispose 1 21"));
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    fw.tick(25);
    EXPECT_FALSE(logged("dispose 1 19"));  // the pan is still in
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 2"));
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 350u);
    for (const char* s : {"sib set point 1 0", "v relay 1 1", "blower 1 1", "output 9 0"})
        EXPECT_TRUE(logged(s)) << s;
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 3"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    confirm();
    publish(FIB_DISPOSING_SIG);
    EXPECT_TRUE(logged("countdown 1"));
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_TRUE(logged("disposal recorded 1"));
    EXPECT_TRUE(logged("time 3"));
    publish(TICK_1S_SIG);
    EXPECT_TRUE(logged("time 2"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 6"));
    confirm();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("v relay 1 0"));
    EXPECT_TRUE(logged("dispose 1 7"));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(logged("dispose 1 22"));
    EXPECT_TRUE(logged("tune 2 1"));
    publish(FIB_DISPOSE_FINISHED_SIG);
    EXPECT_TRUE(logged("tune 2 0"));
    EXPECT_TRUE(logged("dispose 1 24"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 8"));
    clear();
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    EXPECT_EQ(count("main 705"), 2u);  // the handler's and the exit's
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(g.view[1], 0);
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    EXPECT_EQ(Filtration_State.load(), 0);
}

TEST_F(FilterServiceTest, TheDiscardNowAndOilQualityFormsOfTheUnitDisposal)
{
    g.tpm_done = 1;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_TRUE(logged("dispose 1 18"));
    EXPECT_EQ(fs.disposeStep(), 1);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    publish(SYSTEM_CONFIG_SIG);

    // The oil-quality disposal skips the pan: the start goes at the first confirm.
    g.tpm_done = 0;
    tpmDisplayPending.store(1);
    request(WHICH_FILTER__DISPOSE);
    clear();
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    EXPECT_FALSE(logged("dispose 1 21"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 2"));
}

// The board's own statuses show their prompts from any step.
TEST_F(FilterServiceTest, TheUnitDisposalsBoardPrompts)
{
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_REMOVE_PAN_SIG, "dispose 1 12"},
        {FIB_INSERT_PAN_SIG, "dispose 1 14"},
        {FIB_WAND_HOSE_CLOSE_SIG, "dispose 1 44"},
    };
    request(WHICH_FILTER__DISPOSE);
    for (const auto& [sig, prompt] : cases) {
        publish(sig);
        EXPECT_TRUE(logged(prompt)) << prompt;
    }
}

// ---- disposal to the bulk tank -------------------------------------------------------------------

TEST_F(FilterServiceTest, TheBulkDisposalsNormalRunEndsWithTheTankFullQuestion)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 5);
    g.view[1] = 2;
    request(WHICH_FILTER__DISPOSE);
    EXPECT_EQ(g.view[1], VIEW_DISPOSE);
    EXPECT_EQ(Filtration_State.load(), 0);
    publish(FIB_BUTTON_REQUEST_SIG);  // not run from the first prompt
    EXPECT_FALSE(logged("countdown 1"));
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    clear();
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"5 1"});
    for (const char* s : {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "oil life reset 1"})
        EXPECT_TRUE(logged(s)) << s;
    publish(FIB_DRAINING_SIG);
    EXPECT_TRUE(logged("countdown 1"));
    EXPECT_TRUE(logged("dispose 1 10"));
    EXPECT_TRUE(logged("time 4"));
    EXPECT_TRUE(logged("disposal recorded 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 6"));
    confirm();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("v relay 1 0"));
    EXPECT_TRUE(logged("dispose 1 7"));
    publish(FIB_DRAIN_CLOSING_SIG);
    EXPECT_TRUE(logged("tune 2 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("tune 2 0"));
    EXPECT_TRUE(logged("dispose 1 11"));
    publish(FIB_DISPOSING_SIG);  // its count-down is tested on its own below
    EXPECT_TRUE(logged("dispose 1 5"));
    clear();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 9"));
    confirm();
    EXPECT_EQ(answers(), std::vector<std::string>{"1"});
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(g.view[1], 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// The count-down while the board pumps to the tank, by its starting value:
// shown each second, and once at 0 the board asked for the end every second
// until it reports its next step; 32767 is no time to count.
TEST_F(FilterServiceTest, TheBulkDisposalsCountDownAsksForTheEndEachSecondFromZero)
{
    struct Case {
        std::uint16_t start;
        std::array<std::uint16_t, 3> shown;  // after each second
        std::array<std::size_t, 3> asked;    // end requests so far
    };
    const Case cases[] = {
        {2, {1, 0, 0}, {0, 1, 2}},
        {1, {0, 0, 0}, {1, 2, 3}},
        {0, {0, 0, 0}, {1, 2, 3}},
        {32767, {32767, 32767, 32767}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + n(c.start));
        nvm_reset_memory();
        NVM_paramSetValue(WASTE_OIL_TYPE, 1);
        bulkToDraining();
        NVM_paramSetValue(FIB_STEP_TIMEOUT, c.start);
        publish(FIB_DISPOSING_SIG);
        EXPECT_TRUE(logged("time " + n(c.start)));
        can.clear();
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            g.log.clear();
            publish(TICK_1S_SIG);
            EXPECT_EQ(g.log, std::vector<std::string>{"time " + n(c.shown[i])});
            EXPECT_EQ(requests(), std::vector<std::string>(c.asked[i], "15 2"));
        }
        publish(FIB_BUTTON_REQUEST_SIG);
        EXPECT_TRUE(logged("dispose 1 9"));
        clear();
        publish(TICK_1S_SIG);
        EXPECT_TRUE(can.frames().empty());
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

TEST_F(FilterServiceTest, TheBulkDisposalsBoardPromptsAndTheReturnValveEnd)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_DISPOSE_VALVE_OPEN_SIG, "drain panel 1 4"},
        {FIB_WAND_HOSE_CLOSE_SIG, "drain panel 1 13"},
        {FIB_INSERT_PAN_SIG, "drain panel 1 2"},
        {FIB_OPEN_DISPOSE_VALVE_SIG, "dispose 1 11"},
        {FIB_STATUS_58_SIG, "dispose 1 23"},
    };
    request(WHICH_FILTER__DISPOSE);
    for (const auto& [sig, prompt] : cases) {
        publish(sig);
        EXPECT_TRUE(logged(prompt)) << prompt;
    }
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_FALSE(logged("oil life reset 1"));
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// The bulk disposal's cancel points: the first prompt and prompt 20 cancel
// with resume (the discard-now count kept), prompt 19 stops, gives the view
// back and ends.
TEST_F(FilterServiceTest, TheBulkDisposalsCancelPoints)
{
    for (int at : {18, 19, 20}) {
        SCOPED_TRACE("prompt " + n(static_cast<unsigned>(at)));
        nvm_reset_memory();
        NVM_paramSetValue(WASTE_OIL_TYPE, 1);
        g.tpm_done = 1;
        g.view[1] = 2;
        request(WHICH_FILTER__DISPOSE);
        if (at != 18) {
            confirm();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
            fw.tick(25);
            if (at == 20)
                confirm();
        }
        EXPECT_TRUE(logged("dispose 1 " + n(static_cast<unsigned>(at))));
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        EXPECT_TRUE(answers().empty());
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_EQ(logged("aif stop"), at != 19);
        EXPECT_TRUE(logged("view 1 2"));
        EXPECT_TRUE(logged("dispose closed 1"));
        EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

TEST_F(FilterServiceTest, TheBoardsStepAtPrompt20GoesToTheTankQuestion)
{
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    tpmDisplayPending.store(1);
    request(WHICH_FILTER__DISPOSE);
    confirm();
    EXPECT_TRUE(logged("dispose 1 20"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("dispose 1 9"));
    EXPECT_TRUE(logged("countdown 1"));  // the exit of prompt 20
}

// ---- fill from bulk ------------------------------------------------------------------------------

TEST_F(FilterServiceTest, FillFromBulkPressHoldReleaseAndComplete)
{
    g.view[1] = 2;
    request(WHICH_FILTER__FVF_BULK);
    EXPECT_TRUE(logged("trigger 1"));
    EXPECT_EQ(g.view[1], VIEW_FILL_FROM_BULK);
    EXPECT_TRUE(logged("sib set point 1 0"));
    EXPECT_EQ(Filtration_State.load(), 1);
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"8 1"});
    publish(FIB_REQUEST_ACCEPTED_SIG);
    publish(FIB_PRESS_AND_HOLD_SIG);
    EXPECT_TRUE(logged("bulk 1 2"));
    for (int cycle = 0; cycle < 2; ++cycle) {
        confirm();                  // pressed
        publish(FIB_FILLING_SIG);   // the board fills
        cancel();                   // released
        publish(FIB_PRESS_AND_HOLD_SIG);
    }
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2", "1", "2"}));
    publish(FIB_STOP_FILLING_SIG);
    EXPECT_TRUE(logged("bulk 1 3"));
    cancel();
    EXPECT_TRUE(logged("bulk 1 6"));
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("bulk closed 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(g.view[1], 0);
    EXPECT_EQ(Filtration_State.load(), 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// A release before the board reports filling is kept: the cancel goes out
// as soon as filling is reported, so the board never fills unheld.
TEST_F(FilterServiceTest, AnEarlyReleaseStopsTheFillingAsSoonAsItIsReported)
{
    for (std::uint32_t kind : {WHICH_FILTER__FVF_BULK, WHICH_FILTER__MTO}) {
        SCOPED_TRACE("kind " + n(kind));
        request(kind);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
        if (kind == WHICH_FILTER__MTO)
            publish(FIB_STATUS_58_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
        can.clear();
        confirm();
        cancel();
        EXPECT_EQ(answers(), std::vector<std::string>{"1"});
        publish(FIB_FILLING_SIG);
        EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        // A press and release both before filling leave nothing pending.
        publish(FIB_STOP_FILLING_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
        can.clear();
        cancel();
        confirm();
        publish(FIB_FILLING_SIG);
        EXPECT_EQ(answers(), std::vector<std::string>{"1"});
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

TEST_F(FilterServiceTest, RefusalEndsEitherFillAndACancelAtTheConfirmationWaitsForTheBoard)
{
    for (std::uint32_t kind : {WHICH_FILTER__FVF_BULK, WHICH_FILTER__MTO}) {
        SCOPED_TRACE("kind " + n(kind));
        const std::string k = n(kind);
        request(kind);
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{k + " 2"});
        EXPECT_TRUE(logged(kind == WHICH_FILTER__MTO ? "top-off closed 1" : "bulk closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
        confirm();  // top-off swallows it while it waits; the bulk fill asks again
        EXPECT_EQ(requests().size(), kind == WHICH_FILTER__MTO ? 1u : 2u);
        publish(FIB_REQUEST_REFUSED_SIG);
        // The refusal's own 705 and the exit's; the fill from bulk switches
        // the vat off before either.
        EXPECT_EQ(count("main 705"), 2u);
        EXPECT_EQ(off_before_given_back(), kind == WHICH_FILTER__FVF_BULK);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

// Either fill run to the board's end for a vat that is off, faulted (state
// 10) or with a valve in error: the vat is left as it is, its view stays the
// service's, 705 still goes, and the top-off still counts its pump time.
TEST_F(FilterServiceTest, AFillForAVatThatIsOffLeavesItOffAndItsViewAndStillEnds)
{
    struct Case {
        std::uint32_t kind;
        std::uint8_t vatState, valveError;
        std::uint8_t view;  // the service's, kept
    };
    const Case cases[] = {
        {WHICH_FILTER__FVF_BULK, 0, 0, VIEW_FILL_FROM_BULK}, {WHICH_FILTER__FVF_BULK, 10, 0, VIEW_FILL_FROM_BULK},
        {WHICH_FILTER__FVF_BULK, 3, 1, VIEW_FILL_FROM_BULK}, {WHICH_FILTER__MTO, 0, 0, VIEW_TOP_OFF},
        {WHICH_FILTER__MTO, 10, 0, VIEW_TOP_OFF},            {WHICH_FILTER__MTO, 3, 1, VIEW_TOP_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + n(c.kind) + " vat state " + n(c.vatState) + " valve error " + n(c.valveError));
        nvm_reset_memory();
        g = World{};
        g.vat_state[1] = c.vatState;
        g.valve_error = c.valveError;
        if (c.kind == WHICH_FILTER__MTO) {
            toReady();
            cycle(0, 5);
        } else {
            request(c.kind);
            // The heating board's set point is taken down only for a vat that runs.
            EXPECT_EQ(logged("sib set point 1 0"), c.vatState != 0);
            confirm();
            publish(FIB_REQUEST_ACCEPTED_SIG);
            publish(FIB_PRESS_AND_HOLD_SIG);
            confirm();
            publish(FIB_FILLING_SIG);
            cancel();
            publish(FIB_STOP_FILLING_SIG);
        }
        EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_FALSE(logged("vat off 1"));
        EXPECT_EQ(g.view[1], c.view);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), c.kind == WHICH_FILTER__MTO ? 5u : 0u);
    }
}

// The question after a disposal: YES and NO go to the board as answers and
// the board's filter complete stops the disposal and ends. When the board
// asks for the pan first, the panel asks for it until the pan is back and
// then asks the question again; the board's complete ends it there too.
TEST_F(FilterServiceTest, TheBulkFillAfterADisposalStopsTheDisposalAtTheEnd)
{
    enum class Pan { StaysIn, PutBack, LeftOut };
    for (Pan pan : {Pan::StaysIn, Pan::PutBack, Pan::LeftOut}) {
        SCOPED_TRACE("pan " + n(static_cast<unsigned>(pan)));
        nvm_reset_memory();
        g = World{};
        post(FILTER_SERVICE_BULK_FILL_SIG);
        EXPECT_TRUE(logged("bulk 1 0"));
        EXPECT_EQ(g.view[1], VIEW_FILL_FROM_BULK);
        if (pan != Pan::StaysIn) {
            clear();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
            publish(FIB_INSERT_PAN_SIG);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 8"});
            fw.tick(100);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 8"}) << "the pan is still out";
        }
        if (pan == Pan::PutBack) {
            clear();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
            fw.tick(25);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 0"});
            fw.tick(100);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 0"}) << "asked once";
        }
        if (pan != Pan::LeftOut) {
            confirm();
            cancel();
            EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        }
        clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        EXPECT_EQ(count("main 705"), 2u);
        EXPECT_TRUE(off_before_given_back());
        EXPECT_TRUE(logged("bulk closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        clear();
        fw.tick(100);
        EXPECT_TRUE(g.log.empty());
    }
}

// ---- manual top-off ------------------------------------------------------------------------------

using TopOffTest = FilterServiceTest;

TEST_F(TopOffTest, SeveralHoldCyclesAreSummedIntoTheCountersOnce)
{
    NVM_paramSetValue(ATO_HOUR, 100);
    NVM_paramSetValue(ATO_DAY, 1000);
    NVM_paramSetValue(ATO_DISPOSE, 70000);
    g.view[1] = 2;
    toReady();
    EXPECT_EQ(g.view[1], VIEW_TOP_OFF);
    EXPECT_TRUE(logged("top-off 1 5"));
    EXPECT_TRUE(logged("top-off 1 2"));
    cycle(0, 7);
    EXPECT_TRUE(logged("top-off 1 3"));
    EXPECT_EQ(fs.topOffSeconds(), 7);
    publish(FIB_PRESS_AND_HOLD_SIG);
    cycle(20, 32);
    EXPECT_EQ(fs.topOffSeconds(), 19);
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 100u);  // nothing until the end
    // Each press answers yes, each release no; then "continue?" answered.
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2", "1", "2"}));
    can.clear();
    confirm();
    cancel();
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(logged("top-off 1 6"));
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("top-off closed 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_EQ(g.view[1], 3);
    EXPECT_FALSE(logged("vat off 1"));
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 119u);
    EXPECT_EQ(NVM_paramGetValue(ATO_DAY), 1019u);
    EXPECT_EQ(NVM_paramGetValue(ATO_DISPOSE), 70019u);
    EXPECT_EQ(can.frames(ID_SINCE_TOP_OFF).size(), 1u);
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    NVM_paramGet(ATO_LAST_TIME, stamp.data());
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> expected{};
    rtc_to_bytes(g.now, expected.data());
    EXPECT_EQ(stamp, expected);
    EXPECT_EQ(fs.topOffSeconds(), 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

TEST_F(TopOffTest, ATopOffModeOtherThan0LeavesTheCountersAndTheEventAlone)
{
    for (std::uint32_t mode : {1u, 2u, 255u}) {
        SCOPED_TRACE("TOP_OFF_MODE " + n(mode));
        nvm_reset_memory();
        clear();
        std::array<std::uint8_t, RTC_TIME_DATE_SIZE> before{};
        NVM_paramGet(ATO_LAST_TIME, before.data());
        NVM_paramSetValue(TOP_OFF_MODE, mode);
        toReady();
        cycle(0, 30);
        EXPECT_EQ(fs.topOffSeconds(), 30);
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_TRUE(logged("top-off closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 0u);
        EXPECT_EQ(NVM_paramGetValue(ATO_DAY), 0u);
        EXPECT_EQ(NVM_paramGetValue(ATO_DISPOSE), 0u);
        std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
        NVM_paramGet(ATO_LAST_TIME, stamp.data());
        EXPECT_EQ(stamp, before);
        EXPECT_TRUE(can.frames(ID_SINCE_TOP_OFF).empty());
    }
}

// The clock set back during a run counts that run 0 seconds, never a
// roll-over of the 16-bit sum.
TEST_F(TopOffTest, AClockSetBackDuringARunCountsNothingForIt)
{
    toReady();
    cycle(30, 10);
    EXPECT_EQ(fs.topOffSeconds(), 0);
    publish(FIB_PRESS_AND_HOLD_SIG);
    cycle(10, 15);
    EXPECT_EQ(fs.topOffSeconds(), 5);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 5u);
}

// ---- the shared steps ----------------------------------------------------------------------------

TEST_F(FilterServiceTest, TheSharedSetPointAndViewStepsForOtherServices)
{
    for (std::uint8_t state : {0, 3}) {
        SCOPED_TRACE("vat state " + n(state));
        g.vat_state = {state, state};
        clear();
        FILTER_SERVICE_setPointSave(0);
        EXPECT_EQ(NVM_paramGetValue(SET_POINT_LEFT), 350u);
        EXPECT_EQ(logged("sib set point 0 0"), state != 0);
        NVM_paramSetValue(SET_POINT_LEFT, 340);
        FILTER_SERVICE_setPointRestore(0);
        EXPECT_EQ(logged("set point 0 340"), state != 0);
    }
    g.view[0] = 4;
    FILTER_SERVICE_viewSave(0, VIEW_DRAIN_TO_PAN);
    EXPECT_EQ(g.view[0], VIEW_DRAIN_TO_PAN);
    FILTER_SERVICE_viewRestore(0);
    EXPECT_EQ(g.view[0], 4);
    clear();
    FILTER_SERVICE_disposeStart();
    EXPECT_EQ(can.frames(ID_ROTATE_VALVES).size(), 1u);
}

}  // namespace

// The oil-life reset after a disposal, on the program's own steps.
TEST(FilterOilLifeReset, ResetsTheReadingTheCountersAndStampsTheVat)
{
    TempRoot root;
    nvm_reset_memory();
    CanCapture can;
    NVM_paramSetValue(OQS_LAST_TPM, 30);
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 4);
    NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
    FILTER_oilLifeReset(1);
    EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 10u);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u);
    EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), 0u);
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0u);
    EXPECT_FALSE(can.frames().empty());
    nvm_reset_memory();
}
