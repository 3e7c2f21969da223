// The start-up information screen and the start-up error screen: what they
// draw, the beeps and their times, the release of the start-up, and the two
// stored settings corrected on the way.
#include "gui_fixture.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "platform/audio_output.h"
#include "platform/os_layer.h"
#include "platform/soft_timer.h"
#include "platform/tasks.h"
#include "process_init.h"
#include "screens/settings/startup/startup_screen.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry per call of the tone player. The tick is copied from g_tick at the moment of the call,
// so a test can check when a beep was asked for as well as its pitch code and length.
struct Tone {
    int tick;  // soft-timer tick (10 ms) at which it was asked for
    std::uint16_t code;
    std::uint16_t ms;
};
// Global because record_tone is a plain function with no object to write to. SetUp empties it,
// otherwise the counts of one test would run into the next.
std::vector<Tone> g_tones;
int g_tick = 0;

// Takes the place of the real player through audio_set_tone_player, so the order of g_tones is the
// order in which the tones were asked for.
void record_tone(std::uint16_t code, std::uint16_t ms) { g_tones.push_back({g_tick, code, ms}); }

class StartupScreenTest : public GuiTest {
protected:
    // The parameters, timers and start-up state are process-wide, so they are put back here before
    // the recorder is installed. The start-up screen itself is started by each test, after it has
    // stored the parameters it needs.
    void SetUp() override
    {
        GuiTest::SetUp();
        params_reset_memory();
        TIMER_Init();
        gStartup_Reset();
        startup_reset();
        UI_LoadLanguage();
        g_tones.clear();
        g_tick = 0;
        audio_set_tone_player(record_tone);
        unmute_audio();
        // This thread plays the start-up thread and the audio task.
        tasks().startup.store(os_tsk_self());
        // With both task ids pointing at this thread, the flags meant for the start-up thread and
        // the audio task arrive here, where flag() can read them.
        tasks().audio.store(os_tsk_self());
        // Drains event flags left over from an earlier test. The zero timeout makes the wait
        // return at once, and the loop ends when nothing is pending. Without it an old
        // STARTUP_CONTINUE_FLAG could look like a release.
        while (os_evt_wait(0xFFFF, 0, 0) == OS_R_OK) {
        }
    }
    void TearDown() override
    {
        // The recorder is taken out first, so that nothing later in the tear-down adds to g_tones.
        // The task ids go back to none because this thread stops playing those tasks.
        audio_set_tone_player(nullptr);
        gStartup_Reset();
        tasks().startup.store(OsTaskId::none);
        tasks().audio.store(OsTaskId::none);
        GuiTest::TearDown();
    }
    // n soft-timer ticks of 10 ms, as the GUI task gives them.
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Counted before the timer runs, so a tone asked for inside the 30th call of
            // TIMER_Tick is stored with tick 30, not 29.
            ++g_tick;
            TIMER_Tick();
        }
    }
    // Reading a flag also consumes it: a second call gives false unless the flag was set again.
    // The timing test uses this to show that the release comes once.
    static bool flag(OsEventFlags f) { return os_evt_wait(f, 0, 0) == OS_R_OK; }
    // Compares the top left corner exactly, so a text drawn one pixel off counts as not drawn.
    static bool drawn(const std::string& text, int x, int y)
    {
        GUI_DrawnText t;
        return GUI_TestView_FindText(text.c_str(), &t) && t.rect.x0 == x && t.rect.y0 == y;
    }
    static void set(ParamId id, std::uint32_t v) { NVM_paramSetValue(id, v); }
};

