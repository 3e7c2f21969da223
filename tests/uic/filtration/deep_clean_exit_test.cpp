// The deep-clean exit machine in the deterministic framework: the exit
// request allowed or ignored by the valve positions, the question shown or
// not, the confirm with both valves closed, with the drain or the return
// valve open and with a position unknown, the closing states answering the
// filter board's valve requests, cancel showing the saved step again, a
// request while closing, and both vats of a split fryer.

#include "control/vat/vat_signals.h"
#include "filtration/deep_clean/deep_clean_exit.h"
#include "filtration/filter_main/filter_main.h"
#include "can/fib_messages.h"
#include "qf/qf_test.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Records what reaches it.
class Recorder : public QActive {
public:
    Recorder() : QActive(&Recorder::initial) {}
    std::vector<QSignal> got;

private:
    QState initial(QEvt const*) { return tran(&Recorder::waiting); }
    QState waiting(QEvt const* e)
    {
        if (e->sig >= QSIG_USER) {
            got.push_back(e->sig);
            return handled();
        }
        return super(&Recorder::top);
    }
};

struct World {
    std::array<std::uint16_t, 2> valves{0, 0};  // drain valve, return valve 1
    std::uint8_t exit_allowed = 1;
    std::uint8_t split = 0;
    std::array<std::uint8_t, 2> exit_flag{};
    std::array<std::uint32_t, 2> shown{};  // the panel's step per vat
    std::array<std::uint32_t, 2> saved{};
    std::uint32_t trigger_mode = 0;
    std::vector<std::string> frames;                            // filter-board commands
    std::vector<std::pair<std::uint8_t, std::uint8_t>> drives;  // output, on
    std::array<Recorder*, 2> deep_clean{};
};
World g_world;

const DeepCleanExitServices kServices{
    [](std::uint8_t valve) { return g_world.valves.at(valve); },
    [](std::uint8_t output, std::uint8_t on, QActive*) { g_world.drives.emplace_back(output, on); },
    [](std::uint8_t vat, std::uint8_t a, std::uint8_t b, std::uint8_t v, std::uint8_t w) {
        g_world.frames.push_back(std::to_string(vat) + ":" + std::to_string(a) + std::to_string(b) + std::to_string(v) +
                                 std::to_string(w));
    },
    [](std::uint8_t slot, std::uint8_t value) { g_world.exit_flag.at(slot) = value; },
    [](std::uint8_t vat, std::uint32_t step) {
        if (step == DeepCleanExit::EXIT_QUESTION_STEP) g_world.saved.at(vat) = g_world.shown.at(vat);
        g_world.shown.at(vat) = step;
    },
    [](std::uint8_t vat) { return g_world.saved.at(vat); },
    [] { return g_world.exit_allowed; },
    [](std::uint8_t vat, std::uint8_t value) {
        // One flag, written for the right or only vat.
        if (vat == 1 || g_world.split == 0) g_world.exit_allowed = value;
    },
    [](std::uint32_t mode) { g_world.trigger_mode = mode; },
    [](std::uint8_t vat) -> QActive* { return g_world.deep_clean.at(vat); },
    [] { return g_world.split; },
};

enum class At { idle, confirm, closeDrain, closeReturn };

constexpr QEvt kLeft{DEEP_CLEAN_EXIT_LEFT_SIG, 0, 0};
constexpr QEvt kRight{DEEP_CLEAN_EXIT_RIGHT_SIG, 0, 0};
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM, 0, 0};
constexpr QEvt kCancel{UI_BUTTON_CANCEL, 0, 0};

class DeepCleanExitTest : public ::testing::Test {
protected:
    DeepCleanExitTest()
    {
        g_world = World{};
        g_world.deep_clean = {&dc0, &dc1};
        g_world.shown = {7, 9};  // the deep clean's steps before the question
        Filtration_State.store(0);
        fw.start(dc1, 19, 8);
        fw.start(dc0, 20, 8);
        fw.start(exit0, 21, 16);
        fw.start(exit1, 22, 16);
        fw.settle();
    }

