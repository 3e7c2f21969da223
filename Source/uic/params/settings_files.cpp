#include "params/settings_files.h"

#include "can/can_send.h"
#include "params/daily_stats.h"
#include "params/eeprom_records.h"
#include "params/factory_defaults.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/stored_file.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "platform/watchdog.h"
#include "screens/settings/startup/system_testing.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::atomic<std::uint8_t> NVM_flushLock{0};

namespace {

constexpr int WRITE_ATTEMPTS = 4;
constexpr int REMOVE_TRIES_AFTER_FAILED_WRITE = 3;
constexpr int REMOVE_TRIES = 4;
constexpr int COPY_TRIES = 4;
constexpr int C_COPY_ATTEMPTS = 4;
// A model-group file of a newer layout is read whole to verify it, up to this
// size; a longer one cannot be verified and counts as damaged.
constexpr std::size_t MODEL_READ_MAX = 8192;
constexpr std::size_t READ_BUFFER = MODEL_READ_MAX + 1;
constexpr std::size_t BLOCK_MAX = MODEL_BLOCK_SIZE;

constexpr std::array<const SettingsFile*, 7> FLUSH_ORDER = {&FILE_HDR, &FILE_SETT, &FILE_SYSSETT, &FILE_SYSP,
                                                            &FILE_CLN, &FILE_OIL, &FILE_KT2600};
constexpr std::array<const SettingsFile*, 6> SAVE_ALL_ORDER = {&FILE_HDR, &FILE_SETT, &FILE_SYSSETT,
                                                               &FILE_KT2600, &FILE_SYSP, &FILE_CLN};
constexpr std::array<const SettingsFile*, 7> BACKUP_ORDER = {&FILE_HDR, &FILE_SETT, &FILE_SYSSETT, &FILE_KT2600,
                                                             &FILE_SYSP, &FILE_CLN, &FILE_OIL};
constexpr std::array<const EepromRecord*, 4> FLUSH_RECORDS = {&RECORD_CW, &RECORD_VATLIB, &RECORD_COMMISSION,
                                                              &RECORD_STATISTICS};

constexpr const char* GROUP0_NAME_LANGUAGE0 = "ALL RECIPE";
constexpr const char* GROUP0_NAME_LANGUAGE1 = "TODA LA RECETA";
constexpr std::uint8_t GROUP_NAME_KIND = 0;
constexpr std::uint8_t GROUP_ON_OFF_KIND = 2;

std::recursive_mutex g_storage_lock;

// Buffers of the procedures below; they run only under the storage lock.
std::array<std::uint8_t, READ_BUFFER> g_read_a;
std::array<std::uint8_t, READ_BUFFER> g_read_b;
std::array<std::uint8_t, BLOCK_MAX> g_write;

// Writes the whole data, flushed and synced. A failed write removes the file
// again; one that cannot be removed restarts the board.
bool write_once(const char* path, std::span<const std::uint8_t> data)
{
    const bool existed = stored_exists(path);
    StoredFile f = stored_open(path, "we");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f.get()) == data.size();
    ok = std::fflush(f.get()) == 0 && ok;
    ok = ok && ::fsync(::fileno(f.get())) == 0;
    ok = std::fclose(f.release()) == 0 && ok;
    if (ok) {
        if (!existed)
            stored_sync_directory(path);
        return true;
    }
    stored_remove(path, REMOVE_TRIES_AFTER_FAILED_WRITE);
    if (stored_exists(path)) {
        UIC_TRACE("%s cannot be removed", path);
        software_reset();
    }
    return false;
}

// Bytes read into buf (the rest of buf zero), or -1 when the file does not open.
long read_file(const char* path, std::span<std::uint8_t> buf)
{
    std::memset(buf.data(), 0, buf.size());
    StoredFile f = stored_open(path, "re");
    if (!f)
        return -1;
    std::size_t n = 0;
    while (n < buf.size()) {
        const std::size_t got = std::fread(buf.data() + n, 1, buf.size() - n, f.get());
        if (got == 0)
            break;
        n += got;
    }
    return static_cast<long>(n);
}

bool block_sound(const GroupInfo& g, const std::uint8_t* block) { return group_checksum(g, block) == get_le32(block); }

std::uint32_t version_of(const std::uint8_t* block) { return get_le32(block + 4); }

// A backup copy the restore takes: exactly its block, sound and of this
// layout. One of another layout would only be replaced by the factory values
// at the next start.
bool backup_takes(const GroupInfo& info, long length, const std::uint8_t* bytes)
{
    return length == static_cast<long>(store_size(info.store)) && block_sound(info, bytes) &&
           version_of(bytes) == info.version;
}

