#pragma once
// OQS SETUP (SCREEN_OQS_SETUP, 84) and its screens: the kind of oil-quality
// source (85), the display type (87), the discard limits (88, 89), the
// dispose delay (90) and the advance notice of an oil change (119). Each
// save stores its parameter with the notify setter and sends the whole
// oil-quality settings message. The oil-type list (86) is oqs_oil_type.
// GUI task only, except the installation date, which the CAN receive thread
// and the cook object store too.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids of the OQS SETUP rows.
inline constexpr int OQS_ROW_TYPE_ID = 2933;
inline constexpr int OQS_ROW_OIL_TYPE_ID = 2934;
inline constexpr int OQS_ROW_DISPLAY_TYPE_ID = 2935;
inline constexpr int OQS_ROW_DISCARD_NOW_ID = 2936;
inline constexpr int OQS_ROW_DISCARD_SOON_ID = 2937;
inline constexpr int OQS_ROW_DISPOSE_DELAY_ID = 2938;
inline constexpr int OQS_ROW_ADVANCE_NOTICE_ID = 3126;
inline constexpr int OQS_SETUP_DOWN_ID = 2939;
inline constexpr int OQS_SETUP_UP_ID = 2940;
// OQS TYPE rows (values 0, 1, 3, 2).
inline constexpr int OQS_TYPE_NONE_ID = 2893;
inline constexpr int OQS_TYPE_FRYER_ID = 2894;
inline constexpr int OQS_TYPE_PREDICTIVE_ID = 3125;
inline constexpr int OQS_TYPE_VIRTUAL_ID = 3123;
// DISPLAY TYPE buttons.
inline constexpr int OQS_DISPLAY_NUMBER_ID = 2902;
inline constexpr int OQS_DISPLAY_TEXT_ID = 2903;
// Value boxes and save buttons.
inline constexpr int OQS_DISCARD_NOW_BOX_ID = 2941;
inline constexpr int OQS_DISCARD_NOW_SAVE_ID = 2942;
inline constexpr int OQS_DISCARD_SOON_BOX_ID = 2900;
inline constexpr int OQS_DISCARD_SOON_SAVE_ID = 2901;
inline constexpr int OQS_DISPOSE_HOURS_BOX_ID = 2904;
inline constexpr int OQS_DISPOSE_MINUTES_BOX_ID = 2905;
inline constexpr int OQS_DISPOSE_SAVE_ID = 2906;
inline constexpr int OQS_ADVANCE_NOTICE_BOX_ID = 3127;
inline constexpr int OQS_ADVANCE_NOTICE_SAVE_ID = 3128;

// The dispose delay stored when none is set (hours and minutes alike).
inline constexpr std::uint8_t OQS_NO_DISPOSE_DELAY = 255;

int gEvOqsSetupHandler(std::size_t size, const UiEvent* event);          // 84
int gEvOqsTypeHandler(std::size_t size, const UiEvent* event);           // 85
int gEvOqsDisplayTypeHandler(std::size_t size, const UiEvent* event);    // 87
int gEvOqsDiscardNowHandler(std::size_t size, const UiEvent* event);     // 88
int gEvOqsDiscardSoonHandler(std::size_t size, const UiEvent* event);    // 89
int gEvOqsDisposeDelayHandler(std::size_t size, const UiEvent* event);   // 90
int gEvAdvanceOilNoticeHandler(std::size_t size, const UiEvent* event);  // 119

// The clock's current date and time become the sensor's installation record
// (parameter 509), and the installed flag (510) is set.
void gOqsSetup_StoreSensorInstalledDate();

// OQS SETUP's row rules: with no oil-quality source only OQS TYPE opens;
// ADVANCE NOTICE only for the virtual and the predictive source; OIL TYPE
// only once the sensor's list of oil types is complete.
void gOqsSetup_UpdateRows();
// Whether a row of OQS SETUP is disabled now (tests).
bool gOqsSetup_IsRowDisabled(int row_id);
std::size_t gOqsSetup_Page();

// Loaders the OQS SETUP list calls before it opens a screen.
void gOqsType_LoadSelection();
void gOqsDisplayType_LoadSelection();
void gOqsDiscardNow_LoadText();
void gOqsDiscardSoon_LoadText();
void gOqsDisposeDelay_LoadText();
void gAdvanceOilNotice_LoadText();
// The selected OQS TYPE value (0..3; 4 none) and DISPLAY TYPE value (0, 1;
// 2 none).
std::uint8_t gOqsType_Selected();
std::uint8_t gOqsDisplayType_Selected();

// The keypad's accepted values for the value screens' texts.
void gOqsDiscardNow_SetValueText(std::uint32_t value);
void gOqsDiscardSoon_SetValueText(std::uint32_t value);
void gAdvanceOilNotice_SetDaysText(std::uint32_t days);
// The dispose delay screen's hours and minutes texts, written by the keypad
// and read back as numbers.
void gOqsDisposeDelay_SetHoursText(std::uint32_t hours);
void gOqsDisposeDelay_SetMinutesText(std::uint32_t minutes);
std::uint32_t gOqsDisposeDelay_GetHours();
std::uint32_t gOqsDisposeDelay_GetMinutes();
// The value screens' texts as shown (tests).
const char* gOqsDiscardNow_Text();
const char* gOqsDiscardSoon_Text();
const char* gAdvanceOilNotice_Text();
const char* gOqsDisposeDelay_HoursText();
const char* gOqsDisposeDelay_MinutesText();

// Everything back to its start (tests).
void gOqsSetup_Reset();
