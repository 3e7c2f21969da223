#pragma once
// The oil-quality badge on the home screen's oil-quality button. Only what
// the GUI task and the cloud's oil-life figures need so far; completed with
// the oil-life notices.

#include <cstdint>

// Once a second from the GUI task: while the button exists and the badge (or
// the cloud notice) blinks, redraws the button where it may show (home screen,
// the right vat not faulted, no error view on vat 1) and removes it elsewhere.
void gOqsBadge_Refresh();

// The badge level 1..5 of the last reading. A stand-in that reports no level
// (0) until the oil-life notices exist.
std::uint8_t gOqsBadge_GetLevel();
