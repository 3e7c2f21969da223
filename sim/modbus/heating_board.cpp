#include "modbus/heating_board.h"

#include "control/sib_registers.h"

#include <modbus/modbus-rtu.h>
#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace simbus {

namespace {

constexpr std::uint16_t COIL_ON = 0xFF00;
constexpr std::uint8_t FN_WRITE_SINGLE_COIL = 5;
constexpr std::uint8_t EXCEPTION_FLAG = 0x80;
constexpr std::uint32_t BYTE_TIMEOUT_US = 20000;
constexpr std::uint32_t INDICATION_TIMEOUT_US = 200000;
constexpr double PROBE_OFFSET = 15.0;  // the second sensor reads a little lower
constexpr double HOTTEST = 5000.0;
constexpr std::uint16_t VERSION[sib::VERSION_WORDS] = {1, 4, 2};
constexpr double PERCENT = 100.0;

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

HeatingBoard::HeatingBoard(std::uint8_t address, OilModel model)
    : address_(address), model_(model), temperature_(model.room)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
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
    map_ = modbus_mapping_new_start_address(0, sib::COIL_COUNT, 0, sib::DISCRETE_INPUTS, 0, sib::HOLDING_REGISTERS, 0,
                                            sib::INPUT_REGISTERS);
    if (map_ == nullptr)
        throw std::runtime_error("modbus_mapping_new");
    std::lock_guard lock(lock_);
    refresh_inputs_locked();
}

HeatingBoard::~HeatingBoard()
{
    const int s = modbus_get_socket(ctx_);
    modbus_set_socket(ctx_, -1);
    ::close(s);
    ::close(request_end_);
    modbus_mapping_free(map_);
    modbus_free(ctx_);
}

