/*
 * Moves firmware images between boards over CAN, block by block under a running CRC, as one QP
 * state machine. From idle, a start request makes node 0 the master, while an initiation frame
 * makes a board either a slave that stores the image or an observer that follows the progress of
 * somebody else's transfer. The master takes the selected image types in a fixed order, its steps
 * paced by signal 332, by the receivers' acknowledgements and by timers. File-scope atomics carry
 * progress, sizes and done marks between threads, and the upgrade code and screens are reached
 * through a replaceable service table.
 */
#include "can/firmware_transfer.h"

#include "can/can_encode.h"
#include "can/can_link.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/gateway_messages.h"
#include "can/oqs_messages.h"
#include "control/errors/error_manager.h"
#include "control/boards/sib_board.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/audio_output.h"
#include "platform/byte_order.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "screens/settings/upgrade/sw_upgrade_screen_states.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/image_integrity.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/swup_seq.h"
#include "upgrade/upgrade_state.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int LOC_INIT_AGAIN = 10;
constexpr int LOC_GET_AO = 11;

// Byte 1 of a bad block acknowledgement of the filter or IO board that gets
// its own failure state.
constexpr std::uint8_t BOARD_ERROR_SHOWN = 1;
// Lies above every real percentage (0 to 100), so the first result of an image always differs from
// it, even a 0.
constexpr std::uint8_t PROGRESS_UNSET = 101;
constexpr std::uint8_t PERCENT_DONE = 100;
constexpr std::uint8_t OQS_ERASE_REQUESTS = 20;
constexpr std::uint8_t OQS_ERASE_TICKS = 21;
constexpr std::uint8_t OQS_PACE_REQUEST = 24;
constexpr std::uint8_t OQS_END_TICKS = 5;
constexpr std::uint8_t INITIATION_LOCAL = 1;

// An entry action cannot make a transition in QP, so a state that decides on entry to move on
// posts one of these to itself and makes the transition when it arrives. The zero pool id marks
// them as static events, which the framework neither counts nor recycles.
constexpr QEvt kNextFrame{FT_NEXT_FRAME_SIG, 0, 0};
constexpr QEvt kStartImage{FT_START_IMAGE_SIG, 0, 0};
constexpr QEvt kAllSent{FT_ALL_SENT_SIG, 0, 0};
constexpr QEvt kRetryOver{FT_RETRY_OVER_SIG, 0, 0};
// The states tell events apart by number alone, so this value must stay different from every other
// signal that reaches this object.
constexpr QSignal FT_END_NACK_SIG = 192;
constexpr QEvt kEndNack{FT_END_NACK_SIG, 0, 0};

// Gateway image codes of an end NACK, by ImageType (0: nothing sent).
constexpr std::array<std::uint8_t, FT_IMAGE_KINDS> kNackCodes{1, 2, 3, 0, 5, 6, 6, 0, 0, 8, 9, 0, 0};
constexpr std::uint8_t NACK_ERROR_CODE = 6;

std::uint32_t default_capacity(std::uint8_t type) { return static_cast<std::uint32_t>(SWUP_imageBuffer(type).size()); }
int default_fum_upload() { return Upload_FUM_Package(nullptr); }
std::uint8_t default_remote_config()
{
    // Flag 1 is left out; the result is nonzero as soon as one of the other three flags is set.
    return CAN_RemoteConfigFlagGet(0) | CAN_RemoteConfigFlagGet(2) | CAN_RemoteConfigFlagGet(3);
}
void default_stop_boards()
{
    SIB_stop(SIB_getAO(1), nullptr);
    if (NVM_paramGetValue(VAT_LIB_SIZE) == 1)
        SIB_stop(SIB_getAO(0), nullptr);
    VIB_stop(VIB_getAO(), nullptr);
}
void default_errors_off()
{
    if (ErrorManager* em = ERROR_getAO())
        ERROR_enable(em, 0);
}
void default_menu_origin() { gUsbMenuOperation_SetUpgradeOrigin(1); }
void default_upgrade_flag() { upgradeFlag.store(1); }
void default_image_taken(std::uint8_t type, std::uint32_t size) { SWUP_boardImageReceived(type, size); }

// Filled by position, so the order must follow the fields of FtServices. Two entries with the same
// signature would still compile if they changed places.
constexpr FtServices kDefaults{
    UI_RequestSwUpgradeState, gSwUpgrade_SetProgress, gSwUpgrade_ShowProgress, gSwUpgrade_SetImageType,
    SWUP_SEQ_post,            SWUP_HMI_post,          SWUP_imageSizeGet,       default_capacity,
    SWUP_uiImageBlockRead,    SWUP_uiImageBlockWrite, default_fum_upload,      copyFUMPackage_SDRAMToFlash,
    SWUP_fumReceiveStart,     gSwUpgrade_IsBridgeDirPresent, getMenuUpgradeVatStatus, CAN_SUISwUpgradeFlagGet,
    CAN_SUINotifyMenuFlagGet, default_remote_config,  CAN_PeriodicTxStop,      default_stop_boards,
    mute_audio,               default_errors_off,     default_menu_origin,     default_upgrade_flag,
    default_image_taken,
};
ServicesSlot<FtServices> ft_svc{kDefaults};

qf::Instance<FirmwareTransfer> g_ft;

// Shared with the receive thread and the upgrade code.
std::array<std::atomic<std::uint32_t>, FT_IMAGE_KINDS> g_sizes{};
// Stored after the size of the same type, so a thread that sees the mark also finds the size.
std::array<std::atomic<std::uint8_t>, FT_IMAGE_KINDS> g_ready{};
std::atomic<std::uint8_t> g_observed{0};
// A one-shot mark: set with each reported percentage and taken with an exchange, so one report
// counts as a sign of life only once.
std::atomic<std::uint8_t> g_fresh{0};
std::atomic<std::uint8_t> g_sent_percent{0};
// This mark and the next are set when an observed transfer of type 3 or 11 ends, and stay set
// until FT_reset.
std::atomic<std::uint8_t> g_fib_done{0};
std::atomic<std::uint8_t> g_iob_done{0};

// The cast is unchecked, so use it only for signals that arrive as a CanMsgEvent, never for timer,
// stored-block or self-posted events.
const CanRxFrame& frame_of(QEvt const* e) { return static_cast<const CanMsgEvent*>(e)->frame; }
// Rounds up: one byte more than a full block makes two blocks, and an empty image makes none.
std::uint32_t blocks_of(std::uint32_t size) { return (size + FT_BLOCK_BYTES - 1) / FT_BLOCK_BYTES; }
bool sends_progress(std::uint8_t type) { return type != 1 && type != 2 && type != 4; }

}  // namespace

void FT_setServices(const FtServices* services) { ft_svc.set(services); }
const FtServices& FT_services() { return ft_svc(); }

FirmwareTransfer::FirmwareTransfer() : QActive(&FirmwareTransfer::initial) {}

// A transfer goes at the pace of the receiving board, so its steps and
// waits are real times however fast the program's time runs.
void FirmwareTransfer::armStep(QTimeEvtCtr ticks)
{
    // Kept so that collect() can wait again for whatever period was armed last. All states share
    // the one step timer, so arming it here replaces the wait of the step before.
    period_ = ticks;
    stepEvt_.disarm();
    stepEvt_.armRealX(ticks, 0);
}

