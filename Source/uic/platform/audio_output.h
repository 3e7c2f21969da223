#pragma once
// Audio output: the loudspeaker's mute state.
//
// Only what the framework's clock tick needs so far; completed with the
// audio output driver (device, volume, tones and the audio task).

#include "platform/os_layer.h"

// Event flag of the audio task set on every framework tick while audio is
// not muted and no USB upgrade runs.
inline constexpr OsEventFlags AUDIO_TASK_TICK_FLAG = 2;

void mute_audio();
void unmute_audio();
bool is_audio_muted();
