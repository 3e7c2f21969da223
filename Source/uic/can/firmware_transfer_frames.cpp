// The frames of the firmware transfer: what the object and the upgrade code
// send (each publishes the link's 332 once its frame is handed over, the
// object's cue for its next step) and what the receive thread turns into the
// object's events.

#include "can/firmware_transfer.h"

#include "can/can_encode.h"
#include "can/can_link.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/oqs_messages.h"
#include "platform/byte_order.h"
#include "platform/trace.h"

#include <algorithm>

namespace {

constexpr QEvt kTxOk{332, 0, 0};

}  // namespace

// ---------------------------------------------------------------------------
// Frames

namespace {

using namespace can_encode;

constexpr std::uint8_t TARGET_BITS = 0xF0;
constexpr std::uint8_t TYPE_BITS = 0xC0;
constexpr std::uint8_t ANSWER_GOOD = 0xF0;
constexpr std::uint8_t ANSWER_CONSTANT = 2;
constexpr std::uint8_t START_ACK_TAG = 7;
constexpr std::uint8_t END_ACK_TAG = 23;
constexpr std::uint8_t FULL_VAT_STATE = 255;
constexpr std::uint8_t LAST_ANSWERING_NODE = 5;
constexpr std::uint16_t RX_EVENT_MARGIN = 8;

int handed_over()
{
    QF_publish_(&kTxOk);
    return 1;
}

int send_and_hand_over(const CanMsg& m)
{
    send(m);
    return handed_over();
}

// The id of an answer of this node, or 0 for a node without one.
std::uint32_t answer_id(std::uint32_t base, std::uint32_t node0_id, std::uint8_t node)
{
    if (node == 0)
        return node0_id;
    return node <= LAST_ANSWERING_NODE ? base + node : 0;
}

int answer(std::uint32_t id, std::uint8_t dlc, std::initializer_list<std::uint8_t> bytes)
{
    if (id != 0)
        send(frame(id, dlc, bytes));
    return handed_over();
}

bool data_frame_ok(const std::uint8_t* bytes, std::uint8_t count)
{
    return bytes != nullptr && count >= 1 && count <= FT_FRAME_BYTES;
}

CanMsg data_frame(std::uint32_t id, const std::uint8_t* bytes, std::uint8_t count)
{
    CanMsg m = frame(id, count);
    std::copy_n(bytes, count, m.data.begin());
    return m;
}

std::uint8_t oqs_selector(std::uint8_t type)
{
    return type == 5 ? OQS_SELECT_HEX : type == 6 ? OQS_SELECT_SECOND : 0;
}

// What an initiation does to this board whichever side it comes from.
void quiet_board()
{
    const FtServices& s = FT_services();
    s.stop_boards();
    s.mute();
    s.errors_off();
}

// False when the event could not be made (the frame is dropped).
bool publish_frame(QSignal sig, const CanRxFrame& f)
{
    auto* e = qf::new_event_x<CanMsgEvent>(RX_EVENT_MARGIN, sig);
    if (e == nullptr) {
        qf::outside_input_drop("firmware transfer", static_cast<int>(f.id));
        return false;
    }
    e->frame = f;
    QF_publish_(e);
    return true;
}

// These frames are matched on their id alone: one shorter than the fields
// its receiver reads is dropped, not read past its length.
void publish_whole(QSignal sig, const CanRxFrame& f, std::uint8_t length)
{
    if (f.dlc < length) {
        debug_printf("FW mngr: frame %03x of %u bytes dropped\n", static_cast<unsigned>(f.id),
                     static_cast<unsigned>(f.dlc));
        return;
    }
    publish_frame(sig, f);
}

}  // namespace

void FT_firmwareUpdateFlagSet(std::uint8_t on) { CAN_firmwareUpdateSet(on); }

int CAN_Send_FT_Initiation(std::uint8_t target, std::uint8_t image_type)
{
    // A kind no board knows changes nothing here.
    if (image_type >= FT_IMAGE_KINDS)
        return 0;
    const FtServices& s = FT_services();
    s.periodic_tx_stop();
    FT_firmwareUpdateFlagSet(1);
    send(frame(ft_id::INITIATION, 2,
               {static_cast<std::uint8_t>(TARGET_BITS | target), static_cast<std::uint8_t>(TYPE_BITS | image_type)}));
    handed_over();
    quiet_board();
    if (image_type == 4) {
        s.menu_origin();
        s.show_state(3);
    } else {
        s.show_progress_screen(image_type);
        s.show_state(5);
    }
    return 1;
}

