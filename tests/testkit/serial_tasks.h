#pragma once
// The serial driver's two tasks for a test: started joinable with their
// handles recorded where the driver looks for them, ended and joined after.

#include "platform/os_layer.h"
#include "platform/serial.h"
#include "platform/tasks.h"

#include <chrono>
#include <thread>

class SerialTasks {
public:
    SerialTasks()
    {
        tasks().uart_txdone.store(os_tsk_create(uart_txdone_task, 8, nullptr, 0, 1));
        tasks().uart_rxpoll.store(os_tsk_create(uart_rxpoll_task, 7, nullptr, 0, 1));
        // Under the thread sanitizer a signal that meets a thread still
        // starting is lost; on the board the tasks run long before any byte.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SerialTasks()
    {
        for (auto* handle : {&tasks().uart_rxpoll, &tasks().uart_txdone}) {
            const OsTaskId id = handle->exchange(OsTaskId::none);
            os_tsk_delete(id);
            os_tsk_join(id);
        }
    }
    SerialTasks(const SerialTasks&) = delete;
    SerialTasks& operator=(const SerialTasks&) = delete;
};
