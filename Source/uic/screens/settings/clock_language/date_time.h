#pragma once
// The date, time and daylight-saving screens: DATE & TIME (19) leads to the
// TIME screen (13), the DATE screen (12) and DST SETUP (75), which leads to
// the DST screen (76). They edit and check; the clock object keeps the time
// and applies daylight saving from the five settings edited here. Also the
// small date functions the parameter store, the vat objects and the
// statistics share. GUI task only, except the date functions, which read
// the clock object's locked copy from any thread.

#include "gui/wm.h"
#include "platform/rtc.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids.
inline constexpr int TIME_HOURS_ID = 2232;
inline constexpr int TIME_MINUTES_ID = 2233;
inline constexpr int TIME_AM_ID = 2228;
inline constexpr int TIME_PM_ID = 2229;
inline constexpr int TIME_24HR_ID = 2230;
inline constexpr int TIME_SAVE_ID = 2231;
inline constexpr int DATE_SET_DATE_ID = 2340;
inline constexpr int DATE_SET_TIME_ID = 2341;
inline constexpr int DATE_DST_SETUP_ID = 2342;
inline constexpr int DATE_YEAR_PREVIOUS_ID = 2234;
inline constexpr int DATE_YEAR_NEXT_ID = 2235;
inline constexpr int DATE_MONTH_PREVIOUS_ID = 2236;
inline constexpr int DATE_MONTH_NEXT_ID = 2237;
inline constexpr int DATE_SAVE_ID = 2297;
inline constexpr int DATE_FIRST_DAY_ID = 2298;  // 21 day buttons, 2298..2318
inline constexpr int DATE_UPPER_HALF_ID = 2802;
inline constexpr int DATE_LOWER_HALF_ID = 2803;
inline constexpr int DATE_FORMAT_ID = 2343;
inline constexpr int DST_ON_OFF_ROW_ID = 2831;
inline constexpr int DST_SETTINGS_ROW_ID = 2832;
inline constexpr int DST_ON_ID = 2833;
inline constexpr int DST_OFF_ID = 2834;
inline constexpr int DST_START_MONTH_ROW_ID = 2835;
inline constexpr int DST_START_SUNDAY_ROW_ID = 2836;
inline constexpr int DST_END_MONTH_ROW_ID = 2837;
inline constexpr int DST_END_SUNDAY_ROW_ID = 2838;

// TIME_FORMAT, and the format the time screen shows.
inline constexpr std::uint8_t TIME_FORMAT_24H = 0;
inline constexpr std::uint8_t TIME_FORMAT_AM = 1;
inline constexpr std::uint8_t TIME_FORMAT_PM = 2;

// The month grid of the date screen: cell = week row x 7 + weekday (0 Sunday).
inline constexpr std::size_t DATE_GRID_CELLS = 35;
inline constexpr std::size_t DATE_GRID_HALF = 21;  // the upper half: cells 0..20
inline constexpr std::uint16_t DATE_YEAR_FIRST = 2000;
inline constexpr std::uint16_t DATE_YEAR_LAST = 2037;

// ---- screen handlers ----------------------------------------------------------------
int gEvDateTimeHandler(std::size_t size, const UiEvent* event);  // 19
int gEvSetTimeHandler(std::size_t size, const UiEvent* event);   // 13
int gEvSetDateHandler(std::size_t size, const UiEvent* event);   // 12
int gEvDstSetupHandler(std::size_t size, const UiEvent* event);  // 75
int gEvDstEnableHandler(std::size_t size, const UiEvent* event); // 76

// ---- time ----------------------------------------------------------------------------
// The time field being entered: TIME_HOURS_ID or TIME_MINUTES_ID (0 none).
std::uint32_t gTime_GetEditedField();
void gTime_SetEditedField(std::uint32_t field);
// Keypad purpose 11: one or two digits, hours 1..12 while a 12-hour format
// is shown (0..23 in 24-hour form), minutes 0..59. An accepted value becomes
// the field's two-digit text (1); a refused one empties the keypad's entry
// field (0).
std::uint8_t gTime_SetFieldFromKeypad(const char* entry, WM_HWIN edit, std::uint32_t field);
// Clears the three choice marks and sets the one of the format (0 24HR, 1 AM,
// 2 PM); any other format changes nothing.
void gTime_SetAmPm(std::uint8_t format);
// Converts the hours text from the shown format into `format` and makes it
// the shown one (nothing when it is already; formats above 2 are ignored).
void gTime_ConvertHourForFormat(std::uint8_t format);
// 0 -> 12, 1..12 unchanged, 13..23 -> 1..11.
std::uint8_t gTime_To12Hour(std::uint8_t hour);
// A one-character text becomes "0" and the character; returns the length the
// text had before. `text` must hold three bytes.
std::size_t gTime_PadTwoDigits(char* text);
// What the time screen shows: the hours and minutes texts, the shown format
// and whether a choice is marked.
const char* gTime_HoursText();
const char* gTime_MinutesText();
std::uint8_t gTime_GetShownFormat();
std::uint8_t gTime_IsMarked(std::uint8_t format);
// The hour (0..23) the time screen would save now.
std::uint8_t gTime_HourToSave();

// ---- date ----------------------------------------------------------------------------
// Fills the record with the clock object's current date and time; returns it.
RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record);
// Today packed: day | month << 8 | (year - 2000) << 16.
std::uint32_t gDate_GetCurrentDate();
// Days of the year (full year) before the first of the month; a month
// outside 1..12 counts as January.
std::uint16_t gDate_DaysBeforeMonth(std::uint8_t month, std::uint16_t year);
// The date screen's state: its grid (a cell's day, 0 for an empty cell),
// the selected cell, the half shown (0 upper, 1 lower), the month, the year
// and the date-format choice; and the year bounds from parameters 54 and 55.
std::uint8_t gDate_GridDay(std::size_t cell);
std::size_t gDate_SelectedCell();
std::uint8_t gDate_ShownHalf();
std::uint8_t gDate_GetMonth();
std::uint16_t gDate_GetYear();
std::uint8_t gDate_GetDay();
std::uint8_t gDate_GetFormatChoice();
std::uint16_t gDate_LowestYear();
std::uint16_t gDate_HighestYear();
// The date screen's child window (0 while the screen is not shown).
WM_HWIN gDate_GetChildWindow();

// ---- daylight saving -------------------------------------------------------------------
// Keypad purposes 37 start month, 38 start Sunday, 39 end month, 40 end
// Sunday: the decimal value of the entry, checked against the other DST
// settings and the months of the clock's current year. 1 when stored.
// Parameter 709 is set after every check.
std::uint8_t gDST_SetFromKeypad(std::uint8_t purpose, std::uint8_t value, const char* entry);
// 1 when the month (1..12) has a fifth Sunday in the year (full).
std::uint8_t gDST_HasFifthSunday(std::uint8_t month, std::uint16_t year);
// Screen 76 shows the ON/OFF pair (0) or the four settings rows (1); set by
// the row that left screen 75.
std::uint8_t gDST_GetEnableMode();
void gDST_SetEnableMode(std::uint8_t mode);

// Everything back to its start (tests).
void gDateTime_Reset();
void gTime_Reset();
void gDate_Reset();
