// The valve-control machine in the deterministic framework: each valve set
// by the number of return valves fitted (outputs in their order, the reply),
// each valve's time-out, the drain valve that does not close, a request that
// replaces a running one, a set above 5, and where the reply goes by
// requester on a full and a split fryer.

#include "control/boards/vib_registers.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/devices/valve_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t DV2 = vib::VALVE_DV2;
constexpr std::uint8_t RV1 = vib::VALVE_RV1;
constexpr std::uint8_t RV4 = vib::VALVE_RV4;
constexpr std::uint8_t RV3 = vib::VALVE_RV3;

// Records what reaches it.
class Requester : public QActive {
public:
    Requester() : QActive(&Requester::initial) {}
    std::vector<QSignal> got;

private:
    QState initial(QEvt const*) { return tran(&Requester::waiting); }
    QState waiting(QEvt const* e)
    {
        // Signals below QSIG_USER are the framework's own, such as state entry and exit. Recording
        // them would break the tests that compare got with an exact list, so they go on to the
        // superstate.
        if (e->sig >= QSIG_USER) {
            got.push_back(e->sig);
            return handled();
        }
        return super(&Requester::top);
    }
};

// What the services below record and answer from. They capture nothing, so this one global is
// their link to the running test; a test changes a field here to change the fryer the machine
// sees.
struct World {
    std::uint8_t return_valves = 3;
    std::uint8_t split = 0;
    // In the order of the calls. follow() reads it from the first entry on, so a test that sends
    // several followed requests has to clear it in between.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> drives;  // output, on
    std::vector<std::string> log;  // errors
    Requester* main = nullptr;
    Requester* service = nullptr;
    std::array<Requester*, 2> deep_clean{};
};
World g_world;

// Filled by position, so the order must be that of ValveControlServices. Several entries have the
// same signature, the two that give main and service for instance, and would swap without a
// compile error.
const ValveControlServices kServices{
    [](std::uint8_t output, std::uint8_t on, QActive*) { g_world.drives.emplace_back(output, on); },
    [](std::uint32_t valve) -> std::uint8_t {
        // The presence rule: RV1 and DV2 always, RV3 unless one return valve, RV4 with three.
        if (valve == RV3)
            return g_world.return_valves != 1;
        if (valve == RV4)
            return g_world.return_valves == 3;
        return 1;
    },
    [](std::uint8_t code, std::uint8_t publish) {
        // The tests compare these texts whole, so a change of wording here has to be made in their
        // expected strings too.
        g_world.log.push_back("valve error " + std::to_string(code) + " publish " + std::to_string(publish));
    },
    [](std::uint8_t code) { g_world.log.push_back("valve flag " + std::to_string(code)); },
    [](std::uint8_t vat) { g_world.log.push_back("drain valve error vat " + std::to_string(vat)); },
    []() -> QActive* { return g_world.main; },
    []() -> QActive* { return g_world.service; },
    [](std::uint8_t vat) -> QActive* { return g_world.deep_clean.at(vat); },
    [] { return g_world.split; },
};

// The position report of a valve, as the CAN valve-status report posts it.
QSignal position(std::uint8_t valve, std::uint8_t open)
{
    // In each pair the closed signal comes first and the open one second. A valve missing from the
    // map makes at() throw, which fails the test at once instead of sending some other valve's
    // report.
    static const std::map<std::uint8_t, std::pair<QSignal, QSignal>> kSignals{
        {DV2, {VALVE_DRAIN_CLOSED_SIG, VALVE_DRAIN_OPEN_SIG}},
        {RV1, {VALVE_RV1_CLOSED_SIG, VALVE_RV1_OPEN_SIG}},
        {RV3, {VALVE_RV3_CLOSED_SIG, VALVE_RV3_OPEN_SIG}},
        {RV4, {VALVE_RV4_CLOSED_SIG, VALVE_RV4_OPEN_SIG}},
    };
    const auto& s = kSignals.at(valve);
    return open != 0 ? s.second : s.first;
}

// Runs the machine against four recording requesters. Each test gets new machines, but g_world,
// ValveRequest and deepCleanVat are globals that outlive a test, so the constructor puts all three
// back to a known state before it starts anything.
class ValveControlTest : public ::testing::Test {
protected:
    ValveControlTest()
    {
        nvm_reset_memory();
        g_world = World{};
        g_world.main = &main;
        g_world.service = &service;
        g_world.deep_clean = {&deep_clean0, &deep_clean1};
        ValveRequest.requester.store(VALVE_REQUESTER_FILTER_MAIN);
        ValveRequest.valveSet.store(VALVE_SET_DV2);
        deepCleanVat.store(1);
        fw.start(valves, 23, 16);
        fw.start(main, 17, 8);
        fw.start(service, 18, 8);
        fw.start(deep_clean0, 20, 8);
        fw.start(deep_clean1, 19, 8);
        fw.settle();
    }
    ~ValveControlTest() override { nvm_reset_memory(); }

