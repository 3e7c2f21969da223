/*
 * Drives the cook screen from a test and reads back what it drew. SetUp starts the board and vat
 * objects and sets default parameters; a test then picks a fryer with configure(), may fill the
 * product library, and calls start() to bring up the desktop. After that lane(), vat_reading() and
 * valve_status() feed in changes, settle() or redraw() lets the screen take them, and the query
 * helpers inspect the texts, elements and keys that result.
 */
#include "cook_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "cook_test_icons.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "ui/desktop.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>

namespace {

constexpr std::uint8_t kKeyRecorderPrio = 20;
constexpr std::size_t kKeyQueue = 32;
// The vat stack's objects at their places in the start table.
constexpr std::uint8_t kSib0Prio = 3;
constexpr std::uint8_t kSib1Prio = 4;
constexpr std::uint8_t kVibPrio = 5;
constexpr std::uint8_t kVat1Prio = 7;
constexpr std::uint8_t kVat0Prio = 8;
constexpr std::size_t kObjectQueue = 60;
// The busy-flag kinds of the vats: vat 0, vat 1 of a split fryer, the one vat.
constexpr std::uint32_t kBusyLeft = 2;
constexpr std::uint32_t kBusyRight = 1;
constexpr std::uint32_t kBusyFull = 0;

const std::array<const char*, 12> kNames = {"FRIES",   "NUGGETS", "FISH",     "CHICKEN", "ONION RINGS", "SHRIMP",
                                            "WEDGES",  "TENDERS", "FILLET",   "WINGS",   "CALAMARI",    "POPCORN"};

}  // namespace

QState KeyRecorder::initial(QEvt const*)
{
    // Subscribing in the initial transition means the recorder receives keys from its start on,
    // and SetUp starts it before a test can bring up the desktop.
    subscribe(KEY_PRESS_SIG);
    return tran(&KeyRecorder::recording);
}

QState KeyRecorder::recording(QEvt const* e)
{
    if (e->sig == KEY_PRESS_SIG) {
        // The framework recycles an event after it has been handled, so the key number is copied
        // and the pointer is not kept.
        keys.push_back(static_cast<const KeyEvent*>(e)->key);
        return handled();
    }
    return super(&KeyRecorder::top);
}

void CookTest::SetUp()
{
    // The base fixture goes first, because the starts below need its framework object.
    UiTest::SetUp();
    audio_fw_->start(keys_, kKeyRecorderPrio, kKeyQueue);
    audio_fw_->start(sib0_, kSib0Prio, kObjectQueue);
    audio_fw_->start(sib1_, kSib1Prio, kObjectQueue);
    audio_fw_->start(vib_, kVibPrio, kObjectQueue);
    audio_fw_->start(vat1_, kVat1Prio, kObjectQueue);
    audio_fw_->start(vat0_, kVat0Prio, kObjectQueue);
    audio_fw_->settle();
    set_param(TEMPERATURE_MODE, 1);  // degrees F
    set_param(LANE_ASSIGNMENT, 0);
    set_param(BASKET_CONFIG, BASKET_CONFIG_ALL);
    set_param(ENERGY_SAVING_ENABLE, 1);
    // A clock (not running) showing 14:25 on 10 March 2026.
    RTC_init();
    // The fields run seconds, minutes, hours, day, month and two-digit year before the last one.
    RTC_getAO()->setClock(ClockRecord{0, 25, 14, 10, 3, 26, 3});
}

const char* name(Fryer f) { return f == Fryer::left ? "left" : f == Fryer::right ? "right" : "full"; }

void CookTest::configure(bool split, std::uint32_t basket_config, std::uint32_t lane_layout)
{
    // The parameters are written before the load calls below, which take the vat type and basket
    // configuration from them. Setting a parameter without its load call leaves the screen on the
    // old shape.
    set_param(VAT_LIB_SIZE, split ? 1 : 0);
    set_param(BASKET_CONFIG, basket_config);
    set_param(LANE_ASSIGNMENT, lane_layout);
    gLaneConf_LoadVatType();
    gCook_LoadBasketConfig();
    // As at a restart: the lane layout is read once.
    gLaneProducts_Reset();
}

// Left and right give the same split fryer with configuration 1. The full shape alone gives an
// unsplit vat with all baskets.
void CookTest::configure(Fryer f) { configure(f != Fryer::full, f == Fryer::full ? BASKET_CONFIG_ALL : 1, 0); }

