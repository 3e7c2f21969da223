// The maintenance filtration, the filter-pad change, oil in the pan and pan to
// waste on the filtration main machine, in the deterministic framework: the
// board's statuses and the operator's buttons in, ticks by hand; the panels
// recorded, the frames to the board captured.

#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/filtration_signals.h"
#include "filtration/deep_clean/deep_clean.h"
#include "params/daily_stats.h"
#include "params/settings_files.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
constexpr std::uint32_t ID_FILTER_RESPONSE = 0x29;
constexpr std::uint32_t ID_STATUS_REQUEST = 0x1E0;
constexpr std::uint32_t ID_MANUAL_FILTER = 0x105;
constexpr std::uint32_t ID_RESET = 0x109;
constexpr ParamId FILTERS_SKIPPED_RIGHT = 297;
constexpr ParamId FILTERS_DONE_RIGHT = 295;
constexpr ParamId SKIPPED_FILTERLOCKOUT_COUNTER = 586;
constexpr ParamId OIL_SENSOR_FAIL_COUNT_RIGHT = 95;
constexpr ParamId OIL_SENSOR_FAIL_FLAG_RIGHT = 97;
constexpr ParamId COOKS_TO_FILTER_RELOAD_RIGHT = 76;
constexpr std::uint32_t TUNE_PAN = 2;

struct World {
    std::array<std::uint8_t, 2> vat_state{3, 3};
    std::array<std::uint8_t, 2> vat_status{0, 0};
    std::array<std::uint8_t, 2> view{0, 0};
    std::array<std::uint8_t, 2> previous{0, 0};
    std::uint32_t filter_busy = 0;
    std::uint8_t vib_busy = 0;
    std::uint8_t air = 0;
    std::uint8_t wash_hose = 0;
    std::vector<std::string> log;
};
World g;

void note(std::string s) { g.log.push_back(std::move(s)); }
std::string n(unsigned v) { return std::to_string(v); }

FilterMainServices test_services()
{
    FilterMainServices s = FILTER_MAIN_programServices();
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.vat_status = [](std::uint8_t v) -> std::uint32_t { return g.vat_status.at(v); };
    s.filter_busy = [] { return g.filter_busy; };
    s.filter_busy_set = [](std::uint32_t on) { g.filter_busy = on; };
    s.vib_busy = [] { return g.vib_busy; };
    s.trigger_mode = [](std::uint32_t) {};
    s.overlay_request = [](std::uint32_t k, std::uint32_t v, std::uint32_t m) {
        note("overlay " + n(k) + " vat " + n(v) + " mode " + n(m));
    };
    s.restore_request = [](std::uint32_t v, std::uint32_t m) { note("restore " + n(v) + " mode " + n(m)); };
    s.tune_play = [](std::uint32_t) {};
    s.filter_mode_enter = [](std::uint8_t v) { note("filter mode " + n(v)); };
    s.filter_mode_exit = [](std::uint8_t v) { note("filter mode end " + n(v)); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) { g.view.at(v) = st; };
    s.view_state_get = [](std::uint8_t v) { return g.view.at(v); };
    s.previous_view_set = [](std::uint8_t v, std::uint8_t st) { g.previous.at(v) = st; };
    s.previous_view_get = [](std::uint8_t v) { return g.previous.at(v); };
    s.switch_vat_off = [](std::uint8_t v) { note("vat off " + n(v)); };
    s.vat_turn_off = [](std::uint8_t v) { note("turn off " + n(v)); };
    s.fill_from_pan_close = [](std::uint8_t v) { note("fill from pan close " + n(v)); };
    s.default_view_show = [](std::uint8_t) {};
    s.any_valve_error = []() -> std::uint8_t { return 0; };
    s.valve_recheck_clear = [](std::uint8_t) {};
    s.valve_status = [](std::uint8_t) -> std::uint16_t { return 1; };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on) { note("output " + n(o) + " " + n(on)); };
    s.sib_v_relay = [](std::uint8_t v, std::uint8_t on) { note("v relay " + n(v) + " " + n(on)); };
    s.sib_set_point = [](std::uint8_t v, std::uint16_t sp) { note("heat " + n(v) + " " + n(sp)); };
    s.sib_blower = [](std::uint8_t v, std::uint8_t on) { note("blower " + n(v) + " " + n(on)); };
    s.error_clear = [](std::uint32_t id, std::uint32_t k) { note("clear " + n(id) + " kind " + n(k)); };
    s.error_set = [](std::uint32_t id, std::uint32_t k) { note("error " + n(id) + " kind " + n(k)); };
    s.e41_update = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) { note("e41 " + n(a) + n(b) + n(c)); };
    s.error_history_add = [](std::uint8_t, std::uint8_t) {};
    s.aif_stop = [] { note("aif stop"); };
    s.auto_filter_close = [](std::uint8_t v, std::uint32_t) { note("auto panel closed " + n(v)); };
    s.aif_by_time = []() -> std::uint8_t { return 0; };
    s.header_refresh = [] {};
    s.clock_now = [](RtcTimeDate* out) { *out = RtcTimeDate{5, 4, 12, 14, 3, 24, 5}; };
    s.manual_busy_set = [](std::uint8_t) {};
    s.cc_vat_set = [](std::uint8_t) {};
    s.oil_in_pan_held = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.manual_filter_timeout = [] {};
    s.sib_comm_fail = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.maint_show = [](std::uint8_t v, std::uint8_t p) { note("maint " + n(v) + " " + n(p)); };
    s.maint_time = [](std::uint8_t v, std::uint32_t t) { note("maint time " + n(v) + " " + n(t)); };
    s.maint_restore = [](std::uint8_t v) { note("maint restore " + n(v)); };
    s.maint_close = [](std::uint8_t v) { note("maint close " + n(v)); };
    s.fill_from_pan_show = [](std::uint8_t st, std::uint8_t v) { note("fill from pan " + n(v) + " " + n(st)); };
    s.fill_from_pan_time = [](std::uint8_t v, std::uint32_t t) { note("fill time " + n(v) + " " + n(t)); };
    s.pan_to_waste_show = [](std::uint8_t p, std::uint8_t v) { note("ptw " + n(v) + " " + n(p)); };
    s.pan_to_waste_time = [](std::uint8_t v, std::uint32_t t) { note("ptw time " + n(v) + " " + n(t)); };
    s.pan_to_waste_close = [](std::uint8_t v) { note("ptw close " + n(v)); };
    s.drain_to_pan_show = [](std::uint8_t p, std::uint8_t v) { note("dtp " + n(v) + " " + n(p)); };
    s.drain_to_pan_cancel = [](std::uint8_t v) { note("dtp cancel " + n(v)); };
    s.dispose_show = [](std::uint8_t p, std::uint8_t v) { note("dispose " + n(v) + " " + n(p)); };
    s.service_passcode = [](std::uint8_t v) { note("passcode " + n(v)); };
    s.wash_down_hose = [] { return g.wash_hose; };
    s.filter_countdown_reset = [](std::uint8_t v) { note("count-downs reset " + n(v)); };
    s.change_pad_mode = [](std::uint8_t on) { note("pad mode " + n(on)); };
    s.air_detected = [] { return g.air; };
    s.dispose_exit_post = [] { note("dispose exit"); };
    s.dispose_time = [](std::uint8_t v, std::uint16_t t) { note("dispose time " + n(v) + " " + n(t)); };
    s.heat_indicator_shown = [](std::uint8_t) -> std::uint8_t { return 1; };
    s.heat_indicator_remove = [](std::uint8_t v) { note("heat indicator removed " + n(v)); };
    return s;
}
const FilterMainServices kServices = test_services();

