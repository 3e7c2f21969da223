// The simulated filter board on the emulated bus, seen by a probe that plays
// panel board 1: its periodic status, its answers by rule, its reliable
// messages and their repetitions, silence, and what it keeps of the traffic.
#include "canbus/can_hub.h"
#include "filterboard/filter_board.h"
#include "filterboard/filter_sequences.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr int WAIT_MS = 5000;
constexpr std::uint8_t kNode1 = 0x02;

Bytes bytes_of(const can_frame& f) { return {f.data, f.data + f.len}; }

class FilterBoardSim : public ::testing::Test {
protected:
    static simfib::FilterBoardOptions fast()
    {
        simfib::FilterBoardOptions o;
        o.status_period = 40ms;
        o.retry_period = 30ms;
        o.max_retries = 20;
        o.version = {0x0102, 3, 0x0405, 0xFFEE};
        return o;
    }
    void SetUp() override
    {
        ASSERT_TRUE(hub.start());
        ASSERT_TRUE(probe.connect(hub.path()));
        ASSERT_TRUE(board.start());
        ASSERT_TRUE(hub.wait_members(2, WAIT_MS));
    }
    // The next frame of an id the probe sees; false after the time-out.
    bool next(std::uint32_t id, can_frame& f, int timeout_ms = WAIT_MS)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !probe.receive(f, static_cast<int>(left.count())))
                return false;
            if ((f.can_id & CAN_SFF_MASK) == id)
                return true;
        }
    }
    // Every frame of an id the probe sees within a while.
    std::vector<can_frame> all(std::uint32_t id, int ms)
    {
        std::vector<can_frame> out;
        can_frame f{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline)
            if (probe.receive(f, 5) && (f.can_id & CAN_SFF_MASK) == id)
                out.push_back(f);
        return out;
    }
    void ack(std::uint8_t node_bit, std::uint8_t id, std::uint8_t sequence)
    {
        ASSERT_TRUE(probe.send(can_frame_make(0x41, {node_bit, id, sequence, 0})));
    }

    TempRoot root;
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanBusMember probe;
    simfib::FilterBoard board{hub.path(), fast()};
};

TEST_F(FilterBoardSim, ThePeriodicStatusCarriesItsSettableFields)
{
    can_frame f{};
    ASSERT_TRUE(next(0x22, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0, 0, 0, 0}));
    board.set_inputs(0x81, 0x0C, 0xF0);
    board.set_pan_out(true);
    board.set_reservoir(2);
    EXPECT_EQ(board.status(), (std::array<std::uint8_t, 4>{0, 0x81, 0x2E, 0xF0}));
    ASSERT_TRUE(next(0x22, f));
    ASSERT_TRUE(next(0x22, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0, 0x81, 0x2E, 0xF0}));
    board.set_pan_out(false);
    board.set_reservoir(1);
    ASSERT_TRUE(next(0x22, f));
    ASSERT_TRUE(next(0x22, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0, 0x81, 0x0D, 0xF0}));
}

TEST_F(FilterBoardSim, VersionAndResetRequestsAreAnsweredAsSet)
{
    can_frame f{};
    ASSERT_TRUE(probe.send(can_frame_make(0x2A, {kNode1, 0, 0, 1})));
    ASSERT_TRUE(next(0x0E, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0x02, 0x01, 3, 0, 0x05, 0x04, 0xEE, 0xFF}));
    board.set_version({1, 2, 3, 4});
    ASSERT_TRUE(probe.send(can_frame_make(0x2A, {kNode1, 0, 0, 1})));
    ASSERT_TRUE(next(0x0E, f));
    EXPECT_EQ(bytes_of(f), (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));

    // By default the answer is the value asked for.
    for (std::uint8_t value : {1, 2, 8}) {
        ASSERT_TRUE(probe.send(can_frame_make(0x109, {kNode1, value})));
        ASSERT_TRUE(next(0x10A, f));
        EXPECT_EQ(bytes_of(f), (Bytes{0, value}));
    }
    board.set_reset_answer(0);
    ASSERT_TRUE(probe.send(can_frame_make(0x109, {kNode1, 2})));
    ASSERT_TRUE(next(0x10A, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0, 0}));
    EXPECT_TRUE(board.wait_received(0x109, 4, WAIT_MS));
    EXPECT_EQ(board.received_count(0x2A), 2u);
}

