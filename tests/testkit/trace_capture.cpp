/*
 * Copies trace lines into one mutex-guarded list, which is file-wide because the sink is a plain
 * function without a context, so captures share it and must not overlap.
 */
#include "testkit/trace_capture.h"

#include "platform/trace.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;

void sink(const char* text)
{
    std::lock_guard lock(g_lock);
    g_lines.emplace_back(text);
}

}  // namespace

TraceCapture::TraceCapture()
{
    clear();
    trace_set_sink(sink);
}

TraceCapture::~TraceCapture() { trace_set_sink(nullptr); }

std::vector<std::string> TraceCapture::lines() const
{
    std::lock_guard lock(g_lock);
    return g_lines;
}

bool TraceCapture::contains(std::string_view text) const { return count(text) > 0; }

int TraceCapture::count(std::string_view text) const
{
    std::lock_guard lock(g_lock);
    int n = 0;
    // A line counts once, however often the text occurs in it.
    for (const auto& l : g_lines)
        n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void TraceCapture::clear()
{
    std::lock_guard lock(g_lock);
    g_lines.clear();
}
