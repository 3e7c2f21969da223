#pragma once
// The firmware transfer between the boards (FT): node 0 sends upgrade images
// over CAN to the other panel boards, the filter board, the IO board and the
// oil-quality sensor; every other board takes the images meant for it
// (slave) or follows the master's progress (observer).
//
//   IDLE (OBSERVE)                    TRANSFER (one hour at most)
//     191 -> MASTER                     MASTER: SEND_INITIATION -> WAIT_RESPONSES
//     178 -> SLAVE | OBSERVE              -> SEND_START -> WAIT_START_ACK
//                                         -> SEND_HEADER (-> OQS_ERASE_WAIT)
//                                         -> READ_BLOCK -> DATA (SEND_DATA,
//                                         OQS_PACE, DATA_SENT) -> WAIT_BLOCK_ACK
//                                         -> SEND_IMAGE_END -> NEXT_IMAGE
//                                       SLAVE: SEND_RESPONSE -> WAIT_START
//                                         -> WAIT_HEADER -> RECEIVE
//                                         -> SEND_BLOCK_ACK -> WAIT_NEXT
//                                         -> SEND_END_ACK -> IDLE
//                                       ERROR (3 s) -> IDLE, COMPLETE
//
// Every frame function publishes CAN_TX_OK_SIG once its frame is handed to
// the link; the object takes its next step on that event. Results go out as
// FT_RESULT_SIG (published) and as bare posts to the sequencer or the
// upgrade HMI.
//
// Threads: the object runs in its own framework thread. The CAN receive
// thread publishes one event per frame, stores the observed progress
// (atomics) and sets or clears the link's firmware-update flag. The image
// table is atomics, read by the upgrade task and the sequencer.

#include "can/blob_transfer.h"
#include "can/can_dispatch.h"
#include "qf/qf.h"
#include "upgrade/program_image.h"
#include "upgrade/swup_hmi.h"

#include <array>
#include <cstdint>

// Signals carried from the bus (CanMsgEvent).
inline constexpr QSignal FT_INITIATION_SIG = 178;
inline constexpr QSignal FT_BLOCK_HEADER_SIG = 181;
inline constexpr QSignal FT_BLOCK_DATA_SIG = 182;
inline constexpr QSignal FT_BLOCK_END_SIG = 184;
inline constexpr QSignal FT_BLOCK_ACK_SIG = 185;
inline constexpr QSignal FT_START_ACK_SIG = 186;
inline constexpr QSignal FT_IMAGE_END_SIG = 187;
inline constexpr QSignal FT_END_ACK_SIG = 188;
inline constexpr QSignal FT_INIT_RESPONSE_SIG = 195;
inline constexpr QSignal FT_START_CMD_SIG = 196;
inline constexpr QSignal FT_FW_ALL_IMAGES_END_SIG = 334;
// The object's own.
inline constexpr QSignal FT_RETRY_OVER_SIG = 189;
inline constexpr QSignal FT_ALL_SENT_SIG = 190;
inline constexpr QSignal FT_START_REQ_SIG = 191;  // FtStartReqEvent
inline constexpr QSignal FT_RESULT_SIG = 197;     // FtResultEvent, published
inline constexpr QSignal FT_NEXT_BLOCK_SIG = 575;
inline constexpr QSignal FT_TIMEOUT_SIG = 580;
inline constexpr QSignal FT_DELAY_SIG = 584;
inline constexpr QSignal FT_MINUTE_TICK_SIG = 586;
inline constexpr QSignal FT_START_IMAGE_SIG = 587;
inline constexpr QSignal FT_NEXT_FRAME_SIG = 588;
inline constexpr QSignal FT_POLL_SIG = 590;
// Published (static, bare) by the upgrade code when it copied a block into
// an image buffer (208) or out of one into the transfer's block (209).
inline constexpr QSignal FT_IMAGE_BLOCK_COPIED_SIG = 208;
inline constexpr QSignal FT_IMAGE_BLOCK_STORED_SIG = 209;
// Bare posts to the sequencer (or the upgrade HMI for a menu package), with
// FT_HMI_PROGRESS_SIG (754, every image sent), FT_HMI_STATE_SIG (755, a slave
// saw the all-images end) and FT_HMI_DONE_SIG (761, the master's transfer
// failed) of swup_hmi.h.
inline constexpr QSignal FT_SLAVE_ERROR_SIG = 760;       // a slave's transfer failed

