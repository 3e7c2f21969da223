// The product-set buttons of the home screen: toggles that swap a lane
// group's products between the active menu group's set A (its positions
// 12..23) and set B (0..11).

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "screens/cook/cook_images.h"

#include <array>
#include <initializer_list>

namespace {

constexpr std::uint32_t kButtons = 2 * LANE_SET_PAIRS;  // A buttons 0..3, B buttons 4..7
constexpr int kSize = 50;
constexpr int kYA = 220;
constexpr int kYB = 160;
// Indexed by pair, not left to right: pair 3 at 543 sits left of pair 2 at 743.
constexpr std::array<int, LANE_SET_PAIRS> kPairX = {7, 207, 743, 543};
constexpr int kPair1XLayout8 = 294;
// Same order as the button index, so a button and its counterpart in the pair are always 4 apart:
// index 1 is 3049 and index 5 is 3116.
constexpr std::array<int, kButtons> kIds = {3048, 3049, 3050, 3051, 3115, 3116, 3117, 3118};
constexpr std::uint32_t kSetA = 12;  // set A starts 12 positions into the group

constexpr UiPlainButtonDesc kDesc{0, 0, &gLaneProducts_OnSetButton, 0, 0, kSize, kSize};

std::array<UiElement, kButtons> g_elements{};
std::array<UiElementState, kButtons> g_states{};
std::array<void*, kButtons> g_runtime{};
// 1 hides a button. Shared with the layout through `g_layout`, so changing an entry here is enough
// for the next draw to see it.
std::array<std::uint32_t, kButtons> g_hidden{};
std::array<std::uint8_t, kButtons> g_pressed{};
// Per pair, 1 once the A button was used and 0 once the B button was. The visible button is the
// one for the other set.
std::array<std::uint8_t, LANE_SET_PAIRS> g_active_set{};
UiScreenLayout g_layout{SCREEN_HOME, kButtons, g_elements.data(), g_runtime.data(), g_hidden.data()};

bool cook_view() { return gCookVATSpecific_GetVATState(0) == ngVAT_CookState; }

// Fills all eight elements, hidden ones included, so that a later change of `g_hidden` needs no
// new placement. Both buttons of a pair share one x and differ only in y. Pair 1 moves from 207 to
// 294 in the three-pair layout.
void place_buttons(std::uint32_t layout)
{
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        const std::uint32_t pair = i % LANE_SET_PAIRS;
        int x = kPairX[pair];
        if (pair == 1 && layout == LANE_LAYOUT_THREE_PAIRS) x = kPair1XLayout8;
        g_elements[i] = UiElement{UI_ELEM_PLAIN_BUTTON, x, i < LANE_SET_PAIRS ? kYA : kYB, &kDesc};
        g_states[i].id = static_cast<std::uint32_t>(kIds[i]);
        g_runtime[i] = &g_states[i];
    }
}

void visibility_by_layout()
{
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    place_buttons(layout);
    // Hide everything first, then open only A buttons. That matches an active-set flag of 0; a B
    // button appears only after its A button was used. Layouts other than the two below show none.
    g_hidden.fill(1);
    if (layout == LANE_LAYOUT_SPLIT_PAIRS) {
        g_hidden[0] = 0;
        g_hidden[2] = 0;
    } else if (layout == LANE_LAYOUT_THREE_PAIRS) {
        g_hidden[0] = g_hidden[1] = g_hidden[2] = 0;
    }
}

int button_of(WM_HWIN h)
{
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        // A slot without a widget holds 0, so the first test keeps a zero handle from matching it.
        if (g_states[i].widget != 0 && g_states[i].widget == h) return static_cast<int>(i);
    }
    return -1;
}

using Action = void (*)();
constexpr std::array<Action, kButtons> kActions = {changeLaneProductsSet1, changeLaneProductsSet2, changeLaneProductsSet3,
                                                   changeLaneProductsSet4, changeLaneProductsSet5, changeLaneProductsSet6,
                                                   changeLaneProductsSet7, changeLaneProductsSet8};

