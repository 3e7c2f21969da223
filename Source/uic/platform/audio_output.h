#pragma once
// Audio output: tones on the loudspeaker through ALSA's "default" playback
// device (signed 16-bit, 48 kHz, stereo), the mixer element "Channel 1/2"
// with its volume and mute switch, and the muted flag.
//
// A tone is one sine period of a fixed frequency written again and again for
// its duration; play_audio_tone blocks its caller meanwhile. Callers in other
// threads wait for the tone in progress, after asking it to stop.
//
// On a host without a sound card the install root may carry the program's
// ALSA configuration (AUDIO_ALSA_CONFIG_PATH); when it exists, "default" is
// looked up there (a null or file device), so the same ALSA calls run.

#include "platform/os_layer.h"

#include <cstdint>

// Event flags of the audio task: the framework tick while audio is not muted
// and no USB upgrade runs, and the end of the start-up screen.
inline constexpr OsEventFlags AUDIO_TASK_TICK_FLAG = 2;
inline constexpr OsEventFlags AUDIO_TASK_START_FLAG = 4;

inline constexpr const char* AUDIO_ALSA_CONFIG_PATH = "/opt/KT2600/asound.conf";
inline constexpr std::uint8_t AUDIO_VOLUME_MIN_LEVEL = 1;
inline constexpr std::uint8_t AUDIO_VOLUME_MAX_LEVEL = 9;
// Frequency codes below this are silent notes.
inline constexpr std::uint16_t AUDIO_SILENT_CODE_LIMIT = 100;

// Opens and configures the playback device: 1, or 0 on an ALSA error.
int init_audio();
// Closes the device and forgets the root's configuration (shutdown, tests).
void close_audio();
// Sets the mixer's playback volume for a level (clamped to 1..9): 1, or 0 on
// an ALSA error or a missing mixer element.
int set_audio_volume(std::uint8_t level);
// Sets the mixer's playback switch: on unless muted.
void apply_audio_mute();
// Stops a tone in progress, muted := 1, applies it.
void mute_audio();
void unmute_audio();
bool is_audio_muted();

// Plays a tone (codes 300, 600, 700, 800, 1000) for at least `ms`; returns
// when it has played. Codes below 100 return at once.
void play_audio_tone(std::uint16_t code, std::uint16_t ms);
void play_audio_tone_if_unmuted(std::uint16_t code, std::uint16_t ms);
// Asks a tone in progress in another thread to end after its current pass.
void stop_audio_tone();

// The mixer value of a volume level within the mixer's range [min, max].
long audio_volume_value(std::uint8_t level, long min, long max);

// Tests: a player that receives every tone request instead of the device
// (nullptr restores the device).
using TonePlayer = void (*)(std::uint16_t code, std::uint16_t ms);
void audio_set_tone_player(TonePlayer player);
