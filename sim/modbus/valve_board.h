#pragma once
// A simulated valve-interface board (slave 1): an RTU slave
// (modbus/rtu_slave.h) with the board's holding registers 0..239.
//
// Each valve follows its command (registers 3..6, or the other outputs
// 10..13; register 7 closes them all): a valve driven open or closed reports
// 5 while it travels and then 2 (open) or 1 (closed). The board reports the
// oil-in-basin sensors (134, 135), the air switches (140, 141), the AIF probe
// temperatures (131, 133), asks to be configured (138) until registers 1 and
// 2 are written, register 142 says it has its valves' positions to report
// once it is configured (0 before: the panel then passes no position on), and
// register 143 is 1 while every valve is closed. Register
// 0 := 1 restarts it into its bootloader (mailbox at register 80 unless set
// otherwise). Faults: a valve that does not move, a valve that lost its
// command (status 7 until it is driven again), a restart.

#include "control/boards/vib_registers.h"
#include "modbus/rtu_slave.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace simbus {

struct ValveModel {
    double travel_s = 1.5;    // seconds from closed to open or back
    double time_scale = 1.0;  // model seconds per real second
};

class ValveBoard : public RtuSlave {
public:
    explicit ValveBoard(ValveModel model = {});
    ~ValveBoard() override;
    ValveBoard(const ValveBoard&) = delete;
    ValveBoard& operator=(const ValveBoard&) = delete;

    void advance(std::chrono::duration<double> elapsed) override;

    // A valve driven the other way, with every valve's status when the
    // command came: the order of the panel's commands, however late one looks.
    struct Drive {
        std::uint8_t valve;
        bool open;
        std::array<std::uint16_t, vib::VALVE_COUNT> statuses;
    };
    // The drives from the `first`-th on (counted since the board was made),
    // of the last DRIVES_KEPT; drive_count() is the count so far.
    std::vector<Drive> drives(std::size_t first = 0) const;
    std::size_t drive_count() const;
    static constexpr std::size_t DRIVES_KEPT = 1024;

    // Inputs and faults (any thread).
    void set_oil_in_basin(std::uint8_t vat, std::uint16_t value);  // 1 air, 2 oil
    void set_air_switch(std::uint8_t vat, bool air);
    void set_aif_temperature(std::uint8_t vat, std::uint16_t tenths);
    // Any other read register; a value set in register 142 is held there
    // over the board's own, through restarts.
    void set_register(std::uint16_t reg, std::uint16_t value);
    void stick_valve(std::uint8_t valve, bool stuck);
    void lose_command(std::uint8_t valve);
    // Loses the configuration and every command, as after a power cut.
    void restart();

    // What the board holds (any thread).
    std::uint16_t valve_status(std::uint8_t valve) const;
    bool valve_commanded_open(std::uint8_t valve) const;
    // How many times the valve has come fully open: a valve open only for a
    // moment is seen however late one looks.
    int valve_times_opened(std::uint8_t valve) const;
    std::uint16_t holding(std::uint16_t reg) const;
    bool configured() const;
    int configurations() const;
    int output_writes() const;

private:
    struct Valve {
        bool commanded_open = false;
        double position = 0.0;  // 0 closed .. 1 open
        int times_opened = 0;
        bool stuck = false;
        bool lost = false;
    };

    _modbus_mapping_t* map_locked() override { return map_; }
    void refresh_locked() override;
    void request_taken_locked(const std::uint8_t* query) override;
    void drive_locked(std::uint8_t valve, bool open);
    bool reset_request(const std::uint8_t* query) const override;
    void application_start_locked() override;
    void command_locked(std::uint16_t reg, std::uint16_t value);

    const ValveModel model_;
    _modbus_mapping_t* map_ = nullptr;  // guarded by lock_, as everything below
    std::array<Valve, vib::VALVE_COUNT> valves_{};
    std::deque<Drive> drives_;  // the last DRIVES_KEPT: a fryer may run for days
    std::size_t drive_count_ = 0;
    bool configured_ = false;
    std::optional<std::uint16_t> held_142_;
    int configurations_ = 0;
    int output_writes_ = 0;
};

}  // namespace simbus
