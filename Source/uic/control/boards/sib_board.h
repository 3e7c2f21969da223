#pragma once
// The heating-control board (SIB) objects, one per vat (slave 0x10 for vat 0,
// 0x11 for vat 1): the only code that addresses the boards. Each polls its
// board's input registers and discrete inputs, writes the configuration,
// set point, duty cycle and coils when other objects ask, turns what it reads
// into status events (15..37, published) and notices a board that has
// restarted or stopped answering, and carries out the board's firmware
// transfer. All traffic goes through the Modbus client.
//
// Other objects call the functions below from their own threads: they post
// events that carry their requester, and read the register image, which is
// kept in atomics. Temperatures are tenths of a degree F.

#include "control/boards/board_signals.h"
#include "control/boards/modbus_board.h"
#include "control/boards/modbus_client.h"
#include "control/boards/sib_registers.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// Start, stop, configuration and transfer requests (434, 439, 440, 441).
struct SibControlEvent : QEvt {
    QActive* requester;
};
static_assert(qf::PoolEvent<SibControlEvent>);

inline constexpr std::uint8_t SIB_WRITE_COIL = 0;      // function 5
inline constexpr std::uint8_t SIB_WRITE_REGISTER = 1;  // function 6

// One coil or register write (436).
struct SibRequest : QEvt {
    std::uint8_t kind;
    std::uint16_t address;
    std::uint16_t value;
    QActive* requester;
};
static_assert(qf::PoolEvent<SibRequest>);

// Published status events: the vat, and for 27..31 a value (27: vat
// temperature in the low 16 bits, second temperature in the high 16 bits;
// 28: the top-off probe fault value; 29..31: the new bit).
struct SibStatusEvent : QEvt {
    std::uint32_t vat;
};
struct SibValueEvent : SibStatusEvent {
    std::uint32_t value;
};
static_assert(qf::PoolEvent<SibStatusEvent> && qf::PoolEvent<SibValueEvent>);

// What the object asks of the vat managers, the screens, the technician mode
// and the valve board. The defaults call them by name; tests put their own
// in place.
struct SibServices {
    std::uint8_t (*vat_state)(std::uint8_t vat);
    std::uint8_t (*vat_off_flag)(std::uint8_t vat);
    std::uint8_t (*technician_mode)();
    void (*heat_indicator_show)(std::uint8_t vat);
    void (*heat_indicator_remove)(std::uint8_t vat);
    int (*home_screen_shown)();
    void (*switch_vat_off)(std::uint8_t vat);
    int (*lane_timer_widget)(int id);
    int (*lane_button)(int id);
    void (*tap_wait)(int ms);
    std::uint8_t (*short_melt_cycle)();
    std::int16_t (*oib_time_count)(std::uint8_t vat);
    std::int16_t (*melt_threshold)(std::uint8_t vat);
};
// nullptr: the defaults again.
void SIB_setServices(const SibServices* services);

inline constexpr std::uint16_t SIB_POLL_TICKS = 25;
inline constexpr std::uint16_t SIB_SETTLE_TICKS = 150;
inline constexpr std::uint8_t SIB_RETRIES = 10;
inline constexpr std::uint16_t SIB_REPLY_TIMEOUT_MS = 500;
// A set point (tenths of a degree F) of SIB_SET_POINT_LIMIT or more is taken
// as SIB_SET_POINT_FALLBACK unless the vat is in its high-limit test.
inline constexpr std::uint16_t SIB_SET_POINT_LIMIT = 3760;
inline constexpr std::uint16_t SIB_SET_POINT_FALLBACK = 3630;
inline constexpr std::size_t SIB_DEFER_DEPTH = 100;
inline constexpr std::uint8_t SIB_BLOWER_COUNTDOWN = 32;

class SibBoard : public ModbusBoard<SibBoard, SibControlEvent, SIB_DEFER_DEPTH> {
public:
    // Registers itself as the object of its vat (SIB_getAO) while it lives.
    SibBoard(std::uint8_t vat, QpModbusClient* client);
    ~SibBoard();

    // The object of a vat, without a report (nullptr when none).
    static SibBoard* find(std::uint8_t vat);

