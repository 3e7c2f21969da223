#pragma once
// What the tests of the controller's objects against the simulated RS-485
// line share: a fast tick, the serial driver's tasks and the framework run
// in a thread of their own, and waiting for a condition with a limit.

#include "platform/platform_signals.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "testkit/serial_tasks.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace sim_line {

// Ticks as fast as the test wants them; with a second period, every that
// many ticks also publishes the one-second tick, as the one-second task does.
class FastTicks : public qf::TickSource {
public:
    explicit FastTicks(std::chrono::milliseconds period, unsigned second_ticks = 0)
        : period_(period), second_ticks_(second_ticks)
    {
    }
    bool wait_tick() override
    {
        std::this_thread::sleep_for(period_);
        if (second_ticks_ != 0 && ++count_ % second_ticks_ == 0) {
            static constexpr QEvt kSecond{TICK_1S_SIG, 0, 0};
            QF_publish_(&kSecond);
        }
        return true;
    }

private:
    std::chrono::milliseconds period_;
    unsigned second_ticks_;
    unsigned count_ = 0;
};

// The serial driver with its tasks, then the framework on the ticks; all
// stopped again on destruction, the ports closed.
class Run {
public:
    Run() { serial_init(); tasks_ = std::make_unique<SerialTasks>(); }
    ~Run()
    {
        if (runner_.joinable()) {
            QF_stop();
            runner_.join();
        }
        tasks_.reset();
        UART_ClosePort(UART_PORT_CONSOLE);
        UART_ClosePort(UART_PORT_PBUS);
        UART_InitClient(UART_PORT_PBUS);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // After the objects were started on the framework.
    void start(qf::TickSource& ticks)
    {
        qf::set_tick_source(&ticks);
        runner_ = std::thread([] { QF_run(); });
    }

private:
    std::unique_ptr<SerialTasks> tasks_;
    std::thread runner_;
};

// Polls until done() holds; false when it did not within the limit.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace sim_line