    void request(QSignal sig, std::uint8_t requester, std::uint8_t set)
    {
        // The signal carries no parameters: the machine finds out what to do from this record, so
        // both fields must be stored before the signal is posted.
        ValveRequest.requester.store(requester);
        ValveRequest.valveSet.store(set);
        filtration_test::post_settled(fw, valves, sig);
    }
    void report(QSignal sig) { filtration_test::post_settled(fw, valves, sig); }
    // The valve board: each valve driven reports its new position a second
    // later, until no new valve is driven.
    void follow()
    {
        // Position in drives of the next one to answer. With all four valves the first pass
        // answers DV2, the machine drives RV1 during that report, the size grows to 2 while seen
        // is 1, and the loop goes on until RV4's report adds nothing. The bound of 10 ends the
        // loop if a machine kept on driving.
        std::size_t seen = 0;
        for (int i = 0; i < 10 && g_world.drives.size() > seen; ++i) {
            // A copy rather than a reference: the tick could add to drives and move its storage
            // before the pair is used.
            const auto [valve, on] = g_world.drives[seen++];
            fw.tick(100);
            report(position(valve, on));
        }
    }
    std::vector<std::uint8_t> driven() const
    {
        std::vector<std::uint8_t> out;
        for (const auto& d : g_world.drives)
            out.push_back(d.first);
        return out;
    }

    TempRoot root;
    qf_test::Deterministic fw;
    ValveControl valves{&kServices};
    Requester main;
    Requester service;
    Requester deep_clean0;
    Requester deep_clean1;
};

struct SetCase {
    std::uint8_t set;
    std::uint8_t return_valves;
    std::vector<std::uint8_t> order;
};

TEST_F(ValveControlTest, EachSetMovesItsValvesInOrderByTheReturnValvesFittedAndThenReplies)
{
    const std::vector<SetCase> cases{
        {VALVE_SET_DV2, 3, {DV2}},
        {VALVE_SET_RV1, 3, {RV1}},
        {VALVE_SET_RV3, 3, {RV3}},
        {VALVE_SET_RV4, 3, {RV4}},
        {VALVE_SET_RETURNS, 1, {RV1}},
        {VALVE_SET_RETURNS, 2, {RV1, RV3}},
        {VALVE_SET_RETURNS, 3, {RV1, RV3, RV4}},
        {VALVE_SET_ALL, 1, {DV2, RV1}},
        {VALVE_SET_ALL, 2, {DV2, RV1, RV3}},
        {VALVE_SET_ALL, 3, {DV2, RV1, RV3, RV4}},
    };
    // Ten cases, each opened and closed, make 20 requests to one machine that is not restarted, so
    // each also shows that the one before it left the machine ready.
    for (const SetCase& c : cases) {
        for (QSignal sig : {VALVE_OPEN_REQ_SIG, VALVE_CLOSE_REQ_SIG}) {
            const bool open = sig == VALVE_OPEN_REQ_SIG;
            SCOPED_TRACE("set " + std::to_string(c.set) + " with " + std::to_string(c.return_valves) +
                         " return valves, " + (open ? "open" : "close"));
            g_world.return_valves = c.return_valves;
            g_world.drives.clear();
            main.got.clear();

            request(sig, VALVE_REQUESTER_FILTER_MAIN, c.set);
            fw.tick(ValveControl::PAUSE_TICKS - 1);
            EXPECT_TRUE(g_world.drives.empty()) << "the 100 ms pause comes first";
            fw.tick(1);
            follow();

            // With set ALL and two return valves this is DV2, RV1, RV3: the presence service
            // answers 0 for RV4, and that step is passed over without a wait.
            EXPECT_EQ(driven(), c.order);
            for (const auto& d : g_world.drives)
                EXPECT_EQ(d.second, open ? 1 : 0);
            EXPECT_EQ(main.got, std::vector<QSignal>{open ? VALVES_OPEN_DONE : VALVES_CLOSE_DONE});
            EXPECT_TRUE(g_world.log.empty());
        }
    }
}

TEST_F(ValveControlTest, APositionReportedBeforeItsStepIsIgnoredAndAValveAlreadyInPlaceCompletesAtTheNextReport)
{
    request(VALVE_CLOSE_REQ_SIG, VALVE_REQUESTER_FILTER_MAIN, VALVE_SET_DV2);
    report(VALVE_DRAIN_CLOSED_SIG);  // during the pause
    EXPECT_TRUE(main.got.empty());
    fw.tick(ValveControl::PAUSE_TICKS);
    ASSERT_EQ(driven(), std::vector<std::uint8_t>{DV2});
    report(VALVE_RV1_CLOSED_SIG);  // another valve
    EXPECT_TRUE(main.got.empty());
    report(VALVE_DRAIN_CLOSED_SIG);  // the next report of a valve already closed
    EXPECT_EQ(main.got, std::vector<QSignal>{VALVES_CLOSE_DONE});
}

