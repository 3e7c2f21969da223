#pragma once
// What the heating-control (SIB) and valve-interface (VIB) board objects
// share. Each polls its board through one request record, defers the
// requests of other objects while a result is due, answers one requester at
// a time and hands its running state to the firmware transfer when asked.
// Each board keeps a handler of its own for every state; where a state does
// the same on both boards, the handler runs the form below with the board's
// signals, states and request steps taken from its ModbusBoardForm.

#include "control/boards/board_firmware.h"
#include "control/boards/board_request.h"
#include "control/boards/modbus_client.h"
#include "params/param_db.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>
#include <utility>

// Location number of the report of a full deferral queue.
inline constexpr int MODBUS_BOARD_LOC_DEFER_FULL = 15;

template <class D>
struct ModbusBoardForm {
    using State = QState (D::*)(QEvt const*);

    QSignal start_sig;
    QSignal stop_sig;
    QSignal config_req_sig;
    QSignal write_req_sig;
    QSignal transfer_start_sig;
    QSignal poll_timeout_sig;
    QSignal transfer_timeout_sig;
    QEvt config_done;   // the answer to a configuration
    QEvt request_done;  // to a start, stop or write
    const char* busy_report;
    QTimeEvtCtr poll_ticks;
    QTimeEvtCtr settle_ticks;

    State stopped;
    State running;
    State idle;
    State busy;
    State polling;
    State configuring;
    State writing;
    State transfer;
    State commFailure;

    // Idle takes a write request into the object's pending write.
    void (D::*write_take)(QEvt const* e);
    // Writing puts the pending write on the line.
    void (D::*write_send)();
};

// ControlEvent: the board's start, stop, configuration and transfer request,
// which carries the requester.
template <class D, class ControlEvent, std::size_t DeferDepth>
class ModbusBoard : public QActive, private FirmwareBoardPort {
public:
    std::uint8_t enabledGet() const { return enabled_.load(); }
    void enabledSet(std::uint8_t on) { enabled_.store(on); }

protected:
    ModbusBoard(QState (D::*initial)(QEvt const*), const ModbusBoardForm<D>& form, const FirmwareBoardKind& kind,
                QpModbusClient* client, std::uint8_t slave)
        : QActive(initial),
          pollEvt_{this, form.poll_timeout_sig},
          transferEvt_{this, form.transfer_timeout_sig},
          client_(client),
          slave_(slave),
          firmware_(kind, this, this, client, slave, &record_, &pollEvt_, &transferEvt_),
          form_(form)
    {
    }

    static QActive* requester_of(QEvt const* e) { return static_cast<const ControlEvent*>(e)->requester; }

    void answer(QActive*& requester, QSignal sig)
    {
        if (requester != nullptr)
            QACTIVE_POST(requester, sig == form_.config_done.sig ? &form_.config_done : &form_.request_done);
        requester = nullptr;
    }

    void deferRequest(QEvt const* e)
    {
        if (!defer(deferred_, e))
            qf::assert_report(form_.busy_report, MODBUS_BOARD_LOC_DEFER_FULL);
    }

    // The poll time event runs while a state is in: armed on its entry,
    // disarmed on its exit; true for either.
    bool pollWhileIn(QEvt const* e, QTimeEvtCtr ticks)
    {
        if (e->sig == QSIG_ENTRY)
            pollEvt_.armX(ticks);
        else if (e->sig == QSIG_EXIT)
            pollEvt_.disarm();
        else
            return false;
        return true;
    }

    // A start or stop that finds the board already so: done at once.
    QState doneAtOnce(QEvt const* e)
    {
        QActive* r = requester_of(e);
        answer(r, form_.request_done.sig);
        return handled();
    }

    // A start where the board was not running: answered, and running.
    QState startTaken(QEvt const* e)
    {
        QActive* r = requester_of(e);
        answer(r, form_.request_done.sig);
        return tran(form_.running);
    }

    // A stop: answered once stopped is entered.
    QState stopTaken(QEvt const* e)
    {
        stopRequester_ = requester_of(e);
        return tran(form_.stopped);
    }

    // A transfer request, in any state that takes one.
    QState transferStart(QEvt const* e)
    {
        transferRequester_ = requester_of(e);
        return tran(form_.transfer);
    }

    // Running: a start while running is done at once; a late result of a
    // request made before a stop frees the record, so what waited may go.
    QState runningForm(QEvt const* e)
    {
        if (e->sig == form_.start_sig)
            return doneAtOnce(e);
        if (e->sig == form_.stop_sig)
            return stopTaken(e);
        if (record_.taken(e)) {
            recall(deferred_);
            return handled();
        }
        return super(&D::top);
    }

    // Stopped, or the board lost: a transfer may still start; a late result
    // frees the record.
    QState notRunningForm(QEvt const* e)
    {
        if (e->sig == form_.transfer_start_sig)
            return transferStart(e);
        if (record_.taken(e))
            return handled();
        return super(&D::top);
    }

