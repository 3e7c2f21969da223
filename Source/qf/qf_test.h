#pragma once
// Test harness of the framework, for the tests of every subsystem.
//
//   qf_test::Deterministic fw;        // a fresh framework, no threads
//   MyObject ao;                      // declared after fw: destroyed first
//   fw.start(ao, 5, 24);              // priority 5, queue of 24
//   QACTIVE_POST(&ao, &kGoEvt);
//   fw.settle();                      // dispatches until every queue is empty
//   fw.tick(100);                     // one second of time events
//
// qf_test::Framework fw(qf::Mode::threaded) runs the same objects in their
// own threads: objects wait until the first settle(), which then waits until
// every queue is empty and no object is dispatching. Ticks are still
// advanced by the test. A fatal framework assertion (full queue, empty pool)
// reaches the test as the software reset hook's exception only when it
// happens in the test's thread: provoke those with posts from the test.

#include "qf/qf.h"

#include <array>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qf {
// Names the mode in test output.
inline void PrintTo(Mode m, std::ostream* os) { *os << (m == Mode::threaded ? "Threaded" : "Deterministic"); }
}  // namespace qf

namespace qf_test {

class Framework {
public:
    explicit Framework(qf::Mode mode = qf::Mode::deterministic);
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    qf::Mode mode() const { return mode_; }

    // Starts the object with a queue the harness owns.
    void start(QActive& ao, std::uint8_t prio, std::size_t queue_len, QEvt const* init_event = nullptr);
    // Deterministic: dispatches until every queue is empty, highest priority
    // first; returns the events dispatched. Threaded: lets the objects run
    // and waits until all are idle (fails the process after 10 s).
    std::size_t settle();
    // Deterministic mode only: dispatches the one next event; false if none.
    bool dispatchOne();
    // n times: one tick of the time events, then settle().
    void tick(unsigned n = 1);

private:
    qf::Mode mode_;
    alignas(qf::kPoolBlockAlign) std::array<std::byte, qf::kPoolBytes> pool_{};
    std::vector<std::unique_ptr<QEvt const*[]>> queues_;
};

// For tests parameterised over both modes:
//   INSTANTIATE_TEST_SUITE_P(BothModes, MyTest, ::testing::ValuesIn(qf_test::kBothModes), qf_test::ModeName{});
inline constexpr std::array<qf::Mode, 2> kBothModes{qf::Mode::deterministic, qf::Mode::threaded};
struct ModeName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param == qf::Mode::threaded ? "Threaded" : "Deterministic";
    }
};

class Deterministic : public Framework {
public:
    Deterministic() : Framework(qf::Mode::deterministic) {}
};

// A tick source that gives `ticks` ticks at once and then ends the run.
class CountedTicks : public qf::TickSource {
public:
    explicit CountedTicks(unsigned ticks) : left_(ticks) {}
    bool wait_tick() override;
    unsigned given() const { return given_; }

private:
    unsigned left_;
    unsigned given_ = 0;
};

}  // namespace qf_test
