// The filter service machine in the deterministic framework: the idle
// dispatch and the hand-off from the main machine, the tune holds, a second
// request while a service runs, the ends by a board reset, a board error or
// a system configuration, and the steps other services share.

#include "filter_service_fixture.h"

namespace {

using namespace filter_service_test;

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
