#pragma once
// The automatic top-off settings reached from the service settings list
// (ATO DELAY TIME 70, ATO TYPE 93, AUTO TOP OFF VAT 33/34) and the alarm
// times the keypad stores. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int ATO_TYPE_AUTO_ID = 2944;
inline constexpr int ATO_TYPE_PUSH_BUTTON_ID = 2945;
inline constexpr int ATO_TYPE_BOTH_ID = 2946;
inline constexpr int ATO_VAT_ON_ID = 2671;
inline constexpr int ATO_VAT_OFF_ID = 2672;
inline constexpr int ATO_VAT_LEFT_ID = 2669;
inline constexpr int ATO_VAT_RIGHT_ID = 2670;
inline constexpr int ATO_DELAY_BOX_ID = 2811;
inline constexpr int ATO_DELAY_SAVE_ID = 2812;
inline constexpr int ALARM_SHAKE_MODE_ROW_ID = 2988;
inline constexpr int ALARM_HOLD_MODE_ROW_ID = 2989;
inline constexpr int ALARM_TIMER_ROW_ID = 2990;
inline constexpr int ALARM_SHAKE_AUTO_ID = 2991;
inline constexpr int ALARM_SHAKE_MANUAL_ID = 2992;
inline constexpr int ALARM_HOLD_AUTO_ID = 2993;
inline constexpr int ALARM_HOLD_MANUAL_ID = 2994;
inline constexpr int ALARM_SHAKE_TIMER_ID = 2995;
inline constexpr int ALARM_HOLD_TIMER_ID = 2996;
inline constexpr std::size_t ALARM_LIST_ROWS = 3;

int gAtoType_Handler(std::size_t size, const UiEvent* event);
int gAtoVat_Handler(std::size_t size, const UiEvent* event);
int gAtoDelayTime_Handler(std::size_t size, const UiEvent* event);
int gAtoVatSelect_Handler(std::size_t size, const UiEvent* event);
int gAlarmSettings_Handler(std::size_t size, const UiEvent* event);
int gShakeAlarmMode_Handler(std::size_t size, const UiEvent* event);
int gHoldAlarmMode_Handler(std::size_t size, const UiEvent* event);
int gAlarmTime_Handler(std::size_t size, const UiEvent* event);

// ATO_DELAY_TIME as "%d" into the delay text.
void gAtoDelayTime_LoadText();
// The keypad's accepted ATO delay (minutes) for the screen's text.
void gAtoDelayTime_SetValueText(std::uint32_t minutes);
const char* gAtoDelayTime_Text();
// Highlights the stored ATO_TYPE (0, 1, 2; other values leave the colours).
void gAtoType_LoadSelection();
std::uint32_t gAtoType_ButtonColour(std::size_t index);
// Remembers the vat (0 left, 1 right) and highlights ON or OFF from its
// enable; other vat numbers do nothing.
void gAtoVat_SelectVat(std::uint8_t vat);
std::uint8_t gAtoVat_GetVat();
// Remembers vat 1 (full-vat fryer: the enable screen is entered directly).
void gAtoVat_SelectRightVat();
std::uint32_t gAtoVat_ButtonColour(std::size_t index);

// The alarm list shows all its rows again.
void gAlarmSettings_Prepare();
// AUTO (0) or MANUAL (1) of SHAKE_ALARM_MODE; other values leave the colours.
void gShakeAlarmMode_LoadSelection();
// The colour of AUTO (0) or MANUAL (1) on screen 98 or 99 (tests).
std::uint32_t gAlarmMode_ButtonColour(std::uint32_t screen, std::size_t index);
// SHAKE_TIMER / HOLD_TIMER as "%d".
const char* gAlarmTime_ShakeText();
const char* gAlarmTime_HoldText();
// Open the keypad for purpose 50 / 51 over the alarm time screen.
void gAlarmTime_OpenShakeKeypad();
void gAlarmTime_OpenHoldKeypad();

// Keypad purposes 50 (shake) and 51 (hold): the alarm time 1..60, stored at
// once; 1 when stored, else 0.
std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
