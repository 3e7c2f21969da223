#pragma once
// The audio object: every alarm, prompt and key click is one of 21 tunes. A
// tune is a list of notes that plays once or repeats while it is requested.
// Any thread requests and releases tunes by number; requests are counted per
// tune, and the object plays the requested tune that ranks highest in a
// fixed order, switching when a higher one is requested or the current one
// ends or is released. Notes sound through the tone player of the audio
// output; note ends come from the audio task's 10 ms note timer.

#include "control/clock_error_audio_signals.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>

inline constexpr std::uint32_t TUNE_COUNT = 21;
inline constexpr std::uint32_t TUNE_NONE = 21;
inline constexpr std::uint32_t TUNE_CHANGE_FILTER = 2;
inline constexpr std::uint32_t TUNE_KEY_CLICK = 12;

class AudioAo : public QActive {
public:
    AudioAo();

    bool playing() const { return playing_.load(std::memory_order_acquire) != 0; }
    std::uint8_t lastStarted() const { return last_started_.load(std::memory_order_acquire); }
    // The note timer: called every 10 ms by the audio task.
    void noteTimerTick();

private:
    QState initial(QEvt const* e);
    QState AUDIO_silent(QEvt const* e);
    QState AUDIO_playing(QEvt const* e);

    void playNote(std::uint32_t index);

    std::uint32_t current_ = TUNE_NONE;
    std::uint8_t remaining_ = 0;
    std::atomic<std::int16_t> note_left_ms_{0};  // counted down by the audio task
    std::atomic<std::uint8_t> playing_{0};       // read by requesters in other threads
    std::uint8_t ended_ = TUNE_NONE;
    std::atomic<std::uint8_t> last_started_{TUNE_NONE};
};

// Constructs the object and sets the stored volume (VOLUME).
void AUDIO_init();
AudioAo* AUDIO_getAO();

// Request and release a tune (any thread). A tune number above 20 is reported
// and ignored; requests made while muted are not counted.
void Play_Tune(std::uint32_t tune);
void Stop_Tune(std::uint32_t tune);
// A key click, unless a filtration or melt tune was the last one started.
void AUDIO_keyBeep(AudioAo* me, std::uint8_t unused = 1);
void AUDIO_volumeSet(AudioAo* me, std::uint8_t level);
void AUDIO_noteTimerTick();
// 1 while a tune plays (its notes need the note timer), 0 otherwise, also
// before the object exists.
std::uint8_t AUDIO_isPlaying();

// The request count of a tune (0 for an unknown tune).
std::uint8_t AUDIO_requestCount(std::uint32_t tune);
// The tune last selected to play, TUNE_NONE when none.
std::uint32_t AUDIO_selectedGet();
