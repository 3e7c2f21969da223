// The simulated filter board on the emulated bus, seen by a probe that plays
// panel board 1: its periodic status, its answers by rule, its reliable
// messages and their repetitions, silence, and what it keeps of the traffic.
#include "canbus/can_hub.h"
#include "firmware_master_probe.h"
#include "filterboard/filter_board.h"
#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/deep_clean_sequences.h"
#include "filterboard/filter_sequences.h"
#include "filterboard/oqs_filter_sequences.h"
#include "filterboard/rotation_sequences.h"
#include "filterboard/wand_sequences.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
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
    // The dispose valve's switches: A (byte 2 bit 7) alone closed, B (byte 3
    // bit 1) alone open, the other fields kept.
    struct Case {
        bool a, b;
        std::uint8_t byte2, byte3;
    };
    for (const Case c : {Case{true, false, 0x8D, 0xF0}, Case{false, true, 0x0D, 0xF2}, Case{true, true, 0x8D, 0xF2},
                         Case{false, false, 0x0D, 0xF0}}) {
        board.set_dispose_switches(c.a, c.b);
        EXPECT_EQ(board.status(), (std::array<std::uint8_t, 4>{0, 0x81, c.byte2, c.byte3})) << c.a << c.b;
    }
    board.set_dispose_valve_open(false);
    EXPECT_EQ(board.status()[2], 0x8D);
    board.set_dispose_valve_open(true);
    ASSERT_TRUE(next(0x22, f));
    ASSERT_TRUE(next(0x22, f));
    EXPECT_EQ(bytes_of(f), (Bytes{0, 0x81, 0x0D, 0xF2}));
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
    ack(kNode1, 0x28, 0);
    ack(kNode1, 0x23, 0);
    // So have the boards addressed: messages to board 0 leave board 1's bit
    // as it was, and a board that does not answer holds up only its own.
    constexpr std::uint8_t kNode0 = 0x01;
    board.send(0x26, {kNode0, 1, 75, 0, 0, 0});
    board.send(0x26, {kNode0, 1, 3, 0, 0, 0});
    board.send(0x26, {kNode1, 1, 0, 0, 0, 0});
    std::map<std::uint8_t, Bytes> firsts;  // status -> sequence bytes seen
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (firsts.count(0) == 0 && std::chrono::steady_clock::now() < deadline)
        if (next(0x26, f)) firsts[f.data[2]].push_back(f.data[5]);
    ASSERT_EQ(firsts[0].size(), 1u) << "board 1's message does not wait for board 0's";
    EXPECT_EQ(firsts[0][0], 0) << "board 1's bit toggled from its own last message";
    EXPECT_EQ(firsts.count(3), 0u) << "board 0's second message waits for its first";
    ack(kNode1, 0x26, 0);
    ack(kNode0, 0x26, firsts[75].back());
    ASSERT_TRUE(next(0x26, f));
    EXPECT_EQ(f.data[2], 3);
    EXPECT_EQ(f.data[5] & 1, 1);
    ack(kNode0, 0x26, f.data[5]);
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
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1 | 0x40, 9, 5, 0})));  // value 5: no rule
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

