// Lane states: the code table, applying a code to a lane, the lanes' refresh
// timers, times and percentages, the cancel button.

#include "screens/cook/lanes/cook_lanes.h"

#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lane_record.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace {

// With keep the timer stays as the code before left it: a lane going from 4 to 6 has none, because
// 4 erased it.
enum class Timer : std::uint8_t { start, erase, keep };
enum class Icon : std::uint8_t { enabled, disabled };
enum class Selection : std::uint8_t { select, deselect, keep };

constexpr std::uint8_t bit(LaneElement e) { return static_cast<std::uint8_t>(1U << e); }
constexpr std::uint8_t kPlain = bit(LANE_EL_BUTTON) | bit(LANE_EL_NAME);
constexpr std::uint8_t kCooking = bit(LANE_EL_ICON) | kPlain;
constexpr std::uint8_t kCancellable = kCooking | bit(LANE_EL_CANCEL);
constexpr std::uint8_t kHolding =
    bit(LANE_EL_BUTTON) | bit(LANE_EL_HOLD_LABEL) | bit(LANE_EL_HOLD_FRAME) | bit(LANE_EL_HOLD_TIME);

// Read by gCook_ApplyLaneState with the state code as index, so the rows of kCodes must stay in
// code order.
struct CodeRule {
    std::uint8_t shown;  // elements shown, one bit each
    Timer timer;
    Icon icon;
    Selection selection;
};

// What each lane state code shows and does, codes 0..16.
constexpr std::array<CodeRule, LANE_STATE_CODES> kCodes = {{
    {kPlain, Timer::start, Icon::enabled, Selection::deselect},          // 0 preheat
    {kPlain, Timer::start, Icon::enabled, Selection::deselect},          // 1 preheat, low-temperature alarm
    {kPlain, Timer::start, Icon::enabled, Selection::deselect},          // 2 too hot
    {kPlain, Timer::erase, Icon::enabled, Selection::deselect},          // 3 ready
    {kCancellable, Timer::erase, Icon::disabled, Selection::select},     // 4 cooking, cancel window
    {kCancellable, Timer::erase, Icon::disabled, Selection::select},     // 5 low, cancel window
    {kCooking, Timer::keep, Icon::disabled, Selection::keep},            // 6 cooking
    {kCooking, Timer::keep, Icon::disabled, Selection::keep},            // 7 cooking low
    {kCancellable, Timer::keep, Icon::disabled, Selection::keep},        // 8 shake, cancel window
    {kCooking, Timer::keep, Icon::disabled, Selection::keep},            // 9 shake
    {kCooking, Timer::keep, Icon::disabled, Selection::keep},            // 10 done
    {kHolding, Timer::keep, Icon::enabled, Selection::deselect},         // 11 hold
    {kHolding, Timer::start, Icon::enabled, Selection::deselect},        // 12 hold, preheat
    {kHolding, Timer::start, Icon::enabled, Selection::deselect},        // 13 hold, low alarm
    {kHolding, Timer::start, Icon::enabled, Selection::deselect},        // 14 hold, too hot
    {kHolding, Timer::erase, Icon::enabled, Selection::deselect},        // 15 hold expired
    {kPlain, Timer::erase, Icon::disabled, Selection::keep},             // 16
}};

// 100 ticks make up the 1 s of the lane refresh, so a tick is 10 ms.
constexpr std::uint32_t kRefreshTicks = 100;
constexpr std::int32_t kPercent = 100;
// Ten minutes in seconds; below it the minutes need a leading zero.
constexpr std::int32_t kMinutesPadLimit = 600;

std::atomic<std::uint8_t> g_low_temp_copy{0};
// Raised by a low-temperature cooking code and kept until gCook_ClearLowTempAlarmPending, even if
// later codes are normal.
std::atomic<std::uint8_t> g_low_temp_pending{0};

void delete_cancel_widget(CookLane& l) { UI_DeleteWidget(&l.cancel_state.widget); }

