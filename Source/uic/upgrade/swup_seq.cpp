/*
 * Upgrades the boards one after another, as a state machine with two chains that start from idle.
 * SWUP_SEQ_CLONE_START_SIG leads to the master chain, which uses the images loaded here;
 * FT_HMI_STATE_SIG starts the slave chain, which uses the images received by transfer. Both mix
 * pauses, left on SWUP_SEQ_STEP_SIG, with work steps, left on a done signal that a step without an
 * image posts to itself. The flags failed_, boardFailed_ and completed_ carry an outcome from one
 * handler to a later one. The states act on the program through svc(), and SWUP_SEQ_init() must
 * run before SWUP_SEQ_post() can deliver anything.
 */
#include "upgrade/swup_seq.h"

#include "can/can_send.h"
#include "can/firmware_transfer.h"
#include "control/errors/error_manager.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "screens/settings/upgrade/sw_upgrade_screen_states.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/image_integrity.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_state.h"
#include "upgrade/upgrade_task.h"

#include <array>
#include <atomic>

namespace {

constexpr int LOC_INIT_AGAIN = 10;

// The error argument of each acknowledgement sent from here; a failed step sends none itself.
constexpr std::uint8_t ACK_DONE = 0;
constexpr std::uint8_t REMOTE_KIND_BOARDS = 4;

// The bare events the object takes, one per signal.
constexpr std::array<QEvt, 15> kEvents{{
    {SWUP_SEQ_STEP_SIG, 0, 0},       {SIB_TRANSFER_DONE_SIG, 0, 0},   {VIB_TRANSFER_DONE_SIG, 0, 0},
    {SWUP_SEQ_CLONE_START_SIG, 0, 0}, {SWUP_NODE_UPGRADE_DONE_SIG, 0, 0}, {SWUP_SEQ_FIB_SKIP_SIG, 0, 0},
    {SWUP_SEQ_IOB_SKIP_SIG, 0, 0},   {SIB_TRANSFER_FAIL_SIG, 0, 0},   {VIB_TRANSFER_FAIL_SIG, 0, 0},
    {SWUP_COPY_FLASH_DONE_SIG, 0, 0}, {FT_HMI_PROGRESS_SIG, 0, 0},    {FT_HMI_STATE_SIG, 0, 0},
    {SWUP_COPY_FLASH_FAIL_SIG, 0, 0}, {FT_SLAVE_ERROR_SIG, 0, 0},     {FT_HMI_DONE_SIG, 0, 0},
}};

// Finds the constant event for a signal, or nullptr when the table has none. The events are static
// and carry nothing but the signal, so the same one can be posted again and again without
// allocation. FT_RESULT_SIG is not in the table because its handlers read a result from the event,
// which a bare event lacks.
const QEvt* event_of(QSignal sig)
{
    for (const QEvt& e : kEvents)
        if (e.sig == sig)
            return &e;
    return nullptr;
}

qf::Instance<SwupSeq> g_seq;

// Says whether this board holds a usable image of the type. The own UI, the package and the two
// gateway archives each have their own status source; other types fall through to the board image
// table.
std::uint8_t default_image_loaded(std::uint8_t type)
{
    switch (type) {
    case SWUP_IMAGE_UI2:
        return SWUP_uiImageStatusGet(SWUP_SEQ_UI_TYPE) == SWUP_STATUS_VALID;
    case SWUP_IMAGE_PACKAGE:
        return SWUP_fumStatusGet() == SWUP_STATUS_VALID;
    case SWUP_IMAGE_GATEWAY_CONFIG:
        // A valid archive is not enough: it must also be of the agent kind, or the node upgrade
        // treats it as absent. The gateway firmware below follows the same rule.
        return SWUP_gcfStatusGet() == SWUP_STATUS_VALID && SWUP_gcfKindGet() == GATEWAY_ARCHIVE_AGENT;
    case SWUP_IMAGE_GATEWAY_FIRMWARE:
        return SWUP_gfwStatusGet() == SWUP_STATUS_VALID && SWUP_gfwKindGet() == GATEWAY_ARCHIVE_AGENT;
    default:
        return SWUP_boardImageStatusGet(type) == SWUP_STATUS_VALID;
    }
}
std::uint8_t default_image_received(std::uint8_t type) { return FT_imageReadyGet(nullptr, type); }
// The board objects answer the sequencer.
void default_sib_start() { SIB_firmwareTransferStart(SIB_getAO(VAT_ID_RIGHT), SWUP_SEQ_getAO()); }
void default_vib_start() { VIB_firmwareTransferStart(VIB_getAO(), SWUP_SEQ_getAO()); }
void default_errors_off()
{
    // The error manager may not exist yet, in which case there is nothing to switch off.
    if (ErrorManager* em = ERROR_getAO())
        ERROR_enable(em, 0);
}
void default_board_upgrade_active() { SWUP_setBoardUpgradeActive(); }
void default_upgrade_active(std::uint8_t on)
{
    if (on != 0)
        SWUP_setUpgradeActive();
    else
        SWUP_clearUpgradeActive();
}
void default_ack(std::uint8_t code, std::uint8_t error) { Send_SwComplete_Ack_To_SUI(code, error); }
// Reduces the parameter to 0 or 1, whatever non-zero value is stored.
std::uint8_t default_hose() { return NVM_paramGetValue(WASH_DOWN_HOSE_ON_OFF) != 0 ? 1 : 0; }
std::uint8_t default_node() { return static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID)); }

