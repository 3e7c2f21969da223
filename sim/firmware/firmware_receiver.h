#pragma once
// The receiving end of the panel boards' firmware transfer as a board that is
// not a panel board takes it (the filter board, the IO board): it answers the
// master's initiation, start command, blocks and image end on its own ids,
// checks every block against the running CRC, and keeps the image it
// received for a byte-for-byte comparison. A test can make it refuse every
// block with an error code. Not thread-safe: its owner calls it under its
// own lock.

#include <linux/can.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace simfw {

// The answer ids of a board that is not a panel board.
struct AnswerIds {
    std::uint32_t response;
    std::uint32_t start_ack;
    std::uint32_t block_ack;
    std::uint32_t end_ack;
};
inline constexpr AnswerIds kFirstIds{0x201, 0x208, 0x211, 0x218};
inline constexpr AnswerIds kOtherIds{0x400, 0x401, 0x402, 0x403};

struct Answer {
    std::uint32_t id;
    std::vector<std::uint8_t> data;
};

class FirmwareReceiver {
public:
    FirmwareReceiver(std::uint8_t image_type, AnswerIds ids) : type_(image_type), ids_(ids) {}

    // The answer to a frame of the master, if it has one.
    std::optional<Answer> take(const can_frame& frame);

    // Every block answered bad with this code from now on (0: none).
    void refuse(std::uint8_t code) { refuse_code_ = code; }
    // Once the image holds at least this many bytes (0: never), the block
    // that brought them is the last one answered: the board has gone quiet.
    void silence_after(std::size_t bytes) { silence_after_ = bytes; }
    bool silenced() const { return silence_after_ != 0 && image_.size() >= silence_after_; }
    // The image of the last transfer, as far as it got, and whether its end
    // was acknowledged good.
    const std::vector<std::uint8_t>& image() const { return image_; }
    bool complete() const { return complete_; }
    bool active() const { return active_; }

private:
    std::uint8_t type_;
    AnswerIds ids_;
    bool active_ = false;
    bool complete_ = false;
    std::uint8_t refuse_code_ = 0;
    std::size_t silence_after_ = 0;
    std::uint32_t size_ = 0;
    std::uint16_t crc_ = 0xFFFF;
    std::uint16_t number_ = 0;
    std::uint8_t length_ = 0;
    std::uint8_t frames_ = 0;
    std::uint8_t frames_seen_ = 0;
    std::uint16_t last_good_ = 0;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> image_;
};

}  // namespace simfw
