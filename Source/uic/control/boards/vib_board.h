#pragma once
// The valve-interface board (VIB) object: the only code that addresses the
// board (slave 1). It polls registers 120..146, writes the board's
// configuration and outputs when other objects ask, publishes valve-status
// events for the filtration machines, watches for valves left open and for
// the AIF probe, recovers the board after a restart or a communication
// failure and carries out the board's firmware transfer. The oil-in-basin
// monitors of both vats live in the same unit (oil_in_basin.cpp).
//
// Other objects call the functions below from their own threads: requests
// are events that carry their requester; the register image and the flags
// the getters read are atomics. Temperatures are tenths of a degree F.

#include "control/boards/board_signals.h"
#include "control/boards/modbus_board.h"
#include "control/boards/modbus_client.h"
#include "control/boards/vib_registers.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

// Start, stop, configuration and transfer requests (658, 661, 663, 668).
struct VibControlEvent : QEvt {
    QActive* requester;
};
static_assert(qf::PoolEvent<VibControlEvent>);

// One output write (659): register, value and the requester of the answer 660.
struct VibOutputEvent : QEvt {
    std::uint16_t reg;
    std::uint16_t value;
    QActive* requester;
};
static_assert(qf::PoolEvent<VibOutputEvent>);

// Published with 232 once for each vat when the board stops answering.
struct VibCommFailEvent : QEvt {
    std::uint32_t vat;
};
static_assert(qf::PoolEvent<VibCommFailEvent>);

// Outputs of VIB_OutputDrive.
inline constexpr std::uint8_t VIB_OUTPUT_DRAIN = 0;  // outputs 0..3: valves 0..3
inline constexpr std::uint8_t VIB_OUTPUT_CLOSE_ALL = 4;
inline constexpr std::uint8_t VIB_OUTPUT_OTHER_FIRST = 5;  // 5..8: the valves' other outputs
inline constexpr std::uint8_t VIB_OUTPUT_OIB_RIGHT = 9;    // oil-in-basin monitor of vat 1
inline constexpr std::uint8_t VIB_OUTPUT_OIB_LEFT = 10;    // of vat 0
inline constexpr std::uint8_t VIB_OUTPUT_COUNT = 11;

inline constexpr std::uint16_t VIB_POLL_TICKS = 50;
inline constexpr std::uint16_t VIB_SETTLE_TICKS = 150;
inline constexpr std::uint8_t VIB_RETRIES = 10;
inline constexpr std::size_t VIB_DEFER_DEPTH = 32;
inline constexpr std::size_t VIB_VALVE_ERROR_CODES = 8;  // the bytes of VALVE_ERROR_FLAGS

// What the object and its oil-in-basin monitors ask of the vat managers, the
// filtration machines, the screens, the error manager, the CAN messages,
// the clock and the heating-control boards. The defaults call them by name;
// tests put their own in place.
struct VibServices {
    std::uint8_t (*vat_state)(std::uint8_t vat);
    void (*energy_type_error)(std::uint8_t vat);
    void (*drain_valve_open_error)(std::uint8_t vat);
    std::uint8_t (*filter_active_vat)();  // FIB_NO_VAT: none
    std::uint32_t (*filter_status)();
    std::uint32_t (*filter_main_state)();
    std::uint8_t (*any_valve_error)();
    void (*valve_error_set)(std::uint8_t code, std::uint8_t publish);
    void (*valve_error_reset)(std::uint8_t code);
    void (*duplicate_unit_clear)();
    std::uint16_t (*top_off_alarm)(std::uint8_t vat);
    void (*error_set)(std::uint32_t id, std::uint32_t kind);
    void (*error_clear)(std::uint32_t id, std::uint32_t kind);
    void (*lon_alarm)(std::uint8_t code, std::uint8_t vat, std::uint8_t on);
    void (*vib_state_send)();
    void (*fib_reset_send)(std::uint8_t value);
    void (*port_reopen)();
    // The oil-in-basin monitors.
    int (*vat_temperature)(std::uint8_t vat);  // whole degrees F
    int (*lane_cook_temperature)(std::uint8_t vat);  // of the vat's heating lane product, 0 when none
    std::uint8_t (*set_point_restored)(std::uint8_t vat);
    std::uint8_t (*melt_skipped)(std::uint8_t vat);
    void (*oib_sensor_fail)(std::uint8_t vat);
    void (*oil_level_fault_set)(std::uint8_t vat);
    std::uint16_t (*e65_delay_get)(std::uint8_t vat);
    void (*e65_delay_reset)(std::uint8_t vat);
    void (*duty_cycle_write)(std::uint8_t vat, std::uint16_t percent);
};
// nullptr: the defaults again.
void VIB_setServices(const VibServices* services);
const VibServices& VIB_services();

