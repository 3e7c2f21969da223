#pragma once
// The bootloader of a simulated board: the registers it offers (0..3, with
// the write mailbox's address and size in 2 and 3), the hold and leave
// commands and the block writes into the mailbox. It checks the hold key,
// every command and every block (command byte, length, mailbox size, offset
// in order) and reassembles the image from the blocks, so that a test can
// compare it with what the controller sent. What it answers can be made
// wrong on purpose (another mailbox address or size, exception replies).
// Calls come under the owning board's lock.

#include "control/boards/board_bootloader.h"

#include <cstdint>
#include <vector>

struct _modbus_mapping_t;

namespace simbus {

class Bootloader {
public:
    explicit Bootloader(std::uint16_t mailbox_address, std::uint16_t mailbox_size = boot::MAX_MAILBOX);
    ~Bootloader();
    Bootloader(const Bootloader&) = delete;
    Bootloader& operator=(const Bootloader&) = delete;

    // What the bootloader reports in registers 2 and 3.
    void configure(std::uint16_t mailbox_address, std::uint16_t mailbox_size);
    // Every request answered with an exception.
    void set_error_replies(bool on) { error_replies_ = on; }

    // The board restarts into its bootloader: no hold, a new image.
    void restart();

    enum class Action { reply, refuse };
    // Checks and carries out a request in the RTU frame (address first, no
    // CRC); reply: the mapping holds the answer.
    Action take(const std::uint8_t* query, int length);
    _modbus_mapping_t* map() { return map_; }
    // The leave command came: the board runs its application again.
    bool left() const { return left_; }

    const std::vector<std::uint8_t>& image() const { return image_; }
    int restarts() const { return restarts_; }
    int holds() const { return holds_; }
    int blocks() const { return blocks_; }
    int refused() const { return refused_; }

private:
    Action block(const std::vector<std::uint16_t>& regs);

    _modbus_mapping_t* map_ = nullptr;
    std::uint16_t mailbox_address_;
    std::uint16_t mailbox_size_;
    bool error_replies_ = false;
    bool left_ = false;
    std::uint32_t next_offset_ = 0;
    std::vector<std::uint8_t> image_;
    int restarts_ = 0;
    int holds_ = 0;
    int blocks_ = 0;
    int refused_ = 0;
};

}  // namespace simbus
