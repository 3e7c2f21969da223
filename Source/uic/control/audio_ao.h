#pragma once
// The audio object: tunes and the key click. Only what the screen framework
// needs so far; completed with the audio active object and its tunes.

#include <cstdint>

class AudioAo;

AudioAo* AUDIO_getAO();
// Request and release a tune (any thread).
void Play_Tune(std::uint32_t tune);
void Stop_Tune(std::uint32_t tune);
// A key click, unless a filtration or melt tune was the last one started.
void AUDIO_keyBeep(AudioAo* me, std::uint8_t unused = 1);
