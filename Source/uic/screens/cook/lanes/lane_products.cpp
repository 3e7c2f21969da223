// The lane buttons: their window callback, the touch rules, the lane groups
// and their selection slots.

#include "screens/cook/lanes/lane_products.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/lanes/lane_layout.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <array>
#include <atomic>

namespace {

// Turns touches on the twelve lane buttons into key presses and tracks which lanes are selected or
// hidden. A press marks its lane in g_armed and g_pressed and starts a feedback timer; the release
// then opens product selection after a long press or publishes the key of the lane's basket.
// Selections sit in slots, g_saved for the lane tapped and g_selected for the lane locked, stored
// as lane + 1 with 0 for none. Locking a lane hides the rest of its group, and freeing it shows
// them again.
constexpr std::uint32_t kLanes = LANE_PLACES;
constexpr std::uint32_t kHalf = 6;
// Usable layout codes lie below this value; anything from it upwards in g_layout makes the next
// query read the parameter.
constexpr std::uint32_t kLayoutInvalid = 9;
constexpr std::uint32_t kFeedbackTicks = 200;
constexpr std::uint32_t BASKET_CONFIG_ONE_TO_THREE_LIMIT = 4;

std::atomic<std::uint32_t> g_layout{kLayoutInvalid};
std::array<std::atomic<std::uint32_t>, LANE_SLOTS> g_selected{};
std::array<std::atomic<std::uint32_t>, LANE_SLOTS> g_saved{};
// Decides how the button is drawn; the feedback timer clears it even while the finger stays down.
std::array<std::uint8_t, kLanes> g_pressed{};
// Marks a press that still waits for its release, independent of the visible feedback.
std::array<std::uint8_t, kLanes> g_armed{};
std::array<std::atomic<std::uint8_t>, kLanes> g_hidden{};
// Timer handles: 0 means none, and only positive ones are started or deleted.
std::array<int, kLanes> g_feedback_timer{};
std::uint32_t g_product_select_lane = 0;
std::uint32_t g_long_press_lane = 0;

int lane_of_window(WM_HWIN h)
{
    if (h == 0) return -1;
    const int id = WM_GetId(h);
    if (id < UI_LANE_FIRST_ID) return -1;
    const auto lane = static_cast<std::uint32_t>(id - UI_LANE_FIRST_ID);
    if (lane >= kLanes) return -1;
    const UiLaneButtonState* rec = UI_GetLaneButton(lane);
    // The id alone is not enough: a window that is not the registered widget of its lane, such as
    // a button since replaced, gives -1.
    return rec != nullptr && rec->widget == h ? static_cast<int>(lane) : -1;
}

bool any_armed()
{
    for (std::uint8_t a : g_armed) {
        if (a != 0) return true;
    }
    return false;
}

// True while the tapped and the locked lane differ. A tap on ready lane 4 puts 5 in g_saved[0]
// while g_selected[0] is still 0; they agree again once gLaneProducts_LockLaneGroup stores 5 or
// gLaneProducts_SaveSelectedLane copies the slot back.
bool selection_pending()
{
    for (std::uint32_t s = 0; s < LANE_SLOTS; ++s) {
        if (g_saved[s].load() != g_selected[s].load()) return true;
    }
    return false;
}

bool ready_or_holding(std::uint32_t state) { return state == LANE_READY || state == LANE_HOLD; }

// The states in which a lane takes no touch.
bool deaf(std::uint32_t state)
{
    switch (state) {
    case LANE_PREHEAT:
    case LANE_PREHEAT_LOW_ALARM:
    case LANE_COOKING_CANCELLABLE:
    case LANE_COOKING_LOW_CANCELLABLE:
    case LANE_COOKING:
    case LANE_COOKING_LOW:
    case LANE_HOLD_PREHEAT:
    case LANE_HOLD_LOW_ALARM:
    case LANE_HOLD_HI_TEMP:
        return true;
    default:
        return false;
    }
}

void delete_feedback_timer(std::uint32_t lane)
{
    if (g_feedback_timer[lane] > 0) TIMER_Delete(g_feedback_timer[lane]);
    g_feedback_timer[lane] = 0;
}

// The timer is created as periodic, yet it fires once per press, because cancelling the press
// deletes it.
void press_timeout(std::uint32_t lane) { gLaneProducts_CancelLanePress(lane); }

// One callback per lane, so each timer reaches its own lane without needing an argument.
constexpr auto kTimeouts = timer_callbacks_by_index<press_timeout, kLanes>();

void repaint(std::uint32_t lane) { UI_LaneButtonInvalidate(lane); }

// The lanes a started lane hides and a freed lane shows again: the rest of
// its half (every lane in layout 4), of its own parity only in the layouts
// of three and four baskets.
template <class F>
void for_group(std::uint32_t lane, F f)
{
    // With one to three baskets shown every lane is a basket of its own: no
    // lane stands in for another.
    if (gCook_GetBasketConfig() < BASKET_CONFIG_ONE_TO_THREE_LIMIT) return;
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    const LaneFamily family = gCook_LaneFamily(layout);
    // In layout 3, lane 8 gives the range 6..11 and even parity, so f runs for 6 and 10. In layout
    // 0, lane 2 gives 0, 1, 3, 4 and 5. In layout 4 f runs for all lanes but the given one.
    std::uint32_t first = lane < kHalf ? 0 : kHalf;
    std::uint32_t last = lane < kHalf ? kHalf - 1 : kLanes - 1;
    if (family == LaneFamily::one_basket) {
        first = 0;
        last = kLanes - 1;
    }
    const bool parity = family == LaneFamily::four_baskets || family == LaneFamily::three_baskets;
    for (std::uint32_t other = first; other <= last; ++other) {
        if (other == lane) continue;
        if (parity && (other % 2) != (lane % 2)) continue;
        f(other);
    }
}

void on_paint(std::uint32_t lane)
{
    // Cleared before the hidden check, so that a hidden lane is wiped to white and does not keep
    // its old picture.
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    if (g_hidden[lane].load() != 0) return;
    gCook_DrawLaneButton(lane, g_pressed[lane]);
}

void on_press(std::uint32_t lane, std::uint32_t state)
{
    // One press at a time over all lanes. This also drops repeated pressed messages from the same
    // finger, which would otherwise restart the long-press timing.
    if (any_armed()) return;
    // Only these states have a long press, the way into product selection; in the others
    // on_release goes straight to the key.
    if (ready_or_holding(state)) {
        gCook_ClearLongPressMark();
        g_long_press_lane = lane;
        gCommon_ClearLongPress();
        gCommon_StartLongPressTimer();
    }
    if (g_pressed[lane] == 0) {
        repaint(lane);
        g_pressed[lane] = 1;
        if (g_feedback_timer[lane] == 0) {
            g_feedback_timer[lane] = TIMER_Create(TIMER_TYPE_PERIODIC, kFeedbackTicks, kTimeouts[lane]);
            if (g_feedback_timer[lane] > 0) TIMER_Start(g_feedback_timer[lane], 0, kFeedbackTicks);
        }
    }
    g_armed[lane] = 1;
}

void on_release(std::uint32_t lane, std::uint32_t state)
{
    if (ready_or_holding(state)) {
        // Run by hand here so that the long-press check has had its turn before the mark is read.
        gCommon_LongPressTimerCb();
        if (gCook_GetLongPressMark() != 0) {
            gLaneProducts_ClearLongPress();
            // Set before the screen switch, so that the selection screen can already ask for the
            // lane.
            g_product_select_lane = lane;
            gCommon_SwitchProductSelectionScreen();
        } else {
            gCook_SetLaneFlagBit1(lane);
            AUDIO_keyBeep(AUDIO_getAO(), 1);
            gLaneProducts_CancelLanePress(lane);
            // Recorded before the key is published, so that further taps on ready lanes are
            // ignored while this selection is pending. Lane 7, for example, stores 8 in slot 3.
            g_saved[gLaneProducts_SlotOf(lane)].store(lane + 1);
            gCommon_StartLaneFlagReset2s();
            gLaneProducts_PublishLaneKey(lane);
            g_pressed[lane] = 0;
        }
        gLaneProducts_ClearLongPress();
        return;
    }
    gCook_SetLaneFlagBit1(lane);
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    gLaneProducts_CancelLanePress(lane);
    // The lane is rebuilt small, which deletes this button: nothing below
    // touches it.
    if (state == LANE_DONE) {
        // A finished lane first gives up its slot and lets the rest of its group reappear.
        gLaneProducts_DeselectOtherLanes(lane);
        gCook_SetLaneSelect(lane, 1);
    }
    gLaneProducts_PublishLaneKey(lane);
    g_pressed[lane] = 0;
    gLaneProducts_ClearLongPress();
}

// Ends a press without a key.
void abandon_press(std::uint32_t lane)
{
    // Without this check, deleting an untouched button would disarm a press on another lane,
    // because gLaneProducts_ClearLongPress disarms them all.
    if (g_armed[lane] == 0) return;
    gLaneProducts_CancelLanePress(lane);
    gLaneProducts_ClearLongPress();
}

}  // namespace