// The master's all-images end clears the firmware-update flag; a board left
// waiting for it after an image (taken or watched) must not stay deaf for good.
// The master's next initiation follows an image's end within seconds.
void FirmwareTransfer::awaitAllImagesEnd()
{
    stepEvt_.disarm();
    g_fresh.store(0);
    // With the flag already clear there is nothing to wait for, so the timer stays off. When it
    // does fire, idle's timeout handler decides whether the master is gone.
    if (CAN_firmwareUpdateGet() != 0)
        stepEvt_.armRealX(ft_ticks::MINUTE, 0);
}

bool FirmwareTransfer::hourOver()
{
    // The hour is counted in one-shot minutes, each armed by the one before. On the last one the
    // timer is left off, so the caller has to leave the state or end the transfer.
    if (++minutes_ >= FT_HOUR_MINUTES)
        return true;
    minuteEvt_.armRealX(ft_ticks::MINUTE, 0);
    return false;
}

void FirmwareTransfer::progress()
{
    // The product is formed in 64 bits because a 32-bit one would wrap from 42,949,673 bytes on.
    // The division truncates, so 999 of 1000 bytes give 99 and 100 appears only with the whole
    // image. An empty image counts as 0.
    const std::uint8_t pct =
        size_ != 0 ? static_cast<std::uint8_t>(std::min<std::uint64_t>(std::uint64_t{bytesDone_} * 100 / size_, 100))
                   : 0;
    if (pct == lastPercentage_)
        return;
    if (sends_progress(type_)) {
        g_sent_percent.store(pct);
        CAN_Send_FT_Progress();
    }
    ft_svc().show_progress(pct);
}

bool FirmwareTransfer::checksBlockNumbers() const
{
    // In the acknowledgements of these two types, waitBlockAck reads byte 1 as an error code when
    // the status is bad, so the field is not compared with a block number.
    if (type_ == 3 || type_ == 11)
        return false;
    return !((type_ == 7 || type_ == 8) && ft_svc().bridge_dir() != 1);
}

void FirmwareTransfer::publishResult(std::uint8_t result)
{
    auto* e = qf::new_event<FtResultEvent>(FT_RESULT_SIG, type_, result);
    QF_publish_(e);
}

// The signal names the reporting side: the master's failures go out as FT_HMI_DONE_SIG and the
// slave's as FT_SLAVE_ERROR_SIG.
void FirmwareTransfer::stepFailed(QSignal report) { ft_svc().post_seq(report); }

QState FirmwareTransfer::hold(QEvt const* e)
{
    // A full hold drops the event with a report; the sender's repeat or a step timeout then has to
    // recover the exchange.
    if (!defer(held_, e))
        qf::outside_input_drop("FT held", static_cast<int>(e->sig));
    return handled();
}

void FirmwareTransfer::release()
{
    // Back to the front of the queue in the order they came.
    std::array<QEvt const*, FT_HELD_DEPTH> held{};
    std::size_t n = 0;
    while (!held_.empty())
        held[n++] = held_.pop_front();
    // Each postLIFO goes in front of the one before, so the newest is posted first. Held A, B, C
    // are posted as C, B, A and leave the queue as A, B, C, ahead of anything that arrived later.
    while (n > 0) {
        QEvt const* e = held[--n];
        postLIFO(e);
        qf::gc(e);  // the hold's reference; the queue holds its own
    }
}

// Shared tail of the sending states. An answer can overtake the 332 that ends the sending, so the
// signals in the form are kept and given to the next state on exit. A state that handles QSIG_EXIT
// itself must call release() or end its exit here.
QState FirmwareTransfer::handover(QEvt const* e, const Handover& form)
{
    if (e->sig == QSIG_EXIT) {
        release();
        return handled();
    }
    // Signals below QSIG_USER belong to the framework and must never be held, or entry, exit and
    // superstate lookups would break.
    if (e->sig >= QSIG_USER && std::find(form.held.begin(), form.held.end(), e->sig) != form.held.end())
        return hold(e);
    return super(form.parent);
}

// Chooses the role for an initiation frame and, as a side effect, takes over its image type, even
// when the board will only watch. An unknown type returns null and leaves type_ as it was.
FirmwareTransfer::State FirmwareTransfer::roleOf(const CanRxFrame& f)
{
    const std::uint8_t t = FT_frameType(f);
    if (t >= FT_IMAGE_KINDS)
        return nullptr;
    type_ = t;
    // Nodes above 5 have no answer ids: they only watch.
    const bool answers = node_ <= 5;
    const bool takes = t == FT_OWN_UI_TYPE || t == 1 || t == 2 || t == 4 || t == 12 ||
                       ((t == 7 || t == 8) && ft_svc().bridge_dir() == 1);
    return answers && takes ? &FirmwareTransfer::slave : &FirmwareTransfer::observe;
}

QState FirmwareTransfer::initial(QEvt const*)
{
    // Only published signals are listed. The step events declared above and the timer events go
    // straight to this object and need no subscription.
    for (QSignal sig : {QSignal{332}, FT_IMAGE_BLOCK_STORED_SIG, FT_IMAGE_BLOCK_COPIED_SIG, FT_START_REQ_SIG,
                        FT_INITIATION_SIG, FT_INIT_RESPONSE_SIG, FT_START_CMD_SIG, FT_START_ACK_SIG,
                        FT_BLOCK_HEADER_SIG, FT_BLOCK_DATA_SIG, FT_BLOCK_END_SIG, FT_BLOCK_ACK_SIG, FT_IMAGE_END_SIG,
                        FT_END_ACK_SIG, FT_FW_ALL_IMAGES_END_SIG})
        subscribe(sig);
    return tran(&FirmwareTransfer::idle);
}

// ---------------------------------------------------------------------------
// IDLE and OBSERVE

