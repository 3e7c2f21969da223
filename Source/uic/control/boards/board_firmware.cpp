/*
 * Loads a firmware image into a heating-control or valve-interface board over Modbus, as a state
 * machine driven by the board object. begin starts it, take feeds it the owner's events and end
 * aborts it. The usual path checks the image length, resets the board, waits, probes the
 * bootloader, holds it, reads its mailbox, writes the image in blocks, leaves the bootloader and
 * reads from the board once more. Every Modbus request is noted in the shared record_, and its
 * result event drives the next step. FirmwareBoardKind carries what differs between the boards,
 * and finish reports the outcome to the requester.
 */
#include "control/boards/board_firmware.h"

#include "control/boards/sib_board.h"
#include "platform/byte_order.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"

#include <algorithm>
#include <array>

namespace {

constexpr int LOC_BLOCK_SIZE = 30;

// The largest accepted image lengths in bytes, limits included: 131071 and 262143. imageCheck
// refuses a longer image before the board is reset.
constexpr std::uint32_t SIB_LARGEST_IMAGE = 0x1FFFF;
constexpr std::uint32_t VIB_LARGEST_IMAGE = 0x3FFFF;
constexpr std::uint16_t VIB_REPLY_TIMEOUT_MS = 1000;
constexpr std::uint32_t PERCENT = 100;
constexpr int LENGTH_HIGH_AT = 4;
constexpr int HIGH_SHIFT = 16;

// Posted to the owner after an image read, so that the next step runs as a separate event. It
// carries no data; the bytes are in header_ or chunk_.
constexpr QEvt kChunkReady{FW_CHUNK_READY_SIG, 0, 0};
// The result events are static because a posted event is handled after finish has returned.
constexpr std::array<QEvt, 4> kResults{{
    {SIB_TRANSFER_DONE_SIG, 0, 0},
    {SIB_TRANSFER_FAIL_SIG, 0, 0},
    {VIB_TRANSFER_DONE_SIG, 0, 0},
    {VIB_TRANSFER_FAIL_SIG, 0, 0},
}};

// The signal must be one of the four in kResults, since the search result is used without a check
// for not found.
const QEvt* result_event(QSignal sig)
{
    return &*std::find_if(kResults.begin(), kResults.end(), [sig](const QEvt& e) { return e.sig == sig; });
}

// The heating-control board's failure traces.
constexpr const char* kReplyTimeoutTrace = "SIB Transfer Failed: Modbus Reply Timeout\r\n";
constexpr const char* kBadReplyTrace = "SIB Transfer Failed: Modbus BAD Reply\r\n";
constexpr const char* kTimeoutTrace = "SIB Transfer Failed: SIB Transfer Timeout\r\n";
constexpr const char* kImageSizeTrace = "SIB Transfer Failed:BAD SIB Image Size\r\n";

}  // namespace

// The values are positional and must follow the member order of FirmwareBoardKind. The three
// signals in braces are left to the board object during a transfer; the stop signal is among them,
// so it reaches this machine only through end. The mailbox value 0 accepts whatever address the
// board reports.
const FirmwareBoardKind SIB_FIRMWARE{
    "SIB_SendBlock",
    SIB_LARGEST_IMAGE,
    SIB_REPLY_TIMEOUT_MS,
    SIB_TRANSFER_START_SIG,
    SIB_STOP_SIG,
    {SIB_START_SIG, SIB_STOP_SIG, TICK_1S_SIG},
    SIB_TRANSFER_TIMEOUT_SIG,
    SIB_POLL_TIMEOUT_SIG,
    SIB_TRANSFER_DONE_SIG,
    SIB_TRANSFER_FAIL_SIG,
    false,
    true,
    0,
    "block send success",
    SWUP_sibImageRead,
};

// The stop signal appears twice in the braces only to fill the third place. This board must report
// its mailbox at address 80.
const FirmwareBoardKind VIB_FIRMWARE{
    "VIB_SendBlock",
    VIB_LARGEST_IMAGE,
    VIB_REPLY_TIMEOUT_MS,
    VIB_TRANSFER_START_SIG,
    VIB_STOP_SIG,
    {VIB_START_SIG, VIB_STOP_SIG, VIB_STOP_SIG},
    VIB_TRANSFER_TIMEOUT_SIG,
    VIB_POLL_TIMEOUT_SIG,
    VIB_TRANSFER_DONE_SIG,
    VIB_TRANSFER_FAIL_SIG,
    true,
    false,
    boot::VIB_MAILBOX_ADDRESS,
    "VIB block send success",
    SWUP_vibImageRead,
};

