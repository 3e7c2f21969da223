// The fry home screen: its handler, containers, lane places and sub-layouts,
// painting, the temperature-display toggle and the power-key actions.

#include "screens/cook/cook_screen.h"

#include "can/can_send.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "platform/byte_order.h"
#include "platform/os_layer.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lane_record.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/picture_button.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"
#include "screens/cook/cook_images.h"

#include <algorithm>
#include <array>

namespace {

// ---- places -----------------------------------------------------------------------

struct Point {
    // A pixel position on the screen, or an offset from a lane's origin, depending on the table
    // that holds it.
    std::int16_t x;
    std::int16_t y;
};
// Marks a place that does not exist; cook_place_lane tests only x for it.
constexpr std::int16_t kNone = -1;
constexpr std::int16_t kTop = 50;
constexpr std::int16_t kRow2 = 160;
constexpr std::int16_t kRow3 = 270;

// Small places by lane layout family (the one-basket layout uses the
// two-basket places); lanes 7, 9, 11 of the three-basket layouts have none.
constexpr std::array<Point, LANE_PLACES> kSmallFour = {{{50, kTop}, {233, kTop}, {50, kRow2}, {233, kRow2},
                                                        {50, kRow3}, {233, kRow3}, {432, kTop}, {632, kTop},
                                                        {432, kRow2}, {632, kRow2}, {432, kRow3}, {632, kRow3}}};
constexpr std::array<Point, LANE_PLACES> kSmallThree = {{{125, kTop}, {362, kTop}, {125, kRow2}, {362, kRow2},
                                                         {125, kRow3}, {362, kRow3}, {600, kTop}, {kNone, kNone},
                                                         {600, kRow2}, {kNone, kNone}, {600, kRow3}, {kNone, kNone}}};
constexpr std::array<Point, LANE_PLACES> kSmallTwo = {{{50, kTop}, {233, kTop}, {50, kRow2}, {233, kRow2},
                                                       {50, kRow3}, {233, kRow3}, {416, kTop}, {599, kTop},
                                                       {416, kRow2}, {599, kRow2}, {416, kRow3}, {599, kRow3}}};

// Configurations 0..3 keep their own places, small or big (split / one-vat).
struct ConfigPlaces {
    std::uint32_t lanes;
    std::array<std::int16_t, 3> split;
    std::array<std::int16_t, 3> full;
};
// Indexed by the basket configuration. Example: configuration 2 on a split fryer puts place 1 at x
// 230, with y always kTop. The lanes field bounds the valid places, so the kNone entries are not
// used.
constexpr std::array<ConfigPlaces, 4> kConfigPlaces = {{
    {1, {200, kNone, kNone}, {350, kNone, kNone}},
    {2, {150, 550, kNone}, {150, 550, kNone}},
    {3, {30, 230, 530}, {30, 230, 530}},
    {3, {130, 430, 630}, {130, 430, 630}},
}};

constexpr int kSeparatorTop = 40;
constexpr int kSeparatorBottom = 370;
constexpr std::array<int, 3> kSeparatorsFour = {200, 400, 600};
constexpr std::array<int, 2> kSeparatorsThree = {281, 519};
constexpr std::array<int, 1> kSeparatorsTwo = {400};

// ---- the lane sub-layout --------------------------------------------------------------

constexpr Point kIconOffset{20, -15};
constexpr int kSmallWidth = 75;
constexpr int kSmallHeight = 70;
constexpr int kBigNarrow = 150;  // layouts of three and four baskets
constexpr int kBigWide = 200;
constexpr Point kButtonSmall{20, -15};
constexpr Point kButtonBigNarrow{-5, 100};
constexpr Point kButtonBigWide{-50, 115};
constexpr Point kNameSmall{5, 55};
constexpr Point kNameBig{0, 58};
constexpr int kNameWidth = 110;
constexpr int kNameHeight = 38;
constexpr Point kCancelOffset{95, -15};
constexpr int kCancelSize = 65;
// The label is wider than its 110-pixel place, centred on it: the
// translations of "HOLD TIMER" need the room.
constexpr int kHoldLabelWiden = 30;
// 110 + 2 x 30 = 170 pixels. gCook_BuildLaneLayout moves the label 30 pixels to the left, which
// keeps it centred on its place.
constexpr int kHoldLabelWidth = 110 + 2 * kHoldLabelWiden;
constexpr int kHoldLabelHeight = 20;
constexpr int kHoldWidth = 90;
constexpr int kHoldHeight = 20;
constexpr std::uint16_t kTextHoldTimer = 439;
constexpr GUI_COLOR kCancelFace = 0xD0D1D5;

// Hold timer places: label, frame (the time sits in the frame).
struct HoldPlaces {
    // Both points are offsets from the lane's origin, not screen positions.
    Point label;
    Point frame;
};
constexpr HoldPlaces kHoldFullSmall{{0, 52}, {10, 72}};
constexpr HoldPlaces kHoldSplitRightSmall{{0, 260}, {10, 280}};
constexpr HoldPlaces kHoldOther{{30, 260}, {40, 280}};

constexpr std::uint32_t kViewCook = ngVAT_CookState;
constexpr std::uint32_t kViewError = ngVAT_ErrorState;
constexpr int kIconStreamBytes = static_cast<int>(PLIB_ICON_IMAGE_BYTES);

// ---- temperature display -------------------------------------------------------------------
constexpr std::uint32_t kTempRevertTicks = 500;
constexpr std::uint32_t kTempDisplayToggle = 1;

// ---- power keys -----------------------------------------------------------------------------
constexpr std::uint8_t kSplitVatId = 1;  // VAT_LIB_SIZE of a split fryer
constexpr std::uint32_t kE41VatSplitLeft = 0;
constexpr std::uint32_t kE41VatFull = 1;
constexpr std::uint32_t kPowerOnWaitMs = 5;

// ---- state --------------------------------------------------------------------------------
std::array<CookLane, LANE_PLACES> g_lanes{};

// The init table's containers: slot 0 (nothing drawn), 1 (vat views) and
// 3 (lanes); slots 2 and 4 are empty.
constexpr UiFilledRectDesc kBaseRect{0, 0, 0, GUI_BLACK};
const UiElement kBaseElement{UI_ELEM_FILLED_RECT, 0, 0, &kBaseRect};
UiScreenLayout g_base{SCREEN_HOME, 0, &kBaseElement, nullptr, nullptr};
std::array<UiElement, VAT_VIEW_COUNT> g_view_elements{};
UiScreenLayout g_view_container{SCREEN_HOME, 0, g_view_elements.data(), nullptr, nullptr};
std::array<UiElement, LANE_PLACES> g_lane_elements{};
// Keeps a pointer to g_lane_elements, so cook_place_lane can move a lane by changing its element;
// the count is set when the containers are built.
UiScreenLayout g_lane_container{SCREEN_HOME, 0, g_lane_elements.data(), nullptr, nullptr};

// 0 means that the temperature panel is drawn over the view, 1 that it is not. Every write treats
// both entries alike, so they stay equal.
std::array<std::uint32_t, VAT_VIEW_COUNT> g_temp_display{1, 1};
// Handle of the one-shot timer that takes the temperature panels away again; 0 when there is none.
int g_temp_revert_timer = 0;

LaneFamily family() { return gCook_LaneFamily(gLaneProducts_GetLaneLayout()); }

const std::array<Point, LANE_PLACES>& small_places(LaneFamily f)
{
    switch (f) {
    case LaneFamily::four_baskets:
        return kSmallFour;
    case LaneFamily::three_baskets:
        return kSmallThree;
    default:
        return kSmallTwo;
    }
}

// The x of an enlarged lane. Places 6 and up belong to the right half, and odd places to the
// second column of a half. Example with four baskets: place 7 gives 425 + 200 = 625, place 2 gives
// 25.
std::int16_t big_x(std::uint32_t place, LaneFamily f)
{
    const bool right = place >= 6;
    const bool odd = (place % 2) != 0;
    switch (f) {
    case LaneFamily::four_baskets:
        return static_cast<std::int16_t>((right ? 425 : 25) + (odd ? 200 : 0));
    case LaneFamily::three_baskets:
        return right ? 562 : (odd ? 325 : 87);
    case LaneFamily::one_basket:
        return 325;
    default:
        return right ? 550 : 150;
    }
}

bool big_narrow() { return family() == LaneFamily::four_baskets || family() == LaneFamily::three_baskets; }

HoldPlaces hold_places(std::uint32_t place)
{
    const CookLane& l = g_lanes[place];
    // An enlarged lane has its hold timer below the big button, whatever the fryer type. For a
    // small lane the offset depends on a split or full vat, and on a split one also on the side.
    if (l.small == 0) return kHoldOther;
    if (!gLaneConf_SplitVat()) return kHoldFullSmall;
    return cook_lane_view(place) == 1 ? kHoldSplitRightSmall : kHoldOther;
}

// A name too wide for the name box is drawn in a smaller font.
void fill_name(CookLane& l, std::int32_t product)
{
    l.name_desc.font = &GUI_Font20;
    // An empty lane (-1) or an unknown product gives an empty name in the default font.
    if (product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) {
        l.name[0] = '\0';
        return;
    }
    // The text is copied into the lane record because lane_name_text returns a pointer to it,
    // which must stay valid after the call.
    copy_cut_utf8(l.name, sizeof l.name, gMenuProduct_GetName(static_cast<std::uint32_t>(product)));
    l.name_desc.font = UI_FontToFit(l.name, kNameWidth, &GUI_Font20);
}

// The name follows the lane's product at each paint (a product-set button or
// another board may change it).
const char* lane_name_text(std::uintptr_t place, std::uintptr_t)
{
    if (place >= LANE_PLACES) return "";
    CookLane& l = g_lanes[place];
    fill_name(l, gCook_GetLaneProduct(static_cast<std::uint32_t>(place)));
    return l.name;
}

// The hold timer's label in the largest font that fits its box.
const char* hold_label_text(std::uintptr_t place, std::uintptr_t)
{
    if (place >= LANE_PLACES) return "";
    CookLane& l = g_lanes[place];
    const char* s = UI_GetText(kTextHoldTimer);
    l.hold_label_desc.font = UI_FontToFit(s, kHoldLabelWidth, &GUI_Font16);
    return s;
}

const char* lane_timer_text(std::uintptr_t place, std::uintptr_t)
{
    if (place >= LANE_PLACES) return "";
    CookLane& l = g_lanes[place];
    // Formatted into the lane's own buffer, so the returned pointer outlives this call and two
    // lanes do not overwrite each other's time.
    gCook_FormatLaneTime(l.remaining_seconds, l.timer_text, sizeof l.timer_text);
    return l.timer_text;
}

// gCook_BuildLaneLayout stores the lane place in the state field where the icon button has its
// target screen, so target is a place here.
void lane_cancel_cb(std::uint32_t target, std::uintptr_t, std::uint32_t) { gCook_LaneCancelPressed(target); }

void fill_icon(CookLane& l, std::int32_t product)
{
    const bool known = product >= 0 && product < static_cast<std::int32_t>(PLIB_PRODUCT_COUNT);
    // With no known product the stream keeps its old contents, but the button gets a null picture
    // and does not use it.
    if (known) {
        l.icon_stream = UiStreamedBitmap{PLIB_productIconDataGet(static_cast<std::uint8_t>(product)),
                                         static_cast<std::size_t>(kIconStreamBytes)};
    }
    // The descriptor keeps the address of l.icon_stream, so the lane record must stay where it is
    // while the button exists.
    l.icon_desc = UI_PictureButton(known ? &l.icon_stream : nullptr, UI_SquareButtonBox(PLIB_ICON_SIDE, PLIB_ICON_SIDE), UI_BTN_STREAMED);
}

void fill_cancel(CookLane& l)
{
    l.cancel_desc = UI_PictureButton(&bmLaneCancel, UI_SquareButtonBox(kCancelSize, kCancelSize),
                                     UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE | UI_BTN_BITMAP_CENTRED, kCancelFace);
}

void draw_separators(const int* xs, std::size_t n)
{
    const GUI_COLOR old = GUI_SetColor(GUI_BLACK);
    // Each line is three pixels wide: x 200 fills 199 to 201. The former colour is restored
    // afterwards for whoever paints next.
    for (std::size_t i = 0; i < n; ++i) GUI_FillRect(xs[i] - 1, kSeparatorTop, xs[i] + 1, kSeparatorBottom);
    GUI_SetColor(old);
}

void draw_lane_separators()
{
    switch (family()) {
    case LaneFamily::four_baskets:
        draw_separators(kSeparatorsFour.data(), kSeparatorsFour.size());
        break;
    case LaneFamily::three_baskets:
        draw_separators(kSeparatorsThree.data(), kSeparatorsThree.size());
        break;
    case LaneFamily::two_baskets:
        draw_separators(kSeparatorsTwo.data(), kSeparatorsTwo.size());
        break;
    default:
        break;
    }
}

// A full vat has one view, number 0; a split vat has VAT_VIEW_COUNT of them.
std::uint32_t view_count() { return gLaneConf_SplitVat() ? VAT_VIEW_COUNT : 1; }

std::uint32_t saved_view_state(std::uint32_t view)
{
    // Starts at 0, so a read that stores nothing yields state 0 instead of an undefined value.
    std::uint8_t v = 0;
    NVM_vatViewStateGet(static_cast<std::uint8_t>(view), &v);
    return v;
}

// Places whose lanes take their vat's view state when the container is built.
bool takes_view_state(std::uint32_t place)
{
    const std::uint32_t config = gCook_GetBasketConfig();
    if (place >= gCook_LaneCount()) return false;
    // With a full vat each lane in use follows the single view. With a split vat it depends on the
    // configuration: none for 0, all lanes in use for 1 to 3, and otherwise only the first four
    // places.
    if (!gLaneConf_SplitVat()) return true;
    if (config == 0) return false;
    if (config == BASKET_CONFIG_ALL || config > 3) return place < 4;
    return true;
}

// Rebuilds the lanes in passes: load the stored lane states, build the sub-layouts, place them,
// list them as container elements, and finally take over the view states. The later passes read
// the built flag and the coordinates that the earlier ones set.
void init_lane_container()
{
    gLaneProducts_ResetPressState();
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        const std::uint32_t basket = gCook_PlaceToBasket(place);
        // Cleared for all places, so that a lane left out by the present configuration is no
        // longer drawn or touched.
        g_lanes[place].built = false;
        // A place without a basket has no stored state to read.
        if (basket >= LANE_PLACES) continue;
        g_lanes[place].lane_state = NVM_paramGetValue(static_cast<ParamId>(LANE_STATE_BASE + basket));
    }
    const std::uint32_t lanes = gCook_LaneCount();
    const bool three = family() == LaneFamily::three_baskets;
    for (std::uint32_t place = 0; place < lanes; ++place) {
        // Places 7, 9 and 11 have no position in the three-basket layouts, so they are not built
        // and their container element stays null.
        const bool odd_right = place >= 7 && (place % 2) != 0;
        if (lanes == LANE_PLACES && three && odd_right) continue;
        gCook_BuildLaneLayout(place);
    }
    for (std::uint32_t place = 0; place < lanes; ++place) {
        if (g_lanes[place].built) cook_place_lane(place);
    }
    g_lane_container.count = lanes;
    for (std::uint32_t place = 0; place < lanes; ++place) {
        const CookLane& l = g_lanes[place];
        g_lane_elements[place] = UiElement{UI_ELEM_CONTAINER, l.x, l.y, l.built ? &l.layout : nullptr};
    }
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        if (!takes_view_state(place)) continue;
        const std::uint32_t view = cook_lane_view(place);
        // While an error is shown for the vat, its lanes keep their present view state; the saved
        // one could bring them back over the error.
        if (UI_IsVatErrorShown(view) != 0) continue;
        g_lanes[place].vat_view_state = saved_view_state(view);
    }
}

