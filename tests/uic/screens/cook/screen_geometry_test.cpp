// The home screen as drawn, checked for clipping and overlap: in every vat
// view (powered off, melting, initialising, heating, ready, cooking, done)
// on a one-vat and on a split fryer, in every lane layout, with the header
// bar and the temperature display, every text fits its box at its font, no
// text lies under a window above it and every bitmap fits its window.
// Pictures of each view go to the test output directory.

#include "cook_fixture.h"

#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "testkit/screen_geometry.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the home screen may draw larger than its box, or under another
// window, on purpose, each with its reason ({text or bitmap name pattern,
// fault, reason}). Nothing at present: every fault the check found was
// mended on our side.
const std::vector<GeometryExemption> kExempt = {};

class ScreenGeometryTest : public CookTest {
protected:
    void TearDown() override
    {
        GUI_App_SetMenuLoaded(0);
        CookTest::TearDown();
    }

    // A fryer with products on every lane, every lane ready, the vat warm.
    void fryer(bool split, std::uint32_t basket_config, std::uint32_t lane_layout)
    {
        configure(split, basket_config, lane_layout);
        fill_library();
        set_param(BYPASSBUTTONENABLE_TYPE, 0);
        set_param(AIF_ATO_TEMPERATURE_DISPLAY, 1);
        set_param(MELT_BAND_TOP, 180);
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) set_param(static_cast<ParamId>(LANE_STATE_BASE + b), LANE_READY);
        GUI_App_SetMenuLoaded(1);
        gLaneProducts_InitLayout();
        vat_reading(0, 3500, 3500, 12);
        vat_reading(1, 3500, 3500, 12);
        start();
    }

    // Both vats (the one vat) in a view state.
    static void views(std::uint32_t state)
    {
        for (std::uint32_t v = 0; v < 2; ++v) gCookVATSpecific_SetVATState(v, state);
        UI_InvalidateScreen();
        settle();
    }

    struct LaneCode {
        std::uint32_t place;
        std::uint32_t code;
    };
    static void lanes(std::initializer_list<LaneCode> codes)
    {
        for (const LaneCode& l : codes)
            lane(gCook_PlaceToBasket(l.place), l.code, l.code == LANE_HOLD ? 275 : 95, 180);
        settle();
    }
    static void all_lanes(std::uint32_t code)
    {
        for (std::uint32_t b = 0; b < LANE_PLACES; ++b) lane(b, code, 0, 180);
        settle();
    }

    // The check, with a picture of the screen under the name.
    static void check(const std::string& name)
    {
        settle();
        write_png(name);
        const std::vector<std::string> faults = screen_geometry_faults(kExempt);
        std::string list;
        for (const std::string& f : faults) list += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << name << ":" << list;
    }

    // Every view of the vat(s), one picture each, the lanes going through
    // their codes as a cook does: `other` is a lane place of another group
    // (one vat) or of the other vat (split); `cancelled`, when not 0, a place
    // whose cook is cancelled and then runs on at low temperature.
    void every_view(const std::string& fryer_name, std::uint32_t other, std::uint32_t cancelled = 0)
    {
        // Switched off as a vat is in this view: the vat power keys hide.
        vat_reading(0, 1205, 3500, VAT_STATE_OFF);
        vat_reading(1, 1205, 3500, VAT_STATE_OFF);
        views(ngVAT_PoweredOff);
        check(fryer_name + "_off");
        vat_reading(0, 1205, 3500, 1);
        vat_reading(1, 1205, 3500, 1);
        views(ngVAT_MeltState);
        check(fryer_name + "_melt");
        views(ngVAT_InitState);
        check(fryer_name + "_init");
        vat_reading(0, 2400, 3500, 12);
        vat_reading(1, 2400, 3500, 12);
        views(ngVAT_CookState);
        all_lanes(LANE_PREHEAT);
        lanes({{other, LANE_HOLD_PREHEAT}, {0, LANE_HI_TEMP}});
        if (cancelled != 0) lanes({{cancelled, LANE_PREHEAT_LOW_ALARM}});
        check(fryer_name + "_heating");
        vat_reading(0, 3500, 3500, 12);
        vat_reading(1, 3500, 3500, 12);
        all_lanes(LANE_READY);
        check(fryer_name + "_ready");
        lanes({{0, LANE_COOKING_CANCELLABLE}, {other, LANE_COOKING_CANCELLABLE}, {other, LANE_SHAKE_CANCELLABLE}});
        if (cancelled != 0) {
            lanes({{cancelled, LANE_COOKING_CANCELLABLE}});
            gCook_LaneCancelPressed(cancelled);
            lanes({{cancelled, LANE_COOKING_LOW}});
        }
        check(fryer_name + "_cooking");
        lanes({{0, LANE_COOKING}, {0, LANE_DONE}, {other, LANE_SHAKE}, {other, LANE_DONE}, {other, LANE_HOLD}});
        check(fryer_name + "_done");
    }
};

