#pragma once
// A simulated heating-control board: an RTU slave (modbus/rtu_slave.h) with
// the board's coil, register and input map, a simple oil-temperature model
// and faults a test can inject.
//
// The board acts on the coils it is given: 18 resets the heat latch, 17 sets
// it, 16 applies the configuration block (the board then echoes register 8
// in input register 16 and clears its "not configured" status bit), 20 takes
// the instant-on time, 21 the mode key, 23 restarts the board into its
// bootloader (mailbox at register 64 unless set otherwise). The relay
// heats while the board is configured, latched and below its set point, at
// the duty cycle of register 13 (scaled by the burner's power); the oil cools
// towards the room otherwise.

#include "modbus/rtu_slave.h"

#include <cstdint>
#include <optional>

namespace simbus {

struct OilModel {
    double heat_per_s = 40.0;    // tenths of a degree F per second at 100 % duty
    double melt_below = 2000.0;  // solid shortening below this (tenths)
    double melt_factor = 2.0;    // the rise while melting is this much faster
    double cool_per_s = 0.002;   // share of the excess over the room lost per second
    double room = 700.0;         // tenths
    double time_scale = 1.0;     // model seconds per real second
};

// Where the heating-control board's bootloader puts its mailbox.
inline constexpr std::uint16_t SIB_MAILBOX_ADDRESS = 64;

class HeatingBoard : public RtuSlave {
public:
    HeatingBoard(std::uint8_t address, OilModel model = {});
    ~HeatingBoard() override;
    HeatingBoard(const HeatingBoard&) = delete;
    HeatingBoard& operator=(const HeatingBoard&) = delete;

    void advance(std::chrono::duration<double> elapsed) override;

    // Faults and inputs (any thread).
    void set_error_word(std::uint16_t bits);
    void set_status_bits(std::uint16_t bits);
    void set_top_off_fault(std::uint16_t value);
    void set_inputs(std::uint32_t bits);  // discrete inputs 0..19
    // Loses the configuration and the latch, as after a power cut.
    void restart();
    void set_temperature(double tenths);
    // The share of the burner's heat that reaches the oil: 1 healthy, less
    // for a weak burner whose oil recovers slowly.
    void set_burner_power(double share);
    // The second (top-off) probe's reading in tenths: fixed at a value (a
    // probe out of the oil reads cold on a hot vat), or, with none, a little
    // below the oil as the factory setting.
    void set_probe_temperature(std::optional<double> tenths);

    // What the board holds (any thread).
    double temperature() const;
    bool configured() const;
    bool relay() const;
    std::uint16_t holding(std::uint16_t reg) const;
    bool coil(std::uint16_t coil) const;
    int configurations() const;     // times the configuration was applied

private:
    _modbus_mapping_t* map_locked() override { return map_; }
    void refresh_locked() override { refresh_inputs_locked(); }
    void request_taken_locked(const std::uint8_t* query) override;
    bool reset_request(const std::uint8_t* query) const override;
    void application_start_locked() override;
    void refresh_inputs_locked();
    void coil_command_locked(std::uint16_t coil, bool on);

    const OilModel model_;
    _modbus_mapping_t* map_ = nullptr;  // guarded by lock_, as everything below
    double temperature_;
    bool configured_ = false;
    bool latched_ = false;
    bool relay_ = false;
    std::uint16_t error_word_ = 0;
    std::uint16_t status_bits_ = 0;
    std::uint16_t top_off_ = 0;
    std::uint32_t inputs_ = 0;
    int configurations_ = 0;
    double burner_power_ = 1.0;
    std::optional<double> probe_;
};

}  // namespace simbus
