#pragma once
// The screen table: one row per screen id with the handler that serves it.
// Screens whose own code is not built yet have UI_ScreenNotBuiltHandler; the
// unused ids have UI_EmptyScreenHandler, which the router treats specially.

#include "ui/ui_event.h"

#include <array>

struct UiScreenRow {
    ScreenId id;
    UiScreenHandler handler;
};

extern const std::array<UiScreenRow, SCREEN_COUNT> kScreenTable;

// Does nothing and returns 3 (ids 2, 17, 38, 106, 107, 142, 143).
int UI_EmptyScreenHandler(std::size_t size, const UiEvent* event);
// A screen without code of its own yet: the common screen convention
// (inactivity timer, nothing to draw).
int UI_ScreenNotBuiltHandler(std::size_t size, const UiEvent* event);

// The handler serving an id; the empty handler for an id outside the table.
UiScreenHandler UI_GetScreenHandler(std::uint32_t screen);
// Serves an id with another handler, returning the one it replaces (tests
// and the simulator stand screens in); nullptr restores the table's.
UiScreenHandler UI_SetScreenHandler(ScreenId screen, UiScreenHandler handler);
