#include "upgrade/upgrade_task.h"

#include "platform/trace.h"

void upgrade_task()
{
    for (;;) {
        if (os_evt_wait(UPGRADE_TASK_EVENTS, OS_WAIT_FOREVER, 0) != OS_R_OK)
            continue;
        UIC_TRACE("upgrade request %#x: no upgrade steps in this program yet", os_evt_get());
    }
}