// A copy read from a file is sound when its checksum is right over the
// group's block (a shorter file counts with zeros after it) and it is no
// longer than the block: bytes after a block are no part of any copy this
// program writes, and carried along they would leave A and B different. A
// model-group file of a newer, longer layout is sound when the checksum is
// right over its whole length.
bool file_sound(const GroupInfo& g, const std::uint8_t* bytes, long length)
{
    const bool model = g.store == Store::Kt2600;
    if (block_sound(g, bytes) && (model || length <= static_cast<long>(store_size(g.store))))
        return true;
    if (!model || length <= static_cast<long>(MODEL_BLOCK_SIZE) || length > static_cast<long>(MODEL_READ_MAX))
        return false;
    std::uint32_t sum = group_checksum(g, bytes);
    for (long i = MODEL_BLOCK_SIZE; i < length; ++i)
        sum += bytes[i];
    return sum == get_le32(bytes);
}

// Keeps B equal to a sound A: a copy left short or stale by an interrupted
// write would otherwise be the only one left when A is next damaged.
void match_b(const SettingsFile& g, std::span<const std::uint8_t> a)
{
    const long lb = read_file(g.b, g_read_b);
    if (lb == static_cast<long>(a.size()) && std::memcmp(g_read_b.data(), a.data(), a.size()) == 0)
        return;
    nvm_write_copy(g.b, a);
}

// Writes a C copy through a temporary file renamed over it, so an
// interrupted or short write never leaves the backup missing or cut.
bool write_c_copy(const char* path, std::span<const std::uint8_t> data)
{
    const StoredTempPath tmp = stored_temp_path(path);
    for (int attempt = 0; attempt < C_COPY_ATTEMPTS; ++attempt) {
        StoredFile f = stored_open(tmp.data(), "we");
        if (!f)
            continue;
        if (std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) {
            f.reset();
            FILE_Remove(tmp.data());
            return false;
        }
        bool ok = std::fflush(f.get()) == 0 && ::fsync(::fileno(f.get())) == 0;
        ok = std::fclose(f.release()) == 0 && ok;
        if (!ok) {
            stored_remove(tmp.data(), REMOVE_TRIES);
            continue;
        }
        return stored_commit(tmp.data(), path);
    }
    return false;
}

// A group with changes not yet written no longer matches its checksum word;
// it is written first, so the check below does not reload the files over
// those changes.
bool backup_group(const SettingsFile& g)
{
    const GroupInfo& info = *g.info;
    if (params_any_dirty(info.first, info.last))
        nvm_group_save(g);
    const std::span<std::uint8_t> block(g_write.data(), store_size(info.store));
    store_copy(info.store, block);
    if (!block_sound(info, block.data())) {
        nvm_group_load(g);
        store_copy(info.store, block);
        if (!block_sound(info, block.data()))
            return false;
    }
    return write_c_copy(g.c, block);
}

bool backup_record(const EepromRecord& r, const char* path, std::size_t offset, std::size_t length)
{
    const Store s = r.info->store;
    if (params_any_dirty(r.info->first, r.info->last))
        nvm_record_save(r);
    const std::span<std::uint8_t> block(g_write.data(), store_size(s));
    store_copy(s, block);
    if (!nvm_record_sound(r, block.data())) {
        nvm_record_load(r);
        store_copy(s, block);
        if (!nvm_record_sound(r, block.data()))
            return false;
    }
    return write_c_copy(path, block.subspan(offset, length));
}

// Records go to the medium before groups: a group can hold the word that
// says a record was written (the vat-tuning flag says the tuning defaults
// are in the VatLibBlock), so a cut between the two must find the record
// already written and the flag not yet.
void save_dirty_records()
{
    for (const EepromRecord* r : FLUSH_RECORDS)
        if (params_any_dirty(r->info->first, r->info->last))
            nvm_record_save(*r);
}

// Resets the EEPROM records' start-up mode however the load ends.
class StartupMode {
public:
    StartupMode() { nvm_records_set_startup(true); }
    ~StartupMode() { nvm_records_set_startup(false); }
    StartupMode(const StartupMode&) = delete;
    StartupMode& operator=(const StartupMode&) = delete;
};

}  // namespace

std::recursive_mutex& nvm_storage_lock() { return g_storage_lock; }

void NVM_flushLockRelease()
{
    NVM_flushLock.store(0);
    wake_settings_writer();
}

void nvm_reset_memory()
{
    StorageLock lock(g_storage_lock);
    params_reset_memory();
    plib_reset_memory();
    nvm_model_snapshot_clear();
    nvm_statistics_old_clear();
    NVM_flushLock.store(0);
}