// Runs the button's action, then flips the pair: this button is hidden, its counterpart four
// places away is shown. Releasing button 1 (A) runs action 2, hides 1, shows 5 and sets the flag
// of pair 1 to 1.
void on_released(std::uint32_t i)
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    kActions[i]();
    const std::uint32_t pair = i % LANE_SET_PAIRS;
    const bool a = i < LANE_SET_PAIRS;
    g_hidden[i] = 1;
    g_hidden[a ? i + LANE_SET_PAIRS : i - LANE_SET_PAIRS] = 0;
    g_active_set[pair] = a ? 1 : 0;
    // The widget deleted here is the one whose callback is still running, so its window must not
    // be used after this call.
    UI_DeleteWidget(&g_states[i].widget);
}

// True when none of the given acknowledged slots holds a lane. Pending slots are not looked at.
bool slots_free(std::initializer_list<std::uint32_t> slots)
{
    for (std::uint32_t s : slots) {
        if (gLaneProducts_GetSelectedLane(s) != 0) return false;
    }
    return true;
}

// The actions by number 1..8 (A 1..4, B 5..8): which lanes, when free.
void change_set(std::uint32_t action)
{
    const bool set_a = action <= LANE_SET_PAIRS;
    const std::uint32_t which = (action - 1) % LANE_SET_PAIRS;  // 0 set1/5 .. 3 set4/8
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    const LaneFamily family = gCook_LaneFamily(layout);
    UIC_TRACE("changeLaneProductsSet%u Product_Group : %u", action, gRG_GetActiveGroup());
    switch (which) {
    case 0:
        // The fewer baskets there are, the more lanes this pair covers: all twelve, then the left
        // six, then only the even lanes 0, 2 and 4 of slot 0.
        if (family == LaneFamily::one_basket) {
            if (slots_free({0, 1, 2, 3})) gLaneProducts_WriteLanesFromSet(0, 1, 12, set_a);
        } else if (family == LaneFamily::two_baskets) {
            if (slots_free({0, 1})) gLaneProducts_WriteLanesFromSet(0, 1, 6, set_a);
        } else if (slots_free({0})) {
            gLaneProducts_WriteLanesFromSet(0, 2, 3, set_a);
        }
        break;
    case 1:
        if ((family == LaneFamily::three_baskets || family == LaneFamily::four_baskets) && slots_free({1})) {
            gLaneProducts_WriteLanesFromSet(1, 2, 3, set_a);
        }
        break;
    case 2:
        if (family == LaneFamily::two_baskets) {
            if (slots_free({2, 3})) gLaneProducts_WriteLanesFromSet(6, 1, 6, set_a);
        } else if (family == LaneFamily::three_baskets) {
            // With three baskets this pair takes the even lanes 6, 8 and 10 (slot 2). With four it
            // takes the odd lanes 7, 9 and 11 (slot 3), and pair 3 takes the even ones.
            if (slots_free({2})) gLaneProducts_WriteLanesFromSet(6, 2, 3, set_a);
        } else if (family == LaneFamily::four_baskets && slots_free({3})) {
            gLaneProducts_WriteLanesFromSet(7, 2, 3, set_a);
        }
        break;
    default:
        if (family == LaneFamily::four_baskets && slots_free({2})) gLaneProducts_WriteLanesFromSet(6, 2, 3, set_a);
        break;
    }
    UI_InvalidateScreen();
}

}  // namespace

void gLaneProducts_OnSetButton(WM_MESSAGE* msg)
{
    // Paint and touch are handled here and never reach the kit's button callback; other messages
    // do.
    if (msg == nullptr) return;
    const int found = lane_button_index(msg, button_of);
    if (found < 0) return;
    const auto i = static_cast<std::uint32_t>(found);
    switch (msg->MsgId) {
    case WM_PAINT:
        if (cook_view()) {
            const bool a = i < LANE_SET_PAIRS;
            const GUI_BITMAP& bm = a ? (g_pressed[i] != 0 ? bmSetAPressed : bmSetA) : (g_pressed[i] != 0 ? bmSetBPressed : bmSetB);
            GUI_DrawBitmap(&bm, 0, 0);
        } else {
            GUI_SetColor(GUI_BLACK);
            // Rectangle corners are inclusive, so 0 to 49 covers the whole 50-pixel button.
            GUI_FillRect(0, 0, kSize - 1, kSize - 1);
        }
        return;
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        // emWin sends a touch without a state when the pointer leaves the window while pressed:
        // the press is dropped and no action runs.
        if (s == nullptr) {
            g_pressed[i] = 0;
            WM_InvalidateWindow(msg->hWin);
            return;
        }
        g_pressed[i] = s->Pressed != 0 ? 1 : 0;
        if (s->Pressed != 0) {
            WM_InvalidateWindow(msg->hWin);
        } else {
            // No invalidate of this window on release, because `on_released` deletes it.
            on_released(i);
        }
        UIC_TRACE("Scroll Get_Current_Vat_Status %d", Get_Current_Vat_Status(1));
        return;
    }
    default:
        BUTTON_Callback(msg);
        return;
    }
}