    // What the SIB_* functions below use; any thread.
    std::uint8_t vat() const { return vat_; }
    std::uint16_t imageGet(std::uint16_t reg) const { return image_[reg].load(); }
    void imageSet(std::uint16_t reg, std::uint16_t value) { image_[reg].store(value); }
    std::uint8_t inputsGet(std::uint16_t byte) const { return inputs_[byte].load(); }
    // Clears polling wanted; true when it was set.
    bool enabledClear() { return enabled_.exchange(0) != 0; }
    std::uint16_t lastStatusGet() const { return lastStatus_.load(); }
    // The next decode reports every set bit afresh.
    void lastWordsClear();
    void configStore(const std::array<std::uint16_t, sib::CONFIG_REGISTERS>& block);
    std::array<std::uint16_t, sib::CONFIG_REGISTERS> configGet();
    void setPointStore(std::uint16_t value);
    std::uint16_t setPointRemembered();
    std::uint8_t commFailGet(std::uint8_t entry) const { return commFail_[entry].load(); }
    std::uint8_t hotReachedGet() const { return hotReached_[vat_].load(); }
    void hotReachedClear() { hotReached_[vat_].store(0); }
    void topOffClear();
    std::uint16_t modeGet() const { return modeValue_.load(); }
    void modeStore(std::uint16_t value) { modeValue_.store(value); }

private:

    QState initial(QEvt const* e);
    QState stopped(QEvt const* e);
    QState running(QEvt const* e);
    QState idle(QEvt const* e);
    QState busy(QEvt const* e);
    QState polling(QEvt const* e);
    QState statusRead(QEvt const* e);
    QState inputRead(QEvt const* e);
    QState configuring(QEvt const* e);
    QState latchReset(QEvt const* e);
    QState blockWrite(QEvt const* e);
    QState apply(QEvt const* e);
    QState settle(QEvt const* e);
    QState writing(QEvt const* e);
    QState transfer(QEvt const* e);
    QState commFailure(QEvt const* e);

    static const ModbusBoardForm<SibBoard> kForm;

    // Requests (own record, itself as requester).
    void coilOnSend(std::uint16_t coil);
    void writeTake(QEvt const* e);
    void writeSend();

    // Decoding (sib_status.cpp).
    void statusDecode();
    void statusWordDecode();
    void errorWordDecode();
    void blowerSwitchCheck();
    void restartCheck();
    void inputDecode();
    void laneTap(int timer_id, int button_id);
    void topOffTick();
    void publish(QSignal sig);
    void publishValue(QSignal sig, std::uint32_t value);

    // FirmwareBoardPort.
    bool resetSend() override;
    bool finalReadSend() override;
    void finalReadTaken() override;
    void versionClear() override;
    void imageRejected(QActive* requester) override;

    std::uint8_t vat_;

    // What the client reads into and writes from (this thread hands them over
    // with each request) and what other threads read.
    std::array<std::uint16_t, sib::INPUT_REGISTERS> readWords_{};
    std::array<std::uint8_t, sib::DISCRETE_INPUT_BYTES> readBits_{};
    std::array<std::uint16_t, sib::CONFIG_REGISTERS> blockWords_{};
    std::array<std::uint16_t, 1> writeWord_{};
    std::array<std::uint16_t, 1> coilOnWord_{MODBUS_COIL_ON};
    std::array<std::atomic<std::uint16_t>, sib::INPUT_REGISTERS> image_{};
    std::array<std::atomic<std::uint8_t>, sib::DISCRETE_INPUT_BYTES> inputs_{};

    // The configuration block, built in the caller's thread; register 16 is
    // also the remembered set point.
    std::mutex configLock_;
    std::array<std::uint16_t, sib::CONFIG_REGISTERS> config_{};  // guarded by configLock_

    std::uint8_t pendingKind_ = 0;
    std::uint16_t pendingAddress_ = 0;

