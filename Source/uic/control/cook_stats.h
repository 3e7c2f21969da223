#pragma once
// Cook statistics kept as the cook slots start, finish and cancel cooks: the
// count of cooks in progress on both vats and the minutes during which at
// least one cook is in progress, credited to the vat whose cook ends. Both
// vat managers call these from their own threads; one lock guards the
// counters. Only what the cook slots need so far; the cook counts, the
// commissioning date and the filter-prompt counting of a finished cook are
// completed with the cook statistics.

#include <cstdint>

// A cook started.
void COOK_statsCookStarted();
// A cook ended without being counted as finished (cancel, vat off, fault).
void COOK_statsCookCancelled();
// A cook of the vat's slot finished.
void COOK_statsCookDone(std::uint8_t vat, std::uint32_t slot, std::uint8_t product);

// Cooks in progress on both vats.
std::uint8_t COOK_statsInProgressGet();
// Tests: no cook in progress, no start time, no seconds carried over.
void COOK_statsReset();