TEST_F(FilterBoardSim, AReliableMessageIsRepeatedWithItsRetryCountUntilAnAddressedBoardAcknowledgesIt)
{
    board.send(0x26, {kNode1, 1, 3, 0, 0, 0xAA});
    board.send(0x26, {kNode1, 1, 11, 0, 0, 0});
    can_frame f{};
    std::vector<std::uint8_t> sequence;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(next(0x26, f));
        EXPECT_EQ(f.data[2], 3) << "the second message waits for the first";
        sequence.push_back(f.data[5]);
    }
    EXPECT_EQ(sequence, (Bytes{0, 2, 4}));
    ack(0x04, 0x26, 4);  // another board: not addressed
    ASSERT_TRUE(next(0x26, f));
    EXPECT_EQ(f.data[2], 3);
    ack(kNode1, 0x26, f.data[5]);
    // The second message, with the bit toggled.
    ASSERT_TRUE(next(0x26, f));
    EXPECT_EQ(f.data[2], 11);
    EXPECT_EQ(f.data[5], 1);
    ack(kNode1, 0x26, 1);
    EXPECT_TRUE(all(0x26, 150).empty());
    EXPECT_EQ(board.unacknowledged(), 0u);
    EXPECT_EQ(board.given_up(), 0u);
    // Ids have lanes of their own.
    board.send(0x28, {kNode1, 0});
    board.send(0x23, {kNode1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(next(0x28, f));
    EXPECT_EQ(f.data[1], 0);
    ASSERT_TRUE(next(0x23, f));
    EXPECT_EQ(f.data[5], 0);
}

TEST_F(FilterBoardSim, AMessageNobodyAcknowledgesIsGivenUpAfterItsRetries)
{
    board.send(0x40, {kNode1, 13, 0});
    const auto copies = all(0x40, 1500);
    ASSERT_EQ(copies.size(), 21u);
    for (std::uint8_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i].data[2], static_cast<std::uint8_t>(i << 1));
    EXPECT_EQ(board.given_up(), 1u);
    EXPECT_EQ(board.unacknowledged(), 0u);
}

TEST_F(FilterBoardSim, RawFramesGoOutAsGivenOnce)
{
    board.send_raw(0x26, {kNode1, 1, 2, 0, 0, 0x06});
    can_frame f{};
    ASSERT_TRUE(next(0x26, f));
    EXPECT_EQ(bytes_of(f), (Bytes{kNode1, 1, 2, 0, 0, 0x06}));
    EXPECT_TRUE(all(0x26, 150).empty());
    EXPECT_EQ(board.sent_count(0x26), 1u);
}

TEST_F(FilterBoardSim, RulesAnswerMatchingFramesWithTheirSequencesAndCanBeReplaced)
{
    using simfib::request_byte;
    // A filter start for a vat answered with acceptance, then a status later.
    board.set_rule({"start", {0x25, {{1, 9}, {2, 1}}, 4},
                    {{0x26, {request_byte(0), 1, 3, 0x10, 0, 0}},
                     {0x26, {request_byte(0), 1, 11, 0, 0, 0}, 100ms},
                     {0x0D, {request_byte(3), 1}, 0ms, true}}});
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1 | 0x40, 9, 2, 0})));  // value 2: no rule
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1 | 0x40, 9, 1, 7})));
    can_frame f{};
    ASSERT_TRUE(next(0x26, f));
    EXPECT_EQ(bytes_of(f), (Bytes{kNode1 | 0x40, 1, 3, 0x10, 0, 0}));
    ack(kNode1, 0x26, f.data[5]);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(next(0x26, f));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(f.data[2], 11);
    ack(kNode1, 0x26, f.data[5]);
    ASSERT_TRUE(next(0x0D, f));
    EXPECT_EQ(bytes_of(f), (Bytes{7, 1}));

    // Replaced by name, then removed.
    board.set_rule({"start", {0x25, {}, 0}, {{0x0D, {5, 0}}}});
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, 1, 1, 0})));
    ASSERT_TRUE(next(0x0D, f));
    EXPECT_EQ(bytes_of(f), (Bytes{5, 0}));
    EXPECT_EQ(board.rules().front().name, "start");
    board.remove_rule("start");
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, 1, 1, 0})));
    EXPECT_TRUE(all(0x0D, 150).empty());
    // A test may leave the board no rules at all.
    board.set_rules({});
    ASSERT_TRUE(probe.send(can_frame_make(0x2A, {kNode1, 0, 0, 1})));
    EXPECT_TRUE(all(0x0E, 150).empty());
}

