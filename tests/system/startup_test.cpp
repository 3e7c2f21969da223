// A board's start: from an empty root to the home screen, the settings kept
// over a restart, the end on a termination signal, and the start-up faults
// that stop the board on the start-up error screen.
#include "gateway/simulated_gateway.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <chrono>
#include <set>
#include <thread>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;

// Every stored copy the controller keeps, besides the product library.
const char* const kSettingsFiles[] = {
    "NVMSETT",    "NVMSETTB",    "NVMSETTC",   "NVMHDR",     "NVMHDRB",        "NVMHDRC",
    "NVMSYSSETT", "NVMSYSSETTB", "NVMSYSSETTC", "NVMCLN",    "NVMCLNB",        "NVMCLNC",
    "NVMSYSPA",   "NVMSYSPB",    "NVMSYSPC",   "NVMOILA",    "NVMOILB",        "NVMOILC",
    "NVMKT2600A", "NVMKT2600B",  "NVMKT2600C", "VATLIBEEPROMC", "VATLIBCUSTOMEEPROMC", "eeprom_for_r7",
};

class StartupTest : public SystemTest {
protected:
    // The board started and its language changed to the second one
    // (Japanese) with the header's toggle: a setting the next start shows.
    void start_in_japanese()
    {
        make_fryer();
        start();
        ASSERT_TRUE(wait_home(kBoard));
        tap(kBoard, HEADER_LANGUAGE_X, HEADER_LANGUAGE_Y);
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_JAPANESE, TEXT_POWER_OFF)));
        EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    }

    // The board stopped on the error screen: alive (its heartbeat goes on),
    // but no home screen and not one frame of its own on the bus.
    void expect_stopped_on(std::uint8_t board, const BusRecorder& bus, const std::string& text)
    {
        const long first = heartbeat(board);
        // Ten seconds of the board's life: two more heartbeats.
        ASSERT_TRUE(wait_until([&] { return heartbeat(board) >= first + 10; }, WAIT_MS)) << heartbeat(board);
        EXPECT_TRUE(shows(board, text));
        EXPECT_FALSE(shows(board, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
        EXPECT_TRUE(fryer().controller_running(board));
        // Not one frame of its own; the filter board's status, the
        // oil-quality sensor's announcements and the gateway's filter-system
        // parameters go on. The IO board's version, sent as it starts, can
        // reach the recorder late on a busy machine.
        const std::set<std::uint32_t> peers = {simfib::STATUS_ID, simoqs::ID_VERSION, simoqs::ID_IDENTIFICATION,
                                               simgateway::ID_FILTER_SYSTEM, simiob::ID_VERSION};
        std::size_t own = 0;
        std::string ids;
        for (const can_frame& f : bus.frames()) {
            if (peers.count(f.can_id & CAN_SFF_MASK) != 0)
                continue;
            ++own;
            char id[16];
            std::snprintf(id, sizeof id, " 0x%X", static_cast<unsigned>(f.can_id & CAN_SFF_MASK));
            ids += id;
        }
        EXPECT_EQ(own, 0u) << "frames not of the peers:" << ids;
    }
};

// Crossings of zero per second of a stretch of samples (twice its pitch).
double crossings_per_second(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to)
{
    constexpr double kRate = 48000.0;
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        n += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
    return n * kRate / static_cast<double>(to - from);
}

TEST_F(StartupTest, AColdStartShowsTheStartupScreenThenTheHomeScreenWithEverySettingsFileAndTheHeartbeat)
{
    make_fryer();
    sound_to_file(kBoard);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    // The start-up screen came first, with the fryer's identity (from the
    // screen's log: it may have gone between two looks at the screen).
    for (const char* text : {"INITIATING STARTUP", "BRANTELVORE", " v10.00.146"}) {
        std::size_t from_start = 0;
        EXPECT_TRUE(wait_shown(kBoard, from_start, text, 0)) << text;
    }
    EXPECT_TRUE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    // The report can still carry the start-up screen for a moment after the
    // home screen's first texts appear on a loaded machine.
    EXPECT_TRUE(wait_until([&] { return !shows(kBoard, "INITIATING STARTUP"); }, WAIT_MS));
    for (const char* name : kSettingsFiles)
        EXPECT_TRUE(exists(kBoard, std::string("/opt/KT2600/") + name)) << name;
    EXPECT_EQ(read(kBoard, "/opt/KT2600/vat_id.cfg"), "vat_id = 0\n");
    EXPECT_TRUE(wait_until([&] { return heartbeat(kBoard) >= 0; }, WAIT_MS)) << read(kBoard, "/tmp/wdt/KT2600");
    EXPECT_TRUE(fryer().controller_running(kBoard));

    // The start-up screen's three beeps, each a third of a second, rising.
    const std::vector<std::int16_t> sound = sound_left(kBoard);
    constexpr std::size_t kBeepFrames = 48000 * 300 / 1000;
    ASSERT_GE(sound.size(), 3 * kBeepFrames);
    const std::size_t third = sound.size() / 3;
    const double first = crossings_per_second(sound, 0, third);
    const double second = crossings_per_second(sound, third, 2 * third);
    const double last = crossings_per_second(sound, 2 * third, sound.size());
    EXPECT_GT(first, 1000.0);
    EXPECT_GT(second, first * 1.2);
    EXPECT_GT(last, second * 1.1);
}

TEST_F(StartupTest, ASecondStartKeepsASettingChangedOnTheScreen)
{
    start_in_japanese();
    if (HasFatalFailure()) return;
    ASSERT_EQ(terminate(kBoard), SIGTERM);

    restart(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_JAPANESE, TEXT_PUSH_TO_TURN_ON), START_MS));
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
}

