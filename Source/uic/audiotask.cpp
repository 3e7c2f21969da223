/*
 * Paces the note timer by event flags; no note advances before the start flag and the delay have
 * passed.
 */
#include "audiotask.h"

#include "control/audio/audio_ao.h"
#include "platform/audio_output.h"
#include "platform/os_layer.h"

namespace {
constexpr int START_DELAY_MS = 1000;
}

void audio_task()
{
    os_evt_wait(AUDIO_TASK_START_FLAG, OS_WAIT_FOREVER, 0);
    os_dly_wait(START_DELAY_MS);
    for (;;) {
        os_evt_wait(AUDIO_TASK_TICK_FLAG, OS_WAIT_FOREVER, 0);
        AUDIO_noteTimerTick();
    }
}
