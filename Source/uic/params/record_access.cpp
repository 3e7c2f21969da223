/*
 * Gives access by field id and index to single fields of the products, lanes, groups and icons in
 * the library's working copy, and of the vat library records in the parameter store. The setters
 * change bytes under ParamLock, reseal the CRC where the record is a library chunk, and mark the
 * matching parameter dirty once the lock is released. Numeric getters copy out under the same
 * lock, while names and icons are handed out as addresses into the live data, so later edits show
 * through them. The value variants wrap the byte accessors and convert through a two-byte
 * little-endian buffer.
 */
#include "params/record_access.h"

#include "can/can_send.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/product_library.h"
#include "screens/cook/recipes/menu_product.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t VATLIB_READ_ONLY_FIRST = 9;
constexpr std::uint8_t VATLIB_READ_ONLY_LAST = 10;
// NVM_vatLibFieldGet returns this on success and the field number it was given on failure, so a
// result is compared with this value, not with zero.
constexpr int VATLIB_FIELD_GET_OK = 60;
// Product p is parameter 385 + p, so products 0 to 39 mark 385 to 424 dirty.
constexpr ParamId PRODUCT_PARAM_BASE = 385;
constexpr ParamId GROUPS_PARAM = 427;
constexpr ParamId LANES_PARAM = 428;
constexpr std::uint8_t NAME_FIELD = 0;

enum GroupKind : std::uint8_t { GROUP_NAME = 0, GROUP_COUNT = 1, GROUP_ON_OFF = 2 };

// energy type 0/1 x vat size 0/1 -> record
constexpr std::uint32_t TUNING_ID[2][2] = {{0, 1}, {2, 3}};

// The field's bytes in the live block, or null for a field or record out of range.
std::uint8_t* vatlib_field(std::uint8_t field, std::uint32_t record)
{
    if (field >= catalogue::VATLIB_FIELD_COUNT || record >= VATLIB_RECORDS)
        return nullptr;
    // The layout entry locates the record in the block and the catalogue entry locates the field
    // in the record; the range check above must come first because both tables are indexed here.
    return store_block(Store::VatLib).data() + PARAM_LAYOUT[VATLIB_RECORD_BASE + record].offset +
           catalogue::VATLIB_FIELDS[field].offset;
}

std::uint8_t* group_name(std::uint8_t group, std::uint8_t language)
{
    // Names are stored by language first, then by group: language 2, group 3 starts at 11 + 2 *
    // 224 + 3 * 28 = 543. Nothing is checked here, so callers must have bounded both indexes.
    return gPLIBCBR_WkCpy.groups + PLIB_GROUPS_NAMES_OFFSET + language * PLIB_GROUPS_LANGUAGE_STRIDE +
           group * PLIB_GROUP_NAME_SIZE;
}

void put_address(void* out, const std::uint8_t* p)
{
    const char* text = reinterpret_cast<const char*>(p);
    // The caller's buffer receives the pointer itself, not the text; copying its bytes makes no
    // demand on the buffer's alignment.
    std::memcpy(out, &text, sizeof text);
}

void product_changed(std::uint8_t product) { NVM_paramMarkDirty(static_cast<ParamId>(PRODUCT_PARAM_BASE + product)); }

// The same name in every language slot. A name that changed nothing and is
// not empty still counts as written.
int product_name_set(std::uint8_t product, const char* name, std::size_t in_size)
{
    // The scan stops at 58 bytes, so a result of 58 means no terminator fits the slot and the name
    // is refused below. A name that fills in_size needs no terminator of its own.
    const std::size_t length = strnlen(name, std::min(in_size, PROD_NAME_SLOT_SIZE));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
    if (length > PROD_NAME_MAX || !plib_utf8_valid(bytes, length))
        return 0;
    bool changed = false;
    {
        ParamLock lock;
        const auto record = plib_product(gPLIBCBR_WkCpy, product);
        for (std::size_t s = 0; s < PROD_NAME_SLOTS; ++s) {
            std::uint8_t* slot = record.data() + PROD_NAME + s * PROD_NAME_SLOT_SIZE;
            // The terminator is compared too; otherwise "Fri" would count as equal to a stored
            // "Fries" and the slot would keep the longer name.
            if (std::memcmp(slot, bytes, length) == 0 && slot[length] == 0)
                continue;
            std::memcpy(slot, bytes, length);
            slot[length] = 0;
            changed = true;
        }
        // One seal covers all ten slots, and it happens before the lock is released so that other
        // lock holders find the CRC matching the names.
        plib_chunk_seal(record);
    }
    // Only an empty name over slots that were already empty skips the dirty mark and the CAN
    // message.
    if (length > 0 || changed) {
        product_changed(product);
        CAN_Send_Product_Name(product);
    }
    return static_cast<int>(length);
}

}  // namespace

