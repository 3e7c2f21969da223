#include "can/can_dispatch.h"

#include "can/can_link.h"
#include "can/can_rx_tables.h"
#include "platform/os_layer.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "qf/qf.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

constexpr std::uint32_t FT_FIRST = 0x200;
constexpr std::uint32_t FT_LAST = 0x21F;
constexpr std::uint32_t FT_OTHER_FIRST = 0x400;
constexpr std::uint32_t FT_OTHER_LAST = 0x403;
// Ids below this are main-class, as are the few listed after it.
constexpr std::uint32_t MAIN_CLASS_BELOW = 0x200;
constexpr std::array<std::uint32_t, 6> MAIN_CLASS_HIGH_IDS{0x500, 0x510, 0x530, 0x600, 0x601, 0x654};

// Both receive threads run handlers through here; until the first bus frame
// they run at the same time and the handlers share data.
std::mutex g_dispatch_lock;
std::atomic<const CanRxTables*> g_tables{nullptr};

// A frame is handled only while this share of the event pool is free, so a
// flood of frames never empties the pool the objects' own work needs.
constexpr std::uint16_t POOL_RESERVE_DIVISOR = 2;

bool pool_has_room()
{
    const qf::PoolStats pool = qf::pool_stats(0);
    return pool.total == 0 || pool.free > pool.total / POOL_RESERVE_DIVISOR;
}

const CanRxTableRow* first_with_id(std::span<const CanRxTableRow> rows, std::uint32_t id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const CanRxTableRow& r) { return r.id == id; });
    return it != rows.end() ? &*it : nullptr;
}

std::uint32_t row_length_for(std::uint32_t id, std::uint32_t dlc)
{
    for (const CanRxLengthAlias& alias : CAN_RX_LENGTH_ALIASES) {
        if (alias.id == id && alias.dlc == dlc)
            return alias.row_dlc;
    }
    return dlc;
}

// One static bare event per signal that can be published.
constexpr auto kBareEvents = [] {
    std::array<QEvt, qf::kMaxPubSignal> events{};
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i].sig = static_cast<QSignal>(i);
    return events;
}();

}  // namespace

CanRxClass CAN_RxClassOf(std::uint32_t id)
{
    if ((id >= FT_FIRST && id <= FT_LAST) || (id >= FT_OTHER_FIRST && id <= FT_OTHER_LAST))
        return CanRxClass::FirmwareTransfer;
    if (id < MAIN_CLASS_BELOW ||
        std::find(MAIN_CLASS_HIGH_IDS.begin(), MAIN_CLASS_HIGH_IDS.end(), id) != MAIN_CLASS_HIGH_IDS.end())
        return CanRxClass::Main;
    return CanRxClass::Other;
}

const CanRxTableRow* CAN_RxRowFind(const CanRxTables& tables, const CanRxFrame& frame, bool firmware_update)
{
    switch (CAN_RxClassOf(frame.id)) {
    case CanRxClass::FirmwareTransfer:
        return first_with_id(tables.ft, frame.id);
    case CanRxClass::Main: {
        if (firmware_update)
            return nullptr;
        const std::uint32_t dlc = row_length_for(frame.id, frame.dlc);
        const auto it = std::find_if(tables.main.begin(), tables.main.end(), [&](const CanRxTableRow& r) {
            return r.id == frame.id && r.dlc == dlc;
        });
        return it != tables.main.end() ? &*it : nullptr;
    }
    case CanRxClass::Other:
        return first_with_id(tables.blob, frame.id);
    }
    return nullptr;
}

bool CAN_RxDispatch(const CanRxFrame& frame)
{
    const CanRxTables* tables = g_tables.load(std::memory_order_acquire);
    const CanRxTableRow* row =
        CAN_RxRowFind(tables != nullptr ? *tables : CAN_RxTables(), frame, CAN_firmwareUpdateGet() != 0);
    if (row == nullptr || row->handler == nullptr)
        return false;
    const OsNoCancel no_cancel;
    std::lock_guard lock(g_dispatch_lock);
    if (!pool_has_room()) {
        qf::outside_input_drop("CAN_RxDispatch", static_cast<int>(frame.id));
        return false;
    }
    CanRxFrame copy = frame;
    copy.dlc = std::min<std::uint8_t>(copy.dlc, static_cast<std::uint8_t>(copy.data.size()));
    // The bytes past the frame's length are not the sender's (a driver may
    // leave an earlier frame's there): they read as 0.
    std::fill(copy.data.begin() + copy.dlc, copy.data.end(), std::uint8_t{0});
    qf::OutsideInput outside;
    row->handler(&copy);
    return true;
}

void CAN_RxTablesUse(const CanRxTables* tables) { g_tables.store(tables, std::memory_order_release); }

bool CAN_RxEventsAccepted() { return g_framework_started.load() != 0; }

bool CAN_RxPost(QActive* ao, QEvt const* e)
{
    if (ao == nullptr || !CAN_RxEventsAccepted())
        return false;
    if (QACTIVE_POST_X(ao, e, CAN_RX_POST_MARGIN))
        return true;
    UIC_TRACE("signal %u dropped: queue of %u full", e->sig, ao->prio());
    return false;
}

bool CAN_RxPublish(QSignal sig)
{
    if (sig >= kBareEvents.size() || !CAN_RxEventsAccepted())
        return false;
    const std::size_t missed = QF_publishX_(&kBareEvents[sig], CAN_RX_POST_MARGIN);
    if (missed != 0)
        UIC_TRACE("signal %u dropped by %zu subscribers: queue full", sig, missed);
    return missed == 0;
}