QState FirmwareTransfer::idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        minutes_ = 0;
        // Read again on each entry, so a changed node id takes effect once the machine is next
        // back in idle, not in the middle of a transfer.
        node_ = static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID));
        minuteEvt_.disarm();
        pollEvt_.disarm();
        awaitAllImagesEnd();
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FT_TIMEOUT_SIG:
        // The all-images end may have cleared the flag in the meantime; then there is nothing left
        // to recover.
        if (CAN_firmwareUpdateGet() == 0)
            return handled();
        // Another board's progress in that minute: the upgrade goes on with
        // an image whose initiation this board missed; its end is still due.
        if (g_fresh.exchange(0) != 0) {
            stepEvt_.armRealX(ft_ticks::MINUTE, 0);
            return handled();
        }
        // An image ended and neither the master's next initiation nor its
        // all-images end followed: the master is gone and the main messages
        // must flow again.
        debug_printf("FW mngr: no all-images end after the image\r\n");
        FT_firmwareUpdateFlagSet(0);
        return handled();
    case FT_START_REQ_SIG:
        requestMask_ = static_cast<const FtStartReqEvent*>(e)->mask;
        // Only node 0 sends images. On other nodes the request is consumed without effect, as is
        // an empty mask.
        if (node_ == 0 && requestMask_ != 0)
            return tran(&FirmwareTransfer::master);
        return handled();
    case FT_INITIATION_SIG: {
        // Observe is nested in this state, so a new initiation is taken here as well while another
        // transfer is being watched.
        const State role = roleOf(frame_of(e));
        return role != nullptr ? tran(role) : handled();
    }
    case FT_FW_ALL_IMAGES_END_SIG: {
        stepEvt_.disarm();
        const FtServices& s = ft_svc();
        // type_ still holds the type of the last image. Type 4 is reported by the menu status: 1
        // goes to the HMI, 0 may show the completed screen, and another value reports nothing. All
        // other types go to the sequence.
        if (type_ != 4) {
            s.post_seq(FT_HMI_STATE_SIG);
        } else if (s.menu_vat_status() == 1) {
            s.post_hmi(FT_HMI_STATE_SIG);
        } else if (s.menu_vat_status() == 0 && (s.sui_upgrade_kind() == 3 || s.sui_notify_menu() == 1)) {
            s.show_state(SWUP_STATE_COMPLETED_RESTART);
        }
        return handled();
    }
    }
    return super(&FirmwareTransfer::top);
}

// Follows a transfer this board takes no part in. Progress arrives through FT_observedProgressSet,
// and a poll once a second looks at it and measures silence. Signals not handled here fall through
// to idle.
QState FirmwareTransfer::observe(QEvt const* e)
{
    auto finish = [this] {
        if (type_ == 5 || type_ == 6)
            Send_SwComplete_Ack_To_SUI(6, 0);
        if (type_ == 3)
            g_fib_done.store(1);
        if (type_ == 11)
            g_iob_done.store(1);
        // Observe is nested in idle, so the wait for the all-images end is started here and not
        // left to idle's entry action.
        awaitAllImagesEnd();
        return tran(&FirmwareTransfer::idle);
    };
    switch (e->sig) {
    case QSIG_ENTRY:
        stepEvt_.disarm();
        g_observed.store(0);
        g_fresh.store(0);
        silence_ = 0;
        ft_svc().upgrade_flag_set();
        pollEvt_.armRealX(ft_ticks::SECOND, ft_ticks::SECOND);
        return handled();
    case QSIG_EXIT:
        pollEvt_.disarm();
        return handled();
    case FT_POLL_SIG:
        // Read before the fresh mark. The setter stores in the same order, percentage first, so a
        // report that slips in between the two reads is at worst seen one poll late.
        observed_ = g_observed.load();
        if (g_fresh.exchange(0) != 0) {
            silence_ = 0;
            if (observed_ == PERCENT_DONE)
                return finish();
        } else {
            // Silence counts from the first progress on, and from the start
            // too: a master that never sends any (gone at once, or an
            // initiation that was none) would leave this board deaf to every
            // other message for good.
            ++silence_;
            // Catches a 100 stored between the two reads of the previous poll: its fresh mark was
            // used up there together with the older percentage.
            if (observed_ == PERCENT_DONE)
                return finish();
            // The limit depends on whether progress was ever seen: a transfer that has shown some
            // uses FT_OBSERVER_SILENCE, one still at 0 uses FT_OBSERVER_FIRST_SILENCE. At one poll
            // a second both count seconds.
            if (silence_ >= (observed_ != 0 ? FT_OBSERVER_SILENCE : FT_OBSERVER_FIRST_SILENCE)) {
                // The state is kept but its poll stops, so the failure is shown once. A new
                // initiation still gets through by way of idle.
                pollEvt_.disarm();
                ft_svc().show_state(SWUP_STATE_CAN_FAILED);
                silence_ = 0;
                // The master is gone and will not send the all-images end.
                FT_firmwareUpdateFlagSet(0);
            }
        }
        return handled();
    }
    return super(&FirmwareTransfer::idle);
}

// ---------------------------------------------------------------------------
// TRANSFER, ERROR and COMPLETE

QState FirmwareTransfer::transfer(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The count covers the whole stay in this superstate: all images of a master, and error
        // and complete as well, share the one hour.
        minutes_ = 0;
        minuteEvt_.armRealX(ft_ticks::MINUTE, 0);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        minuteEvt_.disarm();
        // The delay timer is not stopped here; the four states that arm it disarm it in their own
        // exit actions.
        pollEvt_.disarm();
        return handled();
    case FT_MINUTE_TICK_SIG:
        if (!hourOver())
            return handled();
        // The hour is over: a failure, reported like any other.
        debug_printf("FW mngr: FT : transfer hour over\r\n");
        // The active substate must be asked before the transition, since it tells which side's
        // failure signal to send.
        stepFailed(isIn(&FirmwareTransfer::master) ? FT_HMI_DONE_SIG : FT_SLAVE_ERROR_SIG);
        return tran(&FirmwareTransfer::error);
    case FT_INITIATION_SIG: {
        // Reached from the master, error and complete states; slave handles its own initiations
        // first. An image this board can take turns it into a slave, while one it could only watch
        // ends the transfer as an error.
        const State role = roleOf(frame_of(e));
        if (role == nullptr)
            return handled();
        if (role == &FirmwareTransfer::slave) {
            debug_printf("FW mngr: Slave : FT_INITIATION_SIG\r\n");
            return tran(&FirmwareTransfer::slave);
        }
        return tran(&FirmwareTransfer::error);
    }
    }
    return super(&FirmwareTransfer::top);
}

QState FirmwareTransfer::error(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        debug_printf("FW mngr: FT : Send Error to UI\r\n");
        // The failure is held for ERROR_HOLD before idle is entered. An initiation this board can
        // take ends the hold early through the superstate.
        armStep(ft_ticks::ERROR_HOLD);
        publishResult(1);
        return handled();
    case FT_TIMEOUT_SIG:
        // No all-images end follows a failure: main-table frames must flow again.
        FT_firmwareUpdateFlagSet(0);
        CAN_OQSFwForwardSet(0);
        return tran(&FirmwareTransfer::idle);
    }
    return super(&FirmwareTransfer::transfer);
}

QState FirmwareTransfer::complete(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        debug_printf("FW mngr: Master : Firmware Transfer Complete\r\n");
        publishResult(0);
        if (type_ == 4)
            ft_svc().post_hmi(FT_HMI_PROGRESS_SIG);
        else
            ft_svc().post_seq(FT_HMI_PROGRESS_SIG);
        return handled();
    case FT_MINUTE_TICK_SIG:
        // Here the end of the hour is no failure, so it is caught before the superstate can report
        // one. The minutes run on from the start of the transfer, so the stay lasts for what is
        // left of that hour.
        return hourOver() ? tran(&FirmwareTransfer::idle) : handled();
    }
    return super(&FirmwareTransfer::transfer);
}

// ---------------------------------------------------------------------------
// MASTER

