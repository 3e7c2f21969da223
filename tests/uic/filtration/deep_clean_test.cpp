// The deep-clean machines in the deterministic framework, their world
// recorded and their CAN frames captured: the instance rule, the idle starts,
// the stops of the vat manager and of a pulled pan, the filter blockers and
// the resume of timed steps, the drain water back, the disposal-unit road
// step by step (oil saved, oil disposed of, FRYER_TYPE 1) and the boil-out.

#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "can/gateway_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "filtration/devices/valve_control.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
constexpr std::uint32_t ID_CLEAN_STATUS = 0x26;
constexpr std::uint32_t ID_MANUAL = 0x105;
constexpr std::uint8_t LEFT_BIT = 0x40;

struct World {
    std::array<std::uint8_t, 2> vat_state{0, 0};
    std::array<std::uint8_t, 2> vat_status{0, 0};
    std::array<std::uint16_t, 4> valve{1, 1, 1, 1};  // 1 closed, 2 open
    std::array<std::uint8_t, 2> oib{2, 2};
    std::uint8_t pan_out = 0;
    std::uint8_t hose = 0;
    std::uint8_t hose_valve = 2;
    std::uint8_t dispose_valve = 2;
    std::uint16_t boil_time = 3;
    std::uint8_t caddy = 0;
    std::uint8_t main_vat = 1;
    std::uint8_t valve_error = 0;
    std::uint8_t split = 0;
    std::vector<std::string> log;
};
World g;

void note(std::string s) { g.log.push_back(std::move(s)); }
std::string n(unsigned v) { return std::to_string(v); }

DeepCleanServices test_services()
{
    DeepCleanServices s = DEEP_CLEAN_programServices();
    s.show = [](std::uint8_t v, std::uint32_t step) { note("show " + n(v) + " " + n(step)); };
    s.show_time = [](std::uint8_t, std::uint32_t t) { note("time " + n(t)); };
    s.restore = [](std::uint8_t v) { note("restore " + n(v)); };
    s.close = [](std::uint8_t v) { note("close " + n(v)); };
    s.filter_countdown_reset = [](std::uint8_t v) { note("countdown " + n(v)); };
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.vat_status = [](std::uint8_t v) { return g.vat_status.at(v); };
    s.switch_vat_off = [](std::uint8_t v) { note("vat off " + n(v)); };
    s.filter_mode_enter = [](std::uint8_t v) { note("filter mode " + n(v)); };
    s.filter_mode_exit = [](std::uint8_t v) { note("filter mode exit " + n(v)); };
    s.vat_set_point = [](std::uint8_t v, std::uint16_t d) { note("set point " + n(v) + " " + n(d)); };
    s.vat_reinit = [](std::uint8_t v) { note("reinit " + n(v)); };
    s.view_state_set = [](std::uint8_t v, std::uint8_t st) { note("view " + n(v) + " " + n(st)); };
    s.filter_busy_set = [](std::uint32_t on) { note("busy " + n(on)); };
    s.any_valve_error = [] { return g.valve_error; };
    s.split_fryer = [] { return g.split; };
    s.sib_cleaning_setup = [](std::uint8_t v) { note("sib cleaning " + n(v)); };
    s.sib_v_relay_off = [](std::uint8_t v) { note("v relay off " + n(v)); };
    s.valve_status = [](std::uint8_t valve) { return g.valve.at(valve); };
    s.oib_state = [](std::uint8_t v) { return g.oib.at(v); };
    s.vib_output_drive = [](std::uint8_t o, std::uint8_t on) { note("output " + n(o) + " " + n(on)); };
    s.valve_control_post = [](QEvt const* e) {
        note(std::string(e->sig == VALVE_OPEN_REQ_SIG ? "valves open " : "valves close ") +
             n(ValveRequest.valveSet.load()));
    };
    s.pan_out = [] { return g.pan_out; };
    s.wash_down_hose = [] { return g.hose; };
    s.hose_valve_state = [] { return g.hose_valve; };
    s.dispose_valve_state = [] { return g.dispose_valve; };
    s.boil_out_time = [] { return g.boil_time; };
    s.caddy_type = [] { return g.caddy; };
    s.main_post = [](QEvt const* e) { note("main " + n(e->sig)); };
    s.main_vat = [] { return g.main_vat; };
    s.tune = [](std::uint32_t t, std::uint8_t on) { note("tune " + n(t) + " " + n(on)); };
    s.oil_life_reset = [](std::uint8_t v) { note("oil life reset " + n(v)); };
    s.dispose_record = [](std::uint8_t v) { note("disposal recorded " + n(v)); };
    return s;
}
const DeepCleanServices kServices = test_services();