BoardFirmwareTransfer::BoardFirmwareTransfer(const FirmwareBoardKind& kind, QActive* owner, FirmwareBoardPort* port,
                                             QpModbusClient* client, std::uint8_t slave, BoardRequestRecord* record,
                                             QTimeEvt* delay, QTimeEvt* timeout)
    : QHsm(&BoardFirmwareTransfer::initial),
      kind_(kind),
      owner_(owner),
      port_(port),
      client_(client),
      slave_(slave),
      record_(record),
      delay_(delay),
      timeout_(timeout)
{
    // Takes the initial transition, so the machine rests in inactive and begin can dispatch the
    // start signal.
    init();
}

void BoardFirmwareTransfer::begin(QActive* requester)
{
    requester_ = requester;
    // Armed before the wait for the line, so the time limit covers that wait as well.
    timeout_->armX(FW_TRANSFER_TICKS);
    // The board's record may still be out with a request made before the
    // transfer: the transfer waits for its result before using the record.
    waitingForLine_ = record_->due;
    if (!waitingForLine_) {
        // A local event is enough here because dispatch handles it before returning; a posted
        // event would have to outlive the call.
        const QEvt start{kind_.start_sig, 0, 0};
        dispatch(&start);
    }
}

BoardFirmwareTransfer::Step BoardFirmwareTransfer::take(QEvt const* e)
{
    // Signals below QSIG_USER are the framework's own, such as entry and exit, and must not be
    // dispatched from outside.
    if (e->sig < QSIG_USER || std::find(kind_.running_sigs.begin(), kind_.running_sigs.end(), e->sig) !=
                                  kind_.running_sigs.end())
        return Step::passed;
    // The record sees the event before the state machine does, because the state entered on a
    // reply posts its next request through the same record.
    record_->taken(e);
    if (waitingForLine_) {
        // The state machine is still inactive while waiting, so the failure is reported directly
        // and not by dispatching the timeout.
        if (e->sig == kind_.timeout_sig) {
            waitingForLine_ = false;
            finish(false, kTimeoutTrace);
            return Step::ended;
        }
        // Any result of the earlier request, good or bad, frees the line. It is not dispatched,
        // since it does not answer anything the transfer sent.
        if (QpModbusClient_isResult(e->sig)) {
            waitingForLine_ = false;
            const QEvt start{kind_.start_sig, 0, 0};
            dispatch(&start);
        }
        return Step::taken;
    }
    dispatch(e);
    return running() ? Step::taken : Step::ended;
}

// Aborts whichever phase is under way, waiting or running, and reports a failure without a trace.
// When neither applies, it only disarms the time limit.
void BoardFirmwareTransfer::end()
{
    timeout_->disarm();
    if (waitingForLine_) {
        waitingForLine_ = false;
        finish(false, nullptr);
        return;
    }
    if (running()) {
        const QEvt stop{kind_.stop_sig, 0, 0};
        dispatch(&stop);
    }
}

void BoardFirmwareTransfer::log(const char* text) const
{
    if (kind_.traces)
        debug_log("%s", text);
}

// Clears the board's version on failure and posts the result. requester_ is then forgotten, so a
// second call posts nothing, and a transfer begun without a requester posts nothing either. The
// states calling this must still make the transition to inactive themselves.
void BoardFirmwareTransfer::finish(bool done, const char* failure_trace)
{
    if (!done) {
        if (kind_.traces && failure_trace != nullptr)
            debug_printf("%s", failure_trace);
        port_->versionClear();
    }
    if (requester_ != nullptr)
        QACTIVE_POST(requester_, result_event(done ? kind_.done_sig : kind_.fail_sig));
    requester_ = nullptr;
}

bool BoardFirmwareTransfer::mailboxAddressAccepted() const
{
    return kind_.mailbox == 0 || mailboxAddress_ == kind_.mailbox;
}

// Writes two registers to the mailbox: 0x3D02, whose low byte 2 counts the key bytes that follow,
// and the key. mailboxAddress_ must have been read from the bootloader before, by probe or
// readMailbox.
void BoardFirmwareTransfer::bootModeWrite(std::uint16_t key)
{
    bootWords_ = {boot::CMD_BOOT_MODE, key};
    record_->posted(QpModbusClient_holdingRegistersWrite(client_, slave_, mailboxAddress_, boot::BOOT_MODE_REGISTERS,
                                                        FW_COMMAND_RETRIES, bootWords_, &record_->request, owner_));
}

// ---- states -------------------------------------------------------------------------

QState BoardFirmwareTransfer::initial(QEvt const*) { return tran(&BoardFirmwareTransfer::inactive); }

