/*
 * Answers questions about product names and keeps two small pieces of state for the product
 * screens. Names are read from the product library on each call; the name lookup copies its result
 * into one shared buffer, while the duplicate check uses a local copy and leaves that buffer
 * alone. The flag and the caller screen are atomics, but the buffer has no such protection.
 */
#include "screens/cook/menu_product.h"

#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "platform/trace.h"
#include "ui/screen_ids.h"
#include "ui/text_utils.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t kProducts = 40;
constexpr std::uint32_t kMaskBits = 40;
constexpr std::uint8_t kFieldName = 0;

std::atomic<std::uint8_t> g_first_language{0};
std::atomic<std::uint32_t> g_caller{SCREEN_HOME};
char g_name[MENU_PRODUCT_NAME_SIZE] = "";

}  // namespace

std::uint8_t gMenuProduct_IsFirstLanguageName() { return g_first_language.load(); }

void gMenuProduct_SetFirstLanguageName() { g_first_language.store(1); }

void gMenuProduct_ClearFirstLanguageName() { g_first_language.store(0); }

void gMenuProduct_BuildValidList() { UIC_TRACE("valid products rebuilt"); }

void gMenuProduct_DeleteSelected(int) { UIC_TRACE("selected product deleted"); }

// Until the product screens keep a selection, every valid product counts,
// the one being renamed too.
int gMenuProduct_CheckDuplicateName(const char* name)
{
    constexpr std::uint8_t kFieldValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
    constexpr std::size_t kNameSize = PROD_NAME_MAX + 1;
    for (std::uint32_t p = 0; p < kProducts; ++p) {
        const auto product = static_cast<std::uint8_t>(p);
        if (NVM_productFieldGetValue(kFieldValid, product) != 1) continue;
        const char* slot = nullptr;
        // The library hands back a pointer to the text, not the text itself, hence the address and
        // size of `slot`.
        NVM_productFieldGet(kFieldName, product, &slot, sizeof slot);
        if (slot == nullptr) continue;
        char stored[kNameSize] = "";
        // The length is bounded because a name that fills its field may have no terminator.
        copy_cut(stored, sizeof stored, std::string_view(slot, strnlen(slot, PROD_NAME_MAX)));
        if (gUtils_EqualIgnoringCase(stored, name)) return 1;
    }
    return 0;
}

const char* gMenuProduct_GetName(std::uint32_t product)
{
    // Out of range, the caller gets whatever name the last valid call left, or an empty string
    // before the first.
    if (product >= kProducts) return g_name;
    const char* slot = nullptr;
    NVM_productFieldGet(kFieldName, static_cast<std::uint8_t>(product), &slot, sizeof slot);
    const std::string_view name = slot != nullptr ? std::string_view(slot, strnlen(slot, PROD_NAME_MAX)) : "";
    if (name.empty()) {
        // Product 7 without a name, or without a slot, gives "Unknown7".
        std::snprintf(g_name, sizeof g_name, "Unknown%u", static_cast<unsigned>(product));
    } else {
        copy_cut_utf8(g_name, sizeof g_name, name);
    }
    return g_name;
}

std::uint32_t gMenuProduct_FirstSelected(const std::uint8_t* mask)
{
    if (mask == nullptr) return kMaskBits;
    for (std::uint32_t n = 0; n < kMaskBits; ++n) {
        // Bits count from the lowest of each byte: with byte 0 clear and byte 1 equal to 0x04 the
        // result is 10.
        if ((mask[n / 8] & (1U << (n % 8))) != 0) return n;
    }
    return kMaskBits;
}

std::uint32_t gMenuGroup_GetCallerScreen() { return g_caller.load(); }

void gMenuGroup_SetCallerScreen(std::uint32_t screen) { g_caller.store(screen); }