// The filter service's shared steps (view and set point saved and given back)
// on the same world.
FilterServiceServices service_services()
{
    FilterServiceServices s = FILTER_SERVICE_programServices();
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.set_point = [](std::uint8_t) -> std::int32_t { return 350; };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.sib_set_point = [](std::uint8_t v, std::uint16_t sp) { note("heat " + n(v) + " " + n(sp)); };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) { g.view.at(v) = st; };
    s.view_state_get = [](std::uint8_t v) { return g.view.at(v); };
    s.previous_view_set = [](std::uint8_t v, std::uint8_t st) { g.previous.at(v) = st; };
    s.previous_view_get = [](std::uint8_t v) { return g.previous.at(v); };
    return s;
}
const FilterServiceServices kServiceServices = service_services();

class SequenceTest : public ::testing::Test {
protected:
    SequenceTest()
    {
        nvm_reset_memory();
        g = World{};
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
        FILTER_currentVat.store(1);
        fw.start(fm, 17, 16);
        fw.settle();
        clear();
    }
    ~SequenceTest() override { nvm_reset_memory(); }

    void clear()
    {
        can.clear();
        g.log.clear();
    }
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, fm, sig); }
    void ticks(unsigned n)
    {
        fw.tick(n);
        fw.settle();
    }
    void seconds(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            publish(TICK_1S_SIG);
    }
    void accepted(std::uint32_t kind, std::uint32_t vat = 1, std::uint32_t option = 1)
    {
        FILTER_MAIN_request(kind, vat, option);
        fw.settle();
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    std::size_t count(const std::string& s) const
    {
        return static_cast<std::size_t>(std::count(g.log.begin(), g.log.end(), s));
    }
    // The filter requests sent: (kind, action).
    std::vector<std::pair<unsigned, unsigned>> requests() const
    {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (const CanMsg& m : can.frames(ID_FILTER_REQUEST))
            out.emplace_back(m.data[1], m.data[2]);
        return out;
    }
    // The answers sent: 1 yes, 2 no.
    std::vector<unsigned> answers() const
    {
        std::vector<unsigned> out;
        for (const CanMsg& m : can.frames(ID_FILTER_RESPONSE))
            out.push_back(m.data[1]);
        return out;
    }
    bool idle() const { return fm.whichFilter() == WHICH_FILTER__NONE && g.filter_busy == 0; }

    // A maintenance filtration of the right vat up to the start question.
    void maintenanceToStart()
    {
        accepted(WHICH_FILTER__MAINT);
        post(UI_BUTTON_CONFIRM);
        publish(FIB_SKIM_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
    }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterService fs{&kServiceServices};
    FilterMain fm{&kServices};
};

using Requests = std::vector<std::pair<unsigned, unsigned>>;
using Answers = std::vector<unsigned>;

// ---- the small rules --------------------------------------------------------------------------------

// The again-question's timer: 1 after the first second, a beep on every
// multiple of 5, the answer no at the thirtieth second and counting again.
TEST(SequenceRules, TheAgainTimerBeepsEveryFiveSecondsAndAnswersNoAtThirty)
{
    struct Case {
        std::uint8_t before, after;
        bool beep, no;
    };
    const Case cases[] = {
        {0, 1, false, false}, {1, 2, false, false}, {4, 5, false, false}, {5, 6, true, false},
        {10, 11, true, false}, {25, 26, true, false}, {28, 29, false, false}, {29, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        std::uint8_t s = c.before;
        const AgainTick t = FILTER_againTick(s);
        EXPECT_EQ(s, c.after);
        EXPECT_EQ(t.beep, c.beep);
        EXPECT_EQ(t.answerNo, c.no);
    }
    std::uint8_t s = 0;
    unsigned beeps = 0, noAt = 0;
    for (unsigned second = 1; second <= 30; ++second) {
        const AgainTick t = FILTER_againTick(s);
        beeps += t.beep ? 1 : 0;
        if (t.answerNo)
            noAt = second;
    }
    EXPECT_EQ(beeps, 5U);
    EXPECT_EQ(noAt, 30U);
}

// The pad alert follows the pan switch: in starts it, out stops it, another
// reading changes nothing.
TEST(SequenceRules, ThePadAlertFollowsThePanSwitch)
{
    struct Case {
        std::uint32_t pan;
        bool playing, on;
    };
    const Case cases[] = {{0, false, true}, {0, true, true}, {1, true, false}, {1, false, false}, {7, true, true},
                          {7, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FILTER_padAlertOn(c.pan, c.playing), c.on) << c.pan << " " << c.playing;
}

// The disposing count-down: 239 on the first tick, the completion sent when
// it reaches 0 (240 s later), then again from 240; 0x7FFF is never counted.
TEST(SequenceRules, TheDisposingCountDownFirstTickEndAndRestart)
{
    struct Case {
        std::uint8_t reload;
        std::uint16_t before, after, shown;
        bool complete;
    };
    const Case cases[] = {
        {1, 0, 239, 239, false}, {1, 17, 239, 239, false}, {0, 239, 238, 238, false},
        {0, 1, 240, 0, true},    {0, 0, 240, 0, true},       {0, 0x7FFF, 0x7FFF, 0x7FFF, false},
    };
    for (const Case& c : cases) {
        std::atomic<std::uint8_t> r{c.reload};
        std::uint16_t s = c.before;
        const DisposeTick t = FILTER_disposeCountDown(r, s);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(s, c.after) << c.before;
        EXPECT_EQ(t.shown, c.shown) << c.before;
        EXPECT_EQ(t.complete, c.complete) << c.before;
    }
    std::atomic<std::uint8_t> r{1};
    std::uint16_t s = 0;
    unsigned completeAt = 0;
    for (unsigned second = 1; second <= 240; ++second)
        if (FILTER_disposeCountDown(r, s).complete)
            completeAt = second;
    EXPECT_EQ(completeAt, 240U);
    EXPECT_EQ(FILTER_disposeCountDown(r, s).shown, 239);
}


// ---- rotate-oil draining -----------------------------------------------------------------------------

TEST(SequenceRules, TheRotateOilDrainTick)
{
    using N = RotateDrainNext;
    struct Case {
        std::uint8_t before, valve;
        std::uint32_t pan, waste;
        std::uint8_t after;
        N next;
    };
    const Case cases[] = {
        {80, 2, 0, 1, 79, N::Stay},      {1, 2, 0, 1, 0, N::Empty},       {1, 1, 1, 1, 0, N::Empty},
        {50, 2, 1, 0, 49, N::InsertPan}, {50, 1, 0, 1, 49, N::CloseValve}, {50, 1, 0, 2, 49, N::CloseValve},
        {50, 0, 0, 2, 49, N::CloseValve}, {50, 0, 0, 0, 49, N::Stay},      {50, 1, 0, 3, 49, N::Stay},
    };
    for (const Case& c : cases) {
        std::uint8_t s = c.before;
        EXPECT_EQ(FILTER_rotateDrainTick(s, c.valve, c.pan, c.waste), c.next)
            << int(c.before) << " " << int(c.valve) << " " << c.pan << " " << c.waste;
        EXPECT_EQ(s, c.after);
    }
}

// This board's frypot is a rotation's source (board status 75): always vat 1.
// The pan out and the dispose valve open on a bulk waste interrupt the drain
// until the board resumes it where it stopped; a no at "IS  VAT EMPTY ?"
// gives a full new drain; the drain-closing alert answers no by itself and
// only the board's filter complete ends the sequence.
TEST_F(SequenceTest, RotateOilDrainingInterruptedResumedAndEnded)
{
    static std::vector<std::string>* log = &g.log;
    AutoFilterServices a = FILTER_autoProgramServices();
    a.panel_show = [](std::uint32_t p, std::uint8_t v) { log->push_back("auto " + n(v) + " " + n(p)); };
    fm.autoServicesSet(&a);
    FILTER_currentVat.store(0);
    g.vat_state = {3, 3};
    NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, 1);
    NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, 0);
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    FILTER_oilInPanRequest();
    fw.settle();
    for (const char* s : {"filter mode 1", "dispose 1 10", "dispose time 1 32767", "v relay 1 1", "heat 1 0",
                          "heat 0 0", "blower 1 1"})
        EXPECT_TRUE(logged(s)) << s;
    EXPECT_EQ(g.view[1], 9);
    EXPECT_EQ(g.previous[1], 0);
    EXPECT_EQ(g.filter_busy, 1u);
    EXPECT_EQ(fm.vatId(), 1);
    EXPECT_EQ(fm.triggerMode(), 1u);
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 350u);
    EXPECT_EQ(answers(), Answers{1});
    clear();
    publish(FIB_DRAINING_SIG);
    EXPECT_TRUE(logged("dispose time 1 80"));
    EXPECT_TRUE(logged("heat indicator removed 1"));
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 80u);
    seconds(2);
    EXPECT_TRUE(logged("dispose time 1 78"));
    struct Interruption {
        const char* name;
        void (*cause)();
        void (*clearIt)();
        const char* prompt;
    };
    const Interruption interruptions[] = {
        {"pan out", [] { NVM_paramSetValue(FILTER_PAN_SWITCH, 1); },
         [] { NVM_paramSetValue(FILTER_PAN_SWITCH, 0); }, "dispose 1 14"},
        {"dispose valve open on bulk waste",
         [] {
             NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, 0);
             NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, 1);
         },
         [] {
             NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, 1);
             NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, 0);
         },
         "dispose 1 15"},
    };
    std::uint8_t left = 78;
    for (const Interruption& i : interruptions) {
        SCOPED_TRACE(i.name);
        clear();
        i.cause();
        seconds(1);
        --left;
        EXPECT_TRUE(logged("dispose time 1 " + n(left)));
        EXPECT_TRUE(logged(i.prompt));
        EXPECT_EQ(answers(), Answers{2});
        seconds(3);  // no count while interrupted
        ticks(300);
        EXPECT_EQ(answers(), Answers{2});
        i.clearIt();
        ticks(100);
        ticks(300);
        EXPECT_EQ(answers(), (Answers{2, 1}));  // the yes once
        clear();
        publish(FIB_DRAINING_SIG);
        EXPECT_TRUE(logged("dispose time 1 " + n(left)));
    }
    // An open valve on a waste that does not leave through it: no pause.
    NVM_paramSetValue(WASTE_OIL_TYPE, 3);
    NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, 0);
    NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, 1);
    clear();
    seconds(left - 1u);
    EXPECT_TRUE(logged("dispose time 1 1"));
    EXPECT_TRUE(answers().empty());
    seconds(1);
    EXPECT_TRUE(logged("auto 1 10"));
    EXPECT_EQ(rotateOilStep.load(), 10u);
    clear();
    post(UI_BUTTON_CANCEL);
    EXPECT_TRUE(logged("dispose time 1 80"));
    EXPECT_EQ(rotateOilStep.load(), 0u);
    seconds(80);
    EXPECT_TRUE(logged("auto 1 10"));
    clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_TRUE(logged("dispose 1 22"));
    EXPECT_TRUE(fm.tuneHeld(2));
    ticks(1000);
    EXPECT_EQ(answers(), Answers{2});
    ticks(2000);
    EXPECT_EQ(answers(), Answers{2});
    EXPECT_TRUE(requests().empty());
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(requests(), (Requests{{15, 2}}));
    EXPECT_FALSE(fm.tuneHeld(2));
    fm.autoServicesSet(nullptr);
}

