#pragma once
// Edit widget: one line of UTF-8 text of at most a maximum number of
// characters, with a cursor that keys move and insert at. Keys reach it as
// WM_KEY while it has the input focus (GUI_SendKeyMsg).

#include "gui/wm.h"

using EDIT_Handle = WM_HWIN;

inline constexpr int EDIT_CI_DISABLED = 0;
inline constexpr int EDIT_CI_ENABLED = 1;
inline constexpr int EDIT_MAX_LEN = 128;  // characters

EDIT_Handle EDIT_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags, int exFlags,
                          int id, int maxLen);
void EDIT_Callback(WM_MESSAGE* msg);

void EDIT_SetText(EDIT_Handle h, const char* s);
// Copies the text (at most maxLen - 1 bytes, whole characters, and a NUL).
void EDIT_GetText(EDIT_Handle h, char* buffer, int maxLen);
int EDIT_GetNumChars(EDIT_Handle h);
void EDIT_SetFont(EDIT_Handle h, const GUI_FONT* font);
void EDIT_SetTextAlign(EDIT_Handle h, int align);
void EDIT_SetTextColor(EDIT_Handle h, int index, GUI_COLOR color);
void EDIT_SetBkColor(EDIT_Handle h, int index, GUI_COLOR color);
// Shortens the text when it is longer.
void EDIT_SetMaxLen(EDIT_Handle h, int maxLen);
void EDIT_SetCursorAtChar(EDIT_Handle h, int pos);
int EDIT_GetCursorCharPos(EDIT_Handle h);
// The cursor blinks with the period (ms) while onOff is 1.
void EDIT_EnableBlink(EDIT_Handle h, int period, int onOff);
// Handles a key as if it were sent to the widget.
void EDIT_AddKey(EDIT_Handle h, int key);