QState FirmwareTransfer::master(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT: {
        armStep(ft_ticks::FIRST);
        pollEvt_.armRealX(ft_ticks::SECOND, 0);
        orderPosition_ = FT_IMAGE_KINDS;
        for (std::size_t p = 0; p < FT_SEND_ORDER.size(); ++p) {
            // selected_ is indexed by place in the send order, not by type. A mask of 0x12 selects
            // types 1 and 4, and each is marked where FT_SEND_ORDER lists it. The first marked
            // place becomes the starting position.
            selected_[p] = (requestMask_ >> FT_SEND_ORDER[p]) & 1u;
            if (selected_[p] != 0 && orderPosition_ == FT_IMAGE_KINDS)
                orderPosition_ = static_cast<std::uint16_t>(p);
        }
        type_ = FT_SEND_ORDER[orderPosition_];
        fibError_ = 0;
        iobError_ = 0;
        ft_svc().set_image_type(type_);
        return tran(&FirmwareTransfer::sendInitiation);
    }
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FT_RETRY_OVER_SIG:
        debug_printf("FW mngr: Master : ERROR FT FAILED RETRY OVER\r\n");
        // The error codes come from bad block acknowledgements of types 3 and 11. Just this one
        // code has its own screen; other values are reported as a general failure.
        if (type_ == 3 && fibError_ == BOARD_ERROR_SHOWN)
            ft_svc().show_state(SWUP_STATE_FIB_FAILED);
        else if (type_ == 11 && iobError_ == BOARD_ERROR_SHOWN)
            ft_svc().show_state(SWUP_STATE_IOB_FAILED);
        else
            stepFailed(FT_HMI_DONE_SIG);
        return tran(&FirmwareTransfer::error);
    case FT_ALL_SENT_SIG:
        return tran(&FirmwareTransfer::complete);
    case FT_END_NACK_SIG:
        if (kNackCodes[type_] != 0)
            Send_SwComplete_Ack_To_SUI(kNackCodes[type_], NACK_ERROR_CODE);
        ft_svc().show_state(SWUP_STATE_END_NACK);
        return tran(&FirmwareTransfer::error);
    case FT_TIMEOUT_SIG:
        debug_printf("FW mngr: Master : ERROR TIMEOUT OCCURED !!!!!!! \r\n");
        // Common end for sending and waiting states whose step timer ran out and which have no
        // retry of their own left.
        stepFailed(FT_HMI_DONE_SIG);
        return tran(&FirmwareTransfer::error);
    }
    return super(&FirmwareTransfer::transfer);
}

// Opens the exchange for one image. With oqs() no initiation goes out yet; waitResponses sends it
// after the first response.
QState FirmwareTransfer::sendInitiation(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (oqs())
            CAN_Send_FT_SentNoFrame();
        else
            CAN_Send_FT_Initiation(0, type_);
        bytesDone_ = 0;
        armStep(ft_ticks::STEP);
        return handled();
    case 332:
        pollEvt_.disarm();
        // Restarted here so that the response window is measured from the 332 and not from the
        // entry into the master state.
        pollEvt_.armRealX(ft_ticks::SECOND, 0);
        return tran(&FirmwareTransfer::waitResponses);
    }
    static const Handover form{&FirmwareTransfer::master, {FT_INIT_RESPONSE_SIG}};
    return handover(e, form);
}

// Counts the boards that will take this image. The number found becomes expected_, which every
// later acknowledgement round of the image has to reach.
QState FirmwareTransfer::waitResponses(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        pollCount_ = 0;
        answers_ = 0;
        if (oqs()) {
            CAN_OQSFwForwardSet(1);
            FT_firmwareUpdateFlagSet(0);
        }
        return handled();
    case FT_INIT_RESPONSE_SIG:
        if (FT_frameStatus(frame_of(e)) != 0)
            return handled();
        // The first response turns forwarding off again before the real initiation goes out;
        // further responses are just counted.
        if (oqs() && answers_ == 0) {
            CAN_OQSFwForwardSet(0);
            CAN_Send_FT_Initiation(0, type_);
        }
        ++answers_;
        armStep(ft_ticks::STEP);
        return handled();
    case FT_POLL_SIG:
        // Three polls re-arm and the fourth closes the window, so boards have about four seconds
        // after the 332 to answer.
        if (pollCount_ < 3) {
            ++pollCount_;
            pollEvt_.armRealX(ft_ticks::SECOND, 0);
            return handled();
        }
        pollEvt_.disarm();
        if (answers_ == 0) {
            if (type_ == 3 || type_ == 11 || oqs()) {
                stepFailed(FT_HMI_DONE_SIG);
                return handled();
            }
            // For the remaining types no answer means that no board wants the image, which is no
            // failure: the next selected one is tried.
            return tran(&FirmwareTransfer::nextImage);
        }
        // answers_ is cleared here and not on entry to waitStartAck, ready for the start
        // acknowledgements that are counted next.
        expected_ = answers_;
        answers_ = 0;
        return tran(&FirmwareTransfer::sendStart);
    }
    return super(&FirmwareTransfer::master);
}

// Resets everything that belongs to one image: position, CRC, block number and repeat count. A
// value carried over from the image before would spoil the numbering or the checksum.
QState FirmwareTransfer::sendStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        position_ = 0;
        size_ = ft_svc().image_size(type_);
        blockCount_ = blocks_of(size_);
        crc_ = CRC16_INIT;
        lastPercentage_ = PROGRESS_UNSET;
        blockNumber_ = 0;
        blockRepeats_ = 0;
        if (oqs()) {
            sizeSent_ = 0;
            CAN_Send_OQS_BootStart(type_, blockCount_ != 0 ? 1 : 0);
        } else {
            sendStartFrame();
        }
        armStep(type_ == 3 || type_ == 11 || oqs() ? ft_ticks::LONG_STEP : ft_ticks::STEP);
        return handled();
    case 332:
        if (!oqs())
            return tran(&FirmwareTransfer::waitStartAck);
        // With oqs() no start acknowledgement is awaited, so the counters that waitStartAck would
        // clear are cleared here.
        answers_ = 0;
        retry_ = 0;
        pacing_ = 0;
        return tran(&FirmwareTransfer::sendHeader);
    }
    static const Handover form{&FirmwareTransfer::master, {FT_START_ACK_SIG}};
    return handover(e, form);
}

QState FirmwareTransfer::waitStartAck(QEvt const* e)
{
    switch (e->sig) {
    case FT_START_ACK_SIG:
        // A refusal is not counted, so the round stays short of expected_ until the repeats of the
        // start frame run out.
        if (FT_frameStatus(frame_of(e)) != 0)
            return handled();
        ++answers_;
        armStep(ft_ticks::STEP);
        if (answers_ < expected_)
            return handled();
        answers_ = 0;
        retry_ = 0;
        return tran(&FirmwareTransfer::sendHeader);
    }
    static const Collect form{ft_ticks::LONG_STEP, &FirmwareTransfer::sendStartFrame};
    return collect(e, form);
}