// Only the start signal has an effect here; a result that arrives after the transfer has ended is
// ignored.
QState BoardFirmwareTransfer::inactive(QEvt const* e)
{
    if (e->sig == kind_.start_sig)
        return tran(&BoardFirmwareTransfer::imageCheck);
    return super(&BoardFirmwareTransfer::top);
}

// The parent of all working states. A failure, time limit or stop that a state does not handle
// itself ends the transfer here. States that can go on after a reply timeout, such as reset and
// probe, catch it first.
QState BoardFirmwareTransfer::transfer(QEvt const* e)
{
    switch (e->sig) {
    case MBC_REPLY_TIMEOUT:
        finish(false, kReplyTimeoutTrace);
        return tran(&BoardFirmwareTransfer::inactive);
    case MBC_ERROR_RETURNED:
    case MBC_BAD_REPLY_FOUND:
    case MBC_REQUEST_CANCELLED:
        finish(false, kBadReplyTrace);
        return tran(&BoardFirmwareTransfer::inactive);
    default:
        break;
    }
    // The board's own signals are compared with if because they come from kind_ at run time and
    // cannot be case labels.
    if (e->sig == kind_.timeout_sig) {
        finish(false, kTimeoutTrace);
        return tran(&BoardFirmwareTransfer::inactive);
    }
    if (e->sig == kind_.stop_sig) {
        finish(false, nullptr);
        return tran(&BoardFirmwareTransfer::inactive);
    }
    return super(&BoardFirmwareTransfer::top);
}

QState BoardFirmwareTransfer::imageCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        kind_.image_read(header_.data(), 0, static_cast<std::uint32_t>(header_.size()));
        QACTIVE_POST(owner_, &kChunkReady);
        return handled();
    case FW_CHUNK_READY_SIG:
        // Bytes 34 12 at offset 0 and 01 00 at offset 4 give 0x00011234, a length of 70196 bytes.
        imageLength_ = get_le16(&header_[0]) | static_cast<std::uint32_t>(get_le16(&header_[LENGTH_HIGH_AT]))
                                                   << HIGH_SHIFT;
        // Zero is refused too: there would be no block to write, and the progress figure divides
        // by the length.
        if (imageLength_ == 0 || imageLength_ > kind_.largest_image) {
            // Must come before finish, which clears requester_.
            port_->imageRejected(requester_);
            finish(false, kImageSizeTrace);
            return tran(&BoardFirmwareTransfer::inactive);
        }
        return tran(&BoardFirmwareTransfer::reset);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::transfer);
}

// Groups the steps that bring the board into its bootloader and hold it there. It adds only
// traces; failures go on to transfer.
QState BoardFirmwareTransfer::bootloader(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter bootloader\n");
        return handled();
    case QSIG_EXIT:
        log("Exit bootloader\n");
        return handled();
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::transfer);
}

QState BoardFirmwareTransfer::reset(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter SendReset\n");
        // Reloaded only here, so each reset gives a fresh set of probes, while a repeated probe
        // uses up the present set.
        probeRetries_ = FW_PROBE_RETRIES;
        record_->posted(port_->resetSend());
        return handled();
    case QSIG_EXIT:
        log("Exit SendReset\n");
        return handled();
    case MBC_REPLY_OK_SIG:
        return tran(&BoardFirmwareTransfer::resetDelay);
    case MBC_REPLY_TIMEOUT:
        // No answer: the board is taken to be in its bootloader already.
        return tran(&BoardFirmwareTransfer::readMailbox);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::bootloader);
}

QState BoardFirmwareTransfer::resetDelay(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter Reset delay");
        delay_->armX(FW_RESET_DELAY_TICKS);
        return handled();
    case QSIG_EXIT:
        // Disarmed on every way out, so that a time limit or stop during the wait leaves no delay
        // event running.
        delay_->disarm();
        return handled();
    default:
        break;
    }
    if (e->sig == kind_.delay_sig)
        return tran(&BoardFirmwareTransfer::probe);
    return super(&BoardFirmwareTransfer::bootloader);
}

