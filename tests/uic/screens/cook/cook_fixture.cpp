#include "cook_fixture.h"

#include "control/clock_ao.h"
#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "cook_test_icons.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/cook_vat_views.h"
#include "screens/cook/lane_config.h"
#include "screens/cook/lane_layout.h"
#include "screens/cook/lane_products.h"
#include "ui/desktop.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>
#include <filesystem>

namespace {

constexpr std::uint8_t kKeyRecorderPrio = 20;
constexpr std::size_t kKeyQueue = 32;

const std::array<const char*, 12> kNames = {"FRIES",   "NUGGETS", "FISH",     "CHICKEN", "ONION RINGS", "SHRIMP",
                                            "WEDGES",  "TENDERS", "FILLET",   "WINGS",   "CALAMARI",    "POPCORN"};

}  // namespace

QState KeyRecorder::initial(QEvt const*)
{
    subscribe(KEY_PRESS_SIG);
    return tran(&KeyRecorder::recording);
}

QState KeyRecorder::recording(QEvt const* e)
{
    if (e->sig == KEY_PRESS_SIG) {
        keys.push_back(static_cast<const KeyEvent*>(e)->key);
        return handled();
    }
    return super(&KeyRecorder::top);
}

void CookTest::SetUp()
{
    UiTest::SetUp();
    audio_fw_->start(keys_, kKeyRecorderPrio, kKeyQueue);
    audio_fw_->settle();
    set_param(TEMPERATURE_MODE, 1);  // degrees F
    set_param(LANE_ASSIGNMENT, 0);
    set_param(BASKET_CONFIG, BASKET_CONFIG_ALL);
    set_param(ENERGY_SAVING_ENABLE, 1);
    // A clock (not running) showing 14:25 on 10 March 2026.
    RTC_init();
    RTC_getAO()->setClock(ClockRecord{0, 25, 14, 10, 3, 26, 3});
}

void CookTest::configure(bool split, std::uint32_t basket_config, std::uint32_t lane_layout)
{
    set_param(VAT_LIB_SIZE, split ? 1 : 0);
    set_param(BASKET_CONFIG, basket_config);
    set_param(LANE_ASSIGNMENT, lane_layout);
    gLaneConf_LoadVatType();
    gCook_LoadBasketConfig();
    // As at a restart: the lane layout is read once.
    gLaneProducts_Reset();
}

void CookTest::fill_library(std::int32_t set_point)
{
    gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(kCookTestIconsCount);
    for (std::size_t i = 0; i < kCookTestIconsCount; ++i) {
        auto icon = plib_icon(gPLIBCBR_WkCpy, i);
        GUI_BITMAP_ToStream(kCookTestIcons[i].bitmap, icon.subspan(PLIB_ICON_DATA));
    }
    for (std::uint8_t p = 0; p < kNames.size(); ++p) {
        NVM_productFieldSet(0, p, kNames[p], std::char_traits<char>::length(kNames[p]));
        NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), p, static_cast<std::uint16_t>(set_point));
        NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTime), p, 180);
        NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::ImageIndex), p,
                                 static_cast<std::uint16_t>(p % kCookTestIconsCount));
        set_param(static_cast<ParamId>(LANE_PRODUCT_BASE + p), p);
    }
}

void CookTest::start()
{
    UI_StartDesktop();
    settle();
    trace_.clear();
}

void CookTest::settle()
{
    exec();
    tick(12);  // the home screen's refresh
    exec();
}

void CookTest::view_cook(std::uint32_t vat)
{
    gCookVATSpecific_SetCookState(vat);
}

void CookTest::lane(std::uint32_t basket, std::uint32_t code, std::int32_t remaining, std::int32_t total)
{
    if (total != 0) GUI_App_SetBasketLaneValue(basket, total);
    gCook_SetLaneRemainingTime(basket, remaining);
    gCook_SetLaneState(basket, code);
    gCook_InvalidateLaneButton(basket);
}

void CookTest::vat_reading(std::uint8_t vat, std::int16_t actual, std::int16_t set_point, std::uint8_t state)
{
    SIB_readingsStore(SIB_getAO(vat), actual, set_point, 0);
    VAT_stateSet(VAT_getAO(vat), state);
}

std::vector<std::string> CookTest::texts_in(const GUI_RECT& r)
{
    std::vector<std::string> out;
    for (const GUI_DrawnText& t : GUI_TestView_TextsIn(r)) out.push_back(t.text);
    return out;
}

bool CookTest::drawn(const std::string& text) { return GUI_TestView_FindText(text.c_str(), nullptr); }

WM_HWIN CookTest::lane_button(std::uint32_t place)
{
    const UiLaneButtonState* rec = UI_GetLaneButton(place);
    return rec != nullptr ? rec->widget : 0;
}

GUI_RECT CookTest::lane_area(std::uint32_t place)
{
    int x = 0;
    int y = 0;
    gCook_GetLanePlace(place, &x, &y);
    return GUI_RECT{x - 60, y - 20, x + 170, y + 320};
}

void CookTest::write_png(const std::string& name)
{
    std::filesystem::create_directories(UIC_TEST_OUTPUT_DIR);
    const std::string path = std::string(UIC_TEST_OUTPUT_DIR) + "/" + name + ".png";
    ASSERT_EQ(GUI_WritePNG(path.c_str()), 1) << path;
}

std::vector<std::uint32_t> CookTest::published_keys()
{
    audio_fw_->settle();
    std::vector<std::uint32_t> out;
    out.swap(keys_.keys);
    return out;
}
