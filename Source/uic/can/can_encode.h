#pragma once
// What every message encoder of this directory shares: this board's node and
// its mask bit, the fryer's vat layout, a frame of an id and length, and the
// send. Encoders read the node at each call.

#include "can/can_link.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <cstdint>
#include <initializer_list>

namespace can_encode {

// Nodes above this have no bit in a node mask.
inline constexpr std::uint8_t NODE_MASK_BITS = 8;
// Added to the node mask of a message about the left vat of a split fryer.
inline constexpr std::uint8_t LEFT_VAT_MASK = 0x40;
// VAT_LIB_SIZE values.
inline constexpr std::uint32_t FULL_VAT = 0;
inline constexpr std::uint32_t SPLIT_VAT = 1;
// The vat code of a full-vat fryer.
inline constexpr std::uint8_t FULL_VAT_CODE = 2;

inline std::uint8_t node() { return CAN_UiNodeId(); }

// 1 << node, 0 for a node above 7.
inline std::uint8_t node_bit()
{
    const std::uint8_t n = node();
    return n < NODE_MASK_BITS ? static_cast<std::uint8_t>(1u << n) : 0;
}

inline std::uint32_t vat_lib_size() { return NVM_paramGetValue(VAT_LIB_SIZE); }
inline bool split_fryer() { return vat_lib_size() == SPLIT_VAT; }

// The node bit, with the left-vat bit for vat 0 of a split fryer.
inline std::uint8_t vat_mask(std::uint8_t vat)
{
    const std::uint8_t bit = node_bit();
    return split_fryer() && vat == 0 ? static_cast<std::uint8_t>(bit | LEFT_VAT_MASK) : bit;
}

inline std::uint8_t byte_of(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

// A standard data frame of an id and length, data zero.
inline CanMsg frame(std::uint32_t id, std::uint8_t dlc)
{
    CanMsg m;
    m.id = id;
    m.dlc = dlc;
    return m;
}

// The same with its first bytes given.
inline CanMsg frame(std::uint32_t id, std::uint8_t dlc, std::initializer_list<std::uint8_t> bytes)
{
    CanMsg m = frame(id, dlc);
    std::size_t i = 0;
    for (std::uint8_t b : bytes) {
        if (i >= m.data.size())
            break;
        m.data[i++] = b;
    }
    return m;
}

inline int send(const CanMsg& m) { return CAN_Send(&m); }

// The result of several sends: the first failure, else success.
inline int first_failure(std::initializer_list<int> results)
{
    for (int r : results)
        if (r != CAN_RESULT_OK)
            return r;
    return CAN_RESULT_OK;
}

// Packs values of 9 bits each, least significant bit first, from bit 0 of
// out[0] on (the layout of the temperature messages).
void pack9(std::initializer_list<std::uint16_t> values, std::uint8_t* out);

}  // namespace can_encode
