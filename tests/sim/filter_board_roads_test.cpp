// The simulated filter board's roads without a bus: every request a panel
// board sends is answered by the board's own rules, and each road, fed the
// panel's answers one by one, ends where the real board ends it. Frames go
// in by hand; what the board would send is read off the rules' sequences.
#include "filterboard/bulk_oil_sequences.h"
#include "filterboard/deep_clean_sequences.h"
#include "filterboard/filter_board.h"
#include "filterboard/filter_sequences.h"
#include "filterboard/roads.h"
#include "filterboard/rotation_sequences.h"
#include "filterboard/wand_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kRightVat = 0x01;  // board 0, its full or right vat
constexpr std::uint8_t kLeftVat = 0x41;   // board 0, its left vat
constexpr int kPrompt = -1;
constexpr int kHeat = -2;
constexpr std::uint8_t Y = simfib::ANSWER_YES;
constexpr std::uint8_t N = simfib::ANSWER_NO;

// The requests a fryer without its IO board cannot run: the filtrations
// (automatic, quick, oil-quality, polishing, maintenance) and the top-offs.
const std::set<std::uint8_t> kNeedIoBoard{3, 4, 10, 19, 20, 21, 22, 24, 25, 26, 27};

std::vector<simfib::Rule> board_rules(bool io_board)
{
    return simfib::default_rules(simfib::Version{}, simfib::request_byte(1), io_board);
}

// The board's rules and what they sent, frame by frame.
struct Board {
    std::vector<simfib::Rule> rules = board_rules(true);
    std::vector<can_frame> sent{};

    // False when no rule took the frame.
    bool hear(std::uint32_t id, const Bytes& data)
    {
        const can_frame request = can_frame_make(id, data);
        const auto answer = simfib::take_rule(rules, request);
        if (!answer.has_value())
            return false;
        for (const simfib::ScriptFrame& step : *answer)
            if (!step.status.has_value())
                sent.push_back(can_frame_make(step.id, simfib::script_bytes(step.data, &request)));
        return true;
    }
    bool start(std::uint8_t mask, std::uint8_t kind, std::uint8_t value = simfib::VALUE_START)
    {
        return hear(simfib::FILTER_REQUEST_ID, {mask, kind, value, 0});
    }
    bool answer(std::uint8_t mask, std::uint8_t a) { return hear(simfib::FILTER_ANSWER_ID, {mask, a, 0, 0, 0}); }
    // The statuses (filter responses) and prompts sent to a node mask, in order.
    std::vector<int> steps_to(std::uint8_t mask) const
    {
        std::vector<int> out;
        for (const can_frame& f : sent) {
            const std::uint32_t id = f.can_id & CAN_SFF_MASK;
            if (f.len == 0 || f.data[0] != mask)
                continue;
            if (id == simfib::FILTER_RESPONSE_ID)
                out.push_back(f.data[2]);
            else if (id == simfib::PROMPT_ID)
                out.push_back(kPrompt);
            else if (id == simfib::TWO_WAY_PROMPT_ID)
                out.push_back(kHeat);
        }
        return out;
    }
    // Every filter response accepted the request (a refusal never comes by default).
    bool all_accepted() const
    {
        for (const can_frame& f : sent)
            if ((f.can_id & CAN_SFF_MASK) == simfib::FILTER_RESPONSE_ID && f.data[1] != simfib::CONFIRM_ACCEPTED)
                return false;
        return true;
    }
    // Every frame sent, as its id and bytes.
    std::vector<std::pair<std::uint32_t, Bytes>> frames() const
    {
        std::vector<std::pair<std::uint32_t, Bytes>> out;
        for (const can_frame& f : sent)
            out.emplace_back(f.can_id & CAN_SFF_MASK, Bytes(f.data, f.data + f.len));
        return out;
    }
    std::size_t error_reports() const
    {
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const can_frame& f) {
            return (f.can_id & CAN_SFF_MASK) == simfib::ERROR_REPORT_ID;
        }));
    }
};

