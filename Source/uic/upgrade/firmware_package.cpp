#include "upgrade/firmware_package.h"

#include "upgrade/image_integrity.h"

std::uint8_t SWUP_fumStatusGet() { return SWUP_STATUS_BAD; }
std::uint32_t SWUP_fumSizeGet() { return 0; }
std::span<std::uint8_t> SWUP_fumBuffer() { return {}; }