// Image kinds (ImageType) and the order the master sends them in.
inline constexpr std::uint8_t FT_IMAGE_KINDS = 13;
inline constexpr std::array<std::uint8_t, FT_IMAGE_KINDS> FT_SEND_ORDER{0, 9, 10, 1, 2, 3, 11, 4, 5, 6, 7, 8, 12};
// This build's own UI image kind.
inline constexpr std::uint8_t FT_OWN_UI_TYPE = 10;

// Geometry of an image on the wire.
inline constexpr std::uint32_t FT_BLOCK_BYTES = 128;
inline constexpr std::uint32_t FT_FRAME_BYTES = 8;
inline constexpr std::uint32_t FT_CHUNK_BYTES = 7u * 1024 * 1024;
inline constexpr std::uint32_t FT_CHUNK_BLOCKS = FT_CHUNK_BYTES / FT_BLOCK_BYTES;
inline constexpr std::uint32_t FT_BIG_IMAGE_BYTES = 8u * 1024 * 1024;
// Frames held while the object waits for its own frame's 332: a whole block
// and its neighbours.
inline constexpr std::size_t FT_HELD_DEPTH = 24;
// A block is repeated this often at most (then FT_RETRY_OVER_SIG).
inline constexpr std::uint8_t FT_RETRY_MAX = 3;

// Step periods in 10-ms ticks.
namespace ft_ticks {
inline constexpr QTimeEvtCtr MINUTE = 6000;
inline constexpr QTimeEvtCtr FIRST = 1500;
inline constexpr QTimeEvtCtr STEP = 500;
inline constexpr QTimeEvtCtr SECOND = 100;
inline constexpr QTimeEvtCtr LONG_STEP = 6000;
inline constexpr QTimeEvtCtr ERROR_HOLD = 300;
inline constexpr QTimeEvtCtr BLOCK = 200;
inline constexpr QTimeEvtCtr AFTER_HEADER = 100;
inline constexpr QTimeEvtCtr EARLY_DATA = 10;
}  // namespace ft_ticks
inline constexpr std::uint16_t FT_HOUR_MINUTES = 60;
inline constexpr std::uint8_t FT_OBSERVER_SILENCE = 30;
// Block waits in a row that a slave answers bad without hearing one frame of
// the master before it gives the master up: 30 s, well past the master's
// repeats of a block (three, each after a 5-s wait).
inline constexpr std::uint8_t FT_SLAVE_SILENT_BLOCKS = 15;
// Seconds an observer waits for the master's first progress: past the
// sensor's erase (about 21 s) and the slaves' answers to the initiation.
inline constexpr std::uint8_t FT_OBSERVER_FIRST_SILENCE = 60;

struct FtStartReqEvent : QEvt {
    std::uint16_t mask;
};
static_assert(qf::PoolEvent<FtStartReqEvent>);
struct FtResultEvent : QEvt {
    std::uint8_t image_type;
    std::uint8_t result;  // 0 success, 1 failure
};
static_assert(qf::PoolEvent<FtResultEvent>);