// A one-vat fryer with four baskets of three lanes: places 0, 1, 6 and 7
// lie in different baskets.
TEST_F(ScreenGeometryTest, EveryViewOfAOneVatFryer)
{
    fryer(false, BASKET_CONFIG_ALL, 3);
    every_view("views_one_vat", 1, 6);
}

// A split fryer with one basket per vat: lane 0 in the left vat, lane 1 in
// the right.
TEST_F(ScreenGeometryTest, EveryViewOfASplitFryer)
{
    fryer(true, 1, 0);
    every_view("views_split", 1);
}

// The lanes of every lane layout, the product-set buttons of the layouts
// that have them, and a lane of each layout drawn big while it cooks.
TEST_F(ScreenGeometryTest, EveryLaneLayout)
{
    for (std::uint32_t layout = 0; layout <= 8; ++layout) {
        SCOPED_TRACE(layout);
        fryer(false, BASKET_CONFIG_ALL, layout);
        views(ngVAT_CookState);
        check("layout_" + std::to_string(layout) + "_ready");
        lanes({{0, LANE_COOKING_CANCELLABLE}});
        check("layout_" + std::to_string(layout) + "_cooking");
        UI_SwitchScreen(SCREEN_HOME);
        settle();
    }
}

// The header's temperature button shows the vat's temperatures over the
// powered-off view and over the lanes.
TEST_F(ScreenGeometryTest, TheTemperaturesShownByTheHeaderButton)
{
    set_param(TEMPERATURE_DISPLAY, 1);
    fryer(false, BASKET_CONFIG_ALL, 0);
    for (const std::uint32_t state : {ngVAT_PoweredOff, ngVAT_CookState}) {
        views(state);
        tap_widget(UI_HeaderBarButton(3));
        check(state == ngVAT_PoweredOff ? "temperatures_off" : "temperatures_cooking");
        tap_widget(UI_HeaderBarButton(3));
        settle();
    }
}

// The check itself, on a planted fault: a product name that just fits its
// lane's name box at the smallest text font passes; one character more is
// reported, by its text.
TEST_F(ScreenGeometryTest, ANameOneCharacterTooLongForItsBoxIsReported)
{
    constexpr int kNameBox = 110;  // the lane name's width
    fryer(false, BASKET_CONFIG_ALL, 0);
    views(ngVAT_CookState);
    std::string fits = "W";
    {
        GUI_ScopedLock lock;
        GUI_SetFont(GUI_TEXT_FONTS[0]);
        while (GUI_GetStringDistX((fits + "W").c_str()) <= kNameBox) fits += "W";
    }
    const std::string too_long = fits + "W";
    for (const std::string& name : {fits, too_long}) {
        NVM_productFieldSet(0, 0, name.c_str(), name.size());
        UI_InvalidateScreen();
        settle();
        ASSERT_TRUE(drawn(name));
        const std::vector<std::string> faults = screen_geometry_faults();
        if (name == fits) {
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_EQ(faults[0].rfind("text \"" + name + "\"", 0), 0u) << faults[0];
            const std::string smallest = std::to_string(GUI_GetYSizeOfFont(GUI_TEXT_FONTS[0]));
            EXPECT_NE(faults[0].find("does not fit at the " + smallest + "-pixel font"), std::string::npos) << faults[0];
            // An exemption forgives that fault of those texts only.
            EXPECT_TRUE(screen_geometry_faults({{"W+", "does not fit", "planted"}}).empty());
            EXPECT_EQ(screen_geometry_faults({{"W+", "under a window", "planted"}}).size(), 1u);
        }
    }
}

}  // namespace
