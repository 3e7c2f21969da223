/*
 * Holds the parameter values in one byte block per store and gives access to them by id, by whole
 * store and by configuration index. PARAM_LAYOUT is turned at compile time into g_table, which
 * maps an id to its address and length. A setter compares and copies under g_param_lock, flags a
 * changed persistent id in g_dirty and wakes the settings writer after the lock is released. The
 * store-level functions test or take those flags and copy blocks out with a fresh checksum.
 * Loading a store and writing a configuration entry change the same bytes but set no flag.
 */
#include "params/param_db.h"

#include "can/can_send.h"
#include "params/param_ids.h"
#include "params/nvm_tasks.h"
#include "params/param_store.h"
#include "params/product_library.h"
#include "platform/os_layer.h"
#include "platform/rtc.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"

#include <algorithm>
#include <cstring>

namespace {

// The blocks of the stored groups and the run-time values.
alignas(4) std::uint8_t g_sett[store_size(Store::Sett)];
alignas(4) std::uint8_t g_hdr[store_size(Store::Hdr)];
alignas(4) std::uint8_t g_syssett[store_size(Store::SysSett)];
alignas(4) std::uint8_t g_sysp[store_size(Store::SysP)];
alignas(4) std::uint8_t g_cln[store_size(Store::Cln)];
alignas(4) std::uint8_t g_cw[store_size(Store::CwRecord)];
alignas(4) std::uint8_t g_vatlib[store_size(Store::VatLib)];
alignas(4) std::uint8_t g_statistics[store_size(Store::Statistics)];
alignas(4) std::uint8_t g_commission[store_size(Store::Commission)];
alignas(4) std::uint8_t g_oil[store_size(Store::Oil)];
alignas(4) std::uint8_t g_kt2600[store_size(Store::Kt2600)];
alignas(4) std::uint8_t g_volatile[store_size(Store::Volatile)];
// Configuration indices 0 and 1: a 2-byte and a 1-byte value nothing reads.
std::uint8_t g_config_outside[catalogue::CONFIG_OUTSIDE_SIZE];

// The library stores live in gPLIBCBR_WkCpy, not in a block above. Copies and clears are bounded
// by store_size, so a size that differs from the array would run past it or leave a part out.
static_assert(store_size(Store::LibraryProducts) == PLIB_CHUNK1_SIZE);
static_assert(store_size(Store::LibraryGroups) == PLIB_GROUPS_SIZE);
static_assert(store_size(Store::LibraryLanes) == PLIB_LANES_SIZE);
static_assert(store_size(Store::LibraryExtra) == PLIB_EXTRA_SIZE);

// Usable in a constant expression because make_table calls it while compiling. A new Store value
// needs its case here, or its parameters get no block.
constexpr std::uint8_t* store_base(Store s)
{
    switch (s) {
    case Store::Sett: return g_sett;
    case Store::Hdr: return g_hdr;
    case Store::SysSett: return g_syssett;
    case Store::SysP: return g_sysp;
    case Store::Cln: return g_cln;
    case Store::CwRecord: return g_cw;
    case Store::VatLib: return g_vatlib;
    case Store::Statistics: return g_statistics;
    case Store::LibraryExtra: return gPLIBCBR_WkCpy.extra;
    case Store::LibraryProducts: return gPLIBCBR_WkCpy.chunk1;
    case Store::LibraryGroups: return gPLIBCBR_WkCpy.groups;
    case Store::LibraryLanes: return gPLIBCBR_WkCpy.lanes;
    case Store::Commission: return g_commission;
    case Store::Oil: return g_oil;
    case Store::Kt2600: return g_kt2600;
    case Store::Volatile: return g_volatile;
    case Store::Count: break;
    }
    return nullptr;
}

constexpr std::array<ParamEntry, PARAM_COUNT> make_table()
{
    std::array<ParamEntry, PARAM_COUNT> t{};
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        t[id] = {store_base(PARAM_LAYOUT[id].store) + PARAM_LAYOUT[id].offset, PARAM_LAYOUT[id].length};
    return t;
}

// constinit makes the table ready before any run-time initialisation, so code in another file's
// static constructors can already look up an id.
constinit const std::array<ParamEntry, PARAM_COUNT> g_table = make_table();

// Not recursive: a thread that holds it, directly or through ParamLock, must not call a function
// here that locks it again.
std::mutex g_param_lock;
std::array<std::uint8_t, PARAM_COUNT> g_dirty{};  // guarded by g_param_lock

// Run-time ids lie above the limit; they change without a dirty flag and without waking the
// writer.
bool persistent(ParamId id) { return id <= PARAM_LAST_PERSISTENT; }

// A value of at most four bytes, read and written as a number.
bool numeric(ParamId id) { return id < PARAM_COUNT && g_table[id].length <= 4; }

// Compare and copy with the lock held. True when the value changed.
bool store_held(ParamId id, const void* in)
{
    const ParamEntry& e = g_table[id];
    if (std::memcmp(e.value, in, e.length) == 0)
        return false;
    std::memcpy(e.value, in, e.length);
    // Equal bytes returned earlier, so rewriting the same value causes no new save.
    if (persistent(id))
        g_dirty[id] = 1;
    return true;
}

// Compare and copy under the lock; `old` (when given) receives the bytes
// before the change. True when the value changed.
bool set_locked(ParamId id, const void* in, std::uint8_t* old)
{
    const ParamEntry& e = g_table[id];
    std::lock_guard lock(g_param_lock);
    // Copied before the comparison, so old is filled even when nothing changes;
    // NVM_paramExchangeValue relies on this for its result.
    if (old != nullptr)
        std::memcpy(old, e.value, e.length);
    return store_held(id, in);
}

// The offset counts from the start of the parameter, so an entry can address a part inside it.
std::uint8_t* config_target(const ConfigTarget& t)
{
    if (t.param == CONFIG_OUTSIDE)
        return g_config_outside + t.offset;
    return g_table[t.param].value + t.offset;
}

// Indices that NVM_DB_configSet turns away although they are in range. NVM_DB_configGet does not
// consult this list.
constexpr std::array<std::uint16_t, 5> CONFIG_REFUSED = {4, 99, 215, 390, 775};

// Found at compile time so that the item buffer in NVM_DB_configSet fits the longest entry of the
// map.
constexpr std::uint16_t config_max_length()
{
    std::uint16_t m = 0;
    for (const ConfigTarget& t : CONFIG_MAP)
        m = std::max(m, t.length);
    return m;
}
constexpr std::uint16_t CONFIG_MAX_LENGTH = config_max_length();

}  // namespace