// The entries are matched to the SwupSeqServices members by position. Several neighbours have the
// same signature, so a swapped pair would still compile and call the wrong function.
constexpr SwupSeqServices kDefaults{
    UI_RequestSwUpgradeState,
    GUI_App_UpgradeTask_SignalResult,
    GUI_App_UpgradeTask_CloneUpgrade,
    GUI_App_UpgradeTask_NodeUpgrade,
    GUI_App_UpgradeTask_CloneCopyFlash,
    default_sib_start,
    default_vib_start,
    default_errors_off,
    default_board_upgrade_active,
    default_upgrade_active,
    default_ack,
    SWUP_HMI_post,
    default_image_loaded,
    default_image_received,
    default_hose,
    default_node,
    GUI_App_IsRemoteUpgrade,
    gSwUpgrade_IsBridgeDirPresent,
    SWUP_nodeUpgradeResultGet,
};
ServicesSlot<SwupSeqServices> svc{kDefaults};
void show(std::uint32_t state) { svc().show_state(state); }

}  // namespace

void SWUP_SEQ_setServices(const SwupSeqServices* services)
{
    svc.set(services);
}

SwupSeq::SwupSeq() : QActive(&SwupSeq::initial) {}

// Subscribes before the first state is entered, so that published transfer results reach the
// object. Only the FIB and IOB steps handle them; in other states they have no effect.
QState SwupSeq::initial(QEvt const*)
{
    subscribe(FT_RESULT_SIG);
    return tran(&SwupSeq::SWUP_SEQ_idle);
}

// Parent of every state, so a failed firmware transfer ends either chain from wherever it stands.
// Both signals reach the HMI as FT_HMI_DONE_SIG.
QState SwupSeq::SWUP_SEQ_top(QEvt const* e)
{
    switch (e->sig) {
    case FT_SLAVE_ERROR_SIG:
    case FT_HMI_DONE_SIG:
        show(SWUP_STATE_CAN_FAILED);
        // The HMI leaves its wait without a completion that would replace
        // the failure on the screen.
        failed_ = true;
        svc().post_hmi(FT_HMI_DONE_SIG);
        return tran(&SwupSeq::SWUP_SEQ_idle);
    }
    return super(&SwupSeq::top);
}

// The only state that takes the two start signals, so a start that arrives while a chain is
// running does nothing. Entry clears failed_, which is late enough: the exit action of the chain
// being left has already read it.
QState SwupSeq::SWUP_SEQ_idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        failed_ = false;
        return handled();
    case SWUP_SEQ_CLONE_START_SIG:
        return tran(&SwupSeq::SWUP_SEQ_cloneStart);
    case FT_HMI_STATE_SIG:
        return tran(&SwupSeq::SWUP_SEQ_slaveSibWait);
    }
    return super(&SwupSeq::SWUP_SEQ_top);
}

