// The home screen repaints only what changed of its lanes and of its vat
// views' count-downs each second; the frame it leaves must be the one a
// whole redraw gives, through every step of a cook (start, count-down,
// shake alert, done, ready again) and through every kind of time a
// filtration or disposal panel counts down.

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "screens/cook/lanes/cook_lane_record.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/element_kinds.h"
#include "ui/gui_app_filtration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

// One lane's cook: it starts at `start` (seconds into the run) and lasts
// `total` seconds; the crew acknowledges the shake and the end after a few
// seconds each.
struct LaneCook {
    std::int32_t start;
    std::int32_t total;
};
constexpr std::int32_t kCancelWindow = 5;
constexpr std::int32_t kAlertSeconds = 3;

// The code and remaining time the lane sub-machine sends at second t; false
// while the lane is not cooking (it then sends nothing).
bool cook_at(const LaneCook& c, std::int32_t t, std::uint32_t* code, std::int32_t* remaining)
{
    const std::int32_t e = t - c.start;
    if (e < 0 || e > c.total + kAlertSeconds) return false;
    *remaining = std::max<std::int32_t>(c.total - e, 0);
    const std::int32_t shake = c.total / 2;
    if (e > c.total) {
        *code = LANE_READY;
    } else if (*remaining == 0) {
        *code = LANE_DONE;
    } else if (*remaining <= shake && *remaining > shake - kAlertSeconds) {
        *code = LANE_SHAKE;
    } else if (e < kCancelWindow) {
        *code = LANE_COOKING_CANCELLABLE;
    } else {
        *code = LANE_COOKING;
    }
    return true;
}

std::vector<LCD_PIXELINDEX> frame()
{
    const LCD_PIXELINDEX* f = GUI_GetDisplayFrame();
    return std::vector<LCD_PIXELINDEX>(f, f + static_cast<std::ptrdiff_t>(LCD_GetXSize()) * LCD_GetYSize());
}

// How a repainted frame differs from the whole redraw; "" when it does not.
std::string difference(const std::vector<LCD_PIXELINDEX>& repainted, const std::vector<LCD_PIXELINDEX>& whole)
{
    const auto diff = std::mismatch(repainted.begin(), repainted.end(), whole.begin());
    if (diff.first == repainted.end()) return "";
    const auto at = diff.first - repainted.begin();
    const auto count = std::inner_product(repainted.begin(), repainted.end(), whole.begin(), std::ptrdiff_t{0},
                                          std::plus<>(), std::not_equal_to<>());
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(at % LCD_GetXSize()) + ", " +
           std::to_string(at / LCD_GetXSize()) + ")";
}

class LaneRepaintTest : public CookTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    // The whole frame drawn again as the last pass drew it: every lane
    // button's paint flips its blink phase, so each is set one back first.
    static std::vector<LCD_PIXELINDEX> whole_redraw()
    {
        for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
            if (lane_button(place) != 0 && gLaneProducts_IsLaneHidden(place) == 0) cook_lane(place).blink_phase ^= 1;
        }
        WM_InvalidateWindow(WM_GetDesktopWindow());
        exec();
        return frame();
    }
};

TEST_P(LaneRepaintTest, TwelveLanesCookingRepaintAsAWholeRedrawDraws)
{
    configure(false, BASKET_CONFIG_ALL, GetParam());
    fill_library();
    for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
    start();
    view_cook(1);
    settle();

    std::vector<LaneCook> cooks;
    std::int32_t end = 0;
    for (std::int32_t b = 0; b < static_cast<std::int32_t>(LANE_PLACES); ++b) {
        cooks.push_back(LaneCook{b, 30 + 3 * b});
        end = std::max(end, b + 30 + 3 * b + kAlertSeconds + 1);
    }
    for (std::int32_t t = 0; t <= end; ++t) {
        tick(100);
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) {
            std::uint32_t code = 0;
            std::int32_t remaining = 0;
            if (!cook_at(cooks[b], t, &code, &remaining)) continue;
            lane(b, code, remaining, t == cooks[b].start ? cooks[b].total : 0);
        }
        exec();
        const std::vector<LCD_PIXELINDEX> repainted = frame();
        const std::string diff = difference(repainted, whole_redraw());
        if (!diff.empty()) {
            ADD_FAILURE() << "second " << t << ": " << diff;
            write_png("lane_repaint_whole");
            return;
        }
    }
}

// Lane layouts 0 and 3 give the two sizes of big lanes.
INSTANTIATE_TEST_SUITE_P(BigLaneSizes, LaneRepaintTest, ::testing::Values(0u, 3u));

