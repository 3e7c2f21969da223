// Screens by request: only with the setting, only a screen id, and the
// request is used once.

#include "ui_fixture.h"

#include "ui/screen_request.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

class ScreenRequestTest : public UiHomeTest {
protected:
    void SetUp() override
    {
        UiHomeTest::SetUp();
        root_.mkdir("/tmp");
        ::setenv("UIC_SCREEN_REQUESTS", "1", 1);
        UI_ScreenRequestInit();
    }
    void TearDown() override
    {
        ::unsetenv("UIC_SCREEN_REQUESTS");
        UI_ScreenRequestInit();
        UiHomeTest::TearDown();
    }
    void poll(const std::string& request)
    {
        root_.write(SCREEN_REQUEST_PATH, request);
        UI_ScreenRequestPoll();
        exec();
    }
    ScopedScreenHandler s19_{SCREEN_DATE_TIME, recording_handler<SCREEN_DATE_TIME>};
};

TEST_F(ScreenRequestTest, OnlyAScreenIdSwitchesAndTheRequestIsUsedOnce)
{
    for (const char* refused : {"\n", "abc", "19x", "-5", "1000", "143", "19\n\n", " 19"}) {
        poll(refused);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << refused;
        EXPECT_FALSE(root_.exists(SCREEN_REQUEST_PATH)) << refused;
    }
    poll("19\n");
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
    EXPECT_EQ(received(SCREEN_DATE_TIME, UI_EVT_ENTER).size(), 1u);
    UI_ScreenRequestPoll();
    EXPECT_EQ(received(SCREEN_DATE_TIME, UI_EVT_ENTER).size(), 1u);
    poll("3");
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

// A writer such as `echo 19 > request` creates the file empty and then writes
// it: a poll that falls between the two leaves the file for the next one, so
// the request is not lost.
TEST_F(ScreenRequestTest, ARequestCaughtHalfWrittenIsTakenAtTheNextPoll)
{
    const std::string path = root_.host(SCREEN_REQUEST_PATH);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    UI_ScreenRequestPoll();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    ASSERT_EQ(::write(fd, "19\n", 3), 3);
    ::close(fd);
    UI_ScreenRequestPoll();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
    EXPECT_FALSE(root_.exists(SCREEN_REQUEST_PATH));
}

TEST_F(ScreenRequestTest, WithoutTheSettingNothingIsRead)
{
    ::unsetenv("UIC_SCREEN_REQUESTS");
    UI_ScreenRequestInit();
    poll("19\n");
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_TRUE(root_.exists(SCREEN_REQUEST_PATH));
}

}  // namespace
