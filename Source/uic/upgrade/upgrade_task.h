#pragma once
// The upgrade task: the thread that does the slow upgrade work (loading and
// installing images) on request. Only what the start-up needs so far (the
// task and its requests are taken and reported); completed with the upgrade
// steps.

#include "platform/os_layer.h"

// The task's requests: event flags 2 to 1024 (flag 1 is never used).
inline constexpr OsEventFlags UPGRADE_TASK_EVENTS = 0x07FE;

// Task body (nominal priority 11, created by the framework start).
void upgrade_task();
