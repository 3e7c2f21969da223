// A test screen written as a PNG for people to look at: a button, an edit
// field, rounded rectangles, a filled ring and texts in three languages.

#include "gui_fixture.h"

#include "gui/button.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "gui/progbar.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

void ring(int cx, int cy, int percent)
{
    // 28 bars around the centre, the first at twelve o'clock, clockwise.
    constexpr GUI_POINT bar[4] = {{72, -4}, {97, -4}, {97, 4}, {72, 4}};
    // For 0 or more percent at least one bar is filled: 40 gives 40 * 28 / 100 + 1 = 12 bars and
    // 99 gives all 28, while 100 wraps to 0 and so to a single bar.
    const int lit = (percent % 100) * 28 / 100 + 1;
    for (int i = 0; i < 28; ++i) {
        GUI_POINT seg[4];
        // The bar shape lies to the right of the origin, at three o'clock, so 90 degrees takes it
        // to the top. Each step subtracts 360 / 28 degrees; at i = 7 the angle is 0 and the bar
        // stays at three o'clock.
        const double deg = 90.0 - i * 360.0 / 28;
        GUI_RotatePolygon(seg, bar, 4, static_cast<float>(deg * std::numbers::pi / 180.0));
        if (i < lit) {
            GUI_SetColor(0x0000FF);
            GUI_FillPolygon(seg, 4, cx, cy);
        } else {
            GUI_SetColor(GUI_BLACK);
            GUI_DrawPolygon(seg, 4, cx, cy);
        }
    }
}

void desktop(WM_MESSAGE* msg)
{
    // Only painting is replaced; the other messages keep the default handling of the window
    // manager.
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(0x734218);
    GUI_FillRect(0, 0, 799, 40);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font24);
    // Transparent mode leaves the filled bar visible behind the title. It is not changed again in
    // this callback, so START and the count-downs rely on it too.
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT title{0, 0, 799, 40};
    GUI_DispStringInRect("ALL RECIPES", &title, GUI_TA_HCENTER | GUI_TA_VCENTER);

    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font20);
    GUI_DispStringAt("English: PREHEAT 350 °F … “DROP” – ∞", 20, 60);
    GUI_DispStringAt("Русский: ПОДОГРЕВ, ФИЛЬТРАЦИЯ МАСЛА", 20, 90);
    GUI_DispStringAt("日本語: 予熱中です。油をろ過してください", 20, 120);
    GUI_SetFont(&GUI_Font14);
    GUI_DispStringAt("Français: préchauffage, Čeština: čištění, Polski: łódź", 20, 150);

    // Rounded rectangles: outlined radius 3 and 50, filled radius 10.
    GUI_SetColor(GUI_BLACK);
    GUI_SetPenSize(1);
    GUI_DrawRoundedRect(20, 180, 220, 260, 3);
    GUI_DrawRoundedRect(240, 180, 440, 300, 50);
    GUI_SetColor(0x009600);
    GUI_FillRoundedRect(20, 280, 220, 340, 10);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font30);
    const GUI_RECT r{20, 280, 220, 340};
    GUI_DispStringInRect("START", &r, GUI_TA_CENTER);

    // A lane: the ring around a white disc with the count-down.
    ring(600, 260, 40);
    GUI_SetColor(GUI_BLACK);
    // A white disc of radius 67 over a black one of 69 leaves a thin black rim. Both stay inside
    // the bars, which begin 72 pixels from the centre.
    GUI_FillCircle(600, 260, 69);
    GUI_SetColor(GUI_WHITE);
    GUI_FillCircle(600, 260, 67);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font40);
    // The rectangle is centred on 600, 260, the centre of the ring, so the centred text sits in
    // the middle of the disc.
    const GUI_RECT lane{500, 160, 700, 360};
    GUI_DispStringInRect("02:35", &lane, GUI_TA_CENTER);

    GUI_SetFont(&GUI_FontCountdown);
    GUI_SetColor(0x0000FF);
    const GUI_RECT cd{460, 370, 760, 479};
    GUI_DispStringInRect("12:34", &cd, GUI_TA_CENTER);

    GUI_SetColor(GUI_BLACK);
    GUI_SetPenSize(2);
    GUI_DrawLine(20, 360, 440, 420);
    GUI_FillEllipse(330, 440, 100, 20);
}

}  // namespace

TEST_F(GuiTest, TestScreenIsWrittenAsPng)
{
    // The callback has to be in place before the GUI_Exec below, which paints the desktop and the
    // three widgets in one pass. The pictures are taken from the frame after that pass.
    WM_SetCallback(WM_HBKWIN, desktop);
    const BUTTON_Handle b = BUTTON_CreateEx(20, 380, 180, 60, WM_HBKWIN, WM_CF_SHOW, 0, 100);
    BUTTON_SetText(b, "OK / ДА / はい");
    BUTTON_SetFont(b, &GUI_Font20);
    const EDIT_Handle e = EDIT_CreateEx(240, 320, 200, 50, WM_HBKWIN, WM_CF_SHOW, 0, 101, 10);
    EDIT_SetFont(e, &GUI_Font24);
    EDIT_SetText(e, "1234");
    WM_SetFocus(e);
    const PROGBAR_Handle p = PROGBAR_CreateEx(460, 50, 320, 30, WM_HBKWIN, WM_CF_SHOW, 0, 102);
    PROGBAR_SetValue(p, 65);
    EXPECT_EQ(GUI_Exec(), 1);

    const char* dir = std::getenv("UIC_PNG_DIR");
    // Without UIC_PNG_DIR the pictures go below the temporary root of the test.
    const std::string path = std::string(dir != nullptr ? dir : root_.path().c_str()) + "/gui_test_screen.png";
    ASSERT_EQ(GUI_WritePNG(path.c_str()), 1);
    // The bars reach 97 pixels from the centre, which is 503 to 697 across and 163 to 357 down, so
    // the cut-out holds the whole ring with a margin.
    const GUI_RECT lane{490, 150, 710, 370};
    ASSERT_EQ(GUI_WritePNGEx((path + ".ring.png").c_str(), &lane, 3), 1);
    const GUI_RECT text{10, 55, 450, 170};
    ASSERT_EQ(GUI_WritePNGEx((path + ".text.png").c_str(), &text, 2), 1);
    // One text each from the desktop, the button and the edit field shows that all three were
    // really painted; how they look is left to the person who opens the picture.
    EXPECT_TRUE(GUI_TestView_FindText("ALL RECIPES", nullptr));
    EXPECT_TRUE(GUI_TestView_FindText("OK / ДА / はい", nullptr));
    EXPECT_TRUE(GUI_TestView_FindText("1234", nullptr));
}
