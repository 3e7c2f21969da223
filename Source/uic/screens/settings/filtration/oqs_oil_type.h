#pragma once
// OIL TYPE (SCREEN_OQS_OIL_TYPE, 86): the oil types the sensor reported
// (parameters 485..508, empty names left out), four rows a page on up to six
// pages, and the choice of one, which steps the sensor to it. The list is
// built by the OQS SETUP list before it switches here; the chosen type and
// the pending flag are read by the CAN receive thread while it continues the
// stepping, so both are atomics. Everything else runs in the GUI task.

#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t OQS_OIL_TYPE_COUNT = 24;
inline constexpr std::size_t OQS_OIL_TYPE_PAGES = 6;
inline constexpr std::size_t OQS_OIL_TYPE_ROWS_PER_PAGE = 4;
// A name holds at most this many characters, whether or not it is stored
// with its terminating NUL.
inline constexpr std::size_t OQS_OIL_TYPE_NAME_CHARS = 8;
inline constexpr int OQS_OIL_TYPE_DOWN_ID = 2931;
inline constexpr int OQS_OIL_TYPE_UP_ID = 2932;
// The widget id of the row of type n (1..24) is this + n.
inline constexpr int OQS_OIL_TYPE_ROW_ID_BASE = 2960;

int gEvOqsOilTypeHandler(std::size_t size, const UiEvent* event);

// Loads the names, lays the non-empty ones out four a page without gaps,
// shows page 1 and selects the row of OQS_OIL_TYPE.
void gOqsOilType_Init();
// Stores and announces type n (1..24) and steps the sensor towards it: the
// next type while the sensor's is below n, the previous one while above.
void gOqsOilType_Choose(std::uint8_t type);
// The type chosen last on this board (0 before any).
std::uint8_t gOqsOilType_GetSelectedType();
// 1 once a type was chosen on this board.
std::uint8_t gOqsOilType_IsSelectionPending();

// What the screen shows (tests): the number of listed types, the page (0
// based), the type on a page's row (0 none), whether a page shows its down
// or up arrow, the name of a type, the row selected (0 none).
std::size_t gOqsOilType_ListedCount();
std::size_t gOqsOilType_Page();
std::uint8_t gOqsOilType_TypeAt(std::size_t page, std::size_t row);
bool gOqsOilType_HasDownArrow(std::size_t page);
bool gOqsOilType_HasUpArrow(std::size_t page);
const char* gOqsOilType_Name(std::uint8_t type);
std::uint8_t gOqsOilType_SelectedRow();

// Back to the start (tests).
void gOqsOilType_Reset();
