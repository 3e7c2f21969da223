#pragma once
// The vat manager, one active object per vat. Only what the heating-control
// board object needs so far; completed with the vat manager.

#include <cstdint>

class Vat;

// The vat's manager; nullptr while it does not exist.
Vat* VAT_getAO(std::uint8_t vat);
// The state code of the last status (0 = off); 0 without a manager.
std::uint8_t VAT_stateGet(const Vat* vat);
// vat_is_in_off_state: 1 while the vat is off.
std::uint8_t VAT_offStateGet(const Vat* vat);
