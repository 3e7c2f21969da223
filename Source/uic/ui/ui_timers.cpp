// The screens' soft timers: inactivity return, long presses and the home
// screen's short timers.

#include "ui/ui_common.h"

#include "can/can_send.h"
#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/gui.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/lanes/hold_timers.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {

// One slot variable per timer (0 = no timer).
struct Slots {
    // The two inactivity timers share one callback, inactivity_cb, and differ only in the tick
    // constant they are started with.
    int inactivity = 0;
    int short_inactivity = 0;
    int long_press = 0;
    int menu_key = 0;
    int lane_save_2s = 0;
    int lane_save_500ms = 0;
    int hold_alerts = 0;
    int low_temp = 0;
    int discard_soon = 0;
    int home_refresh = 0;
    int component_check = 0;
};
Slots g_slot;

// The three flags below are set by a timer callback and stay set until a caller clears them or
// gCommon_ResetTimers runs, so a reader that polls late still sees the event.
std::uint8_t g_long_press = 0;
std::uint8_t g_menu_key_long_press = 0;
std::uint8_t g_home_refresh = 0;
// Set by the low-temperature timer, cleared by the vat machines, read by both.
std::atomic<std::uint8_t> g_low_temp_active{0};
// Vat 1's state at the moment the low-temperature popup was shown, not its present state.
std::atomic<std::uint8_t> g_low_temp_vat_state{0};

constexpr std::uint8_t kViewCook = 3;       // ngVAT_CookState
constexpr std::uint8_t kViewEnergy = 4;     // ngVAT_EnergySavingState
constexpr std::uint8_t kLaneSlots = 4;
constexpr std::uint8_t kProgramModeExit = 1;

// A slot of 0 is skipped, so deleting twice or before the first start does no harm. Zeroing the
// slot makes the next start create a new timer instead of using a dead id.
void delete_slot(int& slot)
{
    if (slot != 0) TIMER_Delete(slot);
    slot = 0;
}

// Starting a timer that exists replaces it.
void start_fresh(int& slot, std::uint32_t type, std::uint32_t ticks, TimerCallback cb)
{
    delete_slot(slot);
    const int s = TIMER_Create(type, ticks, cb);
    // After a failed creation the slot is still 0 from the delete above, so no later call starts
    // or deletes an invalid id. The caller is not told.
    if (s <= 0) return;
    slot = s;
    TIMER_Start(slot, 0, ticks);
}

// ---- inactivity return --------------------------------------------------

enum class Return : std::uint8_t {
    main_menu,          // every other screen: popup and overlay away, program-mode exit, to 1
    main_menu_only,     // 60, 61: to 1, nothing else
    diagnostics,        // keyboard away, to 4 (18 after 46); the overlay stays
    diagnostics_popup,  // the same with popup and overlay away
    tech_modes,         // 78: keyboard, popup and overlay away, to 43
    information,        // popup and overlay away, to 23
    settings_access,    // everything away, program-mode exit, to 18
    product_selection,  // 16: by the previous screen
    main_menu_keypad,   // everything away, program-mode exit, to 1
};

// Builds the screen-to-rule table. It is filled with main_menu first, so a screen that is in none
// of the lists below gets that rule; a new screen needs an entry only if it has to behave
// differently.
constexpr std::array<Return, SCREEN_COUNT> make_returns()
{
    std::array<Return, SCREEN_COUNT> r{};
    r.fill(Return::main_menu);
    const auto set = [&r](std::initializer_list<int> ids, Return v) {
        for (int id : ids) r[static_cast<std::size_t>(id)] = v;
    };
    set({60, 61}, Return::main_menu_only);
    set({36, 37, 40, 41, 42, 43, 53, 54, 55, 58, 62, 63}, Return::diagnostics);
    set({39, 65}, Return::diagnostics_popup);
    set({78}, Return::tech_modes);
    set({24, 25, 26, 27, 28, 30, 35, 71, 82, 94, 95, 96, 122}, Return::information);
    set({5, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21, 31, 33, 34, 46, 47, 50, 51, 52, 56, 70, 75, 76, 77, 83, 84, 85,
         86, 87, 88, 89, 90, 91, 92, 93, 97, 101, 102, 103, 104, 110, 119, 125, 126, 129, 130},
        Return::settings_access);
    set({16}, Return::product_selection);
    set({1, 4, 6, 7, 18, 22, 23, 44, 45, 81, 121, 140}, Return::main_menu_keypad);
    return r;
}
// Evaluated at compile time: a listed id that is not below SCREEN_COUNT stops the build instead of
// writing outside the array.
constexpr std::array<Return, SCREEN_COUNT> kReturns = make_returns();

