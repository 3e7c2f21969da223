/*
 * Loads, saves and resets the EEPROM records, holding the storage lock through each operation.
 * Loading takes the first sound copy, adopts it into memory and mends the other one; saving takes
 * a snapshot of memory, writes the primary and then brings the backup into line with it. The
 * writes of both, and of the factory reset, end in the same chunk writers. The operations share
 * three static buffers and call one another with the lock held, so the lock has to be re-entrant.
 */
#include "params/eeprom_records.h"

#include "params/factory_defaults.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/eeprom_file.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "platform/watchdog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

constexpr int WRITE_ATTEMPTS = 4;
// The static buffers have the size of the statistics record, so no record handled here may be
// larger.
constexpr std::size_t RECORD_MAX = store_size(Store::Statistics);
constexpr std::uint8_t MONTH_FIRST = 1;
constexpr std::uint8_t MONTH_LAST = 12;

std::atomic<bool> g_startup{false};
// Stays set after start-up ends, so the result can still be read then; entering start-up again
// clears it.
std::atomic<bool> g_write_failed{false};
std::atomic<EepromWriteObserver> g_observer{nullptr};

// Buffers of the procedures below; they run only under the storage lock.
std::array<std::uint8_t, RECORD_MAX> g_record;
// nvm_record_copy_repair overwrites this buffer and g_destination, so a record that must survive
// that call is kept in g_record.
std::array<std::uint8_t, RECORD_MAX> g_source;
std::array<std::uint8_t, RECORD_MAX> g_destination;

std::size_t size_of(const EepromRecord& r) { return store_size(r.info->store); }

// One chunk into the image. A write that keeps failing restarts the board;
// during the start-up load it is reported instead.
bool image_write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    for (int attempt = 0; attempt < WRITE_ATTEMPTS; ++attempt) {
        if (EEPROM_Write(offset, data, length) == 1) {
            if (EepromWriteObserver observer = g_observer.load())
                observer(offset, length);
            return true;
        }
    }
    UIC_TRACE("EEPROM write at %u failed", static_cast<unsigned>(offset));
    if (g_startup.load()) {
        g_write_failed.store(true);
        return false;
    }
    software_reset();
}

// Writes the chunks of `data` at `base`; only those differing from `current`
// unless current is null.
void write_chunks(std::uint32_t base, const std::uint8_t* data, std::size_t size, const std::uint8_t* current)
{
    // The last chunk may be short: 150 bytes go out as 64, 64 and 22. A chunk that cannot be
    // written ends the loop, and the later ones stay as they were.
    for (std::size_t off = 0; off < size; off += EEPROM_CHUNK) {
        const std::size_t n = std::min<std::size_t>(EEPROM_CHUNK, size - off);
        if (current != nullptr && std::memcmp(current + off, data + off, n) == 0)
            continue;
        if (!image_write(base + static_cast<std::uint32_t>(off), data + off, static_cast<std::uint32_t>(n)))
            return;
    }
}

// The statistics record has no checksum to reveal a copy cut short by a
// crash: its validity word is cleared while the other chunks are written and
// set again last, so the copy being written never counts as valid.
void write_statistics_chunks(std::uint32_t base, const std::uint8_t* data, std::size_t size,
                             const std::uint8_t* current)
{
    // An unchanged record returns before its validity word is touched, so saving it costs no
    // write.
    if (current != nullptr && std::memcmp(current, data, size) == 0)
        return;
    // Zero differs from STATISTICS_VALID, so nvm_record_sound rejects a copy that is interrupted
    // after this write.
    const std::uint8_t invalid[4] = {};
    if (!image_write(base, invalid, sizeof invalid))
        return;
    const std::size_t first = std::min<std::size_t>(EEPROM_CHUNK, size);
    write_chunks(base + static_cast<std::uint32_t>(first), data + first, size - first,
                 current != nullptr ? current + first : nullptr);
    // The first chunk goes out even when it equals current, because its validity word was just
    // zeroed in the image.
    image_write(base, data, static_cast<std::uint32_t>(first));
}

void write_record_chunks(const EepromRecord& r, std::uint32_t base, const std::uint8_t* data,
                         const std::uint8_t* current)
{
    const std::size_t size = size_of(r);
    if (r.info->store == Store::Statistics)
        write_statistics_chunks(base, data, size, current);
    else
        write_chunks(base, data, size, current);
}

bool mark_right(const EepromRecord& r) { return NVM_paramGetValue(r.info->version_id) == r.info->version; }

void trace_commission_default(const EepromRecord& r)
{
    if (r.info->store == Store::Commission)
        debug_printf("Writing commission default\n");
}

// Stores the image's checksum (or validity word), adopts it and writes every
// chunk of the primary copy, then the backup.
void write_defaults_image(const EepromRecord& r, std::span<std::uint8_t> image)
{
    // The checksum is taken before its word is stored, while nvm_record_sound takes it with the
    // word in place; the two agree only if group_checksum does not depend on that word.
    const std::uint32_t word =
        r.info->store == Store::Statistics ? STATISTICS_VALID : group_checksum(*r.info, image.data());
    put_le32(image.data(), word);
    store_adopt(r.info->store, image);
    write_record_chunks(r, r.primary, image.data(), nullptr);
    nvm_record_copy_repair(r, r.primary, r.backup);
}