// What the object does to and reads of the rest of the program. The
// defaults call them by name; tests put their own in place.
struct FtServices {
    void (*show_state)(std::uint32_t state);                       // UI_RequestSwUpgradeState
    void (*show_progress)(std::uint8_t percent);                   // gSwUpgrade_SetProgress
    void (*show_progress_screen)(std::uint8_t image_type);         // gSwUpgrade_ShowProgress
    void (*set_image_type)(std::uint8_t image_type);               // gSwUpgrade_SetImageType
    void (*post_seq)(QSignal sig);                                 // SWUP_SEQ_post
    void (*post_hmi)(QSignal sig);                                 // SWUP_HMI_post
    std::uint32_t (*image_size)(std::uint8_t image_type);          // SWUP_imageSizeGet
    std::uint32_t (*image_capacity)(std::uint8_t image_type);      // SWUP_imageBuffer's size
    bool (*block_read)(std::uint8_t* block, ImagePosition at, std::uint32_t n);         // publishes 209
    bool (*block_write)(const std::uint8_t* block, ImagePosition at, std::uint32_t n);  // publishes 208
    int (*fum_upload)();                                           // Upload_FUM_Package (next chunk)
    int (*fum_copy)();                                             // copyFUMPackage_SDRAMToFlash
    void (*fum_receive_start)();                                   // SWUP_fumReceiveStart
    int (*bridge_dir)();                                           // gSwUpgrade_IsBridgeDirPresent
    int (*menu_vat_status)();                                      // getMenuUpgradeVatStatus
    std::uint32_t (*sui_upgrade_kind)();                           // CAN_SUISwUpgradeFlagGet
    std::uint8_t (*sui_notify_menu)();                             // CAN_SUINotifyMenuFlagGet
    std::uint8_t (*remote_config)();                               // a kind 0, 2 or 3 configuration runs
    void (*periodic_tx_stop)();                                    // CAN_PeriodicTxStop
    void (*stop_boards)();                                         // SIB/VIB stops
    void (*mute)();                                                // mute_audio
    void (*errors_off)();                                          // ERROR_enable(.., 0)
    void (*menu_origin)();                                         // gUsbMenuOperation_SetUpgradeOrigin(1)
    void (*upgrade_flag_set)();                                    // upgradeFlag := 1
    void (*image_taken)(std::uint8_t image_type, std::uint32_t size);  // SWUP_boardImageReceived
};
// nullptr: the defaults again.
void FT_setServices(const FtServices* services);
// The services in use, for the frame functions.
const FtServices& FT_services();

class FirmwareTransfer : public QActive {
public:
    FirmwareTransfer();

    // Tests: what the object keeps.
    std::uint8_t imageType() const { return type_; }
    std::uint8_t retry() const { return retry_; }
    std::uint32_t blockNumber() const { return blockNumber_; }
    std::uint8_t node() const { return node_; }

private:
    QState initial(QEvt const* e);
    QState idle(QEvt const* e);
    QState observe(QEvt const* e);
    QState transfer(QEvt const* e);
    QState error(QEvt const* e);
    QState complete(QEvt const* e);
    QState master(QEvt const* e);
    QState sendInitiation(QEvt const* e);
    QState waitResponses(QEvt const* e);
    QState sendStart(QEvt const* e);
    QState waitStartAck(QEvt const* e);
    QState sendHeader(QEvt const* e);
    QState oqsEraseWait(QEvt const* e);
    QState readBlock(QEvt const* e);
    QState data(QEvt const* e);
    QState sendData(QEvt const* e);
    QState oqsPace(QEvt const* e);
    QState dataSent(QEvt const* e);
    QState waitBlockAck(QEvt const* e);
    QState sendImageEnd(QEvt const* e);
    QState nextImage(QEvt const* e);
    QState slave(QEvt const* e);
    QState sendResponse(QEvt const* e);
    QState waitStart(QEvt const* e);
    QState waitHeader(QEvt const* e);
    QState receive(QEvt const* e);
    QState sendBlockAck(QEvt const* e);
    QState waitNext(QEvt const* e);
    QState sendEndAck(QEvt const* e);