// What a board without its IO board sends the requester of a filtration or
// a top-off: the IO board's error, then the start refused (the sequence
// bytes are the bus's to fill).
std::vector<std::pair<std::uint32_t, Bytes>> io_board_missing_to(std::uint8_t mask)
{
    return {{simfib::ERROR_REPORT_ID, {mask, simfib::ERROR_IO_BOARD_MISSING, 0}},
            {simfib::FILTER_RESPONSE_ID, {mask, simfib::CONFIRM_IO_BOARD_MISSING, simfib::STATUS_NONE, 0, 0, 0}}};
}

// The filter requests a panel board starts and then waits on the board for,
// on either vat, on a fryer with its IO board and without it: without it
// the filtrations and top-offs get the IO board's error and their refusal,
// and only they do.
TEST(FilterBoardRoads, EveryRequestThePanelWaitsOnIsAnsweredOnEitherVat)
{
    const std::vector<std::uint8_t> starts{2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                           13, 14, 16, 19, 20, 21, 22, 24, 25, 26, 27};
    for (const bool io_board : {true, false}) {
        for (const std::uint8_t mask : {kRightVat, kLeftVat, std::uint8_t{0x20}}) {
            for (const std::uint8_t kind : starts) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " mask " + std::to_string(mask) +
                             (io_board ? "" : " without the IO board"));
                Board board{board_rules(io_board)};
                ASSERT_TRUE(board.start(mask, kind)) << "no road";
                EXPECT_FALSE(board.steps_to(mask).empty()) << "the requester hears nothing";
                if (!io_board && kNeedIoBoard.count(kind) != 0) {
                    EXPECT_EQ(board.frames(), io_board_missing_to(mask));
                } else {
                    EXPECT_TRUE(board.all_accepted());
                    EXPECT_EQ(board.error_reports(), 0u);
                }
            }
        }
    }
    // The stops the panel waits on, and the deep clean's cancel and end.
    for (const auto& [kind, value] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {11, 2}, {16, 2}, {9, 2}, {9, 3}}) {
        Board board;
        EXPECT_TRUE(board.start(kRightVat, kind, value)) << int{kind} << " " << int{value};
    }
}

// A road: its start, the operator's answers in turn, the steps the
// requester hears from the start on (the last is where the board ends).
struct RoadCase {
    std::string name;
    std::uint8_t mask;
    std::uint8_t kind;
    std::vector<std::uint8_t> answers;
    std::vector<int> steps;
    Bytes settings{};  // the panel's system settings (0x2E) before the start, when given
};

