/*
 * Builds the default blocks of the settings file groups and stores them. Each writer holds the
 * storage lock, copies the group's factory bytes into one shared image, stamps or carries over
 * values where the group needs it, and calls finish to add the checksum, adopt the block and write
 * both copies. The model writer also draws on a snapshot of the last file, which has to be taken
 * beforehand. The vat-tuning defaults bypass the image and go through the parameter setters.
 */
#include "params/factory_defaults.h"

#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/record_access.h"
#include "platform/rtc.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint16_t COOKS_TO_FILTER_SPLIT = 6;
constexpr std::uint16_t COOKS_TO_FILTER_FULL = 15;
constexpr ParamId COOKS_TO_FILTER_FIRST = COOKS_TO_FILTER_RIGHT;
constexpr ParamId COOKS_TO_FILTER_LAST = COOKS_TO_FILTER_RELOAD_LEFT;
constexpr std::array<ParamId, 3> SYSSETT_STAMPS = {LAST_FILTER_TIME_LEFT, LAST_FILTER_TIME_RIGHT, OQS_LAST_MEASUREMENT};
constexpr std::array<ParamId, 2> SYSSETT_VOLATILE_FLAGS = {709, 710};
constexpr ParamId MODEL_SIZE_WORD = 446;
constexpr ParamId VAT_TUNING_SHARED = MELT_BAND_TOP;  // the tuning value both vats share
constexpr std::uint16_t VAT_TUNING_SHARED_FACTORY = 180;
// Stored model layouts of version 31 carry this many bytes, whatever their size.
constexpr std::uint32_t MODEL_VERSION_EXCEPTION = 31;
constexpr std::uint16_t MODEL_EXCEPTION_CARRY = 1668;

struct ModelSnapshot {
    std::array<std::uint8_t, MODEL_BLOCK_SIZE> bytes{};
    bool sound = false;
};
// Taken and read only under the storage lock.
ModelSnapshot g_model_snapshot;

// Shared by the writers, so the storage lock must be held from start_image to finish. It has the
// size of the model block, and no group built in it may be larger.
std::array<std::uint8_t, MODEL_BLOCK_SIZE> g_image;

// Valid only for a parameter of the group whose image is being built, since the offset counts from
// the start of that group's block.
std::uint8_t* at(ParamId id) { return g_image.data() + PARAM_LAYOUT[id].offset; }

RtcTimeDate now()
{
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    return t;
}

std::span<std::uint8_t> start_image(const SettingsFile& g)
{
    const std::span<const std::uint8_t> factory = factory_image(g.info->store);
    std::copy(factory.begin(), factory.end(), g_image.begin());
    // The span ends with this group's bytes, which keeps leftovers of a larger group out of what
    // is adopted and written.
    return {g_image.data(), factory.size()};
}

// Checksum, then memory, then A and B. The checksum goes straight into the
// block, so the group is not left dirty by its own defaults.
void finish(const SettingsFile& g, std::span<std::uint8_t> image)
{
    // Callers stamp everything first; a byte changed after this line might no longer match the
    // checksum.
    put_le32(image.data(), group_checksum(*g.info, image.data()));
    store_adopt(g.info->store, image);
    nvm_write_copy(g.a, image);
    nvm_write_copy(g.b, image);
}

void write_plain_defaults(const SettingsFile& g) { finish(g, start_image(g)); }

}  // namespace

// A store without a case here gets an empty span, so a new group needs its case before its
// defaults can be written.
std::span<const std::uint8_t> factory_image(Store s)
{
    switch (s) {
    case Store::Sett: return FACTORY_IMAGE<Store::Sett>;
    case Store::Hdr: return FACTORY_IMAGE<Store::Hdr>;
    case Store::SysSett: return FACTORY_IMAGE<Store::SysSett>;
    case Store::SysP: return FACTORY_IMAGE<Store::SysP>;
    case Store::Cln: return FACTORY_IMAGE<Store::Cln>;
    case Store::CwRecord: return FACTORY_IMAGE<Store::CwRecord>;
    case Store::VatLib: return FACTORY_IMAGE<Store::VatLib>;
    case Store::Statistics: return FACTORY_IMAGE<Store::Statistics>;
    case Store::Commission: return FACTORY_IMAGE<Store::Commission>;
    case Store::Oil: return FACTORY_IMAGE<Store::Oil>;
    case Store::Kt2600: return FACTORY_IMAGE<Store::Kt2600>;
    default: return {};
    }
}

void nvm_model_snapshot_take(std::span<const std::uint8_t> file, bool sound)
{
    // A longer file is cut to the block size and a shorter one padded with zeros, so nothing of an
    // earlier snapshot remains. A file that ends before the size word therefore reads as size 0,
    // which write_KT2600Settings_default treats as nothing to carry over.
    const std::size_t n = std::min(file.size(), g_model_snapshot.bytes.size());
    std::copy_n(file.begin(), n, g_model_snapshot.bytes.begin());
    std::fill(g_model_snapshot.bytes.begin() + static_cast<std::ptrdiff_t>(n), g_model_snapshot.bytes.end(), 0);
    g_model_snapshot.sound = sound;
}

void nvm_model_snapshot_clear() { nvm_model_snapshot_take({}, false); }

void nvm_write_defaults(const SettingsFile& g)
{
    switch (g.info->store) {
    case Store::SysSett:
        debug_printf("write_SystemSettings_default");
        write_SystemSettings_default();
        break;
    case Store::Kt2600:
        write_KT2600Settings_default();
        break;
    case Store::Oil:
        write_OilSettings_default();
        break;
    default: {
        StorageLock lock(nvm_storage_lock());
        write_plain_defaults(g);
        break;
    }
    }
}