class DeepCleanTest : public ::testing::Test {
protected:
    DeepCleanTest()
    {
        nvm_reset_memory();
        g = World{};
        for (auto* a : {&inBoilOut_l, &inBoilOut_r, &isSavingOil, &stepTimerRestart, &Filtration_State})
            a->store(0);
        for (auto& f : DeepClean_stopRequested)
            f.store(0);
        for (auto& f : DeepClean_running)
            f.store(0);
        for (auto& f : panWatch)
            f.store(1);
        panExpected.store(2);
        panExpectedLeft.store(2);
        FILTER_deepCleanExitAllowedSet(1, 1);
        fw.start(dc1, 19, 16);
        fw.start(dc0, 20, 16);
        fw.settle();
        clear();
    }
    ~DeepCleanTest() override { nvm_reset_memory(); }

    void clear()
    {
        can.clear();
        g.log.clear();
    }
    static QEvt const* bare(QSignal sig) { return filtration_test::bare_event(sig); }
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig, DeepClean& to) { filtration_test::post_settled(fw, to, sig); }
    void post(QSignal sig) { post(sig, dc1); }
    void confirm() { post(UI_BUTTON_CONFIRM); }
    void cancel() { post(UI_BUTTON_CANCEL); }
    void seconds(unsigned k)
    {
        for (unsigned i = 0; i < k; ++i)
            publish(TICK_1S_SIG);
    }
    void request(std::uint32_t type, DeepClean& to)
    {
        QACTIVE_POST(&to, qf::new_event<FilterKindEvt>(FILTER_SERVICE_REQUEST_SIG, type));
        fw.settle();
    }
    void request(std::uint32_t type) { request(type, dc1); }
    void pan(bool out)
    {
        g.pan_out = out ? 1 : 0;
        NVM_paramSetValue(FILTER_PAN_SWITCH, g.pan_out);
    }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    std::size_t count(const std::string& s) const
    {
        return static_cast<std::size_t>(std::count(g.log.begin(), g.log.end(), s));
    }
    // The last panel step shown (-1 none).
    int lastStep() const
    {
        for (auto it = g.log.rbegin(); it != g.log.rend(); ++it)
            if (it->rfind("show ", 0) == 0)
                return std::stoi(it->substr(it->rfind(' ') + 1));
        return -1;
    }
    // Filter requests as "type value" (" L" for the left-vat bit).
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_FILTER_REQUEST))
            out.push_back(n(m.data[1]) + " " + n(m.data[2]) + ((m.data[0] & LEFT_BIT) != 0 ? " L" : ""));
        return out;
    }
    std::vector<std::string> statuses() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_CLEAN_STATUS))
            out.push_back(n(m.data[2]) + " " + n(static_cast<unsigned>(m.data[3] | (m.data[4] << 8))));
        return out;
    }
    std::vector<std::string> manual() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_MANUAL))
            out.push_back(n(m.data[1] & 0x0F) + " " + n(m.data[1] >> 4) + " " + n(m.data[2]) + " " + n(m.data[3]));
        return out;
    }

    // A new deep clean of vat 1 up to the save-oil question.
    void toSaveOil()
    {
        request(9);
        fw.tick(25);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
    // Saving the oil, up to the draining step (drain valve open).
    void toDraining()
    {
        toSaveOil();
        confirm();
        pan(true);
        fw.tick(25);
        confirm();  // pan empty
        pan(false);
        fw.tick(100);
        confirm();  // drain to the filter pan
        post(VALVES_OPEN_DONE);
    }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    DeepClean dc1{1, &kServices};
    DeepClean dc0{0, &kServices};
};

// ---- instances ------------------------------------------------------------------------------------

// Instance 0 serves only vat 0 of a split fryer; every other request reaches
// instance 1. The hand-off writes the vat into the instance it posts to.
TEST_F(DeepCleanTest, TheInstanceRule)
{
    struct Case {
        std::uint32_t lib_size;
        std::uint8_t vat;
        DeepClean* expected;
    };
    const Case cases[] = {{0, 0, &dc1}, {0, 1, &dc1}, {1, 0, &dc0}, {1, 1, &dc1}, {1, 7, &dc1}};
    for (const Case& c : cases) {
        NVM_paramSetValue(VAT_LIB_SIZE, c.lib_size);
        EXPECT_EQ(DeepClean_getAO(c.vat), static_cast<QActive*>(c.expected)) << c.lib_size << " " << unsigned(c.vat);
    }
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    DeepClean_vatSet(0);
    EXPECT_EQ(dc0.vat(), 0u);
    EXPECT_EQ(dc1.vat(), 1u);
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    DeepClean_vatSet(0);
    EXPECT_EQ(dc1.vat(), 0u) << "one vat: the single instance serves the requested vat";
    DeepClean_vatSet(1);
    EXPECT_EQ(DEEP_CLEAN_idleGet(&dc1), 1u);
    EXPECT_EQ(DEEP_CLEAN_idleGet(nullptr), 1u) << "a missing machine is idle";
}

