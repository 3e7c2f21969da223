#pragma once
// The Modbus RTU master on the RS-485 port. One active object carries out the
// requests of the board objects one at a time: it builds the frame, sends it,
// collects the reply until the line has been silent for 3 ticks, checks it
// against the request, copies the data into the requester's array, retries
// on silence or a damaged reply, and answers the requester with a result
// event. Requests that arrive while one is in progress wait (16 at most); a
// short pause separates consecutive requests.
//
// A request record belongs to its requester, which must neither change it
// nor touch its data array between posting the request and taking the
// result. Results are bare events: 427 good, 424 no reply, 426 exception
// reply, 428 bad reply, 430 cancelled (the request could not be carried out:
// impossible arguments or no room to wait).

#include "control/boards/board_signals.h"
#include "qf/qf.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

inline constexpr std::uint8_t MODBUS_FN_READ_COILS = 1;
inline constexpr std::uint8_t MODBUS_FN_READ_DISCRETE_INPUTS = 2;
inline constexpr std::uint8_t MODBUS_FN_READ_HOLDING_REGISTERS = 3;
inline constexpr std::uint8_t MODBUS_FN_READ_INPUT_REGISTERS = 4;
inline constexpr std::uint8_t MODBUS_FN_WRITE_SINGLE_COIL = 5;
inline constexpr std::uint8_t MODBUS_FN_WRITE_SINGLE_REGISTER = 6;
inline constexpr std::uint8_t MODBUS_FN_WRITE_MULTIPLE_COILS = 15;
inline constexpr std::uint8_t MODBUS_FN_WRITE_MULTIPLE_REGISTERS = 16;
inline constexpr std::uint8_t MODBUS_FN_WRITE_FILE_RECORD = 21;
inline constexpr std::uint8_t MODBUS_EXCEPTION_FLAG = 0x80;
inline constexpr std::uint8_t MODBUS_FILE_REFERENCE_TYPE = 6;

// The single-coil values.
inline constexpr std::uint16_t MODBUS_COIL_ON = 0xFF00;
inline constexpr std::uint16_t MODBUS_COIL_OFF = 0x0000;

// The valve-interface board's address: its data array is an image of its
// register map (see ModbusRequest).
inline constexpr std::uint8_t MODBUS_IMAGE_SLAVE = 1;
// A register write to the image slave at this start takes its values from the
// start of the array, as for other slaves.
inline constexpr std::uint16_t MODBUS_IMAGE_PLAIN_START = 80;
// The image index is 8 bits wide.
inline constexpr std::uint16_t MODBUS_IMAGE_LIMIT = 255;

// Request status.
inline constexpr std::uint32_t MODBUS_STATUS_PENDING = 2;
inline constexpr std::uint32_t MODBUS_STATUS_NO_REPLY = 4;
inline constexpr std::uint32_t MODBUS_STATUS_EXCEPTION = 5;
inline constexpr std::uint32_t MODBUS_STATUS_GOOD = 6;
inline constexpr std::uint32_t MODBUS_STATUS_BAD = 7;
inline constexpr std::uint32_t MODBUS_STATUS_CANCELLED = 8;

// Client defaults. The line's timing (the silence that ends a reply, the
// pause between requests) and a board's answer time are real times, also
// when the program's time runs faster (qf::real_ticks).
inline constexpr std::uint16_t MODBUS_POLL_DELAY_MS = 20;
inline constexpr std::uint16_t MODBUS_POLL_TIMEOUT_MS = 1000;
inline constexpr std::uint8_t MODBUS_SILENCE_TICKS = 3;
// A board's status poll, the pause before it included, lasts up to this many
// real ticks on the line (the valve board's 27 registers at 57600 baud, the
// board's answer time, the silence and the pause between requests).
inline constexpr QTimeEvtCtr MODBUS_TRANSACTION_TICKS = 6;
// The ticks between the end of a board's status poll and the next: `ticks` of
// the program's time, but never less than one poll's real time, so that
// however fast the program's time runs the boards' polls leave the line free
// at least half the time for the requests that carry out commands.
inline QTimeEvtCtr modbus_poll_gap(QTimeEvtCtr ticks)
{
    return std::max(ticks, qf::real_ticks(MODBUS_TRANSACTION_TICKS));
}
inline constexpr std::size_t MODBUS_DEFER_DEPTH = 16;
inline constexpr std::size_t MODBUS_BUFFER_SIZE = 256;

