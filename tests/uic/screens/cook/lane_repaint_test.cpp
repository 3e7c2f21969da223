// The home screen repaints only what changed of its lanes each second; the
// frame it leaves must be the one a whole redraw gives, through every step
// of a cook: start, count-down, shake alert, done, ready again.

#include "cook_fixture.h"

#include "params/param_ids.h"
#include "screens/cook/cook_lane_record.h"
#include "screens/cook/cook_lanes.h"
#include "screens/cook/lane_layout.h"
#include "screens/cook/lane_products.h"
#include "ui/element_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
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
        const std::vector<LCD_PIXELINDEX> whole = whole_redraw();
        const auto diff = std::mismatch(repainted.begin(), repainted.end(), whole.begin());
        if (diff.first != repainted.end()) {
            const auto at = diff.first - repainted.begin();
            const auto count = std::inner_product(repainted.begin(), repainted.end(), whole.begin(), std::ptrdiff_t{0},
                                                  std::plus<>(), std::not_equal_to<>());
            ADD_FAILURE() << "second " << t << ": " << count << " pixels differ, the first at (" << at % LCD_GetXSize()
                          << ", " << at / LCD_GetXSize() << ")";
            write_png("lane_repaint_whole");
            return;
        }
    }
}

// Lane layouts 0 and 3 give the two sizes of big lanes.
INSTANTIATE_TEST_SUITE_P(BigLaneSizes, LaneRepaintTest, ::testing::Values(0u, 3u));

}  // namespace
