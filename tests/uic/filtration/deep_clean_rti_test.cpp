// The bulk-oil, front-disposal and wand deep cleans in the deterministic
// framework, walked as tables of (input) -> (panel step, filter-board
// commands, fill-from-bulk prompt): each waste type (bulk tank, front
// disposal, external wand) with each oil system (refill by hand or from bulk)
// from the start to the end, a full bulk tank before draining and while
// disposing, a bulk disposal that runs its full time, the front disposal ended
// by the dispose valve, the scrub path, the wand chain, the bulk refill with
// the hold released by each kind of blocker.

#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/devices/valve_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kManualFilterId = 0x105;
constexpr std::uint32_t kFilterRequestId = 0x25;

struct World {
    std::vector<std::uint32_t> steps;       // the panel's steps, in order
    std::vector<std::uint32_t> bulkPrompts;  // the fill-from-bulk panel's prompts
    std::vector<QSignal> valveRequests;
    std::uint8_t disposeValve = 2;  // 1 open, 2 closed
    std::uint8_t hoseValve = 2;
    std::uint8_t vatOffCalls = 0;
    std::uint8_t oilLifeResets = 0;
    std::uint8_t ends = 0;
};
World g_world;

void noVat(std::uint8_t) {}

DeepCleanServices makeServices()
{
    DeepCleanServices s = DEEP_CLEAN_programServices();
    s.show = [](std::uint8_t, std::uint32_t step) { g_world.steps.push_back(step); };
    s.show_time = [](std::uint8_t, std::uint32_t) {};
    s.restore = noVat;
    s.close = noVat;
    s.filter_countdown_reset = noVat;
    s.vat_state = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.vat_status = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.switch_vat_off = [](std::uint8_t) { ++g_world.vatOffCalls; };
    s.filter_mode_enter = noVat;
    s.filter_mode_exit = noVat;
    s.vat_set_point = [](std::uint8_t, std::uint16_t) {};
    s.vat_reinit = noVat;
    s.view_state_set = [](std::uint8_t, std::uint8_t) {};
    s.filter_busy_set = [](std::uint32_t) {};
    s.any_valve_error = []() -> std::uint8_t { return 0; };
    s.split_fryer = []() -> std::uint8_t { return 0; };
    s.sib_cleaning_setup = noVat;
    s.sib_v_relay_off = noVat;
    s.valve_status = [](std::uint8_t) -> std::uint16_t { return 1; };
    s.oib_state = [](std::uint8_t) -> std::uint8_t { return 2; };
    s.vib_output_drive = [](std::uint8_t, std::uint8_t) {};
    s.valve_control_post = [](QEvt const* e) { g_world.valveRequests.push_back(e->sig); };
    s.pan_out = []() -> std::uint8_t { return NVM_paramGetValue(FILTER_PAN_SWITCH) == 1 ? 1 : 0; };
    s.wash_down_hose = []() -> std::uint8_t { return 1; };
    s.hose_valve_state = []() { return g_world.hoseValve; };
    s.dispose_valve_state = []() { return g_world.disposeValve; };
    s.boil_out_time = []() -> std::uint16_t { return 3; };
    s.caddy_type = []() -> std::uint8_t { return 0; };
    s.main_post = [](QEvt const* e) {
        if (e->sig == FILTER_END_SIG) ++g_world.ends;
    };
    s.main_vat = []() -> std::uint8_t { return 1; };
    s.tune = [](std::uint32_t, std::uint8_t) {};
    s.oil_life_reset = [](std::uint8_t) { ++g_world.oilLifeResets; };
    s.dispose_record = noVat;
    return s;
}

// What the test does at one row.
enum class In {
    Confirm,
    Cancel,
    Accepted,    // the board accepted the deep clean (247)
    Seconds,     // n seconds of ticks
    ValvesOpen,  // the valve-control machine's replies
    ValvesClosed,
    PanOut,
    PanIn,
    DisposeOpen,
    DisposeClosed,
    TankFull,
    TankNotFull,
    TankOdd,  // a reading that is neither
    HoseOpen,
    HoseClosed,
    BoardIdle,       // the board idle after the boil-out stop (327)
    Ready,           // the board ready for the bulk fill (status 58)
    ReturnClosed,    // the return valve closed (333)
};

