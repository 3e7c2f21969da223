#pragma once
// BLOWER (SCREEN_BLOWER_TYPE, 78): the kind of blower fitted, chosen from four
// rows and stored after the restart popup is confirmed. Opened from the tech
// modes; GUI task only.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int BLOWER_AC_NO_SWITCH_ID = 3290;
inline constexpr int BLOWER_DC_NO_SWITCH_ID = 3291;
inline constexpr int BLOWER_AC_SWITCH_ID = 3292;
inline constexpr int BLOWER_DC_SWITCH_ID = 3293;

int gEvBlowerTypeHandler(std::size_t size, const UiEvent* event);

// A row's release: the restart popup (25) over the screen.
void gBlowerType_Show();
// The popup's confirm: the type of the row (0..3) into BLOWER_TYPE with its
// setting notice, and BLOWER_TYPE_SEND_PENDING := 1. A window that is none
// of the four rows changes nothing.
void gBlowerType_SetFromButton(WM_HWIN row);
// Which rows are marked selected or disabled now (tests).
bool gBlowerType_IsSelected(int row_id);
bool gBlowerType_IsDisabled(int row_id);
WM_HWIN gBlowerType_RowWidget(int row_id);
