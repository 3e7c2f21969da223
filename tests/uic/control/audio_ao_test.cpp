// The audio object: priority order, interruption and resumption, one-shot
// tunes, note durations on a hand-driven note timer, mute, and requests from
// several threads.
#include "control/audio/audio_ao.h"
#include "params/settings_files.h"
#include "platform/audio_output.h"
#include "qf/qf_test.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A tone player that records {frequency, milliseconds, start tick}.
struct PlayedNote {
    // Frequency of the note. 0 stands for a silence, which is recorded like any other note, so
    // gaps in a tune can be checked too.
    std::uint16_t code;
    std::uint16_t ms;
    // Recorder tick at which the note began. One tick is worth 10 ms: a 500 ms note begun at tick
    // 0 is followed by the next note at tick 50.
    unsigned tick;
    friend bool operator==(const PlayedNote&, const PlayedNote&) = default;
    friend std::ostream& operator<<(std::ostream& os, const PlayedNote& n)
    {
        return os << "{" << n.code << ", " << n.ms << ", @" << n.tick << "}";
    }
};

// A single shared instance, because the tone player is installed as a plain function and has no
// object to carry. The lock lets a test read the notes while the audio object may be playing on
// another thread.
class ToneRecorder {
public:
    static ToneRecorder& instance()
    {
        static ToneRecorder r;
        return r;
    }
    static void play(std::uint16_t code, std::uint16_t ms)
    {
        ToneRecorder& r = instance();
        const std::lock_guard lock(r.lock_);
        // Reads tick_ directly: calling tick() here would lock the same non-recursive mutex twice.
        r.notes_.push_back({code, ms, r.tick_});
    }
    // The instance outlives a test, so notes and tick count left by the previous one have to be
    // cleared before the next starts.
    void reset()
    {
        const std::lock_guard lock(lock_);
        notes_.clear();
        tick_ = 0;
    }
    void advance()
    {
        const std::lock_guard lock(lock_);
        ++tick_;
    }
    std::vector<PlayedNote> notes()
    {
        const std::lock_guard lock(lock_);
        return notes_;
    }
    std::vector<PlayedNote> take()
    {
        const std::lock_guard lock(lock_);
        // Empties the list but leaves the tick count running, so notes recorded afterwards carry
        // on from the same time line.
        return std::exchange(notes_, {});
    }
    unsigned tick()
    {
        const std::lock_guard lock(lock_);
        return tick_;
    }

private:
    std::mutex lock_;
    std::vector<PlayedNote> notes_;
    unsigned tick_ = 0;
};

class AudioObject : public ::testing::Test {
protected:
    // Settings memory, mute state and recorder outlive a test, so they are brought to a known
    // state first. The recorder is installed before the object starts, so that no early note is
    // missed.
    explicit AudioObject(qf::Mode mode = qf::Mode::deterministic)
    {
        nvm_reset_memory();
        unmute_audio();
        rec.reset();
        audio_set_tone_player(ToneRecorder::play);
        AUDIO_init();
        fw = std::make_unique<qf_test::Framework>(mode);
        fw->start(*AUDIO_getAO(), 11, 60);
        fw->settle();
    }
    ~AudioObject() override
    {
        // Ends the framework while the player is still installed. Left to the member destructors,
        // it would outlive the player set to null below.
        fw.reset();
        audio_set_tone_player(nullptr);
        unmute_audio();
    }
    // n ticks of the audio task's note timer.
    void ticks(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            // Advanced before the timer tick, so a note started by that tick carries its number.
            // Settling after each tick keeps the stamps exact.
            rec.advance();
            AUDIO_noteTimerTick();
            fw->settle();
        }
    }
    void play(std::uint32_t tune)
    {
        Play_Tune(tune);
        fw->settle();
    }
    void stop(std::uint32_t tune)
    {
        Stop_Tune(tune);
        fw->settle();
    }

    TempRoot root;
    ToneRecorder& rec = ToneRecorder::instance();
    std::unique_ptr<qf_test::Framework> fw;
};

TEST_F(AudioObject, NotesLastTheirDurationOnTheNoteTimerAndARepeatingTuneRepeats)
{
    play(TUNE_CHANGE_FILTER);  // 700/500, silence/1000, repeating
    // One pass takes 50 + 100 = 150 ticks, so the tune starts at 0, 150 and 300. The silence begun
    // at 350 outlasts the run.
    ticks(400);
    const std::vector<PlayedNote> expected{
        {700, 500, 0}, {0, 1000, 50}, {700, 500, 150}, {0, 1000, 200}, {700, 500, 300}, {0, 1000, 350},
    };
    EXPECT_EQ(rec.take(), expected);
    stop(TUNE_CHANGE_FILTER);
    // More than two passes long, so a tune that was still repeating would show up.
    ticks(400);
    EXPECT_TRUE(rec.notes().empty());
    EXPECT_EQ(AUDIO_selectedGet(), TUNE_NONE);
}

