#pragma once
// Small shared services of the user interface: whole-degree temperature
// conversion, the vat-configuration test, the start-up screen's progress
// ring and the two locks that serialise widget creation.

#include "gui/gui.h"

#include <cstdint>

// Whole degrees, halves rounded up: 212 -> 100, 33 -> 1, 32 and below -> 0.
std::int16_t UI_FahrenheitToCelsius(std::int16_t fahrenheit);
// Whole degrees, halves away from zero: 100 -> 212, -40 -> -40, 0 -> 32.
std::int16_t UI_CelsiusToFahrenheit(std::int16_t celsius);
// 1 when VAT_LIB_SIZE is 0 (one full vat), else 0 (above 1 is reported).
std::uint8_t UI_IsFullVat();

// The largest font, `largest` or smaller, in which the text (its widest
// line) fits the width; the smallest text font when none does.
const GUI_FONT* UI_FontToFit(const char* text, int width, const GUI_FONT* largest);
// Fits a text in its own buffer to a width: on one line in the largest font,
// `largest` or smaller down to `smallest_one_line`, in which it fits; else,
// when it has no line break yet, broken at the blank nearest its middle into
// two lines in the largest font in which they fit. Returns the font.
const GUI_FONT* UI_FitTextLines(char* text, int width, const GUI_FONT* largest, const GUI_FONT* smallest_one_line);

// The progress ring: 28 segments round (x, y), turning from yellow to white
// as the progress (percent) grows.
void UI_SpinnerReset();
void UI_SpinnerDraw(int x, int y, int progress);

// The button-drawing and list-drawing locks (created at start-up; taking a
// lock not yet created creates it).
void UI_InitButtonDrawMutex();
void UI_InitListDrawMutex();
void UI_LockButtonDraw();
void UI_UnlockButtonDraw();
void UI_LockListDraw();
void UI_UnlockListDraw();

// Holds one of the two drawing locks for a scope.
class UiDrawLock {
public:
    enum Which { Button, List };
    explicit UiDrawLock(Which which);
    ~UiDrawLock();
    UiDrawLock(const UiDrawLock&) = delete;
    UiDrawLock& operator=(const UiDrawLock&) = delete;

private:
    void* mutex_;
    bool locked_;
};