// Besides the captions this fixes the number formats: node id 2 is shown as board 3, and version
// parts are padded to two, two and three digits, so 1, 0 and 7 give v01.00.007.
TEST_F(StartupScreenTest, ShowsTheIdentityAndTheBoardVersionsOnTheirLines)
{
    set(ENERGY_TYPE, 1);
    set(UI_NODE_ID, 2);
    set(UI_SW_VERSION_MAJOR, 10);
    set(UI_SW_VERSION_MINOR, 0);
    set(UI_SW_VERSION_BUILD, 146);
    set(SIB_VERSION_BASE, 0x0203);  // the major part is its low byte
    set(static_cast<ParamId>(SIB_VERSION_BASE + 1), 4);
    set(static_cast<ParamId>(SIB_VERSION_BASE + 2), 1100);  // low 10 bits: 76
    set(VIB_VERSION_BASE, 1);
    set(static_cast<ParamId>(VIB_VERSION_BASE + 2), 7);
    gStartup_StartRefreshTimer();

    const auto& l = gStartup_InfoLines();
    EXPECT_EQ(l[0].caption, nullptr);
    EXPECT_STREQ(l[0].value.data(), "BRANTELVORE");
    EXPECT_STREQ(l[2].caption, "VAT -");
    EXPECT_STREQ(l[2].value.data(), " FULL");
    EXPECT_STREQ(l[3].value.data(), " ELECTRIC");
    EXPECT_STREQ(l[4].caption, "BOARD ID -");
    EXPECT_STREQ(l[4].value.data(), " 3");
    EXPECT_STREQ(l[5].caption, "UIX");
    EXPECT_STREQ(l[5].value.data(), " v10.00.146");
    EXPECT_STREQ(l[6].caption, "SIB");
    EXPECT_STREQ(l[6].value.data(), " v03.04.076");
    EXPECT_STREQ(l[7].value.data(), " v01.00.007");
    EXPECT_STREQ(l[8].caption, "FIB");
    EXPECT_STREQ(l[9].caption, "IOB");
    // No IOB version was stored, so the line shows what the reset parameters give: zeros in the
    // full format, not an empty value.
    EXPECT_STREQ(l[9].value.data(), " v00.00.000");

    EXPECT_TRUE(drawn("INITIATING STARTUP", 305, 368));
    EXPECT_TRUE(drawn("BRANTELVORE", 25, 100));
    EXPECT_TRUE(drawn("VAT -", 25, 150));
    EXPECT_TRUE(drawn("BOARD ID -", 25, 200));
    EXPECT_TRUE(drawn("IOB", 25, 325));
    // The value is drawn as a text of its own on its caption's row. Its x is checked only as right
    // of 25, where the caption begins.
    GUI_DrawnText after;
    ASSERT_TRUE(GUI_TestView_FindText(" 3", &after));
    EXPECT_EQ(after.rect.y0, 200);
    EXPECT_GT(after.rect.x0, 25);
    // Colour 0xBBGGRR 0x734218: the bar under the header.
    EXPECT_EQ(px(400, 50), idx(0x734218));
}

TEST_F(StartupScreenTest, AGasFryerSaysGas)
{
    set(ENERGY_TYPE, 0);
    gStartup_BuildInfo();
    EXPECT_STREQ(gStartup_InfoLines()[3].value.data(), " GAS");
}

TEST_F(StartupScreenTest, ThreeRisingBeepsThenTheToneStopsAndAfter168TicksTheStartupGoesOn)
{
    // One screen tick is three soft-timer ticks. The first beep at 300 ms is therefore soft tick
    // 30, and 167 screen ticks are 501 soft ticks, one screen tick short of the release at 504.
    gStartup_StartRefreshTimer();
    // The screen's tick is 30 ms: beeps at 300, 600 and 900 ms.
    ticks(167 * 3);
    ASSERT_EQ(g_tones.size(), 3U);
    EXPECT_EQ(g_tones[0].tick, 30);
    EXPECT_EQ(g_tones[0].code, 600);
    EXPECT_EQ(g_tones[1].tick, 60);
    EXPECT_EQ(g_tones[1].code, 800);
    EXPECT_EQ(g_tones[2].tick, 90);
    EXPECT_EQ(g_tones[2].code, 1000);
    for (const Tone& t : g_tones)
        EXPECT_EQ(t.ms, 333);
    // 5.01 s: not yet.
    EXPECT_FALSE(flag(STARTUP_CONTINUE_FLAG));
    EXPECT_FALSE(flag(AUDIO_TASK_START_FLAG));
    // A slot other than 0 means that the refresh timer is still held; 0 after the release shows
    // that it was given back.
    EXPECT_NE(gStartup_TimerSlot(), 0);
    ticks(3);
    // 5.04 s: the start-up thread and the audio task are released, the timer is gone.
    EXPECT_TRUE(flag(STARTUP_CONTINUE_FLAG));
    EXPECT_TRUE(flag(AUDIO_TASK_START_FLAG));
    EXPECT_EQ(gStartup_TimerSlot(), 0);
    // Another 3 s pass to show that nothing repeats. The flag was consumed by the check above, so
    // finding it set here would mean a second release.
    ticks(300);
    EXPECT_EQ(g_tones.size(), 3U);
    EXPECT_FALSE(flag(STARTUP_CONTINUE_FLAG));
}

