// The touch calibration: the solve for exact and affinely distorted raw
// points, three points on one line, the question and its two answers.

#include "ui_fixture.h"

#include "gui/test_view.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "ui/header_bar.h"
#include "ui/touch_cal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr std::array<std::array<int, 2>, 3> kTargets = {{{20, 20}, {780, 460}, {400, 100}}};

// The routine draws on the desktop: the screen windows are hidden, as
// before the screens exist.
class TouchCalTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        WM_HideWindow(main_window());
        if (UI_HeaderBarWindow() != 0) WM_HideWindow(UI_HeaderBarWindow());
        exec();
    }

    // The three targets answered with the raw points a mapping gives.
    static void feed(const std::function<std::array<int, 2>(int, int)>& raw)
    {
        gTouchCal_Restart();
        ASSERT_EQ(gTouchCal_GetStep(), 1u);
        for (const auto& t : kTargets) {
            gTouchCal_Step();  // the target drawn
            const auto r = raw(t[0], t[1]);
            gTouchCal_SetRawPoint(r[0], r[1]);
            gTouchCal_Step();  // painted over, the next step
        }
    }
    static float stored(ParamId id)
    {
        float v = -1.0f;
        NVM_paramGet(id, &v);
        return v;
    }
    static void answer(int id)
    {
        const auto button = static_cast<WM_HWIN>(gTouchCal_ButtonHandle(id));
        ASSERT_NE(button, 0);
        tap_widget(button);
        exec();
    }
};

// Raw points from several affine distortions map back onto the targets.
TEST_F(TouchCalTest, TheSolveUndoesAnAffineDistortion)
{
    struct Case {
        const char* what;
        std::function<std::array<int, 2>(int, int)> raw;
    };
    const std::vector<Case> cases = {
        {"exact", [](int x, int y) { return std::array<int, 2>{x, y}; }},
        {"scaled and shifted", [](int x, int y) { return std::array<int, 2>{2 * x + 100, 3 * y + 50}; }},
        {"axes swapped", [](int x, int y) { return std::array<int, 2>{y + 7, 4000 - x}; }},
        {"sheared", [](int x, int y) { return std::array<int, 2>{x + y / 2, y - x / 4 + 300}; }},
    };
    for (const Case& c : cases) {
        feed(c.raw);
        ASSERT_EQ(gTouchCal_GetStep(), TOUCH_CAL_COMPUTE) << c.what;
        EXPECT_EQ(gTouchCal_Step(), TOUCH_CAL_QUESTION) << c.what;
        const auto k = gTouchCal_GetCoefficients();
        for (const auto& t : kTargets) {
            const auto r = c.raw(t[0], t[1]);
            const float sx = k[0] * static_cast<float>(r[0]) + k[2] * static_cast<float>(r[1]) + k[4];
            const float sy = k[1] * static_cast<float>(r[0]) + k[3] * static_cast<float>(r[1]) + k[5];
            EXPECT_NEAR(sx, static_cast<float>(t[0]), 0.05f) << c.what;
            EXPECT_NEAR(sy, static_cast<float>(t[1]), 0.05f) << c.what;
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stored(static_cast<ParamId>(TOUCH_CAL_AX + i)), k[i]) << c.what << i;
    }
    // Raw equal to screen: the identity.
    feed([](int x, int y) { return std::array<int, 2>{x, y}; });
    gTouchCal_Step();
    const auto k = gTouchCal_GetCoefficients();
    EXPECT_FLOAT_EQ(k[0], 1.0f);
    EXPECT_FLOAT_EQ(k[3], 1.0f);
    EXPECT_NEAR(k[1], 0.0f, 1e-6);
    EXPECT_NEAR(k[2], 0.0f, 1e-6);
    EXPECT_NEAR(k[4], 0.0f, 1e-4);
    EXPECT_NEAR(k[5], 0.0f, 1e-4);
}

