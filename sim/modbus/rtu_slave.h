#pragma once
// A simulated board on the RS-485 line: a Modbus RTU slave built on libmodbus
// (an implementation of the protocol independent of the controller's) with
// faults a test can inject into its replies, and the board's bootloader,
// which runs after the controller's reset request until the bootloader is
// told to leave. Each board kind gives its register map and what it does
// with the values written.

#include "modbus/bootloader.h"
#include "modbus/modbus_line.h"

#include <chrono>
#include <cstdint>
#include <mutex>

struct _modbus;
struct _modbus_mapping_t;

namespace simbus {

class RtuSlave : public Slave {
public:
    RtuSlave(std::uint8_t address, std::uint16_t mailbox_address);
    ~RtuSlave() override;
    RtuSlave(const RtuSlave&) = delete;
    RtuSlave& operator=(const RtuSlave&) = delete;

    std::uint8_t address() const override { return address_; }
    std::optional<Reply> handle(const Bytes& frame) override;

    // Faults (any thread).
    void set_silent(bool silent);
    void bad_crc_replies(int n);
    void wrong_address_replies(int n, std::uint8_t address);
    void short_replies(int n);
    void late_replies(int n, std::chrono::milliseconds delay);
    // What the bootloader answers: its mailbox, and exceptions to everything.
    void set_bootloader(std::uint16_t mailbox_address, std::uint16_t mailbox_size);
    void bootloader_error_replies(bool on);

    int frames_refused() const;  // frames libmodbus rejected (CRC, length)
    int replies() const;
    // The bootloader: running now, what it took, the image it reassembled.
    bool in_bootloader() const;
    int boot_restarts() const;
    int boot_holds() const;
    int boot_blocks() const;
    int boot_refused() const;
    std::vector<std::uint8_t> received_image() const;
    // Times the bootloader handed over to a new application.
    int firmware_updates() const;

protected:
    // Under lock_: the application's registers, brought up to date before a
    // reply and told of a request it answered.
    virtual _modbus_mapping_t* map_locked() = 0;
    virtual void refresh_locked() {}
    virtual void request_taken_locked(const std::uint8_t* query) = 0;
    // The request restarts the board into its bootloader.
    virtual bool reset_request(const std::uint8_t* query) const = 0;
    // The bootloader hands over: the application starts afresh.
    virtual void application_start_locked() {}

    mutable std::mutex lock_;  // guards everything below and the derived board's state

private:
    Bytes reply_read();

    const std::uint8_t address_;
    _modbus* ctx_ = nullptr;
    int request_end_ = -1;  // the line writes requests here and reads replies
    Bootloader boot_;
    bool booting_ = false;
    bool silent_ = false;
    int bad_crc_ = 0;
    int wrong_address_ = 0;
    std::uint8_t wrong_address_value_ = 0;
    int short_ = 0;
    int late_ = 0;
    std::chrono::milliseconds late_delay_{0};
    int refused_ = 0;
    int replies_ = 0;
    int updates_ = 0;
};

}  // namespace simbus