// On a fryer without its IO board the board reports the IO board's error to
// the board that starts a filtration, before it refuses the start, each a
// reliable message of its own; the reservation and the component check are
// accepted as ever.
TEST_F(FilterBoardSim, WithoutTheIoBoardAFiltrationsStartGetsTheIoBoardsErrorThenItsRefusal)
{
    simfib::FilterBoardOptions o = fast();
    o.io_board = false;
    simfib::FilterBoard without(hub.path(), o);
    ASSERT_TRUE(without.start());
    ASSERT_TRUE(hub.wait_members(3, WAIT_MS));
    board.stop();

    // The answers to a request, each acknowledged, its repetitions skipped.
    const auto answers = [&](std::uint8_t type) {
        EXPECT_TRUE(probe.send(can_frame_make(0x25, {kNode1 | 0x40, type, 1, 0})));
        std::vector<Bytes> out;
        can_frame f{};
        const auto deadline = std::chrono::steady_clock::now() + 500ms;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!probe.receive(f, 10))
                continue;
            const std::uint32_t id = f.can_id & CAN_SFF_MASK;
            const std::size_t seq = id == simfib::FILTER_RESPONSE_ID ? 5 : id == simfib::ERROR_REPORT_ID ? 2 : 0;
            if (seq == 0 || (f.data[seq] >> 1) != 0)
                continue;
            ack(kNode1, static_cast<std::uint8_t>(id), f.data[seq]);
            Bytes b{static_cast<std::uint8_t>(id)};
            b.insert(b.end(), f.data, f.data + seq);  // without the sequence byte
            out.push_back(b);
        }
        return out;
    };
    EXPECT_EQ(answers(simfib::REQUEST_RESERVE), (std::vector<Bytes>{{0x26, kNode1 | 0x40, 1, 0, 0, 0}}));
    const std::vector<Bytes> refused{{0x40, kNode1 | 0x40, 13}, {0x26, kNode1 | 0x40, 68, 0, 0, 0}};
    EXPECT_EQ(answers(simfib::REQUEST_AUTO), refused);
    EXPECT_EQ(answers(simfib::REQUEST_TOP_OFF), refused);
    EXPECT_EQ(answers(simfib::REQUEST_COMPONENT_CHECK), (std::vector<Bytes>{{0x26, kNode1 | 0x40, 1, 0, 0, 0}}));
    EXPECT_EQ(without.unacknowledged(), 0u);
    EXPECT_EQ(without.sent_count(simfib::ERROR_REPORT_ID), 2u) << "repeated unacknowledged";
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
// (0x26) as its code, the board's prompt (0x28) as PROMPT. Read until `want`
// steps came (a loaded machine may be late with them) and then `quiet_ms`
// more, so that one step too many is seen too.
constexpr int PROMPT = -1;
// A reliable message's sequence byte: the repetition count above the toggled bit.
bool first_copy(std::uint8_t sequence) { return (sequence >> 1) == 0; }

std::vector<int> steps_seen(CanBusMember& probe, int quiet_ms, std::size_t want = 0)
{
    std::vector<int> out;
    can_frame f{};
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(quiet_ms);
    bool counted = want == 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!counted && (out.size() >= want || now >= give_up)) {
            counted = true;
            deadline = now + std::chrono::milliseconds(quiet_ms);
        }
        if (counted && now >= deadline)
            break;
        if (!probe.receive(f, 5))
            continue;
        // Every copy is acknowledged; a repetition (the board did not see the
        // acknowledgement in time on a loaded machine) counts once.
        const std::uint32_t id = f.can_id & CAN_SFF_MASK;
        if (id == simfib::FILTER_RESPONSE_ID && (f.data[5] & 0xF0) == 0) {
            if (first_copy(f.data[5]))
                out.push_back(f.data[2]);
            EXPECT_TRUE(probe.send(can_frame_make(0x41, {kNode1, 0x26, f.data[5], 0})));
        } else if (id == simfib::PROMPT_ID && (f.data[1] & 0xF0) == 0) {
            if (first_copy(f.data[1]))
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
        board.set_rule(simfib::maintenance_rule(kind, kNode1, t));
        const auto answer = [&](std::uint8_t a) {
            EXPECT_TRUE(probe.send(can_frame_make(simfib::FILTER_ANSWER_ID, {kNode1, a, 0, 0, 0})));
        };
        ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, kind, 1, 0})));
        EXPECT_EQ(steps_seen(probe, 200, 2), (std::vector<int>{2, PROMPT}));
        answer(simfib::ANSWER_NO);  // nobody waits for a no here
        EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});
        for (int i = 0; i < 2; ++i) {
            answer(simfib::ANSWER_YES);
            EXPECT_EQ(steps_seen(probe, 100, 1), std::vector<int>{PROMPT});
        }
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 200, 2), (std::vector<int>{3, PROMPT}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 200, 2), (std::vector<int>{4, PROMPT}));
        answer(simfib::ANSWER_NO);
        EXPECT_EQ(steps_seen(probe, 200, 2), (std::vector<int>{9, PROMPT}));
        answer(simfib::ANSWER_NO);
        EXPECT_EQ(steps_seen(probe, 400, 4), (std::vector<int>{16, 8, PROMPT, 11}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});
    }
}