const std::vector<RoadCase>& road_cases()
{
    using S = std::vector<int>;
    const int P = kPrompt;
    static const std::vector<RoadCase> cases{
        {"reservation", kRightVat, 2, {}, S{0}},
        {"top-off right", kRightVat, 10, {}, S{49, 52}},
        {"top-off left", kLeftVat, 10, {}, S{49, 52}},
        {"automatic", kRightVat, 3, {Y}, S{2, P, 63, 3, 4, 8, kHeat, 11}},
        {"automatic left vat", kLeftVat, 3, {Y}, S{2, P, 63, 3, 4, 8, kHeat, 11}},
        {"quick filter", kRightVat, 19, {Y}, S{2, P, 63, 3, 4, 8, kHeat, 11}},
        {"polishing", kRightVat, 24, {Y}, S{2, P, 63, 3, 4, 8, kHeat, 11}},
        {"basic polishing", kRightVat, 25, {Y}, S{2, P, 63, 3, 4, 8, kHeat, 11}},
        {"oil quality", kRightVat, 21, {Y, Y, Y}, S{2, P, 63, 3, 4, 8, 65, 69, 66, kHeat, 11}},
        {"basic oil quality", kRightVat, 22, {Y, Y, Y}, S{2, P, 63, 3, 4, 8, 65, 69, 66, kHeat, 11}},
        {"maintenance", kRightVat, 4, {Y, Y, Y, Y, N, N}, S{2, P, P, P, 3, P, 4, P, 9, P, 16, 8, P, 11}},
        {"clean and filter with oil quality", kRightVat, 26, {Y, Y, Y, Y, N, N},
         S{2, P, P, P, 3, P, 4, P, 9, P, 16, 8, P, 11}},
        {"basic clean and filter with oil quality", kRightVat, 27, {Y, Y, Y, Y, N, N},
         S{2, P, P, P, 3, P, 4, P, 9, P, 16, 8, P, 11}},
        {"disposal unit, filled by hand", kRightVat, 5, {Y, Y, Y, Y, Y}, S{0, P, P, 35, P, P, 68, 73, 11}},
        {"disposal unit, filled from bulk", kRightVat, 5, {Y, Y, Y, Y, Y, Y, N, N},
         S{0, P, P, 35, P, P, 68, 73, P, 41, 8, 7, 11}, Bytes{0, 0, 0, 0, 0, 2, 0, 0}},
        {"bulk tank", kRightVat, 5, {Y, Y, Y}, S{3, P, P, 68, P, 35, P, 11}, Bytes{1, 0, 0, 0, 0, 1, 0, 0}},
        {"bulk tank, filled from bulk", kRightVat, 5, {Y, Y, Y, Y, Y, N, N},
         S{3, P, P, 68, P, 35, P, P, 41, 8, 7, 11}, Bytes{1, 0, 0, 0, 0, 2, 0, 0}},
        {"front wand", kRightVat, 5, {Y, Y, Y, Y, Y, Y, Y, Y, Y, Y},
         S{3, P, P, 68, P, P, 35, 85, 32, P, 26, P, 55, 11}, Bytes{2, 0, 0, 0, 0, 1, 0, 0}},
        {"external wand", kRightVat, 5, {Y, Y, Y, Y, Y}, S{0, 35, 32, P, 55, 11}, Bytes{3, 0, 0, 0, 0, 1, 0, 0}},
        {"drain to pan, filled back", kRightVat, 6, {Y, Y, Y, Y}, S{63, 3, P, 30, 8, P, 11}},
        {"drain to pan, kept in the pan", kRightVat, 6, {Y, Y, N, N}, S{63, 3, P, 30, P, 11}},
        {"drain to pan, pan to waste", kRightVat, 6, {Y, Y, N, Y}, S{63, 3, P, 30, P, 35, 11}},
        {"fill from pan", kRightVat, 7, {Y}, S{0, 8, 83, P, 11}},
        {"fill from bulk", kRightVat, 8, {Y, N, N}, S{0, 41, 8, 7, 11}},
        {"manual top-off", kRightVat, 20, {Y, N, N}, S{0, 58, 41, 8, 7, 11}},
        {"pan to waste", kRightVat, 12, {Y}, S{P, 35, 11}},
        {"boil-out stop", kRightVat, 14, {}, S{0, 51}},
    };
    return cases;
}

// Runs a road on the board: the settings when given, the start, the
// operator's answers; the steps the requester heard.
std::vector<int> run_road(Board& board, const RoadCase& c)
{
    if (!c.settings.empty()) {
        EXPECT_TRUE(board.hear(simfib::SYSTEM_SETTINGS_ID, c.settings));
    }
    EXPECT_TRUE(board.start(c.mask, c.kind));
    for (std::size_t i = 0; i < c.answers.size(); ++i)
        EXPECT_TRUE(board.answer(c.mask & 0x3F, c.answers[i])) << "answer " << i << " not taken";
    // Later steps answer the node of the panel's answer: the right vat's.
    std::vector<int> steps = board.steps_to(c.mask);
    if (c.mask != (c.mask & 0x3F) && !c.answers.empty()) {
        const std::vector<int> later = board.steps_to(c.mask & 0x3F);
        steps.insert(steps.end(), later.begin(), later.end());
    }
    return steps;
}

