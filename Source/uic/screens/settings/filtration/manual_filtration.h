#pragma once
// The manual filtration screens: the side selection (58), the return-valve
// screen (57) with its valve buttons and the press-and-hold filter and
// top-off pumps, and 59, which shows nothing. The service menu's MANUAL
// FILTRATION row and RIGHT on 58 ask the filtration main machine for a manual
// filtration; the filter service machine then opens 57. GUI task, apart from
// the busy flag, which the filtration machines set from their threads.

#include "gui/gui.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int MANUAL_FILTRATION_LEFT_ID = 2684;
inline constexpr int MANUAL_FILTRATION_RIGHT_ID = 2685;
// The return-valve screen's buttons, by column.
inline constexpr int MANUAL_FILTRATION_DRAIN_ID = 5701;
inline constexpr int MANUAL_FILTRATION_RETURN_ID = 5702;
inline constexpr int MANUAL_FILTRATION_FILTER_PUMP_ID = 5703;
inline constexpr int MANUAL_FILTRATION_ATO_PUMP_ID = 5704;
inline constexpr int MANUAL_FILTRATION_LEFT_RETURN_ID = 5705;
inline constexpr int MANUAL_FILTRATION_RIGHT_RETURN_ID = 5706;

// 1 when the service menu's MANUAL FILTRATION row may be used.
std::uint8_t gManualFiltration_IsServiceRowEnabled();
// The row's press: 58 on a split fryer, the request at once on a full one.
void gManualFiltration_ServiceRowPressed();
// 1 while a manual filtration request is in progress (the back, home and
// diagnostics keys then stay on the screen, and 58 takes no touch).
std::uint8_t gManualFiltration_IsBusy();
void gManualFiltration_SetBusy(std::uint8_t busy);
// Asks the filtration main machine for a manual filtration of the right vat;
// `from_side_select` 1 for RIGHT on 58 (it marks the diagnostics caller).
void gManualFiltration_StartRequest(std::uint8_t from_side_select);
// Opens 57 (the filter service machine, through the glue).
void gManualFiltration_ShowReturnValveScreen();
// 1 while the 1-s command timer runs (no valve or pump command is taken).
std::uint8_t gManualFiltration_CommandTimerRunning();
// 1 while the filter pump (0) or top-off pump (1) button is held.
std::uint8_t gManualFiltration_IsHeld(std::size_t pump);
// Back to the start of a run (tests).
void gManualFiltration_Reset();

int gEvManualFiltrationHandler(std::size_t screen, const UiEvent* event);
int gEvManualFiltrationReturnValveHandler(std::size_t screen, const UiEvent* event);
int gEvManualFiltrationVatHandler(std::size_t screen, const UiEvent* event);

// Where the return-valve screen shows the oil temperature (the glue redraws it).
GUI_RECT gManualFiltration_GetButtonRect();
