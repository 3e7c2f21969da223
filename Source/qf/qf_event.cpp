/*
 * Hands out events from fixed-block pools and takes them back when their last holder lets go.
 * pool_init cuts the caller's storage into a free list; allocation picks a pool by size, and the
 * pool id stamped in the event header leads gc back to it. One mutex covers the pools and their
 * counters, while reference counts change atomically outside it.
 */
#include "qf/qf_event.h"

#include "qf/qf_internal.h"
#include "platform/trace.h"
#include "platform/watchdog.h"

#include <array>
#include <cstring>
#include <mutex>

namespace qf {
namespace {

// A fixed-block pool; free blocks are chained through their first bytes.
struct Pool {
    std::byte* begin = nullptr;
    std::byte* end = nullptr;
    void* free_list = nullptr;
    std::size_t block_size = 0;
    std::uint16_t total = 0;
    std::uint16_t free = 0;
    std::uint16_t min_free = 0;
    std::uint32_t recycled = 0;
};

std::mutex g_pool_lock;  // guards every pool
std::array<Pool, kMaxPools> g_pools;
std::size_t g_pool_count = 0;

void push_free(Pool& p, void* block)
{
    // The link overwrites the start of the block, where the event header sits, so the event must
    // not be read after this.
    std::memcpy(block, &p.free_list, sizeof p.free_list);
    p.free_list = block;
}

void* pop_free(Pool& p)
{
    // The list must not be empty, since the next link is read out of the block itself; pool_get
    // checks the free count first.
    void* block = p.free_list;
    std::memcpy(&p.free_list, block, sizeof p.free_list);
    return block;
}

}  // namespace

void assert_report(const char* where, int location) { debug_printf("QP ASSERT !: %s %d", where, location); }

void assert_report_id(const char* where, int location, int id)
{
    debug_printf("QP ASSERT !: %s %d id = %d", where, location, id);
}

void fatal(const char* where, int location, int id)
{
    assert_report_id(where, location, id);
    software_reset();
}

void pool_init(std::span<std::byte> storage, std::size_t block_size)
{
    const bool aligned = reinterpret_cast<std::uintptr_t>(storage.data()) % kPoolBlockAlign == 0;
    std::unique_lock lock(g_pool_lock);
    // Strictly increasing sizes let pool_get stop at the first pool that fits and still get the
    // tightest one.
    const bool ordered = g_pool_count == 0 || g_pools[g_pool_count - 1].block_size < block_size;
    if (g_pool_count == kMaxPools || !aligned || !ordered || (g_pool_count == 0 && block_size < kPoolBlockSize) ||
        block_size % kPoolBlockAlign != 0 || storage.size() < block_size) {
        lock.unlock();
        fatal("QF_poolInit", detail::LOC_POOL_INIT, static_cast<int>(block_size));
    }
    Pool& p = g_pools[g_pool_count++];
    p = Pool{};
    p.block_size = block_size;
    p.total = static_cast<std::uint16_t>(storage.size() / block_size);
    p.begin = storage.data();
    p.end = storage.data() + p.total * block_size;
    // Pushed from the last block down, so the first allocation gets the block at begin.
    for (std::uint16_t i = p.total; i > 0; --i)
        push_free(p, p.begin + (i - 1) * block_size);
    p.free = p.total;
    p.min_free = p.total;
}

PoolStats pool_stats(std::size_t index)
{
    std::lock_guard lock(g_pool_lock);
    if (index >= g_pool_count)
        return {};
    const Pool& p = g_pools[index];
    return {p.block_size, p.total, p.free, p.min_free, p.recycled};
}

void detail::pools_reset()
{
    std::lock_guard lock(g_pool_lock);
    g_pools = {};
    g_pool_count = 0;
}

void* detail::pool_get(std::size_t size, std::uint16_t margin, std::uint8_t* pool_id, QSignal sig)
{
    std::unique_lock lock(g_pool_lock);
    std::size_t i = 0;
    while (i < g_pool_count && g_pools[i].block_size < size)
        ++i;
    if (i == g_pool_count) {
        lock.unlock();
        fatal("QF_newX_", LOC_POOL_TOO_BIG, sig);
    }
    Pool& p = g_pools[i];
    // An empty pool is not helped out by a larger one; the request ends here.
    if (margin == kMustSucceed) {
        if (p.free == 0) {
            lock.unlock();
            fatal("QF_newX_", LOC_POOL_EMPTY, sig);
        }
    } else if (p.free <= margin) {
        // A margin of 5 refuses with 5 blocks free and grants with 6, leaving 5.
        return nullptr;
    }
    void* block = pop_free(p);
    --p.free;
    if (p.free < p.min_free)
        p.min_free = p.free;
    *pool_id = static_cast<std::uint8_t>(i + 1);
    return block;
}

void gc(QEvt const* e)
{
    if (e == nullptr || e->poolId_ == 0)
        return;
    // The last holder recycles; 0 means the event was never queued.
    const std::uint8_t before = detail::ref_count(e).fetch_sub(1, std::memory_order_acq_rel);
    // With two queues holding the event, the first call sees 2 and returns, the second sees 1 and
    // recycles.
    if (before > 1)
        return;
    std::unique_lock lock(g_pool_lock);
    const std::size_t i = e->poolId_ - 1U;
    auto* block = reinterpret_cast<std::byte*>(const_cast<QEvt*>(e));
    if (i >= g_pool_count || block < g_pools[i].begin || block >= g_pools[i].end) {
        lock.unlock();
        fatal("QF_gc", detail::LOC_POOL_FOREIGN, e->sig);
    }
    Pool& p = g_pools[i];
    push_free(p, block);
    ++p.free;
    ++p.recycled;
}

}  // namespace qf

QEvt* QF_newX_(std::size_t evt_size, std::uint16_t margin, QSignal sig)
{
    std::uint8_t pool = 0;
    void* block = qf::detail::pool_get(evt_size < sizeof(QEvt) ? sizeof(QEvt) : evt_size, margin, &pool, sig);
    if (block == nullptr)
        return nullptr;
    // A reused block still holds old fields and a free-list link, so it is cleared before the
    // header is written.
    std::memset(block, 0, evt_size);
    return ::new (block) QEvt{sig, pool, 0};
}