// ---------------------------------------------------------------------------
// Store level

ParamLock::ParamLock() { g_param_lock.lock(); }
ParamLock::~ParamLock() { g_param_lock.unlock(); }

// The span points at the live bytes and takes no lock; hold a ParamLock while using it if other
// threads may access the store.
std::span<std::uint8_t> store_block(Store s) { return {store_base(s), store_size(s)}; }

// Adds the bytes of the group's parameters to 0xFFFFFFFF, wrapping at 32 bits: bytes 1, 2 and 3
// give 5. The first id is left out because group_snapshot puts the sum at the start of the block,
// and a sum must not include itself.
std::uint32_t group_checksum(const GroupInfo& g, const std::uint8_t* block)
{
    std::uint32_t sum = 0xFFFFFFFFu;
    for (ParamId id = g.first + 1; id <= g.last; ++id) {
        const ParamLayout& p = PARAM_LAYOUT[id];
        for (std::uint16_t i = 0; i < p.length; ++i)
            sum += block[p.offset + i];
    }
    return sum;
}

bool params_any_dirty(ParamId first, ParamId last)
{
    std::lock_guard lock(g_param_lock);
    // last is inclusive, hence the + 1 for the end iterator. The flags stay set.
    return std::any_of(g_dirty.begin() + first, g_dirty.begin() + last + 1, [](std::uint8_t d) { return d != 0; });
}