void gLaneProducts_OnLaneButton(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    // A lane rebuilt under the finger (its state changed) is unregistered
    // before its button goes, and its release reaches no button: the press
    // ends with the button.
    if (msg->MsgId == WM_DELETE) {
        // Worked out from the window id, since lane_of_window gives -1 for a button that is no
        // longer registered.
        const int id = WM_GetId(msg->hWin) - UI_LANE_FIRST_ID;
        if (id >= 0 && static_cast<std::uint32_t>(id) < kLanes) abandon_press(static_cast<std::uint32_t>(id));
        BUTTON_Callback(msg);
        return;
    }
    const int found = lane_button_index(msg, lane_of_window);
    if (found < 0) return;
    const auto lane = static_cast<std::uint32_t>(found);
    switch (msg->MsgId) {
    case WM_PAINT:
        on_paint(lane);
        return;
    case WM_TOUCH: {
        const std::uint32_t state = gCook_GetLaneState(lane);
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        // Ready and holding lanes also wait while a selection is pending, so a second tap cannot
        // overwrite a slot before the first is settled.
        const bool ignored = g_hidden[lane].load() != 0 || deaf(state) || (ready_or_holding(state) && selection_pending());
        // A finger that slides off, or lifts while the lane takes no touch
        // (it began heating under the finger), still ends the press it
        // armed: an armed flag left behind would ignore every later press
        // and turn the next long press into a cook start.
        if (s == nullptr || (ignored && s->Pressed == 0)) {
            abandon_press(lane);
            return;
        }
        if (ignored) return;
        if (s->Pressed != 0) {
            on_press(lane, state);
        } else if (g_armed[lane] != 0) {
            // Only a press the lane took ends in a key: one it ignored while
            // it heated is no tap because the lane turned ready under the
            // finger.
            on_release(lane, state);
        }
        return;
    }
    default:
        BUTTON_Callback(msg);
        return;
    }
}