// Prepares one block: loads a new package chunk when needed, works out length and frame count,
// checks the repeat limits and sends the header. Both new and repeated blocks come through here.
QState FirmwareTransfer::sendHeader(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        nackSeen_ = 0;
        // The package's next chunk, before its first header goes out
        // numbered 1.
        if (type_ == 12 && position_ >= FT_CHUNK_BYTES) {
            // Numbers restart with each chunk and the count shrinks to match. If a chunk held 100
            // blocks and the package 250, the count would go 250, 150, 50. The CRC and bytesDone_
            // run on across chunks. With position_ back at 0, a repeat of the first block does not
            // load another chunk.
            ft_svc().fum_upload();
            position_ = 0;
            blockNumber_ = 0;
            blockCount_ -= FT_CHUNK_BLOCKS;
        }
        const std::uint32_t rest = size_ % FT_BLOCK_BYTES;
        // Only the last block may be short. A size that divides evenly leaves a rest of 0, and the
        // last block is then a full one.
        blockLength_ = lastBlock() && rest != 0 ? rest : FT_BLOCK_BYTES;
        framesPerBlock_ = static_cast<std::uint8_t>((blockLength_ + FT_FRAME_BYTES - 1) / FT_FRAME_BYTES);
        // retry_ counts timeouts and blockRepeats_ counts refusals of the same block; either one
        // over the limit ends the transfer through the master state.
        if (retry_ > FT_RETRY_MAX || blockRepeats_ > FT_RETRY_MAX) {
            post(&kRetryOver);
            return handled();
        }
        if (!oqs())
            CAN_Send_FT_BlockHeader(static_cast<std::uint16_t>(blockNumber_ + 1),
                                    static_cast<std::uint8_t>(blockLength_), framesPerBlock_);
        else if (sizeSent_ == 0)
            CAN_Send_OQS_BootSize(0, size_);
        else
            CAN_Send_FT_SentNoFrame();
        armStep(ft_ticks::STEP);
        return handled();
    }
    case 332:
        if (oqs() && sizeSent_ == 0) {
            // The size frame goes out once per image. Later headers with oqs() take the other
            // branch and go straight to reading.
            sizeSent_ = 1;
            return tran(&FirmwareTransfer::oqsEraseWait);
        }
        // The gateway's archives are read a tick later.
        readDelay_ = !oqs() && (type_ == 7 || type_ == 8) ? 1 : 0;
        return tran(&FirmwareTransfer::readBlock);
    }
    return super(&FirmwareTransfer::master);
}

QState FirmwareTransfer::oqsEraseWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        eraseWait_ = 0;
        delayEvt_.armRealX(ft_ticks::SECOND, ft_ticks::SECOND);
        return handled();
    case QSIG_EXIT:
        delayEvt_.disarm();
        return handled();
    case FT_DELAY_SIG: {
        // Ticks come once a second. The first sends nothing, ticks 2 to 21 each send a status
        // request, and tick 22 moves on to reading, so the wait lasts 22 seconds with 20 requests.
        const std::uint8_t c = eraseWait_++;
        if (c >= 1 && c <= OQS_ERASE_REQUESTS)
            CAN_Send_FIB_Status_Request(0);
        // Restarted on every tick so that the long wait does not end in the master's step timeout.
        armStep(ft_ticks::STEP);
        if (eraseWait_ <= OQS_ERASE_TICKS)
            return handled();
        eraseWait_ = 0;
        readDelay_ = 0;
        return tran(&FirmwareTransfer::readBlock);
    }
    }
    return super(&FirmwareTransfer::master);
}

// Starts the read of the current block into block_. The block may be used only after
// FT_IMAGE_BLOCK_STORED_SIG; if that never comes, the step timer fails the transfer.
void FirmwareTransfer::readNow()
{
    ft_svc().block_read(block_.data(), ImagePosition{type_, position_}, blockLength_);
    armStep(ft_ticks::STEP);
}

QState FirmwareTransfer::readBlock(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (readDelay_ == 0)
            readNow();
        else
            delayEvt_.armRealX(static_cast<QTimeEvtCtr>(readDelay_), 0);
        return handled();
    case QSIG_EXIT:
        delayEvt_.disarm();
        return handled();
    case FT_DELAY_SIG:
        readNow();
        return handled();
    case FT_IMAGE_BLOCK_STORED_SIG:
        frameOffset_ = 0;
        return tran(&FirmwareTransfer::sendData);
    }
    return super(&FirmwareTransfer::master);
}

// Superstate of the states that send a block's frames, so that a timeout in any of them restarts
// the block in the same way.
QState FirmwareTransfer::data(QEvt const* e)
{
    switch (e->sig) {
    case FT_TIMEOUT_SIG:
        // The block's frames start again; the header is not repeated.
        frameOffset_ = 0;
        ++retry_;
        return tran(&FirmwareTransfer::sendData);
    }
    return super(&FirmwareTransfer::master);
}

QState FirmwareTransfer::sendData(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // retry_ is raised by the superstate's timeout handler and checked here, before another
        // round of frames goes out.
        if (retry_ > FT_RETRY_MAX) {
            post(&kRetryOver);
            return handled();
        }
        // Takes what is left of the block, at most one frame. With 8-byte frames a 20-byte block
        // would go out as 8, 8 and 4.
        const auto n = static_cast<std::uint8_t>(std::min<std::uint32_t>(FT_FRAME_BYTES, blockLength_ - frameOffset_));
        if (oqs())
            CAN_Send_OQS_BootData(block_.data() + frameOffset_, n);
        else
            CAN_Send_FT_BlockData(block_.data() + frameOffset_, n);
        frameOffset_ = static_cast<std::uint8_t>(frameOffset_ + n);
        armStep(ft_ticks::STEP);
        return handled();
    }
    case 332:
        return tran(oqs() ? &FirmwareTransfer::oqsPace : &FirmwareTransfer::dataSent);
    }
    return super(&FirmwareTransfer::data);
}

QState FirmwareTransfer::oqsPace(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        delayEvt_.armRealX(1, 1);
        return handled();
    case QSIG_EXIT:
        delayEvt_.disarm();
        return handled();
    case FT_DELAY_SIG:
        // The counter runs on from frame to frame. At 1 the frame goes on after one tick, at 2 it
        // waits for a second tick and goes on at 3, so two frames take three ticks. Past 24 it
        // restarts at 1 with a status request, which makes one request every 16 frames.
        if (++pacing_ > OQS_PACE_REQUEST) {
            pacing_ = 1;
            CAN_Send_FIB_Status_Request(0);
        }
        if (pacing_ % 3 == 2)
            return handled();
        return tran(&FirmwareTransfer::dataSent);
    }
    return super(&FirmwareTransfer::data);
}

// Decides after each frame: more data goes back to sendData through a posted event, and a finished
// block is closed with its end frame.
QState FirmwareTransfer::dataSent(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (frameOffset_ < blockLength_) {
            post(&kNextFrame);
            return handled();
        }
        if (oqs())
            CAN_Send_FT_SentNoFrame();
        else
            sendBlockEnd();
        armStep(ft_ticks::STEP);
        return handled();
    case FT_NEXT_FRAME_SIG:
        return tran(&FirmwareTransfer::sendData);
    case 332:
        // While frames remain, the posted event drives the loop, so a 332 seen here must not close
        // the block.
        if (frameOffset_ < blockLength_)
            return handled();
        if (!oqs())
            return tran(&FirmwareTransfer::waitBlockAck);
        // The sensor acknowledges no block.
        blockTaken();
        return nextBlock();
    }
    static const Handover form{&FirmwareTransfer::data, {FT_BLOCK_ACK_SIG}};
    return handover(e, form);
}