// The colour is held in the record and in the time text's descriptor; both have to change
// together.
void set_hold_colour(CookLane& l, GUI_COLOR c)
{
    l.hold_colour = c;
    l.hold_time_desc.colour = c;
}

void apply_selection(std::uint32_t place, Selection rule)
{
    if (rule == Selection::select) {
        // A lane already selected is left alone, so a repeated cooking code does not lock its
        // group again.
        if (gLaneProducts_IsLaneSelected(place) || gCookVATSpecific_GetVATState(0) == ngVAT_PoweredOff) return;
        gLaneProducts_LockLaneGroup(place);
        // The second argument is 0 for a lane being selected and 1 for one being freed.
        gCook_SetLaneSelect(place, 0);
    } else if (rule == Selection::deselect && gLaneProducts_IsLaneSelected(place)) {
        gLaneProducts_DeselectOtherLanes(place);
        gCook_SetLaneSelect(place, 1);
    }
}

void refresh(std::uint32_t place)
{
    // The percentages come first, because the next call compares the lane with its last painted
    // picture and must see the new values.
    gCook_UpdatePreheatPercents();
    cook_invalidate_lane_changes(place);
}

// One callback per place, picked by index when the timer is created, so that each timer refreshes
// its own lane.
constexpr auto kRefreshCbs = timer_callbacks_by_index<refresh, LANE_PLACES>();

// The vat view of a place's vat as the error views count it.
std::uint32_t error_view_of(std::uint32_t place) { return gLaneConf_SplitVat() ? cook_lane_view(place) : 0; }

// The places that take a vat's preheat percentage, by basket configuration.
struct PreheatShare {
    std::uint32_t config;
    std::uint8_t left;   // bit per place on a split fryer
    std::uint8_t right;
};
// In configuration 2, for example, places 0 and 1 take the left vat's percentage and place 2 the
// right one's.
constexpr std::array<PreheatShare, 4> kSplitShares = {{{1, 0b0001, 0b0010}, {2, 0b0011, 0b0100}, {3, 0b0001, 0b0110},
                                                       {BASKET_CONFIG_ALL, 0b0011, 0b1100}}};

// A set point of 0 would divide by zero and gives 0. A temperature of 90 at set point 180 gives
// 50. Negative results become 0, but there is no upper limit: 189 at 180 gives 105.
std::uint32_t percent_of(std::uint8_t vat)
{
    const std::int32_t s = GUI_App_GetSetPointTemp(vat);
    if (s == 0) return 0;
    const std::int32_t t = GUI_App_GetActualTemp(vat);
    return static_cast<std::uint32_t>(std::max<std::int32_t>(0, t * kPercent / s));
}

// One of the times of a basket's lane; its place, or LANE_NO_PLACE for a
// basket without a lane.
std::uint32_t set_lane_time(std::uint32_t basket, std::int32_t CookLane::*time, std::int32_t seconds)
{
    const std::uint32_t place = gCook_BasketToLanePosition(basket);
    if (place >= LANE_PLACES) return LANE_NO_PLACE;
    GUI_ScopedLock lock;
    cook_lane(place).*time = seconds;
    return place;
}

}  // namespace

// ---- refresh timers ----------------------------------------------------------------------

void cook_start_refresh_timer(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    CookLane& l = cook_lane(place);
    // A negative slot also counts as taken: after a failed create there is no new try until
    // cook_delete_refresh_timer puts 0 back.
    if (l.refresh_timer != 0) return;
    l.refresh_timer = TIMER_Create(TIMER_TYPE_PERIODIC, kRefreshTicks, kRefreshCbs[place]);
    if (l.refresh_timer > 0) TIMER_Start(l.refresh_timer, TIMER_MODE_RELOAD, kRefreshTicks);
}

void cook_delete_refresh_timer(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    CookLane& l = cook_lane(place);
    // Only a positive slot is a real timer; the field is set to 0 in any case so that a later
    // start works.
    if (l.refresh_timer > 0) TIMER_Delete(l.refresh_timer);
    l.refresh_timer = 0;
}