// A panel of the vat views at a step that counts down, and how its machine
// sets the time.
struct CountingPanel {
    const char* name;
    void (*show)(std::uint8_t vat);
    void (*set_time)(std::uint8_t vat, std::uint32_t seconds);
};
const CountingPanel kCountingPanels[] = {
    {"auto filtration, draining", [](std::uint8_t v) { GUI_App_AutoFilter_Show(4, v); }, GUI_App_AutoFilter_SetTime},
    {"auto filtration, over its picture", [](std::uint8_t v) { GUI_App_AutoFilter_Show(45, v); },
     GUI_App_AutoFilter_SetTime},
    {"maintenance filtration", [](std::uint8_t v) { GUI_App_MaintFilter_Show(v, 9); }, GUI_App_MaintFilter_SetTime},
    {"disposal", [](std::uint8_t v) { GUI_App_Dispose_Show(v, 5); }, GUI_App_Dispose_SetTime},
    {"drain to pan", [](std::uint8_t v) { GUI_App_DrainToPan_Show(v, 5); }, GUI_App_DrainToPan_SetTime},
    {"fill from pan", [](std::uint8_t v) { GUI_App_FillFromPan_Show(2, v); }, GUI_App_FillFromPan_SetTime},
    {"pan to waste", [](std::uint8_t v) { GUI_App_PanToWaste_Show(4, v); }, GUI_App_PanToWaste_SetTime},
    {"deep clean", [](std::uint8_t v) { GUI_App_DeepClean_Show(v, 9); }, GUI_App_DeepClean_SetTime},
};

// Runs of seconds the boards send: the minutes' second digit turning, ten
// minutes becoming nine, the last seconds, no time known, times past what
// five characters hold and so shown in a smaller font, and several seconds
// set between two passes.
struct SecondsRun {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t step;
};
constexpr std::uint32_t kUnknown = 0x7FFF;
constexpr SecondsRun kRuns[] = {{605, 590, 1}, {62, 57, 1}, {12, 0, 1}, {kUnknown, kUnknown, 1}, {3, 3, 1},
                         {32766, 32760, 3}, {0xFFFFFFFF, 0xFFFFFFFD, 1}, {70000, 69990, 5}, {9, 6, 1}};

class VatCountDownRepaintTest : public CookTest, public ::testing::WithParamInterface<bool> {
protected:
    static std::vector<LCD_PIXELINDEX> whole_redraw()
    {
        WM_InvalidateWindow(WM_GetDesktopWindow());
        exec();
        return frame();
    }
    // Each run second by second (in its steps), the right vat's time a few
    // seconds off so that the two change different digits.
    static void count_down(const CountingPanel& left, std::uint8_t left_vat, const CountingPanel* right)
    {
        std::vector<LCD_PIXELINDEX> before = frame();
        for (const SecondsRun& run : kRuns) {
            for (std::uint32_t k = 0; k <= (run.from - run.to) / run.step; ++k) {
                const std::uint32_t s = run.from - k * run.step;
                left.set_time(left_vat, s);
                if (right != nullptr) right->set_time(1, s == kUnknown ? s : s > 0xFFFF ? s - 7 : s + 7);
                if (run.step > 1) left.set_time(left_vat, s - 1);  // two seconds before one pass
                exec();
                const std::vector<LCD_PIXELINDEX> repainted = frame();
                // Every second of the first run changes what the view shows.
                if (&run == &kRuns[0] && repainted == before) ADD_FAILURE() << s << " s: the count-down did not change";
                const std::string diff = difference(repainted, whole_redraw());
                if (!diff.empty()) {
                    ADD_FAILURE() << s << " s: " << diff;
                    write_png("vat_count_down_whole");
                    return;
                }
                before = repainted;
            }
        }
    }
};

TEST_P(VatCountDownRepaintTest, CountDownsRepaintAsAWholeRedrawDraws)
{
    const bool split = GetParam();
    constexpr std::size_t kCount = std::size(kCountingPanels);
    for (std::size_t i = 0; i < kCount; ++i) {
        const CountingPanel& left = kCountingPanels[i];
        // Each panel beside another one on a split fryer.
        const CountingPanel* right = split ? &kCountingPanels[(i + 1) % kCount] : nullptr;
        SCOPED_TRACE(std::string(left.name) + (right != nullptr ? std::string(" beside ") + right->name : ""));
        if (i > 0) {
            CookTest::TearDown();
            CookTest::SetUp();
        }
        configure(split, split ? 1 : BASKET_CONFIG_ALL, 0);
        fill_library();
        set_param(FILTER_LOCKOUT, 0);
        start();
        const std::uint8_t left_vat = split ? 0 : 1;
        left.show(left_vat);
        if (right != nullptr) right->show(1);
        left.set_time(left_vat, 1);
        if (right != nullptr) right->set_time(1, 1);
        settle();
        count_down(left, left_vat, right);
    }
}

INSTANTIATE_TEST_SUITE_P(SplitAndOneVat, VatCountDownRepaintTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Split" : "OneVat"; });

}  // namespace