void group_snapshot(const GroupInfo& g, std::span<std::uint8_t> out)
{
    std::uint8_t* block = store_base(g.store);
    const std::size_t size = std::min<std::size_t>(out.size(), store_size(g.store));
    std::lock_guard lock(g_param_lock);
    // Cleared under the same lock as the copy: a set that comes later flags its id again and is
    // picked up by the next snapshot. After this the flags no longer tell that the copy is still
    // to be saved.
    std::fill(g_dirty.begin() + g.first, g_dirty.begin() + g.last + 1, 0);
    // The Statistics group carries a constant word in place of a sum.
    const std::uint32_t word = g.store == Store::Statistics ? 0xFFFFFFFFu : group_checksum(g, block);
    // Written into the live block first, so memory and the copy hold the same word.
    put_le32(block, word);
    std::memcpy(out.data(), block, size);
}

// Unlike group_snapshot, this leaves the dirty flags and the checksum word as they are. A shorter
// out gets only the start of the store.
void store_copy(Store s, std::span<std::uint8_t> out)
{
    std::lock_guard lock(g_param_lock);
    std::memcpy(out.data(), store_base(s), std::min<std::size_t>(out.size(), store_size(s)));
}

bool params_take_dirty(ParamId first, ParamId last)
{
    std::lock_guard lock(g_param_lock);
    bool any = false;
    for (ParamId id = first; id <= last; ++id) {
        // No early exit: the loop has to clear the remaining flags too.
        any = any || g_dirty[id] != 0;
        g_dirty[id] = 0;
    }
    return any;
}

// Overwrites part of a store with loaded bytes, cut off at its end: 10 bytes at 4 before the end
// copy 4. No id becomes dirty and the writer is not woken.
void store_adopt(Store s, std::span<const std::uint8_t> in, std::size_t offset)
{
    if (offset >= store_size(s))
        return;
    std::lock_guard lock(g_param_lock);
    std::memcpy(store_base(s) + offset, in.data(), std::min<std::size_t>(in.size(), store_size(s) - offset));
}

// Called after g_param_lock is released, so the woken writer does not have to wait for its waker.
void wake_settings_writer() { os_evt_set(NVM_WRITER_FLUSH, tasks().nvm_writer.load()); }

void params_reset_memory()
{
    std::lock_guard lock(g_param_lock);
    for (std::size_t s = 0; s < STORE_COUNT; ++s)
        std::memset(store_base(static_cast<Store>(s)), 0, STORE_SIZE[s]);
    std::memset(g_config_outside, 0, sizeof g_config_outside);
    // The zeroed values are not to be seen as changes waiting for a save.
    g_dirty.fill(0);
}

// ---------------------------------------------------------------------------
// Parameter access

int NVM_paramGet(ParamId id, void* out)
{
    // No size is passed, so out must have room for NVM_paramLength(id) bytes.
    if (id >= PARAM_COUNT || out == nullptr)
        return 0;
    const ParamEntry& e = g_table[id];
    std::lock_guard lock(g_param_lock);
    std::memcpy(out, e.value, e.length);
    return 1;
}

int NVM_paramSet(ParamId id, const void* in)
{
    if (id >= PARAM_COUNT || in == nullptr)
        return 0;
    // 0 therefore means either refused or already equal; callers cannot tell the two apart.
    if (!set_locked(id, in, nullptr))
        return 0;
    if (persistent(id))
        wake_settings_writer();
    return 1;
}

// NVM_paramSet copies the parameter's own length, so id must name a parameter no longer than the
// stamp.
int NVM_paramSetStamp(ParamId id, const RtcTimeDate& t)
{
    std::uint8_t stamp[RTC_TIME_DATE_SIZE];
    rtc_to_bytes(t, stamp);
    return NVM_paramSet(id, stamp);
}

std::uint16_t NVM_paramLength(ParamId id) { return id < PARAM_COUNT ? g_table[id].length : 0; }