void close_keyboard_and_entry()
{
    UI_KeyboardClose();
    UI_PasscodeKeypadClose();
}

void close_popup_and_overlay()
{
    UI_ClosePopup();
    UI_ClearKeypadActive();
}

void program_mode_exit() { CAN_Send_ProgramMode(kProgramModeExit, 0); }

void inactivity_cb() { gCommon_InactivityReturn(); }

// ---- home-screen conditions ------------------------------------------------

bool lanes_idle()
{
    // One lane with a saved selection is enough to hold back the low-temperature popup and the
    // switches to the notice screens.
    for (std::uint8_t s = 0; s < kLaneSlots; ++s) {
        if (gLaneProducts_GetSavedSelectedLane(s) != 0) return false;
    }
    return true;
}

std::uint8_t view_state(std::uint8_t vat)
{
    // Starts at 0 so that a read that stores nothing counts as neither cook nor energy saving.
    std::uint8_t v = 0;
    NVM_vatViewStateGet(vat, &v);
    return v;
}

std::uint8_t vat1_state() { return VAT_stateGet(VAT_getAO(1)); }

// The gate shared by the low-temperature popup and, through home_ready_for_notice, by the
// hold-alert and discard-soon switches: no saved lane selection, the filter machine idle, and vat
// 1 out of state 0.
bool home_quiet() { return lanes_idle() && FILTER_MAIN_stateGet(FILTER_MAIN_getAO()) == FILTER_MAIN_IDLE && vat1_state() != 0; }

// The hold-alert and discard-soon switches also need vat 0's view to show
// the cook or energy-saving state.
bool home_ready_for_notice()
{
    const std::uint8_t v = view_state(0);
    return home_quiet() && (v == kViewCook || v == kViewEnergy);
}

void clear_low_temp_popup_if_shown()
{
    if (g_low_temp_active.load() != 0 && view_state(0) == kViewCook) clearLowTempPopupMsg();
}

// The slot comes by reference because the 2 s and the 500 ms timer share this work. Both are
// created periodic, so deleting the slot at the first expiry is what makes them run once; the
// other callbacks of periodic timers here do the same.
void lane_save_cb(int& slot)
{
    delete_slot(slot);
    for (std::uint8_t s = 0; s < kLaneSlots; ++s) gLaneProducts_SaveSelectedLane(s);
}

void lane_save_2s_cb() { lane_save_cb(g_slot.lane_save_2s); }
void lane_save_500ms_cb() { lane_save_cb(g_slot.lane_save_500ms); }

void menu_key_cb()
{
    delete_slot(g_slot.menu_key);
    g_menu_key_long_press = 1;
}

void hold_alerts_cb()
{
    delete_slot(g_slot.hold_alerts);
    gCommon_HoldAlertsTimerCb();
}

void low_temp_cb()
{
    // A vat machine may clear the advice meanwhile: the check and the popup
    // are one step.
    GUI_ScopedLock lock;
    delete_slot(g_slot.low_temp);
    // The slot is already released, so an expiry on another screen or during activity is dropped,
    // not retried. The prompt comes back only if the timer is started again.
    if (UI_GetCurrentScreen() != SCREEN_HOME || !home_quiet()) return;
    gCook_ClearLowTempAlarmPending();
    g_low_temp_active.store(1);
    g_low_temp_vat_state.store(vat1_state());
    UI_ShowPopup(SCREEN_HOME, UI_POPUP_LOW_TEMP);
}

