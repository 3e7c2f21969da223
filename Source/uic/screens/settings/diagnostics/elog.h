#pragma once
// The E-log screen (63): the last ten fryer errors of the error history,
// newest first, three to a page, each as its E-code with the time and date
// it occurred. The manager menu loads the history just before it switches
// here; the screen only reads it. The stored records may be damaged: every
// field is printed as a number and an unknown side gives an empty entry, so
// nothing is looked up outside a table. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int ELOG_DOWN_ID = 2119;
inline constexpr int ELOG_UP_ID = 2118;
inline constexpr std::size_t ELOG_ENTRIES = 10;

// Which elements of the layout show.
enum class ElogPage : std::uint8_t { Empty, Page1Short, Page1, Page2Last, Page2, Page3Last, Page3, Page4 };

// Reads the error history (parameters 333 upwards) up to the first empty
// record, picks the first page and sorts the entries newest first.
void gElog_Load();
// Entry n (1..10) as its row shows it; empty above the count.
const char* gElog_EntryText(std::uint32_t n);
std::size_t gElog_Count();
ElogPage gElog_Page();
// 1 when element `element` of the layout is hidden on the current page.
std::uint32_t gElog_IsHidden(std::size_t element);
// The layout index of the arrows and of entry n (1..10), for the tests.
std::size_t gElog_ElementOfEntry(std::uint32_t n);
std::size_t gElog_ElementOfArrow(int widget_id);

int gEvElogHandler(std::size_t size, const UiEvent* event);