struct TimeoutCase {
    QSignal request;
    std::uint8_t set;
    std::uint8_t valve;
    std::string error;
};

TEST_F(ValveControlTest, AValveThatDoesNotReportRaisesItsErrorOnceAfter40SecondsAndTheRequesterWaitsOn)
{
    // Closing the drain valve is missing because it takes another path, tested on its own below.
    // Each case uses a set of one valve, so that c.valve is the one waited for.
    const std::vector<TimeoutCase> cases{
        {VALVE_OPEN_REQ_SIG, VALVE_SET_DV2, DV2, "valve error 3 publish 0"},
        {VALVE_OPEN_REQ_SIG, VALVE_SET_RV1, RV1, "valve error 1 publish 0"},
        {VALVE_OPEN_REQ_SIG, VALVE_SET_RV3, RV3, "valve error 5 publish 0"},
        {VALVE_OPEN_REQ_SIG, VALVE_SET_RV4, RV4, "valve error 7 publish 0"},
        {VALVE_CLOSE_REQ_SIG, VALVE_SET_RV1, RV1, "valve error 0 publish 1"},
        {VALVE_CLOSE_REQ_SIG, VALVE_SET_RV3, RV3, "valve error 4 publish 1"},
        {VALVE_CLOSE_REQ_SIG, VALVE_SET_RV4, RV4, "valve error 6 publish 1"},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.error);
        g_world.log.clear();
        main.got.clear();
        request(c.request, VALVE_REQUESTER_FILTER_MAIN, c.set);
        // The 40 seconds count from the drive, after the pause, so the error may come no sooner
        // than the last tick of pause plus watch.
        fw.tick(ValveControl::PAUSE_TICKS + ValveControl::VALVE_TICKS - 1);
        EXPECT_TRUE(g_world.log.empty());
        fw.tick(1);
        EXPECT_EQ(g_world.log, std::vector<std::string>{c.error});
        fw.tick(3 * ValveControl::VALVE_TICKS);
        EXPECT_EQ(g_world.log.size(), 1U) << "raised once";
        EXPECT_TRUE(main.got.empty());
        // A late report still completes the request.
        report(position(c.valve, c.request == VALVE_OPEN_REQ_SIG));
        EXPECT_EQ(main.got.size(), 1U);
    }
}

TEST_F(ValveControlTest, TheDrainValveThatDoesNotCloseTellsTheVatAndSetsItsFlagAloneThroughTheValveErrors)
{
    // Set ALL rather than DV2 alone, so that RV1 stands behind the drain valve and its missing
    // drive shows that the sequence is held.
    request(VALVE_CLOSE_REQ_SIG, VALVE_REQUESTER_DEEP_CLEAN, VALVE_SET_ALL);
    fw.tick(ValveControl::PAUSE_TICKS + ValveControl::VALVE_TICKS);
    // The vat is told first, then the flag is set, and no "valve error" line appears: this case
    // goes through two other services than the time-outs above.
    EXPECT_EQ(g_world.log, (std::vector<std::string>{"drain valve error vat 1", "valve flag 2"}));
    EXPECT_EQ(driven(), std::vector<std::uint8_t>{DV2});
    // It goes on once the drain valve reports closed.
    report(VALVE_DRAIN_CLOSED_SIG);
    EXPECT_EQ(driven(), (std::vector<std::uint8_t>{DV2, RV1}));
}

TEST_F(ValveControlTest, ANewRequestReplacesTheRunningOneWithoutAReplyToTheFirst)
{
    request(VALVE_OPEN_REQ_SIG, VALVE_REQUESTER_FILTER_MAIN, VALVE_SET_ALL);
    fw.tick(ValveControl::PAUSE_TICKS);
    ASSERT_EQ(driven(), std::vector<std::uint8_t>{DV2});

    request(VALVE_CLOSE_REQ_SIG, VALVE_REQUESTER_FILTER_SERVICE, VALVE_SET_RV1);
    report(VALVE_DRAIN_OPEN_SIG);  // the first request's valve: no longer waited for
    fw.tick(ValveControl::PAUSE_TICKS - 1);
    EXPECT_EQ(driven(), std::vector<std::uint8_t>{DV2}) << "the new request starts with its pause";
    fw.tick(1);
    EXPECT_EQ(g_world.drives.back(), (std::pair<std::uint8_t, std::uint8_t>{RV1, 0}));
    // The first request's 40 s watch went with it.
    fw.tick(ValveControl::VALVE_TICKS - 1);
    // The first drive now lies PAUSE_TICKS + VALVE_TICKS - 1 ticks back, at least one whole watch,
    // while RV1's own watch is one tick short. An error here could come only from the first
    // request's timer.
    EXPECT_TRUE(g_world.log.empty());
    report(VALVE_RV1_CLOSED_SIG);
    EXPECT_TRUE(main.got.empty());
    EXPECT_EQ(service.got, std::vector<QSignal>{VALVES_CLOSE_DONE});
}