void init_view_container()
{
    // The containers are initialised first, because the loop below takes their origins and
    // addresses.
    for (std::uint32_t view = 0; view < view_count(); ++view) gCookVATSpecific_Priv_InitContainer(view);
    g_view_container.count = view_count();
    for (std::uint32_t view = 0; view < view_count(); ++view) {
        int x = 0;
        int y = 0;
        gCookVATSpecific_GetOrigin(view, &x, &y);
        g_view_elements[view] = UiElement{UI_ELEM_CONTAINER, x, y, gCookVATSpecific_GetContainer(view)};
    }
}

void delete_lane_widgets(std::uint32_t place)
{
    CookLane& l = g_lanes[place];
    UI_DeleteLayout(UI_GetScreenWindow(), &l.layout, l.runtime.data());
}

void temp_revert_cb() { gCook_TempDisplayTimeout(); }

void delete_revert_timer()
{
    // The handle goes back to 0 afterwards, so a second call deletes nothing and the next toggle
    // may create a new timer.
    if (g_temp_revert_timer > 0) TIMER_Delete(g_temp_revert_timer);
    g_temp_revert_timer = 0;
}

void end_temp_toggle()
{
    g_temp_display.fill(1);
    delete_revert_timer();
}

void paint_home_timers()
{
    // At most one prompt timer is started per paint: expired hold timers come first, then the
    // discard-soon notice, then the low-temperature alarm.
    if (gHoldTimers_GetExpiredCount() > 0) {
        gCommon_StartHoldAlertsTimer();
    } else if (gDiscardSoon_IsNoticePending() != 0) {
        gCommon_StartDiscardSoonTimer();
    } else if (gCook_IsLowTempAlarmPending() != 0) {
        gCommon_StartLowTempPromptTimer();
    }
    // The popup belongs to the vat state in which it was raised. It is cleared once the right vat
    // manager has left that state or view 0 shows an error.
    if (gCommon_IsLowTempPopupActive() != 0 &&
        (gCommon_GetLowTempPromptVatState() != VAT_stateGet(VAT_getAO(VAT_ID_RIGHT)) ||
         gCookVATSpecific_GetVATState(0) == kViewError)) {
        clearLowTempPopupMsg();
    }
}

