#pragma once
// Field access to the product library's records (products, icons, lane
// products, recipe groups) and to the vat-tuning records. Setters keep the
// record's CRC or checksum right and mark its parameter dirty, which wakes
// the settings writer.
//
// Stored numbers are little-endian; the ...Value forms convert them.
// Addresses handed out point into the working copy and stay valid for the
// life of the process.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Products 0..39, fields by ProductFieldId

// A product above 39 reads product 39. Field 0 stores the address of a
// 58-byte name slot as a `const char*` into out (out size at least that of a
// pointer): the current language's slot, or the first while the product
// screens ask for first-language names. Other fields copy their 1 or 2 bytes
// when out size allows. The number of bytes copied, 0 for none.
int NVM_productFieldGet(std::uint8_t field, std::uint8_t product, void* out, std::size_t out_size);
// Writes a field of a product 0..39 and recomputes its CRC: the number of
// bytes written (for the name its length). Field 0 takes a UTF-8 name of at
// most 57 bytes, ending at a NUL or at in size, into all ten language slots;
// a longer or malformed name is refused. A write, or a name that changed a
// slot, marks the product dirty; a name is then sent to the other boards.
int NVM_productFieldSet(std::uint8_t field, std::uint8_t product, const void* in, std::size_t in_size);
// The same for numeric fields (0 for the name or an id that names no field).
std::uint16_t NVM_productFieldGetValue(std::uint8_t field, std::uint8_t product);
int NVM_productFieldSetValue(std::uint8_t field, std::uint8_t product, std::uint16_t value);

// The image data (after the icon's CRC) of the product's icon, or of icon 0
// when its index is not below numIcons (or the product above 39).
const std::uint8_t* PLIB_productIconDataGet(std::uint8_t product);
// The image data of icon n, or of icon 0 when n is not below numIcons.
const std::uint8_t* PLIB_iconDataGet(std::uint8_t n);
std::uint8_t PLIB_numIconsGet();
std::uint8_t PLIB_numGroupsGet();

// ---------------------------------------------------------------------------
// Lane products, positions 0..191 (24 per recipe group)

// The product index at a position; a stored value other than 1..40 comes
// back unchanged (0 for an empty position); 0 for a position above 191.
std::uint8_t NVM_laneProductGet(std::uint16_t position);
// Stores product 0..39 at position 0..191; anything else does nothing.
void NVM_laneProductSet(std::uint16_t position, std::uint8_t product);
// The stored byte of a position as it is (product + 1, 0 = none; 0 above
// 191) and its store, for moving positions between groups without making an
// empty one product 0. A byte above 40 names no product and is stored as 0.
std::uint8_t NVM_laneProductByteGet(std::uint16_t position);
void NVM_laneProductByteSet(std::uint16_t position, std::uint8_t byte);

// ---------------------------------------------------------------------------
// Recipe groups 0..7, languages 0..9

// Kind 0: the address of the group's 28-byte name in the language, as a
// `const char*` into out; 1: noOfGroups (one byte); 2: ON_OFF_STAT (8 bytes).
// A group above 7 or a language above 9 does nothing.
void NVM_groupFieldGet(std::uint8_t kind, std::uint8_t group, void* out, std::uint8_t language);
// Kind 0 a group's name in a language (text, at most 27 bytes kept), 1
// noOfGroups (one byte), 2 ON_OFF_STAT (8 bytes). Recomputes the groups' CRC
// and marks them dirty. A group above 7 or a language above 9 does nothing.
void NVM_groupFieldSet(std::uint8_t kind, std::uint8_t group, const void* in, std::uint8_t language);

// CURRENT_LANGUAGE, or 0 when it is 10 or more.
std::uint8_t NVM_languageIndexGet();

// ---------------------------------------------------------------------------
// Vat tuning

// The record serving this fryer (parameter 273).
std::uint32_t gAR_Base_GetVATTuningId();
// Recomputes the tuning id from ENERGY_TYPE and VAT_LIB_SIZE.
void NVM_vatTuningIdUpdate();

// Vat-tuning record fields 0..26. Get: 60 when copied (field 1 gives the
// address of the 17-byte name in `out`, pointer-sized), else the field id.
// Set: copies when different and marks the record dirty; fields 9, 10, ids
// above 26 and records above 3 do nothing (the record id comes from a
// parameter the gateway can write).
inline constexpr std::uint32_t VATLIB_RECORDS = 4;
int NVM_vatLibFieldGet(std::uint8_t field, std::uint32_t record, void* out);
void NVM_vatLibFieldSet(std::uint8_t field, std::uint32_t record, const void* in);
// The same with a number, stored little-endian over the field's width.
void NVM_vatLibFieldSetValue(std::uint8_t field, std::uint32_t record, std::uint16_t value);
std::uint16_t NVM_vatLibFieldGetValue(std::uint8_t field, std::uint32_t record);
// The fields the filtration prompts count from: cooks, and the time.
inline constexpr std::uint8_t FIELD_FILTER_AFTER_COOK = 24;
inline constexpr std::uint8_t FIELD_FILTER_AFTER_TIME = 25;
