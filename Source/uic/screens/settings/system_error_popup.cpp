#include "screens/settings/system_error_popup.h"

#include "platform/trace.h"

// Until the popup exists it is never open; requests are only reported.

void gSystemErrorPopup_Show(std::uint8_t kind) { UIC_TRACE("system error popup %u", kind); }

void gSystemErrorPopup_ShowServiceRequired(std::uint8_t kind) { UIC_TRACE("system error popup %u step 1", kind); }

void gSystemErrorPopup_Close() { UIC_TRACE("system error popup closed"); }

void gSystemErrorPopup_SetStep0(std::uint8_t kind) { UIC_TRACE("system error popup %u step 0", kind); }

void gSystemErrorPopup_SetStep2(std::uint8_t kind) { UIC_TRACE("system error popup %u step 2", kind); }

std::uint8_t gSystemErrorPopup_IsOpen() { return 0; }

std::uint8_t gSystemErrorPopup_GetKind() { return 0; }

void gSystemErrorPopup_ShowVatError(std::uint8_t kind) { UIC_TRACE("system error popup, vat kind %u", kind); }

// No popup window exists until the popup is built.
WM_HWIN gSystemErrorPopup_GetWindow() { return 0; }
