#include "params/record_access.h"

#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/product_library.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t VATLIB_RECORDS = 4;
constexpr std::uint8_t VATLIB_READ_ONLY_FIRST = 9;
constexpr std::uint8_t VATLIB_READ_ONLY_LAST = 10;
constexpr int VATLIB_FIELD_GET_OK = 60;
constexpr ParamId GROUPS_PARAM = 427;

constexpr ParamId PRODUCT_PARAM_BASE = 385;
constexpr std::uint8_t LAST_PRODUCT = PLIB_PRODUCT_COUNT - 1;

// Numeric product fields: id, offset in the record, width.
struct ProductField {
    std::uint8_t id;
    std::uint16_t offset;
    std::uint8_t width;
};
constexpr ProductField PRODUCT_FIELDS[] = {
    {1, 584, 2}, {2, 586, 2}, {3, 588, 2},  {4, 590, 1},  {5, 592, 2},  {6, 594, 2},
    {7, 596, 1}, {8, 597, 1}, {9, 598, 1}, {10, 599, 1}, {13, 600, 2}, {14, 602, 1},
};

// energy type 0/1 x vat size 0/1 -> record
constexpr std::uint32_t TUNING_ID[2][2] = {{0, 1}, {2, 3}};

// The field's bytes in the live block, or null for a field or record out of range.
std::uint8_t* vatlib_field(std::uint8_t field, std::uint32_t record)
{
    if (field >= catalogue::VATLIB_FIELD_COUNT || record >= VATLIB_RECORDS)
        return nullptr;
    return store_block(Store::VatLib).data() + PARAM_LAYOUT[VATLIB_RECORD_BASE + record].offset +
           catalogue::VATLIB_FIELDS[field].offset;
}

}  // namespace

std::uint32_t gAR_Base_GetVATTuningId() { return NVM_paramGetValue(VAT_TUNING_ID); }

void NVM_vatTuningIdUpdate()
{
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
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
        if (std::memcmp(p, in, width) == 0)
            return;
        std::memcpy(p, in, width);
    }
    NVM_paramMarkDirty(static_cast<ParamId>(VATLIB_RECORD_BASE + record));
}

void NVM_vatLibFieldSetValue(std::uint8_t field, std::uint32_t record, std::uint16_t value)
{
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
        case 0: {
            std::uint8_t* name = groups + PLIB_GROUPS_NAMES_OFFSET + language * PLIB_GROUPS_LANGUAGE_STRIDE +
                                 group * PLIB_GROUP_NAME_SIZE;
            const char* text = static_cast<const char*>(in);
            std::size_t n = 0;
            while (n + 1 < PLIB_GROUP_NAME_SIZE && text[n] != '\0')
                ++n;
            std::memcpy(name, text, n);
            name[n] = 0;
            break;
        }
        case 1:
            groups[PLIB_GROUPS_COUNT_OFFSET] = *static_cast<const std::uint8_t*>(in);
            break;
        case 2:
            std::memcpy(groups + PLIB_GROUPS_ON_OFF_OFFSET, in, PLIB_GROUP_COUNT);
            break;
        default:
            break;
        }
        put_le16(groups, crc16_compute(groups + 2, PLIB_GROUPS_SIZE - 2));
    }
    NVM_paramMarkDirty(GROUPS_PARAM);
}

int NVM_productFieldGet(std::uint8_t field, std::uint8_t product, void* out, std::uint32_t out_size)
{
    if (out == nullptr)
        return 0;
    for (const auto& f : PRODUCT_FIELDS) {
        if (f.id != field || out_size < f.width)
            continue;
        std::uint8_t record[PLIB_PRODUCT_SIZE];
        NVM_paramGet(static_cast<ParamId>(PRODUCT_PARAM_BASE + std::min(product, LAST_PRODUCT)), record);
        std::memcpy(out, record + f.offset, f.width);
        return 1;
    }
    return 0;
}
