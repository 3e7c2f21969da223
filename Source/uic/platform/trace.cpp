/*
 * Formats trace calls into one line and gives it to an optional sink and an optional output
 * stream. The four printf-like functions all go through emit, which does nothing when neither
 * target is set. The output is chosen from the environment during static initialisation and again
 * on each trace_reset_from_env.
 */
#include "platform/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::atomic<TraceSink> g_sink{nullptr};
std::atomic<FILE*> g_out{nullptr};
std::mutex g_out_lock;

struct TraceFromEnv {
    TraceFromEnv() { trace_reset_from_env(); }
} g_trace_from_env;

int emit(const char* fmt, va_list args, int result)
{
    TraceSink sink = g_sink.load(std::memory_order_acquire);
    FILE* out = g_out.load(std::memory_order_acquire);
    if (sink == nullptr && out == nullptr)
        return result;
    // Formatted once for both targets, since a va_list cannot be walked twice without a copy. Text
    // beyond 1023 characters is cut.
    char line[1024];
    std::vsnprintf(line, sizeof line, fmt, args);
    if (sink != nullptr)
        sink(line);
    if (out != nullptr) {
        // Line, newline and flush share one lock, so lines from different threads do not mix.
        std::lock_guard lock(g_out_lock);
        std::fputs(line, out);
        const size_t n = std::strlen(line);
        if (n == 0 || line[n - 1] != '\n')
            std::fputc('\n', out);
        std::fflush(out);
    }
    return result;
}

}  // namespace

void trace_reset_from_env()
{
    std::lock_guard lock(g_out_lock);
    FILE* old = g_out.exchange(nullptr);
    // stderr belongs to the process and stays open.
    if (old != nullptr && old != stderr)
        std::fclose(old);
    const char* env = std::getenv("UIC_TRACE");
    // Unset, empty and "0" all leave the output off.
    if (env == nullptr || *env == '\0' || std::strcmp(env, "0") == 0)
        return;
    if (std::strcmp(env, "1") == 0 || std::strcmp(env, "stderr") == 0)
        g_out.store(stderr);
    else
        g_out.store(std::fopen(env, "a"));
}

TraceSink trace_set_sink(TraceSink sink) { return g_sink.exchange(sink); }

bool trace_enabled() { return g_sink.load() != nullptr || g_out.load() != nullptr; }

int debug_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int r = emit(fmt, args, 1);
    va_end(args);
    return r;
}

int debug_error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int r = emit(fmt, args, 1);
    va_end(args);
    return r;
}

int debug_log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int r = emit(fmt, args, 1);
    va_end(args);
    return r;
}

// Differs from the others in returning 0 where they return 1, whether or not anything was printed.
int debug_trace(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(fmt, args, 0);
    va_end(args);
    return 0;
}