void power_off(std::uint8_t vat)
{
    GUI_App_SwitchVatOff(vat);
    if (UI_IsVatErrorShown(vat) != 0 || gSystemErrorPopup_IsOpen() != 0) GUI_App_MainPostSig802();
}

// The switch-on path of a vat: the E41 pump error and the oil-sensor failure
// of the vat come first.
void power_on(std::uint8_t vat)
{
    // Only a split fryer has a separate left vat. On a full fryer the left key also works with the
    // right manager, the right sensor flag and kE41VatFull.
    const bool split_fryer = NVM_paramGetValue(VAT_LIB_SIZE) == kSplitVatId;
    const std::uint32_t node = NVM_paramGetValue(UI_NODE_ID);
    std::array<std::uint8_t, 8> e41{};
    NVM_paramGet(SYS_ERROR_FLAGS, e41.data());
    // The vat number is a 32-bit little-endian field inside the 8-byte flag record, so it is
    // assembled from bytes and not read through a cast.
    const std::uint32_t e41_vat = get_le32(&e41[E41_VAT]);
    const bool left = vat == VAT_ID_LEFT;
    const ParamId sensor_flag = left && split_fryer ? OIL_LEVEL_SENSOR_FAILED_LEFT : OIL_LEVEL_SENSOR_FAILED_RIGHT;
    const std::uint32_t own_vat = left && split_fryer ? kE41VatSplitLeft : kE41VatFull;
    const std::uint8_t manager = left && split_fryer ? VAT_ID_LEFT : VAT_ID_RIGHT;
    // The error must name both this vat and this board. If either differs, only the oil sensor
    // check below decides.
    if (e41_vat == own_vat && e41[E41_NODE] == node) {
        // In these two cases the key press has no effect at all: no switch-on and no error.
        if (GUI_App_GetVibBusyFlag() != 0 || NVM_paramGetValue(FIB_MISSING) != 0) return;
        if (e41[E41_ACTIVE] == 1) {
            // The clear request is only posted; the 5 ms pause gives the vat manager time to take
            // it before the error is raised.
            VAT_resumeFlagClearPost(manager);
            os_dly_wait(kPowerOnWaitMs);
            GUI_App_RaiseError8();
        } else if (e41[E41_PAD_CHANGE] == 1) {
            CAN_Send_OIP_Seq_Cmd(manager);
        } else {
            GUI_App_SwitchVatOn(vat);
        }
        // A matching error record settles the key press, so the sensor flag is not looked at after
        // it.
        return;
    }
    // Without a sensor failure the vat switches on. With one, the error is raised only in main
    // state 0; in another state the key does nothing.
    if (NVM_paramGetValue(sensor_flag) != 1) {
        GUI_App_SwitchVatOn(vat);
    } else if (GUI_App_GetMainState() == 0) {
        VAT_resumeFlagClearPost(manager);
        os_dly_wait(kPowerOnWaitMs);
        GUI_App_RaiseVatError15(manager);
    }
}