TEST(FilterBoardRoads, EachRoadRunsToItsEndOnTheOperatorsAnswers)
{
    for (const RoadCase& c : road_cases()) {
        SCOPED_TRACE(c.name);
        Board board;
        EXPECT_EQ(run_road(board, c), c.steps);
        EXPECT_TRUE(board.all_accepted());
        EXPECT_FALSE(board.answer(c.mask & 0x3F, Y)) << "a yes after the end is taken";
    }
}

// Without the IO board a filtration or a top-off ends at its start, its
// later steps never armed (the operator's answers are taken by nothing);
// every other road runs to its end as with the IO board, without the error.
TEST(FilterBoardRoads, WithoutTheIoBoardOnlyTheFiltrationsAndTopOffsEndAtTheirStart)
{
    for (const RoadCase& c : road_cases()) {
        SCOPED_TRACE(c.name);
        Board board{board_rules(false)};
        if (kNeedIoBoard.count(c.kind) == 0) {
            EXPECT_EQ(run_road(board, c), c.steps);
            EXPECT_TRUE(board.all_accepted());
            EXPECT_EQ(board.error_reports(), 0u);
            continue;
        }
        ASSERT_TRUE(board.start(c.mask, c.kind));
        EXPECT_EQ(board.frames(), io_board_missing_to(c.mask));
        EXPECT_FALSE(board.answer(c.mask & 0x3F, Y)) << "the road goes on";
        // Asked again, refused again.
        board.sent.clear();
        ASSERT_TRUE(board.start(c.mask, c.kind));
        EXPECT_EQ(board.frames(), io_board_missing_to(c.mask));
    }
}

// An automatic filtration's valves follow the vat the request named: the
// left vat's drain (RV4) and return (RV3), the right vat's DV2 and RV1.
TEST(FilterBoardRoads, AnAutomaticFiltrationMovesTheValvesOfItsVat)
{
    for (const std::uint8_t mask : {kRightVat, kLeftVat}) {
        Board board;
        ASSERT_TRUE(board.start(mask, simfib::REQUEST_AUTO_BASIC));
        ASSERT_TRUE(board.answer(mask & 0x3F, Y));
        std::vector<Bytes> valves;
        for (const can_frame& f : board.sent)
            if ((f.can_id & CAN_SFF_MASK) == simfib::VALVE_REQUEST_ID)
                valves.push_back(Bytes(f.data + 1, f.data + 5));
        const std::uint8_t L = simfib::VALVE_LEAVE, O = simfib::VALVE_OPEN, C = simfib::VALVE_CLOSE;
        const std::vector<Bytes> want = mask == kLeftVat
                                            ? std::vector<Bytes>{{L, L, O, L}, {L, L, C, L}, {O, L, L, L}, {C, L, L, L}}
                                            : std::vector<Bytes>{{L, L, L, O}, {L, L, L, C}, {L, O, L, L}, {L, C, L, L}};
        EXPECT_EQ(valves, want) << int{mask};
    }
}

