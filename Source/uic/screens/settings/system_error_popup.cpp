#include "screens/settings/system_error_popup.h"

#include "platform/trace.h"

void gSystemErrorPopup_Show(std::uint8_t kind) { UIC_TRACE("system error popup %u", kind); }

void gSystemErrorPopup_Close() { UIC_TRACE("system error popup closed"); }

void gSystemErrorPopup_ShowVatError(std::uint8_t kind) { UIC_TRACE("system error popup, vat kind %u", kind); }
