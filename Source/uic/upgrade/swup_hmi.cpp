/*
 * Runs the operator's side of an upgrade as a hierarchical state machine: it prompts for a USB
 * stick, waits for the scan, and follows the upload, menu distribution or log export to its
 * result. SWUP_HMI_post turns a signal into a constant event for the active object, whose state
 * handlers show screens, raise requests for the upgrade task and wait for the signals that answer
 * them. The origin of the USB operation decides which branch is taken. Calls to the rest of the
 * program go largely through a replaceable services table. SWUP_HMI_init must run before signals
 * are posted, as earlier ones are traced and dropped.
 */
#include "upgrade/swup_hmi.h"

#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "qf/qf_instance.h"
#include "screens/settings/upgrade/sw_upgrade_screen_states.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "system_tasks.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/image_integrity.h"
#include "upgrade/log_export.h"
#include "upgrade/menu_package.h"
#include "upgrade/swup_seq.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_task.h"

#include <array>
#include <atomic>

namespace {

constexpr int LOC_INIT_AGAIN = 10;
constexpr int LOC_GET_AO = 11;


// The failure state of an install or copy result code.
struct FailureState {
    std::uint8_t result;
    std::uint32_t state;
};
// Lists only the results that have a screen of their own. SWUP_HMI_failureState maps all others to
// the general UI failure.
constexpr std::array<FailureState, 3> kFailures{{
    {SWUP_STEP_GATEWAY_CONFIG_FAILED, SWUP_STATE_GATEWAY_CONFIG_FAILED},
    {SWUP_STEP_GATEWAY_FIRMWARE_FAILED, SWUP_STATE_GATEWAY_SW_FAILED},
    {SWUP_STEP_PACKAGE_FAILED, SWUP_STATE_PACKAGE_FAILED},
}};

// Every image kind a software upgrade can bring; the IO board's counts only
// while the wash-down hose is fitted.
constexpr std::array<std::uint8_t, 12> kUpgradeImages{
    SWUP_IMAGE_FIB, SWUP_IMAGE_IOB, SWUP_IMAGE_VIB, SWUP_IMAGE_SIB, SWUP_IMAGE_OQS, SWUP_IMAGE_OQS_OC,
    SWUP_IMAGE_UI1, SWUP_IMAGE_UI0, SWUP_IMAGE_UI2, SWUP_IMAGE_GATEWAY_CONFIG, SWUP_IMAGE_PACKAGE,
    SWUP_IMAGE_GATEWAY_FIRMWARE};

// The bare events the object takes, one per signal.
constexpr std::array<QEvt, 22> kEvents{{
    {SWUP_IMAGES_SCANNED_SIG, 0, 0},  {SWUP_CONFIRM_SIG, 0, 0},         {SWUP_START_SIG, 0, 0},
    {SWUP_CANCEL_SIG, 0, 0},          {SWUP_YES_SIG, 0, 0},             {SWUP_NODE_UPGRADE_FAIL_SIG, 0, 0},
    {SWUP_UPLOAD_DONE_SIG, 0, 0},     {SWUP_OK_SIG, 0, 0},              {FT_HMI_PROGRESS_SIG, 0, 0},
    {FT_HMI_STATE_SIG, 0, 0},         {SWUP_CBR_NODE_DONE_SIG, 0, 0},   {SWUP_CBR_NODE_FAIL_SIG, 0, 0},
    {SWUP_CBR_FILE_MISSING_SIG, 0, 0}, {SWUP_USB_READ_ERROR_SIG, 0, 0}, {SWUP_USB_ABSENT_SIG, 0, 0},
    {SWUP_FILE_ERROR_ACK_SIG, 0, 0},  {SWUP_USB_ERROR_ACK_SIG, 0, 0},   {SWUP_NO_IMAGE_SIG, 0, 0},
    {SWUP_SEQ_CLONE_START_SIG, 0, 0}, {731, 0, 0},                      {732, 0, 0},
    {FT_HMI_DONE_SIG, 0, 0},
}};

// UI images, the two gateway files and the package each have their own status source, and the
// remaining kinds share the board image status. The UI kinds are translated here to the plain UI
// type numbers 0 to 2.
std::uint8_t default_image_status(std::uint8_t type)
{
    switch (type) {
    case SWUP_IMAGE_UI0:
        return SWUP_uiImageStatusGet(0);
    case SWUP_IMAGE_UI1:
        return SWUP_uiImageStatusGet(1);
    case SWUP_IMAGE_UI2:
        return SWUP_uiImageStatusGet(2);
    case SWUP_IMAGE_GATEWAY_CONFIG:
        return SWUP_gcfStatusGet();
    case SWUP_IMAGE_GATEWAY_FIRMWARE:
        return SWUP_gfwStatusGet();
    case SWUP_IMAGE_PACKAGE:
        return SWUP_fumStatusGet();
    default:
        return SWUP_boardImageStatusGet(type);
    }
}

// Translates the request flags this state machine raises into the matching start calls. A new flag
// needs a case here, or it is only traced.
void default_raise(OsEventFlags request)
{
    switch (request) {
    case OS_EVT_SWUL_USB_LOAD:
        GUI_App_UpgradeTask_MenuUsbStart();
        break;
    case OS_EVT_SWUL_MENU_CLONE:
        GUI_App_UpgradeTask_CloneStart();
        break;
    case OS_EVT_MENUCONNECT_COPY_FLASH:
        GUI_App_UpgradeTask_CbrNodeUpgrade();
        break;
    case OS_EVT_MENU_UPGRADE_USB_INIT:
        GUI_App_UpgradeTask_MenuUsbInit();
        break;
    default:
        UIC_TRACE("upgrade request %u not raised by the HMI", static_cast<unsigned>(request));
    }
}

void default_slave_enable_send() { CAN_Send_CBRUpgrade_SlaveEnable_Cmd(); }

// Filled by position, so the order must follow the members of SwupHmiServices.
constexpr SwupHmiServices kDefaults{
    UI_RequestSwUpgradeState, GUI_App_SwUpgrade_SetBusy, default_raise, default_slave_enable_send,
    USB_Detect,               exportLogsToUSB,          stop_second_tick_task, start_second_tick_task,
    release_tick_tasks,       SWUP_SEQ_post,            default_image_status,  SWUP_nodeUpgradeResultGet,
    get_cbr_status,
};
ServicesSlot<SwupHmiServices> svc{kDefaults};

qf::Instance<SwupHmi> g_hmi;
// Atomic because it is read and set through free functions outside the state machine's own event
// handling. It is set to 1 when a scan finds no usable image.
std::atomic<std::uint8_t> g_usb_uninitialised{0};

// Read afresh at each decision and not stored, so the branch follows the origin that is current
// when the event arrives.
std::uint8_t origin() { return gUsbMenuOperation_GetUpgradeOrigin(); }
void show(std::uint32_t state) { svc().show_state(state); }

}  // namespace

