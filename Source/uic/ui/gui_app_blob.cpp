#include "ui/gui_app_blob.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "can/blob_transfer.h"
#include "can/gateway_messages.h"
#include "platform/byte_order.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint8_t PRODUCTS = 40;
constexpr std::uint8_t LOW_WORD_PRODUCTS = 32;
constexpr std::size_t BLOCK_MAX = 60;
constexpr std::uint32_t TYPE_PRODUCT = 0;
constexpr std::size_t PRODUCT_MESSAGE_SIZE = 26;
constexpr std::size_t NAME_AT = 1;
constexpr std::size_t NAME_BYTES = 9;
constexpr std::size_t NAME_SENT = 4;
constexpr std::size_t NAME_AGAIN_AT = 10;
constexpr std::size_t NAME_AGAIN_BYTES = 6;
constexpr std::size_t NAME_AGAIN_END = 14;

constexpr auto FIELD_VALID = static_cast<std::uint8_t>(ProductFieldId::Valid);
constexpr auto FIELD_GROUP = static_cast<std::uint8_t>(ProductFieldId::Group);
constexpr auto FIELD_IMAGE = static_cast<std::uint8_t>(ProductFieldId::ImageIndex);

// Product record fields and where the message carries them.
struct ValueAt {
    std::uint8_t field;
    std::size_t at;
};
constexpr std::array<ValueAt, 5> kValues{{{2, 16}, {3, 18}, {5, 20}, {6, 22}, {1, 24}}};

std::atomic<std::uint32_t> g_mask_low{0};
std::atomic<std::uint32_t> g_mask_high{0};

// The last block received and its type (the block transfer's thread only).
std::mutex g_received_lock;
std::array<std::uint8_t, BLOCK_MAX> g_received{};
std::uint32_t g_received_type = 0;

// The bytes of a UTF-8 name's first `bytes` that end on a whole character:
// a name cut inside a character would be refused by the receiving library.
std::size_t whole_characters(const char* name, std::size_t bytes)
{
    std::size_t end = bytes;
    while (end > 0 && (static_cast<std::uint8_t>(name[end - 1]) & 0xC0u) == 0x80u)
        --end;
    if (end == 0)
        return 0;
    const auto lead = static_cast<std::uint8_t>(name[end - 1]);
    const std::size_t size = lead < 0x80u ? 1 : lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : 2;
    return bytes - (end - 1) >= size ? bytes : end - 1;
}

// A product another board created or edited: its name, its values, and it
// exists; the picture stays this board's own, one of its library.
void receive_product(std::uint8_t product, const std::uint8_t* data)
{
    NVM_productFieldSet(0, product, data + NAME_AT, NAME_BYTES);
    for (const ValueAt& v : kValues)
        NVM_productFieldSetValue(v.field, product, get_be16(data + v.at));
    if (NVM_productFieldGetValue(FIELD_IMAGE, product) >= PLIB_numIconsGet())
        NVM_productFieldSetValue(FIELD_IMAGE, product, 0);
    const char* name = nullptr;
    if (NVM_productFieldGet(0, product, &name, sizeof name) > 0 && name != nullptr && name[0] != 0)
        NVM_productFieldSetValue(FIELD_VALID, product, 1);
}

// A product another board deleted, as its own deletion does.
void delete_product(std::uint8_t product)
{
    NVM_productFieldSetValue(FIELD_VALID, product, 0);
    NVM_productFieldSetValue(FIELD_GROUP, product, 0);
}

}  // namespace

void GUI_App_BlobMaskSet(std::uint32_t mask, std::uint8_t which)
{
    if (which == 1)
        g_mask_low.store(mask);
    else if (which == 2)
        g_mask_high.store(mask);
}

std::uint32_t GUI_App_BlobMaskGet(std::uint8_t which)
{
    if (which == 1)
        return g_mask_low.load();
    if (which == 2)
        return g_mask_high.load();
    return 0;
}

std::array<std::uint8_t, GUI_APP_PRODUCT_MESSAGE_SIZE> GUI_App_BuildProductMessage(std::uint8_t product)
{
    std::array<std::uint8_t, PRODUCT_MESSAGE_SIZE> m{};
    m[0] = product;
    // A product that does not exist goes without a name: the other boards
    // delete theirs.
    const char* name = nullptr;
    if (NVM_productFieldGetValue(FIELD_VALID, product) == 1 && NVM_productFieldGet(0, product, &name, sizeof name) > 0 &&
        name != nullptr) {
        const std::size_t length = strnlen(name, NAME_AGAIN_BYTES);
        std::memcpy(m.data() + NAME_AT, name, whole_characters(name, std::min(length, NAME_SENT)));
        std::memcpy(m.data() + NAME_AGAIN_AT, name, length);
        m[NAME_AGAIN_END] = 0;
    }
    for (const ValueAt& v : kValues)
        put_be16(m.data() + v.at, NVM_productFieldGetValue(v.field, product));
    return m;
}

