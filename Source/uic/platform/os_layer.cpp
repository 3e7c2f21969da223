#include "platform/os_layer.h"

#include "platform/trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sched.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct EventRecord {
    pthread_mutex_t lock;
    pthread_cond_t cond;
    std::uint16_t last_timeout = 0;
    // Guarded by lock. Atomic as well: a task ended by cancellation clears
    // its flags from its thread's exit, where ThreadSanitizer does not see
    // the lock taken, and the next task with the same thread id does the same.
    std::atomic<std::uint16_t> pending{0};
    std::atomic<std::uint16_t> result{0};

    EventRecord()
    {
        pthread_mutex_init(&lock, nullptr);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&cond, &attr);
        pthread_condattr_destroy(&attr);
    }
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;
};

// Records are created on first lookup and never removed, so a pointer to one
// stays valid for the life of the process.
class EventRegistry {
public:
    EventRecord* lookup(std::uint64_t id)
    {
        if (pthread_mutex_lock(&lock_) != 0)
            std::abort();
        EventRecord* rec = &records_.try_emplace(id).first->second;
        pthread_mutex_unlock(&lock_);
        return rec;
    }

private:
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
    std::map<std::uint64_t, EventRecord> records_;
};

EventRegistry& registry()
{
    static EventRegistry* reg = new EventRegistry;  // outlives every task
    return *reg;
}

// A task's flags end with it: the records are keyed by thread id, which the
// system hands to the next thread once this one has ended.
class OwnRecord {
public:
    OwnRecord() = default;
    OwnRecord(const OwnRecord&) = delete;
    OwnRecord& operator=(const OwnRecord&) = delete;
    ~OwnRecord()
    {
        if (rec_ == nullptr)
            return;
        pthread_mutex_lock(&rec_->lock);
        rec_->pending = 0;
        rec_->result = 0;
        pthread_mutex_unlock(&rec_->lock);
    }
    EventRecord* get()
    {
        if (rec_ == nullptr)
            rec_ = registry().lookup(static_cast<std::uint64_t>(pthread_self()));
        return rec_;
    }

private:
    EventRecord* rec_ = nullptr;
};

thread_local OwnRecord t_own_record;

// Unlocks a pthread mutex when leaving scope, also when a task is cancelled
// inside a wait (cancellation unwinds the stack).
class MutexGuard {
public:
    explicit MutexGuard(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
    ~MutexGuard() { pthread_mutex_unlock(&m_); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    pthread_mutex_t& m_;
};

// Sanitizer builds need several times the stack the board's tasks are given.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint32_t STACK_FACTOR = 4;
#else
constexpr std::uint32_t STACK_FACTOR = 1;
#endif

std::atomic<int> g_rt_state{-1};  // -1 unknown, 0 off, 1 on

bool rt_wanted()
{
    int s = g_rt_state.load();
    if (s < 0) {
        const char* env = std::getenv("UIC_NO_RT");
        s = (env != nullptr && *env != '\0' && std::strcmp(env, "0") != 0) ? 0 : 1;
        g_rt_state.store(s);
    }
    return s == 1;
}

timespec deadline_after(std::uint32_t ms, clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

#if defined(__SANITIZE_ADDRESS__)
// A task ended by cancellation is unwound without the epilogues that clear
// the sanitizer's marks around stack variables; the thread's own clean-up
// then runs over those marks and is reported. Clears the stack below the
// task's entry when the task ends, however it ends.
struct CancelledStackClear {
    CancelledStackClear() = default;
    CancelledStackClear(const CancelledStackClear&) = delete;
    CancelledStackClear& operator=(const CancelledStackClear&) = delete;
    ~CancelledStackClear()
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return;
        void* low = nullptr;
        std::size_t size = 0;
        pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        // Up to this frame: the sanitizer's own calls while the unwinding
        // goes on run just below it and would land on stale marks.
        const char here = 0;
        const auto used = static_cast<std::size_t>(&here - static_cast<const char*>(low));
        __asan_unpoison_memory_region(low, used);
    }
};
#endif

void* trampoline(void* arg)
{
#if defined(__SANITIZE_ADDRESS__)
    const CancelledStackClear clear_on_exit;
#endif
    if (pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr) != 0) {
        debug_printf("ERROR! Cannot set cancel state for thread %ld", static_cast<long>(pthread_self()));
        return nullptr;
    }
    if (pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr) != 0) {
        debug_printf("ERROR! Cannot set deferred cancel type for thread %ld", static_cast<long>(pthread_self()));
        return nullptr;
    }
    // Flags set for the task before it ever waits are cleared at its end too.
    t_own_record.get();
    auto entry = reinterpret_cast<OsTaskEntry>(arg);
    entry();
    return nullptr;
}

OsTaskId to_id(pthread_t t) { return static_cast<OsTaskId>(static_cast<std::uint64_t>(t)); }
pthread_t to_thread(OsTaskId id) { return static_cast<pthread_t>(static_cast<std::uint64_t>(id)); }

}  // namespace

bool os_realtime_enabled() { return rt_wanted(); }