// Reads the bootloader registers until the board answers after its reset. The address found here
// is needed by holdBoot, which writes to the mailbox before readMailbox has run.
QState BoardFirmwareTransfer::probe(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter Reset delay\n");
        record_->posted(QpModbusClient_holdingRegistersRead(client_, slave_, 0, boot::REGISTERS,
                                                           FW_PROBE_CLIENT_RETRIES, bootRegisters_, &record_->request,
                                                           owner_));
        return handled();
    case QSIG_EXIT:
        log("Exit Reset delay\n");
        return handled();
    case MBC_REPLY_OK_SIG:
        mailboxAddress_ = bootRegisters_[boot::REG_MAILBOX_ADDRESS];
        if (!mailboxAddressAccepted()) {
            finish(false, kBadReplyTrace);
            return tran(&BoardFirmwareTransfer::inactive);
        }
        return tran(&BoardFirmwareTransfer::holdBoot);
    case MBC_REPLY_TIMEOUT:
        // The transition to itself runs the entry again and so sends another read. With a retry
        // count of 3, three more probes follow the first; the fourth timeout resets the board
        // again. Only the overall time limit ends this cycle.
        if (--probeRetries_ >= 0)
            return tran(&BoardFirmwareTransfer::probe);
        return tran(&BoardFirmwareTransfer::reset);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::bootloader);
}

QState BoardFirmwareTransfer::holdBoot(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter Hold boot\n");
        // The hold must be acknowledged: a reply timeout is not caught here and fails the
        // transfer.
        bootModeWrite(boot::HOLD_KEY);
        return handled();
    case QSIG_EXIT:
        log("Exit Hold boot\n");
        return handled();
    case MBC_REPLY_OK_SIG:
        return tran(&BoardFirmwareTransfer::readMailbox);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::bootloader);
}

QState BoardFirmwareTransfer::bootMode(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter bootmode\n");
        return handled();
    case QSIG_EXIT:
        log("Exit bootmode\n");
        return handled();
    case QSIG_INIT:
        return tran(&BoardFirmwareTransfer::readMailbox);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::transfer);
}

QState BoardFirmwareTransfer::readMailbox(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter ReadMasterWriteRegisters\n");
        record_->posted(QpModbusClient_holdingRegistersRead(client_, slave_, 0, boot::REGISTERS, FW_COMMAND_RETRIES,
                                                           bootRegisters_, &record_->request, owner_));
        return handled();
    case QSIG_EXIT:
        log("Exit ReadMasterWriteRegisters\n");
        return handled();
    case MBC_REPLY_OK_SIG:
        // Read again even after probe, because reset comes here directly when the board does not
        // answer, and then no address is known yet.
        mailboxAddress_ = bootRegisters_[boot::REG_MAILBOX_ADDRESS];
        mailboxSize_ = bootRegisters_[boot::REG_MAILBOX_SIZE];
        // A mailbox without room for whole program words cannot carry the
        // image: the board is reset again, until the transfer times out.
        if (!boot::mailbox_usable(mailboxSize_))
            return tran(&BoardFirmwareTransfer::reset);
        if (!mailboxAddressAccepted()) {
            finish(false, kBadReplyTrace);
            return tran(&BoardFirmwareTransfer::inactive);
        }
        // A mailbox of 123 registers leaves 120 for data, 240 bytes or 80 program words. One of
        // 122 would leave 238 bytes, which is no multiple of 3, and is refused above.
        dataBytes_ = boot::block_data_bytes(mailboxSize_);
        return tran(&BoardFirmwareTransfer::blockWriting);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::bootMode);
}

// Set-up shared by readChunk and writeBlock. Both are substates, so moving between them does not
// run this entry again and the counters last for the whole image.
QState BoardFirmwareTransfer::blockWriting(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        log("Enter WriteApplication Block\n");
        // Image bytes covered by one block, counting the fourth byte of each word that is not
        // sent: 240 data bytes stand for 320 image bytes.
        chunkBytes_ = static_cast<std::uint16_t>(dataBytes_ * boot::WORD_BYTES / boot::SENT_BYTES);
        bytesSent_ = 0;
        imageOffset_ = 0;
        // Rounded up, so a partial chunk gets a block of its own: 1000 bytes in chunks of 320 make
        // 4 blocks.
        blocksLeft_ = imageLength_ / chunkBytes_ + (imageLength_ % chunkBytes_ != 0 ? 1 : 0);
        QpModbusClient_setPollTimeOut(client_, FW_BLOCK_REPLY_TIMEOUT_MS);
        return handled();
    case QSIG_EXIT:
        log("Exit WriteApplication Block\n");
        // Done on exit so that the board's normal reply timeout returns however the writing ends,
        // failures included.
        QpModbusClient_setPollTimeOut(client_, kind_.reply_timeout_ms);
        return handled();
    case QSIG_INIT:
        return tran(&BoardFirmwareTransfer::readChunk);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::bootMode);
}