int NVM_productFieldGet(std::uint8_t field, std::uint8_t product, void* out, std::size_t out_size)
{
    if (out == nullptr)
        return 0;
    // Reading clamps where writing refuses: product 200 reads product 39 here, but
    // NVM_productFieldSet returns 0 for it.
    product = std::min<std::uint8_t>(product, PLIB_PRODUCT_COUNT - 1);
    if (field == NAME_FIELD) {
        if (out_size < sizeof(const char*))
            return 0;
        // Either way the slot is 0 to 9, since NVM_languageIndexGet falls back to 0 for a language
        // out of range.
        const std::uint8_t slot = gMenuProduct_IsFirstLanguageName() != 0 ? 0 : NVM_languageIndexGet();
        put_address(out, plib_product(gPLIBCBR_WkCpy, product).data() + PROD_NAME + slot * PROD_NAME_SLOT_SIZE);
        return sizeof(const char*);
    }
    const PlibProductField* f = plib_product_field(field);
    if (f == nullptr || out_size < f->width)
        return 0;
    ParamLock lock;
    std::memcpy(out, plib_product(gPLIBCBR_WkCpy, product).data() + f->offset, f->width);
    return f->width;
}

int NVM_productFieldSet(std::uint8_t field, std::uint8_t product, const void* in, std::size_t in_size)
{
    if (product >= PLIB_PRODUCT_COUNT || in == nullptr)
        return 0;
    if (field == NAME_FIELD)
        return product_name_set(product, static_cast<const char*>(in), in_size);
    const PlibProductField* f = plib_product_field(field);
    if (f == nullptr || in_size < f->width)
        return 0;
    {
        ParamLock lock;
        const auto record = plib_product(gPLIBCBR_WkCpy, product);
        // Only the width is checked; the value is stored without being compared with the field's
        // min and max.
        std::memcpy(record.data() + f->offset, in, f->width);
        plib_chunk_seal(record);
    }
    product_changed(product);
    return f->width;
}

std::uint16_t NVM_productFieldGetValue(std::uint8_t field, std::uint8_t product)
{
    const PlibProductField* f = plib_product_field(field);
    // Two bytes hold the widest entry of PLIB_PRODUCT_FIELDS. A failed read returns 0, the same as
    // a stored zero.
    std::uint8_t bytes[2] = {};
    if (f == nullptr || NVM_productFieldGet(field, product, bytes, sizeof bytes) == 0)
        return 0;
    return static_cast<std::uint16_t>(get_le(bytes, f->width));
}

int NVM_productFieldSetValue(std::uint8_t field, std::uint8_t product, std::uint16_t value)
{
    const PlibProductField* f = plib_product_field(field);
    if (f == nullptr)
        return 0;
    std::uint8_t bytes[2] = {};
    put_le(bytes, value, f->width);
    return NVM_productFieldSet(field, product, bytes, f->width);
}

const std::uint8_t* PLIB_iconDataGet(std::uint8_t n)
{
    std::size_t icons = 0;
    {
        ParamLock lock;
        icons = plib_num_icons(gPLIBCBR_WkCpy);
    }
    // An index at or past the icon count gives icon 0: with 12 icons, n = 12 does. The count is
    // capped at 40, which keeps the address inside the icon array.
    return plib_icon(gPLIBCBR_WkCpy, n < icons ? n : 0).data() + PLIB_ICON_DATA;
}

