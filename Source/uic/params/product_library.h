#pragma once
// The product library's working copy: header, configuration and the 40
// products (chunk 1), the lane products and the recipe groups, which
// parameters 385..428 point into, and the two values 383 and 384 flushed with
// it. Only the storage the parameter table needs so far, and the load and
// save steps the settings store calls; the icons, the library's files and
// menu files come with the product-library work.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t PLIB_HEADER_SIZE = 336;
inline constexpr std::size_t PLIB_CONFIG_SIZE = 16;
inline constexpr std::size_t PLIB_PRODUCT_COUNT = 40;
inline constexpr std::size_t PLIB_PRODUCT_SIZE = 640;
inline constexpr std::size_t PLIB_PRODUCTS_OFFSET = PLIB_HEADER_SIZE + PLIB_CONFIG_SIZE;
inline constexpr std::size_t PLIB_CHUNK1_SIZE = PLIB_PRODUCTS_OFFSET + PLIB_PRODUCT_COUNT * PLIB_PRODUCT_SIZE;
inline constexpr std::size_t PLIB_LANES_SIZE = 194;
inline constexpr std::size_t PLIB_GROUPS_SIZE = 2292;
inline constexpr std::size_t PLIB_EXTRA_SIZE = 8;

// Recipe groups: crc (2), noOfGroups (1), ON_OFF_STAT (8), names
// [10 languages][8 groups][28], 41 reserved.
inline constexpr std::size_t PLIB_GROUP_COUNT = 8;
inline constexpr std::size_t PLIB_LANGUAGE_COUNT = 10;
inline constexpr std::size_t PLIB_GROUP_NAME_SIZE = 28;
inline constexpr std::size_t PLIB_GROUPS_COUNT_OFFSET = 2;
inline constexpr std::size_t PLIB_GROUPS_ON_OFF_OFFSET = 3;
inline constexpr std::size_t PLIB_GROUPS_NAMES_OFFSET = 11;
inline constexpr std::size_t PLIB_GROUPS_LANGUAGE_STRIDE = PLIB_GROUP_COUNT * PLIB_GROUP_NAME_SIZE;

struct PlibWorkingCopy {
    std::uint8_t chunk1[PLIB_CHUNK1_SIZE];
    std::uint8_t lanes[PLIB_LANES_SIZE];
    std::uint8_t groups[PLIB_GROUPS_SIZE];
    std::uint8_t extra[PLIB_EXTRA_SIZE];  // parameters 383 and 384
};

// Guarded by the parameter table's lock, like every parameter value.
extern PlibWorkingCopy gPLIBCBR_WkCpy;

// The product-library step of the start-up load.
void NVM_productLibraryLoad();
// Saves the library files: which 0 = products, lanes and groups, 1 = icons;
// 1 written, 0 given up.
int PLIB_save(int which);
