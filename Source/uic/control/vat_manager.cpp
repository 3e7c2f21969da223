#include "control/vat_manager.h"

Vat* VAT_getAO(std::uint8_t) { return nullptr; }

std::uint8_t VAT_stateGet(const Vat*) { return 0; }

std::uint8_t VAT_offStateGet(const Vat*) { return 0; }