// Holds the master chain until the copy to the other boards reports FT_HMI_PROGRESS_SIG. A node
// other than 0 posts that signal to itself and goes straight on to its own boards.
QState SwupSeq::SWUP_SEQ_cloneStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Only node 0 sends images to the other boards; elsewhere nothing
        // would ever answer the copy step.
        if (svc().node() == 0)
            svc().clone_upgrade();
        else
            post(event_of(FT_HMI_PROGRESS_SIG));
        return handled();
    case FT_HMI_PROGRESS_SIG:
        return tran(&SwupSeq::SWUP_SEQ_boardUpgrade);
    }
    return super(&SwupSeq::SWUP_SEQ_top);
}

// ---------------------------------------------------------------------------
// The board steps of both chains

bool SwupSeq::imageThere(Image image) const
{
    const SwupSeqServices& s = svc();
    return (image.received ? s.image_received(image.type) : s.image_loaded(image.type)) != 0;
}

// Shared body of the pause states: shows the step's screen, asks for a pause and moves on at
// SWUP_SEQ_STEP_SIG. The screen appears only if the image is there, so a board that will be passed
// over is not announced. The pause is taken either way.
QState SwupSeq::wait(QEvt const* e, const Wait& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // NO_SCREEN is tested first, so a form with an empty image entry never leads to an image
        // lookup.
        if (form.screen != NO_SCREEN && imageThere(form.image))
            show(form.screen);
        svc().pause();
        return handled();
    case SWUP_SEQ_STEP_SIG:
        return tran(form.next);
    }
    return super(form.parent);
}

// Shared body of the SIB and VIB transfers. Without an image the state posts its own done signal,
// so the chain moves on through the same transition as after a real transfer.
QState SwupSeq::transfer(QEvt const* e, const Transfer& form)
{
    if (e->sig == QSIG_ENTRY) {
        if (imageThere(form.image))
            (svc().*form.start)();
        else
            post(event_of(form.done));
        return handled();
    }
    if (e->sig == form.done) {
        // The done signal may be the state's own, so the image is checked again: a board that was
        // passed over must not be acknowledged as upgraded.
        if (imageThere(form.image))
            svc().ack(form.ack, ACK_DONE);
        return tran(form.next);
    }
    // Stays in the state with the failure on the screen, so the following boards are not started.
    if (e->sig == form.fail) {
        show(form.failed);
        return handled();
    }
    return super(form.parent);
}

// ---------------------------------------------------------------------------
// The master chain

QState SwupSeq::SWUP_SEQ_boardUpgrade(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().errors_off();
        svc().board_upgrade_active();
        return handled();
    case QSIG_EXIT:
        // The exit action runs after SWUP_SEQ_top has set failed_, so a failed transfer does not
        // also report a finished upload to the HMI.
        if (!failed_)
            svc().post_hmi(SWUP_UPLOAD_DONE_SIG);
        return handled();
    case QSIG_INIT:
        return tran(&SwupSeq::SWUP_SEQ_sibWait);
    }
    return super(&SwupSeq::SWUP_SEQ_top);
}

QState SwupSeq::SWUP_SEQ_sibWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_boardUpgrade, {SWUP_IMAGE_SIB, false}, SWUP_STATE_SIB,
                               &SwupSeq::SWUP_SEQ_sibTransfer};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_sibTransfer(QEvt const* e)
{
    static constexpr Transfer form{&SwupSeq::SWUP_SEQ_boardUpgrade, {SWUP_IMAGE_SIB, false},
                                   &SwupSeqServices::sib_transfer_start, SIB_TRANSFER_DONE_SIG, SIB_TRANSFER_FAIL_SIG,
                                   SWUP_ACK_SIB, SWUP_STATE_SIB_FAILED, &SwupSeq::SWUP_SEQ_afterSib};
    return transfer(e, form);
}