// The main machine's hand-off for a left-vat deep clean on a split fryer
// starts instance 0 (and only it), which drives the left vat.
TEST_F(DeepCleanTest, ALeftVatRequestOnASplitFryerReachesInstanceZero)
{
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    g.split = 1;
    FILTER_MAIN_programServices().deep_clean_request(9, 0, 0);
    fw.settle();
    EXPECT_FALSE(dc0.idle());
    EXPECT_TRUE(dc1.idle());
    fw.tick(25);
    EXPECT_TRUE(logged("show 0 0"));
    EXPECT_EQ(inBoilOut_l.load(), 1u);
    EXPECT_EQ(inBoilOut_r.load(), 0u);
    post(UI_BUTTON_CONFIRM, dc0);
    EXPECT_EQ(requests(), (std::vector<std::string>{"9 1 L"}));
}

// ---- idle ---------------------------------------------------------------------------------------------

TEST_F(DeepCleanTest, IdleStartsByRequestTypeAndWasteType)
{
    struct Case {
        std::uint32_t type;
        std::uint32_t waste;
        bool starts;
        std::vector<std::string> reqs;
        std::size_t ends;
    };
    const Case cases[] = {
        {9, 0, true, {}, 0},        // disposal unit
        {5, 0, false, {}, 0},       // not a deep clean: ignored
        {9, 4, false, {"9 2"}, 1},  // nothing serves it: cancelled, the main machine told
        {9, 255, false, {"9 2"}, 1},
    };
    for (const Case& c : cases) {
        clear();
        NVM_paramSetValue(WASTE_OIL_TYPE, c.waste);
        request(c.type);
        EXPECT_EQ(!dc1.idle(), c.starts) << c.type << "/" << c.waste;
        EXPECT_EQ(dc1.requestType(), c.type);
        EXPECT_EQ(requests(), c.reqs) << c.type << "/" << c.waste;
        EXPECT_EQ(count("main 705"), c.ends) << c.type << "/" << c.waste;
        if (c.starts) {
            EXPECT_TRUE(logged("view 1 14"));
            EXPECT_EQ(inBoilOut_r.load(), 1u);
            EXPECT_EQ(Filtration_State.load(), 1u);
            publish(FIB_RESET_ANSWER_2_SIG);
            EXPECT_TRUE(dc1.idle());
        }
    }
    EXPECT_EQ(NVM_dailyStatsGetValue(7), 3u) << "each deep-clean request is counted";
}

// A deep clean the board asks for resumes at the solution-removed question.
TEST_F(DeepCleanTest, TheResumedDeepCleanAsksWhetherTheSolutionIsRemoved)
{
    g.vat_status[1] = 0;
    post(FIB_DEEP_CLEAN_REQUEST_SIG);
    EXPECT_EQ(dc1.resumeMode(), 1u);
    EXPECT_TRUE(logged("busy 1"));
    EXPECT_TRUE(logged("filter mode 1"));
    fw.tick(25);
    EXPECT_EQ(lastStep(), 18);
    EXPECT_EQ(statuses().back(), "61 0");
    confirm();
    EXPECT_EQ(lastStep(), 58) << "the drain water back";
    EXPECT_TRUE(logged("valves open 4"));
}

// A vat that is on is switched off first; the question follows on the
// second tick.
TEST_F(DeepCleanTest, AVatThatIsOnIsSwitchedOffFirst)
{
    g.vat_status[1] = 3;
    g.vat_state[1] = 3;
    request(9);
    fw.tick(25);
    EXPECT_TRUE(logged("vat off 1"));
    g.vat_status[1] = 0;
    seconds(1);
    EXPECT_EQ(lastStep(), -1);
    seconds(1);
    EXPECT_EQ(lastStep(), 0);
}

// ---- stops ------------------------------------------------------------------------------------------

