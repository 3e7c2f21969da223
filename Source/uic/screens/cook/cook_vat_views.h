#pragma once
// The vat views of the home screen. Each vat owns one half of the screen (a
// one-vat fryer one centred view); what it shows is its view state
// ngVAT_State: off, melting, cooking (the lanes fill the half), an error, or
// one of the guided filtration, disposal, filling and cleaning panels. Every
// view is a container of 39 layout elements in which each panel has its
// slot; the state setter switches a vat from one view to the next.
//
// View index: the vat id on a split fryer, always 0 on a one-vat fryer (the
// control objects of a one-vat fryer use vat 1; the setters below map it).
// Indexes above 1 are ignored. The setters run in their callers' threads
// (active objects, CAN handlers, the GUI task); they take the GUI kit's lock
// while they change the views.

#include "gui/wm.h"
#include "ui/layout.h"

#include <cstdint>

enum ngVAT_State : std::uint32_t {
    ngVAT_PoweredOff = 0,
    ngVAT_MeltState = 1,
    ngVAT_ErrorState = 2,
    ngVAT_CookState = 3,
    ngVAT_EnergySavingState = 4,
    ngVAT_HoldState = 5,
    ngVAT_InitState = 6,
    ngVAT_AFState = 7,
    ngVAT_MFState = 8,
    ngVAT_DisposeState = 9,
    ngVAT_DTPState = 10,
    ngVAT_FillPanState = 11,
    ngVAT_FillBulkState = 12,
    ngVAT_BulkDisposeState = 13,
    ngVAT_DCState = 14,
    ngVAT_MTOState = 15,
    ngVAT_KeepView = 16,  // no view of its own: visibility is left as it was
    ngVAT_FiltrationErrorState = 17,
    ngVAT_CommonState = 18,
};
inline constexpr std::uint32_t ngVAT_STATE_COUNT = 19;

inline constexpr std::uint32_t VAT_VIEW_ELEMENTS = 39;
inline constexpr std::uint32_t VAT_TEMP_ELEMENTS = 12;
inline constexpr std::uint32_t VAT_TEMP_FIRST = 27;
inline constexpr std::uint32_t VAT_VIEW_COUNT = 2;

// Element slots of a vat view.
enum VatViewElement : std::uint32_t {
    VAT_EL_POWER_KEY = 0,
    VAT_EL_POWER_OFF_TEXT = 1,
    VAT_EL_PUSH_TEXT = 2,
    VAT_EL_MELT_BYPASS = 3,
    VAT_EL_MELT_TEXT = 4,
    VAT_EL_BYPASS_TEXT = 5,
    VAT_EL_OFF_TEXT = 6,
    VAT_EL_ERROR_PANEL = 7,
    VAT_EL_AF_PANEL = 8,
    VAT_EL_FILL_PAN_PANEL = 9,
    VAT_EL_BULK_DISPOSE_PANEL = 10,
    VAT_EL_FILTRATION_ERROR_PANEL = 11,
    VAT_EL_DC_PANEL = 12,
    VAT_EL_MF_PANEL = 13,
    VAT_EL_DISPOSE_PANEL = 14,
    VAT_EL_DTP_PANEL = 15,
    VAT_EL_FILL_BULK_PANEL = 16,
    VAT_EL_ENERGY_PANEL = 17,
    VAT_EL_HOLD_PANEL = 18,
    VAT_EL_INIT_TEXT = 19,
    VAT_EL_MTO_PANEL = 20,
    VAT_EL_OQS_NOTICE = 21,
    VAT_EL_COMMON_PANEL = 22,
    VAT_EL_COOK_SLOT = 23,
    VAT_EL_UPDATE_BUTTON = 24,
    VAT_EL_UPDATE_TEXT = 25,
    VAT_EL_UPDATE_TIME_TEXT = 26,
};

// A sub-panel's init: fills its element(s) of the vat's container and the
// matching runtime slots. Its delete: deletes the widgets it created.
using VatPanelInit = void (*)(void** runtime, UiElement* elements, std::uint32_t vat);
using VatPanelDelete = void (*)(std::uint32_t vat);

// ---- building, drawing, touching --------------------------------------------
// Builds the view of a vat (all elements hidden, the saved state applied,
// every panel's init run); then a pending error state. Vat ids above 1 do
// nothing.
void gCookVATSpecific_Priv_InitContainer(std::uint32_t vat);
// UI_DrawLayoutAt / UI_LayoutTouchAt / UI_DeleteLayout of the vat's
// container at its origin.
void gCookVATSpecific_DrawVat(WM_HWIN window, std::uint32_t vat);
int gCookVATSpecific_TouchVat(const WM_MESSAGE* notification, std::uint32_t vat);
void gCookVATSpecific_DeleteVatWidgets(WM_HWIN window, std::uint32_t vat);
// The vat's container (nullptr for a view above 1), for the home screen.
const UiScreenLayout* gCookVATSpecific_GetContainer(std::uint32_t vat);
// Where the vat's view is drawn: one-vat (350, 50); split (155, 50) and (555, 50).
void gCookVATSpecific_GetOrigin(std::uint32_t vat, int* x, int* y);