struct Row {
    In in;
    int n;                             // seconds for In::Seconds
    int step;                          // the panel's last step after it; -1: unchanged
    std::vector<std::string> commands;  // filter-board commands sent meanwhile (drain, return, pump, bulk)
    int prompt = -1;                    // the fill-from-bulk panel's last prompt after it; -1: unchecked
};

std::string command(const CanMsg& m)
{
    return std::to_string(m.data[1] & 0x0F) + std::to_string(m.data[1] >> 4) + std::to_string(m.data[2]) +
           std::to_string(m.data[3]);
}

class DeepCleanRtiTest : public ::testing::Test {
protected:
    DeepCleanRtiTest()
    {
        nvm_reset_memory();
        g_world = World{};
        DEEP_CLEAN_fillBulkPanelSet([](std::uint32_t prompt, std::uint8_t) { g_world.bulkPrompts.push_back(prompt); });
        fw.start(dc, 19, 16);
        fw.settle();
    }
    ~DeepCleanRtiTest() override
    {
        DEEP_CLEAN_fillBulkPanelSet(nullptr);
        nvm_reset_memory();
    }

    void begin(std::uint8_t waste, std::uint8_t oil)
    {
        NVM_paramSetValue(WASTE_OIL_TYPE, waste);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, oil);
        NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
        NVM_paramSetValue(RTI_TANK_FULL_STATUS, 0);
        static FilterKindEvt start{{FILTER_SERVICE_REQUEST_SIG, 0, 0}, 9};
        QACTIVE_POST(&dc, &start);
        fw.settle();
        fw.tick(25);
        ASSERT_FALSE(g_world.steps.empty());
        EXPECT_EQ(g_world.steps.back(), 0u) << "the start question";
    }
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, dc, sig); }
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            publish(TICK_1S_SIG);
            fw.tick(100);
        }
    }
    void apply(const Row& r)
    {
        switch (r.in) {
        case In::Confirm: post(UI_BUTTON_CONFIRM); break;
        case In::Cancel: post(UI_BUTTON_CANCEL); break;
        case In::Accepted: publish(FIB_REQUEST_ACCEPTED_SIG); break;
        case In::Seconds: seconds(r.n); break;
        case In::ValvesOpen: post(VALVES_OPEN_DONE); break;
        case In::ValvesClosed: post(VALVES_CLOSE_DONE); break;
        case In::PanOut: NVM_paramSetValue(FILTER_PAN_SWITCH, 1); seconds(1); break;
        case In::PanIn: NVM_paramSetValue(FILTER_PAN_SWITCH, 0); seconds(1); break;
        case In::DisposeOpen: g_world.disposeValve = 1; seconds(1); break;
        case In::DisposeClosed: g_world.disposeValve = 2; seconds(1); break;
        case In::TankFull: NVM_paramSetValue(RTI_TANK_FULL_STATUS, 1); seconds(1); break;
        case In::TankNotFull: NVM_paramSetValue(RTI_TANK_FULL_STATUS, 0); seconds(1); break;
        case In::TankOdd: NVM_paramSetValue(RTI_TANK_FULL_STATUS, 7); seconds(1); break;
        case In::HoseOpen: g_world.hoseValve = 1; seconds(1); break;
        case In::HoseClosed: g_world.hoseValve = 2; seconds(1); break;
        case In::BoardIdle: publish(FIB_FILTER_IDLE_SIG); break;
        case In::Ready: publish(FIB_STATUS_58_SIG); break;
        case In::ReturnClosed: publish(FIB_RETURN_VALVE_CLOSED_SIG); break;
        }
    }
    void walk(const std::vector<Row>& rows)
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            can.clear();
            apply(rows[i]);
            if (rows[i].step >= 0) {
                ASSERT_FALSE(g_world.steps.empty());
                EXPECT_EQ(g_world.steps.back(), static_cast<std::uint32_t>(rows[i].step));
            }
            if (rows[i].prompt >= 0) {
                ASSERT_FALSE(g_world.bulkPrompts.empty());
                EXPECT_EQ(g_world.bulkPrompts.back(), static_cast<std::uint32_t>(rows[i].prompt));
            }
            std::vector<std::string> sent;
            for (const CanMsg& m : can.frames(kManualFilterId)) sent.push_back(command(m));
            EXPECT_EQ(sent, rows[i].commands);
        }
    }
    // The filter requests (type, value) sent since the last clear.
    std::vector<std::pair<int, int>> requests() const
    {
        std::vector<std::pair<int, int>> out;
        for (const CanMsg& m : can.frames(kFilterRequestId)) out.emplace_back(m.data[1], m.data[2]);
        return out;
    }

    TempRoot root;
    qf_test::Deterministic fw;
    CanCapture can;
    DeepCleanServices services = makeServices();
    DeepClean dc{1, &services};
};

