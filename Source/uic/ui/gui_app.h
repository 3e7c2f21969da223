#pragma once
// The GUI application interface: flags shared between the screens and the
// active objects. Only what the screen framework needs so far; completed
// with the GUI application interface.

#include <cstdint>

// The filter-busy flag, non-zero while a filtration runs on this board.
void setFilterstatus(std::uint32_t value);
std::uint32_t getFilterstatus();
// The next filtration panel button closes the full-screen filtration error
// instead of being posted.
void GUI_App_SetPendingAction();
std::uint8_t GUI_App_IsPendingAction();