class VibBoard : public ModbusBoard<VibBoard, VibControlEvent, VIB_DEFER_DEPTH> {
public:
    // Registers itself as the program's object (VIB_getAO) while it lives.
    explicit VibBoard(QpModbusClient* client);
    ~VibBoard();

    // What the VIB_* functions use; any thread.
    std::uint16_t imageGet(std::uint16_t reg) const { return reg < image_.size() ? image_[reg].load() : 0; }
    void imageSet(std::uint16_t reg, std::uint16_t value)
    {
        if (reg < image_.size())
            image_[reg].store(value);
    }
    std::uint8_t valveCommandGet(std::uint8_t valve) const { return valveCommand_[valve].load(); }
    void valveCommandSet(std::uint8_t valve, std::uint8_t on) { valveCommand_[valve].store(on); }
    std::uint8_t e37FlagGet() const { return aifFault_.load(); }
    void e37FlagClear();
    std::uint8_t boardMissingGet() const { return boardMissing_.load(); }
    std::uint8_t status642Get() const { return status642_.load(); }
    std::uint8_t statusByteGet(std::uint8_t n) const { return statusBytes_[n].load(); }

private:
    QState initial(QEvt const* e);
    QState stopped(QEvt const* e);
    QState running(QEvt const* e);
    QState idle(QEvt const* e);
    QState busy(QEvt const* e);
    QState polling(QEvt const* e);
    QState configuring(QEvt const* e);
    QState settle(QEvt const* e);
    QState writing(QEvt const* e);
    QState transfer(QEvt const* e);
    QState commFailure(QEvt const* e);

    static const ModbusBoardForm<VibBoard> kForm;

    // Requests (own record, itself as requester).
    void writeTake(QEvt const* e);
    void writeSend();

    // The status decode, in its steps.
    void statusDecode();
    void airSwitchCheck(std::uint32_t energy);
    void valveRedrive();
    void statusEventsPublish();
    void aifProbeCheck();
    void valvesLeftOpenCheck(std::uint8_t state);
    void closedValvesClear(const std::array<std::uint8_t, VIB_VALVE_ERROR_CODES>& valve_errors);
    void recoveryCheck();

    // FirmwareBoardPort.
    bool resetSend() override;
    bool finalReadSend() override;
    void finalReadTaken() override;
    void versionClear() override;
    void imageRejected(QActive* requester) override;

    // What the client reads into and writes from (this thread hands it over
    // with each request), and the copy other threads read.
    std::array<std::uint16_t, vib::IMAGE_REGISTERS> wire_{};
    std::array<std::atomic<std::uint16_t>, vib::IMAGE_REGISTERS> image_{};
    std::array<std::uint16_t, 1> writeWord_{};

    std::uint16_t pendingRegister_ = 0;

    std::array<std::uint16_t, vib::VALVE_COUNT> lastValveStatus_{};
    std::array<std::atomic<std::uint8_t>, vib::VALVE_COUNT> valveCommand_{};
    std::atomic<std::uint8_t> boardMissing_{0};
    std::uint8_t configRetry_ = 0;
    std::uint8_t recovery_ = 0;
    std::uint8_t recoveryCounter_ = 0;
    std::uint8_t fibResetPending_ = 0;
    std::atomic<std::uint8_t> aifFault_{0};
    std::atomic<std::uint8_t> aifCounter_{0};
    std::array<std::uint8_t, vib::VALVE_COUNT> valveOpenReported_{};
    std::array<std::uint8_t, 2> airCounter_{};
    std::atomic<std::uint8_t> status642_{0};
    std::array<std::atomic<std::uint8_t>, 3> statusBytes_{};
};

