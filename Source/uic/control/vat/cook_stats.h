#pragma once
// Cook statistics kept as the cook slots start, finish and cancel cooks: the
// count of cooks in progress on both vats, the minutes during which at least
// one cook is in progress (credited to the vat whose cook ends), the cook
// counts of a finished cook (lifetime, today, since the last disposal), the
// commissioning date and the oil-quality sensor's installation date, and the
// counting of a finished cook towards the next filtration prompt.
//
// Both vat managers call these from their own threads; one lock guards the
// in-memory counters and every read-modify-write of the stored counters.

#include <cstdint>

// A cook started.
void COOK_statsCookStarted();
// A cook ended without being counted as finished (cancel, vat off, fault).
void COOK_statsCookCancelled();
// A cook of the vat's slot (its lane) finished; product is the slot's own.
void COOK_statsCookDone(std::uint8_t vat, std::uint32_t slot, std::uint8_t product);

// Cooks in progress on both vats.
std::uint8_t COOK_statsInProgressGet();
// Tests: no cook in progress, no start time, no seconds carried over.
void COOK_statsReset();
