#pragma once
// Field access to the vat-tuning records, the recipe groups and the product
// records. Only what the settings store and the heating-control board need so
// far; the product, lane and group accessors are completed with the
// product-library work.

#include <cstdint>

// The record serving this fryer (parameter 273).
std::uint32_t gAR_Base_GetVATTuningId();
// Recomputes the tuning id from ENERGY_TYPE and VAT_LIB_SIZE.
void NVM_vatTuningIdUpdate();

// Vat-tuning record fields 0..26. Get: 60 when copied (field 1 gives the
// address of the 17-byte name in `out`, pointer-sized), else the field id.
// Set: copies when different and marks the record dirty; fields 9, 10, ids
// above 26 and records above 3 do nothing.
int NVM_vatLibFieldGet(std::uint8_t field, std::uint32_t record, void* out);
void NVM_vatLibFieldSet(std::uint8_t field, std::uint32_t record, const void* in);
// The same with a number, stored little-endian over the field's width.
void NVM_vatLibFieldSetValue(std::uint8_t field, std::uint32_t record, std::uint16_t value);
std::uint16_t NVM_vatLibFieldGetValue(std::uint8_t field, std::uint32_t record);

// Recipe groups: kind 0 a group's name in a language (text), 1 noOfGroups
// (one byte), 2 ON_OFF_STAT (8 bytes). Recomputes the groups' CRC and marks
// them dirty. A group above 7 or a language above 9 does nothing.
void NVM_groupFieldSet(std::uint8_t kind, std::uint8_t group, const void* in, std::uint8_t language);

// Product record fields (product 0..39; above 39 reads product 39): the
// numeric fields 1..10, 13 and 14, copied little-endian when out_size holds
// their width. Non-zero after a copy. Only the numeric fields so far: the
// name (field 0) comes with the product-library work.
int NVM_productFieldGet(std::uint8_t field, std::uint8_t product, void* out, std::uint32_t out_size);
