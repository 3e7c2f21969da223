#pragma once
// A simulated heating-control board: a Modbus RTU slave built on libmodbus
// (an implementation of the protocol independent of the controller's) with
// the board's coil, register and input map, a simple oil-temperature model
// and faults a test can inject.
//
// The board acts on the coils it is given: 18 resets the heat latch, 17 sets
// it, 16 applies the configuration block (the board then echoes register 8
// in input register 16 and clears its "not configured" status bit), 20 takes
// the instant-on time, 21 the mode key, 23 restarts the board. The relay
// heats while the board is configured, latched and below its set point, at
// the duty cycle of register 13; the oil cools towards the room otherwise.

#include "modbus/modbus_line.h"

#include <cstdint>
#include <mutex>

struct _modbus;
struct _modbus_mapping_t;

namespace simbus {

struct OilModel {
    double heat_per_s = 40.0;    // tenths of a degree F per second at 100 % duty
    double melt_below = 2000.0;  // solid shortening below this (tenths)
    double melt_factor = 2.0;    // the rise while melting is this much faster
    double cool_per_s = 0.002;   // share of the excess over the room lost per second
    double room = 700.0;         // tenths
    double time_scale = 1.0;     // model seconds per real second
};

class HeatingBoard : public Slave {
public:
    HeatingBoard(std::uint8_t address, OilModel model = {});
    ~HeatingBoard() override;
    HeatingBoard(const HeatingBoard&) = delete;
    HeatingBoard& operator=(const HeatingBoard&) = delete;

    std::uint8_t address() const override { return address_; }
    std::optional<Reply> handle(const Bytes& frame) override;
    void advance(std::chrono::duration<double> elapsed) override;

    // Faults and inputs (any thread).
    void set_error_word(std::uint16_t bits);
    void set_status_bits(std::uint16_t bits);
    void set_top_off_fault(std::uint16_t value);
    void set_inputs(std::uint32_t bits);  // discrete inputs 0..19
    void set_silent(bool silent);
    void bad_crc_replies(int n);
    void wrong_address_replies(int n, std::uint8_t address);
    void short_replies(int n);
    void late_replies(int n, std::chrono::milliseconds delay);
    // Loses the configuration and the latch, as after a power cut.
    void restart();
    void set_temperature(double tenths);

    // What the board holds (any thread).
    double temperature() const;
    bool configured() const;
    bool relay() const;
    std::uint16_t holding(std::uint16_t reg) const;
    bool coil(std::uint16_t coil) const;
    int configurations() const;     // times the configuration was applied
    int frames_refused() const;     // frames libmodbus rejected (CRC, length)
    int replies() const;

private:
    void refresh_inputs_locked();
    void coil_command_locked(std::uint16_t coil, bool on);

    const std::uint8_t address_;
    const OilModel model_;
    mutable std::mutex lock_;  // guards everything below
    _modbus* ctx_ = nullptr;
    _modbus_mapping_t* map_ = nullptr;
    int request_end_ = -1;  // the line writes requests here and reads replies
    double temperature_;
    bool configured_ = false;
    bool latched_ = false;
    bool relay_ = false;
    std::uint16_t error_word_ = 0;
    std::uint16_t status_bits_ = 0;
    std::uint16_t top_off_ = 0;
    std::uint32_t inputs_ = 0;
    bool silent_ = false;
    int bad_crc_ = 0;
    int wrong_address_ = 0;
    std::uint8_t wrong_address_value_ = 0;
    int short_ = 0;
    int late_ = 0;
    std::chrono::milliseconds late_delay_{0};
    int configurations_ = 0;
    int refused_ = 0;
    int replies_ = 0;
};

}  // namespace simbus