// Construction and access.
void VIB_init(QpModbusClient* client);
// The object (nullptr, reported, when none was built).
VibBoard* VIB_getAO();

// Control; the requester (may be null) gets 660, or 662 for a configuration.
void VIB_start(VibBoard* vib, QActive* requester);
void VIB_stop(VibBoard* vib, QActive* requester);
void VIB_configWrite(VibBoard* vib, QActive* requester);
// Output 0..10 := on; outputs 9 and 10 also start (1) or stop (0) a vat's
// oil-in-basin monitor.
void VIB_OutputDrive(VibBoard* vib, std::uint8_t output, std::uint8_t on, QActive* requester);
// The requester gets 728 when the image arrived, 752 when it did not (also
// after 666 for an image of no acceptable length).
void VIB_firmwareTransferStart(VibBoard* vib, QActive* requester);

// Reads, from any thread.
// Status of valve 0..3 (0 drain valve DV2, 1 RV1, 2 RV4, 3 RV3); 0 for
// other valves.
std::uint16_t VIB_valveStatusGet(VibBoard* vib, std::uint8_t valve);
// The AIF probe temperature of vat 0 or 1 (3600 in demo mode); 0 for other
// vats.
std::uint16_t VIB_aifTempGet(VibBoard* vib, std::uint8_t vat);
void VIB_versionStore(VibBoard* vib);
void VIB_versionClear(VibBoard* vib);
// 1 while the board is missing.
std::uint8_t VIB_boardMissingGet();
// The AIF probe fault flag of vat 1; 0 for vat 0.
std::uint8_t VIB_e37FlagGet(std::uint8_t vat, VibBoard* vib);
void VIB_e37FlagClear(VibBoard* vib, std::uint8_t vat);
std::uint8_t VIB_status642Get();
std::uint16_t VIB_reg142Get();
std::uint16_t get_VIB_in_all_valve_close();
// The three status bytes the CAN messages carry.
std::uint8_t VIB_statusByte0Get();
std::uint8_t VIB_statusByte1Get();
std::uint8_t VIB_statusByte2Get();

// The oil-in-basin monitors (oil_in_basin.cpp).
// The sensor state of a vat while its monitor runs (1 air, 2 oil), else 0;
// 2 whenever BASIC_AUTO_FILTER is set.
std::uint8_t VIB_oibSensorStateGet(VibBoard* vib, std::uint8_t vat);
std::uint8_t VIB_oibSensorRawGet(VibBoard* vib, std::uint8_t vat);
// Over the vat's last 11 samples: 1 when air outnumbers oil, else 2.
std::uint8_t VIB_oibMajorityGet(std::uint8_t vat);
// The vat's confirmed-air flag; 0 for other vats.
std::uint8_t VIB_vatFlagGet(VibBoard* vib, std::uint8_t vat);
// 1 while a vat's running monitor has confirmed air at its sensor. A stopped
// monitor's flag does not count: its sensor is not trusted, and the flag of
// vat 0 may outlive its monitor.
std::uint8_t VIB_airDetectedGet();
// Seconds left in the monitor's phase, of vat 1 when the selector is not 0,
// else of vat 0.
std::int16_t VIB_oibTimeCountGet(std::uint8_t selector);
// The ready threshold T in whole degrees F, chosen the same way.
std::int16_t VIB_meltThresholdGet(std::uint8_t selector);
std::uint8_t VIB_preheatMonitorGet(std::uint8_t vat);
void VIB_oibMonitorStop(std::uint8_t vat);
std::uint8_t VIB_meltOilFoundGet(std::uint8_t vat);
void VIB_meltOilFoundSet(std::uint8_t vat, std::uint8_t value);
// The short melt cycle flag, shared by both vats.
std::uint8_t VIB_shortMeltCycleGet();
void VIB_shortMeltCycleSet(std::uint8_t value);