    // Idle: polls at the board's pace and takes a request at once unless an
    // earlier result is still due.
    QState idleForm(QEvt const* e)
    {
        if (pollWhileIn(e, modbus_poll_gap(form_.poll_ticks))) {
            if (e->sig == QSIG_ENTRY)
                recall(deferred_);
            return handled();
        }
        if (e->sig == form_.poll_timeout_sig) {
            if (record_.due) {
                pollEvt_.armX(modbus_poll_gap(form_.poll_ticks));
                return handled();
            }
            return tran(form_.polling);
        }
        if (e->sig == form_.config_req_sig || e->sig == form_.write_req_sig) {
            if (record_.due) {
                deferRequest(e);
                return handled();
            }
            if (e->sig == form_.config_req_sig) {
                requester_ = requester_of(e);
                return tran(form_.configuring);
            }
            (static_cast<D*>(this)->*form_.write_take)(e);
            return tran(form_.writing);
        }
        if (e->sig == form_.transfer_start_sig)
            return transferStart(e);
        return super(form_.running);
    }

    // Busy: requests wait for the line; a failed request is a lost board.
    QState busyForm(QEvt const* e)
    {
        if (e->sig == form_.config_req_sig || e->sig == form_.write_req_sig) {
            deferRequest(e);
            return handled();
        }
        if (e->sig == form_.transfer_start_sig)
            return transferStart(e);
        switch (e->sig) {
        case MBC_REPLY_TIMEOUT:
        case MBC_ERROR_RETURNED:
        case MBC_BAD_REPLY_FOUND:
        case MBC_REQUEST_CANCELLED:
            record_.taken(e);
            return tran(form_.commFailure);
        default:
            return super(form_.running);
        }
    }

    // Settle: the board takes its configuration in before the next poll;
    // `parent` is the state the board settles under (each board has its own).
    QState settleForm(QEvt const* e, typename ModbusBoardForm<D>::State parent)
    {
        if (pollWhileIn(e, form_.settle_ticks))
            return handled();
        if (e->sig == form_.poll_timeout_sig) {
            answer(requester_, form_.config_done.sig);
            return tran(form_.idle);
        }
        return super(parent);
    }

    QState writingForm(QEvt const* e)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            (static_cast<D*>(this)->*form_.write_send)();
            return handled();
        case MBC_REPLY_OK_SIG:
            record_.taken(e);
            answer(requester_, form_.request_done.sig);
            return tran(form_.idle);
        default:
            return super(form_.busy);
        }
    }

    // Transfer: the firmware transfer takes every event while it runs.
    QState transferForm(QEvt const* e)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            firmware_.begin(std::exchange(transferRequester_, nullptr));
            return handled();
        case QSIG_EXIT:
            firmware_.end();
            return handled();
        default:
            break;
        }
        switch (firmware_.take(e)) {
        case BoardFirmwareTransfer::Step::ended:
            return tran(form_.idle);
        case BoardFirmwareTransfer::Step::taken:
            return handled();
        default:
            return super(form_.running);
        }
    }

    QTimeEvt pollEvt_;
    QTimeEvt transferEvt_;
    QpModbusClient* client_;
    const std::uint8_t slave_;
    BoardRequestRecord record_;
    qf::DeferQueue<DeferDepth> deferred_;
    QActive* requester_ = nullptr;      // of the configuration or write in progress
    QActive* stopRequester_ = nullptr;  // answered when stopped is entered
    QActive* transferRequester_ = nullptr;
    BoardFirmwareTransfer firmware_;
    std::atomic<std::uint8_t> enabled_{0};

private:
    const ModbusBoardForm<D>& form_;
};

// The reports of the board functions called with no object.
inline constexpr int MODBUS_BOARD_LOC_NO_OBJECT = 13;

inline bool modbus_board_check(const void* board, const char* where)
{
    if (board == nullptr)
        qf::assert_report(where, MODBUS_BOARD_LOC_NO_OBJECT);
    return board != nullptr;
}

// Copies a board's firmware version, `words` image registers from `first`
// on, to the parameters from `base` on.
template <class Board>
void board_version_store(const Board& board, std::uint16_t first, std::uint16_t words, ParamId base)
{
    for (std::uint16_t i = 0; i < words; ++i)
        NVM_paramSetValue(static_cast<ParamId>(base + i), board.imageGet(static_cast<std::uint16_t>(first + i)));
}

// Clears a board's firmware version in its image and in the parameters.
template <class Board>
void board_version_clear(Board& board, std::uint16_t first, std::uint16_t words, ParamId base)
{
    for (std::uint16_t i = 0; i < words; ++i) {
        board.imageSet(static_cast<std::uint16_t>(first + i), 0);
        NVM_paramSetValue(static_cast<ParamId>(base + i), 0);
    }
}
