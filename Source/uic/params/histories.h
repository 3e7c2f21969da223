#pragma once
// Resets and histories: fixed sequences of parameter writes through the
// persistent setter (an unchanged value marks nothing dirty): the record of
// an oil disposal, the error history, and the resets the service and keypad
// screens offer (access codes, recovery fault, daily filter statistics,
// error history, oil life).

#include <cstdint>

// An error-history entry (parameters 333..342, a ring of ten; parameter 343
// is the index of the entry written next).
struct ErrorHistoryEntry {
    std::uint8_t e_number;
    std::uint8_t place;    // 0 left vat, 1 right vat, 2 system
    std::uint8_t date[3];  // day, month, year since 2000
    std::uint8_t time[3];  // second, minute, hour
};
inline constexpr unsigned ERROR_HISTORY_ENTRIES = 10;
inline constexpr unsigned ERROR_HISTORY_ENTRY_SIZE = 8;

// Records that the oil of a vat was disposed (1 the right vat, any other
// value the left): oil totals, the oil-life history, the disposal date, the
// cleared counters, and the oil-life notice recomputed.
void NVM_oilDisposeRecord(std::uint8_t vat);
// Reports a new error to remote monitoring and appends it to the history,
// stamped with the clock's date and time. A damaged index counts as 0.
void NVM_errorHistoryAdd(std::uint8_t e_number, std::uint8_t place);
// Factory access codes: the passcodes of levels 0 to 3, or those and the
// two passwords.
void NVM_resetPasscodes();
void NVM_resetPasswords();
// The "RECOVERY FAULT CALL SERVICE" reset: the right vat's recovery values
// (and the left vat's on a split fryer), then alarm 7 cleared on both vats.
void NVM_clearRecoveryFault();
// The seven daily filter statistics records := zero.
void NVM_clearDailyFilterStats();
// The error history emptied.
void NVM_clearErrorHistory();
// Restarts the oil-life counters of a vat (0 left, 1 right; other values do
// nothing) from the current date and time.
void NVM_oilLifeReset(std::uint8_t vat);
