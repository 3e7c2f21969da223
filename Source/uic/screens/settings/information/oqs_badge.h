#pragma once
// The oil-quality button of the home screen: the oil-life state it shows,
// and the flags the filtration machines set to make it blink. The flags live
// with the button's window (ui/desktop.h).

#include <cstdint>

// Once a second from the GUI task: while the button exists and blinks (the
// visible flag or the cloud blink flag), redraws it where it may show (the
// right vat not faulted, the home screen, no error view on that vat) and
// removes it elsewhere.
void gOqsBadge_Refresh();

// The oil-life state of the last decision (OIL_LIFE_GOOD .. _NOT_APPLICABLE).
std::uint8_t gOqsBadge_GetLevel();
// The filtration machines' flags: the button shall blink; it was shown today.
void gOqsBadge_SetVisible(std::uint8_t visible);
void gOqsBadge_SetShownToday(std::uint8_t shown);