// Up to the drain valve open: start, confirmed, oil disposed of, tank checked,
// pan in, valves asked open.
const std::vector<Row> kToDraining = {
    {In::Confirm, 0, 0, {}},
    {In::Accepted, 0, 30, {}},  // save the oil?
    {In::Cancel, 0, 45, {}},    // is the oil disposed of?
    {In::Cancel, 0, -1, {}},    // no: the tank check
    {In::Seconds, 1, -1, {}},   // tank not full, pan in
    {In::Seconds, 1, 9, {}},    // draining, valves asked open
    {In::ValvesOpen, 0, 9, {}},
};

// The solution phase to the pan-clean question, shared by every waste type.
const std::vector<Row> kSolution = {
    {In::Confirm, 0, 16, {}},  // boil-out
    {In::Seconds, 3, -1, {}},
    {In::BoardIdle, 0, 17, {}},
    {In::Confirm, 0, -1, {}},  // remove the pan (still out from the disposal)
    {In::PanOut, 0, 33, {}},
    {In::Seconds, 5, 40, {}},
    {In::Confirm, 0, 9, {}},  // the rinse: drain valve asked open
    {In::ValvesOpen, 0, 9, {}},
    {In::Seconds, 12, 20, {}},
    {In::Confirm, 0, 18, {}},
    {In::Confirm, 0, 58, {}},  // drain back
    {In::ValvesOpen, 0, 58, {}},
    {In::Seconds, 5, 58, {}},
    {In::ValvesClosed, 0, 29, {}},
    {In::Seconds, 10, 29, {}},
    {In::ValvesClosed, 0, 39, {}},
    {In::Confirm, 0, 44, {}},
    {In::Cancel, 0, 32, {}},
    {In::Confirm, 0, 44, {}},
    {In::Confirm, 0, 21, {}},  // vat and pan dry
};

