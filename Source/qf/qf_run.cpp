#include "qf/qf_run.h"

#include "qf/qf_active.h"
#include "qf/qf_internal.h"
#include "qf/qf_time.h"
#include "platform/os_layer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>

namespace {

using Clock = std::chrono::steady_clock;

constinit std::atomic<qf::Mode> g_mode{qf::Mode::threaded};
constinit std::atomic<qf::TickSource*> g_tick_source{nullptr};
// QF_stop wakes the tick wait at once.
constinit std::mutex g_stop_lock;
std::condition_variable g_stop_cv;
constinit bool g_stop = false;  // guarded by g_stop_lock

bool stop_requested()
{
    std::lock_guard lock(g_stop_lock);
    return g_stop;
}

// The 10 ms clock (divided by the time scale): absolute deadlines, so the
// tick does not drift.
class ClockTicks : public qf::TickSource {
public:
    bool wait_tick() override
    {
        const auto period = std::chrono::nanoseconds(std::chrono::milliseconds(qf::kTickPeriodMs)) / os_time_scale();
        const auto now = Clock::now();
        if (!started_ || now - next_ > 100 * period) {
            // First tick, or far behind (the machine was suspended): start afresh.
            next_ = now;
            started_ = true;
        }
        next_ += period;
        std::unique_lock lock(g_stop_lock);
        g_stop_cv.wait_until(lock, next_, [] { return g_stop; });
        return !g_stop;
    }

private:
    Clock::time_point next_{};
    bool started_ = false;
};

}  // namespace

namespace qf {

Mode mode() { return g_mode.load(); }

QTimeEvtCtr real_ticks(QTimeEvtCtr real_ticks)
{
    const std::uint64_t t = static_cast<std::uint64_t>(real_ticks) * os_time_scale();
    return t > UINT32_MAX ? UINT32_MAX : static_cast<QTimeEvtCtr>(t);
}

void set_tick_source(TickSource* source) { g_tick_source.store(source); }

}  // namespace qf

namespace qf::detail {

// Used by the test harness: a fresh framework in the mode given.
void reset(Mode m)
{
    stop_threads();
    registry_reset();
    time_reset();
    pools_reset();
    {
        std::lock_guard lock(g_stop_lock);
        g_stop = false;
    }
    g_mode.store(m);
}

}  // namespace qf::detail

void QF_init() { qf::detail::reset(qf::mode()); }

int QF_run()
{
    // A stop asked for before the run (only QF_init clears it) ends it at once.
    QF_onStartup();
    // The tick outranks every active object.
    os_set_self_fifo_priority(sched_get_priority_max(SCHED_FIFO));
    const bool threaded = qf::mode() == qf::Mode::threaded;
    if (threaded)
        qf::detail::open_gate();
    ClockTicks clock;
    qf::TickSource* source = g_tick_source.load();
    if (source == nullptr)
        source = &clock;
    for (;;) {
        if (!threaded)
            while (qf::detail::dispatch_one()) {
            }
        if (stop_requested() || !source->wait_tick() || stop_requested())
            break;
        QF_onClockTick();
    }
    qf::detail::stop_threads();
    QF_onCleanup();
    return 0;
}

void QF_stop()
{
    {
        std::lock_guard lock(g_stop_lock);
        g_stop = true;
    }
    g_stop_cv.notify_all();
}
