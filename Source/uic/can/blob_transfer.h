#pragma once
// The block transfer: one record of up to 60 bytes at a time between this
// board and the gateway, with a clear-to-send handshake, a CRC-16/MODBUS
// (sent high byte first) and an acknowledgement. The gateway writes single
// configuration values (type 3) and product records (type 0) into the board;
// the board sends an edited product record and, on request, its vat-library
// record (type 1). The same receive table carries the gateway's status,
// vat-library and identify requests.
//
//   BLOB (top; a firmware transfer or the technician mode parks it)
//     UPGRADE   every event ignored for the rest of the run
//     IDLE      -- 348 for this board --> RX.SEND_CTS; -- 356 --> TX.ANNOUNCE
//     RX        SEND_CTS -> RX_DATA -> APPLY -> IDLE; a time-out -> IDLE
//               (APPLY keeps the next announcement for IDLE)
//     TX        ANNOUNCE -> WAIT_CTS -> SEND_DATA ... -> SEND_CRC -> WAIT_ACK
//               -> IDLE; refusals and time-outs announce again, up to 10
//
// The receive handlers run in the CAN receive thread and only publish
// events; the object runs in its own thread and listens, by subscriptions
// made and dropped as it goes, only to the frames of the step it is in.
// Every frame function publishes CAN_TX_OK_SIG once its frame is handed
// over, which moves the object to its next step. The gateway may announce
// its next block as soon as our acknowledgement is on the bus, before its
// hand-over reaches us: APPLY listens for announcements again before it
// sends the acknowledgement and keeps one for IDLE.

#include "can/can_dispatch.h"
#include "can/can_manager_post.h"
#include "qf/qf.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr QSignal BLOB_BEGIN_SIG = 348;
inline constexpr QSignal BLOB_CTS_SIG = 349;
inline constexpr QSignal BLOB_DATA_SIG = 350;
inline constexpr QSignal BLOB_CRC_SIG = 351;
inline constexpr QSignal BLOB_ACK_SIG = 352;
inline constexpr QSignal BLOB_STEP_TIMEOUT_SIG = 353;
inline constexpr QSignal BLOB_WAIT_TIMEOUT_SIG = 354;
inline constexpr QSignal BLOB_SEND_REQ_SIG = 356;

// Block types (byte 0 of an announcement).
inline constexpr std::uint32_t BLOB_TYPE_PRODUCT = 0;
inline constexpr std::uint32_t BLOB_TYPE_VATLIB = 1;
inline constexpr std::uint32_t BLOB_TYPE_CONFIG = 3;

inline constexpr std::size_t BLOB_BUFFER_SIZE = 60;
inline constexpr std::uint8_t BLOB_FRAME_BYTES = 8;
// Announcements that may go unanswered, and block sends refused or not
// acknowledged, before a block is dropped.
inline constexpr std::uint8_t BLOB_RETRIES = 10;

// Time-outs in 10 ms ticks.
inline constexpr QTimeEvtCtr BLOB_STEP_TICKS = 200;      // a frame handed over
inline constexpr QTimeEvtCtr BLOB_CTS_SEND_TICKS = 500;  // announcement to our clear to send
inline constexpr QTimeEvtCtr BLOB_CTS_WAIT_TICKS = 500;  // the gateway's clear to send
inline constexpr QTimeEvtCtr BLOB_WAIT_TICKS = 200;      // a data frame, the CRC, an acknowledgement
inline constexpr std::uint16_t BLOB_INITIAL_PERIOD = 5000;

