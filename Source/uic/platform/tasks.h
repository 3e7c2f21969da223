#pragma once
// The process's task handles and start-up flags, shared by start-up, the
// framework bootstrap, the GUI and the drivers. A handle is OsTaskId::none
// while its task does not exist; an event flag set for it then goes to a
// record nobody waits on.

#include "platform/os_layer.h"

#include <atomic>
#include <cstdint>

struct TaskHandles {
    std::atomic<OsTaskId> startup{OsTaskId::none};  // the thread that runs process_init
    std::atomic<OsTaskId> watchdog{OsTaskId::none};
    std::atomic<OsTaskId> touch{OsTaskId::none};
    std::atomic<OsTaskId> audio{OsTaskId::none};
    std::atomic<OsTaskId> gui{OsTaskId::none};
    std::atomic<OsTaskId> gui_tick{OsTaskId::none};
    std::atomic<OsTaskId> uart_txdone{OsTaskId::none};
    std::atomic<OsTaskId> uart_rxpoll{OsTaskId::none};
    std::atomic<OsTaskId> nvm_writer{OsTaskId::none};
    std::atomic<OsTaskId> nvm_saveall{OsTaskId::none};
    std::atomic<OsTaskId> upgrade{OsTaskId::none};
    std::atomic<OsTaskId> second_tick{OsTaskId::none};
    std::atomic<OsTaskId> ao_bootstrap{OsTaskId::none};
    std::atomic<OsTaskId> can_rx{OsTaskId::none};
    std::atomic<OsTaskId> gateway_rx{OsTaskId::none};
};

TaskHandles& tasks();

// Event flag 1 of the start-up thread: the start-up screen has ended, and
// later, the active objects are started.
inline constexpr OsEventFlags STARTUP_CONTINUE_FLAG = 1;

// 0 while the active objects are being started, 1 once all are running.
extern std::atomic<std::uint8_t> g_framework_started;
