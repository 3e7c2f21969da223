// The heating-control board's poll cycle over the pseudo-terminal, against
// the waits the protocol mandates for it, and the processor time polling
// costs.
//
// One cycle is a status read (function 4, registers 0..48) and an input read
// (function 2, inputs 0..19). The mandated waits between two status reads
// are the end-of-reply silence of each read (3 ticks), the pause between the
// two requests (2 ticks) and the poll delay (25 ticks): 33 ticks. Both are
// measured in the same run on the real 10 ms tick; the transfer over the
// pseudo-terminal takes almost no time, so the ratio shows any delay the
// client and the board object add (target: at most 1.1).
//
// CPU: the processor time of this process per second while both boards are
// polled, less the same measure while neither is (the serial tasks and the
// tick run in both). The simulated boards run in a separate process.

#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "params/settings_files.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "testkit/serial_tasks.h"
#include "testkit/temp_root.h"
#include "uic/control/board_objects.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned MANDATED_TICKS = MODBUS_SILENCE_TICKS + MODBUS_POLL_DELAY_MS / 10 + MODBUS_SILENCE_TICKS +
                                    SIB_POLL_TICKS;
constexpr auto CPU_WINDOW = 3s;

// The 10 ms tick, counted.
class CountingClock : public qf::TickSource {
public:
    bool wait_tick() override
    {
        if (next_ == Clock::time_point{})
            next_ = Clock::now();
        next_ += 10ms;
        std::this_thread::sleep_until(next_);
        ticks.fetch_add(1);
        return true;
    }
    std::atomic<std::uint64_t> ticks{0};

private:
    Clock::time_point next_{};
};

struct Stamp {
    Clock::time_point at;
    std::uint64_t tick;
};

// Stamps each temperature event of vat 0 (one per status read).
class Stamper : public QActive {
public:
    explicit Stamper(const CountingClock& clock) : QActive(&Stamper::initial), clock_(clock) {}
    std::size_t count()
    {
        std::lock_guard lock(lock_);
        return stamps_.size();
    }
    Stamp at(std::size_t i)
    {
        std::lock_guard lock(lock_);
        return stamps_[i];
    }

private:
    QState initial(QEvt const*)
    {
        subscribe(SIB_STATUS_TEMPERATURE);
        return tran(&Stamper::listening);
    }
    QState listening(QEvt const* e)
    {
        if (e->sig == SIB_STATUS_TEMPERATURE && static_cast<const SibStatusEvent*>(e)->vat == 0) {
            std::lock_guard lock(lock_);
            stamps_.push_back({Clock::now(), clock_.ticks.load()});
            return handled();
        }
        return super(&Stamper::top);
    }
    const CountingClock& clock_;
    std::mutex lock_;
    std::vector<Stamp> stamps_;
};

double cpu_seconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The simulated line in its own process, the driver, the client and both
// board objects in this one.
class Rig {
public:
    Rig()
    {
        nvm_reset_memory();
        std::vector<char*> argv{const_cast<char*>(FRYER_MODBUS_SIM_PATH), const_cast<char*>(root_.path().c_str()), nullptr};
        if (posix_spawn(&sim_, FRYER_MODBUS_SIM_PATH, nullptr, nullptr, argv.data(), environ) != 0)
            std::abort();
        const auto link = root_.host("/dev/ttySTM2");
        const auto deadline = Clock::now() + 5s;
        while (!std::filesystem::exists(link) && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        serial_init();
        tasks_ = std::make_unique<SerialTasks>();
        start_client_and_boards(fw_, client_, sib0_, sib1_, tx_, rx_);
        fw_.start(stamper_, 10, 60);
        qf::set_tick_source(&clock_);
        runner_ = std::thread([] { QF_run(); });
    }
    ~Rig()
    {
        QF_stop();
        runner_.join();
        tasks_.reset();
        UART_ClosePort(UART_PORT_CONSOLE);
        UART_ClosePort(UART_PORT_PBUS);
        ::kill(sim_, SIGTERM);
        int status = 0;
        ::waitpid(sim_, &status, 0);
    }

    // Starts and configures a board and waits until it is polled.
    void start(SibBoard& sib)
    {
        SIB_start(&sib, nullptr);
        SIB_configWrite(&sib, nullptr);
        std::this_thread::sleep_for(2s);
    }

    TempRoot root_;
    pid_t sim_ = 0;
    std::unique_ptr<SerialTasks> tasks_;
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx_{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx_{};
    CountingClock clock_;
    QpModbusClient client_;
    SibBoard sib0_{0, &client_};
    SibBoard sib1_{1, &client_};
    Stamper stamper_{clock_};
    qf_test::Framework fw_{qf::Mode::threaded};
    std::thread runner_;
};

std::unique_ptr<Rig> g_rig;

Rig& rig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

void BM_PollCycleAgainstMandatedWaits(benchmark::State& state)
{
    Rig& r = rig();
    r.start(r.sib0_);
    std::size_t seen = r.stamper_.count();
    const Stamp first = r.stamper_.at(seen - 1);
    Stamp last = first;
    for (auto _ : state) {
        while (r.stamper_.count() == seen)
            std::this_thread::sleep_for(100us);
        const Stamp now = r.stamper_.at(seen);
        state.SetIterationTime(std::chrono::duration<double>(now.at - last.at).count());
        last = now;
        ++seen;
    }
    const double cycles = static_cast<double>(state.iterations());
    const double cycle_s = std::chrono::duration<double>(last.at - first.at).count() / cycles;
    const double ticks = static_cast<double>(last.tick - first.tick);
    const double tick_s = std::chrono::duration<double>(last.at - first.at).count() / ticks;
    const double mandated_s = MANDATED_TICKS * tick_s;
    state.counters["cycle_ms"] = cycle_s * 1e3;
    state.counters["mandated_ms"] = mandated_s * 1e3;
    state.counters["ticks_per_cycle"] = ticks / cycles;
    state.counters["ratio"] = cycle_s / mandated_s;
}
BENCHMARK(BM_PollCycleAgainstMandatedWaits)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PollingCpuPerSecond(benchmark::State& state)
{
    Rig& r = rig();
    for (auto _ : state) {
        r.start(r.sib1_);  // vat 0 polls already
        const double polled_from = cpu_seconds();
        std::this_thread::sleep_for(CPU_WINDOW);
        const double polled = cpu_seconds() - polled_from;
        SIB_stop(&r.sib0_, nullptr);
        SIB_stop(&r.sib1_, nullptr);
        std::this_thread::sleep_for(1s);
        const double idle_from = cpu_seconds();
        std::this_thread::sleep_for(CPU_WINDOW);
        const double idle = cpu_seconds() - idle_from;
        const double window = std::chrono::duration<double>(CPU_WINDOW).count();
        state.SetIterationTime(window);
        state.counters["polling_cpu_ms_per_s"] = (polled - idle) / window * 1e3;
        state.counters["baseline_cpu_ms_per_s"] = idle / window * 1e3;
    }
}
BENCHMARK(BM_PollingCpuPerSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_rig.reset();
    benchmark::Shutdown();
    return 0;
}