void discard_soon_cb()
{
    delete_slot(g_slot.discard_soon);
    if (UI_GetCurrentScreen() != SCREEN_HOME || !home_ready_for_notice()) return;
    // The popup was opened for the home screen, so it is cleared before that screen is left.
    clear_low_temp_popup_if_shown();
    UI_SwitchScreenFrom(SCREEN_HOME, SCREEN_DISCARD_SOON_NOTICE);
}

void home_refresh_cb()
{
    delete_slot(g_slot.home_refresh);
    if (view_state(0) != kViewCook) return;
    // Set before the repaint is requested, so that the paint that follows finds the flag.
    g_home_refresh = 1;
    UI_InvalidateScreen();
}

void component_check_cb()
{
    delete_slot(g_slot.component_check);
    Stop_ComponentCheckRefresh();
}

}  // namespace

// ---- inactivity ---------------------------------------------------------------

void gCommon_StartInactivityTimer()
{
    // An existing timer is kept and given its full time again. If the creation fails, the slot
    // stays 0 and the next call tries again.
    if (g_slot.inactivity == 0) {
        const int s = TIMER_Create(TIMER_TYPE_ONE_SHOT, UI_INACTIVITY_TICKS, inactivity_cb);
        if (s <= 0) return;
        g_slot.inactivity = s;
    }
    TIMER_Start(g_slot.inactivity, 0, UI_INACTIVITY_TICKS);
}

void gCommon_RestartInactivityTimer()
{
    // Without a timer this does nothing, so a touch can extend an inactivity return but cannot set
    // one up on a screen that did not start it.
    if (g_slot.inactivity != 0) TIMER_Start(g_slot.inactivity, 0, UI_INACTIVITY_TICKS);
}

void gCommon_StopInactivityTimer() { delete_slot(g_slot.inactivity); }

void gCommon_StartShortInactivityTimer()
{
    // Unlike gCommon_StartInactivityTimer, this leaves an existing timer as it is;
    // gCommon_RestartShortInactivityTimer is the call that gives it its full time again.
    if (g_slot.short_inactivity != 0) return;
    const int s = TIMER_Create(TIMER_TYPE_ONE_SHOT, UI_SHORT_INACTIVITY_TICKS, inactivity_cb);
    if (s <= 0) return;
    g_slot.short_inactivity = s;
    TIMER_Start(s, 0, UI_SHORT_INACTIVITY_TICKS);
}

void gCommon_RestartShortInactivityTimer()
{
    if (g_slot.short_inactivity != 0) TIMER_Start(g_slot.short_inactivity, 0, UI_SHORT_INACTIVITY_TICKS);
}

void gCommon_StopShortInactivityTimer() { delete_slot(g_slot.short_inactivity); }

