#pragma once
// The fryer's two serial ports inside an install root, as the simulated
// fryer gives them to a controller: the console at <root>/dev/ttySTM0 and
// the RS-485 line at <root>/dev/ttySTM2 with both heating-control boards
// (slaves 0x10 and 0x11) and the valve-interface board (slave 1) on it.

#include "modbus/heating_board.h"
#include "modbus/modbus_line.h"
#include "modbus/valve_board.h"

#include <array>
#include <memory>
#include <string>

namespace simbus {

class SerialPorts {
public:
    explicit SerialPorts(const std::string& root, OilModel model = {}, ValveModel valves = {});
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    Line& line() { return line_; }
    HeatingBoard& heating_board(int vat) { return *boards_[vat]; }
    ValveBoard& valve_board() { return *valve_board_; }

private:
    Console console_;
    Line line_;
    std::array<std::shared_ptr<HeatingBoard>, 2> boards_;
    std::shared_ptr<ValveBoard> valve_board_;
};

}  // namespace simbus
