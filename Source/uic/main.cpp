// The controller process.
#include "platform/os_layer.h"
#include "platform/serial.h"
#include "platform/soft_timer.h"
#include "platform/tasks.h"
#include "process_init.h"
#include "shutdown.h"

#include <unistd.h>

int main()
{
    // Before any other thread: the termination signals are taken by one
    // thread of their own from the very start.
    signal_thread_start();
    serial_init();
    TIMER_Init();
    process_init();
    const OsTaskId framework = tasks().ao_bootstrap.load();
    if (framework != OsTaskId::none)
        os_tsk_join(framework);
    // A framework stopped by a termination signal: the shutdown ends the
    // process with the signal number.
    while (shutdown_started())
        pause();
    return 0;
}