// ---- maintenance filtration ----------------------------------------------------------------------

// The kind by the oil-quality sensor's setting and the basic automatic
// filter: sent in the start and stop requests; the board's status is polled
// every 240 ms only for the oil-quality kinds, once confirmed.
TEST_F(SequenceTest, MaintenanceKindBySettingsAndStatusPollsOnlyForTheOilQualityKinds)
{
    struct Case {
        std::uint32_t oqs, basic, kind;
    };
    const Case cases[] = {{0, 0, 4}, {2, 1, 4}, {1, 0, 26}, {3, 0, 26}, {1, 1, 27}, {3, 1, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oqs) + "/" + std::to_string(c.basic));
        NVM_paramSetValue(OQS_ENABLE, c.oqs);
        NVM_paramSetValue(BASIC_AUTO_FILTER, c.basic);
        accepted(WHICH_FILTER__MAINT);
        EXPECT_EQ(fm.whichFilter(), c.kind);
        EXPECT_TRUE(logged("maint 1 0"));
        EXPECT_EQ(g.view[1], 8);
        clear();
        post(UI_BUTTON_CONFIRM);
        ticks(24 * 3);
        EXPECT_EQ(requests(), (Requests{{c.kind, 1}}));
        EXPECT_EQ(can.frames(ID_STATUS_REQUEST).size(), c.kind == 4 ? 0U : 3U);
        publish(FIB_SKIM_SIG);
        post(UI_BUTTON_CANCEL);  // not a cancel step: nothing
        EXPECT_EQ(requests().size(), 1U);
        post(FILTER_GOTO_IDLE_SIG);
        EXPECT_TRUE(idle());
        clear();
    }
}