// The oil rotation between any two panel boards, from the destination's
// request to its end, each board hearing its own steps; and again.
TEST(FilterBoardRoads, TheOilRotationRunsBetweenAnyTwoBoardsAndAgain)
{
    for (const auto& [dst, src] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 1}, {1, 0}, {2, 5}}) {
        SCOPED_TRACE(std::to_string(dst) + " from " + std::to_string(src));
        Board board;
        const std::uint8_t d = static_cast<std::uint8_t>(1u << dst), s = static_cast<std::uint8_t>(1u << src);
        for (int round = 0; round < 2; ++round) {
            board.sent.clear();
            ASSERT_TRUE(board.hear(simfib::ROTATE_OIL_ID,
                                   {d, simfib::ROTATE_VALUES, 0, simfib::rotate_frypot_of(src), simfib::ROTATE_STEP_DRAIN,
                                    0, 0, 0}));
            ASSERT_TRUE(board.answer(s, Y));  // the source idle: drain it
            ASSERT_TRUE(board.hear(simfib::ROTATE_OIL_ID,
                                   {d, simfib::ROTATE_VALUES, 0, simfib::rotate_frypot_of(src), simfib::ROTATE_STEP_DRAIN,
                                    0, 0, 0}));  // asked again: the same rotation
            ASSERT_TRUE(board.answer(d, Y));  // the destination: draining from the selected frypot
            ASSERT_TRUE(board.answer(s, N));  // the source's operator: empty
            ASSERT_TRUE(board.answer(d, Y));  // the destination's return valve opening
            ASSERT_TRUE(board.hear(simfib::ROTATE_OIL_ID,
                                   {d, simfib::ROTATE_VALUES, 0, simfib::rotate_frypot_of(src), simfib::ROTATE_STEP_END,
                                    0, 0, 0}));
            ASSERT_TRUE(board.start(d, simfib::REQUEST_DISPOSE_END, simfib::VALUE_STOP));
            EXPECT_EQ(board.steps_to(s), (std::vector<int>{75, 3, 11}));
            EXPECT_EQ(board.steps_to(d), (std::vector<int>{kPrompt, kPrompt, 0, kPrompt, 11}));
        }
    }
}

// The deep clean's manual commands: each valve asked closed or open gets
// its valve request, the return valve's end its status.
TEST(FilterBoardRoads, TheDeepCleansValveCommandsAreAnswered)
{
    for (const std::uint8_t mask : {kRightVat, kLeftVat}) {
        for (const std::uint8_t command : {0x00, 0x40, 0x04, 0x10}) {
            Board board;
            ASSERT_TRUE(board.hear(simfib::MANUAL_FILTER_ID, {mask, command, 4, 4}));
            EXPECT_FALSE(board.sent.empty()) << int{mask} << " " << int{command};
        }
    }
}