    using State = QState (FirmwareTransfer::*)(QEvt const*);
    // A step that hands one frame to the link and holds the answers that may
    // beat the link's 332 for it (see hold). The step itself handles its
    // entry, the 332 and whatever else is its own.
    struct Handover {
        State parent;
        std::array<QSignal, 4> held;  // unused places are 0
    };
    QState handover(QEvt const* e, const Handover& form);
    // The master's wait for every receiver's answer to the frame just handed
    // over: a frame no receiver answered in time goes again, with the same
    // wait, FT_RETRY_MAX times at most; then the master's time-out ends the
    // transfer. The step itself handles the answers.
    struct Collect {
        QTimeEvtCtr wait;  // until the first answer
        void (FirmwareTransfer::*frame)();
    };
    QState collect(QEvt const* e, const Collect& form);
    // The slave's wait for the master's next block header.
    QState awaitHeader(QEvt const* e);
    // The role an initiation gives this board; nullptr for a kind above 12.
    State roleOf(const CanRxFrame& f);
    void armStep(QTimeEvtCtr ticks);
    // Arms IDLE's minute for the all-images end while the update flag is on.
    void awaitAllImagesEnd();
    // Counts a minute of the transfer's hour: true once the hour is over,
    // else the next minute is armed.
    bool hourOver();
    void progress();
    void takeHeader(const CanRxFrame& f);
    bool oqs() const { return type_ == 5 || type_ == 6; }
    bool lastBlock() const { return blockNumber_ + 1 >= blockCount_; }
    bool checksBlockNumbers() const;
    void publishResult(std::uint8_t result);
    void readNow();
    void sendStartFrame();
    void sendBlockEnd();
    // The block sent counts as taken (a repeat takes it back); then the next
    // block, or the image end after the last.
    void blockTaken();
    QState nextBlock();
    void stepFailed(QSignal report);
    // A peer's frame that answers (or follows) the frame this object just
    // sent can come in before the link's 332 for it; it is held until the
    // step that takes it, then handled in the order it came.
    QState hold(QEvt const* e);
    void release();

    QTimeEvt stepEvt_{this, FT_TIMEOUT_SIG};
    QTimeEvt minuteEvt_{this, FT_MINUTE_TICK_SIG};
    QTimeEvt pollEvt_{this, FT_POLL_SIG};
    QTimeEvt delayEvt_{this, FT_DELAY_SIG};
    qf::DeferQueue<FT_HELD_DEPTH> held_;

    std::uint8_t node_ = 0;
    std::uint8_t retry_ = 0;
    std::uint8_t blockRepeats_ = 0;
    std::uint32_t blockCount_ = 0;
    std::uint8_t endResult_ = 0;
    std::uint8_t blockStatus_ = 0;
    QTimeEvtCtr period_ = 0;
    std::uint32_t blockLength_ = 0;
    std::array<std::uint8_t, FT_BLOCK_BYTES> block_{};
    std::uint8_t frameOffset_ = 0;
    std::uint8_t type_ = 0;
    std::uint16_t crc_ = 0xFFFF;
    std::uint32_t position_ = 0;  // offset into the image kind's buffer
    std::uint32_t blockNumber_ = 0;
    std::uint32_t size_ = 0;
    std::array<std::uint8_t, FT_IMAGE_KINDS> selected_{};
    std::uint16_t orderPosition_ = FT_IMAGE_KINDS;
    std::uint8_t lastPercentage_ = 101;
    std::uint16_t minutes_ = 0;
    std::uint32_t bytesInBlock_ = 0;
    std::uint8_t answers_ = 0;
    std::uint8_t expected_ = 0;
    std::uint8_t framesPerBlock_ = 0;
    std::uint32_t bytesDone_ = 0;
    std::uint16_t requestMask_ = 0;
    std::uint8_t pollCount_ = 0;
    std::uint8_t nackSeen_ = 0;
    std::uint8_t fibError_ = 0;
    std::uint8_t iobError_ = 0;
    std::uint32_t crcdBlock_ = 0;
    std::uint8_t headerSeen_ = 0;
    std::uint8_t earlyData_ = 0;
    std::uint8_t silentBlocks_ = 0;  // block waits in a row without a frame
    std::uint32_t lastGoodBlock_ = 0;
    std::uint8_t duplicate_ = 0;
    std::uint32_t readDelay_ = 0;
    std::uint8_t sizeSent_ = 0;
    std::uint8_t pacing_ = 0;
    std::uint8_t eraseWait_ = 0;
    std::uint8_t endTicks_ = 0;
    std::uint8_t silence_ = 0;
    std::uint8_t observed_ = 0;
    std::uint8_t chunkEnded_ = 0;
};