// The reservation as a test sets it (accepted, refused, unanswered), and the
// manual filtration and component check started and stopped, each answered
// to the requester's vat.
TEST_F(FilterBoardSim, TheReservationIsAcceptedRefusedOrUnansweredAndKinds11And16AreStartedAndStopped)
{
    const auto ask = [&](std::uint8_t type, std::uint8_t value, can_frame& f) {
        EXPECT_TRUE(probe.send(can_frame_make(0x25, {kNode1 | 0x40, type, value, 0})));
        const bool answered = next(0x26, f, 300);
        if (answered)
            ack(kNode1, 0x26, f.data[5]);
        return answered;
    };
    can_frame f{};
    ASSERT_TRUE(ask(2, 1, f));
    EXPECT_EQ(bytes_of(f).size(), 6u);
    EXPECT_EQ(f.data[0], kNode1 | 0x40);
    EXPECT_EQ(f.data[1], simfib::CONFIRM_ACCEPTED);
    for (std::uint8_t kind : {11, 16})
        for (std::uint8_t value : {1, 2}) {
            ASSERT_TRUE(ask(kind, value, f)) << int{kind} << " " << int{value};
            EXPECT_EQ(f.data[1], simfib::CONFIRM_ACCEPTED);
        }
    board.set_rule(simfib::reserve_refused_rule());
    ASSERT_TRUE(ask(2, 1, f));
    EXPECT_EQ(f.data[1], simfib::CONFIRM_BUSY);
    board.remove_rule(simfib::RESERVE_RULE);
    EXPECT_FALSE(ask(2, 1, f));
    board.set_rule(simfib::reserve_rule());
    ASSERT_TRUE(ask(2, 1, f));
    EXPECT_EQ(f.data[1], simfib::CONFIRM_ACCEPTED);
}

TEST_F(FilterBoardSim, ASilentBoardSendsNothingButStillListensAndThenTalksAgain)
{
    can_frame f{};
    ASSERT_TRUE(next(0x22, f));
    board.set_talking(false);
    board.send(0x28, {kNode1, 0});
    ASSERT_TRUE(probe.send(can_frame_make(0x2A, {kNode1, 0, 0, 1})));
    std::vector<can_frame> heard;
    const auto deadline = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < deadline)
        if (probe.receive(f, 5))
            heard.push_back(f);
    // A status already on its way may arrive at once; nothing after.
    for (const can_frame& h : heard)
        EXPECT_EQ(h.can_id, 0x22u);
    EXPECT_LE(heard.size(), 1u);
    EXPECT_TRUE(board.wait_received(0x2A, 1, WAIT_MS));
    board.set_talking(true);
    ASSERT_TRUE(next(0x22, f));
    ASSERT_TRUE(next(0x28, f));
}

}  // namespace

namespace {

TEST_F(FilterBoardSim, APanelBoardsConfigurationIsAcceptedUnlessThePollIsLeftUnanswered)
{
    can_frame f{};
    ASSERT_TRUE(probe.send(can_frame_make(0x01 + 1, {0, 0, 0, 0})));  // node 1
    ASSERT_TRUE(next(0x0D, f));
    EXPECT_EQ(bytes_of(f), (Bytes{2, 1}));
    board.set_poll_answered(false);
    ASSERT_TRUE(probe.send(can_frame_make(0x01 + 1, {0, 0, 0, 0})));
    EXPECT_TRUE(all(0x0D, 150).empty());
    board.set_poll_answered(true);
    ASSERT_TRUE(probe.send(can_frame_make(0x01 + 0, {0, 0, 0, 0})));  // node 0
    ASSERT_TRUE(next(0x0D, f));
    EXPECT_EQ(bytes_of(f), (Bytes{1, 1}));
}

// The board's steps as a panel board sees them, each acknowledged: a status
// (0x26) as its code, the board's prompt (0x28) as PROMPT.
constexpr int PROMPT = -1;
std::vector<int> steps_seen(CanBusMember& probe, int ms)
{
    std::vector<int> out;
    can_frame f{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!probe.receive(f, 5))
            continue;
        const std::uint32_t id = f.can_id & CAN_SFF_MASK;
        if (id == simfib::FILTER_RESPONSE_ID && (f.data[5] & 0xF0) == 0) {
            out.push_back(f.data[2]);
            EXPECT_TRUE(probe.send(can_frame_make(0x41, {kNode1, 0x26, f.data[5], 0})));
        } else if (id == simfib::PROMPT_ID && (f.data[1] & 0xF0) == 0) {
            out.push_back(PROMPT);
            EXPECT_TRUE(probe.send(can_frame_make(0x41, {kNode1, 0x28, f.data[1], 0})));
        }
    }
    return out;
}