// The release must not depend on the beeps: 168 screen ticks are 504 soft ticks, the same moment
// as with sound.
TEST_F(StartupScreenTest, MutedTheBeepsAreNotPlayedButTheStartupStillGoesOn)
{
    mute_audio();
    gStartup_StartRefreshTimer();
    ticks(168 * 3);
    EXPECT_TRUE(g_tones.empty());
    EXPECT_TRUE(flag(STARTUP_CONTINUE_FLAG));
    unmute_audio();
}

TEST_F(StartupScreenTest, FryerTypeAboveOneBecomesZero)
{
    set(FRYER_TYPE, 2);
    // Building the information lines also corrects the stored parameter, so the check reads the
    // store and not the screen.
    gStartup_BuildInfo();
    EXPECT_EQ(NVM_paramGetValue(FRYER_TYPE), 0U);
    set(FRYER_TYPE, 1);
    gStartup_BuildInfo();
    EXPECT_EQ(NVM_paramGetValue(FRYER_TYPE), 1U);
}

// The kept values are 0 to 3 and 8. The table covers the gap from 4 to 7 and the first value above
// 8, so a plain upper limit would not pass.
TEST_F(StartupScreenTest, LaneAssignmentsOutsideTheKeptOnesBecomeOne)
{
    struct Case {
        std::uint32_t stored;
        std::uint32_t after;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{5, 1}, Case{6, 1},
                         Case{7, 1}, Case{8, 8}, Case{9, 1}}) {
        set(LANE_ASSIGNMENT, c.stored);
        gStartup_BuildInfo();
        EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), c.after) << c.stored;
    }
}

// Adds nothing to the fixture; it gives the error screen's tests a suite name of their own.
class StartupErrorScreenTest : public StartupScreenTest {};

TEST_F(StartupErrorScreenTest, EachErrorCodeHasItsLine)
{
    struct Case {
        std::uint8_t code;
        const char* text;
        int x;
    };
    for (const Case c : {Case{1, "SWE002 RTC FAILURE", 250}, Case{2, "SWE003 TOUCH SCREEN FAILURE", 170},
                         Case{3, "SWE004 AUDIO FAILURE", 230}, Case{4, "SWE005 FILE SYSTEM FAILURE", 180}}) {
        startup_error_set(c.code);
        // Clears the log of the previous code's line, so that the line found belongs to the code
        // just set.
        GUI_TestView_Clear();
        gStartup_ShowInitError();
        EXPECT_TRUE(drawn(c.text, c.x, 320)) << c.text;
    }
}

TEST_F(StartupErrorScreenTest, TheBoardNumberMessageShowsOnlyWithoutAnErrorCode)
{
    const std::string message = UI_GetText(1104);
    // This fault stays set for the rest of the test, so the second half shows which of the two
    // wins when both are present.
    startup_vat_id_error_set();
    gStartup_ShowInitError();
    GUI_DrawnText t;
    ASSERT_TRUE(GUI_TestView_FindText(message.c_str(), &t));
    // Only the band from 270 to 380 is checked, not an exact place as for the code lines.
    EXPECT_GE(t.rect.y0, 270);
    EXPECT_LE(t.rect.y1, 380);

    // With an error code the code's line is drawn instead.
    startup_error_set(STARTUP_ERROR_TOUCH);
    GUI_TestView_Clear();
    gStartup_ShowInitError();
    EXPECT_FALSE(GUI_TestView_FindText(message.c_str(), nullptr));
    EXPECT_TRUE(GUI_TestView_FindText("SWE003 TOUCH SCREEN FAILURE", nullptr));
}

TEST_F(StartupErrorScreenTest, NoCodeAndNoBoardNumberFaultDrawNoText)
{
    gStartup_ShowInitError();
    // Reports each unexpected text by its content instead of only failing on a count.
    for (const GUI_DrawnText& t : GUI_TestView_Texts())
        ADD_FAILURE() << t.text;
}

}  // namespace
