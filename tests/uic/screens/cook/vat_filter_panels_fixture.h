#pragma once
// The filtration panels of the vat views under test: the home screen started
// for a fryer's shape with filtration allowed, the step tables' case shape,
// and the checks that a view stays inside its area with nothing drawn over
// its texts or pictures.

#include "cook_fixture.h"

#include "can/can_dispatch.h"
#include "can/reliable_messages.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "screens/settings/widgets/hold_button.h"
#include "ui/gui_app.h"
#include "ui/deferred_action.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_upgrade.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"
#include "gui/test_view.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/screen_geometry.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace filter_panels_test {

using Elements = std::vector<std::uint32_t>;

class FilterPanelsTest : public CookTest {
protected:
    void start_fryer(Fryer f)
    {
        configure(f);
        fill_library();
        set_param(FILTER_LOCKOUT, 0);
        set_param(FRYER_TYPE, 0);
        set_param(SEDIMENT_TRAY, 0);
        start();
    }
    void restart(Fryer f)
    {
        CookTest::TearDown();
        CookTest::SetUp();
        start_fryer(f);
    }
    static std::string text(std::uint16_t id) { return UI_GetText(id); }
};

// What the home screen's views may use: below the header, above the bottom
// bar (screen 64: below its title); a split fryer's vat has its half.
inline constexpr int kBodyTop = 45;
inline constexpr int kScreen64Top = 70;
inline constexpr int kBodyBottom = 410;

GUI_RECT view_area(Fryer f);

// Rectangles of VatSubView::screen_rect: x1 and y1 one past the edge.
bool inside(const GUI_RECT& outer, const GUI_RECT& r);
bool overlap(const GUI_RECT& a, const GUI_RECT& b);
std::string str(const GUI_RECT& r);

// As drawn inside area (screen, one past the edge): every text fits its box
// at its font, and no text's ink or picture lies on a picture of another
// window (an arrow's) or under a picture at all.
void expect_drawn_uncovered(const GUI_RECT& area);

// A step's elements and its one text, for the views with a single text element.
struct TextCase {
    std::uint32_t step;
    Elements shown;
    std::uint16_t text;  // 0: the text element hidden
};

}  // namespace filter_panels_test
