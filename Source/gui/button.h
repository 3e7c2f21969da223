#pragma once
// Button widget: background colour, text colour and bitmap per state
// (unpressed, pressed, disabled), a text in a font. A press notifies the
// parent WM_NOTIFICATION_CLICKED, a release inside RELEASED, a pointer that
// leaves it while pressed MOVED_OUT. A replaced callback reaches the default
// behaviour through BUTTON_Callback.

#include "gui/wm.h"

using BUTTON_Handle = WM_HWIN;

inline constexpr unsigned BUTTON_CI_UNPRESSED = 0;
inline constexpr unsigned BUTTON_CI_PRESSED = 1;
inline constexpr unsigned BUTTON_CI_DISABLED = 2;
inline constexpr unsigned BUTTON_BI_UNPRESSED = 0;
inline constexpr unsigned BUTTON_BI_PRESSED = 1;
inline constexpr unsigned BUTTON_BI_DISABLED = 2;

BUTTON_Handle BUTTON_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                              int exFlags, int id);
// With numExtraBytes of user data.
BUTTON_Handle BUTTON_CreateUser(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                                int exFlags, int id, int numExtraBytes);
void BUTTON_Callback(WM_MESSAGE* msg);

void BUTTON_SetText(BUTTON_Handle h, const char* s);
// Copies the text (at most maxLen - 1 bytes and a NUL) into buffer.
void BUTTON_GetText(BUTTON_Handle h, char* buffer, int maxLen);
void BUTTON_SetFont(BUTTON_Handle h, const GUI_FONT* font);
void BUTTON_SetTextColor(BUTTON_Handle h, unsigned index, GUI_COLOR color);
void BUTTON_SetBkColor(BUTTON_Handle h, unsigned index, GUI_COLOR color);
GUI_COLOR BUTTON_GetBkColor(BUTTON_Handle h, unsigned index);
void BUTTON_SetTextAlign(BUTTON_Handle h, int align);
void BUTTON_SetBitmap(BUTTON_Handle h, unsigned index, const GUI_BITMAP* bitmap);
void BUTTON_SetBitmapEx(BUTTON_Handle h, unsigned index, const GUI_BITMAP* bitmap, int x, int y);
// The stream must stay valid while the button shows it; 0 when it is no bitmap.
int BUTTON_SetStreamedBitmap(BUTTON_Handle h, unsigned index, const void* stream, std::size_t size);
int BUTTON_SetStreamedBitmapEx(BUTTON_Handle h, unsigned index, const void* stream, std::size_t size, int x,
                               int y);
void BUTTON_SetFocussable(BUTTON_Handle h, int state);
void BUTTON_SetPressed(BUTTON_Handle h, int state);
int BUTTON_IsPressed(BUTTON_Handle h);
int BUTTON_SetUserData(BUTTON_Handle h, const void* src, int size);
int BUTTON_GetUserData(BUTTON_Handle h, void* dest, int size);
