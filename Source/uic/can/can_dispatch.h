#pragma once
// Receive dispatch: every frame read from the bus (or from the gateway queue)
// goes to the handler of its row in one of three tables (can_rx_tables.h):
// firmware-transfer ids by id alone, main-class ids by id and data length
// (dropped while a firmware transfer runs), block-transfer ids by id alone.
// Everything else is dropped without a log.

#include "qf/qf_active.h"

#include <array>
#include <cstdint>
#include <span>

// The frame a handler gets: its own copy, which does not change during the call.
struct CanRxFrame {
    std::uint32_t id = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint8_t dlc = 0;
};

using CanRxHandler = void (*)(const CanRxFrame* frame);

struct CanRxTableRow {
    std::uint32_t id;
    CanRxHandler handler;
    std::uint32_t dlc;
};

struct CanRxTables {
    std::span<const CanRxTableRow> main;
    std::span<const CanRxTableRow> ft;
    std::span<const CanRxTableRow> blob;
};

enum class CanRxClass : std::uint8_t { FirmwareTransfer, Main, Other };

CanRxClass CAN_RxClassOf(std::uint32_t id);

// The row a frame goes to, or nullptr when it is dropped.
const CanRxTableRow* CAN_RxRowFind(const CanRxTables& tables, const CanRxFrame& frame, bool firmware_update);

// Runs the handler of one frame to its end, one frame at a time whichever
// receive thread calls (handlers share data such as the sequence slots), and
// never cancelled halfway. A frame is outside input: its handler's posts
// keep a quarter of every queue free (qf::OutsideInput), and while half of
// the event pool is taken the frame is dropped, so no flood of frames can end
// the process. True when a handler ran.
bool CAN_RxDispatch(const CanRxFrame& frame);

// The tables the dispatch uses: the program's, unless a test installs its
// own (nullptr restores the program's).
void CAN_RxTablesUse(const CanRxTables* tables);

// What the handlers hand the active objects. A frame can come in while the
// objects are still being started (a peer talks as soon as the bus is up),
// and a peer can send faster than an object takes its events: until every
// object runs nothing is posted or published (the frame only changes
// parameters), and afterwards each post keeps CAN_RX_POST_MARGIN places of
// the queue free and is dropped, with a trace, when it cannot. A missing
// object is skipped. True when the event was handed over (to every
// subscriber).
inline constexpr std::uint16_t CAN_RX_POST_MARGIN = 2;
bool CAN_RxEventsAccepted();
bool CAN_RxPost(QActive* ao, QEvt const* e);
// Publishes the static bare event of a signal below qf::kMaxPubSignal.
bool CAN_RxPublish(QSignal sig);