QState SwupSeq::SWUP_SEQ_afterSib(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_boardUpgrade, {}, NO_SCREEN, &SwupSeq::SWUP_SEQ_vibWait};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_vibWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_boardUpgrade, {SWUP_IMAGE_VIB, false}, SWUP_STATE_VIB,
                               &SwupSeq::SWUP_SEQ_vibTransfer};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_vibTransfer(QEvt const* e)
{
    static constexpr Transfer form{&SwupSeq::SWUP_SEQ_boardUpgrade, {SWUP_IMAGE_VIB, false},
                                   &SwupSeqServices::vib_transfer_start, VIB_TRANSFER_DONE_SIG, VIB_TRANSFER_FAIL_SIG,
                                   SWUP_ACK_VIB, SWUP_STATE_VIB_FAILED, &SwupSeq::SWUP_SEQ_afterVib};
    return transfer(e, form);
}

QState SwupSeq::SWUP_SEQ_afterVib(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().pause();
        return handled();
    case SWUP_SEQ_STEP_SIG:
        // Only node 0 goes through the FIB and IOB steps; for example, node 2 goes from here
        // straight to the own-UI wait.
        return tran(svc().node() == 0 ? &SwupSeq::SWUP_SEQ_fibStep : &SwupSeq::SWUP_SEQ_uiWait);
    }
    return super(&SwupSeq::SWUP_SEQ_boardUpgrade);
}

// Where a successful FIB result leads: to the IOB when the wash-down hose is on, otherwise to the
// node upgrade without the own-UI wait. The path without a result goes through SWUP_SEQ_afterFib
// instead.
SwupSeq::State SwupSeq::afterFibTarget() const
{
    return svc().hose() != 0 ? &SwupSeq::SWUP_SEQ_iobStep : &SwupSeq::SWUP_SEQ_nodeUpgrade;
}

// Common handling of a FIB or IOB result. Call it only for FT_RESULT_SIG, as the event is cast to
// FtResultEvent unchecked.
QState SwupSeq::boardResult(QEvt const* e, std::uint8_t ack_code, std::uint32_t failure_state, State next)
{
    // A failed transfer shows its failure state, whose acknowledgements the
    // screen sends, and the upgrade goes no further.
    if (static_cast<const FtResultEvent*>(e)->result != 0) {
        show(failure_state);
        // Makes the step ignore its own queued skip signal, which would otherwise carry the chain
        // past the failure.
        boardFailed_ = true;
        return handled();
    }
    svc().ack(ack_code, ACK_DONE);
    return tran(next);
}

// Entry queues a skip signal to the object itself, so the step passes on unless a result is
// handled first. Result 0 acknowledges the board and moves on; result 3, say, shows the failure,
// sets boardFailed_ and keeps the state when the skip arrives.
QState SwupSeq::SWUP_SEQ_fibStep(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        boardFailed_ = false;
        post(event_of(SWUP_SEQ_FIB_SKIP_SIG));
        return handled();
    case SWUP_SEQ_FIB_SKIP_SIG:
        return boardFailed_ ? handled() : tran(&SwupSeq::SWUP_SEQ_afterFib);
    case FT_RESULT_SIG:
        return boardResult(e, SWUP_ACK_FIB, SWUP_STATE_FIB_FAILED, afterFibTarget());
    }
    return super(&SwupSeq::SWUP_SEQ_boardUpgrade);
}

QState SwupSeq::SWUP_SEQ_afterFib(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().pause();
        return handled();
    case SWUP_SEQ_STEP_SIG:
        return tran(svc().hose() != 0 ? &SwupSeq::SWUP_SEQ_iobStep : &SwupSeq::SWUP_SEQ_uiWait);
    }
    return super(&SwupSeq::SWUP_SEQ_boardUpgrade);
}

