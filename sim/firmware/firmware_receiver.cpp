/*
 * Plays the receiving side of one image transfer as a state machine driven by frame id. An
 * initiation for this board's type opens it, the start command sets size and CRC, and each block
 * is gathered from its header and data frames and judged at its end frame. Accepted blocks extend
 * the image and the running CRC, which the image end is checked against.
 */
#include "firmware/firmware_receiver.h"

#include "platform/byte_order.h"
#include "upgrade/image_integrity.h"

namespace simfw {

namespace {
constexpr std::uint32_t INITIATION = 0x200;
constexpr std::uint32_t START = 0x207;
constexpr std::uint32_t HEADER = 0x20E;
constexpr std::uint32_t DATA = 0x20F;
constexpr std::uint32_t BLOCK_END = 0x210;
constexpr std::uint32_t IMAGE_END = 0x217;
constexpr std::uint32_t ALL_END = 0x21E;
constexpr std::uint8_t GOOD = 0xF0;
constexpr std::uint8_t BAD = 0xF1;
constexpr std::size_t BLOCK_BYTES = 128;
}  // namespace

std::optional<Answer> FirmwareReceiver::take(const can_frame& f)
{
    // This stands before the initiation too, so a silenced board cannot be woken by a new
    // transfer. With silence after 300 bytes and blocks of 128, the third block (384) is still
    // answered.
    if (silenced())
        return std::nullopt;
    const std::uint32_t id = f.can_id & CAN_SFF_MASK;
    if (id == INITIATION && f.len >= 2) {
        active_ = (f.data[1] & 0x3F) == type_;
        if (!active_)
            return std::nullopt;
        complete_ = false;
        image_.clear();
        return Answer{ids_.response, {GOOD}};
    }
    if (!active_)
        return std::nullopt;
    switch (id) {
    case START:
        if (f.len < 6)
            return std::nullopt;
        size_ = get_le32(&f.data[2]);
        crc_ = CRC16_INIT;
        // Zero stands for no block taken yet, so block numbers have to start above it.
        last_good_ = 0;
        image_.clear();
        return Answer{ids_.start_ack, {GOOD}};
    case HEADER:
        if (f.len < 4)
            return std::nullopt;
        number_ = get_le16(&f.data[0]);
        length_ = f.data[2];
        frames_ = f.data[3];
        frames_seen_ = 0;
        block_.clear();
        return std::nullopt;
    case DATA:
        // A frame that would overfill the block is dropped uncounted, so the frame count fails at
        // the block end.
        if (block_.size() + f.len <= BLOCK_BYTES) {
            block_.insert(block_.end(), f.data, f.data + f.len);
            ++frames_seen_;
        }
        return std::nullopt;
    case BLOCK_END: {
        if (f.len < 4)
            return std::nullopt;
        if (refuse_code_ != 0)
            return Answer{ids_.block_ack, {BAD, refuse_code_}};
        // The master repeats a block when it missed the answer; appending it again would spoil
        // image and CRC.
        if (number_ == last_good_)  // a repeat of the block taken last
            return Answer{ids_.block_ack, {GOOD}};
        // Kept in a local until the block is accepted, so a bad block can be sent again against
        // the unchanged CRC.
        const std::uint16_t crc = crc16_update(crc_, block_.data(), static_cast<std::uint32_t>(block_.size()));
        const bool good = get_le16(&f.data[0]) == number_ && block_.size() == length_ && frames_seen_ == frames_ &&
                          get_le16(&f.data[2]) == crc && image_.size() + block_.size() <= size_;
        if (!good)
            return Answer{ids_.block_ack, {BAD, 0}};
        crc_ = crc;
        last_good_ = number_;
        image_.insert(image_.end(), block_.begin(), block_.end());
        return Answer{ids_.block_ack, {GOOD}};
    }
    case IMAGE_END:
        if (f.len < 2)
            return std::nullopt;
        complete_ = get_le16(&f.data[0]) == crc_ && image_.size() == size_;
        return Answer{ids_.end_ack, {static_cast<std::uint8_t>(complete_ ? GOOD : BAD)}};
    case ALL_END:
        active_ = false;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace simfw
