#pragma once
// The firmware-manager package of the upgrade. Only what the image table
// needs so far (status, size and buffer, nothing ever loaded); completed
// with the package upgrade, which loads, packs and hands over the package.

#include <cstdint>
#include <span>

// 0 loaded, 1 missing or bad.
std::uint8_t SWUP_fumStatusGet();
// The size of the packed package.
std::uint32_t SWUP_fumSizeGet();
// The buffer that holds one chunk of the package.
std::span<std::uint8_t> SWUP_fumBuffer();
