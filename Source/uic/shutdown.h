#pragma once
// Termination. SIGINT, SIGTERM, SIGQUIT, SIGHUP and SIGABRT (sent to the
// process) end it through signal_callback_handler, which runs in an ordinary
// thread that waits for these signals: they are blocked in every other
// thread, so the shutdown never runs inside a signal handler and may take
// locks and wait.

#include <array>
#include <csignal>

// The signals that end the process.
inline constexpr std::array<int, 5> TERMINATION_SIGNALS{SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGABRT};

// Blocks the termination signals in the calling thread (every thread created
// afterwards inherits that) and starts the thread that waits for them. Call
// first in main, before any other thread exists.
void signal_thread_start();

// The shutdown: the framework and its objects stop, the CAN receive threads
// end and CAN is closed, the serial ports are closed, the tasks end in a fixed order,
// the settings still to be written are written and the trace is flushed.
// Returns the exit status: the signal number.
int process_shutdown(int sig);
// process_shutdown, then the process ends with the signal number as status.
[[noreturn]] void signal_callback_handler(int sig);
// True once a shutdown has begun.
bool shutdown_started();

// How long the shutdown waits for the framework to stop and for the settings
// store to be free before it goes on without.
inline constexpr int SHUTDOWN_FRAMEWORK_WAIT_MS = 10000;
inline constexpr int SHUTDOWN_STORAGE_WAIT_MS = 10000;
