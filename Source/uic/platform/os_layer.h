#pragma once
// Task, event-flag and mutex layer in the style of a small real-time kernel,
// on POSIX threads. Results: 0 success, 1 time-out, 255 error.
//
// Tasks run at real-time FIFO priority (nominal + 5) when the system allows it
// and with ordinary scheduling otherwise; UIC_NO_RT=1 in the environment asks
// for ordinary scheduling from the start (tests on small machines).
//
// Tasks are cancelled with deferred cancellation: a task ends at its next
// cancellation point (a sleep, an event-flag wait, a blocking read), never in
// the middle of holding a lock.

#include <cstdint>
#include <pthread.h>

// A task handle; holds the thread's pthread_t. OsTaskId{} means no task.
enum class OsTaskId : std::uint64_t { none = 0 };

using OsEventFlags = std::uint16_t;
using OsTaskEntry = void (*)();
using OsMutex = pthread_mutex_t;

inline constexpr std::uint16_t OS_WAIT_FOREVER = 0xFFFF;
inline constexpr std::uint8_t OS_R_OK = 0;
inline constexpr std::uint8_t OS_R_TIMEOUT = 1;
inline constexpr std::uint8_t OS_R_ERROR = 255;
// Every task gets at least this much stack. A task cancelled at shutdown
// unwinds on its own stack, and the first unwinding of the process also
// loads and binds the unwinder there: 16 KiB (less the thread-local storage)
// overflowed now and then.
inline constexpr std::uint32_t OS_MIN_STACK = 64 * 1024;
// Real-time priority of a task: nominal + this.
inline constexpr int OS_PRIO_OFFSET = 5;

// Waits for flags of the mask: any of them (all == 0) or all of them.
// All bits of the mask that are pending are consumed when the wait ends;
// bits outside the mask stay pending. 0 received, 1 time-out, 255 error.
std::uint8_t os_evt_wait(OsEventFlags mask, std::uint16_t timeout_ms, std::uint8_t all);
void os_evt_set(OsEventFlags mask, OsTaskId task);
// The flags that ended the caller's last "any" wait.
OsEventFlags os_evt_get();

OsTaskId os_tsk_create(OsTaskEntry entry, std::uint8_t prio, void* stack, std::uint32_t stack_size,
                       std::uint8_t default_attrs);
OsTaskId os_tsk_self();
// Requests cancellation; the task ends at its next cancellation point.
int os_tsk_delete(OsTaskId task);
// Waits for a task created with default attributes (joinable) to end.
int os_tsk_join(OsTaskId task);

// Sleeps; 0, or -1 with errno EINVAL for a negative time. Interrupted sleeps resume.
int os_dly_wait(int ms);

int os_mut_init(OsMutex* mutex);
int os_mut_wait(OsMutex* mutex, std::uint32_t timeout_ms);
int os_mut_release(OsMutex* mutex);

// False when real-time priorities are switched off (UIC_NO_RT) or were refused.
bool os_realtime_enabled();
// Applies real-time FIFO priority to the calling thread when enabled; false when
// refused (the thread keeps ordinary scheduling).
bool os_set_self_fifo_priority(int priority);

// Holds off the calling task's cancellation for a scope (a file written
// whole, say): a cancel requested meanwhile ends the task at its first
// cancellation point after the scope.
class OsNoCancel {
public:
    OsNoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
    ~OsNoCancel() { pthread_setcancelstate(previous_, nullptr); }
    OsNoCancel(const OsNoCancel&) = delete;
    OsNoCancel& operator=(const OsNoCancel&) = delete;

private:
    int previous_ = PTHREAD_CANCEL_ENABLE;
};

// The stack size os_tsk_create gives a task asking for `asked` bytes.
std::uint32_t os_stack_size_for(std::uint32_t asked);

// How many times faster than real time the program runs its own time (its
// ticks, soft timers, periodic tasks and clock of day): UIC_TIME_SCALE, an
// integer >= 1 read once; unset, empty, or not a whole number >= 1 means 1.
// For tests on the simulated fryer; the board runs at 1.
std::uint32_t os_time_scale();