// The cancel-filter chain at each of its four steps: the board's sequence
// stopped with the kind, the view back, the skip counted, idle; the answer no
// for every step after the request.
TEST_F(SequenceTest, TheCancelChainAtEachOfItsFourSteps)
{
    const unsigned steps[] = {0, 1, 2, 3};  // request, skim done, gloves, start
    for (unsigned step : steps) {
        SCOPED_TRACE(step);
        g.previous[1] = 4;
        const std::uint32_t skipped = NVM_paramGetValue(FILTERS_SKIPPED_RIGHT);
        accepted(WHICH_FILTER__MAINT);
        if (step > 0) {
            post(UI_BUTTON_CONFIRM);
            publish(FIB_SKIM_SIG);
            publish(FIB_BUTTON_REQUEST_SIG);
        }
        if (step > 1)
            publish(FIB_BUTTON_REQUEST_SIG);
        if (step > 2)
            publish(FIB_BUTTON_REQUEST_SIG);
        clear();
        post(UI_BUTTON_CANCEL);
        EXPECT_EQ(requests(), (Requests{{4, 2}}));
        EXPECT_EQ(answers(), step == 0 ? Answers{} : Answers{2});
        EXPECT_TRUE(logged("maint restore 1"));
        EXPECT_EQ(NVM_paramGetValue(FILTERS_SKIPPED_RIGHT), skipped + 1);
        EXPECT_TRUE(idle());
        EXPECT_EQ(g.view[1], 4);
    }
}

// Confirmed, and the board never starts (no skim step): the question's NO,
// still on the screen, cancels as before the request; a late skim finds the
// machine idle.
TEST_F(SequenceTest, TheQuestionsNoCancelsWhileTheBoardHasNotStarted)
{
    g.previous[1] = 4;
    const std::uint32_t skipped = NVM_paramGetValue(FILTERS_SKIPPED_RIGHT);
    accepted(WHICH_FILTER__MAINT);
    clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(requests(), (Requests{{4, 1}}));
    clear();
    post(UI_BUTTON_CANCEL);
    EXPECT_EQ(requests(), (Requests{{4, 2}}));
    EXPECT_EQ(answers(), Answers{}) << "the board asked nothing";
    EXPECT_TRUE(logged("maint restore 1"));
    EXPECT_EQ(NVM_paramGetValue(FILTERS_SKIPPED_RIGHT), skipped + 1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(g.view[1], 4);
    clear();
    publish(FIB_SKIM_SIG);
    EXPECT_FALSE(logged("maint 1 3")) << "no skim step shown";
    EXPECT_TRUE(idle());
}

// Skim, powder and gloves relay one confirm per entry, however often pressed;
// the powder step comes with the wash-down hose fitted.
TEST_F(SequenceTest, OneConfirmRelayedPerStateInTheSkimPowderAndGlovesSteps)
{
    g.wash_hose = 1;
    accepted(WHICH_FILTER__MAINT);
    post(UI_BUTTON_CONFIRM);
    publish(FIB_SKIM_SIG);
    EXPECT_TRUE(logged("maint 1 3"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("maint 1 4"));
    clear();
    post(UI_BUTTON_CONFIRM);  // to the powder step, nothing sent
    EXPECT_TRUE(logged("maint 1 47"));
    EXPECT_EQ(answers(), Answers{});
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("maint 1 5"));
    EXPECT_TRUE(logged("heat 1 0"));
    EXPECT_TRUE(logged("output 9 0"));
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), (Answers{1, 1}));

    g.wash_hose = 0;
    post(FILTER_GOTO_IDLE_SIG);
    accepted(WHICH_FILTER__MAINT);
    post(UI_BUTTON_CONFIRM);
    publish(FIB_SKIM_SIG);
    publish(FIB_BUTTON_REQUEST_SIG);
    clear();
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    EXPECT_FALSE(logged("maint 1 47"));
}

