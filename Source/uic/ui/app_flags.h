#pragma once
// Application flags, queries and the E41 record of the UI glue: process-wide
// flags (demo mode, oil-quality sensor, menu loaded, remote upgrade, product
// selection), queries that combine parameters and vat states, the stored
// record of the E41 pump error and a few view functions. Each runs in its
// caller's thread.

#include <cstdint>

// ---- the E41 record (SYS_ERROR_FLAGS, 8 bytes) --------------------------------
inline constexpr std::uint8_t E41_ACTIVE = 0;      // byte: 1 while E41 stands
inline constexpr std::uint8_t E41_NODE = 1;        // byte: node that raised it, 7 cleared
inline constexpr std::uint8_t E41_PAD_CHANGE = 2;  // byte: a pad change interrupted recovery
inline constexpr std::uint8_t E41_VAT = 4;         // u32: the vat, 2 cleared
inline constexpr std::uint8_t E41_NODE_CLEARED = 7;
inline constexpr std::uint32_t E41_VAT_CLEARED = 2;
// (0, 2) raised, (1, 2) interrupted by a pad change, (0 or 1, 3) cleared;
// other combinations leave the record. Always marks SYSTEM_SETTINGS_SEND_PENDING.
void GUI_APP_NVM_Update_E41_Error_Flag(std::uint32_t state, std::uint32_t kind, std::uint32_t vat);
// Sends the oil-in-pan sequence for the stored vat, then writes the reset
// form of the record and marks it changed.
void GUI_APP_NVM_Reset_E41_Error_Flag();

// ---- queries ------------------------------------------------------------------------
// The full-vat flag of the vat's UI machine.
std::uint8_t GUI_App_IsFullVat(std::uint8_t vat);
// 1 when an error of that id may be shown for the vat now: only while the
// home screen shows, then by the vat's state; else 0.
std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t vat, std::uint32_t error_id);
// The filtration-unavailable flag of this board.
int GUI_App_IsFiltrationBlocked();
void GUI_App_SetFiltrationBlocked(std::uint8_t value);
// LAST_LOADED_LANE of a vat: lanes 0, 1, 2 as themselves, 3..11 as 3.
void GUI_App_UpdateLastLoadedLane(std::uint32_t lane, std::uint8_t vat);
std::uint8_t GUI_App_IsValveOwnerNode();
std::uint8_t GUI_App_GetValveOwnerNode();
// The vat manager's alert flag.
std::uint8_t GUI_App_GetVatAFState(std::uint8_t vat);
// (0, any): 1 while either vat's state code is 6 or 8, else the stored lock
// byte (parameter 689). (1, value): stores value as the lock byte; returns it.
std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value);
std::uint8_t GUI_App_GetPanSwitchState();
std::uint8_t GUI_App_IsWashDownHoseEnabled();
std::uint8_t GUI_App_GetDisposeCaddyType();
// The valve-interface board's AIF probe fault flag of the vat.
std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat);
std::uint16_t GUI_App_GetBoilOutTime();
// Lane states 4..9 and 15.
std::uint8_t GUI_App_IsLaneProductType(std::uint32_t state);
// 1 when every lane of the vat's group is in a cookable state.
std::uint8_t GUI_App_LaneHasProduct(std::uint8_t vat);

// ---- views and posts ----------------------------------------------------------------
// The vat's view in the cook state (vat 0 on a one-vat fryer), screen redrawn.
void GUI_App_ShowVatHomeView(std::uint8_t vat);
// The vat's view powered off, then back to the home screen.
void GUI_App_ShowVatDefaultView(std::uint8_t vat);
void GUI_App_RefreshCurrentScreen();
// On the home screen: closes the popup and opens the main menu.
void GUI_App_ProductSelect_Enter();
std::uint8_t GUI_App_IsProductSelectActive();
void GUI_App_SetProductSelectActive(std::uint8_t value);
// Error view 37 (fresh-oil reservoir) of a vat, and its clearing.
inline constexpr std::uint32_t GUI_APP_JIB_ERROR_TYPE = 37;
void GUI_App_JibError_Show(std::uint8_t vat);
void GUI_App_JibError_Clear(std::uint8_t vat);
void GUI_App_MainPostSig802();
void GUI_App_VatPostSig803(std::uint8_t vat);
void GUI_App_InvalidateManualFilterArea();
void GUI_App_CheckLocaleBlower(std::uint32_t locale);
// Makes "MENU.cbr" the default menu and loads it: 1 done, 0 failed.
int GUI_App_CheckMenuImage();
void GUI_App_ApplyTimeFormat(std::uint8_t format);
void GUI_App_ClearProductCookCounts();
void GUI_App_FilterError_Choice1();
void GUI_App_FilterError_Choice2();
void GUI_App_FilterError_Choice3();
void GUI_App_Oqs_ConfirmPressed(std::uint8_t vat);
void GUI_App_Oqs_CancelPressed(std::uint8_t vat);

// ---- flags --------------------------------------------------------------------------
std::uint8_t getDemoMode();
void setDemoMode(std::uint8_t value);
std::uint8_t getOQSSensorFlag();
void setOQSSensorFlag(std::uint8_t value);
// The menu state: 1 when no menu could be loaded (the screens then treat the
// menu as unavailable), 0 when one is loaded.
void GUI_App_SetMenuLoaded(std::uint8_t value);
std::uint8_t GUI_App_IsMenuLoaded();
inline constexpr std::uint32_t GUI_APP_MENU_NOT_LOADED = 1;
void GUI_App_SetRemoteUpgrade(std::uint8_t value);
std::uint8_t GUI_App_IsRemoteUpgrade();
void GUI_App_SetMenuUpgradeSource(std::uint8_t value);
std::uint8_t GUI_App_GetMenuUpgradeSource();

// Every flag back to 0 (start-up and tests).
void GUI_App_FlagsReset();

// The duplicate-unit flag: set while another panel board runs the filter
// board's oil-in-pan sequence for this fryer; blocks filtration and related
// actions.
void GUI_App_SetDuplicateUnit();
void GUI_App_ClearDuplicateUnit();
std::uint8_t GUI_App_IsDuplicateUnit();