void write_SystemSettings_default()
{
    StorageLock lock(nvm_storage_lock());
    const std::span<std::uint8_t> image = start_image(FILE_SYSSETT);
    std::uint8_t stamp[RTC_TIME_DATE_SIZE];
    rtc_to_bytes(now(), stamp);
    for (ParamId id : SYSSETT_STAMPS)
        std::memcpy(at(id), stamp, sizeof stamp);
    // The count depends on the parameter in memory, not on the image: 6 when VAT_LIB_SIZE is
    // nonzero, 15 when it is 0. The loop needs the ids to be consecutive.
    const std::uint16_t cooks = NVM_paramGetValue(VAT_LIB_SIZE) != 0 ? COOKS_TO_FILTER_SPLIT : COOKS_TO_FILTER_FULL;
    for (ParamId id = COOKS_TO_FILTER_FIRST; id <= COOKS_TO_FILTER_LAST; ++id)
        put_le16(at(id), cooks);
    for (ParamId id : SYSSETT_VOLATILE_FLAGS)
        NVM_paramSetValue(id, 1);
    finish(FILE_SYSSETT, image);
}

void write_OilSettings_default()
{
    StorageLock lock(nvm_storage_lock());
    const std::span<std::uint8_t> image = start_image(FILE_OIL);
    const RtcTimeDate t = now();
    const std::uint8_t date[3] = {t.day, t.month, t.year};
    const std::uint8_t time[3] = {t.second, t.minute, t.hour};
    std::memcpy(at(OIL_CHANGE_RESET_DATE), date, sizeof date);
    std::memcpy(at(OIL_CHANGE_RESET_TIME), time, sizeof time);
    finish(FILE_OIL, image);
}

// Lays stored bytes over the factory image, so values the stored layout lacks keep their factory
// contents. Outside the version exception, a stored size of 1600 in a 1684-byte block takes bytes
// 0 to 1599 from the snapshot and leaves the last 84 at factory values. A larger stored size is
// cut to the block, and an equal one carries the whole block.
void write_KT2600Settings_default()
{
    StorageLock lock(nvm_storage_lock());
    debug_printf("%s %d", __func__, MODEL_BLOCK_SIZE);
    const std::span<std::uint8_t> image = start_image(FILE_KT2600);
    const std::uint8_t* stored = g_model_snapshot.bytes.data();
    const std::uint16_t stored_size = get_le16(stored + PARAM_LAYOUT[MODEL_SIZE_WORD].offset);
    // Only a file whose checksum verified over its own length is carried over.
    if (!g_model_snapshot.sound || stored_size == 0) {
        debug_printf("KT2600 default config");
    } else {
        std::size_t n = stored_size;
        if (stored_size > MODEL_BLOCK_SIZE) {
            n = MODEL_BLOCK_SIZE;
            debug_printf("KT2600 Down Versioning");
        } else if (get_le32(stored + 4) == MODEL_VERSION_EXCEPTION) {
            n = MODEL_EXCEPTION_CARRY;
            debug_printf("KT2600 Up Versioning exception");
        } else {
            debug_printf("KT2600 Up Versioning");
        }
        std::copy_n(stored, n, image.begin());
        // The copy brought the old checksum and version along; both are replaced so that the block
        // counts as the current layout.
        put_le32(image.data(), catalogue::CHECKSUM_PLACEHOLDER);
        put_le32(image.data() + 4, GROUP_KT2600.version);
    }
    rtc_to_bytes(now(), at(OIL_CHANGE_DATE));
    put_le16(at(MODEL_SIZE_WORD), MODEL_BLOCK_SIZE);
    finish(FILE_KT2600, image);
    // Makes the new block the snapshot, so a second call carries these values over and not those
    // of the older file.
    nvm_model_snapshot_take(image, true);
}

// Other fryer types are left untouched. Records 0 and 1 get 6, 30 and 24 in fields 17, 18 and 23;
// records 2 and 3 get half of that, 3, 15 and 12.
void NVM_vatLibDefaultsInit()
{
    if (NVM_paramGetValue(FRYER_TYPE) != FRYER_TYPE_KT10)
        return;
    struct FieldValue {
        std::uint8_t field;
        std::uint16_t value;
    };
    constexpr std::array<FieldValue, 9> ALL_RECORDS = {{
        {11, 10}, {12, 6}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {26, 0}, {21, 10}, {22, 10},
    }};
    // Records 0 and 1 serve energy type 0, records 2 and 3 energy type 1.
    constexpr std::array<FieldValue, 3> ENERGY0_RECORDS = {{{17, 6}, {18, 30}, {23, 24}}};
    constexpr std::array<FieldValue, 3> ENERGY1_RECORDS = {{{17, 3}, {18, 15}, {23, 12}}};
    constexpr std::uint32_t RECORDS = 4;
    constexpr std::uint32_t FIRST_ENERGY1_RECORD = 2;
    for (std::uint32_t r = 0; r < RECORDS; ++r) {
        for (const FieldValue& f : ALL_RECORDS)
            NVM_vatLibFieldSetValue(f.field, r, f.value);
        for (const FieldValue& f : r < FIRST_ENERGY1_RECORD ? ENERGY0_RECORDS : ENERGY1_RECORDS)
            NVM_vatLibFieldSetValue(f.field, r, f.value);
    }
    NVM_paramSetValue(VAT_TUNING_SHARED, VAT_TUNING_SHARED_FACTORY);
}
