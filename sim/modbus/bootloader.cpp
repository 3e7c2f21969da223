/*
 * Decides how a simulated device in its boot loader responds to a Modbus request and rebuilds the
 * firmware image written to it. take() sorts the request into a register read, a boot mode command
 * or an image block, which block() adds to the image. It returns an action for the caller to carry
 * out and sends nothing itself.
 */
#include "modbus/bootloader.h"

#include <modbus/modbus.h>

#include <stdexcept>

namespace simbus {

namespace {

constexpr std::uint8_t FN_READ_HOLDING = 3;
constexpr std::uint8_t FN_WRITE_MULTIPLE = 16;
constexpr int HOLDING_REGISTERS = 512;
constexpr int COILS = 32;
constexpr int QUERY_START = 2;      // start register, big-endian
constexpr int QUERY_QUANTITY = 4;   // register count
constexpr int QUERY_VALUES = 7;     // first register value of a function-16 request
constexpr std::uint16_t LENGTH_MASK = 0x00FF;

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

Bootloader::Bootloader(std::uint16_t mailbox_address, std::uint16_t mailbox_size)
    : mailbox_address_(mailbox_address), mailbox_size_(mailbox_size)
{
    // Coils and holding registers both start at address 0; there are no discrete inputs or input
    // registers.
    map_ = modbus_mapping_new_start_address(0, COILS, 0, 0, 0, HOLDING_REGISTERS, 0, 0);
    if (map_ == nullptr)
        throw std::runtime_error("modbus_mapping_new");
}

Bootloader::~Bootloader() { modbus_mapping_free(map_); }

void Bootloader::configure(std::uint16_t mailbox_address, std::uint16_t mailbox_size)
{
    // Reaches the registers at the next take(); the image and the expected offset stay.
    mailbox_address_ = mailbox_address;
    mailbox_size_ = mailbox_size;
}

void Bootloader::restart()
{
    // The next image has to begin at offset 0 again, while the counts of holds, blocks and
    // refusals carry on.
    ++restarts_;
    left_ = false;
    next_offset_ = 0;
    image_.clear();
}

Bootloader::Action Bootloader::take(const std::uint8_t* query, int length)
{
    // Rewritten for each request, so a read finds the current mailbox values.
    map_->tab_registers[0] = 0;
    map_->tab_registers[1] = 0;
    map_->tab_registers[boot::REG_MAILBOX_ADDRESS] = mailbox_address_;
    map_->tab_registers[boot::REG_MAILBOX_SIZE] = mailbox_size_;
    if (error_replies_ || length < QUERY_QUANTITY + 2)
        return Action::refuse;
    const std::uint8_t fn = query[1];
    const std::uint16_t start = be16(query + QUERY_START);
    const std::uint16_t count = be16(query + QUERY_QUANTITY);
    // The sum is an int and cannot wrap: 510 + 2 is accepted, 511 + 2 refused.
    if (fn == FN_READ_HOLDING)
        return start + count <= HOLDING_REGISTERS ? Action::reply : Action::refuse;
    // Writes must start at the mailbox and carry all their values: two registers need 11 bytes.
    if (fn != FN_WRITE_MULTIPLE || start != mailbox_address_ || count == 0 ||
        length < QUERY_VALUES + 2 * count) {
        ++refused_;
        return Action::refuse;
    }
    std::vector<std::uint16_t> regs(count);
    for (std::uint16_t i = 0; i < count; ++i)
        regs[i] = be16(query + QUERY_VALUES + 2 * i);
    if (regs[0] == boot::CMD_BOOT_MODE && count == boot::BOOT_MODE_REGISTERS) {
        if (regs[1] == boot::HOLD_KEY) {
            ++holds_;
            return Action::reply;
        }
        if (regs[1] == boot::LEAVE_KEY) {
            left_ = true;
            return Action::reply;
        }
        ++refused_;  // a wrong key
        return Action::refuse;
    }
    if ((regs[0] & boot::CMD_MASK) == boot::CMD_WRITE_BLOCK)
        return block(regs);
    ++refused_;
    return Action::refuse;
}

Bootloader::Action Bootloader::block(const std::vector<std::uint16_t>& regs)
{
    // A block fills the mailbox, names its length and continues the image
    // where the last one ended.
    const std::uint16_t data = boot::block_data_bytes(mailbox_size_);
    const std::uint32_t offset = static_cast<std::uint32_t>(regs[1]) << 16 | regs[2];
    // A repeated block is refused just like a skipped one, and the image stays as it was.
    if (regs.size() != mailbox_size_ || !boot::mailbox_usable(mailbox_size_) ||
        (regs[0] & LENGTH_MASK) != ((data + boot::BLOCK_HEADER_BYTES) & LENGTH_MASK) || offset != next_offset_) {
        ++refused_;
        return Action::refuse;
    }
    // Each SENT_BYTES received take up WORD_BYTES in the image; whatever is left of a word keeps
    // the 0 from the resize.
    const std::uint32_t chunk = data * boot::WORD_BYTES / boot::SENT_BYTES;
    image_.resize(offset + chunk, 0);
    for (std::uint16_t k = 0; k < data; ++k) {
        const std::uint16_t reg = regs[boot::BLOCK_HEADER_REGISTERS + k / 2];
        // The low byte comes first: register 0x1234 gives 0x34, then 0x12.
        const auto byte = static_cast<std::uint8_t>(k % 2 == 0 ? reg & 0xFF : reg >> 8);
        image_[offset + (k / boot::SENT_BYTES) * boot::WORD_BYTES + k % boot::SENT_BYTES] = byte;
    }
    // Offsets count image bytes, filling included, not the bytes sent.
    next_offset_ = offset + chunk;
    ++blocks_;
    return Action::reply;
}

}  // namespace simbus
