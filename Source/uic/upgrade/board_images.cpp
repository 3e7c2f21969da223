#include "upgrade/board_images.h"

#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

struct ImageHolder {
    std::span<std::uint8_t> bytes;
    std::uint32_t loaded = 0;  // guarded by g_images_lock
};

std::array<std::uint8_t, SWUP_SIB_IMAGE_CAPACITY> g_sib_image{};
std::array<std::uint8_t, SWUP_VIB_IMAGE_CAPACITY> g_vib_image{};
ImageHolder g_sib{g_sib_image};
ImageHolder g_vib{g_vib_image};
std::mutex g_images_lock;
std::atomic<std::uint8_t> g_progress{0};

ImageHolder* holder(std::uint8_t type)
{
    switch (type) {
    case SWUP_IMAGE_SIB:
        return &g_sib;
    case SWUP_IMAGE_VIB:
        return &g_vib;
    default:
        return nullptr;
    }
}

void image_read(const ImageHolder& h, std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    if (destination == nullptr)
        return;
    std::lock_guard lock(g_images_lock);
    const std::uint32_t present = offset < h.loaded ? std::min(count, h.loaded - offset) : 0;
    std::copy_n(h.bytes.begin() + offset, present, destination);
    std::fill_n(destination + present, count - present, std::uint8_t{0});
}

}  // namespace

bool SWUP_boardImageLoad(std::uint8_t image_type, std::span<const std::uint8_t> image)
{
    ImageHolder* h = holder(image_type);
    if (h == nullptr || image.size() > h->bytes.size())
        return false;
    std::lock_guard lock(g_images_lock);
    std::copy(image.begin(), image.end(), h->bytes.begin());
    h->loaded = static_cast<std::uint32_t>(image.size());
    return true;
}

void SWUP_sibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    image_read(g_sib, destination, offset, count);
}

void SWUP_vibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count)
{
    image_read(g_vib, destination, offset, count);
}

void gSwUpgrade_SetProgress(std::uint8_t percent)
{
    if (g_progress.exchange(percent) != percent)
        UIC_TRACE("progress %u", percent);
}

std::uint8_t gSwUpgrade_ProgressGet() { return g_progress.load(); }
