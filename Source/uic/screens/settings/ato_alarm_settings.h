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

int gAtoType_Handler(std::size_t size, const UiEvent* event);
int gAtoVat_Handler(std::size_t size, const UiEvent* event);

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

// Keypad purposes 50 (shake) and 51 (hold): the alarm time 1..60, stored at
// once; 1 when stored, else 0.
std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
