#pragma once
// Progress bar widget: a value in a range (0..100 unless set), the done part
// in one colour, the rest in another, and the percentage as text.

#include "gui/wm.h"

using PROGBAR_Handle = WM_HWIN;

inline constexpr unsigned PROGBAR_CI_DONE = 0;
inline constexpr unsigned PROGBAR_CI_UNDONE = 1;

PROGBAR_Handle PROGBAR_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                                int exFlags, int id);
void PROGBAR_Callback(WM_MESSAGE* msg);
void PROGBAR_SetValue(PROGBAR_Handle h, int value);
int PROGBAR_GetValue(PROGBAR_Handle h);
void PROGBAR_SetMinMax(PROGBAR_Handle h, int min, int max);
void PROGBAR_SetBarColor(PROGBAR_Handle h, unsigned index, GUI_COLOR color);
void PROGBAR_SetTextColor(PROGBAR_Handle h, unsigned index, GUI_COLOR color);
void PROGBAR_SetFont(PROGBAR_Handle h, const GUI_FONT* font);
// Shows the percentage (1, the default) or nothing (0).
void PROGBAR_SetShowText(PROGBAR_Handle h, int onOff);