void CookTest::fill_library(std::int32_t set_point)
{
    // The icon count and pictures go straight into the library's working copy, while names and
    // values below go through the field setters.
    gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS] = static_cast<std::uint8_t>(kCookTestIconsCount);
    for (std::size_t i = 0; i < kCookTestIconsCount; ++i) {
        auto icon = plib_icon(gPLIBCBR_WkCpy, i);
        GUI_BITMAP_ToStream(kCookTestIcons[i].bitmap, icon.subspan(PLIB_ICON_DATA));
    }
    // The image index wraps at the icon count: with 5 icons, say, product 7 would get icon 2.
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
    // Drops the traces of the start-up, so that a test sees just what its own steps cause.
    trace_.clear();
}

void CookTest::settle()
{
    // The first pass handles what is waiting, the ticks let the short timers expire, and the
    // second pass paints what those timers changed.
    exec();
    tick(12);  // the home screen's refresh
    exec();
}

void CookTest::redraw()
{
    UI_InvalidateScreen();
    settle();
}

std::vector<std::uint32_t> CookTest::shown(const VatSubView& view, std::uint32_t index)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < view.table().count; ++e) {
        // The result holds element numbers in ascending order, so a test can compare it with a
        // plain list.
        if (view.hidden(index, e) == 0) out.push_back(e);
    }
    return out;
}

void CookTest::view_cook(std::uint32_t vat)
{
    gCookVATSpecific_SetCookState(vat);
}

void CookTest::lane(std::uint32_t basket, std::uint32_t code, std::int32_t remaining, std::int32_t total)
{
    // A total of 0, the default, leaves the lane's earlier total in place. The remaining time has
    // no such exception and is set to 0 when left out.
    if (total != 0) GUI_App_SetBasketLaneValue(basket, total);
    gCook_SetLaneRemainingTime(basket, remaining);
    gCook_SetLaneState(basket, code);
    // The redraw is asked for last, when the times and the code are already in place.
    gCook_InvalidateLaneButton(basket);
}

void CookTest::vat_reading(std::uint8_t vat, std::uint16_t actual, std::uint16_t set_point, std::uint8_t state)
{
    // Any vat other than the left one uses the second board, which is also the board of a full
    // fryer.
    SibBoard& sib = vat == VAT_ID_LEFT ? sib0_ : sib1_;
    sib.imageSet(sib::IN_TEMPERATURE, actual);
    sib.setPointStore(set_point);
    // States other than the two cooking ones leave the busy flag as an earlier call set it.
    if (state == VAT_STATE_COOKING_BUSY || state == VAT_STATE_COOKING) {
        // The kind depends on the loaded vat type, so configure() has to come first. Vat 1 sets
        // kind 1 on a split fryer but kind 0 on a full one.
        const std::uint32_t kind = vat == VAT_ID_LEFT ? kBusyLeft : gLaneConf_IsSplitVat() != 0 ? kBusyRight : kBusyFull;
        GUI_App_SetBusyFlag(kind, state == VAT_STATE_COOKING_BUSY ? 1 : 0);
    }
    // The state follows the readings and the flag, so that they already fit it.
    VAT_stateSet(VAT_getAO(vat), state);
}

void CookTest::valve_status(std::uint8_t valve, std::uint16_t status)
{
    vib_.imageSet(static_cast<std::uint16_t>(vib::REG_VALVE_STATUS + valve), status);
}

std::size_t CookTest::vat_posts(std::uint8_t vat) { return (vat == VAT_ID_LEFT ? vat0_ : vat1_).queueLength(); }

std::vector<std::string> CookTest::texts_in(const GUI_RECT& r)
{
    std::vector<std::string> out;
    for (const GUI_DrawnText& t : GUI_TestView_TextsIn(r)) out.push_back(t.text);
    return out;
}

bool CookTest::drawn(const std::string& text) { return GUI_TestView_FindText(text.c_str(), nullptr); }

bool CookTest::shows(std::uint16_t text_id)
{
    // The text is cut at its first line break, and a text without one is kept whole. The search
    // then accepts it anywhere inside a drawn string.
    std::string t = UI_GetText(text_id);
    t = t.substr(0, t.find('\n'));
    for (const GUI_DrawnText& d : GUI_TestView_Texts())
        if (d.text.find(t) != std::string::npos) return true;
    return false;
}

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
    // The rectangle is 230 wide and 340 high, with margins left of and above the lane's origin.
    return GUI_RECT{x - 60, y - 20, x + 170, y + 320};
}

std::vector<std::uint32_t> CookTest::published_keys()
{
    // Keys still queued for the recorder must reach it before the list is taken. The swap then
    // empties the recorder for the next call.
    audio_fw_->settle();
    std::vector<std::uint32_t> out;
    out.swap(keys_.keys);
    return out;
}