// Three raw points on one line have no mapping: the cleared coefficients
// are stored, the targets start again and the question never comes.
TEST_F(TouchCalTest, PointsOnOneLineStartTheTargetsAgain)
{
    for (int i = 0; i < 6; ++i) {
        const float v = 9.0f;
        NVM_paramSet(static_cast<ParamId>(TOUCH_CAL_AX + i), &v);
    }
    feed([](int x, int) { return std::array<int, 2>{x, 2 * x}; });
    EXPECT_EQ(gTouchCal_Step(), 1u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stored(static_cast<ParamId>(TOUCH_CAL_AX + i)), 0.0f) << i;
    EXPECT_EQ(gTouchCal_ButtonHandle(TOUCH_CAL_ACCEPT_ID), 0u);
    EXPECT_EQ(NVM_paramGetValue(TOUCH_CALIBRATED), 0u);
    // A raw point while no target waits is ignored.
    gTouchCal_SetRawPoint(5, 5);
    EXPECT_EQ(gTouchCal_GetStep(), 1u);
}

// The routine run by its owner's thread: the screen shows the target and
// the question; refusing stores no flag, accepting sets it.
TEST_F(TouchCalTest, TheQuestionDecidesTheCalibratedFlag)
{
    for (const int id : {TOUCH_CAL_REFUSE_ID, TOUCH_CAL_ACCEPT_ID}) {
        set_param(TOUCH_CALIBRATED, 0);
        // Left at the question by the last round, so the start is seen.
        feed([](int x, int y) { return std::array<int, 2>{x, y}; });
        ASSERT_EQ(gTouchCal_GetStep(), TOUCH_CAL_COMPUTE);
        std::thread owner([] { gTouchCal_Run(); });
        while (gTouchCal_GetStep() != 1) std::this_thread::yield();
        gTouchCal_Step();
        if (id == TOUCH_CAL_REFUSE_ID) {
            GUI_DrawnText prompt{};
            EXPECT_EQ(GUI_TestView_FindText("PRESS THE CROSS HAIR TO PERFORM TOUCH CALIBRATION", &prompt), false);
            gTouchCal_Step();
            EXPECT_TRUE(GUI_TestView_FindText("PRESS THE CROSS HAIR TO PERFORM TOUCH CALIBRATION", &prompt));
            picture("touch_calibration_target");
        }
        for (std::size_t t = 0; t < kTargets.size(); ++t) {
            if (t > 0) gTouchCal_Step();
            gTouchCal_SetRawPoint(kTargets[t][0] * 2, kTargets[t][1] * 2);
            gTouchCal_Step();
        }
        EXPECT_EQ(gTouchCal_Step(), TOUCH_CAL_QUESTION);
        EXPECT_EQ(gTouchCal_Step(), TOUCH_CAL_QUESTION);
        GUI_DrawnText question{};
        EXPECT_TRUE(GUI_TestView_FindText("SAVE THE CALIBRATED TOUCH POINTS ?", &question));
        if (id == TOUCH_CAL_REFUSE_ID) picture("touch_calibration_question");
        answer(id);
        owner.join();
        EXPECT_EQ(gTouchCal_ButtonHandle(TOUCH_CAL_ACCEPT_ID), 0u);
        EXPECT_EQ(gTouchCal_GetStep(), id == TOUCH_CAL_ACCEPT_ID ? TOUCH_CAL_SAVED : TOUCH_CAL_REFUSED);
        EXPECT_EQ(NVM_paramGetValue(TOUCH_CALIBRATED), id == TOUCH_CAL_ACCEPT_ID ? 1u : 0u);
        // The coefficients written at the solve stay, refused or not.
        EXPECT_FLOAT_EQ(stored(TOUCH_CAL_AX), 0.5f);
    }
    // Calibrated already: nothing runs.
    gTouchCal_Run();
    EXPECT_EQ(gTouchCal_GetStep(), TOUCH_CAL_SAVED);
}

}  // namespace