// A test's own rule goes first; the waste-oil system's settings change the
// board's own disposal road in its place, behind a rule a test set.
TEST(FilterBoardRoads, ATestsRuleGoesFirstWhateverTheSettingsSay)
{
    simfib::FilterBoard board("/nonexistent");
    board.set_rule(simfib::refused_rule("refused", simfib::REQUEST_MAINTENANCE_OQS_BASIC));
    board.set_rule(simfib::dispose_rule(simfib::WasteSystem::BulkTank));
    Board b;
    b.rules = board.rules();
    ASSERT_TRUE(b.start(kRightVat, simfib::REQUEST_MAINTENANCE_OQS_BASIC));
    EXPECT_EQ(b.sent.back().data[1], simfib::CONFIRM_BUSY);
    ASSERT_TRUE(b.hear(simfib::SYSTEM_SETTINGS_ID, {3, 0, 0, 0, 0, 1, 0, 0}));
    b.sent.clear();
    ASSERT_TRUE(b.start(kRightVat, simfib::REQUEST_DISPOSE));
    EXPECT_EQ(b.steps_to(kRightVat).front(), simfib::STATUS_DRAINING) << "the test's bulk-tank disposal";

    // Without it, the settings' external wand; the settings again change
    // nothing but that rule.
    Board plain;
    const std::size_t rules = plain.rules.size();
    ASSERT_TRUE(plain.hear(simfib::SYSTEM_SETTINGS_ID, {3, 0, 0, 0, 0, 1, 0, 0}));
    ASSERT_TRUE(plain.hear(simfib::SYSTEM_SETTINGS_ID, {3, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(plain.rules.size(), rules);
    ASSERT_TRUE(plain.start(kRightVat, simfib::REQUEST_DISPOSE));
    EXPECT_EQ(plain.steps_to(kRightVat), (std::vector<int>{simfib::STATUS_NONE}));
}

// A panel's system configuration (0x01 + node: flags, oil system, waste oil,
// energy) chooses the disposal's road as the system settings do, whichever
// panel sends it; the last heard holds.
TEST(FilterBoardRoads, APanelsSystemConfigurationChoosesTheDisposalsRoad)
{
    for (const std::uint8_t node : {0, 3, 5}) {
        SCOPED_TRACE(int{node});
        Board b;
        const std::size_t rules = b.rules.size();
        ASSERT_TRUE(b.hear(simfib::SYSTEM_CONFIG_BASE + node, {0, 2, 1, 0}));  // bulk supply, bulk tank
        EXPECT_EQ(b.rules.size(), rules);
        ASSERT_EQ(b.sent.size(), 1u) << "the configuration is answered as before";
        b.sent.clear();
        ASSERT_TRUE(b.start(kRightVat, simfib::REQUEST_DISPOSE));
        EXPECT_EQ(b.steps_to(kRightVat).front(), simfib::STATUS_DRAINING) << "the bulk tank's disposal";

        Board later;
        ASSERT_TRUE(later.hear(simfib::SYSTEM_CONFIG_BASE + node, {0, 2, 1, 0}));
        ASSERT_TRUE(later.hear(simfib::SYSTEM_SETTINGS_ID, {0, 0, 0, 0, 0, 1, 0, 0}));
        later.sent.clear();
        ASSERT_TRUE(later.start(kRightVat, simfib::REQUEST_DISPOSE));
        Board unit;  // the disposal unit, as at the board's start
        ASSERT_TRUE(unit.start(kRightVat, simfib::REQUEST_DISPOSE));
        EXPECT_EQ(later.steps_to(kRightVat), unit.steps_to(kRightVat)) << "the disposal unit's";
        EXPECT_NE(b.steps_to(kRightVat), unit.steps_to(kRightVat));
    }

    // The oil supply too: after the unit is taken away, the disposal unit's
    // road with the bulk supply asks on (the refill from bulk); without it
    // the board waits for the vat filled by hand and says nothing.
    const auto said_after_removal = [](Board& board) {
        board.start(kRightVat, simfib::REQUEST_DISPOSE);
        for (int answer = 0; answer < 3; ++answer)
            board.answer(kRightVat, simfib::ANSWER_YES);  // start, frypot empty, scrubbed
        board.sent.clear();
        board.answer(kRightVat, simfib::ANSWER_YES);  // the unit taken away
        return board.sent.size();
    };
    Board bulk;
    ASSERT_TRUE(bulk.hear(simfib::SYSTEM_CONFIG_BASE, {0, 2, 0, 0}));
    EXPECT_EQ(said_after_removal(bulk), 1u);
    Board by_hand;
    ASSERT_TRUE(by_hand.hear(simfib::SYSTEM_CONFIG_BASE, {0, 1, 0, 0}));
    EXPECT_EQ(said_after_removal(by_hand), 0u);
}

// A test's rule replaces the refusal of its name: the top-off of the right
// vat runs, the left vat's is still refused.
TEST(FilterBoardRoads, ATestsRuleReplacesARefusalWithoutTheIoBoard)
{
    simfib::FilterBoardOptions options;
    options.io_board = false;
    simfib::FilterBoard board("/nonexistent", options);
    board.set_rule(simfib::top_off_rule(1));
    Board b{board.rules()};
    ASSERT_TRUE(b.start(kRightVat, simfib::REQUEST_TOP_OFF));
    EXPECT_EQ(b.steps_to(kRightVat), (std::vector<int>{simfib::STATUS_TOP_OFF_ACCEPTED, simfib::STATUS_TOP_OFF_COMPLETE}));
    EXPECT_EQ(b.error_reports(), 0u);
    b.sent.clear();
    ASSERT_TRUE(b.start(kLeftVat, simfib::REQUEST_TOP_OFF));
    EXPECT_EQ(b.frames(), io_board_missing_to(kLeftVat));
}

// The table names each road once.
TEST(FilterBoardRoads, TheTableNamesEachRoadOnce)
{
    std::vector<std::string> names;
    for (const simfib::Road& road : simfib::roads()) {
        EXPECT_FALSE(road.rules().empty()) << road.name;
        names.emplace_back(road.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
