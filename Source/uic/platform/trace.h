#pragma once
// The debug trace. Every report of the program goes through it; it prints
// nothing unless switched on with the environment variable UIC_TRACE
// ("1" or "stderr" for standard error, anything else names a file to append to).
// Tests can install a sink that receives every formatted line.

#include <cstdarg>

int debug_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int debug_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int debug_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int debug_trace(const char* fmt, ...);

// Prefixes the calling function's name and line, as every report does.
#define UIC_TRACE(fmt, ...) debug_printf("%s %d " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

using TraceSink = void (*)(const char* text);
// Installs (or with nullptr removes) a sink; returns the previous one.
TraceSink trace_set_sink(TraceSink sink);
// True when traces are formatted at all (a sink or UIC_TRACE is set).
bool trace_enabled();
// Re-reads UIC_TRACE.
void trace_reset_from_env();
