#pragma once
// The gateway's firmware and configuration archives of the upgrade. Only
// what the image table needs so far (statuses, sizes and buffers, nothing
// ever loaded); completed with the gateway upgrade, which loads, copies and
// installs the archives.

#include <cstdint>
#include <span>

// Status (0 loaded, 1 missing or bad), size and buffer of each archive.
std::uint8_t SWUP_gfwStatusGet();
std::uint32_t SWUP_gfwSizeGet();
std::span<std::uint8_t> SWUP_gfwBuffer();
std::uint8_t SWUP_gcfStatusGet();
std::uint32_t SWUP_gcfSizeGet();
std::span<std::uint8_t> SWUP_gcfBuffer();
