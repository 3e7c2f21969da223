/*
 * Creates the console and the RS-485 line, attaches both heating boards and the valve board, and
 * starts the line last because its thread reads the slave list without a lock.
 */
#include "modbus/serial_ports.h"

#include "control/boards/sib_registers.h"

namespace simbus {

SerialPorts::SerialPorts(const std::string& root, OilModel model, ValveModel valves)
    : console_(root + "/dev/ttySTM0"), line_(root + "/dev/ttySTM2")
{
    for (std::size_t vat = 0; vat < boards_.size(); ++vat) {
        boards_[vat] = std::make_shared<HeatingBoard>(static_cast<std::uint8_t>(sib::SLAVE_BASE + vat), model);
        line_.attach(boards_[vat]);
    }
    valve_board_ = std::make_shared<ValveBoard>(valves);
    line_.attach(valve_board_);
    line_.start();
}

}  // namespace simbus