int lane_button_index(WM_MESSAGE* msg, int (*find)(WM_HWIN window))
{
    // For a window the finder does not know, paint and touch are dropped and everything else goes
    // to the standard button callback. For a known one nothing is forwarded, and the caller
    // handles the message. The message must not be null.
    const int found = find(msg->hWin);
    if (found < 0 && msg->MsgId != WM_PAINT && msg->MsgId != WM_TOUCH) BUTTON_Callback(msg);
    return found;
}

std::uint32_t gLaneProducts_GetLaneLayout()
{
    std::uint32_t layout = g_layout.load();
    // Read once and then kept until gLaneProducts_Reset, so a changed LANE_ASSIGNMENT does not
    // show here before that. A stored value of 9 or more is never kept and is read again on each
    // call.
    if (layout >= kLayoutInvalid) {
        layout = NVM_paramGetValue(LANE_ASSIGNMENT);
        g_layout.store(layout);
    }
    return layout;
}

// Slots 0 and 1 are the even and odd lanes of 0..5, slots 2 and 3 those of 6..11; lane 9 gives 2 +
// 1 = 3.
std::uint32_t gLaneProducts_SlotOf(std::uint32_t lane) { return (lane >= kHalf ? 2 : 0) + (lane % 2); }

std::uint32_t gLaneProducts_GetSelectedLane(std::uint32_t slot) { return slot < LANE_SLOTS ? g_selected[slot].load() : 0; }

