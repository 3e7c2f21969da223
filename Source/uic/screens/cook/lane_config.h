#pragma once
// The lane configuration's vat-type cache. Only what the parameter table and
// the settings store need so far; completed with the lane configuration
// screens.

#include <cstdint>

// VatType := VAT_LIB_SIZE (0 one full vat, 1 split vat); returns 0.
int gLaneConf_LoadVatType();
// The cached vat type: 0 one full vat, 1 split vat.
std::uint32_t gLaneConf_IsSplitVat();