// A maintenance filtration of each kind: the start answered with the skim,
// each answer of the operator with the board's next steps, once each; the
// answers out of turn get nothing.
TEST_F(FilterBoardSim, TheMaintenanceSequenceAnswersEachOfTheOperatorsAnswersOnce)
{
    const simfib::StepTiming t{20ms, 60ms, 30};
    for (std::uint8_t kind : {simfib::REQUEST_MAINTENANCE, simfib::REQUEST_MAINTENANCE_OQS_BASIC}) {
        SCOPED_TRACE(int{kind});
        board.queue_rules({simfib::maintenance_rule(kind, kNode1, t)});
        const auto answer = [&](std::uint8_t a) {
            EXPECT_TRUE(probe.send(can_frame_make(simfib::PANEL_ANSWER_ID, {kNode1, a, 0, 0, 0})));
        };
        ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, kind, 1, 0})));
        EXPECT_EQ(steps_seen(probe, 200), (std::vector<int>{2, PROMPT}));
        answer(simfib::ANSWER_NO);  // nobody waits for a no here
        EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});
        for (int i = 0; i < 2; ++i) {
            answer(simfib::ANSWER_YES);
            EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{PROMPT});
        }
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 200), (std::vector<int>{3, PROMPT}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 200), (std::vector<int>{4, PROMPT}));
        answer(simfib::ANSWER_NO);
        EXPECT_EQ(steps_seen(probe, 200), (std::vector<int>{9, PROMPT}));
        answer(simfib::ANSWER_NO);
        EXPECT_EQ(steps_seen(probe, 400), (std::vector<int>{16, 8, PROMPT, 11}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});
    }
}

// Oil in the pan returned to the vat, sent to waste, and the pad change: the
// statuses and prompts in their order; the pan switch pulled and put back.
TEST_F(FilterBoardSim, OilInPanPanToWasteAndThePadChange)
{
    const simfib::StepTiming t{20ms, 60ms, 30};
    const auto yes = [&] { EXPECT_TRUE(probe.send(can_frame_make(simfib::PANEL_ANSWER_ID, {kNode1, 1, 0, 0, 0}))); };
    board.queue_rules({simfib::oil_back_to_vat_rule(kNode1, t)});
    board.run(simfib::oil_in_pan(kNode1));
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{30});
    yes();
    EXPECT_EQ(steps_seen(probe, 300), (std::vector<int>{8, PROMPT, 11}));

    // From the filter menu's request; from oil in the pan's question.
    board.queue_rules({simfib::pan_to_waste_rules(kNode1, t)[0]});
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, simfib::REQUEST_PAN_TO_WASTE, 1, 0})));
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{PROMPT});
    yes();
    EXPECT_EQ(steps_seen(probe, 300), (std::vector<int>{35, 11}));
    board.queue_rules({simfib::pan_to_waste_rules(kNode1, t)[1]});
    yes();
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{PROMPT});
    yes();
    EXPECT_EQ(steps_seen(probe, 300), (std::vector<int>{35, 11}));
    yes();
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});

    board.run(simfib::pad_change_request(kNode1));
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{47});
    board.run(simfib::pad_change_steps(kNode1, t));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(board.status()[2] & 0x20, 0x20);
    EXPECT_EQ(steps_seen(probe, 400), (std::vector<int>{32, 48, PROMPT}));
    EXPECT_EQ(board.status()[2] & 0x20, 0);
}

}  // namespace
