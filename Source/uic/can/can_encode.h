#pragma once
// What every message encoder of this directory shares: this board's node and
// its mask bit, the fryer's vat layout, a frame of an id and length, and the
// send. Encoders read the node at each call.

#include "can/can_link.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <array>
#include <cstddef>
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
inline constexpr std::uint8_t FULL_FRAME = 8;
inline constexpr std::uint8_t MASTER = 0;

// SYS_ERROR_FLAGS: byte 0 is the E41 flag; the messages also carry byte 2.
inline constexpr std::size_t SYS_ERROR_FLAGS_SIZE = 8;
inline constexpr std::size_t E41_BYTE = 0;
inline constexpr std::size_t SYS_ERROR_BYTE2 = 2;

// The system settings message (0x2E): flags in bytes 3, 4 and 7.
namespace system_settings {
inline constexpr std::uint8_t BIT0 = 0x01;
inline constexpr std::uint8_t BIT1 = 0x02;
inline constexpr std::uint8_t BIT2 = 0x04;
inline constexpr std::uint8_t TWO_BITS = 0x03;
inline constexpr unsigned BRIGHTNESS_SHIFT = 4;
inline constexpr unsigned CLEAN_TYPE_SHIFT = 2;
inline constexpr unsigned ATO_TYPE_SHIFT = 4;
inline constexpr std::uint8_t BRIGHTNESS_STEP = 10;
}  // namespace system_settings

// The access-code message (0x160): the code of level selector 0..3, its
// decimal digits as nibbles, 0xF where no digit is.
namespace access_code {
inline constexpr std::array<ParamId, 4> PARAMS = {PASSCODE_LEVEL0, PASSCODE_LEVEL1, PASSCODE_LEVEL2, PASSCODE_LEVEL3};
inline constexpr std::size_t TEXT_SIZE = 15;
inline constexpr std::uint8_t NO_DIGIT = 0xF;
inline constexpr std::uint8_t LAST_DIGIT = 9;
inline constexpr std::uint8_t SELECTOR_MASK = 0x0F;
}  // namespace access_code

inline std::uint8_t node() { return CAN_UiNodeId(); }

// 1 << node, 0 for a node above 7.
inline std::uint8_t node_bit()
{
    const std::uint8_t n = node();
    return n < NODE_MASK_BITS ? static_cast<std::uint8_t>(1u << n) : 0;
}

inline std::uint32_t vat_lib_size() { return NVM_paramGetValue(VAT_LIB_SIZE); }
inline bool split_fryer() { return vat_lib_size() == SPLIT_VAT; }

// Mask bits shifted to this board's node (0 for a node above 7).
inline std::uint8_t node_shifted(std::uint8_t mask_bits)
{
    const std::uint8_t n = node();
    return n < NODE_MASK_BITS ? static_cast<std::uint8_t>(mask_bits << n) : 0;
}

// The node bit, with the left-vat bit for vat 0 of a split fryer.
inline std::uint8_t vat_mask(std::uint8_t vat)
{
    const std::uint8_t bit = node_bit();
    return split_fryer() && vat == 0 ? static_cast<std::uint8_t>(bit | LEFT_VAT_MASK) : bit;
}

inline std::uint8_t byte_of(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

inline std::array<std::uint8_t, SYS_ERROR_FLAGS_SIZE> sys_error_flags()
{
    std::array<std::uint8_t, SYS_ERROR_FLAGS_SIZE> f{};
    NVM_paramGet(SYS_ERROR_FLAGS, f.data());
    return f;
}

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
inline int send_byte(std::uint32_t id, std::uint8_t value) { return send(frame(id, 1, {value})); }

// The result of several sends: the first failure, else success.
inline int first_failure(std::initializer_list<int> results)
{
    for (int r : results)
        if (r != CAN_RESULT_OK)
            return r;
    return CAN_RESULT_OK;
}

// Packs values of 9 bits each, least significant bit first, from bit 0 of
// out[0] on (the layout of the temperature messages); a value above the
// field's top is sent as the top.
inline constexpr std::uint16_t PACK9_MAX = 0x1FF;
void pack9(std::initializer_list<std::uint16_t> values, std::uint8_t* out);

}  // namespace can_encode
