// An event handed between two active objects in their own threads, against a
// plain mutex-and-condition-variable queue handing the same pointer between
// two threads. Both batches run alternately in each iteration; "ratio" is
// the framework's time over the plain queue's.
#include "platform/os_layer.h"
#include "qf/qf_test.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Measures the cost of handing an event between threads by bouncing one message back and forth in
// batches. A start event makes the pinging side load its counter and send the first ping; each
// pong lowers the counter until the batch ends and a latch wakes the benchmark's thread. Pinger
// and Ponger do this through the framework, PlainPair does it with two queues and two threads, and
// the benchmark times one batch of each per iteration.
constexpr int kRoundTrips = 1000;
enum : QSignal { START_SIG = 500, PING_SIG, PONG_SIG };

// Lets the benchmark's thread wait for the end of a batch.
class Latch {
public:
    // The flag is kept until someone waits, so a batch that ends before the benchmark's thread
    // reaches wait_and_close() is not missed.
    void open()
    {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_one();
    }
    void wait_and_close()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return open_; });
        // Closing under the same lock readies the latch for the next batch; left open, the next
        // wait would return at once.
        open_ = false;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// The events carry no data and are constant, so the same objects can be posted again and again.
// PlainPair also tells them apart by address.
constexpr QEvt kStart{START_SIG};
constexpr QEvt kPing{PING_SIG};
constexpr QEvt kPong{PONG_SIG};

class Ponger : public QActive {
public:
    Ponger() : QActive(&Ponger::initial) {}
    // Must be set before the first ping arrives, since the handler posts to it unchecked.
    QActive* peer = nullptr;

private:
    QState initial(QEvt const*) { return tran(&Ponger::serving); }
    QState serving(QEvt const* e)
    {
        if (e->sig == PING_SIG) {
            QACTIVE_POST(peer, &kPong);
            return handled();
        }
        return super(&Ponger::top);
    }
};

class Pinger : public QActive {
public:
    Pinger() : QActive(&Pinger::initial) {}
    QActive* peer = nullptr;
    Latch done;

private:
    QState initial(QEvt const*) { return tran(&Pinger::serving); }
    QState serving(QEvt const* e)
    {
        switch (e->sig) {
        case START_SIG:
            left_ = kRoundTrips;
            QACTIVE_POST(peer, &kPing);
            return handled();
        case PONG_SIG:
            // The start sends one ping and the first 999 pongs send one each, which makes 1000.
            // The 1000th pong brings the counter to 0 and opens the latch instead.
            if (--left_ > 0)
                QACTIVE_POST(peer, &kPing);
            else
                done.open();
            return handled();
        }
        return super(&Pinger::top);
    }
    int left_ = 0;
};

// The baseline: a bounded queue of pointers under one mutex.
class PlainQueue {
public:
    void push(const void* p)
    {
        {
            std::lock_guard lock(m_);
            // The write position wraps: head 14 with 3 waiting gives slot 17 % 16 = 1. There is no
            // check for a full ring, so callers must keep at most 16 pointers waiting; the
            // exchange here has a single message in circulation.
            ring_[(head_ + count_++) % ring_.size()] = p;
        }
        cv_.notify_one();
    }
    // Blocks until a pointer is there and returns them in the order pushed. A null pointer is
    // passed on like any other, which lets PlainPair use it as its stop mark.
    const void* pop()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return count_ > 0; });
        const void* p = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        return p;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::array<const void*, 16> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// The same exchange on two plain threads with the objects' scheduling: the
// first answers each pong with a ping until the batch is done, the second
// answers each ping with a pong.
class PlainPair {
public:
    PlainPair()
        : pinger_([this] {
              // The base priorities 2 and 1 are the ones the benchmark gives Pinger and Ponger, so
              // that both sides are compared under like scheduling.
              os_set_self_fifo_priority(2 + qf::kFifoPriorityOffset);
              for (;;) {
                  const void* p = to_pinger_.pop();
                  if (p == nullptr)
                      return;
                  // A start falls through to the push below and sends the first ping. Anything
                  // else is a pong, and the last one skips the push so that both threads go back
                  // to waiting.
                  if (p == &kStart)
                      left_ = kRoundTrips;
                  else if (--left_ == 0) {
                      done_.open();
                      continue;
                  }
                  to_ponger_.push(&kPing);
              }
          }),
          ponger_([this] {
              os_set_self_fifo_priority(1 + qf::kFifoPriorityOffset);
              for (;;) {
                  const void* p = to_ponger_.pop();
                  if (p == nullptr)
                      return;
                  to_pinger_.push(&kPong);
              }
          })
    {
    }
    // Each thread leaves its loop on the null pointer. Both must be joined here, before the queues
    // and the latch they use are destroyed.
    ~PlainPair()
    {
        to_pinger_.push(nullptr);
        to_ponger_.push(nullptr);
        pinger_.join();
        ponger_.join();
    }
    void batch()
    {
        to_pinger_.push(&kStart);
        done_.wait_and_close();
    }

private:
    // The threads start while the members are being initialized, so they must stay declared after
    // the queues, the latch and the counter.
    PlainQueue to_pinger_;
    PlainQueue to_ponger_;
    Latch done_;
    int left_ = 0;
    std::thread pinger_;
    std::thread ponger_;
};

using Clock = std::chrono::steady_clock;

void BM_ActiveObjectRoundTrip(benchmark::State& state)
{
    Pinger pinger;
    Ponger ponger;
    qf_test::Framework fw(qf::Mode::threaded);
    // Both peers are linked before either object is started, so no handler can meet a null peer.
    pinger.peer = &ponger;
    ponger.peer = &pinger;
    fw.start(ponger, 1, 16);
    fw.start(pinger, 2, 16);
    fw.settle();
    PlainPair plain;

    double framework_s = 0;
    double plain_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QACTIVE_POST(&pinger, &kStart);
        pinger.done.wait_and_close();
        const auto t1 = Clock::now();
        plain.batch();
        const auto t2 = Clock::now();
        const double f = std::chrono::duration<double>(t1 - t0).count();
        framework_s += f;
        plain_s += std::chrono::duration<double>(t2 - t1).count();
        // Only the framework's batch counts as the iteration's time, and so towards the minimum
        // time; the plain batch shows up in the counters alone.
        state.SetIterationTime(f);
    }
    // A round trip is two hops, so one iteration makes 2000. Ten iterations taking 0.1 s in total
    // come to 5000 ns per hop.
    const double hops = 2.0 * kRoundTrips * static_cast<double>(state.iterations());
    state.counters["framework_ns_per_hop"] = 1e9 * framework_s / hops;
    state.counters["plain_ns_per_hop"] = 1e9 * plain_s / hops;
    state.counters["ratio"] = framework_s / plain_s;
}
BENCHMARK(BM_ActiveObjectRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
