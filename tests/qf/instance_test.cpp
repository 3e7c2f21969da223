// The holders of the objects the program builds at start-up: built once,
// found by other threads, reported when asked for wrongly.

#include "qf/qf_instance.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kBadIndex = 1;
constexpr int kTwice = 2;
constexpr int kNotBuilt = 3;

// An object that publishes itself, as the program's objects do.
template <std::size_t N>
struct Board {
    static qf::Published<Board, N>* holder;
    std::size_t index;
    int value;
    Board(std::size_t i, int v) : index(i), value(v)
    {
        if constexpr (N == 1)
            holder->publish(this);
        else
            holder->publish(index, this);
    }
    ~Board()
    {
        if constexpr (N == 1)
            holder->withdraw(this);
        else
            holder->withdraw(index, this);
    }
};
template <std::size_t N>
qf::Published<Board<N>, N>* Board<N>::holder = nullptr;

TEST(Published, OnePerVatIsBuiltOnceFoundByIndexAndAskedForWronglyIsReported)
{
    TraceCapture trace;
    qf::Published<Board<2>, 2> boards;
    Board<2>::holder = &boards;

    EXPECT_EQ(boards.init("BOARD_init", 2, kBadIndex, kTwice, 2, 7), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: BOARD_init 1"));
    EXPECT_EQ(boards.get("BOARD_getAO", 0, kBadIndex, kNotBuilt), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: BOARD_getAO 3"));
    EXPECT_EQ(boards.get("BOARD_getAO", 5, kBadIndex, kNotBuilt), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: BOARD_getAO 1"));
    EXPECT_EQ(boards.find(9), nullptr);

    Board<2>* first = boards.init("BOARD_init", 1, kBadIndex, kTwice, 1, 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(boards.find(1), first);
    EXPECT_EQ(boards.find(0), nullptr);
    trace.clear();
    EXPECT_EQ(boards.get("BOARD_getAO", 1, kBadIndex, kNotBuilt), first);
    EXPECT_EQ(trace.count("QP ASSERT"), 0);

    // A second build is reported and leaves the first object as it is.
    EXPECT_EQ(boards.init("BOARD_init", 1, kBadIndex, kTwice, 1, 8), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: BOARD_init 2"));
    EXPECT_EQ(boards.find(1), first);
    EXPECT_EQ(first->value, 7);
}

TEST(Published, TheOneObjectIsBuiltOnceAndGoneAfterAReset)
{
    TraceCapture trace;
    qf::Published<Board<1>> board;
    Board<1>::holder = &board;

    EXPECT_EQ(board.get("ONE_getAO", kNotBuilt), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: ONE_getAO 3"));
    Board<1>* built = board.ensure(0, 4);
    ASSERT_NE(built, nullptr);
    trace.clear();
    EXPECT_EQ(board.ensure(0, 5), built);  // built already: no report, no new object
    EXPECT_EQ(built->value, 4);
    EXPECT_EQ(board.init("ONE_init", kTwice, 0, 6), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: ONE_init 2"));
    EXPECT_EQ(board.get("ONE_getAO", kNotBuilt), built);

    board.reset();  // its destructor withdraws it
    EXPECT_EQ(board.find(), nullptr);
    EXPECT_NE(board.init("ONE_init", kTwice, 0, 9), nullptr);
    EXPECT_EQ(board.find()->value, 9);
}

}  // namespace