std::vector<Row> join(std::initializer_list<std::vector<Row>> parts)
{
    std::vector<Row> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each waste type's way from the start to the solution-added question.

// Bulk tank: 35 s of draining, the drain back, the dispose valve opened, the
// full 240 s of pumping without a tank-full report, the pan out and the
// dispose valve closed, then the drain closed after its count-down.
const std::vector<Row> kBulkTankRoad = join({kToDraining,
                                             {
                                                 {In::Seconds, 36, 6, {}},  // 35 s of draining, then: vat empty?
                                                 {In::Confirm, 0, 58, {}},
                                                 {In::ValvesOpen, 0, 58, {}},
                                                 {In::Seconds, 5, 58, {}},
                                                 {In::ValvesClosed, 0, 10, {}},  // open the dispose valve
                                                 {In::DisposeOpen, 0, 11, {"4414"}},
                                                 {In::Seconds, 240, 28, {"4404"}},
                                                 {In::PanOut, 0, 27, {}},
                                                 {In::Confirm, 0, 14, {}},  // close the dispose valve
                                                 {In::DisposeClosed, 0, 29, {}},
                                                 {In::Seconds, 10, 29, {}},
                                                 {In::ValvesClosed, 0, 15, {}},
                                             }});

// Front disposal: 11 s of draining, the scrub path, the disposal unit, the
// disposal ended by the crew closing the dispose valve (no time limit, the
// valve no blocker), the wand detached.
const std::vector<Row> kFrontRoad = join({kToDraining,
                                          {
                                              {In::Seconds, 12, 6, {}},
                                              {In::Confirm, 0, 58, {}},
                                              {In::ValvesOpen, 0, 58, {}},
                                              {In::Seconds, 5, 58, {}},
                                              {In::ValvesClosed, 0, 23, {}},  // scrub complete?
                                              {In::Confirm, 0, 29, {}},
                                              {In::Seconds, 10, 29, {}},
                                              {In::ValvesClosed, 0, 51, {}},
                                              {In::Confirm, 0, 5, {}},
                                              {In::Confirm, 0, 10, {}},
                                              {In::DisposeOpen, 0, 24, {"4414"}},
                                              {In::Seconds, 30, 24, {}},
                                              {In::DisposeClosed, 0, 28, {"4404"}},
                                              {In::PanOut, 0, 27, {}},
                                              {In::Confirm, 0, 52, {}},  // detach the wand
                                              {In::Confirm, 0, 15, {}},
                                          }});

// External wand: every entry of the wand disposal runs the full 120 s, after
// a blocker and after the crew's no; the drain back, what is left in the pan
// extracted, the wand system removed and the pan put back.
const std::vector<Row> kWandRoad = {
    {In::Confirm, 0, 0, {}},
    {In::Accepted, 0, 30, {}},
    {In::Cancel, 0, 45, {}},
    {In::Cancel, 0, 47, {}},
    {In::Confirm, 0, 48, {}},
    {In::Confirm, 0, 11, {}},
    {In::Seconds, 60, 11, {}},
    {In::PanOut, 0, 8, {}},  // a blocker
    {In::PanIn, 0, -1, {}},
    {In::Seconds, 1, 11, {}},  // back, with the full 120 s
    {In::Seconds, 100, 11, {}},
    {In::Seconds, 20, 6, {}},
    {In::Cancel, 0, 11, {}},  // not empty: again 120 s
    {In::Seconds, 119, 11, {}},
    {In::Seconds, 1, 6, {}},
    {In::Confirm, 0, 58, {}},
    {In::ValvesOpen, 0, 58, {}},
    {In::Seconds, 5, 58, {}},
    {In::ValvesClosed, 0, 28, {}},
    {In::PanOut, 0, 27, {}},
    {In::Cancel, 0, 49, {}},
    {In::Confirm, 0, 50, {}},
    {In::Confirm, 0, 50, {}},
    {In::Seconds, 1, 8, {}},
    {In::PanIn, 0, 15, {}},
};

// From the vat and pan dry to the pan asked back (it is out since the
// solution's pan question).
const std::vector<Row> kToRefill = {
    {In::Confirm, 0, 21, {}},
    {In::Seconds, 1, 8, {}},
};

// The refill by hand: the pan in, FILL VAT MANUALLY, the crew's yes switches
// the vat off.
const std::vector<Row> kHandRefill = {
    {In::PanIn, 0, 22, {}},
    {In::Confirm, 0, 22, {}},
};

// A blocker while the bulk pump runs: its step, and the inputs that raise and
// clear it.
struct Blocker {
    In on;
    In off;
    int step;
};

// The refill from bulk: the return valve asked open, the board ready, the
// hold pressed; the blocker stops the filling (the pump off) and, once it is
// cleared, the crew must hold again; the hold released, CONTINUE FILLING?
// no, the return valve asked closed and reported closed.
std::vector<Row> bulkRefill(const Blocker& b)
{
    return {
        {In::PanIn, 0, 8, {}, 0},
        {In::Confirm, 0, -1, {"4144"}, 5},
        {In::Ready, 0, -1, {}, 2},
        {In::Confirm, 0, -1, {"4441"}, 2},
        {b.on, 0, b.step, {"4440"}},
        {b.off, 0, -1, {}},
        {In::Seconds, 1, -1, {}, 3},
        {In::Confirm, 0, -1, {}, 2},
        {In::Confirm, 0, -1, {"4441"}, 2},
        {In::Cancel, 0, -1, {"4440"}, 3},
        {In::Cancel, 0, -1, {"4044"}, 6},
        {In::ReturnClosed, 0, -1, {}, 6},
    };
}

// The crew's no at the first fill-from-bulk question: the vat off, as after a
// refill by hand.
const std::vector<Row> kBulkDeclined = {
    {In::PanIn, 0, 8, {}, 0},
    {In::Cancel, 0, 8, {}, 0},
};

enum class Refill { Hand, Bulk, BulkDeclined };

struct RoadCase {
    const char* name;
    std::uint8_t waste;
    std::uint8_t oil;
    Refill refill;
    const std::vector<Row>* road;
    Blocker blocker;  // during the bulk pump
};

const RoadCase kRoads[] = {
    {"BulkTankByHand", 1, 1, Refill::Hand, &kBulkTankRoad, {}},
    {"BulkTankFromBulk", 1, 2, Refill::Bulk, &kBulkTankRoad, {In::HoseOpen, In::HoseClosed, 57}},
    {"BulkTankBulkDeclined", 1, 2, Refill::BulkDeclined, &kBulkTankRoad, {}},
    {"FrontByHand", 2, 1, Refill::Hand, &kFrontRoad, {}},
    {"FrontFromBulk", 2, 2, Refill::Bulk, &kFrontRoad, {In::DisposeOpen, In::DisposeClosed, 14}},
    {"WandByHand", 3, 1, Refill::Hand, &kWandRoad, {}},
    {"WandFromBulk", 3, 2, Refill::Bulk, &kWandRoad, {In::PanOut, In::PanIn, 8}},
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class DeepCleanRtiRoadTest : public DeepCleanRtiTest, public ::testing::WithParamInterface<RoadCase> {};

// Each waste type and oil system walked from the start to the end: the oil
// out by the waste type's way, the shared solution phase, the refill by the
// oil system's. The refill resets the oil life once; the refill by hand (or
// the bulk refill declined) switches the vat off, the bulk refill leaves it
// as it is; both end with the deep clean's stop (9/3).
TEST_P(DeepCleanRtiRoadTest, RunsFromTheStartThroughItsRefillToTheEnd)
{
    const RoadCase& c = GetParam();
    begin(c.waste, c.oil);
    walk(join({*c.road, kSolution, kToRefill}));
    const std::uint8_t offBefore = g_world.vatOffCalls;
    const std::uint8_t resetsBefore = g_world.oilLifeResets;
    switch (c.refill) {
    case Refill::Hand: walk(kHandRefill); break;
    case Refill::Bulk: walk(bulkRefill(c.blocker)); break;
    case Refill::BulkDeclined: walk(kBulkDeclined); break;
    }
    EXPECT_EQ(g_world.oilLifeResets, resetsBefore + 1);
    can.clear();
    fw.tick(100);
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{9, 3}}));
    EXPECT_EQ(g_world.vatOffCalls, offBefore + (c.refill == Refill::Bulk ? 0 : 1))
        << "only a bulk refill leaves the vat as it is";
    EXPECT_TRUE(dc.idle());
}