const std::uint8_t* PLIB_productIconDataGet(std::uint8_t product)
{
    // A product out of range keeps index 0. The lock ends with the inner block, before
    // PLIB_iconDataGet takes it again.
    std::uint8_t index = 0;
    if (product < PLIB_PRODUCT_COUNT) {
        ParamLock lock;
        index = plib_product(gPLIBCBR_WkCpy, product)[PROD_IMAGE_INDEX];
    }
    return PLIB_iconDataGet(index);
}

std::uint8_t PLIB_numIconsGet()
{
    ParamLock lock;
    // This is the stored byte, without the cap at 40 that plib_num_icons applies.
    return gPLIBCBR_WkCpy.chunk1[PLIB_CONFIG_OFFSET + PLIB_CFG_NUM_ICONS];
}

std::uint8_t PLIB_numGroupsGet()
{
    ParamLock lock;
    return gPLIBCBR_WkCpy.groups[PLIB_GROUPS_COUNT_OFFSET];
}

std::uint8_t NVM_laneProductGet(std::uint16_t position)
{
    const std::uint8_t v = NVM_laneProductByteGet(position);
    // Bytes 1 to 40 become products 0 to 39 and other values pass through unchanged, so both an
    // empty position and product 0 read as 0; NVM_laneProductByteGet tells them apart.
    return v >= 1 && v <= PLIB_PRODUCT_COUNT ? static_cast<std::uint8_t>(v - 1) : v;
}

void NVM_laneProductSet(std::uint16_t position, std::uint8_t product)
{
    // A product of 40 or more changes nothing; a position is emptied by storing byte 0 through
    // NVM_laneProductByteSet.
    if (product < PLIB_PRODUCT_COUNT)
        NVM_laneProductByteSet(position, static_cast<std::uint8_t>(product + 1));
}

std::uint8_t NVM_laneProductByteGet(std::uint16_t position)
{
    if (position >= PLIB_LANE_POSITIONS)
        return 0;
    ParamLock lock;
    return gPLIBCBR_WkCpy.lanes[PLIB_LANES_OFFSET + position];
}

void NVM_laneProductByteSet(std::uint16_t position, std::uint8_t byte)
{
    if (position >= PLIB_LANE_POSITIONS)
        return;
    {
        ParamLock lock;
        // Byte 40 is product 39, the last one; 41 and above are stored as 0, no product.
        gPLIBCBR_WkCpy.lanes[PLIB_LANES_OFFSET + position] = byte <= PLIB_PRODUCT_COUNT ? byte : 0;
        plib_chunk_seal(gPLIBCBR_WkCpy.lanes);
    }
    NVM_paramMarkDirty(LANES_PARAM);
}

void NVM_groupFieldGet(std::uint8_t kind, std::uint8_t group, void* out, std::uint8_t language)
{
    // On a refused call the output is left untouched. Group and language must be in range even for
    // the count and the on/off flags, which do not use them.
    if (group >= PLIB_GROUP_COUNT || language >= PLIB_LANGUAGE_COUNT || out == nullptr)
        return;
    switch (kind) {
    case GROUP_NAME:
        put_address(out, group_name(group, language));
        break;
    case GROUP_COUNT: {
        ParamLock lock;
        *static_cast<std::uint8_t*>(out) = gPLIBCBR_WkCpy.groups[PLIB_GROUPS_COUNT_OFFSET];
        break;
    }
    case GROUP_ON_OFF: {
        ParamLock lock;
        // All eight flags are copied whichever group was asked for, so the output needs room for
        // eight bytes.
        std::memcpy(out, gPLIBCBR_WkCpy.groups + PLIB_GROUPS_ON_OFF_OFFSET, PLIB_GROUP_COUNT);
        break;
    }
    default:
        break;
    }
}

std::uint8_t NVM_languageIndexGet()
{
    const std::uint32_t language = NVM_paramGetValue(CURRENT_LANGUAGE);
    return language < PLIB_LANGUAGE_COUNT ? static_cast<std::uint8_t>(language) : 0;
}

std::uint32_t gAR_Base_GetVATTuningId() { return NVM_paramGetValue(VAT_TUNING_ID); }

