#include "control/vat_ui.h"

// No per-vat UI machine exists yet.
VatUi* VAT_UI_getAO(std::uint8_t /*vat*/) { return nullptr; }

void VAT_UI_lifoPost(VatUi* /*me*/) {}