void FirmwareTransfer::sendStartFrame() { CAN_Send_FT_Start(static_cast<std::uint16_t>(blockCount_), size_); }

void FirmwareTransfer::sendBlockEnd()
{
    // The CRC covers the image up to and including this block, but crc_ itself is left unchanged.
    // A repeated block therefore starts from the same value again.
    CAN_Send_FT_BlockEnd(static_cast<std::uint16_t>(blockNumber_ + 1), crc16_update(crc_, block_.data(), blockLength_));
}

// Shared by the two waits for acknowledgements. On a timeout the frame named in the form is sent
// again. With a limit of 3, timeouts one to four repeat it and the fifth passes to the master
// state as a failure.
QState FirmwareTransfer::collect(QEvt const* e, const Collect& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        retry_ = 0;
        armStep(form.wait);
        return handled();
    case FT_TIMEOUT_SIG:
        if (retry_ > FT_RETRY_MAX)
            break;
        (this->*form.frame)();
        // Uses the period armed last: the form's own wait at first, the normal step once a good
        // acknowledgement has restarted the timer.
        armStep(period_);
        ++retry_;
        return handled();
    }
    return super(&FirmwareTransfer::master);
}

void FirmwareTransfer::blockTaken()
{
    bytesDone_ += blockLength_;
    ++blockNumber_;
    answers_ = 0;
    progress();
}

QState FirmwareTransfer::nextBlock()
{
    // The last block is not added to the CRC here; sendImageEnd does that on entry. Each block so
    // enters crc_ exactly once, and only after it was accepted.
    if (blockNumber_ >= blockCount_)
        return tran(&FirmwareTransfer::sendImageEnd);
    retry_ = 0;
    position_ += blockLength_;
    crc_ = crc16_update(crc_, block_.data(), blockLength_);
    return tran(&FirmwareTransfer::sendHeader);
}

QState FirmwareTransfer::waitBlockAck(QEvt const* e)
{
    switch (e->sig) {
    case FT_BLOCK_ACK_SIG: {
        const CanRxFrame& f = frame_of(e);
        // The receivers answer with the number sent in the header, which is one above the
        // zero-based blockNumber_. A different number counts as a refusal even when the status is
        // good.
        if (checksBlockNumbers() && get_le32(&f.data[1]) != blockNumber_ + 1)
            nackSeen_ = 1;
        ++answers_;
        if (FT_frameStatus(f) != 0) {
            nackSeen_ = 1;
            if (type_ == 3)
                fibError_ = f.data[1];
            else if (type_ == 11)
                iobError_ = f.data[1];
        } else {
            armStep(ft_ticks::STEP);
        }
        if (answers_ < expected_)
            return handled();
        // The block is counted before the refusals are looked at, and a refused one is taken back
        // below. position_ and crc_ have not moved yet, so they need no correction.
        blockTaken();
        if (nackSeen_ != 0) {
            // The same block again, for every receiver; bounded per block.
            --blockNumber_;
            ++retry_;
            // collect() clears retry_ on every entry to this state, so repeats of one block over
            // several rounds need a counter of their own. It returns to 0 once the block is
            // accepted by all.
            ++blockRepeats_;
            bytesDone_ -= blockLength_;
            return tran(&FirmwareTransfer::sendHeader);
        }
        blockRepeats_ = 0;
        return nextBlock();
    }
    }
    static const Collect form{ft_ticks::STEP, &FirmwareTransfer::sendBlockEnd};
    return collect(e, form);
}

QState FirmwareTransfer::sendImageEnd(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Adds the last block, which nextBlock() left out, so that the value sent covers the whole
        // image.
        crc_ = crc16_update(crc_, block_.data(), blockLength_);
        answers_ = 0;
        nackSeen_ = 0;
        if (oqs()) {
            endTicks_ = 0;
            delayEvt_.armRealX(1, 1);
        } else {
            CAN_Send_FT_ImageEnd(crc_);
        }
        armStep(ft_ticks::STEP);
        return handled();
    case QSIG_EXIT:
        delayEvt_.disarm();
        return handled();
    case FT_END_ACK_SIG: {
        const CanRxFrame& f = frame_of(e);
        ++answers_;
        endResult_ = f.data[0];
        if (FT_frameStatus(f) == 0)
            armStep(ft_ticks::STEP);
        else
            nackSeen_ = 1;
        if (answers_ < expected_)
            return handled();
        // A single refusal fails the image, but only after all expected boards have answered. The
        // report to the other boards and the screen is left to the master state.
        answers_ = 0;
        if (nackSeen_ != 0) {
            post(&kEndNack);
            return handled();
        }
        return tran(&FirmwareTransfer::nextImage);
    }
    case FT_DELAY_SIG: {
        // Ticks 0, 1, 2 and 4 send the end frame, ticks 3 and 5 a status request. After tick 5 the
        // timer stops and the state waits for a response.
        const std::uint8_t t = endTicks_++;
        if (t == 3 || t == OQS_END_TICKS)
            CAN_Send_FIB_Status_Request(0);
        else
            CAN_Send_OQS_BootEnd(type_, 1, crc_);
        if (t == OQS_END_TICKS) {
            endTicks_ = 0;
            delayEvt_.disarm();
            answers_ = 0;
            nackSeen_ = 0;
            CAN_OQSFwForwardSet(1);
            FT_firmwareUpdateFlagSet(0);
        }
        return handled();
    }
    case FT_INIT_RESPONSE_SIG:
        // endTicks_ is 0 both before the first tick and after the last one, so the timer is
        // checked too: a response counts only once the whole sequence has gone out.
        if (!oqs() || endTicks_ != 0 || delayEvt_.isArmed())
            return handled();
        FT_firmwareUpdateFlagSet(1);
        CAN_OQSFwForwardSet(0);
        return tran(&FirmwareTransfer::nextImage);
    }
    return super(&FirmwareTransfer::master);
}

QState FirmwareTransfer::nextImage(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // Looks for the next selected place after the current one. When none is left the position
        // stays at FT_IMAGE_KINDS, the all-images end is sent and the master completes.
        std::uint16_t p = orderPosition_ + 1;
        while (p < FT_IMAGE_KINDS && selected_[p] == 0)
            ++p;
        orderPosition_ = p;
        if (p < FT_IMAGE_KINDS) {
            type_ = FT_SEND_ORDER[p];
            ft_svc().set_image_type(type_);
            position_ = 0;
            size_ = ft_svc().image_size(type_);
            post(&kStartImage);
        } else {
            CAN_Send_FT_AllImagesEnd();
            post(&kAllSent);
        }
        armStep(ft_ticks::STEP);
        return handled();
    }
    case FT_START_IMAGE_SIG:
        return tran(&FirmwareTransfer::sendInitiation);
    }
    return super(&FirmwareTransfer::master);
}

// ---------------------------------------------------------------------------
// SLAVE

