// The screen saver and the main screen window.

#include "screens/settings/manager/screen_saver.h"

#include "control/vat/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "platform/touch.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 410;
// Widgets whose moved-out notification counts as a release.
constexpr int kMovedOutFirst = 2182;
constexpr int kMovedOutLast = 2185;
constexpr std::uint32_t kBrightnessMax = 100;

// The saver: its timer slot (0 none) and the dimmed flag, with the soft-timer
// calls made for them, under g_lock.
std::mutex g_lock;
// Goes back to 0 when expired() dims the display, because the timer is deleted there; the next
// wake-up creates a new one.
int g_slot = 0;
// Written under g_lock, but atomic so that gScreenSaver_IsActive() can read it without taking the
// lock.
std::atomic<int> g_active{0};
// The minutes in use (the screen-saver screen's).
std::atomic<std::uint8_t> g_delay{0};

std::atomic<int> g_last_source_id{0};
std::atomic<int> g_last_parent_id{0};

// Five minutes give 5 * 6000 = 30000 ticks. The product is 32 bits wide, so even 255 minutes
// (1530000) fits.
std::uint32_t ticks_of(std::uint8_t minutes) { return minutes * SCREEN_SAVER_TICKS_PER_MINUTE; }

void expired();

// Under g_lock: a one-shot timer for the minutes if none exists (a full
// timer table leaves none; the next wake-up tries again).
void create_timer(std::uint8_t minutes)
{
    // A second timer would overwrite the slot number of the first, which could then no longer be
    // stopped or deleted.
    if (g_slot != 0) return;
    const int slot = TIMER_Create(TIMER_TYPE_ONE_SHOT, ticks_of(minutes), expired);
    g_slot = slot > 0 ? slot : 0;
}

// Does nothing without a slot. The length is passed again on each start, so an existing timer can
// be reused after the delay has changed.
void start_timer(std::uint8_t minutes)
{
    if (g_slot != 0) TIMER_Start(g_slot, 0, ticks_of(minutes));
}

bool vats_off()
{
    for (std::uint8_t vat = 0; vat < VAT_ID_COUNT; ++vat) {
        if (VAT_stateGet(VAT_getAO(vat)) != VAT_STATE_OFF) return false;
    }
    return true;
}

// GUI task, inside the soft-timer tick.
void expired()
{
    // The mutex is not recursive, so nothing called while it is held may come back into the
    // wake-up or restart functions.
    const std::lock_guard lock(g_lock);
    // A wake-up between the expiry and this call started the count-down again.
    if (g_slot == 0 || TIMER_State(g_slot).running) return;
    // Dimming needs both conditions at the moment of expiry. If one vat is on or another screen is
    // open, the whole delay runs again: with 5 minutes set, the next check comes 30000 ticks
    // later.
    if (vats_off() && UI_GetCurrentScreen() == SCREEN_HOME) {
        HAL_setBacklightBrightness(SCREEN_SAVER_DIMMED_PERCENT);
        TIMER_Delete(g_slot);
        g_slot = 0;
        g_active.store(1);
        touch_set_wakeup_pending();
        return;
    }
    start_timer(g_delay.load());
}

// ---- SCREEN SAVER (77) ----------------------------------------------------------------------

constexpr std::uint16_t kTitleSaver = 474;
constexpr std::uint16_t kTextMinutes = 1084;
constexpr std::uint8_t kSaverStep = 5;
constexpr std::uint8_t kSettingSaver = 23;
constexpr std::uint32_t kPopupSaver = 24;
constexpr GUI_RECT kSaverValue{300, 150, 500, 240};

// Working copy for the screen: filled on entry, changed by the step buttons, and put into the
// parameter and the running saver by saving. Until then the old delay stays in force.
std::uint8_t g_edit = 0;
std::array<char, 8> g_edit_text{};