// Frame ids. Announcement, data and CRC from the gateway come on either of
// two ids; answers to the gateway go on the id of the target's bit or node.
inline constexpr std::uint32_t BLOB_ANNOUNCE_ID = 0x256;
inline constexpr std::uint32_t BLOB_ANNOUNCE_ID_2 = 0x279;
inline constexpr std::uint32_t BLOB_CTS_TO_GATEWAY_BASE = 0x25E;  // + log2(target bit)
inline constexpr std::uint32_t BLOB_DATA_ID = 0x264;
inline constexpr std::uint32_t BLOB_DATA_ID_2 = 0x27A;
inline constexpr std::uint32_t BLOB_CRC_ID = 0x26B;
inline constexpr std::uint32_t BLOB_CRC_ID_2 = 0x27B;
inline constexpr std::uint32_t BLOB_ACK_TO_GATEWAY_BASE = 0x273;  // + log2(target bit)
inline constexpr std::uint32_t BLOB_ANNOUNCE_TO_GATEWAY_BASE = 0x257;  // + node
inline constexpr std::uint32_t BLOB_CTS_FROM_GATEWAY_ID = 0x25D;
inline constexpr std::uint32_t BLOB_DATA_TO_GATEWAY_BASE = 0x265;  // + node
inline constexpr std::uint32_t BLOB_CRC_TO_GATEWAY_BASE = 0x26C;   // + node
inline constexpr std::uint32_t BLOB_ACK_FROM_GATEWAY_ID = 0x272;
inline constexpr std::uint32_t BLOB_STATUS_REQUEST_ID = 0x240;
inline constexpr std::uint32_t BLOB_VATLIB_REQUEST_ID = 0x255;
inline constexpr std::uint32_t BLOB_IDENTIFY_ID = 0x253;
// Bits 0..5 of an announcement's byte 1 name the target board.
inline constexpr std::uint8_t BLOB_TARGET_MASK = 0x3F;

// A received frame, as published by the receive handlers (348..352).
struct CanMsgEvent : QEvt {
    CanRxFrame frame;
};
static_assert(qf::PoolEvent<CanMsgEvent>);

// BLOB_SEND_REQ_SIG: a block to send.
inline constexpr std::size_t BLOB_REQUEST_DATA = 63;
struct BlobSendRequestEvent : QEvt {
    std::uint8_t length;
    std::array<std::uint8_t, BLOB_REQUEST_DATA> data;
    std::uint32_t type;
};
static_assert(qf::PoolEvent<BlobSendRequestEvent> && sizeof(BlobSendRequestEvent) == 72);

class BlobTransfer : public QActive {
public:
    BlobTransfer();

    // For tests: the block as received or being sent.
    std::uint8_t receivedCount() const { return received_; }
    std::uint32_t result() const { return result_; }
    const std::array<std::uint8_t, BLOB_BUFFER_SIZE>& buffer() const { return buffer_; }
    std::uint16_t period() const { return period_; }

private:
    QState initial(QEvt const* e);
    QState blob(QEvt const* e);
    QState upgrade(QEvt const* e);
    QState idle(QEvt const* e);
    QState rx(QEvt const* e);
    QState sendCts(QEvt const* e);
    QState rxData(QEvt const* e);
    QState apply(QEvt const* e);
    QState tx(QEvt const* e);
    QState announce(QEvt const* e);
    QState waitCts(QEvt const* e);
    QState sendData(QEvt const* e);
    QState sendCrc(QEvt const* e);
    QState waitAck(QEvt const* e);

    void armStep(QTimeEvtCtr ticks);
    void armWait(QTimeEvtCtr ticks);
    void startReceive(const CanRxFrame& announcement);
    void startSend(const BlobSendRequestEvent& request);
    void appendData(const CanRxFrame& frame);
    std::uint8_t clearToSend() const;
    void takeCrc(const CanRxFrame& frame);
    std::uint32_t applyBlock();
    QState acknowledged(std::uint8_t value);
    std::uint8_t productSent() const;

