#pragma once
// The technicians' and managers' door into the diagnostics: the entry screen
// (4) with MANAGER, SERVICE and CREW behind their passcodes, the manager's
// diagnostics menu (36) and the service diagnostics menu (37). An accepted
// manager or service code puts its menu on its first page and tells the
// other boards that this board is in program mode. Rows set the diagnostics
// caller code (and what else the row needs) when they are left. GUI task
// only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids of the entry screen's buttons.
inline constexpr int DIAG_MANAGER_ID = 2674;
inline constexpr int DIAG_SERVICE_ID = 2675;
inline constexpr int DIAG_CREW_ID = 2676;

// Rows of the manager menu (36).
inline constexpr int DIAG_MANAGER_ELOG_ID = 2594;
inline constexpr int DIAG_MANAGER_PASSCODE_SETUP_ID = 2595;
inline constexpr int DIAG_MANAGER_USB_MENU_ID = 2596;
inline constexpr int DIAG_MANAGER_USB_SETTINGS_ID = 3164;
// Its arrows: the lower one leads on, the upper one back.
inline constexpr int DIAG_MANAGER_DOWN_ID = 2118;
inline constexpr int DIAG_MANAGER_UP_ID = 2119;

// Rows of the service menu (37).
inline constexpr int DIAG_SERVICE_MANUAL_FILTRATION_ID = 2594;
inline constexpr int DIAG_SERVICE_PASSWORD_RESET_ID = 2595;
inline constexpr int DIAG_SERVICE_TECH_MODES_ID = 2596;
inline constexpr int DIAG_SERVICE_FIB_RESET_1_ID = 2597;
inline constexpr int DIAG_SERVICE_FIB_RESET_2_ID = 2598;
inline constexpr int DIAG_SERVICE_EXPORT_LOGS_ID = 2599;

// The keypad accepted the manager's diagnostics code: the manager menu on
// its first page, program mode entered at level 3.
void gDiagManagerMenuSc_EnterProgramMode();
// The same for the service code: the service menu on its first page,
// program mode at level 4.
void gDiagServiceMenuSc_EnterProgramMode();
// Back to the entry screen (a header-bar button's callback).
void gDiagnostics_ReturnToEntry();

// 1 when the CREW button is usable now (the rule of the entry screen).
std::uint8_t gDiagnostics_IsCrewAvailable();
// 1 when the stored E41 record holds neither of its flags (bytes 0 and 2 of
// SYS_ERROR_FLAGS): no system error blocks service actions.
std::uint8_t gDiagnostics_NoSystemErrorBlocks();

// The menus' pages (0-based), for the tests and the pictures.
std::size_t gDiagManagerMenuSc_GetPage();
std::size_t gDiagServiceMenuSc_GetPage();
// 1 while a row of the menu is greyed.
std::uint8_t gDiagManagerMenuSc_IsRowDisabled(int button_id);
std::uint8_t gDiagServiceMenuSc_IsRowDisabled(int button_id);

int gEvDiagnosticsHandler(std::size_t size, const UiEvent* event);
int gEvDiagManagerMenuHandler(std::size_t size, const UiEvent* event);
int gEvDiagServiceMenuHandler(std::size_t size, const UiEvent* event);

// Pages and flags back to their start (tests).
void gDiagnostics_Reset();
