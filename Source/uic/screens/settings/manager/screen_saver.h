#pragma once
// The display settings: the screen saver that dims the backlight on an idle
// home screen, the main screen window every screen draws on, the BRIGHTNESS
// screen (14) and the BYPASS BUTTON DISPLAY screen (134).
//
// The saver's state (its soft-timer slot and the dimmed flag) and its
// soft-timer calls are shared by the touch reader and the vat UI machines,
// which wake it, and the GUI task, which runs its expiry and the screens:
// all of it is taken under one lock. Everything else runs in the GUI task.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids.
inline constexpr int BRIGHTNESS_PLUS_ID = 2208;
inline constexpr int BRIGHTNESS_MINUS_ID = 2209;
inline constexpr int BRIGHTNESS_SAVE_ID = 2210;

// The backlight percent of a dimmed display.
inline constexpr int SCREEN_SAVER_DIMMED_PERCENT = 10;
// Soft-timer ticks (10 ms) in a saver minute.
inline constexpr std::uint32_t SCREEN_SAVER_TICKS_PER_MINUTE = 6000;

// ---- the screen saver -------------------------------------------------------------------
// UI start: loads the saver minutes, creates the main screen window (800x410
// at the top left, which the router draws every screen on) and starts the
// saver's count-down.
void gScreenSaver_Init();
// The touch reader on every touch, the vat UI machines on vat events: wakes a
// dimmed display and starts the count-down again.
void gScreenSaver_WakeAndRestart();
// A new saver time while the display is not dimmed: a new count-down.
void gScreenSaver_Restart();
// 1 while the saver has dimmed the display.
int gScreenSaver_IsActive();
// The saver's soft-timer slot (0 none), for tests.
int gScreenSaver_TimerSlot();

// The saver minutes in use: LoadDelay takes SCREEN_SAVER, SetTimeout (the CAN
// screen-saver message) takes new minutes and restarts the saver unless the
// display is dimmed.
void gScreenSaver_LoadDelay();
std::uint8_t gScreenSaver_GetDelay();
void gScreenSaver_SetTimeout(std::uint8_t minutes);

// ---- SCREEN SAVER (77) ----------------------------------------------------------------------
inline constexpr int SCREEN_SAVER_UP_ID = 2843;
inline constexpr int SCREEN_SAVER_DOWN_ID = 2844;
inline constexpr int SCREEN_SAVER_SAVE_ID = 2845;
inline constexpr std::uint8_t SCREEN_SAVER_MAX_MINUTES = 120;
int gEvScreenSaverHandler(std::size_t size, const UiEvent* event);
// The edit value as "%d".
const char* gScreenSaver_ValueText();
std::uint8_t gScreenSaver_EditValue();

// The backlight at the stored BRIGHTNESS (a value above 100 counts as 100).
void gScreenSaver_ApplyStoredBrightness();

// ---- the main screen window ---------------------------------------------------------------
// Its callback: a paint becomes the router's paint event, a child's pressed
// and released notifications its pressed and released events (a moved-out
// notification of the buttons 2182..2185 counts as released); other
// messages get the kit's default handling. Child windows of a screen pass
// their buttons' notifications here too.
void gScreenWindow_Callback(WM_MESSAGE* msg);
// The ids of the window whose notification arrived last and of its parent.
int gScreenWindow_GetLastSourceId();
int gScreenWindow_GetLastParentId();

// ---- BRIGHTNESS (14) and BYPASS BUTTON DISPLAY (134) --------------------------------------
int gEvBrightnessHandler(std::size_t size, const UiEvent* event);
int gEvBypassButtonDisplayHandler(std::size_t size, const UiEvent* event);
// A stored brightness as the screen shows it: up to the next multiple of 20,
// above 100 as 100.
std::uint8_t gBrightness_RoundUp(std::uint32_t stored);
// The brightness screen's working value.
std::uint8_t gBrightness_GetValue();
// Before the service settings list opens screen 134: the ON/OFF pair from
// BYPASSBUTTONENABLE_TYPE (0 ON, 1 OFF) and the header's temperature display
// mode; any other value changes nothing.
void gBypassButtonDisplay_Prepare();
// 0 while ON is green, 1 while OFF is, 2 before either.
std::uint8_t gBypassButtonDisplay_Choice();

// Everything back to its start (tests).
void gScreenSaver_Reset();
void gBrightness_Reset();
