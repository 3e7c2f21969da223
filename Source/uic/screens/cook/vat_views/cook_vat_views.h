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
#include "screens/cook/vat_views/vat_view_states.h"
#include "ui/layout.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>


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

// ---- temperature texts -------------------------------------------------------------------
enum VatTempValue : std::uint32_t {
    VAT_TEMP_ACTUAL = 0,
    VAT_TEMP_SET_POINT = 1,
    VAT_TEMP_AIF = 2,
    VAT_TEMP_ATO = 3,
};
// The text provider of one value of one vat (vat 0 or 1; the getters map a
// one-vat fryer to vat 1): the reading in whole degrees in the display unit,
// "%d%s" with the unit, in a buffer of its own. A text callback of the
// layout (vat, value).
const char* gCookVATSpecific_TempText(std::uintptr_t vat, std::uintptr_t value);
// The colour of the ACTUAL, AIF and ATO labels, of the left (or only) view's
// actual value and of the AIF and ATO values: white on the dark powered-off
// background, black otherwise (the desktop's background drawing sets it).
void gCook_SetMenuBannerTextColor(GUI_COLOR colour);
GUI_COLOR gCook_GetMenuBannerTextColor();

// ---- the common-state panel (element 22, state 18) -------------------------------------
// Deferred UI action kind 0: home screen, the common state unless an error
// view covers the vat, the step (0..15) laid out.
void gCookVATSpecific_Common_SetState(std::uint32_t vat, std::uint32_t step);
// Deferred kind 2 and the vat-view reset: step 15, all hidden at their table
// places; unless an error view covers the vat, the cook state and a redraw.
void gCookVATSpecific_Common_Restore(std::uint32_t vat);
void gCookVATSpecific_Common_SetStepOnly(std::uint32_t vat, std::uint32_t step);
std::uint32_t gCookVATSpecific_Common_GetStep(std::uint32_t vat);
void gCookVATSpecific_Common_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_Common_Delete(std::uint32_t vat);
void gCookVATSpecific_Common_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element);
// Its YES buttons: the passcode keypad (request 54) while vat 0's step is
// 10, else the confirm to the vat's manager.
void gCookVATSpecific_Common_YesPressed(std::uint32_t vat);

// ---- the energy-saving panel (element 17, state 4) --------------------------------------
// Modes: 0 "ENERGY SAVER ON", 1 with EXIT, 2 "UNIT MUST BE IDLE", 3 the
// question, 4 and above nothing.
void gCookVATSpecific_EnergySaving_SetState(std::uint32_t vat, std::uint32_t mode);
void gCookVATSpecific_EnergySaving_SetMode(std::uint32_t mode, std::uint32_t vat);
void gCookVATSpecific_EnergySaving_SetModeOnly(std::uint32_t mode, std::uint32_t vat);
void gCookVATSpecific_EnergySaving_Enter(std::uint32_t vat);
void gCookVATSpecific_EnergySaving_HeaderPressed(std::uint32_t mode);
void gCookVATSpecific_EnergySaving_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_EnergySaving_Delete(std::uint32_t vat);
void gCookVATSpecific_EnergySaving_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat);
// 1 when the vat manager's state is neither 0 nor 5..12 (the header bar).
std::uint8_t gCookVATSpecific_IsVatActive(std::uint32_t vat);

// ---- the vat error panel (element 7, state 2) -------------------------------------------
// Shows an error-view code (49 clears) with its argument (0, 1, 2, 4, 6).
void gCookVATSpecific_Error_SetError(std::uint32_t code, std::uint32_t vat, std::uint32_t argument);
void gCookVATSpecific_Error_SetCode(std::uint32_t code, std::uint32_t vat, std::uint32_t argument);
void gCookVATSpecific_Error_SetSkipList(std::uint32_t code, std::uint32_t vat);
// The code shown (0 when none).
std::uint32_t gCookVATSpecific_Error_GetErrorType(std::uint32_t vat);
std::uint32_t gCookVATSpecific_Error_GetArgument(std::uint32_t vat);
// The hint counter of code 7 (one for both vats).
std::uint32_t gCookVATSpecific_Error_GetHint();
void gCookVATSpecific_Error_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_Error_Delete(std::uint32_t vat);
void gCookVATSpecific_Error_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat);