// Constructs the object (again, with a report, when it exists already).
void FT_init();
// The object; nullptr (reported) before FT_init.
FirmwareTransfer* FT_getAO();
// Tests: drops the object and the module's values.
void FT_reset();

// Publishes FT_START_REQ_SIG with the mask (bit n: ImageType n). Only node 0
// acts on it, and only with a mask not 0.
void FT_startRequest(std::uint16_t pattern);
// CAN id 0x21F: the master's percentage, for the observer.
void FT_observedProgressSet(std::uint8_t percent);

// The image table: the size of an image kind as the transfer recorded it
// (kinds 0..12, others ignored; 0 above 12) and whether one was recorded.
// A slave records both at an image's start command and again at its end.
void FT_imageSizeSet(std::uint8_t image_type, std::uint32_t size);
std::uint32_t FT_imageSizeGet(std::uint8_t image_type);
std::uint8_t FT_imageReadyGet(QActive* transfer, std::uint8_t image_type);
// Set when an observed filter-board (3) or IO-board (11) image reached 100 %.
std::uint8_t FT_fibTransferDoneGet();
std::uint8_t FT_iobTransferDoneGet();
// The percentage the master last sent to the observers.
std::uint8_t FT_sentPercentGet();

// The oil-quality sensor's ready message (0x500 with byte 0 = 17) while the
// transfer waits for it: published as a good initiation response.
void FT_sensorReplyForward(const CanRxFrame& frame);
// The link's firmware-update flag (frames of the main table are dropped
// while it is set).
void FT_firmwareUpdateFlagSet(std::uint8_t on);

// ---------------------------------------------------------------------------
// A transfer frame's answer status (byte 0's low four bits, 0 good) and
// image type (byte 1's low six bits).
inline constexpr std::uint8_t FT_STATUS_MASK = 0x0F;
inline std::uint8_t FT_frameStatus(const CanRxFrame& f) { return f.data[0] & FT_STATUS_MASK; }
inline std::uint8_t FT_frameType(const CanRxFrame& f) { return f.data[1] & 0x3F; }

// ---------------------------------------------------------------------------
// Frame functions. Each hands its frame to CAN_Send, then publishes
// CAN_TX_OK_SIG whatever the send gave, and returns 1; the data-frame
// functions refuse a null pointer or a count outside 1..8 (0, nothing sent or
// published), and the initiation refuses a kind above 12 before any side
// effect. Answers go out on the id of the node given; a node above 5 sends
// nothing (the hand-over is still published).
int CAN_Send_FT_Initiation(std::uint8_t target, std::uint8_t image_type);
int CAN_Send_FT_InitResponse(std::uint8_t node);
int CAN_Send_FT_StartAck(std::uint8_t node, std::uint8_t status);
int CAN_Send_FT_BlockAck(std::uint8_t node, std::uint8_t status, std::uint32_t block);
int CAN_Send_FT_EndAck(std::uint8_t node, std::uint8_t result);
int CAN_Send_FT_Start(std::uint16_t blocks, std::uint32_t size);
int CAN_Send_FT_BlockHeader(std::uint16_t block, std::uint8_t length, std::uint8_t frames);
int CAN_Send_FT_BlockData(const std::uint8_t* bytes, std::uint8_t count);
int CAN_Send_FT_BlockEnd(std::uint16_t block, std::uint16_t crc);
int CAN_Send_FT_ImageEnd(std::uint16_t crc);
int CAN_Send_FT_Progress();
int CAN_Send_FT_AllImagesEnd();
int CAN_Send_OQS_BootStart(std::uint8_t image_type, std::uint32_t value);
int CAN_Send_OQS_BootSize(std::uint32_t zero, std::uint32_t size);
int CAN_Send_OQS_BootData(const std::uint8_t* bytes, std::uint8_t count);
int CAN_Send_OQS_BootEnd(std::uint8_t image_type, std::uint8_t one, std::uint16_t crc);
int CAN_Send_FT_SentNoFrame();

