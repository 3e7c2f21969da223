/*
 * Plays sine tones through ALSA and sets the volume and the mute switch of its mixer. init_audio
 * opens the device that play_audio_tone writes to; a tone repeats one precomputed period until
 * enough bytes are counted or g_playing is cleared. Volume and mute changes each open a mixer of
 * their own and do not need the device. g_tone_lock guards the device and g_config_lock the
 * configuration, and code that needs both takes the config lock first. The muted flag holds back
 * new tones only in play_audio_tone_if_unmuted; play_audio_tone itself does not look at it.
 */
#include "platform/audio_output.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <unistd.h>

namespace {

// The audio module's name in its error reports.
constexpr const char* AUDIO_MODULE = "audiotask";
constexpr const char* PCM_NAME = "default";
constexpr const char* MIXER_ELEMENT = "Channel 1/2";
constexpr unsigned SAMPLE_RATE = 48000;
constexpr unsigned CHANNELS = 2;
constexpr unsigned FRAMES_PER_MS = SAMPLE_RATE / 1000;
constexpr std::uint16_t MAX_CODE = 6000;
// The largest positive 16-bit sample, so the peaks of the sine still fit std::int16_t.
constexpr float SINE_AMPLITUDE = 32767.0F;
constexpr float VOLUME_SCALE = 0.77F;
constexpr unsigned ALSA_ERROR_TEXT = 256;

// Locations named in the error reports.
enum AlsaLoc : int {
    // The values count up from 1 and are printed as the line number in alsa_error's text. An entry
    // added in the middle changes the numbers of those after it.
    LOC_PCM_OPEN = 1,
    LOC_HW_ANY,
    LOC_HW_ACCESS,
    LOC_HW_FORMAT,
    LOC_HW_RATE,
    LOC_HW_CHANNELS,
    LOC_HW_APPLY,
    LOC_MIXER_OPEN,
    LOC_MIXER_ATTACH,
    LOC_MIXER_REGISTER,
    LOC_MIXER_LOAD,
    LOC_MIXER_RANGE,
    LOC_MIXER_VOLUME,
    LOC_MIXER_SWITCH,
    LOC_CONFIG,
};

// One sine period per frequency code; stereo frames take two samples each.
struct ToneTable {
    // The code is matched exactly and is not the pitch in hertz. Code 300 lays one sine over 160
    // samples, which are 80 stereo frames, and at 48000 frames a second that repeats 600 times a
    // second.
    std::uint16_t code;
    std::uint16_t samples;
    std::uint16_t frames_per_pass;
    std::uint16_t bytes_per_pass;  // what a pass counts toward the tone's length
};
constexpr std::array<ToneTable, 5> kTones{{
    {300, 160, 80, 320},
    {600, 80, 40, 160},
    {700, 68, 34, 136},
    {800, 60, 29, 118},
    {1000, 48, 24, 96},
}};
// Room for the longest period, that of code 300. Shorter periods leave zeros at the end, which are
// not played because a pass takes no more than the row's samples.
constexpr std::size_t MAX_SAMPLES = 160;
using Period = std::array<std::int16_t, MAX_SAMPLES>;

// Percent of the mixer range for the levels 1..9.
constexpr std::array<std::uint8_t, AUDIO_VOLUME_MAX_LEVEL> kVolumePercent{0, 60, 66, 72, 78, 84, 90, 95, 100};

// The periods are computed on the first call and kept; a local static is initialised once even
// when threads arrive together. One sine runs through the interleaved samples, so the left and
// right channels are one sample step apart.
const std::array<Period, kTones.size()>& periods()
{
    static const std::array<Period, kTones.size()> tables = [] {
        std::array<Period, kTones.size()> t{};
        for (std::size_t k = 0; k < kTones.size(); ++k)
            for (std::size_t i = 0; i < kTones[k].samples; ++i)
                t[k][i] = static_cast<std::int16_t>(std::lround(
                    SINE_AMPLITUDE * std::sin(2.0F * std::numbers::pi_v<float> * static_cast<float>(i) /
                                              static_cast<float>(kTones[k].samples))));
        return t;
    }();
    return tables;
}

std::atomic<bool> g_muted{false};
// Serves as the stop request as well: clearing it ends the loop in play_audio_tone after the
// current pass, without waiting for g_tone_lock.
std::atomic<bool> g_playing{false};
std::atomic<TonePlayer> g_player{nullptr};

// The device and the root's configuration; the tone lock is held while a
// tone is written, the config lock while a mixer is open.
std::mutex g_tone_lock;
std::mutex g_config_lock;
snd_pcm_t* g_pcm = nullptr;
snd_config_t* g_root_config = nullptr;

void alsa_error(int location, int err)
{
    debug_printf("Alsa funtion error: File: %s, Line: %d, Message: %s", AUDIO_MODULE, location, snd_strerror(err));
}

// ALSA's own messages go to the trace instead of standard error.
void alsa_lib_message(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (!trace_enabled())
        return;
    std::array<char, ALSA_ERROR_TEXT> text{};
    va_list args;
    va_start(args, fmt);
    // A longer message is cut to 255 characters.
    std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    debug_printf("ALSA %s:%d %s: %s (%d)", file, line, function, text.data(), err);
}

// Loads the root's configuration when it carries one (config lock held).
void load_root_config_locked()
{
    snd_lib_error_set_handler(alsa_lib_message);
    // A loaded configuration is kept until close_audio. While there is none, each call looks for
    // the file again, and the callers fall back on ALSA's own configuration.
    if (g_root_config != nullptr)
        return;
    const RootPath path(AUDIO_ALSA_CONFIG_PATH);
    if (::access(path.c_str(), R_OK) != 0)
        return;
    snd_config_t* top = nullptr;
    snd_input_t* in = nullptr;
    int err = snd_config_top(&top);
    if (err >= 0)
        err = snd_input_stdio_open(&in, path.c_str(), "r");
    if (err >= 0) {
        // The input is closed whether or not the load worked. The tree outlives this function only
        // on success, when g_root_config takes it over.
        err = snd_config_load(top, in);
        snd_input_close(in);
    }
    if (err < 0) {
        alsa_error(LOC_CONFIG, err);
        if (top != nullptr)
            snd_config_delete(top);
        return;
    }
    g_root_config = top;
}

class Mixer {
public:
    // Opens a mixer on "default" and loads its simple elements (config lock held).
    Mixer()
    {
        int err = snd_mixer_open(&h_, 0);
        if (err < 0) {
            // The destructor closes any handle that is not null, so a failed open must leave null
            // here.
            h_ = nullptr;
            alsa_error(LOC_MIXER_OPEN, err);
            return;
        }
        // Attaching by name would use ALSA's global configuration. With a root configuration the
        // control is therefore opened from that tree, wrapped in an hctl and attached by hand.
        if (g_root_config != nullptr) {
            snd_ctl_t* ctl = nullptr;
            snd_hctl_t* hctl = nullptr;
            err = snd_ctl_open_lconf(&ctl, PCM_NAME, 0, g_root_config);
            if (err >= 0) {
                err = snd_hctl_open_ctl(&hctl, ctl);
                // Without an hctl nothing else owns the control, so it has to be closed here.
                if (err < 0)
                    snd_ctl_close(ctl);
            }
            if (err >= 0)
                err = snd_mixer_attach_hctl(h_, hctl);
        } else {
            err = snd_mixer_attach(h_, PCM_NAME);
        }
        if (err < 0) {
            alsa_error(LOC_MIXER_ATTACH, err);
            return;
        }
        if ((err = snd_mixer_selem_register(h_, nullptr, nullptr)) < 0) {
            alsa_error(LOC_MIXER_REGISTER, err);
            return;
        }
        if ((err = snd_mixer_load(h_)) < 0) {
            alsa_error(LOC_MIXER_LOAD, err);
            return;
        }
        loaded_ = true;
    }
    ~Mixer()
    {
        if (h_ != nullptr)
            snd_mixer_close(h_);
    }
    // A copy would close the same handle a second time.
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool loaded() const { return loaded_; }
    // The element belongs to the mixer, so the pointer is good only while this Mixer lives. It is
    // nullptr when there is no element of that name; callers check loaded() first.
    snd_mixer_elem_t* element() const
    {
        snd_mixer_selem_id_t* sid = nullptr;
        snd_mixer_selem_id_alloca(&sid);
        snd_mixer_selem_id_set_index(sid, 0);
        snd_mixer_selem_id_set_name(sid, MIXER_ELEMENT);
        return snd_mixer_find_selem(h_, sid);
    }

private:
    snd_mixer_t* h_ = nullptr;
    bool loaded_ = false;
};

// Only exact codes match: 650 gives nullptr and leaves *index as it was. The index also selects
// the entry of periods(), which is filled in the order of kTones.
const ToneTable* tone_table(std::uint16_t code, std::size_t* index)
{
    for (std::size_t k = 0; k < kTones.size(); ++k)
        if (kTones[k].code == code) {
            *index = k;
            return &kTones[k];
        }
    return nullptr;
}

// One pass of the period, in pieces of the device buffer when that is smaller.
void write_pass(snd_pcm_t* pcm, const std::int16_t* samples, std::uint16_t frames, snd_pcm_uframes_t buffer_frames)
{
    // buffer_frames must not be 0, or the loop would never advance. An 80-frame pass with a
    // 32-frame buffer goes out as 32, 32 and 16.
    snd_pcm_uframes_t left = frames;
    while (left > 0) {
        const snd_pcm_uframes_t chunk = std::min(left, buffer_frames);
        const snd_pcm_sframes_t r = snd_pcm_writei(pcm, samples, chunk);
        // After an underrun the device takes no data until it is prepared again. The rest of the
        // pass is dropped, so the next one begins at the start of the period.
        if (r == -EPIPE) {
            debug_printf("Audio Warnning: underrun occurred in pcm buffer");
            snd_pcm_prepare(pcm);
            return;
        }
        if (r < 0)
            debug_printf("Audio Warnning: From writei: %s", snd_strerror(static_cast<int>(r)));
        else if (static_cast<snd_pcm_uframes_t>(r) != chunk)
            debug_printf("Audio Warnning: Short write, write %d frames", static_cast<int>(r));
        // The position moves on by the whole chunk even after an error or a short write, so an
        // error cannot keep the loop going; frames not taken are not sent again.
        samples += chunk * CHANNELS;
        left -= chunk;
    }
}

}  // namespace

