#pragma once
// The timed menu-group change: the schedule of the menu groups that start at
// a time of day, applied when a vat is switched on and changed when the clock
// reaches the next start time. Only what the vat managers call so far;
// completed with the timed menu-group change.

#include <cstdint>

// Rebuilds the schedule; the count of enabled groups.
std::uint8_t VAT_menuGroupTimesLoad();
// Applies the group active now, once after a vat was switched on.
void VAT_menuGroupApplyOnce();
// A vat was switched off: the next switch-on applies the group again.
void VAT_menuGroupAppliedClear();
// The once-a-second check for the next start time.
void VAT_menuGroupChangeCheck();