void nvm_write_copy(const char* path, std::span<const std::uint8_t> data)
{
    for (int attempt = 0; attempt < WRITE_ATTEMPTS; ++attempt)
        if (write_once(path, data))
            return;
    UIC_TRACE("%s not written", path);
    software_reset();
}

void nvm_group_save(const SettingsFile& g)
{
    StorageLock lock(g_storage_lock);
    const std::span<std::uint8_t> block(g_write.data(), store_size(g.info->store));
    group_snapshot(*g.info, block);
    nvm_write_copy(g.a, block);
    nvm_write_copy(g.b, block);
}

void nvm_group_load(const SettingsFile& g)
{
    StorageLock lock(g_storage_lock);
    const GroupInfo& info = *g.info;
    const bool model = info.store == Store::Kt2600;
    const std::size_t size = store_size(info.store);
    const std::size_t cap = model ? MODEL_READ_MAX : size;
    const std::span<std::uint8_t> a(g_read_a.data(), cap + 1);
    const std::span<std::uint8_t> b(g_read_b.data(), cap + 1);

    // A copy longer than its block whose block is sound and of this layout:
    // not sound as a copy, but its values are the group's when the other
    // copy cannot serve.
    const auto values_behind_trailing_bytes = [&](std::span<const std::uint8_t> bytes, long length) {
        return !model && length > static_cast<long>(size) && block_sound(info, bytes.data()) &&
               version_of(bytes.data()) == info.version;
    };
    const auto keep_values = [&](std::span<const std::uint8_t> bytes) {
        UIC_TRACE("%s: bytes after the block dropped", g.a);
        store_adopt(info.store, bytes.first(size));
        nvm_group_save(g);
    };

    const long la = read_file(g.a, a);
    if (la >= 0) {
        const bool sound = file_sound(info, a.data(), la);
        if (model)
            nvm_model_snapshot_take(a.first(MODEL_BLOCK_SIZE), sound);
        if (sound) {
            if (version_of(a.data()) == info.version) {
                store_adopt(info.store, a.first(size));
                match_b(g, a.first(std::min<std::size_t>(static_cast<std::size_t>(la), cap)));
                return;
            }
            stored_remove(g.a, REMOVE_TRIES);
            nvm_write_defaults(g);
            return;
        }
    }

    const long lb = read_file(g.b, b);
    if (lb >= 0) {
        const bool sound = file_sound(info, b.data(), lb);
        if (model)
            nvm_model_snapshot_take(b.first(MODEL_BLOCK_SIZE), sound);
        if (sound && version_of(b.data()) == info.version) {
            if (la >= 0)
                stored_remove(g.a, REMOVE_TRIES);
            store_adopt(info.store, b.first(size));
            for (int i = 0; i < COPY_TRIES; ++i)
                if (FILE_Copy(g.b, g.a) == FILE_COPY_OK)
                    return;
            // B's values are good and in memory: write both copies from them.
            nvm_group_save(g);
            return;
        }
        if (values_behind_trailing_bytes(a, la)) {
            keep_values(a);
            return;
        }
        if (values_behind_trailing_bytes(b, lb)) {
            keep_values(b);
            return;
        }
        if (la >= 0)
            stored_remove(g.a, REMOVE_TRIES);
        stored_remove(g.b, REMOVE_TRIES);
    } else if (values_behind_trailing_bytes(a, la)) {
        keep_values(a);
        return;
    }
    nvm_write_defaults(g);
}

int NVM_loadAll()
{
    StorageLock lock(g_storage_lock);
    StartupMode startup;
    NVM_productLibraryLoad();
    nvm_group_load(FILE_HDR);
    nvm_record_load(RECORD_STATISTICS);
    nvm_record_load(RECORD_CW);
    nvm_group_load(FILE_CLN);
    nvm_group_load(FILE_SYSP);
    nvm_group_load(FILE_SETT);
    nvm_record_load(RECORD_VATLIB);
    nvm_record_load(RECORD_COMMISSION);
    nvm_group_load(FILE_SYSSETT);
    nvm_group_load(FILE_KT2600);
    nvm_group_load(FILE_OIL);
    return nvm_records_write_failed() ? 0 : 1;
}

void NVM_flushDirtyGroups()
{
    if (NVM_flushLock.load() != 0)
        return;
    StorageLock lock(g_storage_lock);
    save_dirty_records();
    for (const SettingsFile* g : FLUSH_ORDER)
        if (params_any_dirty(g->info->first, g->info->last))
            nvm_group_save(*g);
    if (params_take_dirty(LIBRARY_FIRST, LIBRARY_LAST))
        PLIB_save(0);
}

