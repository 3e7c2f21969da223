// Until the audio object exists the requests are only reported.

#include "control/audio_ao.h"

#include "platform/trace.h"

AudioAo* AUDIO_getAO() { return nullptr; }

void Play_Tune(std::uint32_t tune) { UIC_TRACE("play tune %u", tune); }

void Stop_Tune(std::uint32_t tune) { UIC_TRACE("stop tune %u", tune); }

void AUDIO_keyBeep(AudioAo*, std::uint8_t) { UIC_TRACE("key click"); }
