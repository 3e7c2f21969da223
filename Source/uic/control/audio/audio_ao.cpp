/*
 * Turns counted tune requests into tones. Play_Tune, Stop_Tune and AUDIO_keyBeep change a count
 * under g_select_lock, then select_locked compares the best requested tune with the selected one
 * and posts any change to the object: a stop if a tune is playing, then a play. The play event
 * carries no data; the silent state fetches the choice from g_sel under the same lock. While
 * playing, each note loads note_left_ms_, the 10 ms tick counts it down and posts a note end, and
 * the object goes on to the next note, repeats or stops.
 */
#include "control/audio/audio_ao.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/audio_output.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"

#include <array>
#include <mutex>

namespace {

constexpr int LOC_NO_OBJECT = 10;
constexpr int LOC_BAD_TUNE = 20;

struct Note {
    std::uint16_t code;  // 0 silence, else 300, 600, 700, 800 or 1000
    std::uint16_t ms;
};
// count is the number of notes in use, at most 8. The rest of the array stays zero and is not
// reached, because playback stops after count notes.
struct AudioTune {
    std::uint32_t count;
    std::uint8_t repeat;  // 1: repeats while requested
    std::array<Note, 8> notes;
};

constexpr AudioTune ALARM_TUNE{4, 1, {{{1000, 500}, {0, 500}, {300, 500}, {0, 500}}}};

// Indexed by tune number, so the order of the rows matters. Tune 3, for example, is four rounds of
// 150 ms tone and 850 ms silence, 4 s in all.
constexpr std::array<AudioTune, TUNE_COUNT> kTunes{{
    ALARM_TUNE,                                                   // 0 shake and vat alarms
    {1, 0, {{{1000, 1000}}}},                                     // 1 filtration menu
    {2, 1, {{{700, 500}, {0, 1000}}}},                            // 2 filtration prompt
    {8, 0, {{{300, 150}, {0, 850}, {300, 150}, {0, 850}, {300, 150}, {0, 850}, {300, 150}, {0, 850}}}},  // 3 melt
    {2, 1, {{{800, 100}, {0, 100}}}},                             // 4 cook done
    {2, 1, {{{800, 1000}, {0, 1000}}}},                           // 5 shake
    ALARM_TUNE,                                                   // 6 hold
    {2, 1, {{{1000, 100}, {0, 100}}}},                            // 7 error alarms
    ALARM_TUNE,                                                   // 8 low temperature
    {2, 1, {{{1000, 100}, {0, 100}}}},                            // 9 error and service alarms
    ALARM_TUNE,                                                   // 10 vat alarms
    {1, 0, {{{300, 5000}}}},                                      // 11
    {1, 0, {{{1000, 30}}}},                                       // 12 key click
    {1, 0, {{{1000, 30}}}},                                       // 13
    {3, 0, {{{600, 333}, {800, 333}, {1000, 333}}}},              // 14
    ALARM_TUNE,                                                   // 15 vat alarms
    {2, 1, {{{1000, 500}, {300, 500}}}},                          // 16
    {2, 1, {{{700, 100}, {0, 100}}}},                             // 17 cook done
    {2, 1, {{{600, 100}, {0, 100}}}},                             // 18 cook done
    {2, 1, {{{700, 1000}, {0, 1000}}}},                           // 19 shake
    {2, 1, {{{600, 1000}, {0, 1000}}}},                           // 20 shake
}};

// Highest first; tunes 11, 13, 14 and 16 are never played.
constexpr std::array<std::uint8_t, 17> kPriorityOrder{12, 3, 1, 0, 9, 15, 7, 10, 2, 4, 17, 18, 5, 19, 20, 6, 8};

// One-shot tunes that consume a request when they end.
constexpr bool consumes_request(std::uint32_t tune) { return tune == 1 || tune == 3 || tune == 12 || tune == 13; }
// While one of these was the last tune started, key clicks stay quiet.
constexpr bool mutes_key_clicks(std::uint32_t tune) { return tune == 1 || tune == 3; }

constexpr std::uint8_t SELECT_REQUEST = 1;  // from a request: nothing when the choice is unchanged
constexpr std::uint8_t SELECT_OBJECT = 3;   // from the object itself: always

constexpr QEvt kPlayEvt{AUDIO_PLAY_SIG, 0, 0};
constexpr QEvt kStopEvt{AUDIO_STOP_SIG, 0, 0};
constexpr QEvt kNoteEndEvt{AUDIO_NOTE_END_SIG, 0, 0};

qf::Instance<AudioAo> g_audio;

// The request counters and the selection record, shared by the requesters
// and the object.
struct Selection {
    std::array<std::uint8_t, TUNE_COUNT> requests{};
    std::uint32_t selected = TUNE_NONE;
    // Written just before a play event is posted and read when it arrives, so several queued play
    // events all lead to the latest choice.
    std::uint32_t next_tune = TUNE_NONE;
    std::uint32_t next_count = 0;
};
std::mutex g_select_lock;
Selection g_sel;

AudioAo* audio_object() { return g_audio.get("AUDIO_getAO", LOC_NO_OBJECT); }

bool tune_valid(std::uint32_t tune, const char* where)
{
    if (tune < TUNE_COUNT)
        return true;
    qf::assert_report_id(where, LOC_BAD_TUNE, static_cast<int>(tune));
    return false;
}

std::uint32_t highest_requested_locked()
{
    for (std::uint8_t t : kPriorityOrder)
        if (g_sel.requests[t] != 0)
            return t;
    return TUNE_NONE;
}

// Picks the tune to play (select lock held).
void select_locked(std::uint8_t mode)
{
    const std::uint32_t best = highest_requested_locked();
    // Requesting or releasing a lower-ranked tune ends here and leaves the sounding one
    // undisturbed. The object itself has to go on, since the tune that just ended may be the
    // choice again.
    if (mode != SELECT_OBJECT && best == g_sel.selected)
        return;
    AudioAo* ao = audio_object();
    if (ao == nullptr)
        return;
    // The stop must be queued before the play, because AUDIO_playing ignores a play event.
    if (ao->playing())
        QACTIVE_POST(ao, &kStopEvt);
    if (best == TUNE_NONE) {
        g_sel.selected = TUNE_NONE;
        return;
    }
    g_sel.next_tune = best;
    g_sel.next_count = kTunes[best].count;
    QACTIVE_POST(ao, &kPlayEvt);
    g_sel.selected = best;
}

// Needs the select lock held. A surplus release leaves the count at 0; wrapping to 255 would keep
// the tune requested.
void release_locked(std::uint32_t tune)
{
    if (g_sel.requests[tune] > 0)
        --g_sel.requests[tune];
}

}  // namespace