void saver_step(std::uint32_t, std::uintptr_t, std::uint32_t);
void saver_save(std::uint32_t, std::uintptr_t, std::uint32_t);
const UiButtonDesc kSaverUp = gSetting_PictureButton(&bmSettingPlus, true);
const UiButtonDesc kSaverDown = gSetting_PictureButton(&bmSettingMinus, true);
const UiButtonDesc kSaverSave = gSetting_PictureButton(&bmSettingSave, true);
std::array<UiElementState, 3> g_saver_states = {{
    {0, saver_step, SCREEN_SCREEN_SAVER, SCREEN_SAVER_UP_ID, 0, SCREEN_SAVER_UP_ID},
    {0, saver_step, SCREEN_SCREEN_SAVER, SCREEN_SAVER_DOWN_ID, 0, SCREEN_SAVER_DOWN_ID},
    {0, saver_save, SCREEN_SCREEN_SAVER, SCREEN_MANAGER_SETTINGS, 0, SCREEN_SAVER_SAVE_ID},
}};
const std::array<UiElement, 3> kSaverElements = {{
    {UI_ELEM_BUTTON, 550, 160, &kSaverUp},
    {UI_ELEM_BUTTON, 180, 160, &kSaverDown},
    {UI_ELEM_BUTTON, 715, 330, &kSaverSave},
}};
// Entry i is the changeable state of element i in kSaverElements, so the two arrays must keep the
// same order.
std::array<void*, 3> g_saver_runtime = {&g_saver_states[0], &g_saver_states[1], &g_saver_states[2]};
const UiScreenLayout kSaverLayout{SCREEN_SCREEN_SAVER, 3, kSaverElements.data(), g_saver_runtime.data(), nullptr};

// A stored value off the 5-minute grid (a settings file, a CAN message) steps
// to the grid and never past 0 or 120.
void saver_step(std::uint32_t direction, std::uintptr_t, std::uint32_t)
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    const unsigned v = g_edit;
    if (direction == SCREEN_SAVER_UP_ID) {
        // Whole steps are counted first, then one is added: 7 gives (1 + 1) * 5 = 10, and 120
        // gives 125, which is cut to 120.
        g_edit = static_cast<std::uint8_t>(std::min<unsigned>((v / kSaverStep + 1) * kSaverStep, SCREEN_SAVER_MAX_MINUTES));
    } else if (v > 0) {
        // Subtracting 1 first makes a grid value drop a full step: 10 gives 9 / 5 * 5 = 5, while 7
        // also gives 5. A stored 200 gives 195, cut to 120. The test for v > 0 matters because 0 -
        // 1 would wrap to a huge unsigned number and end up as 120.
        g_edit = static_cast<std::uint8_t>(std::min<unsigned>((v - 1) / kSaverStep * kSaverStep, SCREEN_SAVER_MAX_MINUTES));
    }
    UI_InvalidateScreen();
}

void saver_save(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    gSetting_Store8(SCREEN_SAVER, g_edit, kSettingSaver);
    NVM_paramSetValue(SCREEN_SAVER_SEND_PENDING, 1);
    // Storing the parameter does not change the delay in use; this call does, and restarts the
    // count-down.
    gScreenSaver_SetTimeout(g_edit);
    UI_ShowPopup(SCREEN_SCREEN_SAVER, kPopupSaver);
    UI_InvalidateScreen();
}

// The limit is applied before narrowing, since a stored 256 would otherwise turn into 0.
void saver_enter() { g_edit = static_cast<std::uint8_t>(std::min<std::uint32_t>(NVM_paramGetValue(SCREEN_SAVER), UINT8_MAX)); }

void saver_draw(WM_HWIN)
{
    gSetting_DrawValueFrame(kSaverValue.x0, kSaverValue.y0, kSaverValue.x1, kSaverValue.y1, gScreenSaver_ValueText(),
                            &GUI_Font40);
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font26);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{kSaverValue.x0, kSaverValue.y1 + 10, kSaverValue.x1, kSaverValue.y1 + 50};
    GUI_DispStringInRect(UI_GetText(kTextMinutes), &r, GUI_TA_CENTER);
}

}  // namespace

// The text lives in one shared buffer that the next call overwrites. Eight characters are ample
// for a value up to 255.
const char* gScreenSaver_ValueText()
{
    std::snprintf(g_edit_text.data(), g_edit_text.size(), "%d", static_cast<int>(g_edit));
    return g_edit_text.data();
}

std::uint8_t gScreenSaver_EditValue() { return g_edit; }

int gEvScreenSaverHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTitleSaver, &kSaverLayout, saver_enter, saver_draw};
    return gSetting_ScreenEvent(screen, event);
}

void gScreenSaver_ApplyStoredBrightness()
{
    HAL_setBacklightBrightness(static_cast<int>(std::min(NVM_paramGetValue(BRIGHTNESS), kBrightnessMax)));
}