int CAN_Send_FT_InitResponse(std::uint8_t node)
{
    const CanServices& c = CAN_services();
    const std::uint8_t vat0 = split_fryer() ? c.vat_state(0) : FULL_VAT_STATE;
    return answer(answer_id(ft_id::RESPONSE_BASE, ft_id::RESPONSE_NODE0, node), 6,
                  {ANSWER_GOOD, ANSWER_GOOD, 0, ANSWER_CONSTANT, c.vat_state(1), vat0});
}

int CAN_Send_FT_StartAck(std::uint8_t node, std::uint8_t status)
{
    return answer(answer_id(ft_id::START_ACK_BASE, ft_id::START_ACK_NODE0, node), 3,
                  {static_cast<std::uint8_t>(ANSWER_GOOD | (status & FT_STATUS_MASK)), START_ACK_TAG, ANSWER_CONSTANT});
}

int CAN_Send_FT_BlockAck(std::uint8_t node, std::uint8_t status, std::uint32_t block)
{
    std::array<std::uint8_t, 4> n{};
    put_le32(n.data(), block);
    return answer(answer_id(ft_id::BLOCK_ACK_BASE, ft_id::BLOCK_ACK_NODE0, node), 5,
                  {static_cast<std::uint8_t>(ANSWER_GOOD | (status & FT_STATUS_MASK)), n[0], n[1], n[2], n[3]});
}

int CAN_Send_FT_EndAck(std::uint8_t node, std::uint8_t result)
{
    return answer(answer_id(ft_id::END_ACK_BASE, ft_id::END_ACK_NODE0, node), 3,
                  {static_cast<std::uint8_t>(ANSWER_GOOD | (result & FT_STATUS_MASK)), END_ACK_TAG, ANSWER_CONSTANT});
}

int CAN_Send_FT_Start(std::uint16_t blocks, std::uint32_t size)
{
    CanMsg m = frame(ft_id::START, 6);
    put_le16(&m.data[0], blocks);
    put_le32(&m.data[2], size);
    return send_and_hand_over(m);
}

int CAN_Send_FT_BlockHeader(std::uint16_t block, std::uint8_t length, std::uint8_t frames)
{
    CanMsg m = frame(ft_id::HEADER, 4);
    put_le16(&m.data[0], block);
    m.data[2] = length;
    m.data[3] = frames;
    return send_and_hand_over(m);
}

int CAN_Send_FT_BlockData(const std::uint8_t* bytes, std::uint8_t count)
{
    if (!data_frame_ok(bytes, count))
        return 0;
    return send_and_hand_over(data_frame(ft_id::DATA, bytes, count));
}

int CAN_Send_FT_BlockEnd(std::uint16_t block, std::uint16_t crc)
{
    CanMsg m = frame(ft_id::BLOCK_END, 4);
    put_le16(&m.data[0], block);
    put_le16(&m.data[2], crc);
    return send_and_hand_over(m);
}

int CAN_Send_FT_ImageEnd(std::uint16_t crc)
{
    CanMsg m = frame(ft_id::IMAGE_END, 2);
    put_le16(&m.data[0], crc);
    return send_and_hand_over(m);
}

int CAN_Send_FT_Progress() { return send_and_hand_over(frame(ft_id::PROGRESS, 1, {FT_sentPercentGet()})); }

int CAN_Send_FT_AllImagesEnd()
{
    send(frame(ft_id::ALL_END, 1, {1}));
    handed_over();
    FT_firmwareUpdateFlagSet(0);
    return 1;
}

int CAN_Send_OQS_BootStart(std::uint8_t image_type, std::uint32_t value)
{
    CanMsg m = frame(ft_id::OQS_START, 5);
    m.data[0] = oqs_selector(image_type);
    put_le32(&m.data[1], value);
    return send_and_hand_over(m);
}

int CAN_Send_OQS_BootSize(std::uint32_t zero, std::uint32_t size)
{
    CanMsg m = frame(ft_id::OQS_SIZE, 8);
    put_le32(&m.data[0], zero);
    put_le32(&m.data[4], size);
    return send_and_hand_over(m);
}

int CAN_Send_OQS_BootData(const std::uint8_t* bytes, std::uint8_t count)
{
    if (!data_frame_ok(bytes, count))
        return 0;
    return send_and_hand_over(data_frame(ft_id::OQS_DATA, bytes, count));
}