QState BoardFirmwareTransfer::readChunk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // The last chunk stops at the image's end; the rest is zeros.
        const std::uint32_t left = imageLength_ - std::min(imageOffset_, imageLength_);
        // For a 1000-byte image the fourth chunk starts at 960 and reads only 40 bytes.
        const std::uint32_t count = std::min<std::uint32_t>(chunkBytes_, left);
        kind_.image_read(chunk_.data(), imageOffset_, count);
        // Without this the last block would carry leftovers of the chunk before it.
        std::fill(chunk_.begin() + count, chunk_.end(), std::uint8_t{0});
        QACTIVE_POST(owner_, &kChunkReady);
        return handled();
    }
    case FW_CHUNK_READY_SIG:
        return tran(&BoardFirmwareTransfer::writeBlock);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::blockWriting);
}

void BoardFirmwareTransfer::blockBuild()
{
    // Needed because the data bytes are combined into the registers with OR.
    block_.fill(0);
    // The length byte counts the 4 offset bytes as well: 240 data bytes give 244, so the command
    // is 0x3EF4.
    block_[0] = static_cast<std::uint16_t>(boot::CMD_WRITE_BLOCK | ((dataBytes_ + boot::BLOCK_HEADER_BYTES) & 0xFF));
    // The offset counts image bytes, including those not sent: the second block of 320 has offset
    // 0x00000140, not 240.
    block_[1] = static_cast<std::uint16_t>(imageOffset_ >> HIGH_SHIFT);
    block_[2] = static_cast<std::uint16_t>(imageOffset_);
    std::uint16_t count = 0;
    for (std::uint16_t i = 0; i < chunkBytes_; ++i) {
        if (!boot::byte_sent(i))
            continue;
        const std::size_t reg = boot::BLOCK_HEADER_REGISTERS + count / 2;
        if (reg >= block_.size())
            break;
        // Image bytes 11 22 33 44 55 fill the first data register with 0x2211 and the next with
        // 0x5533; 44 is the fourth byte of its word and is skipped.
        block_[reg] |= count % 2 == 0 ? chunk_[i] : static_cast<std::uint16_t>(chunk_[i] << 8);
        ++count;
    }
    // The 6 stands for the bytes of the three header registers: (240 + 6) / 2 is 123, the mailbox
    // size.
    if (count != dataBytes_ || (count + 6) / 2 != mailboxSize_)
        qf::assert_report(kind_.name, LOC_BLOCK_SIZE);
}

QState BoardFirmwareTransfer::writeBlock(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        blockBuild();
        // The whole mailbox is written each time, also for a short last chunk, which readChunk has
        // padded with zeros.
        record_->posted(QpModbusClient_holdingRegistersWrite(client_, slave_, mailboxAddress_, mailboxSize_,
                                                            FW_BLOCK_RETRIES, block_, &record_->request, owner_));
        return handled();
    case MBC_REPLY_OK_SIG:
        // Counted only after the board has acknowledged the block.
        --blocksLeft_;
        bytesSent_ += dataBytes_;
        imageOffset_ += chunkBytes_;
        if (blocksLeft_ == 0) {
            UIC_TRACE("%s", kind_.last_block_trace);
            return tran(&BoardFirmwareTransfer::leaveBoot);
        }
        // Blocks are still left here, so the offset is below the image length and the figure below
        // 100: a 1000-byte image shows 32, 64 and 96.
        gSwUpgrade_SetProgress(static_cast<std::uint8_t>(imageOffset_ * PERCENT / imageLength_));
        return tran(&BoardFirmwareTransfer::readChunk);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::blockWriting);
}

QState BoardFirmwareTransfer::leaveBoot(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bootModeWrite(boot::LEAVE_KEY);
        return handled();
    case MBC_REPLY_OK_SIG:
    // A missing answer counts like an acknowledgement here; finalRead then settles the outcome.
    case MBC_REPLY_TIMEOUT:
        return tran(&BoardFirmwareTransfer::finalRead);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::transfer);
}

QState BoardFirmwareTransfer::finalRead(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        record_->posted(port_->finalReadSend());
        return handled();
    case MBC_REPLY_OK_SIG:
        // The port takes over the data read before the requester is told of the success.
        port_->finalReadTaken();
        finish(true, nullptr);
        return tran(&BoardFirmwareTransfer::inactive);
    case MBC_REPLY_TIMEOUT:
        // Whether silence still counts as success depends on the board kind; if not, the timeout
        // goes on to transfer and is reported as a failure.
        if (!kind_.final_silence_done)
            break;
        finish(true, nullptr);
        return tran(&BoardFirmwareTransfer::inactive);
    default:
        break;
    }
    return super(&BoardFirmwareTransfer::transfer);
}