INSTANTIATE_TEST_SUITE_P(WasteTypeAndOilSystem, DeepCleanRtiRoadTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase>& i) { return std::string(i.param.name); });

// The refill from bulk waiting on the filter board: for the board ready, and
// for the return valve reported closed.
struct BoardWait {
    const char* name;
    std::vector<Row> road;  // from the pan asked back
};

const BoardWait kBoardWaits[] = {
    {"BoardReady", {{In::PanIn, 0, 8, {}, 0}, {In::Confirm, 0, -1, {"4144"}, 5}}},
    {"ReturnValveClosed",
     {
         {In::PanIn, 0, 8, {}, 0},
         {In::Confirm, 0, -1, {"4144"}, 5},
         {In::Ready, 0, -1, {}, 2},
         {In::Confirm, 0, -1, {"4441"}, 2},
         {In::Cancel, 0, -1, {"4440"}, 3},
         {In::Cancel, 0, -1, {"4044"}, 6},
     }},
};

void PrintTo(const BoardWait& c, std::ostream* os) { *os << c.name; }

class DeepCleanRtiBoardWaitTest : public DeepCleanRtiTest, public ::testing::WithParamInterface<BoardWait> {};

// A board that never answers there leaves the crew the deep clean's exit: the
// exit question is allowed, and the exit (its drain valve closed) stops the
// deep clean (9/3), switches the vat off and ends it; the board's late answer
// finds it idle.
TEST_P(DeepCleanRtiBoardWaitTest, TheExitEndsTheDeepClean)
{
    begin(1, 2);
    walk(join({kBulkTankRoad, kSolution, kToRefill, GetParam().road}));
    EXPECT_EQ(FILTER_deepCleanExitAllowedGet(), 1);
    const std::uint8_t offBefore = g_world.vatOffCalls;
    const std::uint8_t endsBefore = g_world.ends;
    can.clear();
    post(DEEP_CLEAN_EXIT_RIGHT_SIG);
    fw.tick(50);
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{9, 3}}));
    EXPECT_EQ(g_world.vatOffCalls, offBefore + 1);
    EXPECT_GT(g_world.ends, endsBefore);
    EXPECT_TRUE(dc.idle());
    const std::size_t prompts = g_world.bulkPrompts.size();
    publish(FIB_STATUS_58_SIG);
    publish(FIB_RETURN_VALVE_CLOSED_SIG);
    EXPECT_EQ(g_world.bulkPrompts.size(), prompts);
    EXPECT_TRUE(dc.idle());
}