void SWUP_HMI_setServices(const SwupHmiServices* services) { svc.set(services); }

SwupHmi::SwupHmi() : QActive(&SwupHmi::initial) {}

void SwupHmi::releaseTicks()
{
    // The flag makes this harmless to call from several entry actions: only the first call after
    // insertUsb stopped the ticks releases them.
    if (tickTaskStopped_ == 1) {
        svc().tick_release();
        tickTaskStopped_ = 0;
    }
}

// One valid image of a kind that counts is enough to go on. If only the IO board's image is valid
// and the hose is switched off, the result is still true and the operator sees that no file was
// found.
bool SwupHmi::noImage() const
{
    const bool hose = NVM_paramGetValue(WASH_DOWN_HOSE_ON_OFF) != 0;
    for (std::uint8_t type : kUpgradeImages) {
        if (type == SWUP_IMAGE_IOB && !hose)
            continue;
        if (svc().image_status(type) == SWUP_STATUS_VALID)
            return false;
    }
    return true;
}

// Shared by idle and insertUsb, which differ only in where a software upgrade continues. The
// target is not used for a menu operation, which picks its own next state.
QState SwupHmi::imagesScanned(State target)
{
    switch (origin()) {
    case USB_ORIGIN_EXPORT_LOGS:
        return unhandled();
    case USB_ORIGIN_MENU_OPERATION:
        // A file that failed its check or load is never installed, whatever
        // was loaded earlier in the run.
        if (svc().menu_status() != SWUP_STATUS_VALID) {
            show(SWUP_STATE_MENU_NOT_VALID);
            return tran(&SwupHmi::idle);
        }
        // With the vat status at 1 and no slave enabled there is nothing to distribute, so cloning
        // is skipped and the copy to flash starts directly. In all other cases cbrDistribution
        // runs first and starts with the clone.
        if (getMenuUpgradeVatStatus() == 1 && CAN_CBRUpgradeAnySlaveEnabled() == 0) {
            show(SWUP_STATE_TRANSFER);
            return tran(&SwupHmi::cbrNodeUpgrade);
        }
        return tran(&SwupHmi::cbrDistribution);
    default:
        if (noImage()) {
            show(SWUP_STATE_FILE_NOT_FOUND);
            SWUP_HMI_setUsbUninitialised(1);
            debug_printf("USB uninitialised: no upgrade image found");
            return tran(&SwupHmi::error);
        }
        return tran(target);
    }
}