TEST_F(AudioObject, AHigherTuneInterruptsAndTheLowerResumesFromItsFirstNote)
{
    play(TUNE_CHANGE_FILTER);
    ticks(60);  // into the silence of tune 2
    play(7);    // 1000/100, silence/100
    // Ends at tick 60 + 250 = 310, just as a silence of tune 7 begins. Stopping it there makes
    // tune 2 start at the same tick with its 700 note, not with the 90 ticks of silence it had
    // left.
    ticks(250);
    stop(7);
    ticks(60);
    const std::vector<PlayedNote> expected{
        {700, 500, 0},   {0, 1000, 50},  {1000, 100, 60}, {0, 100, 70},    {1000, 100, 80}, {0, 100, 90},
        {1000, 100, 100}, {0, 100, 110}, {1000, 100, 120}, {0, 100, 130},  {1000, 100, 140}, {0, 100, 150},
        {1000, 100, 160}, {0, 100, 170}, {1000, 100, 180}, {0, 100, 190},  {1000, 100, 200}, {0, 100, 210},
        {1000, 100, 220}, {0, 100, 230}, {1000, 100, 240}, {0, 100, 250},  {1000, 100, 260}, {0, 100, 270},
        {1000, 100, 280}, {0, 100, 290}, {1000, 100, 300}, {0, 100, 310},  {700, 500, 310},  {0, 1000, 360},
    };
    EXPECT_EQ(rec.notes(), expected);
}

TEST_F(AudioObject, TunesPlayInPriorityOrder)
{
    play(4);  // cook done
    play(0);  // shake alarm ranks above it
    play(11);  // counted, but never played and never in the way
    EXPECT_EQ(AUDIO_selectedGet(), 0U);
    stop(0);
    EXPECT_EQ(AUDIO_selectedGet(), 4U);
    // Too short to end a 100 ms note, so the list holds only the three starts. The second 800 is
    // tune 4 beginning again after tune 0.
    ticks(1);
    const std::vector<PlayedNote> expected{{800, 100, 0}, {1000, 500, 0}, {800, 100, 0}};
    EXPECT_EQ(rec.take(), expected);
    EXPECT_EQ(AUDIO_requestCount(11), 1);
    stop(4);
    stop(4);  // a tune without a request changes nothing
    EXPECT_EQ(AUDIO_requestCount(4), 0);
    // Tune 11 still has its request at this point, yet it is not selected.
    EXPECT_EQ(AUDIO_selectedGet(), TUNE_NONE);
}

TEST_F(AudioObject, AOneShotTuneConsumesItsRequestAndTwoClicksPlayOneAfterTheOther)
{
    play(1);  // 1000/1000 once
    // The note takes 100 ticks; the other 50 show that it does not repeat.
    ticks(150);
    EXPECT_EQ(rec.take(), (std::vector<PlayedNote>{{1000, 1000, 0}}));
    EXPECT_EQ(AUDIO_requestCount(1), 0);
    EXPECT_EQ(AUDIO_selectedGet(), TUNE_NONE);

    // Both clicks are requested before the object runs. Each lasts 30 ms, or 3 ticks, so the
    // second starts at 153.
    AUDIO_keyBeep(AUDIO_getAO());
    AUDIO_keyBeep(AUDIO_getAO());
    fw->settle();
    ticks(10);
    EXPECT_EQ(rec.take(), (std::vector<PlayedNote>{{1000, 30, 150}, {1000, 30, 153}}));
    EXPECT_EQ(AUDIO_requestCount(TUNE_KEY_CLICK), 0);
}

TEST_F(AudioObject, KeyClicksStayQuietDuringTheMeltTune)
{
    play(3);
    AUDIO_keyBeep(AUDIO_getAO());
    fw->settle();
    // The click is dropped, not kept for later: the eight notes counted below are the tune's own.
    EXPECT_EQ(AUDIO_requestCount(TUNE_KEY_CLICK), 0);
    // The last silence starts at 315 and lasts 85 ticks, to 400. The remaining time shows that the
    // tune plays once.
    ticks(800);
    EXPECT_EQ(rec.notes().size(), 8U);
    EXPECT_EQ(rec.notes()[7], (PlayedNote{0, 850, 315}));
    EXPECT_EQ(AUDIO_selectedGet(), TUNE_NONE);
}

TEST_F(AudioObject, RequestsMadeWhileMutedAreNotCounted)
{
    mute_audio();
    play(7);
    EXPECT_EQ(AUDIO_requestCount(7), 0);
    unmute_audio();
    // Unmuting does not bring back a request made during the mute.
    ticks(50);
    EXPECT_TRUE(rec.notes().empty());
}

TEST_F(AudioObject, TuneNumbersBeyondTheTableAreReportedAndIgnored)
{
    TraceCapture trace;
    // TUNE_COUNT itself is the first number refused.
    play(TUNE_COUNT);
    stop(200);
    EXPECT_TRUE(trace.contains("QP ASSERT !: Play_Tune"));
    EXPECT_TRUE(trace.contains("QP ASSERT !: Stop_Tune"));
    EXPECT_EQ(AUDIO_selectedGet(), TUNE_NONE);
}

class AudioObjectThreaded : public AudioObject {
protected:
    AudioObjectThreaded() : AudioObject(qf::Mode::threaded) {}
};

TEST_F(AudioObjectThreaded, RequestCountersStayExactUnderConcurrentCallers)
{
    constexpr int ROUNDS = 100;
    std::vector<std::thread> callers;
    for (std::uint32_t tune : {4U, 5U, 17U, 18U})
        callers.emplace_back([tune] {
            for (int i = 0; i < ROUNDS; ++i) {
                // Two requests and one stop leave one request per round, so 100 rounds must end at
                // exactly 100. A tune belongs to one caller, and its stop comes after its own two
                // requests, so it does not meet a zero count.
                Play_Tune(tune);
                Play_Tune(tune);
                Stop_Tune(tune);
            }
        });
    for (auto& t : callers)
        t.join();
    fw->settle();
    for (std::uint32_t tune : {4U, 5U, 17U, 18U})
        EXPECT_EQ(AUDIO_requestCount(tune), ROUNDS) << tune;
    EXPECT_EQ(AUDIO_selectedGet(), 4U);  // the highest of the four
}

}  // namespace
