#pragma once
// The board-upgrade sequencer: after the operator confirmed a software
// upgrade it touches the fryer's boards one after the other, with a pause of
// about 3 s (asked of the upgrade task) between two steps.
//
//   idle -730-> cloneStart (images to the other panel boards) -754->
//   boardUpgrade: sibWait -> sibTransfer -> afterSib -> vibWait ->
//     vibTransfer -> afterVib -> fibStep / afterFib -> iobStep -> uiWait ->
//     nodeUpgrade -743-> idle                                (master chain)
//   idle -755-> slave: slaveSibWait -> slaveSibTransfer -> slaveAfterSib ->
//     slaveVibWait -> slaveVibTransfer -> slaveUiWait -> slaveCopyFlash
//     -753-> idle                                             (slave chain)
//   760 / 761 anywhere: "CAN COMMUNICATION FAILED", idle.
//
// Threads: the object runs in its own framework thread; every input is an
// event (bare, or the transfer's published result). A failure of the
// heating-control or valve board, of the filter or IO board's transfer or of
// the copy on a slave leaves the object where it is: the board must be
// restarted.

#include "control/boards/board_signals.h"
#include "qf/qf.h"

#include <cstdint>

// With SIB/VIB_TRANSFER_DONE/FAIL_SIG (727, 728, 751, 752) of the board
// objects, which answer the sequencer as their requester.
inline constexpr QSignal SWUP_SEQ_FIB_SKIP_SIG = 748;
inline constexpr QSignal SWUP_SEQ_IOB_SKIP_SIG = 749;

// Gateway image codes of the acknowledgements.
inline constexpr std::uint8_t SWUP_ACK_SIB = 2;
inline constexpr std::uint8_t SWUP_ACK_VIB = 3;
inline constexpr std::uint8_t SWUP_ACK_FIB = 4;
inline constexpr std::uint8_t SWUP_ACK_OWN_UI = 9;
inline constexpr std::uint8_t SWUP_ACK_IOB = 10;
// This build's UI kind: UI type 2 for the image check, transfer type 10.
inline constexpr std::uint8_t SWUP_SEQ_UI_TYPE = 2;
inline constexpr std::uint8_t SWUP_SEQ_TRANSFER_UI_TYPE = 10;

// What the sequencer does to and reads of the rest of the program. The
// defaults call them by name; tests put their own in place.
struct SwupSeqServices {
    void (*show_state)(std::uint32_t state);                    // UI_RequestSwUpgradeState
    void (*pause)();                                            // GUI_App_UpgradeTask_SignalResult
    void (*clone_upgrade)();                                    // GUI_App_UpgradeTask_CloneUpgrade
    void (*node_upgrade)();                                     // GUI_App_UpgradeTask_NodeUpgrade
    void (*clone_copy_flash)();                                 // GUI_App_UpgradeTask_CloneCopyFlash
    void (*sib_transfer_start)();                               // SIB_firmwareTransferStart, vat 1
    void (*vib_transfer_start)();                               // VIB_firmwareTransferStart
    void (*errors_off)();                                       // ERROR_enable(.., 0)
    void (*board_upgrade_active)();                             // SWUP_setBoardUpgradeActive
    void (*upgrade_active)(std::uint8_t on);                    // SWUP_set/clearUpgradeActive
    void (*ack)(std::uint8_t image_code, std::uint8_t error);    // Send_SwComplete_Ack_To_SUI
    void (*post_hmi)(QSignal sig);                              // SWUP_HMI_post
    std::uint8_t (*image_loaded)(std::uint8_t image_type);      // 1 loaded from the stick
    std::uint8_t (*image_received)(std::uint8_t image_type);    // FT_imageReadyGet
    std::uint8_t (*hose)();                                     // WASH_DOWN_HOSE_ON_OFF
    std::uint8_t (*node)();                                     // UI_NODE_ID
    std::uint8_t (*remote_kind)();                              // GUI_App_IsRemoteUpgrade
    int (*bridge_dir)();                                        // gSwUpgrade_IsBridgeDirPresent
    std::uint8_t (*copy_result)();                              // SWUP_nodeUpgradeResultGet
};
// nullptr: the defaults again.
void SWUP_SEQ_setServices(const SwupSeqServices* services);