void melt_refresh(std::uint32_t view)
{
    gCookVATSpecific_UpdateMeltPercent(view);
    // The percentage is updated before the repaint is requested, so the key shows the new value. A
    // widget of 0 means there is nothing to repaint.
    if (const WM_HWIN w = gCookVATSpecific_PowerKey_GetWidget(view); w != 0) WM_InvalidateWindow(w);
}

}  // namespace

// ---- lane records (shared with the lane states and the drawing) -------------------------

CookLane& cook_lane(std::uint32_t place) { return g_lanes[place < LANE_PLACES ? place : 0]; }

bool cook_place_valid(std::uint32_t place) { return place < LANE_PLACES; }

// Tells which vat view a lane belongs to. On a split fryer place 1 changes sides: in configuration
// 2 places 0 and 1 are left and 2 is right, while in configuration 3 place 0 is left and 1 and 2
// are right. This matches the x values in kConfigPlaces.
std::uint32_t cook_lane_view(std::uint32_t place)
{
    if (!gLaneConf_SplitVat()) return 0;
    switch (place) {
    case 0:
        return 0;
    case 1: {
        const std::uint32_t c = gCook_GetBasketConfig();
        return c == 1 || c == 3 ? 1 : 0;
    }
    case 2:
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Sets a lane's size and position from its selection and the basket configuration. A place that
// the configuration does not have keeps its former coordinates, so callers must check the place or
// the built flag before they rely on them.
void cook_place_lane(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    CookLane& l = g_lanes[place];
    const std::uint32_t config = gCook_GetBasketConfig();
    l.small = gLaneProducts_IsLaneSelected(place) ? 0 : 1;
    // In configurations 0 to 3 a lane stays at the same spot whether it is small or enlarged, so
    // only l.small changes with the selection.
    if (config < kConfigPlaces.size()) {
        const ConfigPlaces& c = kConfigPlaces[config];
        if (place >= c.lanes) return;
        l.x = (gLaneConf_SplitVat() ? c.split : c.full)[place];
        l.y = kTop;
        return;
    }
    const LaneFamily f = family();
    if (l.small != 0) {
        const Point p = small_places(f)[place];
        if (p.x == kNone) return;
        l.x = p.x;
        l.y = p.y;
    } else {
        l.x = big_x(place, f);
        l.y = kTop;
    }
    // Elements from the count on are not in use. During a rebuild init_lane_container writes the
    // elements again after placing the lanes.
    if (place < g_lane_container.count) {
        g_lane_elements[place].x = l.x;
        g_lane_elements[place].y = l.y;
    }
}

GUI_RECT cook_lane_rect(std::uint32_t place)
{
    const CookLane& l = g_lanes[place < LANE_PLACES ? place : 0];
    // Starts with the widest case: from the left edge of the wide big button to the right edge of
    // the cancel key, 95 + 65 = 160 pixels right of the origin. The branches below set the left
    // and bottom edges.
    GUI_RECT r{l.x + kButtonBigWide.x, l.y + kIconOffset.y, l.x + kCancelOffset.x + kCancelSize, l.y};
    if (l.small != 0) {
        const HoldPlaces h = hold_places(place);
        r.x0 = l.x;
        // The lower of name box and hold frame decides. On a full vat that is max(55 + 38, 72 + 20
        // + 4) = 96 pixels below the origin.
        r.y1 = l.y + std::max<int>(kNameSmall.y + kNameHeight, h.frame.y + kHoldHeight + 4);
    } else {
        const bool narrow = big_narrow();
        const Point b = narrow ? kButtonBigNarrow : kButtonBigWide;
        const int size = narrow ? kBigNarrow : kBigWide;
        r.x0 = l.x + b.x;
        // The wide button ends at 115 + 200 = 315, below the timer's 304. The narrow one ends at
        // 100 + 150 = 250, so there the timer sets the edge.
        r.y1 = l.y + std::max<int>(b.y + size, kHoldOther.frame.y + kHoldHeight + 4);
    }
    return r;
}

GUI_RECT cook_lane_timer_rect(std::uint32_t place)
{
    const CookLane& l = g_lanes[place < LANE_PLACES ? place : 0];
    const HoldPlaces h = hold_places(place);
    // Example: a small lane at 50, 50 on a full vat has its frame at 60, 122, which gives the
    // rectangle 58, 118 to 152, 146.
    const int x = l.x + h.frame.x;
    const int y = l.y + h.frame.y;
    // The 24-pixel time stands a little out of its 20-pixel frame.
    return GUI_RECT{x - 2, y - 4, x + kHoldWidth + 2, y + kHoldHeight + 4};
}

void cook_delete_view_lane_layouts(std::uint32_t view)
{
    GUI_ScopedLock lock;
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        // On a full vat the lanes of all places are deleted, whatever view number is passed.
        if (!gLaneConf_SplitVat() || cook_lane_view(place) == view) delete_lane_widgets(place);
    }
}

// ---- the sub-layout ----------------------------------------------------------------------

void gCook_BuildLaneLayout(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    GUI_ScopedLock lock;
    CookLane& l = g_lanes[place];
    // Must come before the states are replaced: they hold the widget handles, and the new ones
    // start with handle 0, so the old widgets could no longer be found.
    delete_lane_widgets(place);
    const std::uint32_t by_selection = gLaneProducts_IsLaneHidden(place);
    // One flag per element, in the order of l.elements below. Only the lane button and the name
    // follow the selection; the icon, the cancel key and the three hold timer parts start with 1.
    l.hidden = {1, by_selection, by_selection, 1, 1, 1, 1};
    l.small = gLaneProducts_IsLaneSelected(place) ? 0 : 1;
    const std::int32_t product = gCook_GetLaneProduct(place);
    // Saved because the icon state is replaced below; a disabled icon stays disabled through a
    // rebuild.
    const std::uint8_t disabled = l.icon_state.flags & UI_FLAG_DISABLED;

    fill_icon(l, product);
    l.icon_state = UiElementState{0, nullptr, SCREEN_HOME, SCREEN_HOME, disabled,
                                  static_cast<std::uint32_t>(LANE_ICON_FIRST_ID) + place};

    const bool narrow = big_narrow();
    const int big = narrow ? kBigNarrow : kBigWide;
    l.button_desc = UiLaneButtonDesc{static_cast<std::int16_t>(l.small != 0 ? kSmallWidth : big),
                                     static_cast<std::int16_t>(l.small != 0 ? kSmallHeight : big), 0};
    // Widget ids are a base plus the place, so the lane can be worked out again from an id.
    l.button_state = UiLaneButtonState{0, static_cast<std::uint32_t>(UI_LANE_FIRST_ID) + place};
    const Point button = l.small != 0 ? kButtonSmall : (narrow ? kButtonBigNarrow : kButtonBigWide);

    fill_name(l, product);
    // Sets the default font again; lane_name_text fits it to the name at each paint.
    l.name_desc = UiTextDesc{kNameWidth, kNameHeight, &GUI_Font20, nullptr, lane_name_text, 0, GUI_BLACK,
                             GUI_TA_HCENTER | GUI_TA_VCENTER};
    l.name_args = UiTextArgs{place, 0};
    const Point name = l.small != 0 ? kNameSmall : kNameBig;

    fill_cancel(l);
    l.cancel_state = UiElementState{0, lane_cancel_cb, SCREEN_HOME, place, 0,
                                    static_cast<std::uint32_t>(COOK_LANE_TIMER_ID_BASE) + place};

    l.hold_label_desc = UiTextDesc{kHoldLabelWidth, kHoldLabelHeight, &GUI_Font16, nullptr, hold_label_text, 0,
                                   GUI_BLACK, GUI_TA_HCENTER | GUI_TA_VCENTER};
    l.hold_label_args = UiTextArgs{place, 0};
    l.hold_frame_desc = UiFrameDesc{0, 0, kHoldWidth, kHoldHeight};
    // The colour is copied here, so a later change of l.hold_colour alone does not reach this
    // descriptor.
    l.hold_time_desc = UiTextDesc{kHoldWidth, kHoldHeight, &GUI_Font24, nullptr, lane_timer_text, 0, l.hold_colour,
                                  GUI_TA_HCENTER | GUI_TA_VCENTER};
    l.hold_time_args = UiTextArgs{place, 0};
    const HoldPlaces hold = hold_places(place);

    // The elements point into the lane record itself, so a record must not be copied or moved
    // while its layout is in use.
    l.elements = {{
        {UI_ELEM_BUTTON, kIconOffset.x, kIconOffset.y, &l.icon_desc},
        {UI_ELEM_LANE_BUTTON, button.x, button.y, &l.button_desc},
        {UI_ELEM_CALLBACK_TEXT, name.x, name.y, &l.name_desc},
        {UI_ELEM_BUTTON, kCancelOffset.x, kCancelOffset.y, &l.cancel_desc},
        {UI_ELEM_CALLBACK_TEXT, hold.label.x - kHoldLabelWiden, hold.label.y, &l.hold_label_desc},
        {UI_ELEM_FRAME, hold.frame.x, hold.frame.y, &l.hold_frame_desc},
        {UI_ELEM_CALLBACK_TEXT, hold.frame.x, hold.frame.y, &l.hold_time_desc},
    }};
    // Must keep the order of l.elements, since entries are matched by index. The frame has no
    // state, hence the null pointer.
    l.runtime = {&l.icon_state, &l.button_state, &l.name_args, &l.cancel_state, &l.hold_label_args, nullptr,
                 &l.hold_time_args};
    l.layout = UiScreenLayout{SCREEN_HOME, LANE_ELEMENTS, l.elements.data(), l.runtime.data(), l.hidden.data()};
    l.built = true;
}

bool gCook_GetLanePlace(std::uint32_t place, int* x, int* y)
{
    // On false the outputs are left untouched. Either pointer may be null when the caller needs
    // only one coordinate.
    if (place >= LANE_PLACES || !g_lanes[place].built) return false;
    if (x != nullptr) *x = g_lanes[place].x;
    if (y != nullptr) *y = g_lanes[place].y;
    return true;
}

// A place out of range counts as small.
std::uint8_t gCook_IsLaneSmall(std::uint32_t place) { return place < LANE_PLACES ? g_lanes[place].small : 1; }

std::uint32_t gCook_GetLaneVatViewState(std::uint32_t place)
{
    return place < LANE_PLACES ? g_lanes[place].vat_view_state : 0;
}

void gCook_SetLaneSelect(std::uint32_t place, std::uint32_t)
{
    if (place >= LANE_PLACES) return;
    // The functions called below take the lock again, so it has to be one that the same thread may
    // nest.
    GUI_ScopedLock lock;
    cook_place_lane(place);
    // Removes the widgets of all lanes in this vat view, not only this one, since an enlarged lane
    // also affects its neighbours. The selection itself is read from the lane-products module; the
    // second argument is not used.
    cook_delete_view_lane_layouts(cook_lane_view(place));
    gCook_BuildLaneLayout(place);
    UI_InvalidateScreen();
}

// ---- containers ----------------------------------------------------------------------------

void gCook_BuildContainers()
{
    // Held across both builds, so that no other thread paints from half-built containers.
    GUI_ScopedLock lock;
    g_base.count = 0;
    init_view_container();
    init_lane_container();
}

void gCook_DrawLane(WM_HWIN window, std::uint32_t place)
{
    if (place >= LANE_PLACES || !g_lanes[place].built) return;
    CookLane& l = g_lanes[place];
    UI_DrawLayoutAt(window, &l.layout, l.runtime.data(), l.x, l.y);
}

void gCook_RedrawLane(WM_HWIN, std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    const GUI_RECT r = cook_lane_rect(place);
    // Only marks the area for repainting; the drawing follows with the next paint of the screen.
    WM_InvalidateArea(&r);
}

void gCook_PaintViews(WM_HWIN window)
{
    GUI_ScopedLock lock;
    paint_home_timers();
    UI_DrawLayout(window, &g_base, nullptr);
    for (std::uint32_t view = 0; view < view_count(); ++view) {
        // A view in the cook state is shown by its lanes, which the next loop draws; a view in
        // another state draws itself here.
        if (gCookVATSpecific_GetVATState(view) != kViewCook) gCookVATSpecific_DrawVat(window, view);
    }
    const std::uint32_t lanes = gCook_LaneCount();
    for (std::uint32_t place = 0; place < lanes; ++place) {
        if (g_lanes[place].vat_view_state == kViewCook) gCook_DrawLane(window, place);
    }
    // Comes after views and lanes, so that the temperature panel lies on top of them.
    for (std::uint32_t view = 0; view < view_count(); ++view) {
        if (UI_GetCurrentScreen() == SCREEN_HOME && g_temp_display[view] == 0) gCookVATSpecific_DrawTempPanel(window, view);
    }
    gPower_DrawKeys(window);
    // Separators and product-set buttons belong to a full vat in the cook state. In other cases
    // the flag is cleared, so the timer cycle starts afresh when that state returns.
    if (gLaneConf_SplitVat() || gCookVATSpecific_GetVATState(0) != kViewCook) {
        gCommon_ClearHomeRefreshFlag();
        return;
    }
    // The first paint finds the flag clear and only starts the timer; separators and set buttons
    // follow on a paint that finds it set.
    if (gCommon_GetHomeRefreshFlag() != 0) {
        draw_lane_separators();
        gLaneProducts_DrawSetButtons(window);
    } else {
        gCommon_StartHomeRefreshTimer();
    }
}

// ---- the handler ------------------------------------------------------------------------------

int gEvCookScreenHandler(std::size_t size, const UiEvent* event)
{
    // Returns -1 for a missing event, 0 for a handled one and 1 for an event this screen does not
    // use.
    if (event == nullptr) return -1;
    const WM_HWIN window = event->window;
    switch (event->code) {
    case UI_EVT_SWITCH_WITH_DATA:
        // The product is assigned before falling through to the enter steps, so the lanes are
        // built with the new product.
        gCook_AssignProductFromSelection(size, event);
        [[fallthrough]];
    case UI_EVT_ENTER:
        gCommon_ClearHomeRefreshFlag();
        // Vat type and basket configuration must be loaded before the containers, because the
        // number of views, the lane count and the positions depend on them.
        gLaneConf_LoadVatType();
        gCook_LoadBasketConfig();
        gCook_BuildContainers();
        WM_SelectWindow(window);
        gCook_PaintViews(window);
        return 0;
    case UI_EVT_PAINT:
        gCook_PaintViews(window);
        return 0;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED: {
        const auto* msg = UI_EventArgAs<const WM_MESSAGE>(*event);
        for (std::uint32_t view = 0; view < view_count(); ++view) gCookVATSpecific_TouchVat(msg, view);
        for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
            CookLane& l = g_lanes[place];
            // The sub-layouts use coordinates relative to the lane, so the touch is tested with
            // the lane's present origin. Unbuilt lanes are skipped.
            if (l.built) UI_LayoutTouchAt(msg, &l.layout, l.runtime.data(), l.x, l.y);
        }
        return 0;
    }
    case UI_EVT_EXIT: {
        GUI_ScopedLock lock;
        gCommon_ClearHomeRefreshFlag();
        // Timers are stopped before the widgets go, so that they do not fire for widgets already
        // deleted. These loops cover both views even on a full vat, in case the vat type changed
        // since entry.
        for (std::uint32_t view = 0; view < VAT_VIEW_COUNT; ++view) gCookVATSpecific_StopMeltTimer(view);
        for (std::uint32_t place = 0; place < LANE_PLACES; ++place) cook_delete_refresh_timer(place);
        UI_DeleteLayout(window, &g_base, nullptr);
        for (std::uint32_t view = 0; view < view_count(); ++view) gCookVATSpecific_DeleteVatWidgets(window, view);
        for (std::uint32_t place = 0; place < LANE_PLACES; ++place) delete_lane_widgets(place);
        for (std::uint32_t view = 0; view < VAT_VIEW_COUNT; ++view) UI_VatPopupDelete(view);
        gPower_DeleteAllButtons();
        gLaneProducts_DeleteSetButtons();
        return 0;
    }
    default:
        return 1;
    }
}