int gCook_GetLaneRefreshTimer(std::uint32_t place) { return place < LANE_PLACES ? cook_lane(place).refresh_timer : 0; }

// ---- applying a code --------------------------------------------------------------------

void gCook_ApplyLaneState(std::uint32_t place, std::uint32_t code)
{
    if (place >= LANE_PLACES) return;
    // gCook_SetLaneState already holds this lock when it calls, and the flag functions below take
    // it again, so it has to be re-entrant.
    GUI_ScopedLock lock;
    CookLane& l = cook_lane(place);
    if (code == LANE_COOKING_LOW_CANCELLABLE || code == LANE_COOKING_LOW) {
        g_low_temp_copy.store(static_cast<std::uint8_t>(NVM_paramGetValue(LOW_TEMP_ALARM)));
        // Only a parameter value of 1 raises the alarm; other values leave an earlier pending one
        // standing.
        if (g_low_temp_copy.load() == 1) g_low_temp_pending.store(1);
    }
    // Stored before the checks below, so a hidden lane, or a code outside the table, still shows
    // up in gCook_GetLaneState.
    l.lane_state = code;
    // A hidden lane gets no rule from kCodes: all its elements are hidden, while its selection and
    // refresh timer stay as they are.
    if (gLaneProducts_IsLaneHidden(place) != 0) {
        gCook_ClearLaneFlagBit1(place);
        l.hidden.fill(1);
        delete_cancel_widget(l);
        return;
    }
    // Back to black for every code, so that the red of an expired hold, set further down, does not
    // outlast that state.
    set_hold_colour(l, GUI_BLACK);
    if (code >= LANE_STATE_CODES) return;
    const CodeRule& rule = kCodes[code];
    apply_selection(place, rule.selection);
    if (rule.timer == Timer::erase) cook_delete_refresh_timer(place);
    if (rule.icon == Icon::enabled) {
        gCook_ClearLaneFlagBit1(place);
    } else {
        gCook_SetLaneFlagBit1(place);
    }
    // The table keeps bits for shown elements, the record a flag for hidden ones, hence the
    // inversion: kPlain leaves 0 for the button and the name and 1 for the rest.
    for (std::uint32_t e = 0; e < LANE_ELEMENTS; ++e) l.hidden[e] = (rule.shown & (1U << e)) != 0 ? 0 : 1;
    if (code == LANE_HOLD_EXPIRED) set_hold_colour(l, GUI_RED);
    if (code != LANE_COOKING_CANCELLABLE && code != LANE_COOKING_LOW_CANCELLABLE) delete_cancel_widget(l);
    // A timer that already runs goes on undisturbed, so repeating a preheat code does not restart
    // its second.
    if (rule.timer == Timer::start) cook_start_refresh_timer(place);
}

void gCook_ApplyLaneStateAt(std::uint32_t place, std::uint32_t code)
{
    if (place < LANE_PLACES) gCook_ApplyLaneState(place, code);
}

// Takes a basket, not a place. The code goes to the basket's parameter first, so it is kept even
// when the basket has no lane or an error view stops the lane from being changed.
void gCook_SetLaneState(std::uint32_t basket, std::uint32_t code)
{
    if (basket >= LANE_PLACES) return;
    GUI_ScopedLock lock;
    NVM_paramSetValue(static_cast<ParamId>(LANE_STATE_BASE + basket), code);
    const std::uint32_t place = gCook_BasketToLanePosition(basket);
    if (place >= LANE_PLACES) {
        UI_InvalidateScreen();
        return;
    }
    // While the vat's error is shown the lane record keeps its former code, so the same code sent
    // later may still count as new.
    if (UI_IsVatErrorShown(error_view_of(place)) != 0) return;
    CookLane& l = cook_lane(place);
    // Both are taken before gCook_ApplyLaneState overwrites the code and the hidden flags.
    const bool repeated = l.lane_state == code;
    const auto before = l.hidden;
    gCook_ApplyLaneState(place, code);
    // A repeated code (the per-vat UI machine sends one with every time
    // update) redraws only what changed of the lane, not the whole screen.
    if (!repeated) {
        UI_InvalidateScreen();
    } else if (before != l.hidden) {
        // The code is the same but other elements are visible, as after the lane was hidden or
        // gCook_SetLaneElementHidden was used.
        gCook_RedrawLane(UI_GetScreenWindow(), place);
    } else if (l.hidden[LANE_EL_HOLD_TIME] == 0) {
        // Only a lane showing its hold time gets here; for other lanes a repeated code with the
        // same elements redraws nothing.
        const GUI_RECT r = cook_lane_timer_rect(place);
        WM_InvalidateArea(&r);
    }
}