// The vat manager's stop: the pump off, and the board told at once with the
// vat's own drain closed, else after the drain is driven closed. The left
// vat's drain is output and valve 2, the right vat's 0.
TEST_F(DeepCleanTest, TheVatManagersStopClosesOnlyThatVatsDrain)
{
    struct Case {
        std::uint8_t vat;
        std::uint16_t drain;
        bool confirmed;
        bool at_once;
        bool handled;
    };
    const Case cases[] = {
        {1, 1, false, true, true}, {1, 1, true, true, true}, {1, 2, true, false, true}, {1, 0, true, false, true},
        {1, 3, true, false, false}, {0, 1, true, true, true}, {0, 2, true, false, true}, {0, 0, false, false, true},
    };
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    g.split = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vat) + " drain " + std::to_string(c.drain));
        DeepClean& dc = c.vat == 0 ? dc0 : dc1;
        const std::uint8_t drainValve = c.vat == 0 ? 2 : 0;
        g.valve = {1, 1, 1, 1};
        request(9, dc);
        fw.tick(25);
        if (c.confirmed)
            post(FIB_REQUEST_ACCEPTED_SIG, dc);
        clear();
        g.valve[drainValve] = c.drain;
        post(c.vat == 0 ? VAT_DEEP_CLEAN_STOP_LEFT_SIG : VAT_DEEP_CLEAN_STOP_RIGHT_SIG, dc);
        EXPECT_EQ(manual(), (std::vector<std::string>{"4 4 0 4"}));
        const std::string stop = std::string(c.confirmed ? "9 3" : "9 2") + (c.vat == 0 ? " L" : "");
        if (!c.handled) {
            EXPECT_FALSE(dc.idle());
            EXPECT_TRUE(requests().empty());
            publish(FIB_RESET_ANSWER_2_SIG);
            continue;
        }
        if (c.at_once) {
            EXPECT_TRUE(dc.idle());
            EXPECT_EQ(requests(), (std::vector<std::string>{stop}));
            continue;
        }
        EXPECT_FALSE(dc.idle());
        fw.tick(200);
        EXPECT_EQ(g.log.back(), "output " + n(drainValve) + " 0");
        EXPECT_FALSE(logged("output " + n(2 - drainValve) + " 0")) << "the other vat's drain stays";
        fw.tick(500);
        EXPECT_FALSE(dc.idle()) << "drain not closed yet";
        g.valve[drainValve] = 1;
        fw.tick(500);
        EXPECT_TRUE(dc.idle());
        EXPECT_EQ(requests(), (std::vector<std::string>{std::string("9 3") + (c.vat == 0 ? " L" : "")}));
        EXPECT_EQ((c.vat == 0 ? inBoilOut_l : inBoilOut_r).load(), 0u);
    }
}

// A pulled pan stops the deep clean once, only while the pan is expected in;
// an open drain is driven closed first (the left vat's own drain).
TEST_F(DeepCleanTest, APulledPanStopsTheDeepCleanOncePerSequence)
{
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    g.split = 1;
    g.vat_state = {3, 3};
    for (std::uint8_t v : {0, 1}) {
        SCOPED_TRACE(v);
        DeepClean& dc = v == 0 ? dc0 : dc1;
        auto& expected = v == 0 ? panExpectedLeft : panExpected;
        const QSignal sig = v == 0 ? DEEP_CLEAN_PAN_LEFT_SIG : DEEP_CLEAN_PAN_RIGHT_SIG;
        const std::uint8_t drain = v == 0 ? 2 : 0;
        // Drain closed: at once.
        request(9, dc);
        clear();
        pan(true);
        expected.store(2);
        post(sig, dc);
        EXPECT_FALSE(dc.idle()) << "the pan is not expected";
        expected.store(0);
        post(sig, dc);
        EXPECT_TRUE(dc.idle());
        EXPECT_EQ(requests(), (std::vector<std::string>{std::string("9 3") + (v == 0 ? " L" : "")}));
        EXPECT_TRUE(logged("restore " + n(v)));
        EXPECT_TRUE(logged("vat off " + n(v)));
        EXPECT_EQ(DeepClean_stopRequested[v].load(), 1u);
        // Drain open: closed first, then the stop.
        DeepClean_stopRequested[v].store(0);
        request(9, dc);
        EXPECT_EQ(DeepClean_stopRequested[v].load(), 0u) << "cleared when a sequence starts";
        clear();
        expected.store(0);
        g.valve[drain] = 2;
        post(sig, dc);
        EXPECT_EQ(panWatch[v].load(), 0u);
        fw.tick(200);
        EXPECT_TRUE(logged("output " + n(drain) + " 0"));
        fw.tick(500);
        EXPECT_TRUE(dc.idle());
        EXPECT_EQ(panWatch[v].load(), 1u);
        EXPECT_EQ(requests().size(), 1u);
        // A second pan event of the same sequence is ignored.
        request(9, dc);
        DeepClean_stopRequested[v].store(1);
        expected.store(0);
        clear();
        post(sig, dc);
        EXPECT_FALSE(dc.idle());
        publish(FIB_RESET_ANSWER_2_SIG);
        g.valve[drain] = 1;
        expected.store(2);
    }
}

