#pragma once
// The screens' shared timers and small common functions: the inactivity
// timers that bring an abandoned screen back to a sensible place, long-press
// detection, the home screen's short timers (hold alerts, low-temperature
// advice, discard-soon notice, refresh) and the screen switches used by the
// active objects and the cook screen. All timers are soft timers of the GUI
// task (10-ms ticks); their callbacks run in the GUI task.

#include "params/param_db.h"
#include "ui/element_kinds.h"

#include <cstdint>

// Timer periods in 10-ms ticks.
inline constexpr std::uint32_t UI_INACTIVITY_TICKS = 6000;
inline constexpr std::uint32_t UI_SHORT_INACTIVITY_TICKS = 1500;
inline constexpr std::uint32_t UI_LONG_PRESS_TICKS = 100;
inline constexpr std::uint32_t UI_LANE_SAVE_2S_TICKS = 200;
inline constexpr std::uint32_t UI_LANE_SAVE_500MS_TICKS = 50;
inline constexpr std::uint32_t UI_HOLD_ALERTS_TICKS = 30;
inline constexpr std::uint32_t UI_LOW_TEMP_PROMPT_TICKS = 10;
inline constexpr std::uint32_t UI_DISCARD_SOON_TICKS = 30;
inline constexpr std::uint32_t UI_HOME_REFRESH_TICKS = 10;
inline constexpr std::uint32_t UI_COMPONENT_CHECK_TICKS = 150;

inline constexpr std::uint8_t UI_TUNE_HOLD_ALERT = 6;
inline constexpr std::uint8_t UI_TUNE_LOW_TEMP = 8;
// The title bar of gCommon_DrawTitledLayout, in the screen window.
inline constexpr GUI_COLOR UI_TITLE_BAR_COLOUR = 0x734218;  // blue-grey
inline constexpr int UI_TITLE_BAR_TOP = 29;
inline constexpr int UI_TITLE_BAR_BOTTOM = 67;

inline constexpr int UI_BUTTON_ON = 3038;
inline constexpr int UI_BUTTON_OFF = 3039;

// ---- inactivity ------------------------------------------------------------
// 60 s: every screen starts it on enter, restarts it on each release and
// stops it on exit; when it fires the screen returns (below).
void gCommon_StartInactivityTimer();
void gCommon_RestartInactivityTimer();
void gCommon_StopInactivityTimer();
// 15 s (product selection), the same return.
void gCommon_StartShortInactivityTimer();
void gCommon_RestartShortInactivityTimer();
void gCommon_StopShortInactivityTimer();
// The return decision both run when they fire.
void gCommon_InactivityReturn();

// ---- long presses ----------------------------------------------------------
void gCommon_StartLongPressTimer();
void gCommon_LongPressTimerCb();
std::uint8_t gCommon_IsLongPress();
void gCommon_ClearLongPress();
// The header's menu-book key: held for a second sets its flag.
void gCommon_StartMenuKeyTimer();
std::uint8_t gCommon_IsMenuKeyLongPress();
void gCommon_ClearMenuKeyLongPress();

// ---- lanes and the home screen ---------------------------------------------
// Copy the four lane-selection slots to their saved copies after 2 s / 500 ms.
void gCommon_StartLaneFlagReset2s();
void gCommon_StartLaneFlagReset500ms();
void gCommon_StartHoldAlertsTimer();
void gCommon_HoldAlertsTimerCb();
void gCommon_StopHoldAlertTune();
void gCommon_StartLowTempPromptTimer();
std::uint8_t gCommon_IsLowTempPopupActive();
std::uint8_t gCommon_GetLowTempPromptVatState();
// Clears the low-temperature popup flag and deletes its timer.
void gCommon_ClearLowTempPopup();
void gCommon_StartDiscardSoonTimer();
void gCommon_StartHomeRefreshTimer();
std::uint8_t gCommon_GetHomeRefreshFlag();
void gCommon_ClearHomeRefreshFlag();
void gCommon_StartComponentCheckRefresh();
void Stop_ComponentCheckRefresh();

// ---- screen switches (each closes an open popup and the overlay first) ------
void gCommon_SwitchCleanScreen();
void gCommon_SwitchWaitForFilterScreen();
void gCommon_SwitchProductSelectionScreen();
void gCommon_SwitchAutoUpgradePrompt();

// ---- settings and texts ----------------------------------------------------
// The ON and OFF buttons (3038, 3039) the on/off settings screens share: the
// stored choice green, the other light grey.
UiButtonDesc& gCommon_OnOffButton(int index);  // 0 ON, 1 OFF
// Colours the pair from a 0/1 setting (other values leave them).
void gCommon_ShowOnOffSetting(ParamId parameter);
// Button 3038 stores 1, 3039 stores 0 (and tells the other boards); others nothing.
void gCommon_StoreOnOffChoice(ParamId parameter, int button_id, std::uint8_t setting_id);
// "°F" or "°C" by TEMPERATURE_MODE, in the current language.
const char* gCommon_GetTempUnitText();
// The code of the service-menu item that opened the diagnostics screens:
// set with set == 1, else returned.
std::uint32_t gCommon_DiagnosticsCaller(std::uint32_t code, std::uint8_t set);

// The current screen's title (and subtitle) text ids for the desktop window.
void gCommon_SetScreenTitle(std::uint32_t title, std::uint32_t subtitle = 0);
std::uint32_t gCommon_GetScreenTitle();
std::uint32_t gCommon_GetScreenSubtitle();
// Stores the title and subtitle and draws the common title bar.
void gCommon_DrawTitledLayout(WM_HWIN window, std::uint32_t title, std::uint32_t subtitle);
// A white page with the title bar (no subtitle), the layout drawn over it.
void gCommon_DrawTitledPage(WM_HWIN window, std::uint32_t title, const UiScreenLayout* layout, void** runtime);

// Every timer slot and flag back to its start (start-up and tests).
void gCommon_Reset();
void gCommon_ResetTimers();