QState FirmwareTransfer::slave(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        // Each substate sets its own wait afterwards; a timeout that it does not handle itself
        // ends here as a slave failure.
        armStep(ft_ticks::FIRST);
        silentBlocks_ = 0;
        return tran(&FirmwareTransfer::sendResponse);
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FT_TIMEOUT_SIG:
        stepFailed(FT_SLAVE_ERROR_SIG);
        return tran(&FirmwareTransfer::error);
    case FT_INITIATION_SIG:
        // A local-board stage (byte 0 = 1) is not taken by this board.
        if (frame_of(e).data[0] == (0xF0 | INITIATION_LOCAL))
            debug_printf("FW mngr: Slave : local-board initiation ignored\r\n");
        return handled();
    }
    return super(&FirmwareTransfer::transfer);
}

QState FirmwareTransfer::sendResponse(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bytesDone_ = 0;
        CAN_Send_FT_InitResponse(node_);
        armStep(ft_ticks::STEP);
        return handled();
    case 332:
        return tran(&FirmwareTransfer::waitStart);
    }
    static const Handover form{&FirmwareTransfer::slave, {FT_START_CMD_SIG}};
    return handover(e, form);
}

// Waits for the start command and checks the size before anything is stored. blockStatus_ doubles
// as the mark for an accepted start: it is 1 on entry and 0 only after a good one.
QState FirmwareTransfer::waitStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        blockStatus_ = 1;
        armStep(ft_ticks::STEP);
        return handled();
    case FT_START_CMD_SIG: {
        const CanRxFrame& f = frame_of(e);
        const std::uint32_t size = get_le32(&f.data[2]);
        // A size the buffer cannot hold is refused; the package arrives in chunks.
        if (type_ != 12 && size > ft_svc().image_capacity(type_)) {
            debug_printf("Slave : image of %u bytes refused\r\n", static_cast<unsigned>(size));
            blockStatus_ = 1;
            CAN_Send_FT_StartAck(node_, 1);
            return handled();
        }
        size_ = size;
        // The frame carries the count in 16 bits, where 65,537 blocks would arrive as 1. For a big
        // image it is therefore worked out from the size.
        blockCount_ = size > FT_BIG_IMAGE_BYTES ? blocks_of(size) : get_le16(&f.data[0]);
        FT_imageSizeSet(type_, size_);
        position_ = 0;
        if (type_ == 12)
            ft_svc().fum_receive_start();
        lastPercentage_ = PROGRESS_UNSET;
        crc_ = CRC16_INIT;
        blockNumber_ = 0;
        // Blocks are numbered from 1, so 0 stands for none yet and the first header cannot look
        // like a duplicate.
        lastGoodBlock_ = 0;
        crcdBlock_ = 0;
        blockStatus_ = 0;
        CAN_Send_FT_StartAck(node_, 0);
        debug_printf("Slave : Received Fw start command from FT master\r\n");
        armStep(ft_ticks::STEP);
        return handled();
    }
    case QSIG_EXIT:
        release();
        return handled();
    case FT_BLOCK_HEADER_SIG:
    case FT_BLOCK_DATA_SIG:
    case FT_BLOCK_END_SIG:
        // The master's first block, once the start was acknowledged.
        return blockStatus_ == 0 ? hold(e) : super(&FirmwareTransfer::slave);
    case 332:
        // A 332 before a good start, or after a refusal, must not move on; the state then ends by
        // its timeout unless an acceptable start arrives.
        return blockStatus_ == 0 ? tran(&FirmwareTransfer::waitHeader) : handled();
    }
    return super(&FirmwareTransfer::slave);
}

void FirmwareTransfer::takeHeader(const CanRxFrame& f)
{
    // A header begins the block afresh, so bytes collected before it are discarded.
    bytesInBlock_ = 0;
    frameOffset_ = 0;
    headerSeen_ = 1;
    blockNumber_ = get_le16(&f.data[0]);
    blockLength_ = f.data[2];
    framesPerBlock_ = f.data[3];
    // The master repeats a block when another receiver refused it or an acknowledgement was lost.
    // Such a repeat is answered as good without being stored or added to the CRC a second time.
    duplicate_ = blockNumber_ == lastGoodBlock_ ? 1 : 0;
}

QState FirmwareTransfer::awaitHeader(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        armStep(ft_ticks::STEP);
        return handled();
    case FT_BLOCK_HEADER_SIG:
        takeHeader(frame_of(e));
        return tran(&FirmwareTransfer::receive);
    }
    return super(&FirmwareTransfer::slave);
}

QState FirmwareTransfer::waitHeader(QEvt const* e)
{
    switch (e->sig) {
    case FT_START_CMD_SIG:
        // The master repeats the start when it missed the acknowledgement. It is answered again,
        // but the counters set by the first one stay as they are.
        CAN_Send_FT_StartAck(node_, 0);
        armStep(ft_ticks::STEP);
        return handled();
    }
    return awaitHeader(e);
}

// Collects one block and judges it at its end frame. It is entered either with a header already
// taken, from awaitHeader, or without one, straight from sendBlockAck.
QState FirmwareTransfer::receive(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        armStep(ft_ticks::BLOCK);
        return handled();
    case QSIG_EXIT:
        // Cleared on exit and not on entry, because awaitHeader has already set headerSeen_ and
        // duplicate_ when this state is entered.
        duplicate_ = 0;
        headerSeen_ = 0;
        earlyData_ = 0;
        stepEvt_.disarm();
        return handled();
    case FT_BLOCK_HEADER_SIG:
        silentBlocks_ = 0;
        takeHeader(frame_of(e));
        armStep(ft_ticks::AFTER_HEADER);
        return handled();
    case FT_BLOCK_DATA_SIG: {
        silentBlocks_ = 0;
        const CanRxFrame& f = frame_of(e);
        // Bytes past the block are dropped; the block then fails its check.
        if (bytesInBlock_ + f.dlc <= FT_BLOCK_BYTES) {
            std::copy_n(f.data.begin(), f.dlc, block_.begin() + bytesInBlock_);
            ++frameOffset_;
            bytesInBlock_ += f.dlc;
        }
        // Data without a header means the header was missed. The shorter wait is armed once, so
        // further data frames do not prolong it, and the bad answer makes the master send the
        // block again with its header.
        if (headerSeen_ == 0 && earlyData_ == 0) {
            armStep(ft_ticks::EARLY_DATA);
            earlyData_ = 1;
        }
        return handled();
    }
    case FT_BLOCK_END_SIG: {
        silentBlocks_ = 0;
        const CanRxFrame& f = frame_of(e);
        if (duplicate_ != 0) {
            blockStatus_ = 0;
            return tran(&FirmwareTransfer::sendBlockAck);
        }
        if (headerSeen_ == 0) {
            blockStatus_ = 1;
            return tran(&FirmwareTransfer::sendBlockAck);
        }
        // Nothing is stored past the size the start command announced.
        const bool good = get_le16(&f.data[0]) == blockNumber_ && bytesInBlock_ == blockLength_ &&
                          frameOffset_ == framesPerBlock_ && blockLength_ <= FT_BLOCK_BYTES &&
                          std::uint64_t{bytesDone_} + blockLength_ <= size_ &&
                          get_le16(&f.data[2]) == crc16_update(crc_, block_.data(), blockLength_);
        // A block the image buffer does not take (one that would end past a
        // package chunk) is answered bad like a damaged one, so that it comes
        // again instead of going missing from an image answered whole.
        if (!good || !ft_svc().block_write(block_.data(), ImagePosition{type_, position_}, blockLength_)) {
            blockStatus_ = 1;
            progress();
            return tran(&FirmwareTransfer::sendBlockAck);
        }
        blockStatus_ = 0;
        // Position, byte count and CRC move on only after the write succeeded. A refused block
        // leaves them alone, and its repeat lands in the same place.
        bytesDone_ += blockLength_;
        progress();
        position_ += blockLength_;
        if (blockNumber_ != crcdBlock_)
            crc_ = crc16_update(crc_, block_.data(), blockLength_);
        crcdBlock_ = lastGoodBlock_ = blockNumber_;
        if (type_ == 12 && position_ >= FT_CHUNK_BYTES) {
            // The chunk buffer is used again from its start, so its content is copied away before
            // the acknowledgement lets the master send the next chunk.
            ft_svc().fum_copy();
            position_ = 0;
            chunkEnded_ = 1;
        }
        return tran(&FirmwareTransfer::sendBlockAck);
    }
    case FT_TIMEOUT_SIG:
        // Answered bad, the block comes again; a master that sends nothing
        // at all any more is gone, and this board must not stay deaf to the
        // main messages until the transfer's hour is over.
        if (headerSeen_ == 0 && earlyData_ == 0 && ++silentBlocks_ >= FT_SLAVE_SILENT_BLOCKS) {
            debug_printf("Slave : no block from the master for %u s\r\n",
                         static_cast<unsigned>(FT_SLAVE_SILENT_BLOCKS * ft_ticks::BLOCK / ft_ticks::SECOND));
            stepFailed(FT_SLAVE_ERROR_SIG);
            return tran(&FirmwareTransfer::error);
        }
        blockStatus_ = 1;
        return tran(&FirmwareTransfer::sendBlockAck);
    }
    return super(&FirmwareTransfer::slave);
}