bool gLaneProducts_IsLaneSelected(std::uint32_t lane)
{
    for (std::uint32_t s = 0; s < LANE_SLOTS; ++s) {
        if (gLaneProducts_GetSelectedLane(s) == lane + 1) return true;
    }
    return false;
}

std::uint32_t gLaneProducts_GetSavedSelectedLane(std::uint32_t slot) { return slot < LANE_SLOTS ? g_saved[slot].load() : 0; }

void gLaneProducts_SaveSelectedLane(std::uint32_t slot)
{
    // Brings the saved slot back in line with the locked lane, which ends the pending state for
    // this slot.
    if (slot < LANE_SLOTS) g_saved[slot].store(g_selected[slot].load());
}

void gLaneProducts_LockLaneGroup(std::uint32_t lane)
{
    if (lane >= kLanes) return;
    GUI_ScopedLock lock;
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    const bool odd = (lane % 2) != 0;
    // The set buttons come before the slot is filled: in LANE_LAYOUT_SPLIT_PAIRS only the first
    // lane locked in a half hides them, which shows in both of its slots still being 0.
    if (lane < kHalf) {
        if (layout == LANE_LAYOUT_SPLIT_PAIRS && g_selected[0].load() == 0 && g_selected[1].load() == 0) gLaneProducts_HideSetButtons(0);
        // The left half has one set for even lanes and one for odd, so lane 3 hides set 1; the
        // right half has the single set 2.
        if (layout == LANE_LAYOUT_THREE_PAIRS) gLaneProducts_HideSetButtons(odd ? 1 : 0);
    } else {
        const bool free = g_selected[2].load() == 0 && g_selected[3].load() == 0;
        if ((layout == LANE_LAYOUT_SPLIT_PAIRS && free) || layout == LANE_LAYOUT_THREE_PAIRS) gLaneProducts_HideSetButtons(2);
    }
    g_selected[gLaneProducts_SlotOf(lane)].store(lane + 1);
    for_group(lane, [](std::uint32_t other) {
        for (std::uint32_t e = 0; e < LANE_ELEMENTS; ++e) gCook_SetLaneElementHidden(1, other, e);
        // Set before the redraw is requested, since on_paint reads it to leave the lane blank.
        g_hidden[other].store(1);
        gCook_RedrawLane(UI_GetScreenWindow(), other);
    });
}