std::uint32_t os_time_scale()
{
    static const std::uint32_t scale = [] {
        const char* env = std::getenv("UIC_TIME_SCALE");
        if (env == nullptr || *env == '\0')
            return 1U;
        char* end = nullptr;
        errno = 0;
        const unsigned long v = std::strtoul(env, &end, 10);
        if (*end != '\0' || errno != 0 || v < 1 || v > 1000 || env[0] == '-') {
            debug_printf("UIC_TIME_SCALE=%s ignored: not a whole number from 1 to 1000\n", env);
            return 1U;
        }
        return static_cast<std::uint32_t>(v);
    }();
    return scale;
}

std::uint32_t os_stack_size_for(std::uint32_t asked) { return std::max(asked, OS_MIN_STACK); }

bool os_set_self_fifo_priority(int priority)
{
    if (!rt_wanted())
        return false;
    sched_param sp{};
    sp.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
}

std::uint8_t os_evt_wait(OsEventFlags mask, std::uint16_t timeout_ms, std::uint8_t all)
{
    EventRecord* rec = t_own_record.get();
    if (rec == nullptr) {
        debug_printf("ERROR! os_evt_wait failed");
        return OS_R_ERROR;
    }
    MutexGuard guard(rec->lock);
    rec->result = 0;
    rec->last_timeout = timeout_ms;
    auto satisfied = [&] {
        const std::uint16_t got = rec->pending & mask;
        return all != 0 ? got == mask : got != 0;
    };
    // One absolute deadline on the monotonic clock, whatever wakes us meanwhile.
    const timespec deadline = deadline_after(timeout_ms, CLOCK_MONOTONIC);
    while (!satisfied()) {
        if (timeout_ms == OS_WAIT_FOREVER) {
            pthread_cond_wait(&rec->cond, &rec->lock);
        } else if (pthread_cond_timedwait(&rec->cond, &rec->lock, &deadline) == ETIMEDOUT) {
            if (satisfied())
                break;
            return OS_R_TIMEOUT;
        }
    }
    if (all == 0)
        rec->result = rec->pending & mask;
    rec->pending &= static_cast<std::uint16_t>(~mask);
    return OS_R_OK;
}

void os_evt_set(OsEventFlags mask, OsTaskId task)
{
    EventRecord* rec = registry().lookup(static_cast<std::uint64_t>(task));
    if (rec == nullptr) {
        debug_printf("ERROR! os_evt_set failed");
        return;
    }
    MutexGuard guard(rec->lock);
    rec->pending |= mask;
    pthread_cond_signal(&rec->cond);
}

OsEventFlags os_evt_get()
{
    EventRecord* rec = t_own_record.get();
    if (rec == nullptr) {
        debug_printf("ERROR! os_evt_set failed");
        return 0;
    }
    MutexGuard guard(rec->lock);
    return rec->result;
}

OsTaskId os_tsk_create(OsTaskEntry entry, std::uint8_t prio, void* /*stack*/, std::uint32_t stack_size,
                       std::uint8_t default_attrs)
{
    pthread_t thread{};
    void* arg = reinterpret_cast<void*>(entry);
    int rc = 0;
    if (default_attrs != 0) {
        rc = pthread_create(&thread, nullptr, trampoline, arg);
    } else {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attr, os_stack_size_for(stack_size) * STACK_FACTOR);
        if (rt_wanted()) {
            pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
            pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
            sched_param sp{};
            sp.sched_priority = std::min(prio + OS_PRIO_OFFSET, sched_get_priority_max(SCHED_FIFO));
            pthread_attr_setschedparam(&attr, &sp);
            rc = pthread_create(&thread, &attr, trampoline, arg);
            if (rc == EPERM) {
                debug_printf("%s %d real-time scheduling refused, task runs with ordinary scheduling\n", __func__,
                             __LINE__);
                g_rt_state.store(0);
                pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
                rc = pthread_create(&thread, &attr, trampoline, arg);
            }
        } else {
            rc = pthread_create(&thread, &attr, trampoline, arg);
        }
        pthread_attr_destroy(&attr);
    }
    if (rc != 0) {
        debug_printf("ERROR! Cannot create task. pthread_create returned error %d", rc);
        return OsTaskId::none;
    }
    return to_id(thread);
}

OsTaskId os_tsk_self() { return to_id(pthread_self()); }

int os_tsk_delete(OsTaskId task)
{
    if (task != OsTaskId::none)
        pthread_cancel(to_thread(task));
    return 0;
}

int os_tsk_join(OsTaskId task)
{
    if (task == OsTaskId::none)
        return OS_R_ERROR;
    return pthread_join(to_thread(task), nullptr) == 0 ? OS_R_OK : OS_R_ERROR;
}

int os_dly_wait(int ms)
{
    if (ms < 0) {
        errno = EINVAL;
        return -1;
    }
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

int os_mut_init(OsMutex* mutex)
{
    if (pthread_mutex_init(mutex, nullptr) != 0) {
        std::perror("\n mutex init has failed\n");
        return OS_R_ERROR;
    }
    return OS_R_OK;
}

int os_mut_wait(OsMutex* mutex, std::uint32_t timeout_ms)
{
    const timespec deadline = deadline_after(timeout_ms, CLOCK_REALTIME);
    return pthread_mutex_timedlock(mutex, &deadline) == 0 ? OS_R_OK : OS_R_ERROR;
}

int os_mut_release(OsMutex* mutex) { return pthread_mutex_unlock(mutex) == 0 ? OS_R_OK : OS_R_ERROR; }