QState FirmwareTransfer::sendBlockAck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        CAN_Send_FT_BlockAck(node_, blockStatus_, blockNumber_);
        return handled();
    case 332:
        // A chunk's numbering starts again once its last block is answered
        // with its own number.
        if (chunkEnded_ != 0) {
            chunkEnded_ = 0;
            blockNumber_ = 0;
            blockCount_ -= FT_CHUNK_BLOCKS;
        }
        // Straight on to the next block: a posted step could come after
        // that block's frames and be taken for the one after.
        if (blockNumber_ < blockCount_) {
            bytesInBlock_ = 0;
            frameOffset_ = 0;
            return tran(&FirmwareTransfer::receive);
        }
        // Taken once the last number was answered, good or bad. waitNext accepts the image end as
        // well as another header, so a refused last block can still be repeated.
        return tran(&FirmwareTransfer::waitNext);
    }
    static const Handover form{&FirmwareTransfer::slave,
                               {FT_BLOCK_HEADER_SIG, FT_BLOCK_DATA_SIG, FT_BLOCK_END_SIG, FT_IMAGE_END_SIG}};
    return handover(e, form);
}

QState FirmwareTransfer::waitNext(QEvt const* e)
{
    // The header wait is bounded: after the last block the image end follows at once.
    switch (e->sig) {
    case FT_IMAGE_END_SIG:
        // Both must hold: the CRC over all accepted blocks and the exact byte count from the start
        // command. An image that ends early is refused by the count even if the checksums agree.
        endResult_ = get_le16(&frame_of(e).data[0]) == crc_ && bytesDone_ == size_ ? 0 : 1;
        return tran(&FirmwareTransfer::sendEndAck);
    }
    return awaitHeader(e);
}

QState FirmwareTransfer::sendEndAck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        CAN_Send_FT_EndAck(node_, endResult_);
        armStep(ft_ticks::STEP);
        return handled();
    case 332:
        publishResult(endResult_ != 0 ? 1 : 0);
        FT_imageSizeSet(type_, size_);
        // A refused image gets no all-images end from the master; a whole
        // one is what this board flashes its own boards with.
        if (endResult_ != 0)
            FT_firmwareUpdateFlagSet(0);
        else
            ft_svc().image_taken(type_, size_);
        return tran(&FirmwareTransfer::idle);
    }
    // The master's all-images end, or its next image's initiation, answers
    // the acknowledgement and may beat its 332: the idle state takes them.
    static const Handover form{&FirmwareTransfer::slave, {FT_FW_ALL_IMAGES_END_SIG, FT_INITIATION_SIG}};
    return handover(e, form);
}

// ---------------------------------------------------------------------------
// The object and the module's values

void FT_init()
{
    g_ft.init("FT_init", LOC_INIT_AGAIN, FT_reset);
}

FirmwareTransfer* FT_getAO()
{
    return g_ft.get("FT_getAO", LOC_GET_AO);
}

// Removes the object and clears all shared values, including the done marks, which nothing else
// here clears.
void FT_reset()
{
    g_ft.reset();
    for (auto& s : g_sizes)
        s.store(0);
    for (auto& r : g_ready)
        r.store(0);
    g_observed.store(0);
    g_fresh.store(0);
    g_sent_percent.store(0);
    g_fib_done.store(0);
    g_iob_done.store(0);
}

// Publishes a request with one bit per image type. It takes effect only on node 0 while the
// machine is in idle or observe.
void FT_startRequest(std::uint16_t pattern)
{
    QF_publish_(qf::new_event<FtStartReqEvent>(FT_START_REQ_SIG, pattern));
}

void FT_observedProgressSet(std::uint8_t percent)
{
    // The percentage goes first: once the fresh mark is visible, the observer can rely on a value
    // at least this new.
    g_observed.store(percent);
    g_fresh.store(1);
}

// Sets the ready mark together with the size. A receiving board calls this when it accepts the
// start command and again after its end acknowledgement, so the mark says that a size is known,
// not that the image is complete.
void FT_imageSizeSet(std::uint8_t image_type, std::uint32_t size)
{
    if (image_type >= FT_IMAGE_KINDS)
        return;
    g_sizes[image_type].store(size);
    g_ready[image_type].store(1);
}

std::uint32_t FT_imageSizeGet(std::uint8_t image_type)
{
    // An unknown type and one without a recorded size both give 0; the ready mark tells a recorded
    // size of 0 apart.
    return image_type < FT_IMAGE_KINDS ? g_sizes[image_type].load() : 0;
}

std::uint8_t FT_imageReadyGet(QActive*, std::uint8_t image_type)
{
    return image_type < FT_IMAGE_KINDS ? g_ready[image_type].load() : 0;
}

std::uint8_t FT_fibTransferDoneGet() { return g_fib_done.load(); }
std::uint8_t FT_iobTransferDoneGet() { return g_iob_done.load(); }
std::uint8_t FT_sentPercentGet() { return g_sent_percent.load(); }
