#pragma once
// The GUI application interface: what the screens tell the control objects.
// Only what the error manager and the screen framework need so far;
// completed with the GUI application interface and the home screen.

#include <cstdint>

// 1 when an error of that id may be shown for the vat now: only while the
// home screen shows, then by the vat's state; else 0.
std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t vat, std::uint32_t error_id);

// (0, 0): 1 while either vat's state code is 6 or 8, else the stored lock
// byte (parameter 689). (1, value): stores value as the lock byte; returns it.
std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value);

// The filter-busy flag, non-zero while a filtration runs on this board.
void setFilterstatus(std::uint32_t value);
std::uint32_t getFilterstatus();
// The next filtration panel button closes the full-screen filtration error
// instead of being posted.
void GUI_App_SetPendingAction();
std::uint8_t GUI_App_IsPendingAction();
