/*
 * Keeps the register image of a simulated valve board and the valves behind it. A request handed
 * to request_taken_locked becomes a valve command or marks the board configured, advance() moves
 * the valves as time passes, and refresh_locked() then rewrites the registers that follow from
 * that state. Tests reach the same state from other threads through the setters and getters. All
 * of it is shared under lock_: the public methods take it, while functions ending in _locked
 * expect the caller to hold it.
 */
#include "modbus/valve_board.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <stdexcept>

namespace simbus {

namespace {

constexpr std::uint8_t FN_WRITE_SINGLE = 6;
constexpr std::uint8_t FN_WRITE_MULTIPLE = 16;
constexpr std::uint16_t VERSION[vib::VERSION_WORDS] = {2, 1, 7};
constexpr std::uint16_t ROOM_AIF = 700;  // tenths of a degree F
constexpr std::uint16_t VALVE_DATA = 1;  // register 142: the valves' positions are reported

// Modbus sends 16-bit fields high byte first: the bytes 0x01 0x02 give 258.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

ValveBoard::ValveBoard(ValveModel model) : RtuSlave(vib::SLAVE, boot::VIB_MAILBOX_ADDRESS), model_(model)
{
    // Only holding registers are mapped, starting at address 0, so a register's number is also its
    // index in tab_registers. The other three tables have no entries.
    map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, vib::IMAGE_REGISTERS, 0, 0);
    if (map_ == nullptr)
        throw std::runtime_error("modbus_mapping_new");
    std::lock_guard lock(lock_);
    std::uint16_t* r = map_->tab_registers;
    r[vib::REG_AIF_TEMP_RIGHT] = ROOM_AIF;
    r[vib::REG_AIF_TEMP_LEFT] = ROOM_AIF;
    // A filled fryer: both oil sensors are in oil.
    r[vib::REG_OIB_RIGHT] = vib::OIB_OIL;
    r[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    r[vib::REG_AIR_SWITCH_LEFT] = 1;
    r[vib::REG_AIR_SWITCH_RIGHT] = 1;
    // Derives the remaining registers from the initial state, so the first read already finds
    // closed valves and a board asking to be configured.
    refresh_locked();
}

ValveBoard::~ValveBoard() { modbus_mapping_free(map_); }

// Recomputes the registers that follow from valves_, configured_ and held_142_. A value put into
// one of them from elsewhere lasts only until the next refresh.
void ValveBoard::refresh_locked()
{
    std::uint16_t* r = map_->tab_registers;
    bool all_closed = true;
    for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v) {
        const Valve& valve = valves_[v];
        std::uint16_t status = vib::VALVE_MOVING;
        // A lost command hides the position. Otherwise the two ends are met exactly, because
        // advance() clamps the position to 0..1, and anything between them reports as moving.
        if (valve.lost)
            status = vib::VALVE_REDRIVE;
        else if (valve.position <= 0.0)
            status = vib::VALVE_CLOSED;
        else if (valve.position >= 1.0)
            status = vib::VALVE_OPEN;
        r[vib::REG_VALVE_STATUS + v] = status;
        all_closed = all_closed && status == vib::VALVE_CLOSED;
    }
    r[vib::REG_ALL_CLOSED] = all_closed ? 1 : 0;
    r[vib::REG_CONFIG_REQUEST] = configured_ ? 0 : 1;
    // A value held by set_register wins over the board's own, which follows configured_.
    r[vib::REG_142] = held_142_.value_or(configured_ ? VALVE_DATA : 0);
    for (std::uint16_t i = 0; i < vib::VERSION_WORDS; ++i)
        r[vib::REG_VERSION + i] = VERSION[i];
}

void ValveBoard::command_locked(std::uint16_t reg, std::uint16_t value)
{
    // In both output ranges the offset from the first register is the valve's index, so with
    // commands at 3..6 a write to 5 drives valve 2. The value 1 opens and any other value closes,
    // whereas the close-all register acts only on 1.
    if (reg >= vib::REG_VALVE_COMMAND && reg < vib::REG_VALVE_COMMAND + vib::VALVE_COUNT) {
        drive_locked(static_cast<std::uint8_t>(reg - vib::REG_VALVE_COMMAND), value == 1);
    } else if (reg >= vib::REG_VALVE_OTHER && reg < vib::REG_VALVE_OTHER + vib::VALVE_COUNT) {
        drive_locked(static_cast<std::uint8_t>(reg - vib::REG_VALVE_OTHER), value == 1);
    } else if (reg == vib::REG_CLOSE_ALL && value == 1) {
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            drive_locked(v, false);
    }
}

void ValveBoard::drive_locked(std::uint8_t valve, bool open)
{
    Valve& v = valves_[valve];
    // Only a change of direction is logged. A repeated command adds no drive but still clears lost
    // below.
    if (v.commanded_open != open) {
        Drive d{valve, open, {}};
        // The statuses come from the image as last refreshed, so they show the valves before this
        // command took effect. Drives made by one close-all share the same statuses.
        for (std::uint8_t i = 0; i < vib::VALVE_COUNT; ++i)
            d.statuses[i] = map_->tab_registers[vib::REG_VALVE_STATUS + i];
        drives_.push_back(d);
        // Keeps counting when old entries are dropped, which lets drives() work out the number of
        // the oldest one kept.
        ++drive_count_;
        if (drives_.size() > DRIVES_KEPT)
            drives_.pop_front();
    }
    v.commanded_open = open;
    v.lost = false;
}

std::vector<ValveBoard::Drive> ValveBoard::drives(std::size_t first) const
{
    std::lock_guard lock(lock_);
    // After 1500 drives with 1024 kept, the oldest has number 476. Then first = 500 skips 24
    // entries, first = 100 skips none, and first = 2000 is cut to 1024, giving an empty list.
    const std::size_t oldest = drive_count_ - drives_.size();
    const std::size_t skip = std::min(drives_.size(), first > oldest ? first - oldest : 0);
    return {drives_.begin() + static_cast<std::ptrdiff_t>(skip), drives_.end()};
}

std::size_t ValveBoard::drive_count() const
{
    std::lock_guard lock(lock_);
    return drive_count_;
}

void ValveBoard::request_taken_locked(const std::uint8_t* query)
{
    // The query holds the slave address in byte 0, the function in byte 1, the start register in
    // bytes 2 and 3, and in bytes 4 and 5 the value (function 6) or the register count (function
    // 16).
    const std::uint16_t start = be16(query + 2);
    if (query[1] == FN_WRITE_SINGLE) {
        // Counts each single write passed here, whichever register it names. Valves are driven
        // from this branch alone; a block write does not reach command_locked.
        ++output_writes_;
        command_locked(start, be16(query + 4));
    } else if (query[1] == FN_WRITE_MULTIPLE && start <= vib::REG_ENERGY_TYPE &&
               start + be16(query + 4) > vib::REG_RETURN_VALVES) {
        // Reached when the block starts at or below REG_ENERGY_TYPE and its last register is
        // REG_RETURN_VALVES or later. The sum is computed as int, so it does not wrap at 65535.
        configured_ = true;
        ++configurations_;
    }
    // Shows the new state at once and restores derived registers the request may have overwritten.
    refresh_locked();
}

bool ValveBoard::reset_request(const std::uint8_t* query) const
{
    // Only a single write of exactly 1 counts as a reset; a block write covering the register does
    // not.
    return query[1] == FN_WRITE_SINGLE && be16(query + 2) == vib::REG_RESET && be16(query + 4) == 1;
}

void ValveBoard::application_start_locked()
{
    configured_ = false;
    // Clears the reset command, which would otherwise still read as 1 after the start. The valves
    // keep their positions and commands here.
    map_->tab_registers[vib::REG_RESET] = 0;
    refresh_locked();
}

void ValveBoard::advance(std::chrono::duration<double> elapsed)
{
    std::lock_guard lock(lock_);
    // The step is a share of the full travel: 0.75 s at scale 1 with a travel of 1.5 s gives 0.5,
    // so a closed valve is open after two such calls.
    const double step = elapsed.count() * model_.time_scale / model_.travel_s;
    for (auto& v : valves_) {
        // A stuck or lost valve stays where it is, whatever its command says.
        if (v.stuck || v.lost)
            continue;
        const double was = v.position;
        v.position = v.commanded_open ? std::min(1.0, v.position + step) : std::max(0.0, v.position - step);
        // Counts the arrival at fully open, not each call during which the valve stays open.
        if (was < 1.0 && v.position >= 1.0)
            ++v.times_opened;
    }
    refresh_locked();
}

void ValveBoard::set_oil_in_basin(std::uint8_t vat, std::uint16_t value)
{
    // Vat 1 is the right-hand one; any other number selects the left.
    set_register(vat == 1 ? vib::REG_OIB_RIGHT : vib::REG_OIB_LEFT, value);
}

void ValveBoard::set_air_switch(std::uint8_t vat, bool air)
{
    set_register(vat == 1 ? vib::REG_AIR_SWITCH_RIGHT : vib::REG_AIR_SWITCH_LEFT, air ? 1 : 0);
}

void ValveBoard::set_aif_temperature(std::uint8_t vat, std::uint16_t tenths)
{
    set_register(vat == 1 ? vib::REG_AIF_TEMP_RIGHT : vib::REG_AIF_TEMP_LEFT, tenths);
}

void ValveBoard::set_register(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(lock_);
    // Remembered separately because the next refresh would overwrite the plain register.
    if (reg == vib::REG_142)
        held_142_ = value;
    if (reg < vib::IMAGE_REGISTERS)
        map_->tab_registers[reg] = value;
}

void ValveBoard::stick_valve(std::uint8_t valve, bool stuck)
{
    std::lock_guard lock(lock_);
    valves_.at(valve).stuck = stuck;
}

void ValveBoard::lose_command(std::uint8_t valve)
{
    std::lock_guard lock(lock_);
    // commanded_open is left alone, so driving the valve the same way again clears the fault
    // without logging a drive.
    valves_.at(valve).lost = true;
    refresh_locked();
}

void ValveBoard::restart()
{
    std::lock_guard lock(lock_);
    // Set directly rather than through drive_locked, so a restart logs no drives. Open valves then
    // travel closed in later advance() calls, unless stuck or lost.
    for (auto& v : valves_)
        v.commanded_open = false;
    application_start_locked();
}

std::uint16_t ValveBoard::valve_status(std::uint8_t valve) const
{
    std::lock_guard lock(lock_);
    return map_->tab_registers[vib::REG_VALVE_STATUS + valve];
}

bool ValveBoard::valve_commanded_open(std::uint8_t valve) const
{
    std::lock_guard lock(lock_);
    return valves_.at(valve).commanded_open;
}

int ValveBoard::valve_times_opened(std::uint8_t valve) const
{
    std::lock_guard lock(lock_);
    return valves_.at(valve).times_opened;
}

std::uint16_t ValveBoard::holding(std::uint16_t reg) const
{
    std::lock_guard lock(lock_);
    // A register outside the image reads as 0.
    return reg < vib::IMAGE_REGISTERS ? map_->tab_registers[reg] : 0;
}

bool ValveBoard::configured() const
{
    std::lock_guard lock(lock_);
    return configured_;
}

int ValveBoard::configurations() const
{
    std::lock_guard lock(lock_);
    return configurations_;
}

int ValveBoard::output_writes() const
{
    std::lock_guard lock(lock_);
    return output_writes_;
}

}  // namespace simbus
