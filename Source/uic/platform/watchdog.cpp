/*
 * Writes the whole seconds of the system uptime to a heartbeat file at a fixed period, until a
 * software reset is requested. The request sets a shared flag that ends the writes, then parks the
 * calling thread for good, so the file goes stale and the outside watchdog can act on it. Flag and
 * hook are atomics, because the beat and the reset can run on different threads.
 */
#include "platform/watchdog.h"

#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/trace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_reset_flag{false};
std::atomic<SoftwareResetHook> g_reset_hook{nullptr};

// How long a thread parked by software_reset sleeps between looks.
constexpr int RESET_PARK_MS = 1000;

}  // namespace

int watchdog_beat()
{
    if (g_reset_flag.load())
        return 0;
    char buf[64] = {};
    // A root may carry its own uptime file (tests); otherwise the system's.
    int in = ::open(RootPath("/proc/uptime").c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        in = ::open("/proc/uptime", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    // One byte less than the zero-filled buffer, so the text stays terminated for strtol.
    const ssize_t n = ::read(in, buf, sizeof buf - 1);
    ::close(in);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    // strtol stops at the decimal point: "12345.67 54321.00" gives 12345.
    const long seconds = std::strtol(buf, &end, 10);
    if (end == buf || errno != 0)
        return 0;

    char name[64];
    std::snprintf(name, sizeof name, "%s/%s", HEARTBEAT_DIR, MODEL_NAME);
    const int out = ::open(RootPath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return 0;
    char text[32];
    const int len = std::snprintf(text, sizeof text, "%ld\n", seconds);
    const bool ok = ::write(out, text, static_cast<size_t>(len)) == len;
    ::fsync(out);
    ::close(out);
    return ok ? 1 : 0;
}

void watchdog_task()
{
    const RootPath dir(HEARTBEAT_DIR);
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0)
        ::mkdir(dir.c_str(), 0777);
    for (;;) {
        watchdog_beat();
        os_dly_wait(HEARTBEAT_PERIOD_MS);
    }
}

void software_reset()
{
    // Set before the hook runs, so that a hook that throws still leaves the heartbeat stopped.
    g_reset_flag.store(true);
    debug_printf("software_reset\n");
    if (SoftwareResetHook hook = g_reset_hook.load())
        hook();
    for (;;)
        os_dly_wait(RESET_PARK_MS);
}

bool software_reset_requested() { return g_reset_flag.load(); }

void software_reset_set_hook(SoftwareResetHook hook)
{
    g_reset_hook.store(hook);
    g_reset_flag.store(false);
}
