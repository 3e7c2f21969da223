#pragma once
// The technician's service settings list (31) and the return valves screen
// (136). The list is opened from the settings access screen once the
// service code was accepted; each row prepares the screen that edits its
// item and opens it. GUI task only, except the program-mode entry, which the
// keypad calls from the GUI task too.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// The list's page buttons and row buttons.
inline constexpr int SERVICE_PAGE_UP_ID = 2659;
inline constexpr int SERVICE_PAGE_DOWN_ID = 2660;
inline constexpr int SERVICE_LOCALE_ID = 2641;
inline constexpr int SERVICE_ENERGY_TYPE_ID = 2642;
inline constexpr int SERVICE_VAT_TYPE_ID = 2643;
inline constexpr int SERVICE_FRYER_TYPE_ID = 3112;
inline constexpr int SERVICE_OIL_SYSTEM_ID = 2644;
inline constexpr int SERVICE_WASTE_OIL_ID = 2645;
inline constexpr int SERVICE_ATO_DELAY_ID = 2647;
inline constexpr int SERVICE_ATO_TYPE_ID = 2943;
inline constexpr int SERVICE_ATO_VAT_ID = 2646;
inline constexpr int SERVICE_OQS_SETUP_ID = 2891;
inline constexpr int SERVICE_BASIC_AUTO_FILTER_ID = 2947;
inline constexpr int SERVICE_FLUSH_TIMES_ID = 2854;
inline constexpr int SERVICE_LOW_TEMP_ALARM_ID = 3015;
inline constexpr int SERVICE_SEDIMENT_TRAY_ID = 3034;
inline constexpr int SERVICE_TEMPERATURE_ID = 3043;
inline constexpr int SERVICE_AIF_ATO_TEMP_ID = 3033;
inline constexpr int SERVICE_AUTO_SW_UPGRADE_ID = 3154;
inline constexpr int SERVICE_BYPASS_BUTTON_ID = 3180;
inline constexpr int SERVICE_RETURN_VALVES_ID = 3188;
inline constexpr int SERVICE_CONNECTIVITY_ID = 3206;
inline constexpr std::size_t SERVICE_PAGES = 7;

// The return valves buttons (1, 2 and 3 valves).
inline constexpr int RETURN_VALVES_ONE_ID = 3185;
inline constexpr int RETURN_VALVES_TWO_ID = 3186;
inline constexpr int RETURN_VALVES_THREE_ID = 3187;

int gEvServiceSettingsHandler(std::size_t size, const UiEvent* event);
int gServiceSettingsTMValveNumberSelection(std::size_t size, const UiEvent* event);

// The service passcode was accepted: keeps the hide-connectivity flag (1
// when the code was the one of parameter 69), shows page 0 and enters
// program mode at level 2.
void gServiceSettings_EnterProgramMode(std::uint8_t hide_connectivity);
std::uint8_t gServiceSettings_IsConnectivityHidden();
// The system item being edited on the system type screen.
std::uint8_t gServiceSettings_GetSystemItem();
// Prepares the system type screen for the current system item.
void gOptionSelect_LoadCurrentValue();

// The row states the list sets on every entry, from the stored fryer type,
// energy type, demo mode, node, sensor setting and the agent programs
// installed; for tests they can be computed without drawing.
void gServiceSettings_UpdateRows();
bool gServiceSettings_IsRowEnabled(int id);
bool gServiceSettings_IsRowShown(int id);
std::uint32_t gServiceSettings_RowText(int id);
std::uint32_t gServiceSettings_RowTarget(int id);
std::size_t gServiceSettings_Page();

// Builds the return valves buttons and marks the stored number.
void gReturnValves_Prepare();
// Raises each flush time below 100 s to 100 s and sends them.
void gReturnValves_RaiseFlushTimes();
// The colour of the button of 1, 2 or 3 valves (tests).
std::uint32_t gReturnValves_ButtonColour(std::size_t valves);

// Forgets the page, the item and the marks (start-up and tests).
void gServiceSettings_Reset();