void gCook_AssignProductFromSelection(std::size_t size, const UiEvent* event)
{
    // The payload must hold a whole product mask before it is read; the event's argument is the
    // lane place.
    if (event == nullptr || UI_EventPayloadSize(size) < PRODUCT_MASK_SIZE || event->argument >= LANE_PLACES) return;
    const std::uint32_t product = gMenuProduct_FirstSelected(UI_EventPayload(event));
    // A result beyond the mask means that no product was selected, and the lane keeps its product.
    if (product >= PRODUCT_MASK_BITS) return;
    gCook_AssignProductToLane(static_cast<std::uint32_t>(event->argument), static_cast<std::int32_t>(product),
                              LANE_ASSIGN_FROM_PARAMETERS);
}

// ---- vat views and lanes -------------------------------------------------------------------------

void gCook_ApplyVatStateToLanes(std::uint32_t vat, std::uint32_t state)
{
    if (vat >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    // The stored lane states are read again for all places first, because gCook_ApplyLaneState
    // below works from them.
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        const std::uint32_t basket = gCook_PlaceToBasket(place);
        if (basket < LANE_PLACES) g_lanes[place].lane_state = NVM_paramGetValue(static_cast<ParamId>(LANE_STATE_BASE + basket));
    }
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        if (!takes_view_state(place)) continue;
        // On a split fryer only the lanes of the given vat change; on a full one the vat number
        // does not filter.
        if (gLaneConf_SplitVat() && cook_lane_view(place) != vat) continue;
        g_lanes[place].vat_view_state = state;
        gCook_ApplyLaneState(place, g_lanes[place].lane_state);
    }
    // The old widgets go only after the new states are applied, still under the same lock, so no
    // paint falls in between.
    cook_delete_view_lane_layouts(vat);
}