// One request. Under the image rule (slave 1) a register read stores
// register start + i into data[start + i] and a register write takes it from
// there (except at start 80); for every other slave data[0] is the first
// register. Function 15 takes one packed byte of coil states from the low
// byte of each data element; functions 1 and 2 store the packed bits read
// into `bits` (input n in bit n % 8 of byte n / 8).
struct ModbusRequest {
    std::uint8_t slave = 0;
    std::uint8_t function = 0;
    std::uint16_t start = 0;
    std::uint16_t quantity = 0;
    std::uint8_t byte_count = 0;  // function 21: the request data length byte
    std::uint8_t reference_type = 0;
    std::uint16_t file_number = 0;
    std::uint16_t record_number = 0;
    std::uint16_t record_length = 0;  // registers
    std::uint8_t retries_left = 0;    // the caller's retries + 1 (8 bits: 255 gives one try)
    std::span<std::uint16_t> data;
    std::span<std::uint8_t> bits;
    std::uint32_t status = 0;
    QActive* requester = nullptr;  // may be null: no result event
};

struct ModbusRequestEvent : QEvt {
    ModbusRequest* request;
};
static_assert(qf::PoolEvent<ModbusRequestEvent>);

class QpModbusClient : public QActive {
public:
    QpModbusClient();

    // The frame of a request (CRC included, low byte first) written into out;
    // its length, or 0 when the request cannot be sent (bad arguments, a
    // frame that does not fit out or is longer than a transfer).
    static std::size_t frameBuild(const ModbusRequest& r, std::span<std::uint8_t> out);

    enum class Verdict : std::uint8_t { good, exception, bad };
    // Judges a reply to a request: the CRC, the address and function, and the
    // length the request expects.
    static Verdict replyCheck(const ModbusRequest& r, std::span<const std::uint8_t> reply);

private:
    friend void QpModbusClient_ctor(QpModbusClient* me);
    friend void QpModbusClient_setBuffers(QpModbusClient* me, std::uint8_t* tx, std::uint8_t* rx, std::uint16_t tx_size,
                                          std::uint16_t rx_size);
    friend void QpModbusClient_portSet(QpModbusClient* me, std::uint8_t port);
    friend std::uint8_t QpModbusClient_portGet(const QpModbusClient* me);
    friend void QpModbusClient_setPollDelay(QpModbusClient* me, std::uint16_t ms);
    friend void QpModbusClient_setPollTimeOut(QpModbusClient* me, std::uint16_t ms);
    friend std::uint16_t QpModbusClient_pollTimeOutGet(const QpModbusClient* me);
    friend bool modbus_request_post(QpModbusClient* me, ModbusRequest* r, const char* where);

    QState initial(QEvt const* e);
    QState operational(QEvt const* e);
    QState idle(QEvt const* e);
    QState busy(QEvt const* e);
    QState sending(QEvt const* e);
    QState waitingForReply(QEvt const* e);
    QState waitingFirstByte(QEvt const* e);
    QState receiving(QEvt const* e);
    QState pause(QEvt const* e);

    void pollRequestSend();
    void pollResolved(std::uint32_t status);
    void replyRead();
    QState replyJudge();
    void respPacketParse();