// A board that asks for a reboot, as its command runner records the command,
// is ended and started again by the fryer in the same root: the setting
// changed before comes back with it. Other recorded commands restart nothing.
TEST_F(StartupTest, ABoardThatAsksForARebootIsStartedAgainInItsOwnRoot)
{
    start_in_japanese();
    if (HasFatalFailure()) return;

    struct Case {
        const char* command;
        bool reboots;
    };
    constexpr Case kCases[] = {
        {"systemctl stop tobrix", false},
        {"reboot", true},
        {"sync", false},
        {"systemctl reboot", true},
    };
    int reboots = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        const pid_t before = fryer().controller_pid(kBoard);
        std::ofstream(host(kBoard, "/tmp/uic-commands.log"), std::ios::app) << c.command << '\n';
        if (!c.reboots) {
            // The fryer looks every tenth of a second.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_EQ(fryer().reboots(kBoard), reboots);
            EXPECT_EQ(fryer().controller_pid(kBoard), before);
            continue;
        }
        ++reboots;
        ASSERT_TRUE(wait_until([&] { return fryer().reboots(kBoard) == reboots; }, WAIT_MS));
        EXPECT_NE(fryer().controller_pid(kBoard), before);
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_JAPANESE, TEXT_PUSH_TO_TURN_ON), START_MS));
    }
    EXPECT_EQ(fryer().reboots(kBoard), reboots) << "each request restarts the board once";
}

TEST_F(StartupTest, AFryerStoredAsSplitStartsAsOneFullVat)
{
    make_fryer();
    load_settings(kBoard);
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    NVM_flushDirtyGroups();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    // Every start makes the fryer one full vat: one vat view, powered off.
    EXPECT_EQ(times_shown(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)), 1U);
    // The report can still carry the start-up screen for a moment after the
    // home screen's first texts appear on a loaded machine.
    EXPECT_TRUE(wait_until([&] { return !shows(kBoard, "INITIATING STARTUP"); }, WAIT_MS));
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(VAT_LIB_SIZE), 0U);
}