// Receive handlers of the firmware-transfer rows.
void GlobalFWUpdateCommand_Rx(const CanRxFrame* frame);     // 0x200
void CAN_Receive_FT_InitResponse(const CanRxFrame* frame);  // 0x201..0x206, 0x400
void CAN_Receive_FT_StartCmd(const CanRxFrame* frame);      // 0x207
void CAN_Receive_FT_StartAck(const CanRxFrame* frame);      // 0x208..0x20D, 0x401
void CAN_Receive_FT_BlockHeader(const CanRxFrame* frame);   // 0x20E
void CAN_Receive_FT_BlockData(const CanRxFrame* frame);     // 0x20F
void CAN_Receive_FT_BlockEnd(const CanRxFrame* frame);      // 0x210
void CAN_Receive_FT_BlockAck(const CanRxFrame* frame);      // 0x211..0x216, 0x402
void CAN_Receive_FT_ImageEnd(const CanRxFrame* frame);      // 0x217
void CAN_Receive_FT_EndAck(const CanRxFrame* frame);        // 0x218..0x21D, 0x403
void CAN_Receive_FT_AllImagesEnd(const CanRxFrame* frame);  // 0x21E
void CAN_Receive_FT_Progress(const CanRxFrame* frame);      // 0x21F

// Frame ids.
namespace ft_id {
inline constexpr std::uint32_t INITIATION = 0x200;
inline constexpr std::uint32_t START = 0x207;
inline constexpr std::uint32_t HEADER = 0x20E;
inline constexpr std::uint32_t DATA = 0x20F;
inline constexpr std::uint32_t BLOCK_END = 0x210;
inline constexpr std::uint32_t IMAGE_END = 0x217;
inline constexpr std::uint32_t ALL_END = 0x21E;
inline constexpr std::uint32_t PROGRESS = 0x21F;
// Answers: base + node for nodes 1..5, the node-0 id for node 0.
inline constexpr std::uint32_t RESPONSE_BASE = 0x201;
inline constexpr std::uint32_t START_ACK_BASE = 0x208;
inline constexpr std::uint32_t BLOCK_ACK_BASE = 0x211;
inline constexpr std::uint32_t END_ACK_BASE = 0x218;
inline constexpr std::uint32_t RESPONSE_NODE0 = 0x220;
inline constexpr std::uint32_t START_ACK_NODE0 = 0x221;
inline constexpr std::uint32_t BLOCK_ACK_NODE0 = 0x222;
inline constexpr std::uint32_t END_ACK_NODE0 = 0x223;
// Answers of boards that are not panel boards.
inline constexpr std::uint32_t OTHER_RESPONSE = 0x400;
inline constexpr std::uint32_t OTHER_START_ACK = 0x401;
inline constexpr std::uint32_t OTHER_BLOCK_ACK = 0x402;
inline constexpr std::uint32_t OTHER_END_ACK = 0x403;
inline constexpr std::uint32_t OQS_START = 0xB0;
inline constexpr std::uint32_t OQS_SIZE = 0xC0;
inline constexpr std::uint32_t OQS_DATA = 0xD0;
inline constexpr std::uint32_t OQS_END = 0xE0;
}  // namespace ft_id
// The sensor's image selector of kinds 5 and 6.
inline constexpr std::uint8_t OQS_SELECT_HEX = 0x11;
inline constexpr std::uint8_t OQS_SELECT_SECOND = 0x12;
