#pragma once
// FILTER OFF SETTINGS (52), FILTER PROMPT (114) and FILTER LOCKOUT (115),
// and the test of the stored filter-off windows.
//
// Screen 52 edits a working copy of the twelve windows (Monday-Friday,
// Saturday, Sunday, four each); a change of window stores the shown one into
// the copy and tells the other boards of each changed value at once, but only
// SAVE writes the copy into the stored table. The screens run in the GUI
// task; gFilterOffSettings_IsFilterOffNow reads the stored table and the
// clock only, so any thread may ask it (the glue's GUI_App_IsFilterOffTime).

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The fields of a window, as the keypad edits them.
inline constexpr std::uint32_t FILTER_OFF_START_HOURS = 0;
inline constexpr std::uint32_t FILTER_OFF_START_MINUTES = 1;
inline constexpr std::uint32_t FILTER_OFF_END_HOURS = 2;
inline constexpr std::uint32_t FILTER_OFF_END_MINUTES = 3;
inline constexpr std::uint8_t FILTER_OFF_WINDOWS = 12;

// AM/PM choice of the start and of the end in 12-hour entry.
inline constexpr std::uint8_t FILTER_OFF_NO_CHOICE = 0;
inline constexpr std::uint8_t FILTER_OFF_AM = 1;
inline constexpr std::uint8_t FILTER_OFF_PM = 2;

// Widget ids of screen 52.
inline constexpr int FILTER_OFF_START_HOURS_ID = 2774;
inline constexpr int FILTER_OFF_START_MINUTES_ID = 2775;
inline constexpr int FILTER_OFF_END_HOURS_ID = 2776;
inline constexpr int FILTER_OFF_END_MINUTES_ID = 2777;
inline constexpr int FILTER_OFF_AM_ID = 2778;  // start AM and end AM
inline constexpr int FILTER_OFF_PM_ID = 2779;  // start PM and end PM
inline constexpr int FILTER_OFF_SAVE_ID = 2780;
inline constexpr int FILTER_OFF_NEXT_ID = 2824;
inline constexpr int FILTER_OFF_PREVIOUS_ID = 2825;
// Rows of screen 114.
inline constexpr int FILTER_PROMPT_COOK_ID = 3107;
inline constexpr int FILTER_PROMPT_TIME_ID = 3108;

int gEvFilterOffSettingsHandler(std::size_t size, const UiEvent* event);
int gEvFilterPromptHandler(std::size_t size, const UiEvent* event);
int gEvFilterLockoutHandler(std::size_t size, const UiEvent* event);

// Window 0, the copy read from the stored table, window 0 loaded.
void gFilterOffSettings_Prepare();
// Shows a window of the copy (hours in the entry mode of TIME_FORMAT).
void gFilterOffSettings_LoadWindow(std::uint8_t window);
// The shown window back into the copy in 24-hour form, with a setting
// notice for every value that changed.
void gFilterOffSettings_StoreWindow();
// The field being entered (0..3).
std::uint32_t gFilterOffSettings_GetField();
void gFilterOffSettings_SetField(std::uint32_t field);
// Keypad purpose 10: checks an entry for the field; 1 when accepted (the
// padded text is then in the field), 0 when refused.
std::uint8_t gFilterOffSettings_ValidateTime(const char* entry, WM_HWIN edit, std::uint32_t field);
// 1 when the shown end is not before the shown start.
std::uint8_t gFilterOffSettings_EndNotBeforeStart();
// 1 when filter-off applies now (stored table, clock).
std::uint8_t gFilterOffSettings_IsFilterOffNow();

// What screen 52 shows: the window, a field's text, the AM/PM choices.
std::uint8_t gFilterOffSettings_GetWindow();
const char* gFilterOffSettings_FieldText(std::uint32_t field);
std::uint8_t gFilterOffSettings_StartChoice();
std::uint8_t gFilterOffSettings_EndChoice();
// The AM/PM buttons (start: true for the start pair).
void gFilterOffSettings_ChooseAmPm(bool start, std::uint8_t choice);
// A value of the working copy (index 0..47).
std::uint16_t gFilterOffSettings_CopyValue(std::size_t index);

// Mark the stored choice before screens 114 and 115 open.
void gFilterPrompt_Prepare();
void gFilterLockout_Prepare();
// The marked row of 114 (0 none, 1 time, 2 cook) and the pair of 115
// (0 OFF green, 1 ON green, 2 none).
std::uint8_t gFilterPrompt_Marked();
std::uint8_t gFilterLockout_Marked();

void gFilterOffSettings_Reset();