// Both inactivity timers end here. The current screen selects a rule from kReturns, and the rule
// decides what is closed, whether the program-mode exit is sent and where to go. Keyboard, popup
// and overlay are closed before the switch, while the screen they lie over is still current.
void gCommon_InactivityReturn()
{
    delete_slot(g_slot.inactivity);
    const std::int32_t current = UI_GetCurrentScreen();
    // A negative id becomes a very large number in the unsigned cast, so the check also guards the
    // table index against it; an id that is refused is treated as main_menu.
    const Return rule = UI_IsScreenId(static_cast<std::uint32_t>(current)) ? kReturns[static_cast<std::size_t>(current)]
                                                                           : Return::main_menu;
    const auto to_diagnostics = [] {
        UI_SwitchScreen(UI_GetPreviousScreen() == SCREEN_TEMP_MODE_CONFIRM ? SCREEN_SETTINGS_ACCESS : SCREEN_DIAGNOSTICS);
    };
    switch (rule) {
    case Return::main_menu_only:
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        break;
    case Return::diagnostics:
        UI_KeyboardClose();
        to_diagnostics();
        break;
    case Return::diagnostics_popup:
        UI_KeyboardClose();
        close_popup_and_overlay();
        to_diagnostics();
        break;
    case Return::tech_modes:
        UI_KeyboardClose();
        close_popup_and_overlay();
        UI_SwitchScreen(SCREEN_TECH_MODES);
        break;
    case Return::information:
        close_popup_and_overlay();
        UI_SwitchScreen(SCREEN_INFORMATION);
        break;
    case Return::settings_access:
        close_keyboard_and_entry();
        close_popup_and_overlay();
        program_mode_exit();
        UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
        break;
    case Return::product_selection: {
        close_keyboard_and_entry();
        close_popup_and_overlay();
        const std::int32_t previous = UI_GetPreviousScreen();
        // A selection opened from the home screen returns there without the program-mode exit
        // message; the other two ways out send it first.
        if (previous == SCREEN_HOME) {
            UI_SwitchScreen(SCREEN_HOME);
            break;
        }
        program_mode_exit();
        UI_SwitchScreen(previous == SCREEN_LANE_ASSIGNMENT ? SCREEN_SETTINGS_ACCESS : SCREEN_MAIN_MENU);
        break;
    }
    case Return::main_menu_keypad:
        close_keyboard_and_entry();
        close_popup_and_overlay();
        program_mode_exit();
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        break;
    case Return::main_menu:
        close_popup_and_overlay();
        program_mode_exit();
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        break;
    }
}

// ---- long presses -------------------------------------------------------------

void gCommon_StartLongPressTimer()
{
    // The old g_long_press is not cleared here, so the caller has to use gCommon_ClearLongPress
    // before it can tell a new long press from an earlier one.
    start_fresh(g_slot.long_press, TIMER_TYPE_PERIODIC, UI_LONG_PRESS_TICKS, gCommon_LongPressTimerCb);
}

void gCommon_LongPressTimerCb()
{
    delete_slot(g_slot.long_press);
    g_long_press = 1;
    // The lane held shows its long-press mark at once.
    UI_LaneButtonInvalidate(gLaneProducts_GetLongPressLane());
}

std::uint8_t gCommon_IsLongPress() { return g_long_press; }
void gCommon_ClearLongPress() { g_long_press = 0; }

void gCommon_StartMenuKeyTimer()
{
    // Cleared at the start, so a mark left by an earlier press is not taken for this one.
    g_menu_key_long_press = 0;
    start_fresh(g_slot.menu_key, TIMER_TYPE_PERIODIC, UI_LONG_PRESS_TICKS, menu_key_cb);
}

std::uint8_t gCommon_IsMenuKeyLongPress() { return g_menu_key_long_press; }
void gCommon_ClearMenuKeyLongPress() { g_menu_key_long_press = 0; }

// ---- lanes and the home screen ------------------------------------------------

void gCommon_StartLaneFlagReset2s()
{
    start_fresh(g_slot.lane_save_2s, TIMER_TYPE_PERIODIC, UI_LANE_SAVE_2S_TICKS, lane_save_2s_cb);
}

void gCommon_StartLaneFlagReset500ms()
{
    start_fresh(g_slot.lane_save_500ms, TIMER_TYPE_PERIODIC, UI_LANE_SAVE_500MS_TICKS, lane_save_500ms_cb);
}

void gCommon_StartHoldAlertsTimer()
{
    start_fresh(g_slot.hold_alerts, TIMER_TYPE_PERIODIC, UI_HOLD_ALERTS_TICKS, hold_alerts_cb);
}

