#pragma once
// The CAN manager: the active object that keeps this board's CAN side alive.
// Once a second it sends the board's periodic status and every message that
// another part of the system asked for through a request-flag parameter; it
// raises E64 when the filter board stays silent for a minute, and E53 when
// the send path fails 21 times in a row, clearing each when the filter board
// or the bus comes back; it shows the demo-mode and status icons, and it
// runs the settings transfer's watch (settings_messages.h).
//
//   CAN_waitStart   -- 180 --> CAN_running
//   CAN_running     -- 724 --> CAN_busError (child of CAN_running)
//   CAN_busError    -- a successful write or a filter-board status --> CAN_running

#include "can/can_signals.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>

inline constexpr QTimeEvtCtr CAN_TICK_TICKS = 100;          // 1 s
inline constexpr QTimeEvtCtr CAN_FIB_WATCH_TICKS = 6000;    // 60 s
inline constexpr std::uint8_t CAN_ERROR_LOG_SECONDS = 10;   // "reinit" log while the bus fails

class CanManager : public QActive {
public:
    CanManager();

    // For tests and the screens: the object's flags.
    bool periodicEnabled() const { return periodicEnable_.load() != 0; }
    bool busErrorFlag() const { return busError_.load() != 0; }
    // True once started: the send path's events may be posted.
    bool accepting() const { return accepting_.load(); }

private:
    QState initial(QEvt const* e);
    QState CAN_waitStart(QEvt const* e);
    QState CAN_running(QEvt const* e);
    QState CAN_busError(QEvt const* e);

    void tick();
    void periodicBlock();
    void icons();
    void filterBoardMissing();
    void filterBoardPeriodic();
    void busRecovered();

    QTimeEvt tickEvt_{this, CAN_TICK_SIG};
    QTimeEvt fibWatchEvt_{this, FIB_MISSING_TIMEOUT_SIG};
    std::atomic<bool> accepting_{false};
    std::atomic<std::uint8_t> periodicEnable_{0};
    std::uint8_t sendOk_ = 0;
    std::atomic<std::uint8_t> busError_{0};
    std::uint8_t errorReported_ = 0;
    std::uint8_t errorTicks_ = 0;
    bool statusIconShown_ = false;
};

// Constructs the object (again, with a report, when it exists already).
void CAN_Init_Manager();
// The object; nullptr (reported) before CAN_Init_Manager.
CanManager* CAN_getAO();
// Publishes CAN_PERIODIC_TX_OFF_SIG: the periodic status stops for good (a
// firmware transfer or the technician mode starts).
void CAN_PeriodicTxStop();
// Disables the error manager and stops both per-vat UI machines.
void CAN_ServiceModeEnter();