std::uint32_t NVM_paramGetValue(ParamId id)
{
    if (!numeric(id))
        return 0;
    std::uint8_t bytes[4] = {};
    NVM_paramGet(id, bytes);
    // Bytes 0x34 0x12 of a two-byte parameter give 0x1234.
    return get_le(bytes, g_table[id].length);
}

int NVM_paramSetValue(ParamId id, std::uint32_t value)
{
    if (!numeric(id))
        return 0;
    std::uint8_t bytes[4] = {};
    // Higher bytes are dropped: 300 stored in a one-byte parameter becomes 44.
    put_le(bytes, value, g_table[id].length);
    return NVM_paramSet(id, bytes);
}

std::uint32_t NVM_paramExchangeValue(ParamId id, std::uint32_t value)
{
    if (!numeric(id))
        return 0;
    const std::uint16_t length = g_table[id].length;
    std::uint8_t bytes[4] = {};
    put_le(bytes, value, length);
    std::uint8_t old[4] = {};
    if (set_locked(id, bytes, old) && persistent(id))
        wake_settings_writer();
    return get_le(old, length);
}

std::uint32_t NVM_paramAddValue(ParamId id, std::uint32_t delta)
{
    if (!numeric(id))
        return 0;
    const ParamEntry& e = g_table[id];
    std::uint32_t sum = 0;
    bool changed = false;
    {
        // Reading and storing share one lock, which is why store_held is used here and not
        // set_locked, which would lock again.
        std::lock_guard lock(g_param_lock);
        sum = get_le(e.value, e.length) + delta;
        std::uint8_t bytes[4] = {};
        put_le(bytes, sum, e.length);
        changed = store_held(id, bytes);
        // Read back from the cut bytes so the caller gets what was stored: 250 plus 10 in one byte
        // returns 4, not 260.
        sum = get_le(bytes, e.length);
    }
    if (changed && persistent(id))
        wake_settings_writer();
    return sum;
}

bool NVM_paramCompareSetValue(ParamId id, std::uint32_t expected, std::uint32_t desired)
{
    if (!numeric(id))
        return false;
    const ParamEntry& e = g_table[id];
    bool changed = false;
    {
        std::lock_guard lock(g_param_lock);
        // Compared at full width, so an expected value too large for the parameter never matches.
        if (get_le(e.value, e.length) != expected)
            return false;
        std::uint8_t bytes[4] = {};
        put_le(bytes, desired, e.length);
        changed = store_held(id, bytes);
    }
    if (changed && persistent(id))
        wake_settings_writer();
    // Also true when desired equals the stored value; then nothing is flagged or woken.
    return true;
}

void NVM_paramMarkDirty(ParamId id)
{
    if (!persistent(id))
        return;
    {
        std::lock_guard lock(g_param_lock);
        g_dirty[id] = 1;
    }
    wake_settings_writer();
}

bool NVM_paramIsDirty(ParamId id)
{
    if (id >= PARAM_COUNT)
        return false;
    std::lock_guard lock(g_param_lock);
    return g_dirty[id] != 0;
}

namespace {

// The set of the notify forms: only for a parameter of the caller's length;
// `old` receives the bytes before a change. True when the value changed.
bool set_for_notify(ParamId id, const std::uint8_t* in, std::uint16_t length, std::uint8_t* old, const char* caller)
{
    if (id >= PARAM_COUNT || in == nullptr)
        return false;
    // The caller's buffers hold exactly length bytes, and the copies below use the table's length,
    // so the two must agree.
    if (g_table[id].length != length) {
        debug_printf("QP ASSERT !: %s %d", caller, id);
        return false;
    }
    if (!set_locked(id, in, old))
        return false;
    if (persistent(id))
        wake_settings_writer();
    return true;
}

}  // namespace