    void post(DeepCleanExit& m, const QEvt& e)
    {
        QACTIVE_POST(&m, &e);
        fw.settle();
    }
    static void publish(QSignal sig)
    {
        static std::array<QEvt, 4> events{{{FIB_RV3_CLOSE_SIG, 0, 0},
                                           {FIB_RV1_CLOSE_SIG, 0, 0},
                                           {FIB_RV4_CLOSE_SIG, 0, 0},
                                           {FIB_DRAIN_CLOSE_SIG, 0, 0}}};
        for (const auto& e : events)
            if (e.sig == sig) QF_publish_(&e);
    }
    static At at(DeepCleanExit& m)
    {
        if (m.isIn(&DeepCleanExit::deepCleanExitConfirm)) return At::confirm;
        if (m.isIn(&DeepCleanExit::deepCleanExitCloseDrainValves)) return At::closeDrain;
        if (m.isIn(&DeepCleanExit::deepCleanExitCloseReturnValves)) return At::closeReturn;
        EXPECT_TRUE(m.isIn(&DeepCleanExit::deepCleanExitIdle));
        return At::idle;
    }

    qf_test::Deterministic fw;
    Recorder dc0, dc1;
    DeepCleanExit exit0{0, &kServices};
    DeepCleanExit exit1{1, &kServices};
};

// The exit request: shown or not, ignored by the valve positions.
TEST_F(DeepCleanExitTest, TheExitRequestOpensTheQuestionOnlyWithBothPositionsKnown)
{
    struct Case {
        std::uint16_t drain, ret;
        std::uint8_t allowed;
        At next;
        std::uint32_t step;  // the panel's step after it
        std::uint8_t flag;
    };
    const Case cases[] = {
        {0, 0, 1, At::confirm, 25, 1},  {1, 2, 1, At::confirm, 25, 1},  {2, 2, 1, At::confirm, 25, 1},
        {0, 0, 0, At::confirm, 9, 0},   // not allowed now: no question
        {3, 0, 1, At::idle, 9, 0},      {0, 255, 1, At::idle, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.drain) + "/" + std::to_string(c.ret) + " allowed " + std::to_string(c.allowed));
        exit1.init();
        g_world.valves = {c.drain, c.ret};
        g_world.exit_allowed = c.allowed;
        g_world.shown[1] = 9;
        g_world.exit_flag = {};
        post(exit1, kRight);
        EXPECT_EQ(at(exit1), c.next);
        EXPECT_EQ(g_world.shown[1], c.step);
        EXPECT_EQ(g_world.exit_flag[1], c.flag);
        EXPECT_EQ(Filtration_State.load(), c.next == At::confirm ? 1 : 0);
        if (c.step == 25) {
            EXPECT_EQ(g_world.exit_allowed, 0) << "no second question while this one stands";
        }
        EXPECT_TRUE(g_world.frames.empty());
    }
}

// The confirm by the valve positions: the filter pump off, then the exit at
// once, after closing a valve, or not at all.
TEST_F(DeepCleanExitTest, TheConfirmFollowsTheValvePositions)
{
    struct Case {
        std::uint16_t drain, ret;
        At next;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {0, 0, At::idle, {"1:4404"}},
        {1, 1, At::idle, {"1:4404"}},
        {2, 0, At::closeDrain, {"1:4404", "1:0444"}},
        {2, 2, At::closeDrain, {"1:4404", "1:0444"}},
        {2, 3, At::closeDrain, {"1:4404", "1:0444"}},
        {0, 2, At::closeReturn, {"1:4404", "1:4044"}},
        {3, 2, At::closeReturn, {"1:4404", "1:4044"}},
        {3, 0, At::confirm, {"1:4404"}},  // a position unknown: the question stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.drain) + "/" + std::to_string(c.ret));
        exit1.init();
        g_world.valves = {0, 0};
        g_world.exit_allowed = 1;
        g_world.frames.clear();
        dc1.got.clear();
        g_world.trigger_mode = 0;
        post(exit1, kRight);
        g_world.valves = {c.drain, c.ret};
        post(exit1, kConfirm);
        EXPECT_EQ(at(exit1), c.next);
        EXPECT_EQ(g_world.frames, c.frames);
        EXPECT_EQ(g_world.exit_flag[1], 0);
        EXPECT_EQ(g_world.exit_allowed, 1);
        EXPECT_EQ(exit1.closing(), c.next == At::closeDrain || c.next == At::closeReturn);
        const std::vector<QSignal> exited{DEEP_CLEAN_EXIT_RIGHT_SIG};
        EXPECT_EQ(dc1.got, c.next == At::idle ? exited : std::vector<QSignal>{});
        EXPECT_EQ(g_world.trigger_mode, c.next == At::idle ? 1u : 0u);
    }
}