void GUI_App_BlobSendProduct(std::uint8_t product)
{
    if (product >= PRODUCTS)
        return;
    // A configuration download holds the board: nothing goes out meanwhile
    // (the product keeps its mark and is sent by a later search).
    if (CAN_RemoteConfigModeGet() != 0)
        return;
    UIC_TRACE("send product %u", product);
    const auto m = GUI_App_BuildProductMessage(product);
    BLOB_sendRequest(static_cast<std::uint8_t>(m.size()), m.data(), TYPE_PRODUCT);
}

void GUI_App_BlobProductChanged(std::uint8_t product)
{
    if (product >= PRODUCTS)
        return;
    const bool low = product < LOW_WORD_PRODUCTS;
    const ParamId id = low ? BLOB_MENU_UPDATED_LO : BLOB_MENU_UPDATED_HI;
    const std::uint32_t bit = 1u << (low ? product : product - LOW_WORD_PRODUCTS);
    const std::uint32_t mask = NVM_paramGetValue(id) | bit;
    NVM_paramSetValue(id, mask);
    GUI_App_BlobMaskSet(mask, low ? 1 : 2);
    GUI_App_BlobSendProduct(product);
}

bool GUI_App_BlobAnyProductMarked() { return (g_mask_low.load() | (g_mask_high.load() & 0xFFu)) != 0; }

std::uint8_t GUI_App_BlobSendNextProduct()
{
    const std::uint32_t low = g_mask_low.load();
    const std::uint32_t high = g_mask_high.load();
    for (std::uint8_t p = 0; p < PRODUCTS; ++p) {
        const bool set = p < LOW_WORD_PRODUCTS ? (low >> p & 1u) != 0 : (high >> (p - LOW_WORD_PRODUCTS) & 1u) != 0;
        if (set) {
            GUI_App_BlobSendProduct(p);
            return p;
        }
    }
    return NO_PRODUCT;
}

void GUI_App_LoadBlobMenuUpdated()
{
    g_mask_low.store(NVM_paramGetValue(BLOB_MENU_UPDATED_LO));
    g_mask_high.store(NVM_paramGetValue(BLOB_MENU_UPDATED_HI));
}

void GUI_App_ClearBlobMenuUpdated(std::uint8_t failed, std::uint8_t product)
{
    if (failed != 0 || product == NO_PRODUCT || product >= PRODUCTS)
        return;
    if (product < LOW_WORD_PRODUCTS) {
        const std::uint32_t mask = g_mask_low.fetch_and(~(1u << product)) & ~(1u << product);
        NVM_paramSetValue(BLOB_MENU_UPDATED_LO, mask);
        debug_printf("blob_menu_updated_r1 = %ld", static_cast<long>(NVM_paramGetValue(BLOB_MENU_UPDATED_LO)));
    } else {
        const std::uint32_t bit = 1u << (product - LOW_WORD_PRODUCTS);
        const std::uint32_t mask = g_mask_high.fetch_and(~bit) & ~bit;
        NVM_paramSetValue(BLOB_MENU_UPDATED_HI, mask);
        debug_printf("blob_menu_updated_r2 = %ld", static_cast<long>(NVM_paramGetValue(BLOB_MENU_UPDATED_HI)));
    }
}

void GUI_App_BlobReceiveProduct(const std::uint8_t* data, std::uint32_t length, std::uint32_t type)
{
    // A longer block is not kept, and nothing of it is written.
    if (data == nullptr || length > BLOCK_MAX)
        return;
    std::lock_guard lock(g_received_lock);
    std::copy_n(data, length, g_received.begin());
    g_received_type = type;
    // Only a whole product record of a product of the library, its name
    // ended within its 9 bytes, is written.
    if (type != TYPE_PRODUCT || length < PRODUCT_MESSAGE_SIZE || data[0] >= PRODUCTS)
        return;
    if (std::memchr(data + NAME_AT, 0, NAME_BYTES) == nullptr)
        return;
    const std::uint8_t product = data[0];
    if (data[NAME_AT] == 0)
        delete_product(product);
    else
        receive_product(product, data);
    debug_printf("Receive ");
    for (std::size_t i = 0; i < PRODUCT_MESSAGE_SIZE; ++i)
        debug_printf("%d ", data[i]);
}