// The board's prompt may come right behind its skim, before the machine has
// taken the skim: it is kept and leads to the skim-done step.
TEST_F(SequenceTest, ThePromptRightBehindTheSkimIsKept)
{
    accepted(WHICH_FILTER__MAINT);
    post(UI_BUTTON_CONFIRM);
    QF_publish_(filtration_test::bare_event(FIB_SKIM_SIG));
    QF_publish_(filtration_test::bare_event(FIB_BUTTON_REQUEST_SIG));
    fw.settle();
    EXPECT_TRUE(logged("maint 1 3"));
    EXPECT_TRUE(logged("maint 1 4"));
}

// The start: its confirm resets the quick-filter counters and reloads the
// vat's cooks to filter; the draining step's first counted second counts the
// filtration once; the board's statuses lead from the root.
TEST_F(SequenceTest, TheStartCountsTheFiltrationOnceAtTheFirstDrainingSecond)
{
    NVM_paramSetValue(SKIPPED_FILTERLOCKOUT_COUNTER, 3);
    maintenanceToStart();
    EXPECT_TRUE(logged("maint 1 8"));
    clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_FILTERLOCKOUT_COUNTER), 0U);
    EXPECT_EQ(quickFilterPending.load(), 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 0x7FFF);
    publish(FIB_DRAINING_SIG);
    EXPECT_TRUE(logged("maint 1 9"));
    EXPECT_EQ(fm.filterStep(), 0);
    const std::uint32_t done = NVM_paramGetValue(FILTERS_DONE_RIGHT);
    seconds(2);  // no count-down: not counted yet, -:- kept
    EXPECT_EQ(NVM_paramGetValue(FILTERS_DONE_RIGHT), done);
    // Shown on entry twice (the status, then the step's own post) and each second.
    EXPECT_EQ(count("maint time 1 32767"), 4U);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 120);
    seconds(3);
    EXPECT_EQ(NVM_paramGetValue(FILTERS_DONE_RIGHT), done + 1);
    EXPECT_TRUE(logged("count-downs reset 1"));
    EXPECT_TRUE(logged("maint time 1 117"));
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 117U);
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("maint 1 10"));
}

// The scrub step by the basic automatic filter: 1 relays the confirm and
// waits; 0 goes on to the sensors without the board; other values stay.
TEST_F(SequenceTest, TheScrubStepByTheBasicAutomaticFilter)
{
    struct Case {
        std::uint32_t basic;
        Answers sent;
        bool sensors;
    };
    const Case cases[] = {{1, {1}, false}, {0, {}, true}, {2, {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basic);
        NVM_paramSetValue(BASIC_AUTO_FILTER, c.basic);
        accepted(WHICH_FILTER__MAINT);
        post(MF_SCRUBBING_SIG);
        EXPECT_TRUE(logged("maint 1 10"));
        clear();
        post(UI_BUTTON_CONFIRM);
        EXPECT_EQ(answers(), c.sent);
        EXPECT_EQ(logged("maint 1 11"), c.sensors);
        post(FILTER_GOTO_IDLE_SIG);
    }
}

// Flush and rinse again: a beep every 5 s, the answer no after 30 s when
// nobody answers; a cancel before the first second is not sent, a later one
// is; a confirm is relayed.
TEST_F(SequenceTest, TheAgainQuestionsBeepAndAnswerNoByThemselves)
{
    struct Case {
        const char* name;
        QSignal status;     // washing or rinsing
        int pressAt;        // seconds; -1 none
        QSignal button;
        Answers atPress;    // sent by the press
        Answers sent;       // after 30 s
        unsigned prompt;
    };
    const Case cases[] = {
        {"flush, nobody", FIB_WASHING_SIG, -1, 0, {}, {2}, 14},
        {"rinse, nobody", 269, -1, 0, {}, {2}, 16},
        {"flush, cancel early", FIB_WASHING_SIG, 0, UI_BUTTON_CANCEL, {}, {2}, 14},
        {"flush, cancel late: counting again", FIB_WASHING_SIG, 12, UI_BUTTON_CANCEL, {2}, {2}, 14},
        {"flush, confirm: counting again", FIB_WASHING_SIG, 12, UI_BUTTON_CONFIRM, {1}, {1}, 14},
        {"rinse, confirm", 269, 3, UI_BUTTON_CONFIRM, {1}, {1, 2}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accepted(WHICH_FILTER__MAINT);
        publish(c.status);
        publish(FIB_BUTTON_REQUEST_SIG);
        EXPECT_TRUE(logged("maint 1 " + n(c.prompt)));
        clear();
        bool beeped = false;
        for (int second = 0; second < 30; ++second) {
            if (second == c.pressAt) {
                post(c.button);
                EXPECT_EQ(answers(), c.atPress);
            }
            ticks(100);
            beeped = beeped || fm.tuneHeld(TUNE_PAN);
            publish(TICK_1S_SIG);  // the beep lasts a second
            EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
        }
        EXPECT_TRUE(beeped);
        // The rinse question's confirm does not restart its count.
        EXPECT_EQ(answers(), c.sent);
        post(FILTER_GOTO_IDLE_SIG);
        EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
    }
}

// The refill: the filling count-down, the vat-full question whose confirm
// does nothing and whose cancel answers no, the alert every 10 s for one
// second, the board's complete ending through the vat-off state.
TEST_F(SequenceTest, TheRefillAndItsVatFullQuestion)
{
    accepted(WHICH_FILTER__MAINT);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 256);
    publish(FIB_FILLING_SIG);
    EXPECT_TRUE(logged("maint 1 21"));
    EXPECT_TRUE(logged("maint time 1 256"));
    EXPECT_EQ(fm.filterStep(), 4);
    clear();
    seconds(2);
    EXPECT_EQ(g.log, (std::vector<std::string>{"maint time 1 255", "maint 1 21", "maint time 1 254"}));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("maint 1 22"));
    clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{});
    post(UI_BUTTON_CANCEL);
    EXPECT_EQ(answers(), Answers{2});
    ticks(1000);
    EXPECT_TRUE(fm.tuneHeld(TUNE_PAN));
    publish(TICK_1S_SIG);
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("turn off 1"));
    EXPECT_EQ(g.view[1], 0);
    ticks(100);
    EXPECT_TRUE(idle());
}

