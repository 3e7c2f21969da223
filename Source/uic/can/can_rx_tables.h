#pragma once
// The three receive tables, read-only data: the main table (matched on id and
// data length), the firmware-transfer table and the block-transfer table
// (matched on id alone).

#include "can/can_dispatch.h"

#include <array>
#include <cstddef>

inline constexpr std::size_t CAN_RX_TABLE_ROWS = 118;
inline constexpr std::size_t CAN_FT_RX_TABLE_ROWS = 36;
inline constexpr std::size_t CAN_BLOB_RX_TABLE_ROWS = 11;

extern const std::array<CanRxTableRow, CAN_RX_TABLE_ROWS> CanRxTable;
extern const std::array<CanRxTableRow, CAN_FT_RX_TABLE_ROWS> CanFtRxTable;
extern const std::array<CanRxTableRow, CAN_BLOB_RX_TABLE_ROWS> CanBlobRxTable;

// The three tables together, as the dispatch takes them.
const CanRxTables& CAN_RxTables();

// A main-table id whose frames of one other length go to its row.
struct CanRxLengthAlias {
    std::uint32_t id;
    std::uint32_t dlc;      // the frame's length
    std::uint32_t row_dlc;  // the length of the row it goes to
};
// 0x175 with length 5 goes to the row of 0x175 (7).
inline constexpr std::array<CanRxLengthAlias, 1> CAN_RX_LENGTH_ALIASES{{{0x175, 5, 7}}};

// Handler of the rows whose message module has not landed yet; each module
// puts its own handler into its rows.
void CAN_Receive_Unassigned(const CanRxFrame* frame);
