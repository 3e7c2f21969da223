#pragma once
// The heating-control and valve-interface board images of the software and
// firmware upgrade, and its progress bar. Only what the board firmware
// transfer needs so far (reading the loaded images, showing progress);
// completed with the software and firmware upgrade, which loads the images
// from USB.

#include <cstdint>
#include <span>

// Image kinds held here.
inline constexpr std::uint8_t SWUP_IMAGE_SIB = 1;
inline constexpr std::uint8_t SWUP_IMAGE_VIB = 2;
// The largest image each holder takes.
inline constexpr std::uint32_t SWUP_SIB_IMAGE_CAPACITY = 0x20000;
inline constexpr std::uint32_t SWUP_VIB_IMAGE_CAPACITY = 0x40000;

// Replaces the loaded image of a kind; false (nothing loaded) for another
// kind or an image larger than its holder.
bool SWUP_boardImageLoad(std::uint8_t image_type, std::span<const std::uint8_t> image);

// Copy count bytes of the loaded image from offset; bytes beyond what was
// loaded read 0.
void SWUP_sibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count);
void SWUP_vibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count);

// The upgrade screen's progress bar, in percent; an unchanged value does nothing.
void gSwUpgrade_SetProgress(std::uint8_t percent);
std::uint8_t gSwUpgrade_ProgressGet();