// Works like the FIB step but with its own skip signal, so a FIB skip still in the queue after a
// FIB result cannot end this step.
QState SwupSeq::SWUP_SEQ_iobStep(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        boardFailed_ = false;
        post(event_of(SWUP_SEQ_IOB_SKIP_SIG));
        return handled();
    case SWUP_SEQ_IOB_SKIP_SIG:
        return boardFailed_ ? handled() : tran(&SwupSeq::SWUP_SEQ_uiWait);
    case FT_RESULT_SIG:
        return boardResult(e, SWUP_ACK_IOB, SWUP_STATE_IOB_FAILED, &SwupSeq::SWUP_SEQ_nodeUpgrade);
    }
    return super(&SwupSeq::SWUP_SEQ_boardUpgrade);
}

QState SwupSeq::SWUP_SEQ_uiWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_boardUpgrade, {SWUP_IMAGE_UI2, false}, SWUP_STATE_OWN_UI,
                               &SwupSeq::SWUP_SEQ_nodeUpgrade};
    return wait(e, form);
}

// Last step of the master chain, which installs what belongs to this node itself. The
// upgrade-active mark is set on entry and cleared on exit, so it is also cleared when a transfer
// failure ends the chain.
QState SwupSeq::SWUP_SEQ_nodeUpgrade(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const SwupSeqServices& s = svc();
        s.upgrade_active(1);
        if (s.image_loaded(SWUP_IMAGE_FIB))
            s.ack(SWUP_ACK_FIB, ACK_DONE);
        if (s.hose() != 0 && s.image_loaded(SWUP_IMAGE_IOB))
            s.ack(SWUP_ACK_IOB, ACK_DONE);
        // One of the four images is enough to start the work: with only a gateway configuration
        // loaded, node_upgrade() still runs. With none, the state posts the done signal to itself,
        // as no task would answer.
        if (s.image_loaded(SWUP_IMAGE_UI2) || s.image_loaded(SWUP_IMAGE_PACKAGE) ||
            s.image_loaded(SWUP_IMAGE_GATEWAY_CONFIG) || s.image_loaded(SWUP_IMAGE_GATEWAY_FIRMWARE))
            s.node_upgrade();
        else
            post(event_of(SWUP_NODE_UPGRADE_DONE_SIG));
        return handled();
    }
    case QSIG_EXIT:
        svc().upgrade_active(0);
        return handled();
    case SWUP_NODE_UPGRADE_DONE_SIG:
        svc().ack(SWUP_ACK_OWN_UI, ACK_DONE);
        svc().post_hmi(SWUP_UPLOAD_DONE_SIG);
        return tran(&SwupSeq::SWUP_SEQ_idle);
    }
    return super(&SwupSeq::SWUP_SEQ_boardUpgrade);
}

// ---------------------------------------------------------------------------
// The slave chain

QState SwupSeq::SWUP_SEQ_slave(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Clears the mark of an earlier run, which would otherwise keep the exit from showing its
        // screen.
        completed_ = false;
        svc().errors_off();
        if (svc().remote_kind() == REMOTE_KIND_BOARDS)
            svc().board_upgrade_active();
        return handled();
    case QSIG_EXIT:
        // The completion shown by the copy's end stays on the screen.
        if (!completed_)
            show(SWUP_STATE_COMPLETED_RESTART);
        return handled();
    }
    return super(&SwupSeq::SWUP_SEQ_top);
}

QState SwupSeq::SWUP_SEQ_slaveSibWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_slave, {SWUP_IMAGE_SIB, true}, SWUP_STATE_SIB,
                               &SwupSeq::SWUP_SEQ_slaveSibTransfer};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_slaveSibTransfer(QEvt const* e)
{
    static constexpr Transfer form{&SwupSeq::SWUP_SEQ_slave, {SWUP_IMAGE_SIB, true},
                                   &SwupSeqServices::sib_transfer_start, SIB_TRANSFER_DONE_SIG, SIB_TRANSFER_FAIL_SIG,
                                   SWUP_ACK_SIB, SWUP_STATE_SIB_FAILED, &SwupSeq::SWUP_SEQ_slaveAfterSib};
    return transfer(e, form);
}

QState SwupSeq::SWUP_SEQ_slaveAfterSib(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_slave, {}, NO_SCREEN, &SwupSeq::SWUP_SEQ_slaveVibWait};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_slaveVibWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_slave, {SWUP_IMAGE_VIB, true}, SWUP_STATE_VIB,
                               &SwupSeq::SWUP_SEQ_slaveVibTransfer};
    return wait(e, form);
}