// ---- state ---------------------------------------------------------------------------------
// The central setter (no vat mapping): stores the state (and its view-state
// parameter), applies its visibility, lays the temperature panels out,
// deletes the widgets the state does not use, runs the melt timer rule and
// hands the state to the vat's lanes.
void gCookVATSpecific_SetVATState(std::uint32_t vat, std::uint32_t state);
// The view's current state (0 for a view above 1).
std::uint32_t gCookVATSpecific_GetVATState(std::uint32_t vat);
// Convenience setters: ignored while the vat's error view is shown.
void gCookVATSpecific_SetPoweredOff(std::uint32_t vat);
void gCookVATSpecific_SetMeltState(std::uint32_t vat);
void gCookVATSpecific_SetCookState(std::uint32_t vat);
void gCookVATSpecific_SetCookStateIfFree(std::uint32_t vat);
void gCookVATSpecific_SetState6(std::uint32_t vat);
// Click of the melt bypass button: the cook state, then signal 493.
void gCookVATSpecific_MeltBypassPressed(std::uint32_t vat);

// ---- melt progress ---------------------------------------------------------------------
// The vat's temperature becomes its melt start temperature.
void gCookVATSpecific_CacheSetPoints(std::uint32_t vat);
// (actual - start) * 100 / (MELT_BAND_TOP - start), 0 for a zero divisor.
void gCookVATSpecific_UpdateMeltPercent(std::uint32_t vat);
std::int32_t gCookVATSpecific_GetMeltPercent(std::uint32_t vat);
void gCookVATSpecific_StartMeltTimer(std::uint32_t vat);
void gCookVATSpecific_StopMeltTimer(std::uint32_t vat);
// The melt timer's slot (0 = none), for tests.
int gCookVATSpecific_GetMeltTimer(std::uint32_t vat);

// ---- element visibility ------------------------------------------------------------------
void gCookVATSpecific_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element);
void gCookVATSpecific_ToggleElementHidden(std::uint32_t vat, std::uint32_t element);
void gCookVATSpecific_HideAllElements(std::uint32_t vat);
// 1 while the element is hidden (1 also for an unknown view or element).
std::uint32_t gCookVATSpecific_IsElementHidden(std::uint32_t vat, std::uint32_t element);

// ---- temperature panel ----------------------------------------------------------------------
void gCookVATSpecific_DrawTempPanel(WM_HWIN window, std::uint32_t vat);
void gCookVATSpecific_DeleteTempPanel(WM_HWIN window, std::uint32_t vat);
// 1: ACTUAL row shown, SET POINT row hidden; 0: both shown; the AIF and ATO
// rows follow AIF_ATO_TEMPERATURE_DISPLAY.
void gCookVATSpecific_SetTempPanelVisibility(std::uint32_t value, std::uint32_t vat);
void gCookVATSpecific_HideTempPanel(std::uint32_t vat);
// Positions of both panels and their temperature rectangles.
void gCookVATSpecific_LayoutTempPanel();
void gCookVATSpecific_GetTempRect(GUI_RECT* out, std::uint32_t vat);
// The panel's hidden flags (12), for tests.
const std::uint32_t* gCookVATSpecific_GetTempPanelHidden(std::uint32_t vat);

// ---- the panels of the other cooking screens ---------------------------------------------
// The panel slots of the container, their inits and deletes, are one table
// in cook_vat_views.cpp; a panel not built yet has an empty slot. The entry
// points the glue, the deferred UI action and the popups call are below;
// until their panels exist they only trace what they were asked.
void gCookVATSpecific_Common_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_Common_Restore(std::uint32_t vat);
void gCookVATSpecific_FiltrationError_Show(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_FiltrationError_ShowScreen(std::uint32_t step);
void gCookVATSpecific_FiltrationError_Restore(std::uint32_t vat);
void gCookVATSpecific_FiltrationError_Close();
// The error panel of a vat for an error-view code (49 clears it) and the
// type it shows (0 when none).
void gCookVATSpecific_Error_SetError(std::uint32_t code, std::uint32_t vat, std::uint32_t argument);
std::uint32_t gCookVATSpecific_Error_GetErrorType(std::uint32_t vat);
// The auto-filtration panel's prompt step of a view.
std::uint32_t gCookVATSpecific_AF_GetStep(std::uint32_t vat);
// The press-and-hold panel's mode.
void gCookVATSpecific_Hold_SetState(std::uint32_t vat, std::uint32_t mode);
// The energy-saving panel: its mode, its entry and the header button.
void gCookVATSpecific_EnergySaving_SetState(std::uint32_t vat, std::uint32_t mode);
void gCookVATSpecific_EnergySaving_Enter(std::uint32_t vat);
void gCookVATSpecific_EnergySaving_HeaderPressed(std::uint32_t mode);
std::uint8_t gCookVATSpecific_IsVatActive(std::uint32_t vat);
// The six recipe-group banner texts' colour.
void gCook_SetMenuBannerTextColor(GUI_COLOR colour);

// Every view back to its start (start-up and tests).
void gCookVATSpecific_Reset();