// Oil in the pan returned to the vat, sent to waste, and the pad change: the
// statuses and prompts in their order; the pan switch pulled and put back.
TEST_F(FilterBoardSim, OilInPanPanToWasteAndThePadChange)
{
    const simfib::StepTiming t{20ms, 60ms, 30};
    const auto yes = [&] { EXPECT_TRUE(probe.send(can_frame_make(simfib::FILTER_ANSWER_ID, {kNode1, 1, 0, 0, 0}))); };
    board.set_rule(simfib::oil_back_to_vat_rule(kNode1, t));
    board.run(simfib::oil_in_pan(kNode1));
    EXPECT_EQ(steps_seen(probe, 100, 1), std::vector<int>{30});
    yes();
    EXPECT_EQ(steps_seen(probe, 300, 3), (std::vector<int>{8, PROMPT, 11}));

    // From the filter menu's request; from oil in the pan's question.
    board.set_rule(simfib::pan_to_waste_rules(kNode1, t)[0]);
    ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, simfib::REQUEST_PAN_TO_WASTE, 1, 0})));
    EXPECT_EQ(steps_seen(probe, 100, 1), std::vector<int>{PROMPT});
    yes();
    EXPECT_EQ(steps_seen(probe, 300, 2), (std::vector<int>{35, 11}));
    board.set_rule(simfib::pan_to_waste_rules(kNode1, t)[1]);
    yes();
    EXPECT_EQ(steps_seen(probe, 100, 1), std::vector<int>{PROMPT});
    yes();
    EXPECT_EQ(steps_seen(probe, 300, 2), (std::vector<int>{35, 11}));
    yes();
    EXPECT_EQ(steps_seen(probe, 100), std::vector<int>{});

    board.run(simfib::pad_change_request(kNode1));
    EXPECT_EQ(steps_seen(probe, 100, 1), std::vector<int>{47});
    board.run(simfib::pad_change_steps(kNode1, t));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while ((board.status()[2] & 0x20) == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(board.status()[2] & 0x20, 0x20) << "the pan pulled";
    EXPECT_EQ(steps_seen(probe, 400, 3), (std::vector<int>{32, 48, PROMPT}));
    EXPECT_EQ(board.status()[2] & 0x20, 0);
}

}  // namespace

// ---- the filter service's dialogues ----------------------------------------------------------------

class FilterServiceDialogue : public FilterBoardSim {
protected:
    // The next `count` messages of the service (0x26 as "status <n>", 0x28 as
    // "prompt", with " to <node mask>" when `to` is set), each acknowledged
    // by the board it addresses; its repetitions are skipped.
    std::vector<std::string> says(std::size_t count, int timeout_ms = WAIT_MS, bool to = false)
    {
        std::vector<std::string> out;
        can_frame f{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!probe.receive(f, 20))
                continue;
            const std::uint32_t id = f.can_id & CAN_SFF_MASK;
            if (id != simfib::FILTER_RESPONSE_ID && id != simfib::PROMPT_ID)
                continue;
            const std::size_t place = id == simfib::PROMPT_ID ? 1 : 5;
            const std::uint8_t bit = f.data[place] & 1;
            const std::uint32_t lane = id | static_cast<std::uint32_t>(f.data[0] & 0x3F) << 16;  // each board its own bit
            if (last_bit_.count(lane) != 0 && last_bit_[lane] == bit)
                continue;  // a repetition of the one acknowledged
            last_bit_[lane] = bit;
            ack(f.data[0], static_cast<std::uint8_t>(id), f.data[place]);
            out.push_back((id == simfib::PROMPT_ID ? "prompt" : "status " + std::to_string(f.data[2])) +
                          (to ? " to " + std::to_string(f.data[0]) : ""));
        }
        return out;
    }
    void start(std::uint8_t kind) { ASSERT_TRUE(probe.send(can_frame_make(0x25, {kNode1, kind, 1, 0}))); }
    void answer(std::uint8_t yes_no) { ASSERT_TRUE(probe.send(can_frame_make(0x29, {kNode1, yes_no, 0, 0, 0}))); }
    static simfib::ServiceTiming quick()
    {
        simfib::ServiceTiming t;
        t.step = 10ms;
        t.pumping = 60ms;
        t.hold_cycles = 2;
        return t;
    }
    using Says = std::vector<std::string>;
    std::map<std::uint32_t, std::uint8_t> last_bit_;
};