QState SwupSeq::SWUP_SEQ_slaveVibTransfer(QEvt const* e)
{
    static constexpr Transfer form{&SwupSeq::SWUP_SEQ_slave, {SWUP_IMAGE_VIB, true},
                                   &SwupSeqServices::vib_transfer_start, VIB_TRANSFER_DONE_SIG, VIB_TRANSFER_FAIL_SIG,
                                   SWUP_ACK_VIB, SWUP_STATE_VIB_FAILED, &SwupSeq::SWUP_SEQ_slaveUiWait};
    return transfer(e, form);
}

QState SwupSeq::SWUP_SEQ_slaveUiWait(QEvt const* e)
{
    static constexpr Wait form{&SwupSeq::SWUP_SEQ_slave, {SWUP_SEQ_TRANSFER_UI_TYPE, true}, SWUP_STATE_OWN_UI,
                               &SwupSeq::SWUP_SEQ_slaveCopyFlash};
    return wait(e, form);
}

// Last step of the slave chain: has the received images copied to flash and waits for the outcome.
QState SwupSeq::SWUP_SEQ_slaveCopyFlash(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const SwupSeqServices& s = svc();
        s.upgrade_active(1);
        const bool ui = s.image_received(SWUP_SEQ_TRANSFER_UI_TYPE) != 0;
        // Gateway files count only when the transferred UI type is UI2 and the bridge directory is
        // present. With just a package received, the copy runs if bridge_dir() is 1; otherwise the
        // state posts the done signal to itself.
        const bool gateway = SWUP_SEQ_TRANSFER_UI_TYPE == SWUP_IMAGE_UI2 && s.bridge_dir() == 1 &&
                             (s.image_received(SWUP_IMAGE_GATEWAY_CONFIG) ||
                              s.image_received(SWUP_IMAGE_GATEWAY_FIRMWARE) || s.image_received(SWUP_IMAGE_PACKAGE));
        if (ui || gateway)
            s.clone_copy_flash();
        else
            post(event_of(SWUP_COPY_FLASH_DONE_SIG));
        return handled();
    }
    case QSIG_EXIT:
        svc().upgrade_active(0);
        return handled();
    case SWUP_COPY_FLASH_DONE_SIG:
        // The copy may have run for gateway files alone, or not at all, so the own UI is
        // acknowledged only if its image was received.
        if (svc().image_received(SWUP_SEQ_TRANSFER_UI_TYPE))
            svc().ack(SWUP_ACK_OWN_UI, ACK_DONE);
        show(SWUP_STATE_SOFTWARE_COMPLETED);
        // Must be set before the transition is taken, since the exit of SWUP_SEQ_slave reads it.
        completed_ = true;
        return tran(&SwupSeq::SWUP_SEQ_idle);
    case SWUP_COPY_FLASH_FAIL_SIG: {
        // The result code picks the screen, with a generic failure for codes that have none of
        // their own. The state is kept, so the upgrade stays marked active.
        show(SWUP_HMI_failureState(svc().copy_result()));
        return handled();
    }
    }
    return super(&SwupSeq::SWUP_SEQ_slave);
}

// ---------------------------------------------------------------------------

void SWUP_SEQ_init()
{
    g_seq.init("SWUP_SEQ_init", LOC_INIT_AGAIN);
}

SwupSeq* SWUP_SEQ_getAO() { return g_seq.load(); }

// Entry point for other code to send the sequencer a bare signal. An unknown signal, or one sent
// before the object exists, is traced and dropped.
void SWUP_SEQ_post(QSignal sig)
{
    const QEvt* e = event_of(sig);
    SwupSeq* seq = g_seq.load();
    if (e == nullptr)
        UIC_TRACE("sequencer signal %u unknown", sig);
    else if (seq == nullptr)
        UIC_TRACE("sequencer signal %u before the object exists", sig);
    else
        seq->post(e);
}

void SWUP_SEQ_reset()
{
    g_seq.reset();
}
