#include "shutdown.h"

#include "params/settings_files.h"
#include "can/can_link.h"
#include "platform/os_layer.h"
#include "platform/serial.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "process_init.h"
#include "qf/qf.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPollMs = 10;

std::atomic<bool> g_started{false};

sigset_t termination_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : TERMINATION_SIGNALS)
        sigaddset(&set, sig);
    return set;
}

// Polls a condition every 10 ms; false when it did not hold within the time.
template <typename Condition>
bool wait_until(Condition done, int timeout_ms)
{
    for (int waited = 0; !done(); waited += kPollMs) {
        if (waited >= timeout_ms)
            return false;
        os_dly_wait(kPollMs);
    }
    return true;
}

// The tasks after CAN and the serial ports, in the order they end (the
// gateway queue's receive thread has ended with CAN already).
std::atomic<OsTaskId> TaskHandles::* const kTaskOrder[] = {
    &TaskHandles::gateway_rx, &TaskHandles::second_tick, &TaskHandles::nvm_writer, &TaskHandles::gui_tick,
    &TaskHandles::uart_rxpoll, &TaskHandles::uart_txdone, &TaskHandles::touch, &TaskHandles::audio,
    &TaskHandles::nvm_saveall, &TaskHandles::upgrade, &TaskHandles::gui, &TaskHandles::watchdog,
};

void end_task(std::atomic<OsTaskId>& handle) { os_tsk_delete(handle.exchange(OsTaskId::none)); }

// What a settings change left dirty is written now. The writer is not in the
// middle of a file (it holds its cancellation off while writing); a store
// that stays busy (a reset in progress) is left alone.
void flush_settings()
{
    if (!startup_settings_loaded())
        return;
    std::recursive_mutex& store = nvm_storage_lock();
    if (!wait_until([&] { return store.try_lock(); }, SHUTDOWN_STORAGE_WAIT_MS)) {
        debug_printf("%s %d settings store busy, not written", __func__, __LINE__);
        return;
    }
    NVM_flushDirtyGroups();
    store.unlock();
}

}  // namespace

void signal_thread_start()
{
    const sigset_t set = termination_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        signal_callback_handler(sig);
    }).detach();
}

int process_shutdown(int sig)
{
    debug_printf("Caught signal %d\n", sig);
    g_started.store(true);
    TaskHandles& t = tasks();
    // The framework thread stops its objects' threads, then itself.
    if (t.ao_bootstrap.load() != OsTaskId::none) {
        QF_stop();
        if (!wait_until([] { return framework_ended(); }, SHUTDOWN_FRAMEWORK_WAIT_MS))
            debug_printf("%s %d the framework did not stop", __func__, __LINE__);
    }
    // The receive threads run every handler to its end: they are stopped,
    // not cancelled, and the port is closed under them.
    CAN_StopRx();
    UART_ClosePort(UART_PORT_CONSOLE);
    UART_ClosePort(UART_PORT_PBUS);
    for (auto member : kTaskOrder)
        end_task(t.*member);
    flush_settings();
    debug_printf("%s EXIT", "signal_callback_handler");
    std::fflush(nullptr);
    return sig;
}

void signal_callback_handler(int sig)
{
    // The other threads may still be unwinding from their cancellation: the
    // process ends here without running the static destructors under them.
    _exit(process_shutdown(sig));
}

bool shutdown_started() { return g_started.load(); }
