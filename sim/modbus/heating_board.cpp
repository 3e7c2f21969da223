/*
 * Keeps a heating-control board's state in a libmodbus mapping and a few fields. The base class
 * lets libmodbus store the controller's writes in the mapping; a single-coil write is then also
 * carried out as a command, while a register write waits there until a command or advance() uses
 * it. advance() moves the relay and the oil temperature on, and refresh_inputs_locked() derives
 * the input registers and discrete inputs from the fields. Methods ending in _locked expect lock_
 * to be held; the public ones take it, and it is not recursive.
 */
#include "modbus/heating_board.h"

#include "control/boards/sib_registers.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <stdexcept>

namespace simbus {

namespace {

constexpr std::uint16_t COIL_ON = 0xFF00;
constexpr std::uint8_t FN_WRITE_SINGLE_COIL = 5;
constexpr double PROBE_OFFSET = 15.0;  // the second sensor reads a little lower
constexpr double HOTTEST = 5000.0;
constexpr std::uint16_t VERSION[sib::VERSION_WORDS] = {1, 4, 2};
constexpr double PERCENT = 100.0;

// The high byte comes first, as Modbus sends it: FF 00 gives 0xFF00, the value of COIL_ON.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

HeatingBoard::HeatingBoard(std::uint8_t address, OilModel model)
    : RtuSlave(address, SIB_MAILBOX_ADDRESS), model_(model), temperature_(model.room)
{
    // Each table starts at address 0, so the sib constants index the tab_ arrays directly.
    map_ = modbus_mapping_new_start_address(0, sib::COIL_COUNT, 0, sib::DISCRETE_INPUTS, 0, sib::HOLDING_REGISTERS, 0,
                                            sib::INPUT_REGISTERS);
    if (map_ == nullptr)
        throw std::runtime_error("modbus_mapping_new");
    std::lock_guard lock(lock_);
    refresh_inputs_locked();
}

HeatingBoard::~HeatingBoard() { modbus_mapping_free(map_); }

void HeatingBoard::request_taken_locked(const std::uint8_t* query)
{
    // Bytes 2 and 3 hold the coil, 4 and 5 its value. Coils written with another function change
    // their stored bits but trigger no command.
    if (query[1] == FN_WRITE_SINGLE_COIL)
        coil_command_locked(be16(query + 2), be16(query + 4) == COIL_ON);
}

bool HeatingBoard::reset_request(const std::uint8_t* query) const
{
    return query[1] == FN_WRITE_SINGLE_COIL && be16(query + 2) == sib::COIL_RESET && be16(query + 4) == COIL_ON;
}

void HeatingBoard::application_start_locked()
{
    coil_command_locked(sib::COIL_RESET, true);
}

// An off value does nothing except for the instant-on coil, which acts on either value.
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
        // Copied on command, so a later write to the holding register does not show here until the
        // coil is written again.
        map_->tab_input_registers[sib::IN_INSTANT_ON] = holding[sib::REG_INSTANT_ON];
        break;
    case sib::COIL_RESET:
        if (on) {
            // The set point and duty cycle go back to 0 with the rest. The oil temperature, the
            // injected faults and the configuration count stay, as a restart does not change them.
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
    // With no fixed value, oil at 700 reads 685 here. Oil at 10 would give -5, which is held at 0
    // because a negative double has no defined conversion to an unsigned type.
    in[sib::IN_PROBE_TEMPERATURE] =
        static_cast<std::uint16_t>(std::max(0.0, probe_.value_or(temperature_ - PROBE_OFFSET)));
    in[sib::IN_ERROR_WORD] = error_word_;
    // The injected bits are combined with the derived ones, so a test can add status bits but
    // cannot hide the relay or the missing configuration.
    std::uint16_t status = status_bits_;
    if (relay_)
        status |= sib::ST_HEAT_RELAY;
    if (!configured_)
        status |= sib::ST_UNCONFIGURED;
    in[sib::IN_STATUS_WORD] = status;
    in[sib::IN_CONFIG_ECHO] = configured_ ? map_->tab_registers[sib::REG_CONFIG_ECHOED] : 0;
    for (std::uint16_t i = 0; i < sib::VERSION_WORDS; ++i)
        in[sib::IN_VERSION + i] = VERSION[i];
    // Bit i becomes discrete input i: a value of 5 sets inputs 0 and 2.
    for (std::uint16_t i = 0; i < sib::DISCRETE_INPUTS; ++i)
        map_->tab_input_bits[i] = static_cast<std::uint8_t>((inputs_ >> i) & 1u);
}

void HeatingBoard::advance(std::chrono::duration<double> elapsed)
{
    std::lock_guard lock(lock_);
    const double dt = elapsed.count() * model_.time_scale;
    const std::uint16_t set_point = map_->tab_registers[sib::REG_SET_POINT];
    const std::uint16_t duty = std::min<std::uint16_t>(map_->tab_registers[sib::REG_DUTY_CYCLE], 100);
    // Decided from the temperature before this step, and kept until the next one.
    relay_ = configured_ && latched_ && duty > 0 && temperature_ < set_point;
    // With the default model, oil at 700, full burner power, 50 % duty and a step of 0.01 s, the
    // rise is 40 * 0.5 * 2 * 0.01 = 0.4 tenths.
    if (relay_) {
        const double factor = temperature_ < model_.melt_below ? model_.melt_factor : 1.0;
        // The board's thermostat switches the burner off at the set point,
        // however long this step is (a late step on a loaded machine).
        temperature_ = std::min({HOTTEST, static_cast<double>(set_point),
                                 temperature_ + model_.heat_per_s * burner_power_ * duty / PERCENT * factor * dt});
    } else {
        // Oil at 1700 in a room at 700 loses 1000 * 0.002 = 2 tenths in one second. The limit of
        // 1.0 keeps a long step from overshooting the room temperature.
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

// Has the effect of the reset coil on the application's state, but does not enter the bootloader
// as the controller's request does.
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

void HeatingBoard::set_burner_power(double share)
{
    std::lock_guard lock(lock_);
    burner_power_ = std::clamp(share, 0.0, 1.0);
}

void HeatingBoard::set_probe_temperature(std::optional<double> tenths)
{
    std::lock_guard lock(lock_);
    probe_ = tenths;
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
    // The bit as last stored, not the state it led to: the latch-set coil can still read on after
    // the latch was reset.
    return coil < sib::COIL_COUNT && map_->tab_bits[coil] != 0;
}

int HeatingBoard::configurations() const
{
    std::lock_guard lock(lock_);
    return configurations_;
}

}  // namespace simbus