// The refill's confirm sends the manual-filter command and asks for gloves,
// then for the pan to come out; out, the vat-full question.
TEST_F(SequenceTest, TheRefillConfirmLeadsThroughGlovesAndThePanOut)
{
    accepted(WHICH_FILTER__MAINT);
    publish(FIB_FILLING_SIG);
    clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    ASSERT_EQ(can.frames(ID_MANUAL_FILTER).size(), 1U);
    EXPECT_TRUE(logged("maint 1 44"));
    EXPECT_EQ(FILTER_gearPromptGet(), 1);
    post(UI_BUTTON_CONFIRM);
    EXPECT_TRUE(logged("maint 1 26"));
    ticks(300);
    EXPECT_FALSE(logged("maint 1 22"));
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    ticks(100);
    EXPECT_TRUE(logged("maint 1 22"));
    post(FILTER_GOTO_IDLE_SIG);
    EXPECT_EQ(FILTER_gearPromptGet(), 0);
}

// The board asks for a pad change at the vat-full question: the maintenance
// panel closes, the vat goes off, the set point comes back and the pad change
// runs on the filtration screen.
TEST_F(SequenceTest, APadChangeDuringTheRefill)
{
    accepted(WHICH_FILTER__MAINT);  // stores the vat's set point
    publish(FIB_FILLING_SIG);
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);  // during filling: taken, nothing
    EXPECT_FALSE(logged("maint close 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    clear();
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
    EXPECT_TRUE(logged("maint close 1"));
    EXPECT_TRUE(logged("turn off 1"));
    EXPECT_TRUE(logged("aif stop"));
    EXPECT_TRUE(logged("set point 1 350"));
    EXPECT_TRUE(logged("overlay 6 vat 1 mode 1"));
    EXPECT_EQ(fm.triggerMode(), 1U);
}

// ---- change filter pad ---------------------------------------------------------------------------

// From idle (311): the alert tune follows the pan switch, the reset check
// asks for a board reset while a vat is not in filter mode, the vat-full
// answer ends it.
TEST_F(SequenceTest, PadChangeFromIdleWithThePanInAndOut)
{
    g.vat_state = {6, 6};
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
    EXPECT_TRUE(logged("overlay 6 vat 0 mode 1"));
    EXPECT_TRUE(logged("pad mode 1"));
    EXPECT_TRUE(logged("filter mode 1"));
    EXPECT_TRUE(logged("filter mode 0"));
    EXPECT_TRUE(fm.tuneHeld(TUNE_PAN));
    EXPECT_EQ(g.filter_busy, 1U);
    struct Step {
        std::uint32_t pan;
        bool tune;
    };
    for (const Step& s : {Step{1, false}, Step{1, false}, Step{0, true}, Step{1, false}}) {
        NVM_paramSetValue(FILTER_PAN_SWITCH, s.pan);
        ticks(100);
        EXPECT_EQ(fm.tuneHeld(TUNE_PAN), s.tune) << s.pan;
    }
    EXPECT_TRUE(can.frames(ID_RESET).empty());
    g.vat_state[1] = 3;
    ticks(100);
    EXPECT_EQ(can.frames(ID_RESET).size(), 1U);
    g.vat_state[1] = 6;
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    publish(260);
    EXPECT_TRUE(logged("overlay 7 vat 0 mode 1"));
    publish(310);
    EXPECT_TRUE(logged("overlay 8 vat 0 mode 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_EQ(fm.triggerMode(), 0U);
    EXPECT_TRUE(logged("overlay 9 vat 0 mode 0"));
    clear();
    tpmDisplayPending.store(1);
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    EXPECT_TRUE(logged("restore 0 mode 0"));
    EXPECT_TRUE(logged("e41 032"));
    EXPECT_TRUE(logged("dispose exit"));
    EXPECT_TRUE(logged("pad mode 0"));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
}

// The alert stopped by the pan out is not stopped again when the state ends:
// another machine's alert keeps sounding.
TEST_F(SequenceTest, PadChangeEndsWithoutStoppingATuneItDoesNotHold)
{
    g.vat_state = {6, 6};
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    ticks(100);
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
    EXPECT_EQ(padAlertTuneOn.load(), 0);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
}

// Air at the oil sensor in the first step: answered no, the view restored
// and filter mode left on both vats, idle.
TEST_F(SequenceTest, PadChangeAirAtTheOilSensorAnswersNo)
{
    g.vat_state = {6, 6};
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
    clear();
    g.air = 1;
    ticks(100);
    EXPECT_EQ(answers(), Answers{2});
    EXPECT_TRUE(logged("restore 0 mode 1"));
    EXPECT_TRUE(logged("filter mode end 1"));
    EXPECT_TRUE(logged("filter mode end 0"));
    EXPECT_TRUE(idle());
}

// The instruction pages: choice 1 stops the board's pad sequence (15) and
// opens page 1; next and back move between pages; next on page 3 stops it
// again and returns to the first step.
TEST_F(SequenceTest, PadChangeInstructionPages)
{
    g.vat_state = {6, 6};
    publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
    clear();
    const std::pair<QSignal, const char*> steps[] = {
        {FILTER_ERROR_CHOICE1_SIG, "overlay 11 vat 0 mode 1"}, {FILTER_ERROR_CHOICE2_SIG, "overlay 12 vat 0 mode 1"},
        {FILTER_ERROR_CHOICE2_SIG, "overlay 13 vat 0 mode 1"}, {FILTER_ERROR_CHOICE3_SIG, "overlay 12 vat 0 mode 1"},
        {FILTER_ERROR_CHOICE2_SIG, "overlay 13 vat 0 mode 1"}, {FILTER_ERROR_CHOICE2_SIG, "overlay 6 vat 0 mode 1"},
    };
    for (const auto& [sig, shown] : steps) {
        g.log.clear();
        post(sig);
        EXPECT_TRUE(logged(shown)) << shown;
    }
    EXPECT_EQ(requests(), (Requests{{15, 2}, {15, 2}}));
    EXPECT_TRUE(fm.tuneHeld(TUNE_PAN));
}

// The two cancels: at the first step through the vat-off state (a pad change
// of the filter side leaves the vat on), at the vat-full question through the
// vat-off-and-answer state; each restores the view after 1 s and goes idle.
TEST_F(SequenceTest, PadChangeCancelsThroughTheVatOffStates)
{
    struct Case {
        const char* name;
        bool atVatFull;
        std::uint32_t mode;
        Answers sent;
        bool vatOff;
        const char* restore;
    };
    const Case cases[] = {
        {"first step, filter side", false, 1, {2}, false, "restore 0 mode 1"},
        {"first step, vat's own", false, 0, {2}, true, "restore 1 mode 0"},
        {"vat full", true, 0, {2}, true, "restore 0 mode 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.vat_state = {6, 6};
        if (c.mode == 0 && !c.atVatFull) {
            fm.whichFilterSet(WHICH_FILTER__MAINT);
            accepted(WHICH_FILTER__MAINT, 1, 0);
            publish(FIB_FILLING_SIG);
            publish(FIB_BUTTON_REQUEST_SIG);
            post(FILTER_PAD_CHANGE_START_SIG);  // as posted with trigger mode 0
        } else {
            publish(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        }
        if (c.atVatFull)
            publish(FIB_BUTTON_REQUEST_SIG);
        clear();
        post(UI_BUTTON_CANCEL);
        EXPECT_EQ(logged("vat off " + n(c.atVatFull ? 0 : 1)), c.vatOff);
        ticks(99);
        EXPECT_FALSE(logged(c.restore));
        EXPECT_EQ(answers(), c.atVatFull ? Answers{} : c.sent);
        ticks(1);
        EXPECT_TRUE(logged(c.restore));
        EXPECT_EQ(answers(), c.sent);
        EXPECT_TRUE(idle());
        EXPECT_EQ(logged("e41 032"), c.atVatFull);
    }
}

// ---- oil in the pan ------------------------------------------------------------------------------

// Oil in the pan while the pan is out: the vat is switched off and waited
// for, then the insert-pan step, then the first question once the pan is in
// and the valve board free.
TEST_F(SequenceTest, OilInPanWithThePanOutWaitsForTheVatAndThePan)
{
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    g.vat_status[1] = 3;
    publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_EQ(oilInPanSequence.load(), 1);
    ticks(200);
    EXPECT_FALSE(logged("fill from pan 1 6"));
    g.vat_status[1] = 0;
    ticks(20);
    EXPECT_TRUE(logged("fill from pan 1 6"));
    EXPECT_EQ(g.view[1], 11);
    g.vib_busy = 1;
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    ticks(50);
    EXPECT_FALSE(logged("fill from pan 1 0"));
    g.vib_busy = 0;
    ticks(10);
    EXPECT_TRUE(logged("fill from pan 1 0"));
    EXPECT_TRUE(fm.tuneHeld(TUNE_PAN));
    EXPECT_EQ(oilInPanSequence.load(), 0);
}

// Oil in the pan with the pan in: returned to the vat. The question's
// answers go to the board; the filling count-down; oil in the pan again at
// the vat-full question asks again; the board's complete ends it with the
// view back.
TEST_F(SequenceTest, OilInPanReturnedToTheVat)
{
    g.view[1] = 5;
    publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_EQ(fm.vatPanelFlag(1), 1);
    ticks(20);
    EXPECT_TRUE(logged("fill from pan 1 0"));
    EXPECT_EQ(fm.vatPanelFlag(1), 0);
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 90);
    publish(FIB_FILLING_SIG);
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
    EXPECT_TRUE(logged("fill from pan 1 2"));
    seconds(1);
    EXPECT_TRUE(logged("fill time 1 89"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("fill from pan 1 3"));
    clear();
    publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
    EXPECT_TRUE(logged("fill from pan 1 0"));
    publish(FIB_FILLING_SIG);
    publish(FIB_BUTTON_REQUEST_SIG);
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("fill from pan close 1"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(g.view[1], 5);
}

// The pump does not fill at the vat-full question: E41 raised and recorded,
// the sequence ends.
TEST_F(SequenceTest, OilInPanPumpNotFillingRaisesE41)
{
    publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
    ticks(20);
    publish(FIB_FILLING_SIG);
    publish(FIB_BUTTON_REQUEST_SIG);
    clear();
    publish(FIB_PUMP_NOT_FILLING_SIG);
    EXPECT_TRUE(logged("e41 021"));
    EXPECT_TRUE(logged("error 8 kind 0"));
    EXPECT_TRUE(logged("fill from pan close 1"));
    EXPECT_TRUE(idle());
}

// The oil-level sensor failed: at the board's complete the failure question;
// the service passcode clears the failure; refused, back to the question;
// declined, E43 for the vat and its counters reloaded.
TEST_F(SequenceTest, OilInPanOilSensorFailureThroughThePasscodeAndItsRefusal)
{
    struct Case {
        const char* name;
        std::vector<QSignal> buttons;
        bool cleared, e43;
    };
    const Case cases[] = {
        {"passcode accepted", {UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM}, true, false},
        {"passcode refused, then declined", {UI_BUTTON_CONFIRM, UI_BUTTON_CANCEL, UI_BUTTON_CANCEL}, false, true},
        {"declined", {UI_BUTTON_CANCEL}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(OIL_SENSOR_FAIL_FLAG_RIGHT, 1);
        NVM_paramSetValue(OIL_SENSOR_FAIL_COUNT_RIGHT, 6);
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, 3);
        publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        ticks(20);
        publish(FIB_FILLING_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
        clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_TRUE(logged("fill from pan 1 10"));
        EXPECT_EQ(fm.oilSensorFail(), 1);
        for (QSignal b : c.buttons)
            post(b);
        EXPECT_EQ(logged("passcode 1"), c.buttons.size() > 1);
        EXPECT_EQ(count("fill from pan 1 10"), c.buttons.size() == 3 ? 2U : 1U);
        EXPECT_TRUE(idle());
        EXPECT_EQ(NVM_paramGetValue(OIL_SENSOR_FAIL_FLAG_RIGHT), c.cleared ? 0U : 1U);
        EXPECT_EQ(NVM_paramGetValue(OIL_SENSOR_FAIL_COUNT_RIGHT), c.cleared ? 0U : 6U);
        EXPECT_EQ(logged("error 15 kind 1"), c.e43);
        if (c.e43) {
            EXPECT_NE(NVM_paramGetValue(COOKS_TO_FILTER_RELOAD_RIGHT), 3U);
        }
    }
}

// ---- pan to waste --------------------------------------------------------------------------------

// From the filter menu: the pan out shows "INSERT PAN" once, the pan in the
// first question; a cancel stops the board's sequence with kind 3.
TEST_F(SequenceTest, PanToWasteFirstQuestionAndItsCancel)
{
    g.view[1] = 5;
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    accepted(WHICH_FILTER__PAN_TO_WASTE);
    EXPECT_EQ(g.view[1], 13);
    ticks(100);
    EXPECT_EQ(count("ptw 1 1"), 1U);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    ticks(25);
    EXPECT_TRUE(logged("ptw 1 0"));
    clear();
    post(UI_BUTTON_CANCEL);
    EXPECT_EQ(requests(), (Requests{{3, 2}}));
    EXPECT_TRUE(logged("ptw close 1"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(g.view[1], 5);
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 350U);
}

// Confirmed: one request of kind 12 however often pressed; the bulk-tank
// question takes the heat down and back; the disposing count-down sends the
// completion after 240 s; the board's complete ends it.
TEST_F(SequenceTest, PanToWasteBulkTankAndDisposing)
{
    NVM_paramSetValue(SET_POINT_RIGHT, 340);
    accepted(WHICH_FILTER__PAN_TO_WASTE);
    ticks(25);
    clear();
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CANCEL);
    EXPECT_EQ(requests(), (Requests{{12, 1}}));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("ptw 1 2"));
    EXPECT_TRUE(logged("heat 1 0"));
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(answers(), Answers{1});
    clear();
    publish(FIB_DISPOSING_SIG);
    EXPECT_TRUE(logged("set point 1 350"));
    EXPECT_TRUE(logged("ptw 1 4"));
    seconds(1);
    EXPECT_TRUE(logged("ptw time 1 239"));
    seconds(238);
    EXPECT_TRUE(requests().empty());
    seconds(1);
    EXPECT_TRUE(logged("ptw time 1 0"));
    EXPECT_EQ(requests(), (Requests{{15, 2}}));
    seconds(1);
    EXPECT_EQ(g.log.back(), "ptw time 1 239");
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("ptw close 1"));
    EXPECT_TRUE(idle());
}

// The oil-level sensor failed: held on "SYSTEM ERROR FIXED?" until two
// confirms, which clear the failure.
TEST_F(SequenceTest, PanToWasteOilSensorHoldNeedsTwoConfirms)
{
    NVM_paramSetValue(OIL_SENSOR_FAIL_FLAG_RIGHT, 1);
    NVM_paramSetValue(OIL_SENSOR_FAIL_COUNT_RIGHT, 6);
    accepted(WHICH_FILTER__PAN_TO_WASTE);
    ticks(25);
    post(UI_BUTTON_CONFIRM);
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("fill from pan 1 10"));
    post(UI_BUTTON_CONFIRM);
    EXPECT_FALSE(idle());
    post(UI_BUTTON_CANCEL);  // back to the question
    EXPECT_EQ(count("fill from pan 1 10"), 2U);
    post(UI_BUTTON_CONFIRM);
    post(UI_BUTTON_CONFIRM);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(logged("ptw close 1"));
    EXPECT_EQ(NVM_paramGetValue(OIL_SENSOR_FAIL_FLAG_RIGHT), 0U);
    EXPECT_EQ(NVM_paramGetValue(OIL_SENSOR_FAIL_COUNT_RIGHT), 0U);
}

// From oil in the pan: the board's button request at the first question goes
// to pan to waste, its next one to the bulk-tank question.
TEST_F(SequenceTest, PanToWasteFromOilInPan)
{
    publish(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
    ticks(20);
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("fill from pan 1 4"));
    EXPECT_FALSE(fm.tuneHeld(TUNE_PAN));
    clear();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(logged("ptw 1 2"));
    EXPECT_EQ(g.view[1], 13);
    publish(FIB_DISPOSING_SIG);
    seconds(1);
    EXPECT_TRUE(logged("ptw time 1 239"));
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("ptw close 1"));
    EXPECT_TRUE(idle());
}

}  // namespace