void statistics_defaults(const EepromRecord& r, std::span<std::uint8_t> image)
{
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    const std::uint8_t today[3] = {t.day, t.month, t.year};
    if (t.month >= MONTH_FIRST && t.month <= MONTH_LAST) {
        std::memcpy(image.data() + PARAM_LAYOUT[DISPOSAL_DATE_LEFT].offset, today, sizeof today);
        std::memcpy(image.data() + PARAM_LAYOUT[DISPOSAL_DATE_RIGHT].offset, today, sizeof today);
    }
    debug_printf("total size of stat = %d\n", static_cast<int>(image.size()));
    write_defaults_image(r, image);
    // One zero buffer, as long as the first day's record, serves the whole id range, so the ids
    // must be consecutive and no record longer.
    const std::uint8_t zero[PARAM_LAYOUT[DAILY_FILTER_STATS_TODAY].length] = {};
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id <= DAILY_FILTER_STATS_LAST; ++id)
        NVM_paramSet(id, zero);
    NVM_paramSet(DISPOSAL_DATE_LEFT, today);
    NVM_paramSet(DISPOSAL_DATE_RIGHT, today);
}

}  // namespace

bool nvm_record_sound(const EepromRecord& r, const std::uint8_t* bytes)
{
    if (r.info->store == Store::Statistics)
        return get_le32(bytes) == STATISTICS_VALID;
    return group_checksum(*r.info, bytes) == get_le32(bytes);
}

// The source is not checked for soundness here; callers pass a copy they have just verified or
// written. An unreadable source leaves the destination alone, and an unreadable destination is
// rewritten in full. Copies that already match cause no writes.
void nvm_record_copy_repair(const EepromRecord& r, std::uint32_t source, std::uint32_t destination)
{
    StorageLock lock(nvm_storage_lock());
    const std::size_t size = size_of(r);
    if (EEPROM_Read(source, g_source.data(), static_cast<std::uint32_t>(size)) != 1)
        return;
    const bool have_destination = EEPROM_Read(destination, g_destination.data(), static_cast<std::uint32_t>(size)) == 1;
    write_record_chunks(r, destination, g_source.data(), have_destination ? g_destination.data() : nullptr);
}

void nvm_record_load(const EepromRecord& r)
{
    StorageLock lock(nvm_storage_lock());
    const std::size_t size = size_of(r);
    const Store s = r.info->store;
    // The tuning id lies in the fryer-configuration record loaded before.
    if (s == Store::VatLib)
        NVM_vatTuningIdUpdate();
    const std::span<std::uint8_t> copy(g_record.data(), size);
    // The backup is read only when the primary is unreadable or unsound, and into the same buffer,
    // so a sound primary wins even if the backup differs.
    if (EEPROM_Read(r.primary, copy.data(), static_cast<std::uint32_t>(size)) == 1 &&
        nvm_record_sound(r, copy.data())) {
        store_adopt(s, copy);
        nvm_record_copy_repair(r, r.primary, r.backup);
    } else if (EEPROM_Read(r.backup, copy.data(), static_cast<std::uint32_t>(size)) == 1 &&
               nvm_record_sound(r, copy.data())) {
        store_adopt(s, copy);
        nvm_record_copy_repair(r, r.backup, r.primary);
    } else {
        trace_commission_default(r);
        nvm_record_defaults(r);
        return;
    }
    // A sound record can still have another layout version. The check reads the version from
    // memory, so it has to come after the record is adopted.
    if (!mark_right(r)) {
        trace_commission_default(r);
        nvm_record_defaults(r);
    }
}

void nvm_record_save(const EepromRecord& r)
{
    StorageLock lock(nvm_storage_lock());
    const std::size_t size = size_of(r);
    group_snapshot(*r.info, std::span(g_record.data(), size));
    // Without a readable primary there is nothing to compare with, so every chunk is written. The
    // backup is not touched until this write is done, so a crash during it leaves the backup's
    // earlier contents.
    const bool have_current = EEPROM_Read(r.primary, g_destination.data(), static_cast<std::uint32_t>(size)) == 1;
    write_record_chunks(r, r.primary, g_record.data(), have_current ? g_destination.data() : nullptr);
    nvm_record_copy_repair(r, r.primary, r.backup);
}

void nvm_record_defaults(const EepromRecord& r)
{
    StorageLock lock(nvm_storage_lock());
    const Store s = r.info->store;
    const std::span<std::uint8_t> image(g_record.data(), size_of(r));
    const std::span<const std::uint8_t> factory = factory_image(s);
    std::copy(factory.begin(), factory.end(), image.begin());
    if (s == Store::CwRecord) {
        // A restore value of 1 lays CW_RECORD_BACKUP over the factory bytes from byte 0, including
        // the checksum word, which write_defaults_image then computes afresh. The parameter must
        // not be longer than the record.
        if (NVM_paramGetValue(CW_RECORD_RESTORE) == 1) {
            NVM_paramGet(CW_RECORD_BACKUP, image.data());
            debug_printf("CW Struct Updtd");
        } else {
            debug_printf("else part of CW Struct Updtd");
        }
    }
    if (s == Store::Statistics)
        statistics_defaults(r, image);
    else
        write_defaults_image(r, image);
}

void nvm_records_set_startup(bool startup)
{
    g_startup.store(startup);
    if (startup)
        g_write_failed.store(false);
}

bool nvm_records_write_failed() { return g_write_failed.load(); }

void nvm_records_set_write_observer(EepromWriteObserver observer) { g_observer.store(observer); }
