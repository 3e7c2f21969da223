#pragma once
// Events: a 4-byte header (signal, pool id, reference count) followed by the
// event's own fields. Static events have pool id 0 and are never recycled;
// dynamic events come from fixed-size pools and go back to their pool once
// every queue that held them has consumed them.
//
//   struct KeyEvent : QEvt { std::uint32_t key; };
//   static_assert(qf::PoolEvent<KeyEvent>);            // fits a pool block
//   static constexpr QEvt kStart{VAT_UI_START_SIG};    // a static event
//   auto* k = qf::new_event<KeyEvent>(KEY_SIG, 5u);    // a dynamic one

#include "qf/qf_config.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

using QSignal = std::uint16_t;

// Signals the state machines receive from the framework itself; the
// program's own signals start at QSIG_USER.
inline constexpr QSignal QSIG_EMPTY = 0;  // asks a state for its parent
inline constexpr QSignal QSIG_ENTRY = 1;
inline constexpr QSignal QSIG_EXIT = 2;
inline constexpr QSignal QSIG_INIT = 3;
inline constexpr QSignal QSIG_USER = 4;

struct QEvt {
    QSignal sig{0};
    std::uint8_t poolId_{0};  // 0: static event
    std::uint8_t refCtr_{0};  // queues holding a dynamic event (atomic access only)
};
static_assert(sizeof(QEvt) == 4 && std::is_trivially_copyable_v<QEvt>);

namespace qf {

// Post margin meaning "the post must succeed": a full queue is a fatal
// framework assertion.
inline constexpr std::uint16_t kMustSucceed = 0xFFFF;

// An event type that can be allocated from the board's pool. Every event
// type of the program should state static_assert(qf::PoolEvent<T>).
template <class E>
concept PoolEvent = std::is_base_of_v<QEvt, E> && std::is_trivially_destructible_v<E> &&
                    sizeof(E) <= kPoolBlockSize && alignof(E) <= kPoolBlockAlign;

// Adds a pool of blocks cut from storage (aligned to kPoolBlockAlign). Pools
// must be added in increasing block size; the first is the board's pool.
// Any live event of the pools is forgotten: call before events are made.
void pool_init(std::span<std::byte> storage, std::size_t block_size);

struct PoolStats {
    std::size_t block_size = 0;
    std::uint16_t total = 0;
    std::uint16_t free = 0;
    std::uint16_t min_free = 0;  // low-water mark since pool_init
    std::uint32_t recycled = 0;  // blocks returned since pool_init
};
// Statistics of pool `index` (0-based; pool id = index + 1).
PoolStats pool_stats(std::size_t index);

namespace detail {
// A raw block of at least `size` bytes; nullptr when the margin cannot be
// kept. With kMustSucceed an empty pool is fatal. Sets *pool_id.
void* pool_get(std::size_t size, std::uint16_t margin, std::uint8_t* pool_id, QSignal sig);
inline std::atomic_ref<std::uint8_t> ref_count(QEvt const* e)
{
    // Dynamic events are never const objects; only their handles are.
    return std::atomic_ref<std::uint8_t>(const_cast<QEvt*>(e)->refCtr_);
}
}  // namespace detail

// Allocates an event of type E with its fields initialised from args (in
// declaration order after the header; none: all zero). With kMustSucceed
// (new_event) an empty pool is fatal; with a margin, nullptr when no more
// than `margin` blocks are free.
template <PoolEvent E, class... Args>
E* new_event_x(std::uint16_t margin, QSignal sig, Args&&... args)
{
    std::uint8_t pool = 0;
    void* block = detail::pool_get(sizeof(E), margin, &pool, sig);
    if (block == nullptr)
        return nullptr;
    if constexpr (sizeof...(Args) == 0) {
        E* e = ::new (block) E{};
        static_cast<QEvt&>(*e) = QEvt{sig, pool, 0};
        return e;
    } else {
        return ::new (block) E{QEvt{sig, pool, 0}, std::forward<Args>(args)...};
    }
}

template <PoolEvent E, class... Args>
E* new_event(QSignal sig, Args&&... args)
{
    return new_event_x<E>(kMustSucceed, sig, std::forward<Args>(args)...);
}

// Drops one reference to a dynamic event, recycling it with the last one.
// Static events are left alone.
void gc(QEvt const* e);

// The assertion report of the system: "QP ASSERT !: <where> <location>",
// through the debug trace; processing goes on.
void assert_report(const char* where, int location);
void assert_report_id(const char* where, int location, int id);
// A framework fault the system cannot go on from (a full queue, an empty
// pool): the report, then the software reset.
[[noreturn]] void fatal(const char* where, int location, int id);

}  // namespace qf

// The allocation the rest of the system names: a zeroed event of evt_size
// bytes with its header set. Prefer qf::new_event<E>, which is typed.
QEvt* QF_newX_(std::size_t evt_size, std::uint16_t margin, QSignal sig);
