#pragma once
// A receive thread of the link that can be stopped and waited for. The
// threads are detached tasks that test the stop request between waits (never
// cancelled, so a handler always runs to its end); whoever stops one also
// wakes the wait it may be in.

#include "platform/os_layer.h"
#include "platform/watchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Both receive threads run every CAN handler to its end on their own stack
// (formatting, parameter writes, answers, and in sanitizer builds much larger
// frames), so they ask for more than the task layer's minimum.
inline constexpr std::uint32_t RX_TASK_STACK = 64 * 1024;
// Nominal priority of both receive threads.
inline constexpr std::uint8_t RX_TASK_PRIO = 21;

class RxTask {
public:
    // Held by the thread body: the task counts as running until it returns.
    class Running {
    public:
        explicit Running(RxTask& task) : task_(task) {}
        ~Running()
        {
            task_.running_.store(false);
            task_.running_.notify_all();
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        RxTask& task_;
    };

    // Starts the body as a task and keeps its handle; false when it could not.
    bool start(OsTaskEntry body, std::uint8_t prio, std::uint32_t stack, std::atomic<OsTaskId>& handle)
    {
        stop_.store(false);
        running_.store(true);
        const OsTaskId id = os_tsk_create(body, prio, nullptr, stack, 0);
        handle.store(id);
        if (id == OsTaskId::none)
            running_.store(false);
        return id != OsTaskId::none;
    }

    bool running() const { return running_.load(); }
    bool stopping() const { return stop_.load(); }

    // Sleeps until the deadline, or less when a stop is asked.
    template <typename Clock, typename Duration>
    void pause_until(const std::chrono::time_point<Clock, Duration>& deadline)
    {
        std::unique_lock lock(lock_);
        woken_.wait_until(lock, deadline, [this] { return stop_.load(); });
    }

    // Asks the task to end; the caller then wakes the wait it may be in.
    void request_stop()
    {
        {
            std::lock_guard lock(lock_);
            stop_.store(true);
        }
        woken_.notify_all();
    }

    // Waits until the body has returned (not when called by the task itself).
    // A body parked by a software reset never returns: once a reset is under
    // way the wait gives up after a while, so a termination signal still
    // ends the process.
    void wait_ended(std::atomic<OsTaskId>& handle)
    {
        const OsTaskId id = handle.exchange(OsTaskId::none);
        if (id == OsTaskId::none || id == os_tsk_self())
            return;
        for (int waited = 0; running_.load(); waited += WAIT_POLL_MS) {
            if (software_reset_requested() && waited >= RESET_WAIT_MS)
                return;
            os_dly_wait(WAIT_POLL_MS);
        }
    }

private:
    static constexpr int WAIT_POLL_MS = 10;
    static constexpr int RESET_WAIT_MS = 1000;

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable woken_;
};