void NVM_vatTuningIdUpdate()
{
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    // Energy 1 with size 0 gives record 2; if either parameter is above 1, record 0 is chosen.
    const std::uint32_t id = energy <= 1 && size <= 1 ? TUNING_ID[energy][size] : 0;
    NVM_paramSetValue(VAT_TUNING_ID, id);
}

int NVM_vatLibFieldGet(std::uint8_t field, std::uint32_t record, void* out)
{
    std::uint8_t* p = vatlib_field(field, record);
    if (p == nullptr || out == nullptr)
        return field;
    if (field == catalogue::VATLIB_NAME_FIELD) {
        const std::uint8_t* name = p;
        std::memcpy(out, &name, sizeof name);
    } else {
        ParamLock lock;
        std::memcpy(out, p, catalogue::VATLIB_FIELDS[field].width);
    }
    return VATLIB_FIELD_GET_OK;
}

void NVM_vatLibFieldSet(std::uint8_t field, std::uint32_t record, const void* in)
{
    if (field >= VATLIB_READ_ONLY_FIRST && field <= VATLIB_READ_ONLY_LAST)
        return;
    std::uint8_t* p = vatlib_field(field, record);
    if (p == nullptr || in == nullptr)
        return;
    const std::size_t width = catalogue::VATLIB_FIELDS[field].width;
    {
        ParamLock lock;
        // An equal value returns here, releasing the lock, and the record is not marked dirty.
        if (std::memcmp(p, in, width) == 0)
            return;
        std::memcpy(p, in, width);
    }
    NVM_paramMarkDirty(static_cast<ParamId>(VATLIB_RECORD_BASE + record));
}

void NVM_vatLibFieldSetValue(std::uint8_t field, std::uint32_t record, std::uint16_t value)
{
    // The name is excluded because it does not go through the two-byte buffer, and the bound
    // protects the catalogue lookup below.
    if (field >= catalogue::VATLIB_FIELD_COUNT || field == catalogue::VATLIB_NAME_FIELD)
        return;
    std::uint8_t bytes[2] = {};
    put_le(bytes, value, catalogue::VATLIB_FIELDS[field].width);
    NVM_vatLibFieldSet(field, record, bytes);
}

std::uint16_t NVM_vatLibFieldGetValue(std::uint8_t field, std::uint32_t record)
{
    if (field >= catalogue::VATLIB_FIELD_COUNT || field == catalogue::VATLIB_NAME_FIELD)
        return 0;
    std::uint8_t bytes[2] = {};
    if (NVM_vatLibFieldGet(field, record, bytes) != VATLIB_FIELD_GET_OK)
        return 0;
    return static_cast<std::uint16_t>(get_le(bytes, catalogue::VATLIB_FIELDS[field].width));
}

void NVM_groupFieldSet(std::uint8_t kind, std::uint8_t group, const void* in, std::uint8_t language)
{
    if (group >= PLIB_GROUP_COUNT || language >= PLIB_LANGUAGE_COUNT || in == nullptr)
        return;
    std::uint8_t* groups = gPLIBCBR_WkCpy.groups;
    {
        ParamLock lock;
        switch (kind) {
        case GROUP_NAME: {
            std::uint8_t* name = group_name(group, language);
            const char* text = static_cast<const char*>(in);
            std::size_t n = 0;
            // At most 27 bytes are taken, which leaves the last of the 28 for the terminator; a
            // 30-byte text loses its final three.
            while (n + 1 < PLIB_GROUP_NAME_SIZE && text[n] != '\0')
                ++n;
            std::memcpy(name, text, n);
            name[n] = 0;
            break;
        }
        case GROUP_COUNT:
            groups[PLIB_GROUPS_COUNT_OFFSET] = *static_cast<const std::uint8_t*>(in);
            break;
        case GROUP_ON_OFF:
            // The input must supply all eight flags, as the whole array is replaced.
            std::memcpy(groups + PLIB_GROUPS_ON_OFF_OFFSET, in, PLIB_GROUP_COUNT);
            break;
        default:
            break;
        }
        plib_chunk_seal(gPLIBCBR_WkCpy.groups);
    }
    NVM_paramMarkDirty(GROUPS_PARAM);
}
