/*
 * Gives each test a started GUI on a zeroed frame file and turns pointer positions into finished
 * GUI passes. A press or release stores one pointer state and runs GUI_Exec before it returns, so
 * a test can look at the result at once. Pixel checks read the display frame itself, in screen
 * coordinates.
 */
#include "gui_fixture.h"

#include "platform/display.h"

#include <vector>

void GuiTest::SetUp()
{
    root_.write_bytes("/dev/fb0", std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
    ASSERT_EQ(GUI_Init(), 0);
    ASSERT_NE(GUI_GetDisplayFrame(), nullptr);
    GUI_UC_SetEncodeUTF8();
    GUI_TestView_Enable(1);
    // Empties the pointer queue, so that the first pass of a test sees only the states the test
    // stores.
    while (GUI_PID_GetQueuedState(nullptr) != 0) {
    }
}

void GuiTest::TearDown()
{
    GUI_TestView_Enable(0);
    GUI_TestView_SetTimeSource(nullptr);
    display_close();
}

LCD_PIXELINDEX GuiTest::px(int x, int y) { return GUI_GetDisplayFrame()[y * GUI_XSIZE + x]; }

int GuiTest::count(GUI_COLOR c, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) n += px(x, y) == GUI_Color2Index(c) ? 1 : 0;
    }
    return n;
}

namespace {
void pointer(int x, int y, std::uint8_t pressed)
{
    GUI_PID_STATE s;
    s.x = x;
    s.y = y;
    s.Pressed = pressed;
    GUI_PID_StoreState(&s);
    GUI_Exec();
}
}  // namespace

void GuiTest::press(int x, int y) { pointer(x, y, 1); }

void GuiTest::release(int x, int y) { pointer(x, y, 0); }

void GuiTest::tap(int x, int y)
{
    press(x, y);
    release(x, y);
}
