#pragma once
// A started kit on a fresh install root with a frame file for the panel;
// UTF-8 text and the test view on.

#include "gui/gui.h"
#include "gui/test_view.h"
#include "gui/wm.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Frame pixel at screen coordinates.
    static LCD_PIXELINDEX px(int x, int y);
    static LCD_PIXELINDEX idx(GUI_COLOR c) { return GUI_Color2Index(c); }
    // Number of frame pixels of the colour inside the rectangle (screen, inclusive).
    static int count(GUI_COLOR c, int x0, int y0, int x1, int y1);
    static void press(int x, int y);
    static void release(int x, int y);
    static void tap(int x, int y);

    TempRoot root_;
};