// Each step waits for the panel's answer; a "no" where the board waits for a
// "yes" changes nothing. The refill from bulk holds while the answer is yes.
TEST_F(FilterServiceDialogue, TheDisposalUnitsStepsEndWithTheFillFromBulkHeldTwice)
{
    board.set_rule(simfib::dispose_rule(simfib::WasteSystem::DisposalUnit, simfib::Refill::Bulk, false, quick()));
    start(simfib::REQUEST_DISPOSE);
    EXPECT_EQ(says(3), (Says{"status 0", "prompt", "prompt"}));  // insert the unit, the unit in place
    answer(simfib::ANSWER_NO);
    EXPECT_TRUE(says(1, 200).empty());
    answer(simfib::ANSWER_YES);  // start
    EXPECT_EQ(says(2), (Says{"status 35", "prompt"}));  // disposing, vat empty?
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(1), (Says{"prompt"}));  // clean?
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(2), (Says{"status 68", "status 73"}));
    answer(simfib::ANSWER_YES);  // the refill choice
    EXPECT_EQ(says(1), (Says{"prompt"}));
    answer(simfib::ANSWER_YES);  // fill from bulk
    EXPECT_EQ(says(1), (Says{"status 41"}));
    for (int cycle = 0; cycle < 2; ++cycle) {
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(says(1), (Says{"status 8"}));
        answer(simfib::ANSWER_NO);
        EXPECT_EQ(says(1), (Says{"status 7"}));
        if (cycle == 0) {
            answer(simfib::ANSWER_YES);
            EXPECT_EQ(says(1), (Says{"status 41"}));
        }
    }
    answer(simfib::ANSWER_NO);
    EXPECT_EQ(says(1), (Says{"status 11"}));
}

// A deep clean: start, boil-out start and stop with the vat's idle after
// the stop (the left vat's bit kept), stop and cancel; the board's own
// deep-clean request; the dispose valve's switches.
TEST_F(FilterServiceDialogue, TheDeepCleanIsAcceptedAndTheBoilOutStopEndsIdle)
{
    simfib::DeepCleanTiming t;
    t.accept = 10ms;
    t.idle = 50ms;
    for (simfib::Rule& r : simfib::deep_clean_rules(t))
        board.set_rule(r);
    for (std::uint8_t mask : {std::uint8_t{kNode1}, std::uint8_t{kNode1 | simfib::LEFT_VAT_BIT}}) {
        const auto ask = [&](std::uint8_t type, std::uint8_t value) {
            ASSERT_TRUE(probe.send(can_frame_make(0x25, {mask, type, value, 0})));
        };
        ask(simfib::REQUEST_DEEP_CLEAN, 1);
        EXPECT_EQ(says(1), (Says{"status 0"}));
        ask(simfib::REQUEST_BOIL_OUT_START, 1);
        EXPECT_EQ(says(1), (Says{"status 0"}));
        ask(simfib::REQUEST_BOIL_OUT_STOP, 1);
        EXPECT_EQ(says(2), (Says{"status 0", "status 51"}));
        ask(simfib::REQUEST_DEEP_CLEAN, 3);
        EXPECT_EQ(says(1), (Says{"status 0"}));
        ask(simfib::REQUEST_DEEP_CLEAN, 2);
        EXPECT_EQ(says(1), (Says{"status 0"}));
    }
    board.run(simfib::deep_clean_request(kNode1));
    EXPECT_EQ(says(1), (Says{"status 61"}));
    const auto wait_status = [](auto done) {
        for (int i = 0; i < 100 && !done(); ++i)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    board.run(simfib::dispose_valve_switches(false));
    EXPECT_TRUE(wait_status([&] { return (board.status()[2] & 0x80) != 0 && (board.status()[3] & 0x02) == 0; }));
    board.run(simfib::dispose_valve_switches(true));
    EXPECT_TRUE(wait_status([&] { return (board.status()[2] & 0x80) == 0 && (board.status()[3] & 0x02) != 0; }));
}

TEST_F(FilterServiceDialogue, DrainToPanEndsWithTheOilInThePanAndTheFillFromPanWithComplete)
{
    board.set_rule(simfib::drain_to_pan_rule(quick()));
    board.set_rule(simfib::fill_from_pan_rule(quick()));
    start(simfib::REQUEST_DRAIN_TO_PAN);
    EXPECT_EQ(says(1), (Says{"status 63"}));
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(2), (Says{"status 3", "prompt"}));  // draining, vat empty?
    answer(simfib::ANSWER_YES);                        // the pan count-down's confirm
    EXPECT_EQ(says(1), (Says{"status 30"}));
    start(simfib::REQUEST_FILL_FROM_PAN);
    EXPECT_EQ(says(4), (Says{"status 0", "status 8", "status 83", "prompt"}));
    answer(simfib::ANSWER_YES);  // vat full
    EXPECT_EQ(says(1), (Says{"status 11"}));
}