    std::atomic<std::uint16_t> lastStatus_{0};
    std::atomic<std::uint16_t> lastError_{0};
    std::atomic<std::uint32_t> lastInputs_{0};
    std::array<std::atomic<std::uint8_t>, sib::VAT_COUNT> commFail_{};
    std::array<std::atomic<std::uint8_t>, sib::VAT_COUNT> hotHigh1_{};
    std::array<std::atomic<std::uint8_t>, sib::VAT_COUNT> hotReached_{};
    std::uint8_t restartError_ = 0;
    std::uint8_t restartCounter_ = 0;
    std::atomic<std::uint8_t> topOffCounter_{0};
    std::atomic<std::uint8_t> topOffReported_{0};
    std::uint8_t blowerCountdown_ = SIB_BLOWER_COUNTDOWN;
    std::atomic<std::uint16_t> modeValue_{0};
};

// Construction and access. SIB_init constructs the program's object of a vat
// (once) and sets the client's reply time-out to 500 ms.
void SIB_init(std::uint8_t vat, QpModbusClient* client);
// The object of a vat; nullptr (reported) for a vat above 1 or one not built.
SibBoard* SIB_getAO(std::uint8_t vat);

// Control.
void SIB_start(SibBoard* sib, QActive* requester);
void SIB_stop(SibBoard* sib, QActive* requester);
void SIB_configWrite(SibBoard* sib, QActive* requester);
// The requester (may be null) gets 727 when the image arrived, 751 when it
// did not (also after 445 for an image of no acceptable length).
void SIB_firmwareTransferStart(SibBoard* sib, QActive* requester);

// Writes; the requester (may be null) gets 437 once the board took the write.
void SIB_setPointWrite(SibBoard* sib, QActive* requester, std::uint16_t set_point);
std::uint16_t SIB_setPointGet(SibBoard* sib);
void SIB_dutyCycleWrite(SibBoard* sib, QActive* requester, std::uint16_t percent);
void SIB_reg14Write(SibBoard* sib, QActive* requester, std::uint16_t value);
void SIB_instantOnTimeWrite(SibBoard* sib, QActive* requester, std::uint16_t time);
void SIB_modeSet(SibBoard* sib, QActive* requester, std::uint8_t on);
void SIB_blowerSet(SibBoard* sib, QActive* requester, std::uint16_t coil, std::uint8_t on);
void SIB_outputCoilWrite(SibBoard* sib, QActive* requester, std::uint8_t output, std::uint8_t on);
void SIB_coil15Write(SibBoard* sib, std::uint8_t on);
void SIB_vRelayOnWrite(SibBoard* sib, QActive* requester);
void SIB_vRelayOffWrite(SibBoard* sib, QActive* requester);
void SIB_coil19Write(SibBoard* sib, QActive* requester);
void SIB_coil22Write(SibBoard* sib, QActive* requester);

// Technician mode, by vat.
void SIB_VRelay_on(std::uint8_t vat);
void SIB_VRelay_off(std::uint8_t vat);
void SIB_techHeatSet(std::uint8_t vat, std::uint8_t on);

// Reads, from any thread.
std::uint16_t SIB_actualTempGet(SibBoard* sib);
std::uint16_t SIB_probeTempGet(SibBoard* sib);
std::uint16_t SIB_alarmValueGet(SibBoard* sib);
std::uint16_t SIB_instantOnTimeGet(SibBoard* sib);
std::uint8_t SIB_heatRelayGet(SibBoard* sib);
std::uint8_t SIB_blowerSwitchGet(SibBoard* sib);
std::uint8_t SIB_commFailLeftGet(SibBoard* sib);
std::uint8_t SIB_commFailRightGet(SibBoard* sib);
std::uint8_t SIB_hotReachedGet(SibBoard* sib);
void SIB_hotReachedClear(SibBoard* sib);
void SIB_atoAlarmReset(SibBoard* sib);
void SIB_versionStore(SibBoard* sib);
void SIB_versionClear(SibBoard* sib);

// The value a configured board echoes in input register 16.
std::uint16_t SIB_expectedEcho();
// The set point (whole degrees F) of the vat's first lane product: lane 0,
// or on a split fryer's vat 1 the lane BASKET_CONFIG names.
std::uint16_t SIB_laneProductSetPoint(std::uint8_t vat);
// The services in use.
const SibServices& SIB_services();