void gCook_StopLaneTimers(std::uint32_t vat)
{
    GUI_ScopedLock lock;
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) {
        if (!gLaneConf_SplitVat() || cook_lane_view(place) == vat) cook_delete_refresh_timer(place);
    }
}

void gCook_GetVatViewPosition(std::uint32_t vat, std::int16_t* x, std::int16_t* y)
{
    int px = 0;
    int py = 0;
    gCookVATSpecific_GetOrigin(vat, &px, &py);
    if (x != nullptr) *x = static_cast<std::int16_t>(px);
    if (y != nullptr) *y = static_cast<std::int16_t>(py);
}

// ---- leaving, temperature display -----------------------------------------------------------------

void gCook_LeaveToScreen(std::uint32_t screen)
{
    // SCREEN_NONE skips the switch and does only the clean-up: temperature toggle, press-and-hold
    // and error marks of both vats.
    if (screen != SCREEN_NONE) UI_SwitchScreen(screen);
    end_temp_toggle();
    gCookVATSpecific_PressHold_Delete(0);
    gCookVATSpecific_PressHold_Delete(1);
    GUI_App_JibError_Clear(0);
    GUI_App_JibError_Clear(1);
}

void gCook_TempDisplayButtonCallback() { gCook_ToggleTempDisplay(); }