// The wand disposals: each step waits for the panel's yes; the pan-cleaning
// yeses of the front wand move nothing on the board until the pan is dry.
TEST_F(FilterServiceDialogue, TheWandDisposalsStepsToTheirRefill)
{
    board.set_rule(simfib::front_wand_dispose_rule(true, quick()));
    start(simfib::REQUEST_DISPOSE);
    EXPECT_EQ(says(2), (Says{"status 3", "prompt"}));  // draining, vat empty?
    const std::vector<Says> front{
        {"prompt"},                 // clean?
        {"status 68", "prompt"},    // the alert, position the unit
        {"prompt"},                 // unit in place?
        {"status 35", "status 85"}, // disposing, the question
        {"status 32", "prompt"},    // remove the pan, pan empty?
        {},                         // cleaned
        {},                         // dry?
        {"status 26", "prompt"},    // insert the pan
        {"status 55"},              // remove the unit: the refill
        {"status 11"},              // filled by hand
    };
    for (const Says& next : front) {
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(says(next.empty() ? 1 : next.size(), next.empty() ? 150 : WAIT_MS), next);
    }
    board.remove_rule(simfib::FRONT_WAND_RULE);
    board.set_rule(simfib::external_wand_dispose_rule(quick()));
    start(simfib::REQUEST_DISPOSE);
    EXPECT_EQ(says(1), (Says{"status 0"}));
    const std::vector<Says> external{{"status 35"}, {}, {"status 32", "prompt"}, {"status 55"}, {"status 11"}};
    for (const Says& next : external) {
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(says(next.empty() ? 1 : next.size(), next.empty() ? 150 : WAIT_MS), next);
    }
}

// The rotation from board 1's frypot (2, sent as 4) into board 0's emptied
// vat: each board's answers move its own side on, the other board's change
// nothing; the filling resumes after a pause, and the end waits for the
// panel's stop.
TEST_F(FilterServiceDialogue, TheRotationDrainsTheSourceBoardThenFillsTheDestination)
{
    constexpr std::uint8_t kDestination = 0x01;
    constexpr std::uint8_t kSource = 0x02;
    simfib::RotationTiming t;
    t.step = 10ms;
    t.drain_closing = 20ms;
    t.filling_s = 9;
    board.set_rules({simfib::rotation_rule(0, 1, t)});  // this rule alone: the board's own answer every pair
    const auto request = [&](std::uint8_t frypot, std::uint8_t step) {
        ASSERT_TRUE(probe.send(can_frame_make(simfib::ROTATE_OIL_ID, {kDestination, 1, 0, frypot, step, 0, 0, 0})));
    };
    const auto answer_from = [&](std::uint8_t node, std::uint8_t yes_no) {
        ASSERT_TRUE(probe.send(can_frame_make(0x29, {node, yes_no, 0, 0, 0})));
    };
    const auto quiet = [&] { return says(1, 150, true); };
    request(6, simfib::ROTATE_STEP_DRAIN);  // another frypot: not this rule's
    EXPECT_EQ(quiet(), Says{});
    request(simfib::rotate_frypot_of(1), simfib::ROTATE_STEP_DRAIN);
    EXPECT_EQ(says(1, WAIT_MS, true), (Says{"status 75 to 2"}));
    request(simfib::rotate_frypot_of(1), simfib::ROTATE_STEP_DRAIN);  // asked again once the source answered
    EXPECT_EQ(quiet(), Says{});
    answer_from(kSource, simfib::ANSWER_YES);  // the source's rotate-oil draining began
    EXPECT_EQ(says(1, WAIT_MS, true), (Says{"status 3 to 2"}));
    answer_from(kDestination, simfib::ANSWER_YES);  // the source is idle
    EXPECT_EQ(says(1, WAIT_MS, true), (Says{"prompt to 1"}));  // draining from the selected frypot
    answer_from(kSource, simfib::ANSWER_YES);  // its vat empty: the board waits for the alert's end
    EXPECT_EQ(quiet(), Says{});
    answer_from(kSource, simfib::ANSWER_NO);  // the source's drain-closing alert answered by itself
    EXPECT_EQ(says(2, WAIT_MS, true), (Says{"status 11 to 2", "prompt to 1"}));  // return valve opening
    answer_from(kDestination, simfib::ANSWER_YES);
    EXPECT_EQ(says(2, WAIT_MS, true), (Says{"status 0 to 1", "prompt to 1"}));  // the filling
    answer_from(kDestination, simfib::ANSWER_YES);  // the pan back in: resumed
    EXPECT_EQ(says(1, WAIT_MS, true), (Says{"prompt to 1"}));
    request(simfib::rotate_frypot_of(1), simfib::ROTATE_STEP_END);
    EXPECT_EQ(quiet(), Says{});
    ASSERT_TRUE(probe.send(can_frame_make(simfib::FILTER_REQUEST_ID, {kDestination, simfib::REQUEST_DISPOSE_END,
                                                                      simfib::VALUE_STOP, 0})));
    EXPECT_EQ(says(1, WAIT_MS, true), (Says{"status 11 to 1"}));
    answer_from(kDestination, simfib::ANSWER_YES);  // the resumes went with the end
    EXPECT_EQ(quiet(), Says{});
}

