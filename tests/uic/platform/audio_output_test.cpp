// The audio output on ALSA: the root's configuration points "default" at a
// file device, so what a tone writes can be counted byte for byte.
#include "platform/audio_output.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned BYTES_PER_FRAME = 4;  // two 16-bit samples

// The configuration is written in the constructor so that it is in place before a test calls
// init_audio. The destructor closes the device while the root that holds its output file still
// exists, and lifts a mute that would otherwise reach later tests.
class AudioOutput : public ::testing::Test {
protected:
    AudioOutput()
    {
        root.write(AUDIO_ALSA_CONFIG_PATH, "pcm.default {\n"
                                           "  type file\n"
                                           "  slave.pcm { type null }\n"
                                           "  file \"" +
                                               root.host("/tmp/tone.raw") +
                                               "\"\n"
                                               "  format \"raw\"\n"
                                               "}\n");
    }
    ~AudioOutput() override
    {
        unmute_audio();
        close_audio();
    }
    // A missing file counts as zero bytes, so tests can ask before any tone has been written.
    std::size_t written() const { return root.exists("/tmp/tone.raw") ? root.read_bytes("/tmp/tone.raw").size() : 0; }

    TempRoot root;
};

TEST_F(AudioOutput, ATonePlaysWholePassesUntilItsCountedBytesExceedItsLength)
{
    ASSERT_EQ(init_audio(), 1);
    // 61 passes of 24 frames at 4 bytes make 5856 bytes.
    play_audio_tone(1000, 30);
    EXPECT_EQ(written(), 61U * 24U * BYTES_PER_FRAME);
    // Code 800 counts 118 bytes for a pass of 29 frames: 10 ms take 17 passes.
    play_audio_tone(800, 10);
    // The file keeps growing across tones, so the first one stays in the sum. The 17 passes count
    // as 2006 bytes towards the length but write 17 x 29 x 4 = 1972, giving 7828 in total.
    EXPECT_EQ(written(), (61U * 24U + 17U * 29U) * BYTES_PER_FRAME);
}

// Code 50 is a silence and passes without a message. Code 450 has no tone and is reported. Neither
// reaches the device.
TEST_F(AudioOutput, SilentAndUnknownCodesWriteNothing)
{
    ASSERT_EQ(init_audio(), 1);
    TraceCapture trace;
    play_audio_tone(50, 500);
    EXPECT_TRUE(trace.lines().empty());
    play_audio_tone(450, 500);
    EXPECT_TRUE(trace.contains("Audio Error: audio tone buffer wasn't filled"));
    EXPECT_EQ(written(), 0U);
}

TEST_F(AudioOutput, AMissingMixerIsReportedAndTonesStillPlay)
{
    ASSERT_EQ(init_audio(), 1);
    TraceCapture trace;
    // The configuration defines a PCM but no mixer, so setting the volume returns 0 while the
    // opened device goes on playing.
    EXPECT_EQ(set_audio_volume(9), 0);
    EXPECT_TRUE(trace.contains("Alsa funtion error: File: audiotask"));
    mute_audio();
    EXPECT_TRUE(is_audio_muted());
    play_audio_tone_if_unmuted(1000, 30);
    EXPECT_EQ(written(), 0U);
    unmute_audio();
    play_audio_tone_if_unmuted(1000, 30);
    EXPECT_EQ(written(), 61U * 24U * BYTES_PER_FRAME);
}

TEST_F(AudioOutput, ADeviceThatCannotBeOpenedFailsTheStartAndLaterTonesOnlyWarn)
{
    // Replaces the fixture's file device before the start, so opening fails. The later tone must
    // return with a warning instead of using a device that is not there.
    root.write(AUDIO_ALSA_CONFIG_PATH, "pcm.default { type hw card 7 }\n");
    TraceCapture trace;
    EXPECT_EQ(init_audio(), 0);
    EXPECT_TRUE(trace.contains("Alsa funtion error: File: audiotask, Line: 1"));
    play_audio_tone(1000, 30);
    EXPECT_TRUE(trace.contains("Audio Warnning: From writei"));
}

TEST(AudioVolume, LevelsBecomeAShareOfTheMixerRange)
{
    struct Case {
        std::uint8_t level;
        long min;
        long max;
        long value;
    };
    // The top is 77 % of the range added to its minimum: for -100 to 100 that is 154 - 100 = 54.
    // Level 12 gives the same value as 9, and level 1 the same as 0, the minimum.
    const Case cases[] = {
        {0, 0, 255, 0},   {1, 0, 255, 0},   {5, 0, 255, 153},  // 78 % of 255 x 0.77
        {9, 0, 255, 196}, {12, 0, 255, 196}, {9, -100, 100, 54}, {2, 10, 110, 56},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio_volume_value(c.level, c.min, c.max), c.value) << int(c.level) << " " << c.min;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> g_requests;
void record_tone(std::uint16_t code, std::uint16_t ms) { g_requests.emplace_back(code, ms); }

// Code 0 reaches the player like any other code. The request made while muted is dropped before
// the player, so two of the three are recorded.
TEST(TonePlayer, ReceivesEveryRequestInsteadOfTheDevice)
{
    g_requests.clear();
    audio_set_tone_player(record_tone);
    play_audio_tone(0, 500);
    play_audio_tone(1000, 30);
    mute_audio();
    play_audio_tone_if_unmuted(300, 100);
    unmute_audio();
    audio_set_tone_player(nullptr);
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected{{0, 500}, {1000, 30}};
    EXPECT_EQ(g_requests, expected);
}

}  // namespace
