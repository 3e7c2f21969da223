#pragma once
// The auto menu change (113) and the automatic software upgrade screens:
// its settings list (130), the enable and time pages (129) and the prompt
// the automatic-upgrade monitor raises (128). GUI task only.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int AUTO_UPGRADE_ENABLE_ID = 3038;
inline constexpr int AUTO_UPGRADE_DISABLE_ID = 3039;
inline constexpr int AUTO_UPGRADE_YES_ID = 3155;
inline constexpr int AUTO_UPGRADE_NO_ID = 3156;
inline constexpr int AUTO_UPGRADE_HOURS_ID = 3159;
inline constexpr int AUTO_UPGRADE_MINUTES_ID = 3160;
inline constexpr int AUTO_UPGRADE_SAVE_ID = 3161;
inline constexpr int AUTO_UPGRADE_ENABLE_ROW_ID = 3162;
inline constexpr int AUTO_UPGRADE_TIME_ROW_ID = 3163;
inline constexpr std::uint8_t AUTO_UPGRADE_PAGE_TIME = 0;
inline constexpr std::uint8_t AUTO_UPGRADE_PAGE_ENABLE = 1;

inline constexpr int AUTO_MENU_PAGE_DOWN_ID = 3070;
inline constexpr int AUTO_MENU_PAGE_UP_ID = 3071;
inline constexpr int AUTO_MENU_FIRST_HOURS_ID = 3072;    // group 1; 3079 group 8
inline constexpr int AUTO_MENU_FIRST_MINUTES_ID = 3080;  // group 1; 3087 group 8
inline constexpr int AUTO_MENU_FIRST_SWITCH_ID = 3088;   // group 1; 3095 group 8

int gAutoMenuChange_Handler(std::size_t size, const UiEvent* event);
// The window callbacks of the eight switches (group 1..8).
void gAutoMenuChange_SwitchCb1(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb2(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb3(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb4(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb5(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb6(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb7(WM_MESSAGE* msg);
void gAutoMenuChange_SwitchCb8(WM_MESSAGE* msg);
// A switch's release: an existing group (not above the number of groups)
// is inverted, stored (parameter 532 + n, setting 102 + n) and its fields
// coloured; the vats reload the schedule in every case.
void gAutoMenuChange_Toggle(std::uint8_t group);
std::uint8_t gAutoMenuChange_IsOn(std::uint8_t group);
std::uint32_t gAutoMenuChange_FieldColour(std::uint8_t group, bool minutes);
const char* gAutoMenuChange_Label(std::uint8_t group);
// Page 1 (groups 1-4) the next time the screen is drawn.
void gAutoMenuChange_Prepare();
std::uint8_t gAutoMenuChange_Page();
// The time fields and switches from the parameters, on the first entry only.
void gAutoMenuChange_LoadFields();
// As at start: page 1, and the next entry loads the fields and switches from
// the parameters again.
void gAutoMenuChange_Reset();

int gAutoSwUpgradeSettings_Handler(std::size_t size, const UiEvent* event);
int gAutoSwUpgradeTime_Handler(std::size_t size, const UiEvent* event);
int gAutoSwUpgradePrompt_Handler(std::size_t size, const UiEvent* event);

// Screen 129 on its enable page (1) or time page (0): the ENABLE/DISABLE
// colours and the time texts ("0" and "0" while no time is set).
void gAutoSwUpgradeTime_Prepare(std::uint8_t page);
std::uint8_t gAutoSwUpgradeTime_Page();
std::uint32_t gAutoSwUpgradeTime_EnableColour(std::size_t index);
// The hours (0) or minutes (1) text of the time page.
const char* gAutoSwUpgradeTime_Text(std::size_t field);
// The prompt's text by the kind of upgrade found (software 1 or 2, menus 3;
// another kind keeps the text shown before).
void gAutoSwUpgradePrompt_LoadText();
std::uint32_t gAutoSwUpgradePrompt_Text();

// Keypad purposes 57..64 (hours 0..23) and 65..72 (minutes 0..59) of the
// recipe groups' change times: stored (parameter purpose + 460, setting
// purpose + 54) and the field text updated; 1 when stored, else 0.
std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
// The upgrade time screen's hours and minutes texts, written by the keypad
// and read back as numbers.
void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours);
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes);
std::uint32_t gAutoSwUpgradeTime_GetHours();
std::uint32_t gAutoSwUpgradeTime_GetMinutes();
// The time field text of a group 1..8 (hours or minutes); "" outside.
const char* gAutoMenuChange_FieldText(std::uint8_t group, bool minutes);
// SAVE of the time page: 0:00 is stored as 255/255 (no time set), then the
// automatic-upgrade settings are sent.
void gAutoSwUpgradeTime_Save();
