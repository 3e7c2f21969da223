/*
 * Provides the process-wide task handle record, built on first use.
 */
#include "platform/tasks.h"

std::atomic<std::uint8_t> g_framework_started{0};

TaskHandles& tasks()
{
    static TaskHandles handles;
    return handles;
}