void gCook_ToggleTempDisplay()
{
    gCook_UpdateTempVisibility();
    const std::uint32_t mode = UI_GetTempDisplayMode();
    // In toggle mode each press swaps 1 and 0. In any other mode the flags become 0, so the panel
    // stays on.
    for (std::uint32_t& flag : g_temp_display) flag = mode == kTempDisplayToggle ? (flag == 1 ? 0 : 1) : 0;
    if (UI_GetCurrentScreen() != SCREEN_HOME) return;
    if (mode == kTempDisplayToggle) {
        // Entry 1 stands for both, as they are equal. A panel just shown gets a revert timer
        // unless one is pending; a panel just hidden needs none, so it is deleted.
        if (g_temp_display[1] == 0 && g_temp_revert_timer == 0) {
            g_temp_revert_timer = TIMER_Create(TIMER_TYPE_ONE_SHOT, kTempRevertTicks, temp_revert_cb);
            // A handle of 0 or less means that no timer was created; the panel then stays until
            // the next toggle or until the screen is left.
            if (g_temp_revert_timer > 0) TIMER_Start(g_temp_revert_timer, 0, kTempRevertTicks);
        } else if (g_temp_display[1] == 1) {
            delete_revert_timer();
        }
    }
    UI_InvalidateScreen();
}