std::uint32_t gCook_SetLaneRemainingTime(std::uint32_t basket, std::int32_t seconds)
{
    return set_lane_time(basket, &CookLane::remaining_seconds, seconds);
}

std::uint32_t gCook_SetLaneTotalTime(std::uint32_t basket, std::int32_t seconds)
{
    return set_lane_time(basket, &CookLane::total_seconds, seconds);
}

std::uint32_t gCook_InvalidateLaneButton(std::uint32_t basket)
{
    const std::uint32_t place = gCook_BasketToLanePosition(basket);
    if (place >= LANE_PLACES) return LANE_NO_PLACE;
    cook_invalidate_lane_changes(place);
    return place;
}

// Takes a place, not a basket. An invalid place gives 0, which is also the preheat code.
std::uint32_t gCook_GetLaneState(std::uint32_t place) { return place < LANE_PLACES ? cook_lane(place).lane_state : 0; }

std::int32_t gCook_GetLaneRemainingTime(std::uint32_t place)
{
    return place < LANE_PLACES ? cook_lane(place).remaining_seconds : 0;
}

void gCook_SetLaneElementHidden(std::uint32_t value, std::uint32_t place, std::uint32_t element)
{
    if (place >= LANE_PLACES || element >= LANE_ELEMENTS) return;
    GUI_ScopedLock lock;
    cook_lane(place).hidden[element] = value;
}

std::uint32_t gCook_GetLaneElementHidden(std::uint32_t place, std::uint32_t element)
{
    // An invalid place or element counts as hidden.
    if (place >= LANE_PLACES || element >= LANE_ELEMENTS) return 1;
    return cook_lane(place).hidden[element];
}

void gCook_SetLaneFlagBit1(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    GUI_ScopedLock lock;
    // The flag belongs to the lane's icon; gCook_ApplyLaneState sets or clears it by the icon rule
    // of the code.
    cook_lane(place).icon_state.flags |= UI_FLAG_DISABLED;
}

void gCook_ClearLaneFlagBit1(std::uint32_t place)
{
    if (place >= LANE_PLACES) return;
    GUI_ScopedLock lock;
    cook_lane(place).icon_state.flags &= static_cast<std::uint8_t>(~UI_FLAG_DISABLED);
}

std::uint8_t gCook_GetLaneFlagBit1(std::uint32_t place)
{
    if (place >= LANE_PLACES) return 0;
    return (cook_lane(place).icon_state.flags & UI_FLAG_DISABLED) != 0 ? 1 : 0;
}

// ---- the cancel button ---------------------------------------------------------------------

void gCook_LaneCancelPressed(std::uint32_t place)
{
    const std::uint32_t basket = gCook_PlaceToBasket(place);
    if (basket >= LANE_PLACES) return;
    GUI_ScopedLock lock;
    GUI_App_PressLaneKey(basket);
    gCook_SetLaneState(basket, LANE_COOKING);
    gLaneProducts_DeselectOtherLanes(place);
    cook_place_lane(place);
    cook_delete_view_lane_layouts(cook_lane_view(place));
    gCook_BuildLaneLayout(place);
    UI_InvalidateScreen();
}

