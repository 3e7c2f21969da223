// Event pools: reference counting, recycling and exhaustion.
#include "probe.h"
#include "qf/qf_test.h"
#include "platform/watchdog.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qf_probe;

// Thrown by the reset hook, so an allocation that ends in a board reset unwinds into EXPECT_THROW
// instead of carrying on.
struct ResetCalled {};
void throw_on_reset() { throw ResetCalled{}; }

// Header and array together fill one block to its last byte, the largest event a block can take;
// TooBigEvt exceeds it by the size of the header.
struct BigEvt : QEvt {
    std::uint8_t bytes[qf::kPoolBlockSize - sizeof(QEvt)];
};
static_assert(qf::PoolEvent<BigEvt>);
struct TooBigEvt : QEvt {
    std::uint8_t bytes[qf::kPoolBlockSize];
};
static_assert(!qf::PoolEvent<TooBigEvt>);

TEST(EventPool, TheBoardPoolHoldsSixtyFourBlocksOfSeventyTwoBytes)
{
    qf_test::Deterministic fw;
    const auto s = qf::pool_stats(0);
    EXPECT_EQ(s.block_size, 72U);
    EXPECT_EQ(s.total, 64U);
    EXPECT_EQ(s.free, 64U);
    auto* e = qf::new_event<BigEvt>(A_SIG);
    EXPECT_EQ(e->sig, A_SIG);
    EXPECT_EQ(e->poolId_, 1U);
    qf::gc(e);  // never posted: recycled at once
    EXPECT_EQ(qf::pool_stats(0).free, 64U);
}

TEST(EventPool, AnEventPublishedToThreeSubscribersIsRecycledOnceAfterTheLast)
{
    Probe a({NEWS_SIG});
    Probe b({NEWS_SIG});
    Probe c({NEWS_SIG});
    qf_test::Deterministic fw;
    fw.start(a, 1, 4);
    fw.start(b, 2, 4);
    fw.start(c, 3, 4);
    QF_publish_(qf::new_event<ValueEvt>(NEWS_SIG, 42U));
    // One block is out, 64 - 1 = 63, although three queues hold the event: the subscribers share
    // it by reference instead of getting copies.
    EXPECT_EQ(qf::pool_stats(0).free, 63U);
    ASSERT_TRUE(fw.dispatchOne());
    ASSERT_TRUE(fw.dispatchOne());
    // Two of the three references are gone here; the block must stay out until the third probe has
    // handled it.
    EXPECT_EQ(qf::pool_stats(0).free, 63U);
    EXPECT_EQ(qf::pool_stats(0).recycled, 0U);
    ASSERT_TRUE(fw.dispatchOne());
    EXPECT_EQ(qf::pool_stats(0).free, 64U);
    EXPECT_EQ(qf::pool_stats(0).recycled, 1U);
    EXPECT_FALSE(fw.dispatchOne());
    for (const Probe* p : {&a, &b, &c})
        EXPECT_EQ(p->values, std::vector<std::uint32_t>{42});
}

TEST(EventPool, ThreadedSubscribersRecycleTheEventOnce)
{
    Probe a({NEWS_SIG});
    Probe b({NEWS_SIG});
    Probe c({NEWS_SIG});
    qf_test::Framework fw(qf::Mode::threaded);
    fw.start(a, 1, 4);
    fw.start(b, 2, 4);
    fw.start(c, 3, 4);
    // The probes subscribe in their initial transition, so the framework settles before the
    // publish; a probe not yet subscribed would miss the event.
    fw.settle();
    QF_publish_(qf::new_event<ValueEvt>(NEWS_SIG, 42U));
    fw.settle();
    EXPECT_EQ(qf::pool_stats(0).free, 64U);
    EXPECT_EQ(qf::pool_stats(0).recycled, 1U);
    for (const Probe* p : {&a, &b, &c})
        EXPECT_EQ(p->values, std::vector<std::uint32_t>{42});
}