    QTimeEvt stepEvt_{this, BLOB_STEP_TIMEOUT_SIG};
    // An announcement for this board that came during APPLY.
    qf::DeferQueue<1> nextAnnouncement_;
    QTimeEvt waitEvt_{this, BLOB_WAIT_TIMEOUT_SIG};
    std::uint16_t period_ = 0;
    std::uint8_t targetBit_ = 0;
    std::array<std::uint8_t, BLOB_BUFFER_SIZE> buffer_{};
    std::uint8_t received_ = 0;
    bool overflow_ = false;   // more bytes came than the buffer holds
    bool badCrcFrame_ = false;  // the CRC frame was too short to hold one
    bool earlyCrc_ = false;  // the CRC came before our clear to send's hand-over
    // A transfer ended that may have kept a product's send request from us:
    // back in IDLE the next marked product goes.
    bool sendNext_ = false;
    std::uint16_t computedCrc_ = 0;
    std::uint32_t result_ = 0;
    std::uint32_t type_ = 0;
    std::uint8_t ctsRetries_ = 0;
    std::uint8_t sendLength_ = 0;
    std::uint8_t sent_ = 0;
    std::uint8_t node_ = 0;
    std::uint8_t ackRetries_ = 0;
    std::uint16_t receivedCrc_ = 0;
};

// Constructs the object and its time events (again, with a report, when it
// exists already).
void BLOB_init();
// The object; nullptr (reported) before BLOB_init.
BlobTransfer* BLOB_getAO();

// Asks the object to send a block of 1..60 bytes of a type. 1 when the
// request was published; 0 (nothing sent) for a null or empty block, one
// longer than 60 bytes, or no free event.
int BLOB_sendRequest(std::uint8_t length, const std::uint8_t* data, std::uint32_t type);

// Frame functions: each sends its frame through CAN_Send and then publishes
// CAN_TX_OK_SIG; each returns CAN_Send's result. CAN_Send_Blob_Data refuses
// (CAN_RESULT_NO_FRAME, nothing sent or published) a null pointer or a count
// outside 1..8.
int CAN_Send_Blob_Announce(std::uint32_t id, std::uint8_t type);
int CAN_Send_Blob_Cts(std::uint32_t id, std::uint8_t value);
int CAN_Send_Blob_Data(std::uint32_t id, const std::uint8_t* bytes, std::uint8_t count);
int CAN_Send_Blob_Crc(std::uint32_t id, std::uint16_t crc);
int CAN_Send_Blob_Ack(std::uint32_t id, std::uint8_t value);

// Receive handlers (block-transfer table rows).
void CAN_Receive_Blob_Announce(const CanRxFrame* frame);  // 0x256, 0x279
void CAN_Receive_Blob_Cts(const CanRxFrame* frame);       // 0x25D
void CAN_Receive_Blob_Data(const CanRxFrame* frame);      // 0x264, 0x27A
void CAN_Receive_Blob_Crc(const CanRxFrame* frame);       // 0x26B, 0x27B
void CAN_Receive_Blob_Ack(const CanRxFrame* frame);       // 0x272

// The gateway's requests on the same table.
// Sends the system configuration, then the statistics and alarm status of
// the fryer's vats.
void CAN_Receive_Blob_StatusRequest(const CanRxFrame* frame);  // 0x240
// When byte 0 has this board's bit: sends the 27-byte vat-library record as
// a type-1 block, unless a configuration download holds the board.
void CAN_Receive_Blob_VatLibRequest(const CanRxFrame* frame);  // 0x255
// Blinks the backlight for 60 s (50 % and 100 %, a second each), then puts
// back the brightness setting; a second request starts the blink again.
void CAN_Receive_Blob_Identify(const CanRxFrame* frame);       // 0x253

// The 27-byte vat-library record: parameter 10's first 10 bytes, 0, the
// active vat-library record's name (15 bytes), 0.
inline constexpr std::size_t BLOB_VATLIB_RECORD_SIZE = 27;
std::array<std::uint8_t, BLOB_VATLIB_RECORD_SIZE> BLOB_vatLibRecord();

// The identify blink: its soft timer's slot (0 while none runs) and the
// seconds it has blinked.
int BLOB_blinkTimerSlot();
std::uint32_t BLOB_blinkCount();
// Tests: stops a blink without putting the brightness back.
void BLOB_blinkReset();