// May be called again: an existing window is kept, and an existing timer is restarted rather than
// duplicated. The delay is loaded first because the timer part reads it. With a delay of 0 the
// window is still created, but the backlight is left alone and no timer is started.
void gScreenSaver_Init()
{
    gScreenSaver_LoadDelay();
    // The desktop's start-up and the tests may both ask for it: one window.
    if (WM_IsWindow(UI_GetScreenWindow()) == 0) {
        const WM_HWIN w = WM_CreateWindow(0, 0, kMainWindowWidth, kMainWindowHeight, WM_CF_SHOW, gScreenWindow_Callback, 0);
        UI_SetScreenWindow(w);
    }
    const std::uint8_t minutes = g_delay.load();
    const std::lock_guard lock(g_lock);
    if (g_slot == 0 && minutes != 0) {
        gScreenSaver_ApplyStoredBrightness();
        g_active.store(0);
        create_timer(minutes);
    }
    if (minutes != 0) start_timer(minutes);
}

void gScreenSaver_WakeAndRestart()
{
    const std::uint8_t minutes = g_delay.load();
    const std::lock_guard lock(g_lock);
    // Waking comes before the test for 0 minutes. If the delay is set to 0 while the display is
    // dimmed, the next wake-up must still restore the backlight, and then leaves the saver without
    // a timer.
    if (g_active.load() != 0) {
        gScreenSaver_ApplyStoredBrightness();
        g_active.store(0);
    }
    if (minutes == 0) return;
    // Creates a timer if dimming removed the old one; otherwise the existing timer just starts
    // over.
    create_timer(minutes);
    start_timer(minutes);
}

void gScreenSaver_Restart()
{
    const std::uint8_t minutes = g_delay.load();
    const std::lock_guard lock(g_lock);
    // The old timer is removed before the test for 0 minutes, so a delay of 0 switches the saver
    // off.
    if (g_slot != 0) TIMER_Delete(g_slot);
    g_slot = 0;
    if (minutes == 0) return;
    create_timer(minutes);
    start_timer(minutes);
}

int gScreenSaver_IsActive() { return g_active.load(); }

int gScreenSaver_TimerSlot()
{
    const std::lock_guard lock(g_lock);
    return g_slot;
}

void gScreenSaver_LoadDelay() { g_delay.store(static_cast<std::uint8_t>(NVM_paramGetValue(SCREEN_SAVER))); }

std::uint8_t gScreenSaver_GetDelay() { return g_delay.load(); }

void gScreenSaver_SetTimeout(std::uint8_t minutes)
{
    // Stored before the restart, which reads g_delay. On a dimmed display the new value just waits
    // for the next wake-up.
    g_delay.store(minutes);
    if (gScreenSaver_IsActive() == 0) gScreenSaver_Restart();
}

void gScreenSaver_Reset()
{
    const std::lock_guard lock(g_lock);
    g_slot = 0;
    g_active.store(0);
    g_delay.store(0);
    g_edit = 0;
    for (UiElementState& s : g_saver_states) s.widget = 0;
}

void gScreenWindow_Callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    UiEvent e{};
    e.window = msg->hWin;
    if (msg->MsgId == WM_PAINT) {
        e.code = UI_EVT_PAINT;
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        return;
    }
    if (msg->MsgId == WM_NOTIFY_PARENT) {
        const int id = WM_GetId(msg->hWinSrc);
        // Both ids are recorded before the notification is sorted, so they also change for
        // notifications that produce no event.
        g_last_source_id.store(id);
        g_last_parent_id.store(WM_GetId(WM_GetParent(msg->hWinSrc)));
        const int n = msg->Data.v;
        if (n == WM_NOTIFICATION_CLICKED) {
            e.code = UI_EVT_PRESSED;
        } else if (n == WM_NOTIFICATION_RELEASED || (n == WM_NOTIFICATION_MOVED_OUT && id >= kMovedOutFirst && id <= kMovedOutLast)) {
            e.code = UI_EVT_RELEASED;
        } else {
            // Other notifications end here, without a screen event and without the default
            // handling.
            return;
        }
        e.argument = UI_EventArg(msg);
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        return;
    }
    WM_DefaultProc(msg);
}

int gScreenWindow_GetLastSourceId() { return g_last_source_id.load(); }
int gScreenWindow_GetLastParentId() { return g_last_parent_id.load(); }
