#pragma once
// The manual filtration screens. A stand-in with only what the service
// diagnostics menu's MANUAL FILTRATION row needs (whether it is usable, and
// its press), to be completed with the manual filtration screens.

#include <cstdint>

// 1 when the service menu's MANUAL FILTRATION row may be used. Until the
// screens exist the row is always usable.
std::uint8_t gManualFiltration_IsServiceRowEnabled();
// The row's press; until the screens exist it is only traced.
void gManualFiltration_ServiceRowPressed();
// 1 while a manual filtration runs (the back, home and diagnostics keys
// then stay on the screen). Stand-in: a flag that only tests set.
std::uint8_t gManualFiltration_IsBusy();
void gManualFiltration_SetBusy(std::uint8_t busy);
