#pragma once
// Statistics stamps of the full save. Only these so far; the daily
// statistics and the report card are completed with the statistics work.

// Today's date into the last-disposal dates of both vats, then the
// statistics record is written.
void NVM_statsDatesStamp();
// The current date and time into the oil-life reset stamps of both vats,
// then the commissioning record is written.
void NVM_commissionTimesStamp();
