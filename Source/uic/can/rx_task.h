#pragma once
// A receive thread of the link that can be cancelled and waited for. The
// threads are detached tasks; their end is seen through this record, whose
// Running guard the thread body holds (its destructor also runs when the
// thread is cancelled).

#include "platform/os_layer.h"

#include <atomic>

class RxTask {
public:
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
        running_.store(true);
        const OsTaskId id = os_tsk_create(body, prio, nullptr, stack, 0);
        handle.store(id);
        if (id == OsTaskId::none)
            running_.store(false);
        return id != OsTaskId::none;
    }

    // Cancels the task and waits until it has ended (not when called by the
    // task itself).
    void stop(std::atomic<OsTaskId>& handle)
    {
        const OsTaskId id = handle.exchange(OsTaskId::none);
        if (id == OsTaskId::none)
            return;
        os_tsk_delete(id);
        if (id == os_tsk_self())
            return;
        while (running_.load())
            running_.wait(true);
    }

    bool running() const { return running_.load(); }

private:
    std::atomic<bool> running_{false};
};
