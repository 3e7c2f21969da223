/*
 * Lets a test run active objects on a freshly reset framework, whose pool and queue storage the
 * harness owns. start() adds objects, and tick() advances the time events one step at a time,
 * settling after each. In deterministic mode the calling thread dispatches the events itself; in
 * threaded mode it opens the gate and polls until the objects are idle.
 */
#include "qf/qf_test.h"

#include "qf/qf_internal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qf_test {

Framework::Framework(qf::Mode mode) : mode_(mode)
{
    qf::detail::reset(mode);
    qf::set_tick_source(nullptr);
    qf::pool_init(pool_, qf::kPoolBlockSize);
    qf::pubsub_init(qf::kMaxPubSignal);
}

Framework::~Framework()
{
    // This runs before pool_ and queues_ are destroyed, so the framework is reset while their
    // storage still exists.
    qf::detail::reset(qf::Mode::threaded);
    qf::set_tick_source(nullptr);
}

void Framework::start(QActive& ao, std::uint8_t prio, std::size_t queue_len, QEvt const* init_event)
{
    // Growing the vector moves only the owning pointers, so the spans given to earlier objects
    // stay valid.
    auto& storage = queues_.emplace_back(std::make_unique<QEvt const*[]>(queue_len));
    ao.start(prio, std::span<QEvt const*>(storage.get(), queue_len), init_event);
}

std::size_t Framework::settle()
{
    if (mode_ == qf::Mode::deterministic) {
        std::size_t n = 0;
        while (qf::detail::dispatch_one())
            ++n;
        return n;
    }
    qf::detail::open_gate();
    // Idle twice in a row with no post in between: nothing is left to run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // One scan is not enough: an object found idle may get a post from one scanned after it.
        if (qf::detail::all_idle(&before) && qf::detail::all_idle(&after) && before == after)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::fprintf(stderr, "qf_test: active objects still busy after 10 s\n");
    std::abort();
}

bool Framework::dispatchOne()
{
    if (mode_ != qf::Mode::deterministic) {
        std::fprintf(stderr, "qf_test: dispatchOne needs the deterministic mode\n");
        std::abort();
    }
    return qf::detail::dispatch_one();
}

void Framework::tick(unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        QF_tickX_(0);
        settle();
    }
}

bool CountedTicks::wait_tick()
{
    if (left_ == 0)
        return false;
    --left_;
    ++given_;
    return true;
}

}  // namespace qf_test