void gCook_TempDisplayTimeout()
{
    // Brings the normal view back even when another screen is open; only the repaint depends on
    // the home screen.
    g_temp_display.fill(1);
    if (UI_GetCurrentScreen() == SCREEN_HOME) UI_InvalidateScreen();
    delete_revert_timer();
}

// A vat number out of range reads as 1, panel not shown.
std::uint32_t gCook_GetTempDisplayFlag(std::uint32_t vat) { return vat < VAT_VIEW_COUNT ? g_temp_display[vat] : 1; }

void gCook_UpdateTempVisibility()
{
    for (std::uint32_t view = 0; view < view_count(); ++view) {
        const std::uint32_t s = saved_view_state(view);
        // These states hide the panel. Powered off and the states from ngVAT_AFState to
        // ngVAT_DCState pass 1 to the visibility call; the rest pass 0.
        if (s == ngVAT_ErrorState || s == ngVAT_HoldState || s == ngVAT_FiltrationErrorState) {
            gCookVATSpecific_HideTempPanel(view);
        } else {
            const bool actual_only = s == ngVAT_PoweredOff || (s >= ngVAT_AFState && s <= ngVAT_DCState);
            gCookVATSpecific_SetTempPanelVisibility(actual_only ? 1 : 0, view);
        }
    }
}

void gCookVATSpecific_InvalidateTemperatures(WM_HWIN)
{
    gCook_UpdateTempVisibility();
    if (UI_GetCurrentScreen() != SCREEN_HOME) return;
    for (std::uint32_t view = 0; view < view_count(); ++view) {
        // The melt view shows the temperature panel in its container.
        if (g_temp_display[view] != 0 && gCookVATSpecific_GetVATState(view) != ngVAT_MeltState) continue;
        GUI_RECT r{};
        gCookVATSpecific_GetTempRect(&r, view);
        WM_InvalidateArea(&r);
    }
}

void gCookVATSpecific_InvalidateTemperature(std::uint32_t vat)
{
    // The visibility of all views is refreshed even for an invalid vat number; only the repaint is
    // skipped then.
    gCook_UpdateTempVisibility();
    if (vat >= VAT_VIEW_COUNT) return;
    GUI_RECT r{};
    gCookVATSpecific_GetTempRect(&r, vat);
    WM_InvalidateArea(&r);
}

// ---- power keys -----------------------------------------------------------------------------------

void gCook_PowerOnLeft() { power_on(VAT_ID_LEFT); }
void gCook_PowerOnRight() { power_on(VAT_ID_RIGHT); }
void gCook_PowerOffLeft() { power_off(VAT_ID_LEFT); }
void gCook_PowerOffRight() { power_off(VAT_ID_RIGHT); }

void gCook_MeltRefreshLeftCb() { melt_refresh(0); }
void gCook_MeltRefreshRightCb() { melt_refresh(1); }

void gCook_Reset()
{
    GUI_ScopedLock lock;
    // The refresh timers are deleted before the lane records are blanked, so that none fires for
    // an emptied lane.
    for (std::uint32_t place = 0; place < LANE_PLACES; ++place) cook_delete_refresh_timer(place);
    g_lanes.fill(CookLane{});
    cook_lanes_reset();
    g_lane_container.count = 0;
    g_view_container.count = 0;
    g_temp_display.fill(1);
    g_temp_revert_timer = 0;
}
