#pragma once
// The software-upgrade HMI object: leads the operator through every upgrade
// started at this board (software from a stick, a menu file from a stick or
// the gateway folder, the log export, the gateway's offers). It draws
// nothing: each step is a state of the upgrade screen, asked for through the
// deferred UI slot; the slow work is done by the upgrade task (request
// flags) and the board-by-board transfer by the sequencer.
//
//   idle -706-> insertUsbPrompt (10 s) -> usbInsertedConfirm -693->
//     origin 0: insertUsb (scan, 60 s) -138-> readingCompleted -693->
//               confirmUpgrade -710-> uploadDelay (1 s) -> uploadingSw
//               -713-> waitFor30Sec -> completed
//     origin 1: cbrFilesList -710-> cbrVatsList -693-> insertUsb -138->
//               cbrDistribution (cbrClone, cbrNodeUpgrade, cbrFileMissing)
//               -> waitFor30Sec -> completed
//     origin 2: usbWrite (10 s) -> completed | usbWriteFailure
//   error, cbrFailed (the board must be restarted)
//
// The one-second tick task is stopped while the stick is scanned
// (insertUsb) and released at the next entry into idle, readingCompleted or
// cbrDistribution.
//
// Threads: the object runs in its own framework thread; every input is a
// bare static event. The USB-uninitialised flag is an atomic read by the
// upgrade task and the file list.

#include "platform/os_layer.h"
#include "qf/qf.h"

#include <cstdint>

inline constexpr QSignal SWUP_HMI_TIMER_SIG = 591;
inline constexpr QSignal SWUP_HMI_TIMEOUT_SIG = 597;
inline constexpr QSignal SWUP_START_SIG = 706;
inline constexpr QSignal SWUP_CANCEL_SIG = 709;
inline constexpr QSignal SWUP_YES_SIG = 710;
inline constexpr QSignal SWUP_UPLOAD_DONE_SIG = 713;
inline constexpr QSignal SWUP_OK_SIG = 714;
inline constexpr QSignal SWUP_SEQ_CLONE_START_SIG = 730;
inline constexpr QSignal FT_HMI_PROGRESS_SIG = 754;
inline constexpr QSignal FT_HMI_STATE_SIG = 755;
// The firmware transfer failed (the sequencer shows why).
inline constexpr QSignal FT_HMI_DONE_SIG = 761;
inline constexpr QSignal SWUP_FILE_ERROR_ACK_SIG = 765;
inline constexpr QSignal SWUP_USB_ERROR_ACK_SIG = 766;
// YES of a USB question, a reading-completed screen or the board choice.
inline constexpr QSignal SWUP_CONFIRM_SIG = 693;

// Time events in 10 ms ticks.
inline constexpr QTimeEvtCtr SWUP_HMI_PROMPT_TICKS = 1000;     // "INSERT USB..." shown
inline constexpr QTimeEvtCtr SWUP_HMI_SECOND_TICKS = 100;      // the scan count, the upload delay
inline constexpr QTimeEvtCtr SWUP_HMI_COMPLETION_TICKS = 3000; // the other boards finish
inline constexpr QTimeEvtCtr SWUP_HMI_WRITE_TICKS = 1000;      // the log export's result shown
inline constexpr std::int8_t SWUP_HMI_USB_SECONDS = 60;

// The remote-upgrade kind that says the menu layout reported completion.
inline constexpr std::uint8_t SWUP_REMOTE_MENU_DONE = 4;

// What the object does to and reads of the rest of the program. The
// defaults call them by name; tests put their own in place.
struct SwupHmiServices {
    void (*show_state)(std::uint32_t state);             // UI_RequestSwUpgradeState
    void (*set_busy)(std::uint8_t busy);                  // GUI_App_SwUpgrade_SetBusy
    void (*raise)(OsEventFlags request);                  // an upgrade-task request flag
    void (*slave_enable_send)();                          // CAN_Send_CBRUpgrade_SlaveEnable_Cmd
    int (*usb_detect)();                                  // USB_Detect: 0 found
    int (*export_logs)();                                 // exportLogsToUSB: 1 success
    void (*tick_stop)();                                  // stop_second_tick_task
    void (*tick_start)();                                 // start_second_tick_task
    void (*tick_release)();                               // release_tick_tasks
    void (*post_seq)(QSignal sig);                        // SWUP_SEQ_post
    std::uint8_t (*image_status)(std::uint8_t image_type);  // 0 loaded, 1 missing (ImageType)
    std::uint8_t (*node_result)();                        // SWUP_nodeUpgradeResultGet
    std::uint8_t (*menu_status)();                        // get_cbr_status: 0 valid
};
// nullptr: the defaults again.
void SWUP_HMI_setServices(const SwupHmiServices* services);

class SwupHmi : public QActive {
public:
    SwupHmi();

    // Tests: what the object keeps.
    std::int8_t usbCount() const { return usbCount_; }
    std::uint8_t tickTaskStopped() const { return tickTaskStopped_; }

private:
    QState initial(QEvt const* e);
    QState idle(QEvt const* e);
    QState insertUsbPrompt(QEvt const* e);
    QState usbInsertedConfirm(QEvt const* e);
    QState insertUsb(QEvt const* e);
    QState readingCompleted(QEvt const* e);
    QState confirmUpgrade(QEvt const* e);
    QState uploadDelay(QEvt const* e);
    QState uploadingSw(QEvt const* e);
    QState waitFor30Sec(QEvt const* e);
    QState completed(QEvt const* e);
    QState error(QEvt const* e);
    QState cbrFilesList(QEvt const* e);
    QState cbrVatsList(QEvt const* e);
    QState cbrDistribution(QEvt const* e);
    QState cbrClone(QEvt const* e);
    QState cbrNodeUpgrade(QEvt const* e);
    QState cbrFileMissing(QEvt const* e);
    QState cbrFailed(QEvt const* e);
    QState usbWrite(QEvt const* e);
    QState usbWriteFailure(QEvt const* e);

    // The images were read (138): where to go from idle or insertUsb.
    using State = QState (SwupHmi::*)(QEvt const*);
    QState imagesScanned(State target);
    void releaseTicks();
    bool noImage() const;

    QTimeEvt timeoutEvt_{this, SWUP_HMI_TIMEOUT_SIG};
    QTimeEvt timerEvt_{this, SWUP_HMI_TIMER_SIG};
    std::int8_t usbCount_ = SWUP_HMI_USB_SECONDS;
    std::uint8_t tickTaskStopped_ = 0;
    std::uint8_t exportResult_ = 0;
};

// Constructs the object and its time events (again, with a report, when it
// exists already).
void SWUP_HMI_init();
// The object; nullptr (reported) before SWUP_HMI_init.
SwupHmi* SWUP_HMI_getAO();
// Posts a bare signal of the object's (the buttons, the upgrade task, the
// transfer); a signal it does not know is traced and dropped, and so is any
// post before the object exists.
void SWUP_HMI_post(QSignal sig);

// Set when "FILE NOT FOUND" was shown after a scan; cleared before the next
// read of the stick.
std::uint8_t SWUP_HMI_isUsbUninitialised();
void SWUP_HMI_setUsbUninitialised(std::uint8_t value);

// The screen state that shows an install or copy failure with this result
// code; the generic failure for a code without one of its own.
std::uint32_t SWUP_HMI_failureState(std::uint8_t result);

// Tests: drops the object (the next SWUP_HMI_init builds it afresh).
void SWUP_HMI_reset();