AudioAo::AudioAo() : QActive(&AudioAo::initial) {}

QState AudioAo::initial(QEvt const*)
{
    playing_.store(0);
    ended_ = TUNE_NONE;
    last_started_.store(TUNE_NONE);
    {
        const std::lock_guard lock(g_select_lock);
        // Requests counted before the object starts are dropped here.
        g_sel = Selection{};
    }
    return tran(&AudioAo::AUDIO_silent);
}

QState AudioAo::AUDIO_silent(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        playing_.store(0, std::memory_order_release);
        // The requester of such a tune need not release it. Two quick key clicks give a count of
        // 2: when the first ends, the count drops to 1 and the same tune is selected again; after
        // the second it is 0. playing_ is already 0 here, so select_locked posts no stop for the
        // tune that has ended.
        if (consumes_request(ended_)) {
            const std::lock_guard lock(g_select_lock);
            release_locked(ended_);
            select_locked(SELECT_OBJECT);
        }
        ended_ = TUNE_NONE;
        last_started_.store(TUNE_NONE, std::memory_order_release);
        return handled();
    case AUDIO_PLAY_SIG: {
        {
            const std::lock_guard lock(g_select_lock);
            current_ = g_sel.next_tune;
            remaining_ = static_cast<std::uint8_t>(g_sel.next_count);
        }
        // AUDIO_playing indexes kTunes with current_ without a check of its own, so the range is
        // checked before the transition.
        if (is_audio_muted() || current_ >= TUNE_COUNT)
            return handled();
        return tran(&AudioAo::AUDIO_playing);
    }
    }
    return super(&AudioAo::top);
}