// A board reset, error, a configuration or the board lost from the bus ends
// a running deep clean through the super-state exits, each sending the end
// notification.
TEST_F(DeepCleanTest, BoardResetsErrorsAndAConfigurationEndIt)
{
    for (QSignal sig : {FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG,
                        SYSTEM_CONFIG_SIG, FIB_ERROR_SIG}) {
        request(9);
        clear();
        publish(sig);
        EXPECT_TRUE(dc1.idle()) << sig;
        EXPECT_EQ(count("main 705"), 2u) << sig << ": the variant's exit and the deep clean's";
        EXPECT_EQ(inBoilOut_r.load(), 0u);
        EXPECT_EQ(DeepClean_running[1].load(), 0u);
    }
}

// ---- blockers ---------------------------------------------------------------------------------------

TEST_F(DeepCleanTest, TheBlockerCheck)
{
    struct Case {
        std::uint8_t pan_out, hose, hose_valve, dispose_valve, waste;
        std::uint8_t result;
        std::uint16_t bits;
        std::uint32_t kind;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 0, 0, 0x00, 0},
        {1, 0, 0, 2, 0, 1, 0x02, 1},  // pan out
        {0, 1, 1, 2, 0, 1, 0x20, 5},  // hose valve open
        {0, 1, 0, 2, 0, 1, 0x20, 5},  // hose valve in neither position
        {0, 1, 2, 2, 0, 0, 0x00, 0},  // hose valve closed
        {0, 0, 0, 1, 0, 0, 0x00, 0},  // dispose valve open: no blocker for the disposal unit
        {0, 0, 0, 1, 1, 1, 0x08, 3},  // bulk: expected closed
        {1, 1, 1, 1, 1, 1, 0x2A, 1},  // three at once: the pan's prompt first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // A disposal-unit start sets the step's checks (pan, dispose valve
        // closed); a later start takes the waste type.
        NVM_paramSetValue(WASTE_OIL_TYPE, 0);
        request(9);
        publish(FIB_RESET_ANSWER_2_SIG);
        NVM_paramSetValue(WASTE_OIL_TYPE, c.waste);
        if (c.waste != 0)
            request(9);
        g = World{};
        dc1.checkBlockers();
        g.pan_out = c.pan_out;
        g.hose = c.hose;
        g.hose_valve = c.hose_valve;
        g.dispose_valve = c.dispose_valve;
        EXPECT_EQ(dc1.checkBlockers(), c.result);
        EXPECT_EQ(dc1.blockerBits(), c.bits);
        EXPECT_EQ(dc1.blockerKind(), c.kind);
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

// The wash-down hose valve's switch pair comes with the gateway's status
// frame (0x600: bit 0 closed, bit 1 open); the program's blocker input reads
// it, and only a closed valve lets a fitted hose's deep clean go on.
TEST_F(DeepCleanTest, TheGatewayStatusFrameIsTheHoseValveBlockerInput)
{
    struct Case {
        std::uint8_t bits;
        std::uint8_t pair;  // 1 open, 2 closed, 0 neither
        std::uint8_t blocked;
    };
    const Case cases[] = {
        {0x01, 2, 0},  // closed
        {0x02, 1, 1},  // open
        {0x00, 0, 1},  // between
        {0x03, 0, 1},  // both switches: no position
        {0xFD, 2, 0},  // the other bits are not the pair's
    };
    const DeepCleanServices& program = DEEP_CLEAN_programServices();
    NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        CanRxFrame f;
        f.id = 0x600;
        f.dlc = 1;
        f.data[0] = c.bits;
        CAN_Receive_Gateway_Status(&f);
        EXPECT_EQ(program.wash_down_hose(), 1);
        EXPECT_EQ(program.hose_valve_state(), c.pair);
        g.hose = program.wash_down_hose();
        g.hose_valve = program.hose_valve_state();
        EXPECT_EQ(dc1.checkBlockers(), c.blocked);
        EXPECT_EQ(dc1.blockerKind(), c.blocked != 0 ? DC_BLOCKER_HOSE : DC_BLOCKER_NONE);
    }
}

// Two blockers at once: the first one's prompt, then the second's as soon
// as the first clears; the drain is closed while blocked and reopened after.
TEST_F(DeepCleanTest, BlockedAndUnblockWithTheDrainHeldOpen)
{
    toDraining();
    seconds(20);
    EXPECT_EQ(dc1.remainingTime(), 20u);
    clear();
    g.pan_out = 1;
    g.hose = 1;
    g.hose_valve = 1;
    seconds(1);
    EXPECT_EQ(lastStep(), 8) << "the pan's prompt";
    EXPECT_TRUE(logged("valves close 0")) << "the drain closed while blocked";
    EXPECT_EQ(dc1.remainingTime(), 21u);
    post(VALVES_CLOSE_DONE);
    g.pan_out = 0;
    fw.tick(100);
    EXPECT_EQ(lastStep(), 57) << "the hose's prompt follows in the same poll";
    EXPECT_EQ(count("show 1 57"), 1u);
    fw.tick(100);
    EXPECT_EQ(count("show 1 57"), 1u) << "shown once";
    g.hose_valve = 2;
    clear();
    fw.tick(100);
    EXPECT_TRUE(logged("valves open 0"));
    post(VALVES_OPEN_DONE);
    fw.tick(100);
    EXPECT_EQ(lastStep(), 9) << "draining again";
    // The rest of the 35 s: 14 s.
    fw.tick(1399);
    EXPECT_EQ(lastStep(), 9);
    fw.tick(1);
    EXPECT_EQ(lastStep(), 6);
}