TEST_F(ValveControlTest, ASetAbove5DrivesNothingAndRepliesNothingUntilTheNextRequest)
{
    request(VALVE_OPEN_REQ_SIG, VALVE_REQUESTER_FILTER_MAIN, 6);
    fw.tick(10 * ValveControl::VALVE_TICKS);
    EXPECT_TRUE(g_world.drives.empty());
    EXPECT_TRUE(main.got.empty());
    EXPECT_TRUE(g_world.log.empty());

    request(VALVE_OPEN_REQ_SIG, VALVE_REQUESTER_FILTER_MAIN, VALVE_SET_RV1);
    fw.tick(ValveControl::PAUSE_TICKS);
    follow();
    EXPECT_EQ(main.got, std::vector<QSignal>{VALVES_OPEN_DONE});
}

struct ReplyCase {
    std::uint8_t requester;
    std::uint8_t split;
    std::uint32_t deep_clean_vat;
    const char* to;  // main, service, dc0, dc1, none
};

TEST_F(ValveControlTest, TheReplyGoesToTheRequesterNamedAtItsTimeOnAFullAndASplitFryer)
{
    // The requester picks the machine, and for deep clean the fryer does as well: vat 0 gets dc0
    // when split, but dc1 when full. Requesters 0 and 4 match no machine and get no reply.
    const std::vector<ReplyCase> cases{
        {VALVE_REQUESTER_FILTER_MAIN, 0, 1, "main"},
        {VALVE_REQUESTER_FILTER_SERVICE, 1, 0, "service"},
        {VALVE_REQUESTER_DEEP_CLEAN, 1, 0, "dc0"},
        {VALVE_REQUESTER_DEEP_CLEAN, 1, 1, "dc1"},
        {VALVE_REQUESTER_DEEP_CLEAN, 0, 0, "dc1"},  // a full fryer has only the one
        {VALVE_REQUESTER_DEEP_CLEAN, 0, 1, "dc1"},
        {0, 1, 0, "none"},
        {4, 1, 0, "none"},
    };
    const std::map<std::string, Requester*> who{
        {"main", &main}, {"service", &service}, {"dc0", &deep_clean0}, {"dc1", &deep_clean1}};
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(std::string("requester ") + std::to_string(c.requester) + " split " +
                     std::to_string(c.split) + " deep-clean vat " + std::to_string(c.deep_clean_vat));
        for (auto& [name, r] : who)
            r->got.clear();
        g_world.drives.clear();
        g_world.split = c.split;
        deepCleanVat.store(c.deep_clean_vat);
        request(VALVE_OPEN_REQ_SIG, c.requester, VALVE_SET_RV1);
        fw.tick(ValveControl::PAUSE_TICKS);
        follow();
        EXPECT_EQ(driven(), std::vector<std::uint8_t>{RV1}) << "the valves move for any requester";
        // None of the map's keys is "none", so in those cases all four must have received nothing.
        // The key is a std::string, so the comparison with c.to is by content.
        for (auto& [name, r] : who)
            EXPECT_EQ(r->got.size(), name == c.to ? 1U : 0U) << name;
    }
}

TEST_F(ValveControlTest, TheRequestRecordIsReadAtEachStepSoARewriteChangesTheRemainingSteps)
{
    g_world.return_valves = 3;
    request(VALVE_OPEN_REQ_SIG, VALVE_REQUESTER_FILTER_MAIN, VALVE_SET_ALL);
    fw.tick(ValveControl::PAUSE_TICKS);
    report(VALVE_DRAIN_OPEN_SIG);
    ASSERT_EQ(driven(), (std::vector<std::uint8_t>{DV2, RV1}));
    // Stored without a signal, so the machine keeps its place and no new pause starts. At RV1's
    // report it reads set RV1, finds nothing left where ALL would go on to RV3, and replies to the
    // service requester now named.
    ValveRequest.valveSet.store(VALVE_SET_RV1);  // another requester writes
    ValveRequest.requester.store(VALVE_REQUESTER_FILTER_SERVICE);
    report(VALVE_RV1_OPEN_SIG);
    EXPECT_EQ(driven(), (std::vector<std::uint8_t>{DV2, RV1}));
    EXPECT_TRUE(main.got.empty());
    EXPECT_EQ(service.got, std::vector<QSignal>{VALVES_OPEN_DONE});
}

}  // namespace