// The closing states switch the valve board's outputs on the filter board's
// requests, ignore an exit request, and pass the exit on 5 s later.
TEST_F(DeepCleanExitTest, TheClosingStatesAnswerTheBoardsRequestsAndExitAfterFiveSeconds)
{
    struct Case {
        std::uint16_t drain, ret;
        std::array<QSignal, 4> requests;  // 239, 241, 243, 245 in turn
        std::vector<std::pair<std::uint8_t, std::uint8_t>> drives;
    };
    const std::array<QSignal, 4> all{FIB_RV3_CLOSE_SIG, FIB_RV1_CLOSE_SIG, FIB_RV4_CLOSE_SIG, FIB_DRAIN_CLOSE_SIG};
    const Case cases[] = {
        {2, 0, all, {{2, 0}, {0, 0}}},
        {0, 2, all, {{3, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        exit1.init();
        g_world.valves = {0, 0};
        g_world.exit_allowed = 1;
        g_world.drives.clear();
        dc1.got.clear();
        post(exit1, kRight);
        g_world.valves = {c.drain, c.ret};
        post(exit1, kConfirm);
        for (QSignal s : c.requests) publish(s);
        fw.settle();
        EXPECT_EQ(g_world.drives, c.drives);
        post(exit1, kRight);  // while closing: ignored
        EXPECT_TRUE(exit1.closing());
        fw.tick(DeepCleanExit::CLOSE_TICKS - 1);
        EXPECT_TRUE(dc1.got.empty());
        fw.tick(1);
        EXPECT_EQ(dc1.got, std::vector<QSignal>{DEEP_CLEAN_EXIT_RIGHT_SIG});
        EXPECT_EQ(at(exit1), At::idle);
        EXPECT_FALSE(exit1.closing());
        // The board's requests no longer reach the machine.
        publish(FIB_DRAIN_CLOSE_SIG);
        publish(FIB_RV1_CLOSE_SIG);
        fw.settle();
        EXPECT_EQ(g_world.drives, c.drives);
        fw.tick(DeepCleanExit::CLOSE_TICKS);
        EXPECT_EQ(dc1.got.size(), 1u) << "the timer went with the state";
    }
}

TEST_F(DeepCleanExitTest, CancelShowsTheSavedStepAgainAndKeepsTheQuestionState)
{
    g_world.shown[1] = 14;
    post(exit1, kRight);
    EXPECT_EQ(g_world.shown[1], 25u);
    post(exit1, kCancel);
    EXPECT_EQ(g_world.shown[1], 14u);
    EXPECT_EQ(g_world.exit_flag[1], 0);
    EXPECT_EQ(g_world.exit_allowed, 1);
    EXPECT_EQ(at(exit1), At::confirm);
    EXPECT_TRUE(dc1.got.empty());
    // The next request asks again.
    post(exit1, kRight);
    EXPECT_EQ(g_world.shown[1], 25u);
    EXPECT_EQ(g_world.exit_flag[1], 1);
}

// Each vat of a split fryer has its own exit to its own deep clean; on a
// one-vat fryer a request naming vat 0 still means the only vat.
TEST_F(DeepCleanExitTest, BothVatsOfASplitFryerExitTheirOwnDeepClean)
{
    struct Case {
        std::uint8_t split;
        DeepCleanExit* machine;
        const QEvt* request;
        std::uint8_t vat;
        QSignal exit;
    };
    const Case cases[] = {
        {1, &exit0, &kLeft, 0, DEEP_CLEAN_EXIT_LEFT_SIG},
        {1, &exit1, &kRight, 1, DEEP_CLEAN_EXIT_RIGHT_SIG},
        {0, &exit1, &kRight, 1, DEEP_CLEAN_EXIT_RIGHT_SIG},
        {0, &exit1, &kLeft, 1, DEEP_CLEAN_EXIT_RIGHT_SIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("split " + std::to_string(c.split) + " vat " + std::to_string(c.vat));
        c.machine->init();
        g_world = World{};
        g_world.deep_clean = {&dc0, &dc1};
        g_world.split = c.split;
        g_world.shown = {7, 9};
        dc0.got.clear();
        dc1.got.clear();
        post(*c.machine, *c.request);
        EXPECT_EQ(c.machine->vatId(), c.vat);
        EXPECT_EQ(g_world.exit_flag[c.vat], 1);
        EXPECT_EQ(g_world.shown[c.vat], 25u);
        EXPECT_EQ(g_world.shown[1 - c.vat], c.vat == 0 ? 9u : 7u) << "the other vat's panel untouched";
        post(*c.machine, kConfirm);
        EXPECT_EQ(g_world.frames, std::vector<std::string>{std::to_string(c.vat) + ":4404"});
        EXPECT_EQ((c.vat == 0 ? dc0 : dc1).got, std::vector<QSignal>{c.exit});
        EXPECT_TRUE((c.vat == 0 ? dc1 : dc0).got.empty());
    }
}

}  // namespace
