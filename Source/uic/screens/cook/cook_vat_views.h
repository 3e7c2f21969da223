#pragma once
// The per-vat views of the cook screen. Only what the screen framework, the
// vat managers and the CAN frypot response need so far; completed with the
// vat views.

#include <cstdint>

// The common-state prompt panel of a vat at a step; back to its default view.
void gCookVATSpecific_Common_SetState(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_Common_Restore(std::uint32_t vat);
// The filtration error in a vat's view or on the full-screen error screen,
// and back from either.
void gCookVATSpecific_FiltrationError_Show(std::uint32_t vat, std::uint32_t step);
void gCookVATSpecific_FiltrationError_ShowScreen(std::uint32_t step);
void gCookVATSpecific_FiltrationError_Restore(std::uint32_t vat);
void gCookVATSpecific_FiltrationError_Close();
// The error panel of a vat for an error-view code (49 clears it).
void gCookVATSpecific_Error_SetError(std::uint32_t code, std::uint32_t vat, std::uint32_t argument);

// The vat view switched to cooking or to the melt cycle (unless a popup
// covers it) and redrawn; its temperature area redrawn.
void gCookVATSpecific_SetCookState(std::uint32_t vat);
void gCookVATSpecific_SetMeltState(std::uint32_t vat);
void gCookVATSpecific_InvalidateTemperature(std::uint32_t vat);
// The error type shown on the vat's error view (vat 0 on a one-vat fryer).
std::uint32_t gCookVATSpecific_Error_GetErrorType(std::uint32_t vat);
// The UI state of vat view 0 or 1 (0 = powered off, 3 = busy).
std::uint8_t gCookVATSpecific_GetVATState(std::uint8_t view);