void NVM_saveAllAndBackup()
{
    {
        StorageLock lock(g_storage_lock);
        for (const SettingsFile* g : SAVE_ALL_ORDER)
            nvm_group_save(*g);
        for (const EepromRecord* r : {&RECORD_CW, &RECORD_VATLIB, &RECORD_STATISTICS, &RECORD_COMMISSION})
            nvm_record_save(*r);
        NVM_statsDatesStamp();
        NVM_commissionTimesStamp();
        NVM_backupAll();
    }
    CAN_Send_Config_Status(0);
    NVM_groupFieldSet(GROUP_NAME_KIND, 0, GROUP0_NAME_LANGUAGE0, 0);
    NVM_groupFieldSet(GROUP_NAME_KIND, 0, GROUP0_NAME_LANGUAGE1, 1);
    const std::uint8_t on_off[PLIB_GROUP_COUNT] = {1, 0, 0, 0, 0, 0, 0, 0};
    NVM_groupFieldSet(GROUP_ON_OFF_KIND, 0, on_off, 0);
    gSystemTesting_ShowConfigurationDone();
    std::array<std::uint8_t, store_size(Store::CwRecord)> cw{};
    store_copy(Store::CwRecord, cw);
    NVM_paramSet(CW_RECORD_BACKUP, cw.data());
}

int NVM_backupAll()
{
    StorageLock lock(g_storage_lock);
    save_dirty_records();
    int written = 0;
    for (const SettingsFile* g : BACKUP_ORDER)
        written += backup_group(*g) ? 1 : 0;
    written += backup_record(RECORD_CW, CW_BACKUP_PATH, 0, store_size(Store::CwRecord)) ? 1 : 0;
    written += backup_record(RECORD_VATLIB, VATLIB_BACKUP_PATH, VATLIB_BACKUP_OFFSET, VATLIB_BACKUP_SIZE) ? 1 : 0;
    return written == static_cast<int>(BACKUP_ORDER.size()) + 2 ? 1 : 0;
}

int NVM_backupCreateIfMissing()
{
    StorageLock lock(g_storage_lock);
    struct Copy {
        const char* path;
        std::size_t size;
    };
    const std::array<Copy, 9> copies = {{
        {FILE_HDR.c, store_size(Store::Hdr)},
        {FILE_SETT.c, store_size(Store::Sett)},
        {FILE_SYSSETT.c, store_size(Store::SysSett)},
        {FILE_KT2600.c, store_size(Store::Kt2600)},
        {FILE_SYSP.c, store_size(Store::SysP)},
        {FILE_CLN.c, store_size(Store::Cln)},
        {FILE_OIL.c, store_size(Store::Oil)},
        {CW_BACKUP_PATH, store_size(Store::CwRecord)},
        {VATLIB_BACKUP_PATH, VATLIB_BACKUP_SIZE},
    }};
    bool missing = false;
    for (const Copy& c : copies) {
        if (stored_size(c.path) != static_cast<long>(c.size))
            missing = true;
    }
    return missing ? NVM_backupAll() : 0;
}

void NVM_restoreFromBackup()
{
    StorageLock lock(g_storage_lock);
    for (const SettingsFile* g : BACKUP_ORDER) {
        const std::size_t size = store_size(g->info->store);
        const long n = read_file(g->c, std::span(g_read_a.data(), size + 1));
        if (!backup_takes(*g->info, n, g_read_a.data())) {
            if (n >= 0)
                UIC_TRACE("%s not restored", g->c);
            continue;
        }
        const std::span<const std::uint8_t> block(g_read_a.data(), size);
        store_adopt(g->info->store, block);
        nvm_write_copy(g->a, block);
        nvm_write_copy(g->b, block);
    }

    // The configuration record's copy is held to the groups' rule.
    const std::size_t cw_size = store_size(Store::CwRecord);
    long n = read_file(CW_BACKUP_PATH, std::span(g_read_a.data(), cw_size + 1));
    if (backup_takes(GROUP_CW, n, g_read_a.data())) {
        store_adopt(Store::CwRecord, std::span(g_read_a.data(), cw_size));
        nvm_record_save(RECORD_CW);
    } else if (n >= 0) {
        UIC_TRACE("%s not restored", CW_BACKUP_PATH);
    }

    // The vat-tuning copy has no checksum of its own: an exact copy is taken
    // and the block's checksum computed afresh when it is saved.
    n = read_file(VATLIB_BACKUP_PATH, std::span(g_read_a.data(), VATLIB_BACKUP_SIZE + 1));
    if (n == VATLIB_BACKUP_SIZE) {
        store_adopt(Store::VatLib, std::span(g_read_a.data(), VATLIB_BACKUP_SIZE), VATLIB_BACKUP_OFFSET);
        nvm_record_save(RECORD_VATLIB);
    }
}
