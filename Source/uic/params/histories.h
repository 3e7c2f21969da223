#pragma once
// Resets and histories: fixed sequences of parameter writes. Only the error
// history and the clearing of the daily filter statistics so far; completed
// with the resets and histories.

#include <cstdint>

// An error-history entry (parameters 333..342, a ring of ten).
struct ErrorHistoryEntry {
    std::uint8_t e_number;
    std::uint8_t place;  // 0 left vat, 1 right vat, 2 system
    std::uint8_t date[3];  // day, month, year since 2000
    std::uint8_t time[3];  // second, minute, hour
};
inline constexpr unsigned ERROR_HISTORY_ENTRIES = 10;

// Reports a new error to remote monitoring and appends it to the history,
// stamped with the clock's date and time.
void NVM_errorHistoryAdd(std::uint8_t e_number, std::uint8_t place);
// The seven daily filter statistics records := zero.
void NVM_clearDailyFilterStats();