// Filling (pump on, drain not held): the pan only switches the pump off and
// on again; the step resumes with its remaining time, or at once when its
// whole length was spent.
TEST_F(DeepCleanTest, FillingBlockedByThePanResumesWithTheTimeLeft)
{
    struct Case {
        unsigned spent;       // seconds filled before the pan is pulled
        unsigned rest_ticks;  // what the resumed step arms
    };
    for (const Case c : {Case{100, 16900}, Case{270, 10}}) {
        SCOPED_TRACE(c.spent);
        request(9);
        stepTimerRestart.store(1);
        post(DC_RESUME_SIGNALS[DC_RESUME_FILLING]);
        EXPECT_EQ(lastStep(), 35);
        seconds(c.spent);
        clear();
        g.pan_out = 1;
        seconds(1);
        EXPECT_EQ(manual(), (std::vector<std::string>{"4 4 0 4"})) << "the pump off";
        EXPECT_FALSE(logged("valves close 0")) << "the filling holds no drain";
        EXPECT_EQ(lastStep(), 8);
        g.pan_out = 0;
        clear();
        fw.tick(100);
        EXPECT_EQ(manual(), (std::vector<std::string>{"4 4 1 4", "4 4 1 4"})) << "on again, and the step's own";
        EXPECT_EQ(lastStep(), 35);
        fw.tick(c.rest_ticks - 1);
        EXPECT_EQ(lastStep(), 35);
        fw.tick(1);
        EXPECT_EQ(lastStep(), 36) << "is the fry pot full?";
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

// ---- drain water back ------------------------------------------------------------------------------

TEST_F(DeepCleanTest, TheDrainWaterBackHoldsTheReturnsOpenForFiveTicks)
{
    post(FIB_DEEP_CLEAN_REQUEST_SIG);
    fw.tick(25);
    confirm();
    clear();
    seconds(3);  // before the open reply: not counted
    post(VALVES_OPEN_DONE);
    seconds(4);
    EXPECT_FALSE(logged("valves close 4"));
    seconds(1);
    EXPECT_TRUE(logged("valves close 4"));
    post(VALVES_CLOSE_DONE);
    EXPECT_EQ(lastStep(), 29) << "the rinse countdown";
}

// ---- the disposal-unit road, step by step ---------------------------------------------------------

enum class Do { Confirm, Cancel, Accepted, PanOut, PanIn, Ticks, Seconds, Opened, Closed, BoardIdle };
struct Row {
    Do what;
    unsigned arg;
    int step;  // last panel step shown after it
};

class DeepCleanRoad : public DeepCleanTest {
protected:
    void walk(const std::vector<Row>& rows)
    {
        int i = 0;
        for (const Row& r : rows) {
            switch (r.what) {
            case Do::Confirm: confirm(); break;
            case Do::Cancel: cancel(); break;
            case Do::Accepted: publish(FIB_REQUEST_ACCEPTED_SIG); break;
            case Do::PanOut: pan(true); break;
            case Do::PanIn: pan(false); break;
            case Do::Ticks: fw.tick(r.arg); break;
            case Do::Seconds: seconds(r.arg); break;
            case Do::Opened: post(VALVES_OPEN_DONE); break;
            case Do::Closed: post(VALVES_CLOSE_DONE); break;
            case Do::BoardIdle: publish(FIB_FILTER_IDLE_SIG); break;
            }
            EXPECT_EQ(lastStep(), r.step) << "row " << i;
            ++i;
        }
    }
};

// Oil saved in the filter pan and pumped back.
TEST_F(DeepCleanRoad, SavingTheOil)
{
    request(9);
    walk({
        {Do::Ticks, 25, 0},      {Do::Confirm, 0, 0},     {Do::Accepted, 0, 30},   {Do::Confirm, 0, 28},
        {Do::PanOut, 0, 28},     {Do::Ticks, 25, 27},     {Do::Confirm, 0, 8},     {Do::Ticks, 100, 8},
        {Do::PanIn, 0, 8},       {Do::Ticks, 100, 54},    {Do::Confirm, 0, 9},     {Do::Opened, 0, 9},
        {Do::Seconds, 35, 9},    {Do::Ticks, 3500, 6},    {Do::Confirm, 0, 58},    {Do::Opened, 0, 58},
        {Do::Seconds, 5, 58},    {Do::Closed, 0, 29},     {Do::Seconds, 10, 29},   {Do::Closed, 0, 28},
        {Do::PanOut, 0, 28},     {Do::Ticks, 25, 15},     {Do::Confirm, 0, 16},    {Do::Seconds, 3, 16},
        {Do::BoardIdle, 0, 17},  {Do::Confirm, 0, 33},    {Do::Ticks, 500, 40},    {Do::Confirm, 0, 9},
        {Do::Confirm, 0, 9},     {Do::Opened, 0, 9},      {Do::Ticks, 1100, 20},   {Do::Confirm, 0, 18},
        {Do::Confirm, 0, 58},    {Do::Opened, 0, 58},     {Do::Seconds, 5, 58},    {Do::Closed, 0, 29},
        {Do::Seconds, 10, 39},   {Do::Confirm, 0, 41},    {Do::Confirm, 0, 31},    {Do::Confirm, 0, 8},
        {Do::PanIn, 0, 8},       {Do::Ticks, 100, 34},    {Do::Confirm, 0, 35},    {Do::Opened, 0, 35},
        {Do::Ticks, 27000, 36},  {Do::Confirm, 0, 28},    {Do::PanOut, 0, 28},     {Do::Ticks, 25, 32},
        {Do::Confirm, 0, 42},    {Do::Confirm, 0, 8},     {Do::PanIn, 0, 8},       {Do::Ticks, 200, 8},
    });
    EXPECT_FALSE(dc1.idle());
    fw.tick(100);
    EXPECT_TRUE(dc1.idle());
    EXPECT_EQ(requests(), (std::vector<std::string>{"9 1", "13 1", "14 1", "9 3"}));
    EXPECT_EQ(manual(), (std::vector<std::string>{"4 4 1 4", "4 0 0 4"}));
    EXPECT_TRUE(logged("valves open 1")) << "RV1 for the oil return";
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_TRUE(logged("filter mode exit 1"));
    EXPECT_FALSE(logged("disposal recorded 1"));
    EXPECT_FALSE(logged("oil life reset 1"));
    EXPECT_EQ(count("main 705"), 3u) << "the finish and both super-state exits";
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
}

// Oil disposed of into the disposal unit; a manual fill at the end.
TEST_F(DeepCleanRoad, DisposingOfTheOil)
{
    request(9);
    walk({
        {Do::Ticks, 25, 0},     {Do::Confirm, 0, 0},    {Do::Accepted, 0, 30},  {Do::Cancel, 0, 45},
        {Do::Cancel, 0, 28},    {Do::PanOut, 0, 28},    {Do::Ticks, 25, 3},     {Do::Ticks, 500, 4},
        {Do::Confirm, 0, 9},    {Do::Opened, 0, 9},     {Do::Ticks, 3500, 6},   {Do::Cancel, 0, 9},
        {Do::Ticks, 3500, 6},   {Do::Confirm, 0, 58},   {Do::Opened, 0, 58},    {Do::Seconds, 5, 58},
        {Do::Closed, 0, 29},    {Do::Seconds, 10, 29},  {Do::Closed, 0, 38},    {Do::Confirm, 0, 27},
        {Do::Confirm, 0, 15},   {Do::Confirm, 0, 16},   {Do::Seconds, 3, 16},   {Do::BoardIdle, 0, 17},
        {Do::PanIn, 0, 17},     {Do::Confirm, 0, 28},   {Do::Ticks, 100, 28},   {Do::PanOut, 0, 28},
        {Do::Ticks, 100, 33},   {Do::Ticks, 500, 40},   {Do::Confirm, 0, 9},    {Do::Opened, 0, 9},
        {Do::Confirm, 0, 18},   {Do::Confirm, 0, 58},   {Do::Opened, 0, 58},    {Do::Seconds, 5, 58},
        {Do::Closed, 0, 29},    {Do::Seconds, 10, 39},  {Do::Confirm, 0, 44},   {Do::Cancel, 0, 32},
        {Do::Confirm, 0, 44},   {Do::Confirm, 0, 21},   {Do::Confirm, 0, 8},    {Do::PanIn, 0, 8},
        {Do::Ticks, 200, 22},   {Do::Confirm, 0, 22},
    });
    fw.tick(100);
    EXPECT_TRUE(dc1.idle());
    EXPECT_TRUE(logged("disposal recorded 1"));
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(isSavingOil.load(), 0u);
    EXPECT_EQ(requests().back(), "9 3");
}

// FRYER_TYPE 1 never saves the oil; its draining countdown starts at 40
// while the step still lasts 35 s.
TEST_F(DeepCleanRoad, FryerTypeOneDisposesAndCountsFromForty)
{
    NVM_paramSetValue(FRYER_TYPE, 1);
    request(9);
    walk({
        {Do::Ticks, 25, 0}, {Do::Confirm, 0, 0}, {Do::Accepted, 0, 45}, {Do::Cancel, 0, 28},
        {Do::PanOut, 0, 28}, {Do::Ticks, 25, 3}, {Do::Ticks, 500, 4}, {Do::Confirm, 0, 9},
    });
    clear();
    post(VALVES_OPEN_DONE);
    EXPECT_TRUE(logged("time 40"));
    seconds(1);
    EXPECT_EQ(g.log.back(), "time 39");
    fw.tick(3499);
    EXPECT_EQ(lastStep(), 9);
    fw.tick(1);
    EXPECT_EQ(lastStep(), 6);
}

// The second press of a question that latches is ignored.
TEST_F(DeepCleanTest, ASecondConfirmOnALatchedQuestionIsIgnored)
{
    toSaveOil();
    clear();
    QACTIVE_POST(&dc1, bare(UI_BUTTON_CONFIRM));
    QACTIVE_POST(&dc1, bare(UI_BUTTON_CONFIRM));  // before the first one's resume event
    fw.settle();
    EXPECT_EQ(count("show 1 28"), 1u);
}

// ---- boil-out --------------------------------------------------------------------------------------

// Heat at 195 only while the oil sensor sees liquid and for a boil-out; a
// cold soak keeps the set point at 0 with the same timing.
TEST_F(DeepCleanTest, TheBoilOutHeatsByOilSensorAndCleanType)
{
    struct Case {
        std::uint8_t clean_type;
        std::uint8_t oib;
        const char* set_point;  // written each second ("" none)
    };
    const Case cases[] = {{0, 2, "set point 1 195"}, {0, 1, "set point 1 0"}, {0, 0, ""},
                          {1, 2, ""},                {1, 1, "set point 1 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clean_type) + "/" + std::to_string(c.oib));
        NVM_paramSetValue(CLEAN_TYPE, c.clean_type);
        g.oib[1] = c.oib;
        post(FIB_DEEP_CLEAN_REQUEST_SIG);
        post(DC_RESUME_SIGNALS[DC_RESUME_SOLUTION_ADDED]);
        clear();
        confirm();
        EXPECT_EQ(lastStep(), 16);
        EXPECT_TRUE(logged("time 2"));
        EXPECT_EQ(NVM_paramGetValue(OIB_QUICK_RIGHT), 1u) << "parameter 4 set while boiling out";
        seconds(2);
        if (*c.set_point != 0)
            EXPECT_EQ(count(c.set_point), 2u);
        else
            EXPECT_EQ(count("set point 1 195") + count("set point 1 0"), 0u);
        seconds(1);
        EXPECT_EQ(NVM_paramGetValue(OIB_QUICK_RIGHT), 0u);
        EXPECT_EQ(g.log.back(), "busy 1");
        EXPECT_TRUE(logged("set point 1 0")) << "the exit always takes the set point to 0";
        EXPECT_EQ(requests(), (std::vector<std::string>{"13 1", "14 1"}));
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

// The stop is repeated every 10 s until the board reports idle; the left
// vat waits for its own idle signal.
TEST_F(DeepCleanTest, TheBoilOutStopIsRepeatedUntilTheBoardIsIdle)
{
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    g.split = 1;
    for (std::uint8_t v : {1, 0}) {
        DeepClean& dc = v == 0 ? dc0 : dc1;
        post(FIB_DEEP_CLEAN_REQUEST_SIG, dc);
        post(DC_RESUME_SIGNALS[DC_RESUME_SOLUTION_ADDED], dc);
        post(UI_BUTTON_CONFIRM, dc);
        EXPECT_EQ(NVM_paramGetValue(v == 0 ? OIB_QUICK_LEFT : OIB_QUICK_RIGHT), 1u);
        seconds(3);
        clear();
        fw.tick(2000);
        EXPECT_EQ(requests().size(), 2u);
        publish(v == 0 ? FIB_FILTER_IDLE_SIG : FIB_FILTER_IDLE_LEFT_SIG);
        EXPECT_EQ(lastStep(), -1) << "the other vat's idle does not end it";
        publish(v == 0 ? FIB_FILTER_IDLE_LEFT_SIG : FIB_FILTER_IDLE_SIG);
        EXPECT_EQ(lastStep(), 17);
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

}  // namespace
