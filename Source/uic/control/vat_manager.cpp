#include "control/vat_manager.h"

// No vat manager exists yet: every vat reads as off.
Vat* VAT_getAO(std::uint8_t /*vat*/) { return nullptr; }

std::uint8_t VAT_stateGet(const Vat* /*me*/) { return 0; }

std::uint8_t VAT_modeGet(const Vat* /*me*/) { return 0; }