// The oil-quality filtration: drained, washed, the refill sampled, the
// sensor's readings once the oil settled, the samples done; the panel's no
// (a disposal called for) shows the reading with the vat left empty, its yes
// shows it and the crew's yes ends the refill.
TEST_F(FilterServiceDialogue, TheOilQualityFiltrationSamplesTheRefillAndShowsTheReadingOnTheAnswer)
{
    simfib::OqsFilterTiming t;
    t.filter.step = 10ms;
    t.filter.valve = 10ms;
    t.settle = 30ms;
    t.reading_gap = 5ms;
    for (const bool dispose : {true, false}) {
        SCOPED_TRACE(dispose);
        board.set_rule(simfib::oqs_filter_go_rule(1, {310, 320}, t));
        answer(simfib::ANSWER_YES);  // the start question's start
        EXPECT_EQ(says(4), (Says{"status 3", "status 4", "status 8", "status 65"}));
        for (std::uint8_t tpm : {31, 32}) {
            can_frame f{};
            ASSERT_TRUE(next(simfib::OQS_READING_ID, f));
            EXPECT_EQ(bytes_of(f), (Bytes{1, static_cast<std::uint8_t>(tpm * 10 - 256), 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(says(1), (Says{"status 69"}));
        answer(dispose ? simfib::ANSWER_NO : simfib::ANSWER_YES);
        EXPECT_EQ(says(1), (Says{"status 66"}));
        if (dispose) continue;
        answer(simfib::ANSWER_YES);  // the reading confirmed: the refill ends
        EXPECT_EQ(says(1), (Says{"status 11"}));
    }
}

TEST_F(FilterServiceDialogue, TheBulkTanksStepsRaiseTheTankFullInputAndEndOnTheAnswer)
{
    board.set_rule(simfib::dispose_rule(simfib::WasteSystem::BulkTank, simfib::Refill::Manual, true, quick()));
    start(simfib::REQUEST_DISPOSE);
    EXPECT_EQ(says(2), (Says{"status 3", "prompt"}));  // draining, vat empty?
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(1), (Says{"prompt"}));  // clean?
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(4), (Says{"status 68", "prompt", "status 35", "prompt"}));
    EXPECT_EQ(board.status()[3] & 0x08, 0x08);
    answer(simfib::ANSWER_YES);  // the tank is full
    EXPECT_EQ(says(1), (Says{"status 11"}));
}

// Refilled from bulk: the tank answer has the board ask on for the fill,
// whose yes starts the press and hold; let go and not continued, complete.
// A no to the fill (the vat filled later) completes at once.
TEST_F(FilterServiceDialogue, TheBulkTankDisposalRefilledFromBulkAsksOnForTheHold)
{
    using Answers = std::vector<std::pair<std::uint8_t, Says>>;
    const Answers held{{simfib::ANSWER_YES, {"status 41"}},
                       {simfib::ANSWER_YES, {"status 8"}},
                       {simfib::ANSWER_NO, {"status 7"}},
                       {simfib::ANSWER_NO, {"status 11"}}};
    const Answers declined{{simfib::ANSWER_NO, {"status 11"}}};
    for (const Answers& fill : {held, declined}) {
        board.set_rule(simfib::dispose_rule(simfib::WasteSystem::BulkTank, simfib::Refill::Bulk, false, quick()));
        start(simfib::REQUEST_DISPOSE);
        EXPECT_EQ(says(2), (Says{"status 3", "prompt"}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(says(1), (Says{"prompt"}));
        answer(simfib::ANSWER_YES);
        EXPECT_EQ(says(4), (Says{"status 68", "prompt", "status 35", "prompt"}));
        answer(simfib::ANSWER_YES);  // the tank is not full
        EXPECT_EQ(says(1), (Says{"prompt"}));
        EXPECT_EQ(board.status()[3] & 0x08, 0);
        for (const auto& [a, next] : fill) {
            answer(a);
            EXPECT_EQ(says(next.size()), next);
        }
    }
}

TEST_F(FilterServiceDialogue, TheManualTopOffIsReadyThenHeldAndARefusalIsOnDemand)
{
    board.set_rule(simfib::manual_top_off_rule(quick()));
    start(simfib::REQUEST_MANUAL_TOP_OFF);
    EXPECT_EQ(says(3), (Says{"status 0", "status 58", "status 41"}));
    answer(simfib::ANSWER_YES);
    EXPECT_EQ(says(1), (Says{"status 8"}));
    answer(simfib::ANSWER_NO);
    answer(simfib::ANSWER_NO);
    EXPECT_EQ(says(2), (Says{"status 7", "status 11"}));

    board.set_rule(simfib::refused_rule(simfib::FILL_FROM_BULK_RULE, simfib::REQUEST_FILL_FROM_BULK));
    start(simfib::REQUEST_FILL_FROM_BULK);
    can_frame f{};
    ASSERT_TRUE(next(simfib::FILTER_RESPONSE_ID, f));
    EXPECT_EQ(f.data[1], simfib::CONFIRM_BUSY);
}

namespace {

// An automatic filtration of the right vat as the board plays it, per
// variant: the statuses (0x26), prompts (0x28), heat requests (0x32) and
// valve requests (0x23, "<valve byte>=<way>") in their order, the start and
// the operator's yes answered by their rules.
class AutoFilterSim : public FilterBoardSim {
protected:
    std::vector<std::string> play(simfib::AutoFilterVariant variant)
    {
        simfib::AutoFilterTiming t;
        t.step = 60ms;
        t.valve = 20ms;
        board.set_rule(simfib::auto_filter_start_rule(simfib::REQUEST_AUTO, 1, variant, t));
        board.set_rule(simfib::auto_filter_go_rule(1, variant, t));
        EXPECT_TRUE(probe.send(can_frame_make(0x25, {kNode1, 3, 1, 0})));
        std::vector<std::string> seen;
        bool answered = false;
        const auto deadline = std::chrono::steady_clock::now() + 2500ms;
        can_frame f{};
        while (std::chrono::steady_clock::now() < deadline) {
            if (!probe.receive(f, 10))
                continue;
            const std::uint32_t id = f.can_id & CAN_SFF_MASK;
            const std::size_t seq = id == 0x26 || id == 0x23 ? 5 : id == 0x28 ? 1 : id == 0x32 ? 2 : 99;
            if (seq == 99 || (f.data[seq] >> 1) != 0)
                continue;  // other traffic, or a repetition
            ack(kNode1, static_cast<std::uint8_t>(id), f.data[seq]);
            if (id == 0x26) {
                seen.push_back("status " + std::to_string(f.data[2]));
                if (f.data[2] == simfib::STATUS_START_FILTER && !answered) {
                    answered = true;  // the operator's yes
                    EXPECT_TRUE(probe.send(can_frame_make(0x29, {kNode1, 1, 0, 0, 0})));
                }
            } else if (id == 0x28) {
                seen.push_back("prompt");
            } else if (id == 0x32) {
                seen.push_back("heat");
            } else {
                for (std::size_t b = 1; b <= 4; ++b)
                    if (f.data[b] != simfib::VALVE_LEAVE)
                        seen.push_back(std::to_string(b) + "=" + std::to_string(f.data[b]));
            }
        }
        return seen;
    }
};

TEST_F(AutoFilterSim, EachVariantPlaysItsSequence)
{
    using V = simfib::AutoFilterVariant;
    using S = std::vector<std::string>;
    const S start{"status 2", "prompt", "status 63"};
    const auto with = [&start](S rest) {
        S all = start;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        V variant;
        S expected;
    };
    const Case cases[] = {
        {V::Normal, with({"status 3", "4=1", "status 4", "4=0", "status 8", "2=1", "heat", "2=0", "status 11"})},
        {V::LowOil, {"status 18", "status 11"}},
        {V::OilSensorFail, with({"status 3", "4=1", "status 23", "4=0", "status 11"})},
        {V::CloggedDrain, with({"status 3", "4=1", "status 84", "4=0", "status 11"})},
        {V::DrainNotClear, with({"status 3", "4=1", "status 25", "prompt", "status 3", "status 4", "4=0", "status 8",
                                 "2=1", "heat", "2=0", "status 11"})},
        {V::PanMissing, with({"status 3", "4=1", "status 4", "4=0", "status 26", "status 8", "2=1", "heat", "2=0",
                              "status 11"})},
        {V::FillError, with({"status 3", "4=1", "status 4", "4=0", "status 8", "2=1", "status 42", "prompt"})},
        {V::PumpError, with({"status 3", "4=1", "status 4", "4=0", "status 8", "2=1", "status 57", "2=0", "status 56"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(c.variant), c.expected) << static_cast<int>(c.variant);
}

}  // namespace

namespace {

// The board takes a filter-board image as a board that is not a panel board:
// its answers on 0x201, 0x208, 0x211 and 0x218, every block checked against
// the running CRC, and the image kept byte for byte; refusing on request.
TEST_F(FilterBoardSim, ItTakesAFilterBoardImageAndKeepsItByteForByte)
{
    Bytes image(200);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 5 + 1);
    ASSERT_NO_FATAL_FAILURE(simtest::send_image(probe, 3, image, simfw::kFirstIds, WAIT_MS));
    EXPECT_EQ(board.firmware_image(), image);
    EXPECT_TRUE(board.firmware_complete());

    // Refusing: every block answered bad with the code.
    board.firmware_refuse(1);
    ASSERT_NO_FATAL_FAILURE(simtest::send_one_block(probe, 3, simfw::kFirstIds, WAIT_MS));
    ASSERT_NO_FATAL_FAILURE(simtest::expect_answer(probe, 0x211, {0xF1, 1}, WAIT_MS));
    // Another board's image is not its business.
    can_frame f{};
    ASSERT_TRUE(probe.send(simtest::initiation(10)));
    EXPECT_FALSE(next(0x201, f, 300));
}

// A deep clean's manual filter commands as the panel sends them (each vat by
// its node mask): the valve requests that close or open the vat's drain and
// return valves, "return valve closed" and "ready" after them, and the
// disposal's pump answered by the tank-full input or the dispose valve closed.
TEST_F(FilterServiceDialogue, TheDeepCleansCommandsAreAnsweredByTheirValveRequestsAndInputs)
{
    simfib::BulkOilTiming t;
    t.answer = 10ms;
    t.valve_closed = 30ms;
    t.ready = 30ms;
    t.disposal_end = 60ms;
    board.set_rules(simfib::bulk_oil_rules(simfib::DisposalEnd::TankFull, t));
    constexpr std::uint8_t kLeftNode = kNode1 | simfib::LEFT_VAT_BIT;
    struct Case {
        std::uint8_t node;
        std::uint8_t valves;  // byte 1: drain (low nibble), return (high nibble)
        Bytes request;        // rv3, rv1, rv4, dv2 of the valve request
        Says says;
    };
    const Case cases[] = {
        {kNode1, 0x40, {2, 2, 2, 0}, {}},                      // the right drain closed
        {kLeftNode, 0x40, {2, 2, 0, 2}, {}},                   // the left drain
        {kNode1, 0x04, {2, 0, 2, 2}, {"status 50"}},           // the right return closed
        {kLeftNode, 0x04, {0, 2, 2, 2}, {"status 50"}},        // the left return
        {kNode1, 0x14, {2, 1, 2, 2}, {"status 58"}},           // the bulk refill's return open: ready
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.node) + "/" + std::to_string(c.valves));
        ASSERT_TRUE(probe.send(can_frame_make(simfib::MANUAL_FILTER_ID, {c.node, c.valves, 4, 4})));
        can_frame f{};
        ASSERT_TRUE(next(simfib::VALVE_REQUEST_ID, f));
        EXPECT_EQ(f.data[0], c.node);
        EXPECT_EQ(Bytes(f.data + 1, f.data + 5), c.request);
        ack(c.node, static_cast<std::uint8_t>(simfib::VALVE_REQUEST_ID), f.data[5]);
        if (!c.says.empty()) {
            EXPECT_EQ(says(c.says.size()), c.says);
        }
    }
    // The bulk disposal's pump raises the tank-full input.
    EXPECT_EQ(board.status()[3] & 0x08, 0);
    ASSERT_TRUE(probe.send(can_frame_make(simfib::MANUAL_FILTER_ID, {kNode1, 0x44, 1, 4})));
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((board.status()[3] & 0x08) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(board.status()[3] & 0x08, 0x08);
    // A front disposal ends with the dispose valve closed by the crew.
    board.run(simfib::dispose_valve_switches(true));
    board.set_rule(simfib::deep_clean_pump_rule(simfib::DisposalEnd::ValveClosed, t));
    ASSERT_TRUE(probe.send(can_frame_make(simfib::MANUAL_FILTER_ID, {kNode1, 0x44, 1, 4})));
    const auto closed = std::chrono::steady_clock::now() + 2s;
    while ((board.status()[2] & 0x80) == 0 && std::chrono::steady_clock::now() < closed)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(board.status()[2] & 0x80, 0x80);
    EXPECT_EQ(board.status()[3] & 0x02, 0);
}

}  // namespace