void gLaneProducts_InitLayout() { visibility_by_layout(); }

void gLaneProducts_DrawSetButtons(WM_HWIN window)
{
    if (!cook_view()) return;
    // A null descriptor means the elements were never placed, so a draw before the start-up call
    // still gets a filled layout.
    if (g_elements[0].descriptor == nullptr) visibility_by_layout();
    UI_DrawLayout(window, &g_layout, g_runtime.data());
}

void gLaneProducts_DeleteSetButtons()
{
    for (UiElementState& s : g_states) UI_DeleteWidget(&s.widget);
}

void gLaneProducts_ResetSetButtons()
{
    gLaneProducts_DeleteSetButtons();
    visibility_by_layout();
    // Must go together with the visibility reset above, which shows A buttons: flag 0 is the state
    // in which A is offered.
    g_active_set.fill(0);
}

void gLaneProducts_HideSetButtons(std::uint32_t pair)
{
    if (pair >= LANE_SET_PAIRS) return;
    // Deletes the widgets of all four pairs, not just this one; the hidden flags then decide which
    // buttons remain part of the layout. The active-set flag is left alone so that the restore can
    // bring back the right button.
    gLaneProducts_DeleteSetButtons();
    g_hidden[pair] = 1;
    g_hidden[pair + LANE_SET_PAIRS] = 1;
    UI_InvalidateScreen();
}

void gLaneProducts_RestoreSetButtons(std::uint32_t pair)
{
    if (pair >= LANE_SET_PAIRS) return;
    gLaneProducts_DeleteSetButtons();
    // Shows the button for the set that is not active: flag 0 offers A, flag 1 offers B.
    if (g_active_set[pair] == 0) {
        g_hidden[pair] = 0;
        g_hidden[pair + LANE_SET_PAIRS] = 1;
    } else if (g_active_set[pair] == 1) {
        g_hidden[pair] = 1;
        g_hidden[pair + LANE_SET_PAIRS] = 0;
    }
    UI_InvalidateScreen();
}

std::uint8_t gLaneProducts_GetActiveSet(std::uint32_t pair) { return pair < LANE_SET_PAIRS ? g_active_set[pair] : 0; }

const UiScreenLayout* gLaneProducts_GetSetLayout() { return &g_layout; }

void changeLaneProductsSet1() { change_set(1); }
void changeLaneProductsSet2() { change_set(2); }
void changeLaneProductsSet3() { change_set(3); }
void changeLaneProductsSet4() { change_set(4); }
void changeLaneProductsSet5() { change_set(5); }
void changeLaneProductsSet6() { change_set(6); }
void changeLaneProductsSet7() { change_set(7); }
void changeLaneProductsSet8() { change_set(8); }

void gLaneProducts_WriteLanesFromSet(std::uint32_t first_lane, std::uint32_t step, std::uint32_t count, bool set_a)
{
    // First library position of the active group. In group 0, first lane 1, step 2, count 3 and
    // set A copy positions 13, 15 and 17 to lanes 1, 3 and 5.
    const std::uint32_t g = gRG_GetActiveGroup() * PLIB_LANE_POSITIONS_PER_GROUP;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t lane = first_lane + n * step;
        // Lanes rise with each step, so the first one out of range ends the copy; those already
        // written stay.
        if (lane >= LANE_PLACES) return;
        const auto position = static_cast<std::uint16_t>(g + (set_a ? kSetA : 0) + lane);
        NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), NVM_laneProductGet(position));
    }
}