std::optional<Reply> HeatingBoard::handle(const Bytes& frame)
{
    std::lock_guard lock(lock_);
    // Each frame on its own: nothing left over from a frame libmodbus refused.
    const int s = modbus_get_socket(ctx_);
    const int flags = ::fcntl(s, F_GETFL);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    drain(s);
    ::fcntl(s, F_SETFL, flags);
    drain(request_end_);

    if (::write(request_end_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        return std::nullopt;
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(ctx_, query);
    if (length <= 0) {
        ++refused_;
        return std::nullopt;
    }
    if (silent_)
        return std::nullopt;
    refresh_inputs_locked();
    if (wrong_address_ > 0) {
        --wrong_address_;
        query[0] = wrong_address_value_;
    }
    if (modbus_reply(ctx_, query, length, map_) < 0)
        return std::nullopt;
    Bytes reply = drain(request_end_);
    if (reply.size() < 2)
        return std::nullopt;
    if (query[1] == FN_WRITE_SINGLE_COIL && (reply[1] & EXCEPTION_FLAG) == 0) {
        const auto coil = static_cast<std::uint16_t>(query[2] << 8 | query[3]);
        coil_command_locked(coil, (query[4] << 8 | query[5]) == COIL_ON);
    }
    Reply r{std::move(reply), std::chrono::milliseconds(0)};
    if (bad_crc_ > 0) {
        --bad_crc_;
        r.bytes.back() ^= 0xFF;
    }
    if (short_ > 0) {
        --short_;
        r.bytes.resize(r.bytes.size() - 2);
    }
    if (late_ > 0) {
        --late_;
        r.delay = late_delay_;
    }
    ++replies_;
    return r;
}

void HeatingBoard::coil_command_locked(std::uint16_t coil, bool on)
{
    std::uint16_t* holding = map_->tab_registers;
    switch (coil) {
    case sib::COIL_APPLY_CONFIG:
        if (on) {
            configured_ = true;
            ++configurations_;
        }
        break;
    case sib::COIL_LATCH_SET:
        if (on)
            latched_ = true;
        break;
    case sib::COIL_LATCH_RESET:
        if (on)
            latched_ = false;
        break;
    case sib::COIL_INSTANT_ON:
        map_->tab_input_registers[sib::IN_INSTANT_ON] = holding[sib::REG_INSTANT_ON];
        break;
    case sib::COIL_RESET:
        if (on) {
            std::fill_n(holding, sib::HOLDING_REGISTERS, 0);
            std::fill_n(map_->tab_bits, sib::COIL_COUNT, 0);
            configured_ = false;
            latched_ = false;
            relay_ = false;
        }
        break;
    default:
        break;
    }
    refresh_inputs_locked();
}

void HeatingBoard::refresh_inputs_locked()
{
    std::uint16_t* in = map_->tab_input_registers;
    in[sib::IN_TOP_OFF_FAULT] = top_off_;
    in[sib::IN_TEMPERATURE] = static_cast<std::uint16_t>(temperature_);
    in[sib::IN_PROBE_TEMPERATURE] = static_cast<std::uint16_t>(std::max(0.0, temperature_ - PROBE_OFFSET));
    in[sib::IN_ERROR_WORD] = error_word_;
    std::uint16_t status = status_bits_;
    if (relay_)
        status |= sib::ST_HEAT_RELAY;
    if (!configured_)
        status |= sib::ST_UNCONFIGURED;
    in[sib::IN_STATUS_WORD] = status;
    in[sib::IN_CONFIG_ECHO] = configured_ ? map_->tab_registers[sib::REG_CONFIG_ECHOED] : 0;
    for (std::uint16_t i = 0; i < sib::VERSION_WORDS; ++i)
        in[sib::IN_VERSION + i] = VERSION[i];
    for (std::uint16_t i = 0; i < sib::DISCRETE_INPUTS; ++i)
        map_->tab_input_bits[i] = static_cast<std::uint8_t>((inputs_ >> i) & 1u);
}

void HeatingBoard::advance(std::chrono::duration<double> elapsed)
{
    std::lock_guard lock(lock_);
    const double dt = elapsed.count() * model_.time_scale;
    const std::uint16_t set_point = map_->tab_registers[sib::REG_SET_POINT];
    const std::uint16_t duty = std::min<std::uint16_t>(map_->tab_registers[sib::REG_DUTY_CYCLE], 100);
    relay_ = configured_ && latched_ && duty > 0 && temperature_ < set_point;
    if (relay_) {
        const double factor = temperature_ < model_.melt_below ? model_.melt_factor : 1.0;
        temperature_ = std::min(HOTTEST, temperature_ + model_.heat_per_s * duty / PERCENT * factor * dt);
    } else {
        temperature_ -= (temperature_ - model_.room) * std::min(1.0, model_.cool_per_s * dt);
    }
    refresh_inputs_locked();
}

void HeatingBoard::set_error_word(std::uint16_t bits)
{
    std::lock_guard lock(lock_);
    error_word_ = bits;
    refresh_inputs_locked();
}

void HeatingBoard::set_status_bits(std::uint16_t bits)
{
    std::lock_guard lock(lock_);
    status_bits_ = bits;
    refresh_inputs_locked();
}

void HeatingBoard::set_top_off_fault(std::uint16_t value)
{
    std::lock_guard lock(lock_);
    top_off_ = value;
    refresh_inputs_locked();
}

void HeatingBoard::set_inputs(std::uint32_t bits)
{
    std::lock_guard lock(lock_);
    inputs_ = bits;
    refresh_inputs_locked();
}

void HeatingBoard::set_silent(bool silent)
{
    std::lock_guard lock(lock_);
    silent_ = silent;
}

void HeatingBoard::bad_crc_replies(int n)
{
    std::lock_guard lock(lock_);
    bad_crc_ = n;
}

void HeatingBoard::wrong_address_replies(int n, std::uint8_t address)
{
    std::lock_guard lock(lock_);
    wrong_address_ = n;
    wrong_address_value_ = address;
}

void HeatingBoard::short_replies(int n)
{
    std::lock_guard lock(lock_);
    short_ = n;
}

void HeatingBoard::late_replies(int n, std::chrono::milliseconds delay)
{
    std::lock_guard lock(lock_);
    late_ = n;
    late_delay_ = delay;
}

void HeatingBoard::restart()
{
    std::lock_guard lock(lock_);
    coil_command_locked(sib::COIL_RESET, true);
}

void HeatingBoard::set_temperature(double tenths)
{
    std::lock_guard lock(lock_);
    temperature_ = tenths;
    refresh_inputs_locked();
}

double HeatingBoard::temperature() const
{
    std::lock_guard lock(lock_);
    return temperature_;
}

bool HeatingBoard::configured() const
{
    std::lock_guard lock(lock_);
    return configured_;
}

bool HeatingBoard::relay() const
{
    std::lock_guard lock(lock_);
    return relay_;
}

std::uint16_t HeatingBoard::holding(std::uint16_t reg) const
{
    std::lock_guard lock(lock_);
    return reg < sib::HOLDING_REGISTERS ? map_->tab_registers[reg] : 0;
}

bool HeatingBoard::coil(std::uint16_t coil) const
{
    std::lock_guard lock(lock_);
    return coil < sib::COIL_COUNT && map_->tab_bits[coil] != 0;
}

int HeatingBoard::configurations() const
{
    std::lock_guard lock(lock_);
    return configurations_;
}

int HeatingBoard::frames_refused() const
{
    std::lock_guard lock(lock_);
    return refused_;
}

int HeatingBoard::replies() const
{
    std::lock_guard lock(lock_);
    return replies_;
}

}  // namespace simbus