QState AudioAo::AUDIO_playing(QEvt const* e)
{
    const AudioTune& tune = kTunes[current_];
    switch (e->sig) {
    case QSIG_ENTRY:
        // remaining_ counts down while notes are indexed upwards: of 4 notes, 4 remaining gives
        // note 0 and 3 remaining gives note 1.
        playNote(tune.count - remaining_);
        playing_.store(1, std::memory_order_release);
        last_started_.store(static_cast<std::uint8_t>(current_), std::memory_order_release);
        return handled();
    case AUDIO_STOP_SIG:
        stop_audio_tone();
        note_left_ms_.store(0, std::memory_order_release);  // no note end of the stopped tune
        // Tells the entry of AUDIO_silent which tune ended, so that it can consume the request.
        ended_ = static_cast<std::uint8_t>(current_);
        return tran(&AudioAo::AUDIO_silent);
    case AUDIO_NOTE_END_SIG:
        remaining_ = remaining_ > tune.count ? 0 : static_cast<std::uint8_t>(remaining_ - 1);
        if (remaining_ != 0) {
            playNote(tune.count - remaining_);
            return handled();
        }
        if (tune.repeat == 0) {
            // A one-shot tune ends through the same stop event as an interrupted one, which keeps
            // the release of its request in one place.
            QACTIVE_POST(this, &kStopEvt);
            return handled();
        }
        remaining_ = static_cast<std::uint8_t>(tune.count);
        {
            const std::lock_guard lock(g_select_lock);
            // A repeating tune starts another round only while it is still requested. Otherwise no
            // note is started, and the stop posted by select_locked ends the state.
            if (g_sel.requests[current_] == 0) {
                select_locked(SELECT_OBJECT);
                return handled();
            }
        }
        playNote(0);
        return handled();
    case AUDIO_PLAY_SIG:
        return handled();  // a new choice arrives after the stop
    }
    return super(&AudioAo::top);
}

void AudioAo::playNote(std::uint32_t index)
{
    const Note& n = kTunes[current_].notes[index];
    note_left_ms_.store(static_cast<std::int16_t>(n.ms), std::memory_order_release);
    play_audio_tone_if_unmuted(n.code, n.ms);
}

// Takes 10 ms off the current note and posts one note end when it runs out: 500 ms takes 50 ticks,
// 333 ms takes 34. At zero or below the loop does not run, so no second event follows. The
// exchange fails if the object stored a new value meanwhile; the loop then continues with that
// value, and a stop that stored 0 is not overwritten.
void AudioAo::noteTimerTick()
{
    constexpr std::int16_t TICK_MS = 10;
    std::int16_t left = note_left_ms_.load(std::memory_order_acquire);
    while (left >= 1) {
        if (note_left_ms_.compare_exchange_weak(left, static_cast<std::int16_t>(left - TICK_MS))) {
            if (left <= TICK_MS)
                QACTIVE_POST(this, &kNoteEndEvt);
            return;
        }
    }
}

void AUDIO_init()
{
    g_audio.rebuild();
    set_audio_volume(static_cast<std::uint8_t>(NVM_paramGetValue(VOLUME)));
}

AudioAo* AUDIO_getAO() { return audio_object(); }

void Play_Tune(std::uint32_t tune)
{
    if (!tune_valid(tune, "Play_Tune") || is_audio_muted())
        return;
    const std::lock_guard lock(g_select_lock);
    // The count stays at 255 instead of wrapping to 0, which would lose all requests at once.
    if (g_sel.requests[tune] < UINT8_MAX)
        ++g_sel.requests[tune];
    select_locked(SELECT_REQUEST);
}

void Stop_Tune(std::uint32_t tune)
{
    if (!tune_valid(tune, "Stop_Tune"))
        return;
    const std::lock_guard lock(g_select_lock);
    // Muting does not block a release, so a request counted before the mute can still be given
    // back.
    release_locked(tune);
    select_locked(SELECT_REQUEST);
}

void AUDIO_keyBeep(AudioAo* me, std::uint8_t /*unused*/)
{
    if (me == nullptr || mutes_key_clicks(me->lastStarted()) || is_audio_muted())
        return;
    // Counts a request like Play_Tune does, but there is no matching Stop_Tune: the object
    // consumes the request when the click ends.
    const std::lock_guard lock(g_select_lock);
    if (g_sel.requests[TUNE_KEY_CLICK] < UINT8_MAX)
        ++g_sel.requests[TUNE_KEY_CLICK];
    select_locked(SELECT_REQUEST);
}

void AUDIO_volumeSet(AudioAo* /*me*/, std::uint8_t level) { set_audio_volume(level); }

void AUDIO_noteTimerTick()
{
    // A tick that comes before the object exists is skipped.
    if (AudioAo* audio = g_audio.load())
        audio->noteTimerTick();
}

std::uint8_t AUDIO_isPlaying()
{
    const AudioAo* audio = g_audio.load();
    return audio != nullptr && audio->playing() ? 1 : 0;
}

std::uint8_t AUDIO_requestCount(std::uint32_t tune)
{
    if (tune >= TUNE_COUNT)
        return 0;
    const std::lock_guard lock(g_select_lock);
    return g_sel.requests[tune];
}

std::uint32_t AUDIO_selectedGet()
{
    const std::lock_guard lock(g_select_lock);
    return g_sel.selected;
}
