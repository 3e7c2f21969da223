#pragma once
// The manager settings screen (5). Only what the keypad needs so far;
// completed with the manager settings and skipped-filter-type screens.

// The manager passcode was accepted: the list back to page 0 and program
// mode entered at level 1.
void gManagerSettings_EnterPage0();
