#pragma once
// The full-screen system error pop-up: a window of 800 x 480 over whatever
// screen is shown, for the fryer-wide faults the crew must act on. The main
// supervisor drives it through the UI glue in steps (0 the error with its
// instructions, 1 service required, 2 "fixed?", 3 hidden); the filtration
// machines and the vat error dispatcher open it at step 0, the vat manager at
// step 5 (misconfigured energy type), a duplicate board id at step 6. Kinds
// and texts are one table here. Drawn in the GUI task; the entry points take
// the kit's lock, so the supervisor's and vat managers' threads may call them.

#include "gui/wm.h"

#include <cstdint>

// Pop-up kinds.
inline constexpr std::uint8_t SYSERR_KIND_DUPLICATE_ID = 22;
inline constexpr std::uint8_t SYSERR_KIND_CAN_BUS = 24;
inline constexpr std::uint8_t SYSERR_KIND_USB = 25;
inline constexpr std::uint8_t SYSERR_KIND_UI_LOSS = 26;
inline constexpr std::uint8_t SYSERR_KIND_FILTER_BOARD = 29;
inline constexpr std::uint8_t SYSERR_KIND_IO_BOARD = 30;
inline constexpr std::uint8_t SYSERR_KIND_PUMP_NOT_FILLING = 31;
inline constexpr std::uint8_t SYSERR_KIND_ENERGY_TYPE = 35;

// Steps.
inline constexpr std::uint8_t SYSERR_STEP_ERROR = 0;
inline constexpr std::uint8_t SYSERR_STEP_SERVICE_REQUIRED = 1;
inline constexpr std::uint8_t SYSERR_STEP_FIXED = 2;
inline constexpr std::uint8_t SYSERR_STEP_HIDDEN = 3;
inline constexpr std::uint8_t SYSERR_STEP_VAT_FAULT = 5;
inline constexpr std::uint8_t SYSERR_STEP_DUPLICATE_ID = 6;

// Opens the pop-up at step 0 (kind 22: step 6), closing an open one first.
// Nothing while a software upgrade is busy.
void gSystemErrorPopup_Show(std::uint8_t kind);
// The same at step 1 (service required).
void gSystemErrorPopup_ShowServiceRequired(std::uint8_t kind);
// The same at step 5, for a vat fault (35, misconfigured energy type): plays
// tune 9 once (VAT_ALERT_SOUNDING); nothing while a duplicate-id pop-up is
// open.
void gSystemErrorPopup_ShowVatError(std::uint8_t kind);
// Kind and step, the arrangement of the step, the buttons made again; redrawn.
void gSystemErrorPopup_SetStep0(std::uint8_t kind);
void gSystemErrorPopup_SetStep1(std::uint8_t kind);
void gSystemErrorPopup_SetStep2(std::uint8_t kind);
void gSystemErrorPopup_SetStep3(std::uint8_t kind);
// Closes the pop-up and puts the vat views back into their stored states.
void gSystemErrorPopup_Close();
// 1 while the pop-up is open.
std::uint8_t gSystemErrorPopup_IsOpen();
// The kind stored last (closing keeps it).
std::uint8_t gSystemErrorPopup_GetKind();
// The step set last.
std::uint8_t gSystemErrorPopup_GetStep();
// The pop-up's window, the parent of a keypad opened from it (0 while closed).
WM_HWIN gSystemErrorPopup_GetWindow();

// The window of a layout element 0..13 (0 when it has none or is not made).
WM_HWIN gSystemErrorPopup_GetElementWidget(std::uint32_t element);
// 1 when element 0..13 is hidden in the current arrangement.
std::uint8_t gSystemErrorPopup_IsElementHidden(std::uint32_t element);
// Tests: closed, kind 0, no timer.
void gSystemErrorPopup_Reset();