TEST(EventPool, StaticEventsAreNeverRecycledAndUnsubscribedEventsAre)
{
    Probe a({NEWS_SIG});
    qf_test::Deterministic fw;
    fw.start(a, 1, 4);
    // Members left out of the initializer are zero, so poolId_ is 0, while events from the pool in
    // these tests carry 1. That difference keeps the static event out of recycling.
    static constexpr ValueEvt news{{NEWS_SIG}, 7};
    QF_publish_(&news);
    fw.settle();
    EXPECT_EQ(news.poolId_, 0U);
    EXPECT_EQ(qf::pool_stats(0).recycled, 0U);
    // No queue takes a reference, so the publish itself has to give the block back: free is 64
    // again without any dispatch.
    QF_publish_(qf::new_event<ValueEvt>(ALERT_SIG, 1U));  // nobody listens
    EXPECT_EQ(qf::pool_stats(0).free, 64U);
    EXPECT_EQ(a.values, std::vector<std::uint32_t>{7});
}

TEST(EventPool, RawAllocationIsZeroedAfterTheHeader)
{
    qf_test::Deterministic fw;
    auto* first = qf::new_event<BigEvt>(A_SIG);
    // Dirties the block before it goes back, so that old contents would show if the next
    // allocation gets the same block.
    for (auto& b : first->bytes)
        b = 0xEE;
    qf::gc(first);
    // Six bytes are requested; bytes 4 and 5, checked below, are the last two of them.
    QEvt* e = QF_newX_(6, qf::kMustSucceed, 317);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sig, 317);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(e)[4], 0U);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(e)[5], 0U);
    qf::gc(e);
}

// Sets the hook for the length of one test. The destructor body runs before the members are
// destroyed, so the hook is already cleared when the framework goes down.
class PoolExhaustion : public ::testing::Test {
protected:
    PoolExhaustion() { software_reset_set_hook(throw_on_reset); }
    ~PoolExhaustion() override { software_reset_set_hook(nullptr); }
    TraceCapture trace;
    qf_test::Deterministic fw;
};

TEST_F(PoolExhaustion, AnEmptyPoolIsReportedAndResetsTheBoard)
{
    std::vector<ValueEvt*> held;
    for (int i = 0; i < 64; ++i)
        held.push_back(qf::new_event<ValueEvt>(A_SIG, 0U));
    EXPECT_EQ(qf::pool_stats(0).min_free, 0U);
    // The 65th allocation finds no block. The id in the report is the signal asked for: LISTEN_SIG
    // is 500, so B_SIG is 503.
    EXPECT_THROW(qf::new_event<ValueEvt>(B_SIG, 0U), ResetCalled);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QF_newX_ 110 id = 503"));
    EXPECT_TRUE(software_reset_requested());
    for (auto* e : held)
        qf::gc(e);
}

TEST_F(PoolExhaustion, AllocationWithAMarginReturnsNothingInsteadOfFailing)
{
    std::vector<ValueEvt*> held;
    // The margin of 4 keeps the last four blocks back: the loop gets 64 - 4 = 60 events, then a
    // null pointer ends it.
    while (auto* e = qf::new_event_x<ValueEvt>(4, A_SIG, 0U))
        held.push_back(e);
    EXPECT_EQ(held.size(), 60U);
    EXPECT_EQ(QF_newX_(8, 4, A_SIG), nullptr);
    EXPECT_FALSE(trace.contains("QP ASSERT"));
    EXPECT_FALSE(software_reset_requested());
    for (auto* e : held)
        qf::gc(e);
    EXPECT_EQ(qf::pool_stats(0).free, 64U);
}

TEST_F(PoolExhaustion, AnEventLargerThanEveryBlockIsFatal)
{
    // All 64 blocks are free here, so size alone causes the failure, and it has its own code: 111,
    // against 110 for an empty pool.
    EXPECT_THROW(QF_newX_(qf::kPoolBlockSize + 1, qf::kMustSucceed, A_SIG), ResetCalled);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QF_newX_ 111 id = 502"));
}

}  // namespace
