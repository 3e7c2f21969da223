// The press-and-hold control in the form the vat views' fill buttons use it:
// the click on the first press of a hold, the bounded re-posts of the press
// while touch samples keep arriving, the release without a press, and the
// face while held and released.

#include "stats_fixture.h"

#include "gui/fonts.h"
#include "gui/test_view.h"
#include "gui/wm.h"
#include "screens/settings/widgets/hold_button.h"

#include <gtest/gtest.h>

namespace {

int g_now = 0;
int now_ms() { return g_now; }
int g_on = 0;
int g_off = 0;
void on() { ++g_on; }
void off() { ++g_off; }
HoldFace face(bool held) { return HoldFace{held ? 0x009600u : 0xD5D1D0u, held ? "RELEASE" : "PRESS\nAND\nHOLD", GUI_WHITE}; }

class HoldButtonTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        g_now = 1000;
        g_on = 0;
        g_off = 0;
        GUI_TestView_SetTimeSource(now_ms);
        button_.size = 180;
        button_.inset = 15;
        button_.font = &GUI_Font24;
        button_.click = true;
        button_.repeat_ms = 1000;
        button_.release_always = true;
        gHoldButton_Create(button_, WM_GetDesktopWindow(), 300, 150);
        exec();
    }
    void TearDown() override
    {
        gHoldButton_Delete(button_);
        GUI_TestView_SetTimeSource(nullptr);
        StatsTest::TearDown();
    }
    HoldButton button_{2244, nullptr, on, off, face};
};

TEST_F(HoldButtonTest, OneClickPerHoldAndTheRepostsStayWithinOneASecond)
{
    const int clicks = key_clicks();
    press(390, 240);
    exec();
    EXPECT_TRUE(button_.held);
    EXPECT_EQ(g_on, 1) << "the first press is posted at once";
    EXPECT_EQ(key_clicks(), clicks + 1);
    // Five seconds of touch samples every 10 ms: one post a second at most.
    for (int i = 0; i < 500; ++i) {
        g_now += 10;
        press(390 + (i % 3), 240);
        exec();
    }
    EXPECT_GE(g_on, 5);
    EXPECT_LE(g_on, 6);
    EXPECT_EQ(key_clicks(), clicks + 1) << "one click per hold";
    release(390, 240);
    exec();
    EXPECT_FALSE(button_.held);
    EXPECT_EQ(g_off, 1) << "the release is posted at once";
}

TEST_F(HoldButtonTest, AReleaseWithoutAPressStillPostsTheRelease)
{
    // A lifted finger the control saw no press of (the press was not taken).
    GUI_PID_STATE up{90, 90, 0};
    WM_MESSAGE msg{};
    msg.MsgId = WM_TOUCH;
    msg.hWin = button_.window;
    msg.Data.p = &up;
    WM_SendMessage(button_.window, &msg);
    EXPECT_EQ(g_on, 0);
    EXPECT_EQ(g_off, 1);
}

TEST_F(HoldButtonTest, DeletingAHeldButtonReleasesIt)
{
    press(390, 240);
    exec();
    gHoldButton_Delete(button_);
    EXPECT_FALSE(button_.held);
    EXPECT_EQ(g_off, 1);
    gHoldButton_Delete(button_);
    EXPECT_EQ(g_off, 1) << "a button not held is not released again";
    release(390, 240);
    exec();
}

TEST_F(HoldButtonTest, HeldAndReleasedFacesDiffer)
{
    exec();
    EXPECT_TRUE(drawn("PRESS\nAND\nHOLD") || drawn("PRESS"));
    const int grey = count(0xD5D1D0u, 300, 150, 479, 329);
    EXPECT_GT(grey, 1000);
    picture("hold_button_released");
    press(390, 240);
    exec();
    EXPECT_TRUE(drawn("RELEASE"));
    EXPECT_GT(count(0x009600u, 300, 150, 479, 329), 0);
    EXPECT_LT(count(0xD5D1D0u, 300, 150, 479, 329), 100) << "no grey face left";
    picture("hold_button_held");
    release(390, 240);
    exec();
}

}  // namespace