WM_HWIN gCook_FindLaneTimerWidget(int button_id)
{
    if (button_id < COOK_LANE_TIMER_ID_BASE) return -1;
    const auto place = static_cast<std::uint32_t>(button_id - COOK_LANE_TIMER_ID_BASE);
    if (place >= LANE_PLACES) return -1;
    GUI_ScopedLock lock;
    const WM_HWIN w = cook_lane(place).cancel_state.widget;
    // A record without a cancel widget holds 0; callers get -1 for that just as for an id out of
    // range.
    return w != 0 ? w : -1;
}

// ---- the low-temperature alarm ------------------------------------------------------------

void gCook_ClearLowTempAlarmPending() { g_low_temp_pending.store(0); }

std::uint8_t gCook_IsLowTempAlarmPending() { return g_low_temp_pending.load(); }

// ---- times and percentages ------------------------------------------------------------------

std::size_t gCook_FormatLaneTime(std::int32_t seconds, char* out, std::size_t size)
{
    if (out == nullptr || size == 0) return 0;
    // Zero and negative times read 00:00, so an overrun never shows a minus sign.
    if (seconds < 1) {
        const int n = std::snprintf(out, size, "00:00");
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const std::int32_t m = seconds / 60;
    const std::int32_t r = seconds % 60;
    // 75 s gives 01:15, 599 s gives 09:59, and 6000 s gives 100:00.
    const int n = seconds < kMinutesPadLimit ? std::snprintf(out, size, "%02d:%02d", static_cast<int>(m), static_cast<int>(r))
                                             : std::snprintf(out, size, "%d:%02d", static_cast<int>(m), static_cast<int>(r));
    if (n < 0) return 0;
    // snprintf returns the length the full text would need; the limit turns this into what the
    // buffer really holds: 01:15 in 4 bytes gives 3.
    return std::min(static_cast<std::size_t>(n), size - 1);
}

std::int32_t gCook_GetLaneProgressPercent(std::uint32_t place)
{
    if (place >= LANE_PLACES) return 0;
    const CookLane& l = cook_lane(place);
    // Without a total there is nothing to divide by, and a remaining time above the total would
    // turn negative; both count as no progress.
    if (l.total_seconds <= 0 || l.remaining_seconds >= l.total_seconds) return 0;
    // With 50 s left of 200 the result is 100 - 25 = 75. The division rounds down before the
    // subtraction, so 1 s left of 3 gives 67.
    return kPercent - l.remaining_seconds * kPercent / l.total_seconds;
}

void gCook_UpdatePreheatPercents()
{
    GUI_ScopedLock lock;
    const std::uint32_t config = gCook_GetBasketConfig();
    if (!gLaneConf_SplitVat()) {
        // A fryer with one vat reads its temperatures under the right vat's id, and all lanes
        // share the result.
        const std::uint32_t p = percent_of(VAT_ID_RIGHT);
        for (std::uint32_t place = 0; place < gCook_LaneCount(); ++place) cook_lane(place).preheat_percent = p;
        return;
    }
    const std::uint32_t left = percent_of(VAT_ID_LEFT);
    const std::uint32_t right = percent_of(VAT_ID_RIGHT);
    // A configuration not in kSplitShares leaves the percentages as they were.
    for (const PreheatShare& s : kSplitShares) {
        if (s.config != config) continue;
        // Eight places because the masks have eight bits.
        for (std::uint32_t place = 0; place < 8; ++place) {
            if ((s.left & (1U << place)) != 0) cook_lane(place).preheat_percent = left;
            if ((s.right & (1U << place)) != 0) cook_lane(place).preheat_percent = right;
        }
    }
}

std::uint32_t gCook_GetPreheatPercent(std::uint32_t place)
{
    return place < LANE_PLACES ? cook_lane(place).preheat_percent : 0;
}

// Clears only the low-temperature alarm; lane records and refresh timers are not touched here.
void cook_lanes_reset()
{
    g_low_temp_copy.store(0);
    g_low_temp_pending.store(0);
}