    QTimeEvt pollDelayEvt_{this, MBC_POLL_DELAY_SIG};
    QTimeEvt replyTimeoutEvt_{this, MBC_REPLY_TIMEOUT};
    QTimeEvt silenceEvt_{this, MBC_RX_SILENCE_SIG};
    // Settings other objects change from their own threads.
    std::atomic<std::uint16_t> pollDelayMs_{MODBUS_POLL_DELAY_MS};
    std::atomic<std::uint16_t> pollTimeOutMs_{MODBUS_POLL_TIMEOUT_MS};
    std::atomic<std::uint8_t> port_{0};
    std::atomic<std::uint16_t> txSize_{0};
    std::uint8_t* tx_ = nullptr;
    std::uint8_t* rx_ = nullptr;
    std::uint16_t rxSize_ = 0;
    ModbusRequest* current_ = nullptr;
    std::size_t txLength_ = 0;
    std::size_t received_ = 0;
    bool overflow_ = false;
    bool earlyRx_ = false;  // the reply's first bytes were signalled before the transmit-done event
    qf::DeferQueue<MODBUS_DEFER_DEPTH> deferred_;
};

// The program's client (started by the bootstrap).
QpModbusClient* QpModbusClient_getAO();

// Set-up and settings. The poll delay and time-out are client-wide and take
// effect the next time their time event is armed.
void QpModbusClient_ctor(QpModbusClient* me);
void QpModbusClient_setBuffers(QpModbusClient* me, std::uint8_t* tx, std::uint8_t* rx, std::uint16_t tx_size,
                               std::uint16_t rx_size);
void QpModbusClient_portSet(QpModbusClient* me, std::uint8_t port);
std::uint8_t QpModbusClient_portGet(const QpModbusClient* me);
void QpModbusClient_setPollDelay(QpModbusClient* me, std::uint16_t ms);
void QpModbusClient_setPollTimeOut(QpModbusClient* me, std::uint16_t ms);
std::uint16_t QpModbusClient_pollTimeOutGet(const QpModbusClient* me);

// True for the result events a requester gets (424, 426, 427, 428, 430).
constexpr bool QpModbusClient_isResult(QSignal sig)
{
    return sig == MBC_REPLY_OK_SIG || sig == MBC_REPLY_TIMEOUT || sig == MBC_ERROR_RETURNED ||
           sig == MBC_BAD_REPLY_FOUND || sig == MBC_REQUEST_CANCELLED;
}

// CRC-16/MODBUS (0xFFFF for an empty buffer).
std::uint16_t QpModbusClient_crc16(std::span<const std::uint8_t> bytes);

// Requests: each fills the record, sets its status to pending and posts it.
// False when refused (reported, the record's status is then cancelled and
// the requester gets 430).
bool QpModbusClient_coilsRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start, std::uint16_t quantity,
                              std::uint8_t retries, std::span<std::uint8_t> bits, ModbusRequest* r,
                              QActive* requester);
bool QpModbusClient_discreteInputsRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                       std::uint16_t quantity, std::uint8_t retries, std::span<std::uint8_t> bits,
                                       ModbusRequest* r, QActive* requester);
bool QpModbusClient_holdingRegistersRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                         std::uint16_t quantity, std::uint8_t retries, std::span<std::uint16_t> data,
                                         ModbusRequest* r, QActive* requester);
bool QpModbusClient_inputRegistersRead(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                       std::uint16_t quantity, std::uint8_t retries, std::span<std::uint16_t> data,
                                       ModbusRequest* r, QActive* requester);
// The value is data[0].
bool QpModbusClient_singleCoilWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t coil, std::uint8_t retries,
                                    std::span<std::uint16_t> data, ModbusRequest* r, QActive* requester);
bool QpModbusClient_singleRegisterWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t address,
                                        std::uint8_t retries, std::span<std::uint16_t> data, ModbusRequest* r,
                                        QActive* requester);
bool QpModbusClient_coilsWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t start, std::uint16_t quantity,
                               std::uint8_t retries, std::span<std::uint16_t> data, ModbusRequest* r,
                               QActive* requester);
bool QpModbusClient_holdingRegistersWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t start,
                                          std::uint16_t quantity, std::uint8_t retries,
                                          std::span<std::uint16_t> data, ModbusRequest* r, QActive* requester);
bool QpModbusClient_fileRecordWrite(QpModbusClient* me, std::uint8_t slave, std::uint16_t file_number,
                                    std::uint8_t byte_count, std::uint16_t record_number,
                                    std::uint16_t record_length, std::uint8_t retries, std::span<std::uint16_t> data,
                                    ModbusRequest* r, QActive* requester);