void gLaneProducts_DeselectOtherLanes(std::uint32_t lane)
{
    if (lane >= kLanes) return;
    GUI_ScopedLock lock;
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    const std::uint32_t slot = gLaneProducts_SlotOf(lane);
    g_selected[slot].store(0);
    if (layout == LANE_LAYOUT_SPLIT_PAIRS) {
        // Flipping the lowest bit gives the other parity of the same half, pairing 0 with 1 and 2
        // with 3. A lane may still be locked there, so the set buttons return only when both slots
        // are empty.
        const std::uint32_t other_slot = slot ^ 1;
        if (g_selected[other_slot].load() == 0) gLaneProducts_RestoreSetButtons(lane < kHalf ? 0 : 2);
    } else if (layout == LANE_LAYOUT_THREE_PAIRS) {
        gLaneProducts_RestoreSetButtons(lane >= kHalf ? 2 : ((lane % 2) != 0 ? 1 : 0));
    }
    // If another slot still holds a tapped lane, only this slot's saved entry is cleared at once.
    // Otherwise the entry stays and the 500 ms reset is started; until saved and selected agree
    // again, selection_pending keeps ready and holding lanes from taking touches.
    bool other_pending = false;
    for (std::uint32_t s = 0; s < LANE_SLOTS; ++s) {
        if (s != slot && g_saved[s].load() != 0) other_pending = true;
    }
    if (other_pending) {
        g_saved[slot].store(0);
    } else {
        gCommon_StartLaneFlagReset500ms();
    }
    for_group(lane, [](std::uint32_t other) {
        // Cleared first, so that the state applied and the redraw requested next find the lane
        // visible.
        g_hidden[other].store(0);
        gCook_ApplyLaneState(other, gCook_GetLaneState(other));
        gCook_RedrawLane(UI_GetScreenWindow(), other);
    });
}

std::uint8_t gLaneProducts_IsLaneHidden(std::uint32_t lane) { return lane < kLanes ? g_hidden[lane].load() : 0; }

WM_HWIN gLaneProducts_FindButtonById(int id)
{
    // The heating-control boards ask from their own threads.
    GUI_ScopedLock lock;
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
        const UiLaneButtonState* rec = UI_GetLaneButton(lane);
        if (rec != nullptr && static_cast<int>(rec->id) == id) return rec->widget;
    }
    // Callers have to test for -1; a missing button is not reported as 0.
    return -1;
}

std::uint32_t gLaneProducts_GetProductSelectLane() { return g_product_select_lane; }

std::uint32_t gLaneProducts_GetLongPressLane() { return g_long_press_lane; }

void gLaneProducts_ClearLongPress()
{
    gCommon_ClearLongPress();
    gCook_ClearLongPressMark();
    // Disarms all lanes, not just the one released, because on_press refuses a new press while any
    // flag is left.
    g_armed.fill(0);
}

void gLaneProducts_ResetPressState()
{
    gLaneProducts_ClearLongPress();
    // Feedback timers are left running here; each one deletes itself through
    // gLaneProducts_CancelLanePress when it next fires.
    g_pressed.fill(0);
}

void gLaneProducts_CancelLanePress(std::uint32_t lane)
{
    if (lane >= kLanes) return;
    // Ends only the visible feedback. g_armed is left set, which is why a release after the
    // timeout still produces a key.
    g_pressed[lane] = 0;
    repaint(lane);
    delete_feedback_timer(lane);
}

void gLaneProducts_PublishLaneKey(std::uint32_t lane)
{
    // Keys belong to baskets, not places: in basket configuration 3, lane 1 publishes basket 2. A
    // place without a basket gives 255 and publishes nothing.
    const std::uint32_t basket = gCook_PlaceToBasket(lane);
    if (basket < kLanes) GUI_App_PressLaneAltKey(basket);
}

std::uint8_t gLaneProducts_IsPressed(std::uint32_t lane) { return lane < kLanes ? g_pressed[lane] : 0; }

void gLaneProducts_Reset()
{
    // Running timers go first, so that none calls back for a press that has been wiped.
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) delete_feedback_timer(lane);
    // Makes the next gLaneProducts_GetLaneLayout read LANE_ASSIGNMENT again.
    g_layout.store(kLayoutInvalid);
    for (auto& s : g_selected) s.store(0);
    for (auto& s : g_saved) s.store(0);
    for (auto& h : g_hidden) h.store(0);
    g_pressed.fill(0);
    g_armed.fill(0);
    g_product_select_lane = 0;
    g_long_press_lane = 0;
    gLaneProducts_ResetSetButtons();
}
