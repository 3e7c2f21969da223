#include "upgrade/gateway_archives.h"

#include "upgrade/image_integrity.h"

std::uint8_t SWUP_gfwStatusGet() { return SWUP_STATUS_BAD; }
std::uint32_t SWUP_gfwSizeGet() { return 0; }
std::span<std::uint8_t> SWUP_gfwBuffer() { return {}; }
std::uint8_t SWUP_gcfStatusGet() { return SWUP_STATUS_BAD; }
std::uint32_t SWUP_gcfSizeGet() { return 0; }
std::span<std::uint8_t> SWUP_gcfBuffer() { return {}; }