int NVM_paramSetNotify8(ParamId id, const std::int8_t* in, std::uint8_t setting_id)
{
    std::uint8_t old = 0;
    if (!set_for_notify(id, reinterpret_cast<const std::uint8_t*>(in), 1, &old, __func__))
        return 0;
    // Both values travel sign-extended to 16 bits.
    const auto widen = [](std::int8_t v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); };
    // Sent after the lock is released; the new value stays stored whatever the send returns. A
    // change from 5 to -1 sends 0xFFFF as new and 5 as old.
    return CAN_Send_Setting_Changed(setting_id, widen(*in), widen(static_cast<std::int8_t>(old)));
}

int NVM_paramSetNotify16(ParamId id, const std::uint16_t* in, std::uint8_t setting_id)
{
    // Checked here because *in is read before set_for_notify makes its own check.
    if (in == nullptr)
        return 0;
    std::uint8_t bytes[2];
    put_le16(bytes, *in);
    std::uint8_t old[2] = {};
    if (!set_for_notify(id, bytes, 2, old, __func__))
        return 0;
    return CAN_Send_Setting_Changed(setting_id, *in, get_le16(old));
}

// ---------------------------------------------------------------------------
// Per-vat view state

ParamId NVM_vatViewStateParam(std::uint8_t vat)
{
    if (gLaneConf_IsSplitVat() == 0)
        return VAT_VIEW_STATE_RIGHT;
    if (vat == 0)
        return VAT_VIEW_STATE_LEFT;
    if (vat == 1)
        return VAT_VIEW_STATE_RIGHT;
    // An id that get and set refuse, so NVM_vatViewStateGet leaves out untouched for such a view.
    return PARAM_COUNT;
}

void NVM_vatViewStateGet(std::uint8_t vat, std::uint8_t* out) { NVM_paramGet(NVM_vatViewStateParam(vat), out); }

void NVM_vatViewStateSet(std::uint8_t vat, const std::uint8_t* in) { NVM_paramSet(NVM_vatViewStateParam(vat), in); }

// ---------------------------------------------------------------------------
// Configuration map

int NVM_DB_configIndexValid(std::uint16_t index)
{
    if (index >= CONFIG_COUNT)
        return 0;
    return std::find(CONFIG_REFUSED.begin(), CONFIG_REFUSED.end(), index) == CONFIG_REFUSED.end() ? 1 : 0;
}

// Looks only at range and size: a refused index or a length of 0 passes here, yet NVM_DB_configSet
// rejects both.
int NVM_DB_configLengthCheck(std::uint16_t index, std::uint16_t length)
{
    if (index >= CONFIG_COUNT)
        return 0;
    const std::uint16_t entry = CONFIG_MAP[index].length;
    if (entry >= length)
        return 1;
    debug_printf("length = %d", length);
    debug_printf("NVM_DB_config[index].Length = %d", entry);
    return 0;
}

int NVM_DB_configSet(std::uint16_t index, const void* in, std::uint16_t length)
{
    if (NVM_DB_configIndexValid(index) == 0 || in == nullptr || length == 0)
        return 0;
    const ConfigTarget& t = CONFIG_MAP[index];
    if (length > t.length)
        return 0;
    // The item's bytes, the rest of the entry zero: never read past the item.
    std::uint8_t item[CONFIG_MAX_LENGTH] = {};
    // A 2-byte item for a 4-byte entry thus clears the entry's last two bytes.
    std::memcpy(item, in, length);
    std::uint8_t* target = config_target(t);
    std::lock_guard lock(g_param_lock);
    if (std::memcmp(target, item, t.length) != 0)
        std::memcpy(target, item, t.length);
    // Accepted, whether or not the bytes differed.
    return 1;
}

std::uint16_t NVM_DB_configGet(std::uint16_t index, void* out, std::uint16_t size)
{
    if (index >= CONFIG_COUNT || out == nullptr)
        return 0;
    const ConfigTarget& t = CONFIG_MAP[index];
    // A small buffer gets the first bytes of the entry; the returned count tells how many.
    const std::uint16_t n = std::min(size, t.length);
    std::lock_guard lock(g_param_lock);
    std::memcpy(out, config_target(t), n);
    return n;
}
