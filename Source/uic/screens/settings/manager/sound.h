#pragma once
// The SOUND screen (15): the loudspeaker volume, applied as it changes and
// undone when the screen is left unsaved, and the tone set. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids.
inline constexpr int SOUND_VOLUME_PLUS_ID = 2333;
inline constexpr int SOUND_VOLUME_MINUS_ID = 2334;
inline constexpr int SOUND_SAVE_ID = 2335;
inline constexpr int SOUND_TONE_PLUS_ID = 2591;
inline constexpr int SOUND_TONE_MINUS_ID = 2592;

int gEvSoundHandler(std::size_t size, const UiEvent* event);
// Before the manager settings list opens the screen: the stored volume
// (kept within 1..9) applied to the loudspeaker, the stored tone (1..3).
void gSound_Prepare();
// A button of the screen by its widget id.
void gSound_OnButton(int id);
// The screen's working values, and the volume last handed to the audio
// object.
std::uint8_t gSound_GetVolume();
std::uint8_t gSound_GetTone();
std::uint8_t gSound_AppliedVolume();

void gSound_Reset();
