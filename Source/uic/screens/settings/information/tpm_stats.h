#pragma once
// TPM STATISTICS (SCREEN_TPM_STATISTICS, 96): the last oil-quality reading of
// each of the last 30 days (report-card days 449..478), 15 a page, and the
// oil life left as the cloud reported it. Opened from the information screen
// and from the home screen's oil-quality button, both of which prepare it
// first. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t TPM_STATS_DAYS = 30;
inline constexpr std::size_t TPM_STATS_PER_PAGE = 15;

int gEvTpmStatsHandler(std::size_t size, const UiEvent* event);

// The days since the cloud's report, the 30 date texts, page 1.
void gTpmStats_Prepare();
// Date text i (1..30): today stepped back i - 1 days, "  dd-mm-yyyy" in
// DATE_FORMAT order; empty for another DATE_FORMAT.
void gTpmStats_BuildDates();
const char* gTpmStats_DateText(std::size_t day);
// The TPM cell of day i (1..30): "24.5", or "---" without a reading.
const char* gTpmStats_TpmText(std::size_t day);
// The remaining-oil-life line: shown at all (OQS_ENABLE 2 or 3); its value,
// or "UNAVAILABLE" when the report is not from today.
bool gTpmStats_LifeShown();
const char* gTpmStats_LifeText();
std::size_t gTpmStats_Page();

void gTpmStats_Reset();