TEST_F(StartupTest, SigtermEndsTheProcessWithStatus15AndEverySettingWritten)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    tap(kBoard, HEADER_LANGUAGE_X, HEADER_LANGUAGE_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_JAPANESE, TEXT_POWER_OFF)));
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
    // At once: whatever the settings writer had not written yet is written
    // on the way out.
    EXPECT_EQ(terminate(kBoard), SIGTERM);

    // Both copies of the group hold the change.
    EXPECT_EQ(read(kBoard, "/opt/KT2600/NVMSYSPA"), read(kBoard, "/opt/KT2600/NVMSYSPB"));
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), LANGUAGE_JAPANESE);
    EXPECT_EQ(NVM_paramGetValue(UI_NODE_ID), kBoard);
    EXPECT_GE(heartbeat(kBoard), 0);
}

TEST_F(StartupTest, BoardNumberSixShowsTheConnectorMessageAndGoesNoFurther)
{
    make_fryer();
    // Every device is there (start-up error code 0): only the board number is wrong.
    write(kBoard, "/opt/KT2600/vat_id.cfg", "vat_id = 6\n");
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    const std::string message = text_in(LANGUAGE_ENGLISH, 1104);
    ASSERT_EQ(message, "VAT ID CONNECTOR MISSING\\nPLEASE RESTART THE FRYER AGAIN\\nIF ERROR REPEATS, CALL SERVICE.");
    ASSERT_TRUE(wait_screen(kBoard, message, START_MS));
    ASSERT_TRUE(wait_until([&] { return heartbeat(kBoard) >= 0; }, WAIT_MS));
    expect_stopped_on(kBoard, bus, message);
    EXPECT_FALSE(shows(kBoard, "SWE002 RTC FAILURE"));
}

TEST_F(StartupTest, AMissingClockShowsTheRtcFailureAndGoesNoFurther)
{
    make_fryer();
    remove(kBoard, "/dev/rtc0");
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_screen(kBoard, "SWE002 RTC FAILURE", START_MS));
    ASSERT_TRUE(wait_until([&] { return heartbeat(kBoard) >= 0; }, WAIT_MS));
    expect_stopped_on(kBoard, bus, "SWE002 RTC FAILURE");
    // The board stopped, but a termination signal still ends it.
    EXPECT_EQ(terminate(kBoard), SIGTERM);
}

TEST_F(StartupTest, ATouchPanelThatNeverAnswersShowsTheTouchFailureAndGoesNoFurther)
{
    make_fryer();
    remove(kBoard, "/dev/input/event0");
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_screen(kBoard, "SWE003 TOUCH SCREEN FAILURE", START_MS));
    ASSERT_TRUE(wait_until([&] { return heartbeat(kBoard) >= 0; }, WAIT_MS));
    expect_stopped_on(kBoard, bus, "SWE003 TOUCH SCREEN FAILURE");
}

TEST_F(StartupTest, WithoutTouchAndSoundTheAudioFailureOnlyDelaysTheStart)
{
    make_fryer();
    // Both checks fail; the audio check comes last and names the fault.
    remove(kBoard, "/dev/input/event0");
    write(kBoard, "/opt/KT2600/asound.conf", "pcm.default { type hw card 99 }\n");
    start();
    // Three tries of 10 s each, then the failure for 5 s, then the home screen.
    ASSERT_TRUE(wait_screen(kBoard, "SWE004 AUDIO FAILURE", START_MS));
    EXPECT_FALSE(shows(kBoard, "SWE003 TOUCH SCREEN FAILURE"));
    ASSERT_TRUE(wait_home(kBoard));
    std::size_t from_start = 0;
    EXPECT_TRUE(wait_shown(kBoard, from_start, "INITIATING STARTUP", 0));
    EXPECT_FALSE(shows(kBoard, "SWE004 AUDIO FAILURE"));
}

}  // namespace
}  // namespace system_test
