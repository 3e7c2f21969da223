#pragma once
// Sizes of the event framework. The board's values; a build may override
// them with compile definitions of the same name.

#include <cstddef>
#include <cstdint>

// The one event pool: 4608 bytes in 72-byte blocks (64 events).
#ifndef QF_POOL_BLOCK_SIZE
#define QF_POOL_BLOCK_SIZE 72
#endif
#ifndef QF_POOL_BYTES
#define QF_POOL_BYTES 4608
#endif

namespace qf {

inline constexpr std::size_t kPoolBlockSize = QF_POOL_BLOCK_SIZE;
inline constexpr std::size_t kPoolBytes = QF_POOL_BYTES;
inline constexpr std::size_t kPoolBlocks = kPoolBytes / kPoolBlockSize;
// Every event type must be aligned no stricter than this to live in a block.
inline constexpr std::size_t kPoolBlockAlign = 8;
// A program may add pools of larger blocks (pool ids 1..kMaxPools).
inline constexpr std::size_t kMaxPools = 3;

// Active-object priorities are 1..kMaxActive, each used by one object.
inline constexpr std::uint8_t kMaxActive = 64;
// Signals 0..kMaxPubSignal-1 can be published; higher ones are posted only.
inline constexpr std::uint16_t kMaxPubSignal = 417;
// Deepest state nesting a state machine may use (the top state excluded).
inline constexpr std::size_t kMaxNestDepth = 12;
// One tick rate, advanced every 10 ms.
inline constexpr std::uint8_t kTickRates = 1;
inline constexpr unsigned kTickPeriodMs = 10;

// An active object of priority p runs at real-time FIFO priority p + 32.
inline constexpr int kFifoPriorityOffset = 32;
// Room for a handler holding a few install-root paths (PATH_MAX each) and a
// formatted trace line; pages are committed only when touched.
inline constexpr std::size_t kThreadStackBytes = 64 * 1024;

static_assert(kPoolBlockSize % kPoolBlockAlign == 0, "pool blocks must keep events aligned");
static_assert(kPoolBlocks > 0 && kPoolBlocks < 0xFFFF, "pool block count out of range");

}  // namespace qf