// ---- the high-limit test view (element 18, state 5) -------------------------------------
// Modes 0 running, 1 and 2 the limits, 3 failure (by view index).
void gCookVATSpecific_Hold_SetState(std::uint32_t index, std::uint32_t mode);
std::uint32_t gCookVATSpecific_Hold_GetMode(std::uint32_t index);
void gCookVATSpecific_Hold_Init(void** runtime, UiElement* elements, std::uint32_t vat);
// Deletes the press-and-hold button of a view index; a held button's
// release is posted first.
void gCookVATSpecific_Hold_DeleteButton(std::uint32_t index);
// The same by vat id (the home screen when it is left).
void gCookVATSpecific_PressHold_Delete(std::uint32_t vat);
std::uint8_t gCookVATSpecific_Hold_IsHeld(std::uint32_t index);
// Window callback of the one-vat (0), left (1) and right (2) button.
void gCookVATSpecific_Hold_OnButton(WM_MESSAGE* msg, std::uint32_t button);

// ---- the filtration error view (element 11, state 17) and screen 64 ----------------------
// Driven only through the deferred UI action (GUI task). Steps 0..13, 14
// closed; nothing while a software upgrade is busy. Close leaves screen 64
// for the diagnostics menu when it was opened over a manual filtration
// screen, else for the home screen.
void gCookVATSpecific_FiltrationError_Show(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_FiltrationError_ShowScreen(std::uint32_t step);
void gCookVATSpecific_FiltrationError_Restore(std::uint32_t vat);
void gCookVATSpecific_FiltrationError_Close();
void gCookVATSpecific_FiltrationError_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_FiltrationError_ButtonDelete(std::uint32_t index);
// Stores the step of a view index and lays it out.
void gCookVATSpecific_FiltrationError_Layout(std::uint32_t index, std::uint32_t step);
// The handler of screen 64.
int gCookVATSpecific_FiltrationError_ScreenCallback(std::size_t size, const UiEvent* event);
// The top and second lines of the left or one-vat view (with the reason of
// a busy filter) and of the right view at their stored steps ("" when none).
const char* gFiltrationErrorHandler_GetDescriptionTop_Left();
const char* gFiltrationErrorHandler_GetDescriptionTop_Right();
const char* gFiltrationErrorHandler_GetDescriptionBottom_Left();
const char* gFiltrationErrorHandler_GetDescriptionBottom_Right();

// ---- the panels of the other cooking screens ---------------------------------------------
// The disposal, drain-to-pan, fill-from-pan, bulk-fill, top-off,
// pan-to-waste and deep-clean views. Drain to pan (element 15), fill from
// pan (9), pan to waste (10), fill from bulk (16), top-off (20) and deep
// clean (12) and dispose (14) are built in screens/cook/filtration_panels/
// (drain_to_pan_panel, fill_from_pan_panel, pan_to_waste_panel,
// fill_from_bulk_panel, deep_clean_panel, dispose_panel).
// Dispose Cancel and Complete close alike, to the view before the prompt.
// The deep-clean view closes with DC_End (back to the
// filtration menu) or DC_EndToOff (powered off, unless an error view covers
// the vat); DC_GetStep reads the step shown (26 when closed).
void gCookVATSpecific_Dispose_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_Dispose_Complete(std::uint32_t vat);
void gCookVATSpecific_Dispose_Cancel(std::uint32_t vat);
void gCookVATSpecific_Dispose_SetTime(std::uint32_t vat, std::uint32_t seconds);
void gCookVATSpecific_Dispose_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_Dispose_ButtonDelete(std::uint32_t index);
// The frypot to rotate oil from, picked at the dispose view's selection step:
// one value for both vats, 0 while none is chosen, else twice the frypot
// number (1..6). A pick recolours the buttons and posts the view's cancel, on
// which the filter-service machine shows the selection again with YES; the
// machine reads the choice on YES and clears it when its rotation ends.
void gRotateOil_SelectFrypot(std::uint8_t frypot);
std::uint8_t gRotateOil_GetSelectedFrypot();
void gRotateOil_ClearSelectedFrypot();
void gCookVATSpecific_DTP_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_DTP_EndAndRequestFilter(std::uint32_t vat);
void gCookVATSpecific_DTP_End(std::uint32_t vat);
void gCookVATSpecific_DTP_SetTime(std::uint32_t vat, std::uint32_t seconds);
void gCookVATSpecific_DTP_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_DTP_ButtonDelete(std::uint32_t index);
void gCookVATSpecific_FillPan_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_FillPan_EndToOff(std::uint32_t vat);
void gCookVATSpecific_FillPan_SetTime(std::uint32_t vat, std::uint32_t seconds);
void gCookVATSpecific_FillPan_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_FillPan_ButtonDelete(std::uint32_t index);
void gCookVATSpecific_FillBulk_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_FillBulk_EndToOff(std::uint32_t vat);
// True while the vat's view shows the fill-from-bulk panel; step: its step.
bool gCookVATSpecific_FillBulk_Shown(std::uint32_t vat, std::uint32_t& step);
void gCookVATSpecific_FillBulk_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_FillBulk_ButtonDelete(std::uint32_t index);
void gCookVATSpecific_MTO_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_MTO_End(std::uint32_t vat);
void gCookVATSpecific_MTO_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_MTO_ButtonDelete(std::uint32_t index);
// Window callbacks of the fill-from-bulk and top-off hold controls.
void gCookVATSpecific_FillBulk_OnHoldButton(WM_MESSAGE* msg);
void gCookVATSpecific_MTO_OnHoldButton(WM_MESSAGE* msg);
void gCookVATSpecific_BulkDispose_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_BulkDispose_End(std::uint32_t vat);
void gCookVATSpecific_BulkDispose_SetTime(std::uint32_t vat, std::uint32_t seconds);
void gCookVATSpecific_BulkDispose_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_BulkDispose_ButtonDelete(std::uint32_t index);
void gCookVATSpecific_SetDCState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_DC_End(std::uint32_t vat);
void gCookVATSpecific_DC_EndToOff(std::uint32_t vat);
void gCookVATSpecific_DC_SetTime(std::uint32_t vat, std::uint32_t seconds);
std::uint32_t gCookVATSpecific_DC_GetStep(std::uint32_t vat);
void gCookVATSpecific_DC_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gDeepClean_ButtonDelete(std::uint32_t index);

// ---- the auto-filtration panel (element 8, state 7) --------------------------------------
// Steps 0..60: the panel shows the step's question, count-down, warning page
// or oil quality. Vat ids as the setters above (vat 1 of a one-vat fryer).
void gCookVATSpecific_AF_SetState(std::uint32_t vat, std::uint32_t step);
// Panel closed, back to the cook view.
void gCookVATSpecific_AF_SetDone(std::uint32_t vat);
// Seconds of the count-down (0x7FFF: "-:-").
void gCookVATSpecific_AF_SetTime(std::uint32_t vat, std::uint32_t seconds);
// Oil quality in tenths of TPM.
void gCookVATSpecific_AF_SetTPMValue(std::uint32_t vat, std::uint32_t tenths);
std::uint32_t gCookVATSpecific_AF_GetStep(std::uint32_t vat);
// Stores the step and lays it out, without a state change or redraw (view
// index; above 1 ignored). Layout is the same.
void gCookVATSpecific_AF_SetStepOnly(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_AF_Layout(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_AF_Init(void** runtime, UiElement* elements, std::uint32_t vat);
// The vat's request icon and the panel's buttons deleted.
void gCookVATSpecific_AF_Delete(std::uint32_t vat);
void gCookVATSpecific_AF_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element);

// ---- the maintenance-filter panel (element 13, state 8) ----------------------------------
// Steps 0..47.
void gCookVATSpecific_MF_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_MF_SetTime(std::uint32_t vat, std::uint32_t seconds);
// Panel closed, previous view / panel closed, vat view powered off.
void gCookVATSpecific_MF_End(std::uint32_t vat);
void gCookVATSpecific_MF_EndToOff(std::uint32_t vat);
std::uint32_t gCookVATSpecific_MF_GetStep(std::uint32_t vat);
// Stores the step and lays it out, without a state change or redraw.
void gCookVATSpecific_MF_SetStepOnly(std::uint32_t step, std::uint32_t vat);
void gCookVATSpecific_MF_Layout(std::uint32_t step, std::uint32_t vat);
void gCookVATSpecific_MF_Init(void** runtime, UiElement* elements, std::uint32_t vat);
void gCookVATSpecific_MF_Delete(std::uint32_t vat);
void gCookVATSpecific_MF_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat);

// Every view back to its start (start-up and tests).
void gCookVATSpecific_Reset();