INSTANTIATE_TEST_SUITE_P(RefillFromBulk, DeepCleanRtiBoardWaitTest, ::testing::ValuesIn(kBoardWaits),
                         [](const ::testing::TestParamInfo<BoardWait>& i) { return std::string(i.param.name); });

TEST_F(DeepCleanRtiTest, AFullTankBeforeDrainingEndsTheDeepCleanAndAnOddReadingKeepsPolling)
{
    begin(1, 1);
    walk({
        {In::Confirm, 0, 0, {}},
        {In::Accepted, 0, 30, {}},
        {In::Cancel, 0, 45, {}},
        {In::Cancel, 0, 45, {}},
        {In::TankOdd, 0, 45, {}},
        {In::Seconds, 3, 45, {}},
        {In::TankFull, 0, 7, {}},
    });
    can.clear();
    post(UI_BUTTON_CONFIRM);
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{9, 3}}));
    EXPECT_TRUE(dc.idle());
}

TEST_F(DeepCleanRtiTest, AFullTankWhileDisposingStopsThePumpThenClosesTheDrainTwoSecondsLater)
{
    begin(1, 1);
    walk(join({kToDraining,
               {
                   {In::Seconds, 36, 6, {}},
                   {In::Confirm, 0, 58, {}},
                   {In::ValvesOpen, 0, 58, {}},
                   {In::Seconds, 5, 58, {}},
                   {In::ValvesClosed, 0, 10, {}},
                   {In::DisposeOpen, 0, 11, {"4414"}},
                   {In::Seconds, 20, 11, {}},
                   {In::TankFull, 0, 11, {"4404"}},
               }}));
    can.clear();
    fw.tick(199);
    EXPECT_TRUE(can.frames(kManualFilterId).empty());
    fw.tick(1);
    ASSERT_EQ(can.frames(kManualFilterId).size(), 1u);
    EXPECT_EQ(command(can.frames(kManualFilterId)[0]), "0444");
    EXPECT_EQ(g_world.steps.back(), 7u) << "then the crew confirms the full tank";
    post(UI_BUTTON_CONFIRM);
    EXPECT_TRUE(dc.idle());
}

}  // namespace

namespace {

// A blocker while draining: the drain valve closes, and once the pan is back
// the draining goes on for what was left of its time, not for the whole again.
TEST_F(DeepCleanRtiTest, DrainingResumesWithWhatWasLeftAfterABlocker)
{
    begin(1, 1);
    walk(join({kToDraining,
               {
                   {In::Seconds, 20, 9, {}},
                   {In::PanOut, 0, 8, {}},
                   {In::ValvesClosed, 0, 8, {}},
                   {In::PanIn, 0, -1, {}},
                   {In::ValvesOpen, 0, -1, {}},
                   {In::Seconds, 1, 9, {}},
                   {In::Seconds, 10, 9, {}},
                   {In::Seconds, 6, 6, {}},
               }}));
    EXPECT_EQ(g_world.valveRequests,
              (std::vector<QSignal>{VALVE_OPEN_REQ_SIG, VALVE_CLOSE_REQ_SIG, VALVE_OPEN_REQ_SIG}));
}

}  // namespace