class SwupSeq : public QActive {
public:
    SwupSeq();

private:
    QState initial(QEvt const* e);
    QState SWUP_SEQ_top(QEvt const* e);
    QState SWUP_SEQ_idle(QEvt const* e);
    QState SWUP_SEQ_cloneStart(QEvt const* e);
    QState SWUP_SEQ_boardUpgrade(QEvt const* e);
    QState SWUP_SEQ_sibWait(QEvt const* e);
    QState SWUP_SEQ_sibTransfer(QEvt const* e);
    QState SWUP_SEQ_afterSib(QEvt const* e);
    QState SWUP_SEQ_vibWait(QEvt const* e);
    QState SWUP_SEQ_vibTransfer(QEvt const* e);
    QState SWUP_SEQ_afterVib(QEvt const* e);
    QState SWUP_SEQ_fibStep(QEvt const* e);
    QState SWUP_SEQ_afterFib(QEvt const* e);
    QState SWUP_SEQ_iobStep(QEvt const* e);
    QState SWUP_SEQ_uiWait(QEvt const* e);
    QState SWUP_SEQ_nodeUpgrade(QEvt const* e);
    QState SWUP_SEQ_slave(QEvt const* e);
    QState SWUP_SEQ_slaveSibWait(QEvt const* e);
    QState SWUP_SEQ_slaveSibTransfer(QEvt const* e);
    QState SWUP_SEQ_slaveAfterSib(QEvt const* e);
    QState SWUP_SEQ_slaveVibWait(QEvt const* e);
    QState SWUP_SEQ_slaveVibTransfer(QEvt const* e);
    QState SWUP_SEQ_slaveUiWait(QEvt const* e);
    QState SWUP_SEQ_slaveCopyFlash(QEvt const* e);

    using State = QState (SwupSeq::*)(QEvt const*);
    // A board's image: loaded from the stick (the master's chain) or
    // received from the master (a slave's).
    struct Image {
        std::uint8_t type = 0;
        bool received = false;
    };
    static constexpr std::uint32_t NO_SCREEN = 0;
    // The pause before (or after) a board's step: the board's screen when
    // its image is there, then on to next at the upgrade task's step.
    struct Wait {
        State parent;
        Image image{};
        std::uint32_t screen = NO_SCREEN;
        State next;
    };
    // The heating-control or valve board's transfer: started when its image
    // is there (else done at once), acknowledged when done, its failure
    // screen on failure (and no further).
    struct Transfer {
        State parent;
        Image image;
        void (*SwupSeqServices::*start)();
        QSignal done;
        QSignal fail;
        std::uint8_t ack;
        std::uint32_t failed;
        State next;
    };
    bool imageThere(Image image) const;
    QState wait(QEvt const* e, const Wait& form);
    QState transfer(QEvt const* e, const Transfer& form);
    // The filter or IO board's transfer result: acknowledged and on to next,
    // or its failure state and stay.
    QState boardResult(QEvt const* e, std::uint8_t ack_code, std::uint32_t failure_state, State next);
    State afterFibTarget() const;

    bool failed_ = false;     // left by 760/761: no completion for the HMI
    bool completed_ = false;  // the slave's completion shown
    bool boardFailed_ = false;  // the filter or IO board's transfer failed
};

// Constructs the object (again, with a report, when it exists already).
void SWUP_SEQ_init();
// The object; nullptr before SWUP_SEQ_init.
SwupSeq* SWUP_SEQ_getAO();
// Posts a bare signal of the sequencer's (730 from the upgrade HMI, the
// board objects' and the upgrade task's results); a signal it does not know
// is traced and dropped, and so is any post before the object exists.
void SWUP_SEQ_post(QSignal sig);
// Tests: drops the object.
void SWUP_SEQ_reset();
