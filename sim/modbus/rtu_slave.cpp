/*
 * Uses libmodbus as a slave over a socket pair instead of a serial device. handle() writes the
 * request into one end, lets libmodbus check it and answer through the other, and reads the answer
 * back. Requests go to the derived board's map until a reset request is answered, then to the
 * bootloader until it is told to leave. Silence and a wrong address take effect before the answer
 * is built; the other faults change the finished reply, and the counted ones run down by one with
 * each use.
 */
#include "modbus/rtu_slave.h"

#include <modbus/modbus-rtu.h>
#include <modbus/modbus.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace simbus {

namespace {

constexpr std::uint8_t EXCEPTION_FLAG = 0x80;
// A frame cut short makes modbus_receive give up after this gap, and handle() counts it as
// refused.
constexpr std::uint32_t BYTE_TIMEOUT_US = 20000;
constexpr std::uint32_t INDICATION_TIMEOUT_US = 200000;

// Reads everything waiting on a non-blocking descriptor.
Bytes drain(int fd)
{
    Bytes out;
    std::uint8_t buf[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

}  // namespace

RtuSlave::RtuSlave(std::uint8_t address, std::uint16_t mailbox_address) : address_(address), boot_(mailbox_address)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
    // This end must not block, since drain() reads until nothing is left. The end given to
    // libmodbus stays blocking.
    request_end_ = fds[1];
    ::fcntl(request_end_, F_SETFL, O_NONBLOCK);
    // The device name is never opened: the context talks through the socket.
    ctx_ = modbus_new_rtu("/dev/null", 57600, 'E', 8, 1);
    if (ctx_ == nullptr)
        throw std::runtime_error("modbus_new_rtu");
    modbus_set_slave(ctx_, address);
    modbus_set_socket(ctx_, fds[0]);
    modbus_set_byte_timeout(ctx_, 0, BYTE_TIMEOUT_US);
    modbus_set_indication_timeout(ctx_, 0, INDICATION_TIMEOUT_US);
}

RtuSlave::~RtuSlave()
{
    const int s = modbus_get_socket(ctx_);
    modbus_set_socket(ctx_, -1);
    ::close(s);
    ::close(request_end_);
    modbus_free(ctx_);
}

Bytes RtuSlave::reply_read() { return drain(request_end_); }

std::optional<Reply> RtuSlave::handle(const Bytes& frame)
{
    std::lock_guard lock(lock_);
    // Each frame on its own: nothing left over from a frame libmodbus refused.
    const int s = modbus_get_socket(ctx_);
    // drain() would hang on this blocking end, so it is switched to non-blocking for the moment
    // and then set back.
    const int flags = ::fcntl(s, F_GETFL);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    drain(s);
    ::fcntl(s, F_SETFL, flags);
    // An old answer left here would be taken for the reply to this frame.
    drain(request_end_);

    if (::write(request_end_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        return std::nullopt;
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(ctx_, query);
    // An RTU slave does not answer a frame with a bad CRC, not even with an exception, so the
    // controller sees a timeout.
    if (length <= 0) {
        ++refused_;
        return std::nullopt;
    }
    // The request is dropped before it reaches a map, so a write sent to a silent board changes
    // nothing.
    if (silent_)
        return std::nullopt;
    if (wrong_address_ > 0) {
        --wrong_address_;
        // libmodbus copies the address from the query into its answer and computes the CRC
        // afterwards, so the reply has a wrong address but a valid CRC.
        query[0] = wrong_address_value_;
    }

    if (booting_) {
        // A second reset while the bootloader runs starts it over and is not passed to take() as a
        // command.
        if (reset_request(query)) {
            boot_.restart();
            modbus_reply(ctx_, query, length, boot_.map());
        } else if (boot_.take(query, length) == Bootloader::Action::reply) {
            modbus_reply(ctx_, query, length, boot_.map());
        } else {
            modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        }
        // Looked at after the answer is written, so the leave command is still answered from the
        // bootloader.
        if (boot_.left()) {
            booting_ = false;
            ++updates_;
            application_start_locked();
        }
    } else {
        // A read must see the current inputs, and modbus_reply both stores written values in the
        // map and sends the answer.
        refresh_locked();
        if (modbus_reply(ctx_, query, length, map_locked()) < 0)
            return std::nullopt;
    }
    Reply r{reply_read(), std::chrono::milliseconds(0)};
    // Byte 1, the function code, is read below.
    if (r.bytes.size() < 2)
        return std::nullopt;
    // An exception reply has the top bit of the function code set, 0x05 becoming 0x85, and means
    // that the request was not carried out.
    if (!booting_ && (r.bytes[1] & EXCEPTION_FLAG) == 0) {
        request_taken_locked(query);
        // The application has answered this request and acted on it; the next frame goes to the
        // bootloader.
        if (reset_request(query)) {
            booting_ = true;
            boot_.restart();
        }
    }
    if (bad_crc_ > 0) {
        --bad_crc_;
        // Inverting the last byte, half of the CRC, is sure to make the check fail.
        r.bytes.back() ^= 0xFF;
    }
    if (short_ > 0) {
        --short_;
        // An 8-byte reply goes out as 6 bytes.
        r.bytes.resize(r.bytes.size() - 2);
    }
    if (late_ > 0) {
        --late_;
        // The line does the waiting after this method returns, so lock_ is not held during the
        // delay.
        r.delay = late_delay_;
    }
    ++replies_;
    return r;
}

void RtuSlave::set_silent(bool silent)
{
    std::lock_guard lock(lock_);
    silent_ = silent;
}

// Replaces whatever is left of an earlier count; 0 ends the fault.
void RtuSlave::bad_crc_replies(int n)
{
    std::lock_guard lock(lock_);
    bad_crc_ = n;
}

void RtuSlave::wrong_address_replies(int n, std::uint8_t address)
{
    std::lock_guard lock(lock_);
    wrong_address_ = n;
    wrong_address_value_ = address;
}

void RtuSlave::short_replies(int n)
{
    std::lock_guard lock(lock_);
    short_ = n;
}

void RtuSlave::late_replies(int n, std::chrono::milliseconds delay)
{
    std::lock_guard lock(lock_);
    late_ = n;
    late_delay_ = delay;
}

void RtuSlave::set_bootloader(std::uint16_t mailbox_address, std::uint16_t mailbox_size)
{
    std::lock_guard lock(lock_);
    boot_.configure(mailbox_address, mailbox_size);
}

void RtuSlave::bootloader_error_replies(bool on)
{
    std::lock_guard lock(lock_);
    boot_.set_error_replies(on);
}

int RtuSlave::frames_refused() const
{
    std::lock_guard lock(lock_);
    return refused_;
}

int RtuSlave::replies() const
{
    std::lock_guard lock(lock_);
    return replies_;
}

bool RtuSlave::in_bootloader() const
{
    std::lock_guard lock(lock_);
    return booting_;
}

int RtuSlave::boot_restarts() const
{
    std::lock_guard lock(lock_);
    return boot_.restarts();
}

int RtuSlave::boot_holds() const
{
    std::lock_guard lock(lock_);
    return boot_.holds();
}

int RtuSlave::boot_blocks() const
{
    std::lock_guard lock(lock_);
    return boot_.blocks();
}

int RtuSlave::boot_refused() const
{
    std::lock_guard lock(lock_);
    return boot_.refused();
}

// Returns a copy made under the lock, as the line's thread may still be adding blocks.
std::vector<std::uint8_t> RtuSlave::received_image() const
{
    std::lock_guard lock(lock_);
    return boot_.image();
}

int RtuSlave::firmware_updates() const
{
    std::lock_guard lock(lock_);
    return updates_;
}

}  // namespace simbus