QState SwupHmi::initial(QEvt const*)
{
    // Must come before the transition, because the entry action of idle calls releaseTicks, which
    // reads this flag.
    tickTaskStopped_ = 0;
    return tran(&SwupHmi::idle);
}

// Resting state that puts the shared settings back on each entry: not busy, menu source USB, ticks
// released. It shows no screen of its own, so a result or error shown just before a transition to
// idle stays visible.
QState SwupHmi::idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().set_busy(0);
        GUI_App_SetMenuUpgradeSource(MENU_SOURCE_USB);
        releaseTicks();
        return handled();
    case SWUP_START_SIG:
        return tran(&SwupHmi::insertUsbPrompt);
    // Starts the copy to flash without the USB dialogue, as no stick is involved on this path.
    case FT_HMI_STATE_SIG:
        show(SWUP_STATE_TRANSFER);
        return tran(&SwupHmi::cbrNodeUpgrade);
    case SWUP_IMAGES_SCANNED_SIG:
        // A scan that finishes while idle skips the reading-completed and confirmation screens and
        // goes straight to the upload delay, unlike the same signal in insertUsb.
        return imagesScanned(&SwupHmi::uploadDelay);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::insertUsbPrompt(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // One-shot, as the interval is 0. Time alone moves the dialogue on to the confirmation,
        // and the stick itself is not tested here. The exit action disarms the timer so that a
        // cancel does not leave it running.
        timeoutEvt_.armX(SWUP_HMI_PROMPT_TICKS, 0);
        show(SWUP_STATE_INSERT_USB);
        return handled();
    case QSIG_EXIT:
        timeoutEvt_.disarm();
        return handled();
    case SWUP_HMI_TIMEOUT_SIG:
        return tran(&SwupHmi::usbInsertedConfirm);
    case SWUP_CANCEL_SIG:
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

// The point where the three kinds of USB operation part. A menu operation first lists files, a log
// export needs a detected stick, and a software upgrade requests the load and waits in insertUsb.
QState SwupHmi::usbInsertedConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_USB_INSERTED);
        return handled();
    case SWUP_CONFIRM_SIG:
        switch (origin()) {
        case USB_ORIGIN_MENU_OPERATION:
            show(SWUP_STATE_READING_USB);
            return tran(&SwupHmi::cbrFilesList);
        case USB_ORIGIN_EXPORT_LOGS:
            // A result other than 0 is treated as no usable stick, so the export is not attempted.
            if (svc().usb_detect() != 0) {
                show(SWUP_STATE_WRITE_FAILED);
                return tran(&SwupHmi::usbWriteFailure);
            }
            show(SWUP_STATE_READING_USB);
            return tran(&SwupHmi::usbWrite);
        default:
            svc().raise(OS_EVT_SWUL_USB_LOAD);
            return tran(&SwupHmi::insertUsb);
        }
    case SWUP_CANCEL_SIG:
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::insertUsb(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // No one-second ticks while the stick is scanned.
        svc().tick_stop();
        // Records that a release is still owed. The exit action starts the tick task again, but
        // the release is left to the entry action of a later state through releaseTicks.
        tickTaskStopped_ = 1;
        usbCount_ = SWUP_HMI_USB_SECONDS;
        // Periodic, one event a second, counted down in usbCount_. From a count of 3 the events
        // leave 2, 1 and 0, and the third one gives up and returns to idle.
        timerEvt_.armX(SWUP_HMI_SECOND_TICKS, SWUP_HMI_SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        timerEvt_.disarm();
        // Placed in the exit action so that success, error, absence and timeout alike restart the
        // tick task.
        svc().tick_start();
        return handled();
    case SWUP_HMI_TIMER_SIG:
        if (--usbCount_ > 0)
            return handled();
        show(SWUP_STATE_IDLE);
        return tran(&SwupHmi::idle);
    case SWUP_IMAGES_SCANNED_SIG:
        return imagesScanned(&SwupHmi::readingCompleted);
    case SWUP_USB_READ_ERROR_SIG:
        // A read error waits in the error state for an acknowledgement, whereas an absent stick,
        // handled below, returns to idle at once with its message still on the screen.
        show(SWUP_STATE_USB_FAILED);
        return tran(&SwupHmi::error);
    case SWUP_USB_ABSENT_SIG:
        show(SWUP_STATE_USB_UNREADABLE);
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::readingCompleted(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_READING_COMPLETED);
        // Pays the release owed by insertUsb, since the software upgrade now waits here for the
        // operator and does not pass through idle.
        releaseTicks();
        return handled();
    case SWUP_CONFIRM_SIG:
        return tran(&SwupHmi::confirmUpgrade);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::confirmUpgrade(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_ALLOW_30_MIN);
        return handled();
    case SWUP_YES_SIG:
        return tran(&SwupHmi::uploadDelay);
    case SWUP_CANCEL_SIG:
        show(SWUP_STATE_IDLE);
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

// Puts one second between the decision to upgrade and the start of the upload. The timer is
// one-shot and disarmed on exit.
QState SwupHmi::uploadDelay(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timerEvt_.armX(SWUP_HMI_SECOND_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        timerEvt_.disarm();
        return handled();
    case SWUP_HMI_TIMER_SIG:
        return tran(&SwupHmi::uploadingSw);
    }
    return super(&SwupHmi::top);
}

// Hands the work to the sequencer on entry and then only waits for how it ends: done, transfer
// finished with a failure already shown, or a node failure.
QState SwupHmi::uploadingSw(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().post_seq(SWUP_SEQ_CLONE_START_SIG);
        return handled();
    case SWUP_UPLOAD_DONE_SIG:
        return tran(&SwupHmi::waitFor30Sec);
    case FT_HMI_DONE_SIG:
        // The sequencer showed the transfer's failure; it stays shown.
        return tran(&SwupHmi::idle);
    case SWUP_NODE_UPGRADE_FAIL_SIG: {
        // The stored node result is read only now, when the failure signal says there is one, and
        // is turned into the matching screen.
        show(SWUP_HMI_failureState(svc().node_result()));
        return tran(&SwupHmi::idle);
    }
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::waitFor30Sec(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // This replaces whatever the previous state showed, including the completed screen that
        // cbrNodeUpgrade sets just before coming here.
        show(origin() == USB_ORIGIN_MENU_OPERATION ? SWUP_STATE_MENU_COMPLETION_WAIT : SWUP_STATE_COMPLETION_WAIT);
        timerEvt_.armX(SWUP_HMI_COMPLETION_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        timerEvt_.disarm();
        return handled();
    case SWUP_HMI_TIMER_SIG:
        if (GUI_App_IsRemoteUpgrade() == SWUP_REMOTE_MENU_DONE) {
            show(SWUP_STATE_COMPLETED);
            return tran(&SwupHmi::completed);
        }
        return handled();
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::completed(QEvt const* e)
{
    switch (e->sig) {
    case SWUP_OK_SIG:
        // After a log export nothing has to be restarted, so OK leads back to idle. After an
        // upgrade the machine stays in this state and shows the restart screen.
        if (origin() == USB_ORIGIN_EXPORT_LOGS) {
            show(SWUP_STATE_IDLE);
            return tran(&SwupHmi::idle);
        }
        show(SWUP_STATE_COMPLETED_RESTART);
        return handled();
    case FT_HMI_STATE_SIG:
        show(SWUP_STATE_TRANSFER);
        return tran(&SwupHmi::cbrNodeUpgrade);
    }
    return super(&SwupHmi::top);
}

// Waits for the operator after a failure whose screen was shown before the transition.
// Acknowledging a file or USB error also resets the screen, while a cancel leaves the screen to
// others.
QState SwupHmi::error(QEvt const* e)
{
    switch (e->sig) {
    case SWUP_CANCEL_SIG:
        timeoutEvt_.disarm();
        return tran(&SwupHmi::idle);
    case SWUP_FILE_ERROR_ACK_SIG:
    case SWUP_USB_ERROR_ACK_SIG:
        show(SWUP_STATE_IDLE);
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::cbrFilesList(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_FILE_LIST);
        return handled();
    // The choice of a file leads to the choice of boards. Reading the stick for the package begins
    // only after that second list is confirmed.
    case SWUP_YES_SIG:
        return tran(&SwupHmi::cbrVatsList);
    case SWUP_CANCEL_SIG:
        return tran(&SwupHmi::idle);
    case SWUP_CBR_FILE_MISSING_SIG:
        return tran(&SwupHmi::cbrFileMissing);
    case SWUP_USB_READ_ERROR_SIG:
        show(SWUP_STATE_USB_FAILED);
        return tran(&SwupHmi::error);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::cbrVatsList(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_BOARD_LIST);
        return handled();
    case SWUP_CONFIRM_SIG:
        // The slaves are told before the load is requested. The machine then waits in insertUsb,
        // and because the origin is a menu operation, the scan result takes the menu branch of
        // imagesScanned.
        svc().slave_enable_send();
        svc().raise(OS_EVT_MENU_UPGRADE_USB_INIT);
        return tran(&SwupHmi::insertUsb);
    case SWUP_CANCEL_SIG:
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

// Parent of the clone, node upgrade and missing-file states. Entering one of them from outside
// runs this entry action first, so the ticks are released whichever child is the target.
QState SwupHmi::cbrDistribution(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        releaseTicks();
        return handled();
    // Taken only when this state itself is the target of a transition. Going straight to
    // cbrNodeUpgrade passes it by, and so no clone is raised.
    case QSIG_INIT:
        return tran(&SwupHmi::cbrClone);
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::cbrClone(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        svc().raise(OS_EVT_SWUL_MENU_CLONE);
        return handled();
    case FT_HMI_PROGRESS_SIG:
        // Reached when the clone has made its progress report. Vat status 1 with an enabled slave
        // means this board's own copy to flash is still to come, and otherwise the clone was the
        // whole job.
        if (getMenuUpgradeVatStatus() == 1 && CAN_CBRUpgradeAnySlaveEnabled() != 0) {
            show(SWUP_STATE_TRANSFER);
            return tran(&SwupHmi::cbrNodeUpgrade);
        }
        show(SWUP_STATE_COMPLETED);
        return tran(&SwupHmi::completed);
    case SWUP_CBR_FILE_MISSING_SIG:
        return tran(&SwupHmi::cbrFileMissing);
    }
    return super(&SwupHmi::cbrDistribution);
}

QState SwupHmi::cbrNodeUpgrade(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Raised on entry, so each path into this state starts the copy, whether it comes from
        // idle, completed, a scan or the clone.
        svc().raise(OS_EVT_MENUCONNECT_COPY_FLASH);
        return handled();
    case SWUP_CBR_NODE_DONE_SIG:
        show(SWUP_STATE_COMPLETED);
        return tran(&SwupHmi::waitFor30Sec);
    case SWUP_CBR_NODE_FAIL_SIG:
        return tran(&SwupHmi::cbrFailed);
    }
    return super(&SwupHmi::cbrDistribution);
}

// Entered from the file list or from the clone when the package cannot be found. Both exits lead
// to idle, but only the acknowledgement also sets the idle screen.
QState SwupHmi::cbrFileMissing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(SWUP_STATE_MENU_MISSING);
        return handled();
    case SWUP_CANCEL_SIG:
        return tran(&SwupHmi::idle);
    case SWUP_FILE_ERROR_ACK_SIG:
        show(SWUP_STATE_IDLE);
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::cbrDistribution);
}

QState SwupHmi::cbrFailed(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        // The same screen state reports a failed log export.
        show(SWUP_STATE_WRITE_FAILED);
        return handled();
    }
    return super(&SwupHmi::top);
}

QState SwupHmi::usbWrite(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The export runs to its end inside this entry action, and its result is kept until the
        // timer fires. The timer is armed afterwards, so the reading screen stays up for the
        // export plus the full wait, even when the export is quick.
        exportResult_ = static_cast<std::uint8_t>(svc().export_logs());
        timeoutEvt_.armX(SWUP_HMI_WRITE_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        timeoutEvt_.disarm();
        return handled();
    case SWUP_HMI_TIMEOUT_SIG:
        // Only 1 counts as success. Any other value leads to the failure screen, which waits for
        // OK.
        if (exportResult_ == 1) {
            show(SWUP_STATE_COMPLETED);
            return tran(&SwupHmi::completed);
        }
        show(SWUP_STATE_WRITE_FAILED);
        return tran(&SwupHmi::usbWriteFailure);
    }
    return super(&SwupHmi::top);
}

// Shows nothing on entry: the states that lead here set the failure screen before the transition.
QState SwupHmi::usbWriteFailure(QEvt const* e)
{
    if (e->sig == SWUP_OK_SIG) {
        show(SWUP_STATE_IDLE);
        return tran(&SwupHmi::idle);
    }
    return super(&SwupHmi::top);
}

// ---------------------------------------------------------------------------

void SWUP_HMI_init()
{
    g_hmi.init("SWUP_HMI_init", LOC_INIT_AGAIN, SWUP_HMI_reset);
}

std::uint32_t SWUP_HMI_failureState(std::uint8_t result)
{
    // The default for a result that is not in kFailures, so an unknown code still gives the
    // operator a failure screen.
    std::uint32_t state = SWUP_STATE_UI_FAILED;
    for (const FailureState& f : kFailures)
        if (f.result == result)
            state = f.state;
    return state;
}

SwupHmi* SWUP_HMI_getAO()
{
    return g_hmi.get("SWUP_HMI_getAO", LOC_GET_AO);
}

void SWUP_HMI_post(QSignal sig)
{
    // May be null before SWUP_HMI_init, which is why the pointer is tested before posting.
    SwupHmi* h = g_hmi.load();
    // The event posted is the table's own constant entry, so nothing is allocated and the pointer
    // stays valid while it waits in the queue. A signal without an entry is traced and dropped, so
    // a new signal must be added to kEvents.
    for (const QEvt& e : kEvents) {
        if (e.sig != sig)
            continue;
        if (h == nullptr)
            UIC_TRACE("upgrade HMI signal %u before the object exists", sig);
        else
            h->post(&e);
        return;
    }
    UIC_TRACE("upgrade HMI signal %u unknown", sig);
}

std::uint8_t SWUP_HMI_isUsbUninitialised() { return g_usb_uninitialised.load(); }

void SWUP_HMI_setUsbUninitialised(std::uint8_t value) { g_usb_uninitialised.store(value); }

// Drops the object and clears the USB flag. A services table set through SWUP_HMI_setServices is
// not touched here.
void SWUP_HMI_reset()
{
    g_hmi.reset();
    g_usb_uninitialised.store(0);
}