int init_audio()
{
    debug_printf("%s %d", "init_audio", __LINE__);
    const std::lock_guard config(g_config_lock);
    // Waits for a running tone to finish, so the device is not closed in the middle of a write.
    const std::lock_guard tone(g_tone_lock);
    if (g_pcm != nullptr) {
        snd_pcm_close(g_pcm);
        g_pcm = nullptr;
    }
    load_root_config_locked();

    snd_pcm_t* pcm = nullptr;
    int err = g_root_config != nullptr ? snd_pcm_open_lconf(&pcm, PCM_NAME, SND_PCM_STREAM_PLAYBACK, 0, g_root_config)
                                       : snd_pcm_open(&pcm, PCM_NAME, SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        alsa_error(LOC_PCM_OPEN, err);
        return 0;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = SAMPLE_RATE;
    // Follows the step being tried, so the one report at the end names the step that failed. Once
    // a step fails, the later ones are skipped.
    int loc = LOC_HW_ANY;
    if ((err = snd_pcm_hw_params_any(pcm, hw)) >= 0) {
        loc = LOC_HW_ACCESS;
        err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (err >= 0) {
        loc = LOC_HW_FORMAT;
        err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    }
    if (err >= 0) {
        loc = LOC_HW_RATE;
        // The device may settle on a neighbouring rate. That is traced and accepted, though the
        // periods are laid out for 48000.
        err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
        if (err >= 0 && rate != SAMPLE_RATE)
            debug_printf("The rate %d Hz is not supported by your hardware. Using %d Hz instead.", SAMPLE_RATE,
                         rate);
    }
    if (err >= 0) {
        loc = LOC_HW_CHANNELS;
        err = snd_pcm_hw_params_set_channels(pcm, hw, CHANNELS);
    }
    if (err >= 0) {
        loc = LOC_HW_APPLY;
        err = snd_pcm_hw_params(pcm, hw);
    }
    if (err < 0) {
        alsa_error(loc, err);
        snd_pcm_close(pcm);
        return 0;
    }
    // Stored only once the device is fully set up. After a failure g_pcm stays null and
    // play_audio_tone turns tones away.
    g_pcm = pcm;
    return 1;
}

void close_audio()
{
    const std::lock_guard config(g_config_lock);
    const std::lock_guard tone(g_tone_lock);
    if (g_pcm != nullptr) {
        snd_pcm_close(g_pcm);
        g_pcm = nullptr;
    }
    // Deleted after the device that may have been opened from it. The next init_audio, volume or
    // mute call loads it afresh.
    if (g_root_config != nullptr) {
        snd_config_delete(g_root_config);
        g_root_config = nullptr;
    }
}

long audio_volume_value(std::uint8_t level, long min, long max)
{
    // Clamping keeps the table index in range. With a range of 0 to 100, level 5 takes 78 percent,
    // which times 0.77 is 60.06 and is cut to 60; level 1 gives the minimum itself.
    const std::uint8_t l = std::clamp(level, AUDIO_VOLUME_MIN_LEVEL, AUDIO_VOLUME_MAX_LEVEL);
    const float share = static_cast<float>(kVolumePercent[l - 1]) * static_cast<float>(max - min) * VOLUME_SCALE / 100.0F;
    return min + static_cast<long>(share);
}

int set_audio_volume(std::uint8_t level)
{
    const std::lock_guard config(g_config_lock);
    load_root_config_locked();
    // Declared after the lock, so the mixer is closed before the lock is released.
    const Mixer mixer;
    if (!mixer.loaded())
        return 0;
    snd_mixer_elem_t* elem = mixer.element();
    if (elem == nullptr)
        return 0;
    long min = 0;
    long max = 0;
    int err = snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
    if (err < 0) {
        alsa_error(LOC_MIXER_RANGE, err);
        return 0;
    }
    err = snd_mixer_selem_set_playback_volume_all(elem, audio_volume_value(level, min, max));
    if (err < 0) {
        alsa_error(LOC_MIXER_VOLUME, err);
        return 0;
    }
    return 1;
}

void apply_audio_mute()
{
    const std::lock_guard config(g_config_lock);
    load_root_config_locked();
    const Mixer mixer;
    if (!mixer.loaded())
        return;
    snd_mixer_elem_t* elem = mixer.element();
    if (elem == nullptr || snd_mixer_selem_has_playback_switch(elem) == 0)
        return;
    // The switch is on for sound, hence 0 when muted. The flag is read under the lock, so when
    // mute and unmute overlap, the last one to get here applies the latest state.
    const int err = snd_mixer_selem_set_playback_switch_all(elem, is_audio_muted() ? 0 : 1);
    if (err < 0)
        alsa_error(LOC_MIXER_SWITCH, err);
}

void mute_audio()
{
    // The muted flag does not end a tone that is already sounding; this does, after its current
    // pass.
    stop_audio_tone();
    g_muted.store(true, std::memory_order_release);
    apply_audio_mute();
}

void unmute_audio()
{
    g_muted.store(false, std::memory_order_release);
    apply_audio_mute();
}

bool is_audio_muted() { return g_muted.load(std::memory_order_acquire); }

// While a player is set, tones go to it and not to the device; nullptr brings the device back.
void audio_set_tone_player(TonePlayer player) { g_player.store(player); }

void stop_audio_tone() { g_playing.store(false, std::memory_order_release); }

void play_audio_tone_if_unmuted(std::uint16_t code, std::uint16_t ms)
{
    if (!is_audio_muted())
        play_audio_tone(code, ms);
}

void play_audio_tone(std::uint16_t code, std::uint16_t ms)
{
    // The player comes before every check, so it is also given silent and unknown codes.
    if (TonePlayer player = g_player.load()) {
        player(code, ms);
        return;
    }
    // A silent code returns before the stop below, so it does not cut off a running tone.
    if (code < AUDIO_SILENT_CODE_LIMIT)
        return;
    stop_audio_tone();  // a tone of another caller ends after its pass
    const std::lock_guard tone(g_tone_lock);
    code = std::min(code, MAX_CODE);
    const std::uint32_t total_frames = FRAMES_PER_MS * ms;
    std::size_t index = 0;
    const ToneTable* t = tone_table(code, &index);
    if (t == nullptr) {
        debug_printf("Audio Error: audio tone buffer wasn't filled, one period of the tone was specified not "
                     "correct.");
        return;
    }
    if (g_pcm == nullptr) {
        debug_printf("Audio Warnning: From writei: %s", snd_strerror(-EBADFD));
        return;
    }
    g_playing.store(true, std::memory_order_release);
    if (snd_pcm_state(g_pcm) != SND_PCM_STATE_PREPARED)
        snd_pcm_prepare(g_pcm);
    snd_pcm_uframes_t buffer_frames = 0;
    snd_pcm_uframes_t period_frames = 0;
    // Without a usable buffer size a pass is written in one piece, which also keeps a size of 0
    // from write_pass.
    if (snd_pcm_get_params(g_pcm, &buffer_frames, &period_frames) < 0 || buffer_frames == 0)
        buffer_frames = t->frames_per_pass;
    const std::int16_t* samples = periods()[index].data();
    // The passes' counted bytes must exceed four per frame of the tone.
    const std::uint32_t limit = 4 * total_frames;
    // For 100 ms of code 300 there are 4800 frames and a limit of 19200. Each pass counts 320, so
    // pass 60 only reaches the limit and 61 are played. Even 0 ms plays one pass.
    std::uint32_t counted = 0;
    do {
        write_pass(g_pcm, samples, t->frames_per_pass, buffer_frames);
        counted += t->bytes_per_pass;
    } while (g_playing.load(std::memory_order_acquire) && counted <= limit);
    // Draining waits, with the tone lock still held, until the queued frames have sounded. It
    // leaves the device stopped, so it is prepared again for the next tone.
    snd_pcm_drain(g_pcm);
    snd_pcm_prepare(g_pcm);
    g_playing.store(false, std::memory_order_release);
}