int CAN_Send_OQS_BootEnd(std::uint8_t image_type, std::uint8_t one, std::uint16_t crc)
{
    CanMsg m = frame(ft_id::OQS_END, 4);
    m.data[0] = oqs_selector(image_type);
    m.data[1] = one;
    put_le16(&m.data[2], crc);
    return send_and_hand_over(m);
}

int CAN_Send_FT_SentNoFrame() { return handed_over(); }

// ---------------------------------------------------------------------------
// Receive handlers

void GlobalFWUpdateCommand_Rx(const CanRxFrame* frame)
{
    // A frame that is no initiation (its fixed bits, its length) or names a
    // kind no board knows is dropped before anything on this board stops.
    const std::uint8_t type = FT_frameType(*frame);
    if (frame->dlc < 2 || (frame->data[0] & 0xF0) != 0xF0 || (frame->data[1] & 0xC0) != 0xC0 ||
        type >= FT_IMAGE_KINDS) {
        debug_printf("FW mngr: not an initiation: %02x %02x (%u bytes)\n", frame->data[0], frame->data[1],
                     static_cast<unsigned>(frame->dlc));
        return;
    }
    const FtServices& s = FT_services();
    if (s.remote_config() == 0)
        s.periodic_tx_stop();
    quiet_board();
    if (type != 4) {
        s.show_state(5);
        s.show_progress_screen(frame->data[1] & 0x0F);
    } else {
        const int member = s.menu_vat_status();
        debug_printf("slave GlobalFWUpdateCommand_Rx : %d", member);
        if (member == 1) {
            s.menu_origin();
            s.show_state(3);
        }
    }
    // An initiation dropped for want of room leaves the flag alone: no
    // transfer would ever clear it.
    if (publish_frame(FT_INITIATION_SIG, *frame))
        FT_firmwareUpdateFlagSet(1);
}

// An answer's status is its first byte; the master's frames carry their
// fields whole.
void CAN_Receive_FT_InitResponse(const CanRxFrame* frame) { publish_whole(FT_INIT_RESPONSE_SIG, *frame, 1); }
void CAN_Receive_FT_StartCmd(const CanRxFrame* frame) { publish_whole(FT_START_CMD_SIG, *frame, 6); }
void CAN_Receive_FT_StartAck(const CanRxFrame* frame) { publish_whole(FT_START_ACK_SIG, *frame, 1); }
void CAN_Receive_FT_BlockHeader(const CanRxFrame* frame) { publish_whole(FT_BLOCK_HEADER_SIG, *frame, 4); }
void CAN_Receive_FT_BlockData(const CanRxFrame* frame) { publish_frame(FT_BLOCK_DATA_SIG, *frame); }
void CAN_Receive_FT_BlockEnd(const CanRxFrame* frame) { publish_whole(FT_BLOCK_END_SIG, *frame, 4); }
void CAN_Receive_FT_BlockAck(const CanRxFrame* frame) { publish_whole(FT_BLOCK_ACK_SIG, *frame, 1); }
void CAN_Receive_FT_ImageEnd(const CanRxFrame* frame) { publish_whole(FT_IMAGE_END_SIG, *frame, 2); }
void CAN_Receive_FT_EndAck(const CanRxFrame* frame) { publish_whole(FT_END_ACK_SIG, *frame, 1); }

void CAN_Receive_FT_AllImagesEnd(const CanRxFrame* frame)
{
    // Only the end of a transfer this board was told of starts what follows
    // one (the sequence that writes what it received).
    if (CAN_firmwareUpdateGet() == 0 || frame->dlc < 1 || frame->data[0] != 1) {
        debug_printf("FW mngr: all-images end without a transfer ignored\n");
        return;
    }
    publish_frame(FT_FW_ALL_IMAGES_END_SIG, *frame);
    debug_printf("Send signal FT_FW_ALL_IMAGES_END_SIG\n");
    FT_firmwareUpdateFlagSet(0);
}

void CAN_Receive_FT_Progress(const CanRxFrame* frame)
{
    if (frame->dlc < 1)
        return;
    FT_observedProgressSet(frame->data[0]);
    FT_services().show_progress(frame->data[0]);
}

void FT_sensorReplyForward(const CanRxFrame& frame)
{
    CanRxFrame good = frame;
    good.data[0] = 0;
    publish_frame(FT_INIT_RESPONSE_SIG, good);
}