// Works by the screen shown at expiry. From the home screen it opens the alert screen with the
// tune; on the alert screen it either ends the alert or refreshes the list; on other screens it
// does nothing.
void gCommon_HoldAlertsTimerCb()
{
    const std::int32_t current = UI_GetCurrentScreen();
    if (current == SCREEN_HOME) {
        if (!home_ready_for_notice()) return;
        clear_low_temp_popup_if_shown();
        // The grid is filled before the switch, so the alert screen has its entries when it is
        // first drawn.
        gHoldTimers_FillGrid();
        Play_Tune(UI_TUNE_HOLD_ALERT);
        UI_SwitchScreenFrom(SCREEN_HOME, SCREEN_HOLD_ALERTS);
        return;
    }
    if (current != SCREEN_HOLD_ALERTS) return;
    // A pending alert is closed by this expiry: the expired timers are cleared, the tune stops and
    // the home screen returns. Only when none is pending are newly expired timers looked at.
    if (gHoldTimers_IsAlertPending() == 1) {
        gHoldTimers_ClearExpired(0);
        gCommon_StopHoldAlertTune();
        UI_SwitchScreenFrom(SCREEN_HOLD_ALERTS, SCREEN_HOME);
    } else if (gHoldTimers_GetExpiredCount() > 0) {
        gHoldTimers_FillGrid();
        // Switching the screen to itself shows the refilled grid.
        UI_SwitchScreenFrom(SCREEN_HOLD_ALERTS, SCREEN_HOLD_ALERTS);
    }
}

void gCommon_StopHoldAlertTune() { Stop_Tune(UI_TUNE_HOLD_ALERT); }

void gCommon_StartLowTempPromptTimer()
{
    start_fresh(g_slot.low_temp, TIMER_TYPE_PERIODIC, UI_LOW_TEMP_PROMPT_TICKS, low_temp_cb);
}

std::uint8_t gCommon_IsLowTempPopupActive() { return g_low_temp_active.load(); }
std::uint8_t gCommon_GetLowTempPromptVatState() { return g_low_temp_vat_state.load(); }

// Under the same lock as low_temp_cb, so the flag cannot be cleared between that callback's check
// and its popup. Deleting the slot also cancels a prompt that has not expired yet. The popup
// window itself is not closed here.
void gCommon_ClearLowTempPopup()
{
    GUI_ScopedLock lock;
    g_low_temp_active.store(0);
    delete_slot(g_slot.low_temp);
}

void gCommon_StartDiscardSoonTimer()
{
    start_fresh(g_slot.discard_soon, TIMER_TYPE_PERIODIC, UI_DISCARD_SOON_TICKS, discard_soon_cb);
}

void gCommon_StartHomeRefreshTimer()
{
    start_fresh(g_slot.home_refresh, TIMER_TYPE_PERIODIC, UI_HOME_REFRESH_TICKS, home_refresh_cb);
}

std::uint8_t gCommon_GetHomeRefreshFlag() { return g_home_refresh; }
void gCommon_ClearHomeRefreshFlag() { g_home_refresh = 0; }

void gCommon_StartComponentCheckRefresh()
{
    start_fresh(g_slot.component_check, TIMER_TYPE_PERIODIC, UI_COMPONENT_CHECK_TICKS, component_check_cb);
}

// Only requests a repaint; the timer's slot is released by component_check_cb before it calls
// this.
void Stop_ComponentCheckRefresh() { UI_InvalidateScreen(); }

void gCommon_ResetTimers()
{
    // A slot added to Slots has to be added to this list too, or its timer survives the reset.
    for (int* slot : {&g_slot.inactivity, &g_slot.short_inactivity, &g_slot.long_press, &g_slot.menu_key,
                      &g_slot.lane_save_2s, &g_slot.lane_save_500ms, &g_slot.hold_alerts, &g_slot.low_temp,
                      &g_slot.discard_soon, &g_slot.home_refresh, &g_slot.component_check}) {
        delete_slot(*slot);
    }
    g_long_press = g_menu_key_long_press = g_home_refresh = 0;
    g_low_temp_active.store(0);
    g_low_temp_vat_state.store(0);
}
